// The Editor's watch over its sound's file: what another program did to it (removed or moved it,
// put another file in its place, rewrote or cut it) is said once, before a command reads the sound
// or a save writes over the name; a file rewritten under the page is never read as its sound.
#include <windows.h>

#include "app/program_texts.h"
#include "core/gfile.h"
#include "core/gstring.h"
#include "core/paths.h"
#include "core/scoped_value.h"
#include "editor/editor_window.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"

namespace {

GString named(RavoText text, const char* path) {
    GString out;
    stringFormat(out, ravoText(text), path);
    return out;
}

}  // namespace

void EditorWindow::queueSourceNotice(Notice from) {
    TaskQueueLock hold;
    if (sourceNotice != from) return;
    sourceNotice = Notice::Queued;
    queueCommand(EditorSourceNotice);
}

void EditorWindow::onSourceRewritten() { queueSourceNotice(Notice::None); }

void EditorWindow::takeSourceNotice() {
    {
        TaskQueueLock hold;
        // Inside a command, a preview, a job or a question of the page: said once it has ended.
        if (workDepth > 1 || job || busy() || running() || checkingSource) {
            sourceNotice = Notice::Waiting;
            return;
        }
        sourceNotice = Notice::None;
    }
    checkSourceFile(SourceUse::View);
}

void EditorWindow::resumeSourceNotice() { queueSourceNotice(Notice::Waiting); }

void EditorWindow::forgetSourceWords() {
    sourceSaid = WordNone;
    TaskQueueLock hold;
    sourceNotice = Notice::None;
}

void EditorWindow::dropQueuedCommands() {
    TaskQueueLock hold;
    TaskQueue::clear(commandTasks);
    if (sourceNotice == Notice::Queued) queueCommand(EditorSourceNotice);
}

void EditorWindow::endWork() {
    if (--workDepth == 0) resumeSourceNotice();
}

bool EditorWindow::isDocumentName(const char* path) const {
    const char* own = documentPath();
    if (!own || !path || !*path) return false;
    GString name(path);
    normalizePath(name);
    return lstrcmpiA(name.c_str(), own) == 0;
}

EditorWindow::SourceUse EditorWindow::sourceUseOf(u32 id, i32 flags) const {
    // Besides the saves (which ask in saveToPath), Tracks > Add/Remove writes its new file at the
    // page's own name. Mix, Save Fragment, Extract and Decompress refuse that name as their target.
    if (id == (u32)actionIdByName("TRACKS_ADD_REMOVE")) return SourceUse::SaveOwnName;
    if (id == (u32)actionIdByName("PLAY_STOP") || id == (u32)actionIdByName("PLAY_SELECTION"))
        return playing ? SourceUse::View : SourceUse::Read;
    // Undo and redo move pieces of the sound, reading none.
    if (id == EditorUndo || id == EditorRedo) return SourceUse::View;
    return (flags & (ActSamples | ActProcessor)) ? SourceUse::Read : SourceUse::View;
}

bool EditorWindow::takeProgramWrite(GStateQuery* query) {
    // The placer's question ("keep this version and write it over the file?") is the only one: its
    // Yes writes the page's version, read through the file the page holds, over the new file.
    ScopedValue<bool> agreed(sourceOverwriteAgreed, modified != 0);
    sourceSaid = WordChanged;
    return GFilePlacer::onCommand(FileCommandChanged, query);
}

void EditorWindow::reopenChangedFile() {
    modified = 0;
    onReloadCommand();
}

bool EditorWindow::checkSourceFile(SourceUse use) {
    if (!hasDocument || job || running() || checkingSource || store.sourceName.empty()) return true;
    if (workDepth > 1) return goesOnUnasked(use);
    ScopedValue<bool> checking(checkingSource, true);
    if (store.holdMissing() && !store.holdAgain()) {
        // Saved, but not held since: only what does not read the sound goes on.
        if (use == SourceUse::View) return true;
        showMessageBox(&mbError, window, named(RavoText::EditorSourceStillNotHeld, store.sourceName.c_str()).c_str());
        return false;
    }
    const SourceState state = store.checkSource();
    if (state == SourceState::Same) {
        sourceSaid = WordNone;
        return true;
    }
    const SourceWord word = state == SourceState::Gone                               ? WordGone
                            : state == SourceState::Rewritten && store.readsSource() ? WordUnreadable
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
        if (fresh && (use == SourceUse::View || use == SourceUse::Read)) {
            // Save writes the file again only where its folder still stands.
            GString folder(path);
            const bool folderGone =
                pathRemoveLastComponent(folder) && folder.length && !pathIsDirectory(folder.c_str());
            say(&mbInformation, folderGone ? RavoText::EditorSourceGoneNoFolder : RavoText::EditorSourceGone);
        }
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

bool EditorWindow::goesOnUnasked(SourceUse use) {
    const SourceState state = store.checkSource();
    if (state == SourceState::Same) return true;
    {
        TaskQueueLock hold;
        if (sourceNotice == Notice::None) sourceNotice = Notice::Waiting;
    }
    // As after a No: the held bytes serve, nothing is written over another file at the name, and a
    // rewritten file is not read.
    switch (state) {
    case SourceState::Gone: return true;
    case SourceState::Replaced: return use != SourceUse::SaveOwnName;
    default: return use == SourceUse::View || (!store.readsSource() && use != SourceUse::SaveOwnName);
    }
}
