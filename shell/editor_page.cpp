#include "shell/editor_page.h"

#include "app/child_windows.h"
#include "app/program_file_dialogs.h"
#include "app/window_kinds.h"
#include "core/exceptions.h"
#include "editor/editor_file_commands.h"
#include "editor/editor_window.h"
#include "editor/file_rows.h"
#include "editor/range_command.h"
#include "editor/track_dialogs.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/object_window.h"
#include "mm/sound_file.h"
#include "tools/acm_conversion_task.h"
#include "tools/converter_window.h"
#include "tools/file_structure.h"
#include "tools/plugin_conversion_task.h"

namespace {
GPlacer* makeEditorPage(GWindow* parent) {
    return new EditorWindow(parent, programWindowKind(KindEditor), &soundFileDialog, &soundFileDialog,
                            &soundFolderList);
}
// The analyzer (or, once there is one, the converter) as a page of the Editor's main window.
bool openToolPage(GWindow* owner, u32 kind, const char* path) {
    while (owner && !owner->item()->asParentWindow()) owner = owner->ownerWindow();
    auto* top = owner ? static_cast<GParentWindow*>(owner->item()->asParentWindow()) : nullptr;
    if (!top || !top->isKindOf(TypeObjectWindow)) return false;
    return openDocumentInWindow(top, kind, path) != nullptr;
}
// Save As under another extension: the converter page from the document's file to the name.
bool openConverter(GWindow* owner, const char* source, const char* target) {
    return openConverterFor(owner, source, target) != nullptr;
}
// The Editor's decompression: the codec library's conversion task, or the system codec's (the
// tags around the stream left out, so that the target is a plain WAVE).
bool decompressSound(GWindow* owner, const char* source, i32 stream, SoundDecoder decoder, const char* target,
                     JobProgress* progress) {
    try {
        if (decoder == SoundDecoder::SystemCodec) {
            AcmConversionTask task(source, target, stripId3v1 | stripId3v2 | stripUnknown, nullptr, nullptr);
            task.decodeToPcm = true;
            runConversionTask(task, owner, progress);
        } else {
            PluginConversionTask task(source, stream, target);
            task.run(owner, progress);
        }
        return true;
    } catch (const GException&) {
        // The task has shown why; any other failure is said by the job's end.
        return false;
    }
}
}  // namespace

void registerEditorPage() {
    registerPageMaker(KindEditor, makeEditorPage);
    openToolPageHook = openToolPage;
    openConverterHook = openConverter;
    tracksDialogHook = runModifyTracks;
    decompressHook = decompressSound;
    rangeDialogHook = runRangeWindow;
    // Files the Editor's own reader does not know open as the analyzer reads them.
    readSoundStructure = readStructureStreams;
}
