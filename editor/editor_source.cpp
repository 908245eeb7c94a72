// The Editor's watch over its sound's file: what another program did to it (removed or moved it,
// put another file in its place, rewrote or cut it) is said once, before a command reads the sound
// or a save writes over the name; a file rewritten under the page is never read as its sound.
#include <windows.h>

#include "app/program_texts.h"
#include "core/gstring.h"
#include "core/paths.h"
#include "editor/editor_window.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/posting.h"

namespace {

// What the page said of its file.
enum SourceWord : u8 {
    WordNone,
    WordGone,        // removed or moved: the page keeps its sound
    WordChanged,     // another file at the name, or the file rewritten while the page needs none of it
    WordUnreadable,  // the file rewritten: the page's sound reads bytes it no longer holds
};

enum : u32 { PlayStopCommand = 314, PlaySelectionCommand = 316 };

GString named(RavoText text, const char* path) {
    GString out;
    stringFormat(out, ravoText(text), path);
    return out;
}

}  // namespace

void EditorWindow::onSourceRewritten() { postNotification(this, EditorSourceNotice); }

bool EditorWindow::isDocumentName(const char* path) const {
    const char* own = documentPath();
    if (!own || !path || !*path) return false;
    GString name(path);
    normalizePath(name);
    return lstrcmpiA(name.c_str(), own) == 0;
}

EditorWindow::SourceUse EditorWindow::sourceUseOf(u32 id, i32 flags) const {
    if (id == PlayStopCommand || id == PlaySelectionCommand) return playing ? SourceUse::View : SourceUse::Read;
    // Undo and redo move pieces of the sound, reading none.
    if (id == EditorUndo || id == EditorRedo) return SourceUse::View;
    return (flags & (ActSamples | ActProcessor)) ? SourceUse::Read : SourceUse::View;
}

bool EditorWindow::takeProgramWrite(GStateQuery* query) {
    // The placer's question ("keep this version and write it over the file?") is the only one: its
    // Yes writes the page's version, read through the file the page holds, over the new file.
    struct Agreed {
        bool& flag;
        ~Agreed() { flag = false; }
    } agreed{sourceOverwriteAgreed};
    sourceOverwriteAgreed = modified != 0;
    sourceSaid = WordChanged;
    return GFilePlacer::onCommand(FileCommandChanged, query);
}

void EditorWindow::reopenChangedFile() {
    modified = 0;
    onReloadCommand();
}

bool EditorWindow::checkSourceFile(SourceUse use) {
    if (!hasDocument || job || running() || checkingSource || store.sourceName.empty()) return true;
    struct Checking {
        bool& flag;
        explicit Checking(bool& f) : flag(f) { flag = true; }
        ~Checking() { flag = false; }
    } checking(checkingSource);
    const SourceState state = store.checkSource();
    if (state == SourceState::Same) {
        sourceSaid = WordNone;
        return true;
    }
    const u8 word = state == SourceState::Gone                                 ? WordGone
                    : state == SourceState::Rewritten && store.readsSource()   ? WordUnreadable
                                                                               : WordChanged;
    const bool fresh = word != sourceSaid;
    const GString path(store.sourceName);
    auto say = [&](const MessageBoxDescription* kind, RavoText text) {
        sourceSaid = word;
        return showMessageBox(kind, window, named(text, path.c_str()).c_str());
    };
    switch (word) {
    case WordGone:
        // A save over the name writes the file again (or says its folder is gone); elsewhere it
        // needs no word.
        if (fresh && (use == SourceUse::View || use == SourceUse::Read)) say(&mbInformation, RavoText::EditorSourceGone);
        return true;
    case WordChanged:
        if (use == SourceUse::SaveOwnName) {
            if (sourceOverwriteAgreed) return true;
            return say(&mbKeepQuestion, RavoText::EditorSourceOverwrite) == IDYES;
        }
        if (!fresh || use == SourceUse::SaveElsewhere) return true;
        if (say(&mbKeepQuestion, modified ? RavoText::EditorSourceChangedEdited : RavoText::EditorSourceChanged) != IDYES)
            return true;
        reopenChangedFile();
        return false;
    default:
        if (!fresh) {
            // Said already: only what does not read the sound goes on.
            if (use == SourceUse::View) return true;
            say(&mbError, RavoText::EditorSourceUnreadable);
            return false;
        }
        if (say(&mbKeepQuestion, modified ? RavoText::EditorSourceUnreadableEditedQuestion
                                          : RavoText::EditorSourceUnreadableQuestion) == IDYES) {
            reopenChangedFile();
            return false;
        }
        return use == SourceUse::View;
    }
}
