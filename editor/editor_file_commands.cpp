/*
 * Carries out the Editor's file commands: saving, backing up and restoring, deleting, renaming,
 * going to a position and opening tool pages; it also writes a single block out as a WAVE file.
 * runEditorFileCommand chooses the routine by action id, and the routine puts its questions to the
 * user. Saves and copies then run as jobs through startFileJob: perform does the file work, and
 * done brings the page in line with the result. A file that the document holds is let go by
 * releaseDocument before it is replaced or moved, and is opened again afterwards.
 */
#include "editor/editor_file_commands.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>

#include "app/app_settings.h"
#include "app/effect_dialogs.h"
#include "app/program_file_dialogs.h"
#include "app/program_texts.h"
#include "app/sound_format_dialogs.h"
#include "core/exceptions.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/system.h"
#include "core/task_queue.h"
#include "core/texts.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/button_row.h"
#include "gui/controls/digit_field.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/frame/progress_line.h"
#include "gui/frame/stream_loan.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/menus/action_table.h"
#include "mm/riff_block.h"
#include "mm/sound_file.h"
#include "mm/sound_format.h"
#include "mm/sound_store.h"

// While a hook is null its command has no effect. For the range and track dialogs
// editorFileCommandState shows this too.
bool (*openConverterHook)(GWindow* owner, const char* source, const char* target) = nullptr;
bool (*openToolPageHook)(GWindow* owner, u32 kind, const char* path) = nullptr;
void (*rangeDialogHook)(EditorWindow* editor) = nullptr;
bool (*tracksDialogHook)(EditorWindow* editor, SoundFormat* format) = nullptr;

namespace {

// The command ids, looked up once.
struct FileIds {
    u32 backup, unbackup, unbackupMove, deleteBackup, deleteFile, renameFile, gotoPosition, range, tracks,
        analyze, convert, selectPrev, selectBlock, selectNext;
};
const FileIds& ids() {
    // The values must stand in the order of the fields of FileIds. All are u32, so a swapped pair
    // would compile and run the wrong command.
    static const FileIds table = {
        (u32)actionIdByName("BACKUP_FILE"),   (u32)actionIdByName("UNBACKUP_FILE"),
        (u32)actionIdByName("UNBACKUP_MOVE"), (u32)actionIdByName("DELETE_BACKUP_FILE"),
        (u32)actionIdByName("DELETE_FILE"),   (u32)actionIdByName("RENAME_FILE"),
        (u32)actionIdByName("GOTO"),          (u32)actionIdByName("RANGE"),
        (u32)actionIdByName("TRACKS_MODIFY"), (u32)actionIdByName("ANALYZE_FILE"),
        (u32)actionIdByName("CONVERT_FILE"),  (u32)actionIdByName("SELECT_PREV"),
        (u32)actionIdByName("SELECT_BLOCK"),  (u32)actionIdByName("SELECT_NEXT"),
    };
    return table;
}

enum : u32 { KindConverter = 69, KindAnalyzer = 73 };

GString textF(RavoText id, const char* a, const char* b = "") {
    GString out;
    stringFormat(out, ravoText(id), a, b);
    return out;
}

i32 askBox(const MessageBoxDescription* kind, EditorWindow* e, const GString& text) {
    return showMessageBox(kind, e->window, text.c_str());
}

void infoBox(EditorWindow* e, const GString& text) { showMessageBox(&mbInformation, e->window, text.c_str()); }

void errorBox(EditorWindow* e, const GString& text) { showMessageBox(&mbError, e->window, text.c_str()); }

// A question whose warning switch is off answers yes at once.
bool confirmBySetting(EditorWindow* e, u8 warning, const GString& text) {
    // 6 is IDYES.
    return !warning || askBox(&mbQuestion, e, text) == 6;
}

// Returns a pointer into the path at the last dot of its last component, or an empty text when
// there is none. "x.tar.gz" gives ".gz"; "C:\a.b\song" has no extension, because the backslash
// after the dot clears it.
const char* extensionOf(const char* path) {
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '.') dot = p;
        else if (*p == '\\' || *p == '/') dot = nullptr;
    }
    return dot ? dot : "";
}

// The progress line as the job's sink.
struct LineJobSink : PlacerJobSink {
    void start(i32, i32) override {
        if (!line) return;
        line->begin(total);
        line->setCaption(caption.c_str());
    }
    void end() override {
        if (line) line->end();
    }
    GProgressLinePlacer* line = nullptr;
    u64 total = 0;
    GString caption;
};

// Reports in the error box over the window, from any thread (but what is said elsewhere).
struct BoxErrorHandler : ErrorHandler {
    bool report(const char* text, int code) override {
        if (code != kFailureSaidElsewhere) showMessageBox(&mbError, window, text);
        return false;
    }
    GWindow* window = nullptr;
};

// Keeps the sink and the error handler inside the job, so they exist as long as the work that uses
// them.
struct LineFileJob : EditorFileJob {
    LineJobSink lineSink;
    BoxErrorHandler handler;
};

// Opens a path in the page once its job is over, then shows a text.
class ReopenTask : public QueuedTask {
public:
    ReopenTask(EditorWindow* e, const char* path, const GString& text) : editor(e), path(path), text(text) {}
    void run() override {
        editor->loadDocument(path.c_str(), nullptr);
        if (!text.empty()) infoBox(editor, text);
    }
    EditorWindow* editor;
    GString path, text;
};

// Takes the job over in each case: it is deleted when the page is busy and otherwise goes to the
// background run. Callers must not touch it afterwards.
bool startFileJob(EditorWindow* e, LineFileJob* job, u32 action, u64 total) {
    if (e->running() || e->job) {
        delete job;
        return false;
    }
    job->action = action;
    job->total = total;
    job->progress = job->stopProgress = e->progressLine;
    job->handler.window = e->window;
    job->lineSink.line = e->progressLine;
    // At least 1, so the line has no empty range.
    job->lineSink.total = std::max<u64>(total, 1);
    job->lineSink.caption = runningCaption(action);
    job->sink = &job->lineSink;
    // Taken only after the busy test, so a refused job does not stop the pane's reading.
    // finishFileJob ends it.
    job->pause = ReadingPause(e->pane);
    return e->runJobInBackground(job);
}

// ---- saving ----

struct SaveJob : LineFileJob {
    // Writes the file on the job's side and records in written what done needs for reopening the
    // store. Only a save over the document's own registered file goes through a loan; other
    // targets are written directly.
    bool perform(EditorWindow* e) override {
        const u32 kind = (e->format.flags & formatOwn) ? soundFileRavo : soundFileWave;
        if (!(mode & SaveOwnFile) || !e->fileHolder.record)
            return saveSoundFile(path.c_str(), kind, &e->format, &e->store, progress, &handler, nullptr, &written);
        // The document's own file is written as its registry record's borrower: the other holders
        // hear of the write. The loan ends however the write ends.
        GFile lent;
        StreamLoan loan(lent, &e->fileHolder, RegistryMode::SafeReplace | RegistryMode::OthersWait);
        if (!loan.lent()) return false;
        bool ok = saveSoundFile(path.c_str(), kind, &e->format, &e->store, progress, &handler, nullptr, &written);
        // The loan is ended first, so that it ends after a failed write too. The save counts only
        // when both worked.
        return loan.end() && ok;
    }
    // Moves the page over to the file just written. After a failed save it returns at once, and
    // the history and the store stay as they were.
    void done(EditorWindow* e, bool ok) override {
        if (!ok) return;
        // Every change record points into the old files: the history starts again on the new one.
        e->history.reset();
        if (!e->store.isSourceFile(path.c_str())) e->store.reopen(path.c_str(), written);
        // The samples can start elsewhere in the new file, so offset and length are read again
        // before the pane gets them.
        e->dataStart = e->store.dataOffset;
        e->dataLength = e->store.length;
        e->pane->setSound(&e->store, e->dataStart, e->dataLength, &e->format);
        // The history is empty again, so the disk warning starts from its configured limit.
        e->undoWarningThreshold = appSettings.Editor.workFileLimit;
        e->finishSave(path.c_str(), mode);
        e->updateViews();
        // Written, but not held again: the page reads none of it until a later command holds it.
        if (e->store.holdMissing()) errorBox(e, textF(RavoText::EditorSourceNotHeld, path.c_str()));
    }
    GString path;
    u32 mode = 0;
    StoreSource written;
};

// ---- backups ----

// The copy replaces its target only when whole: after a Stop or a failure both files are as they were.
struct CopyJob : LineFileJob {
    bool perform(EditorWindow*) override {
        if (!copyFileWithProgress(from.c_str(), to.c_str(), progress, &handler)) return false;
        // Brings the line to its end, also when the size was not known and the total is just 1.
        if (progress) progress->report(total, nullptr);
        return true;
    }
    // Both messages name the backup first: it is the target when a backup is made and the source
    // when one is restored.
    void done(EditorWindow* e, bool ok) override {
        if (!restore) {
            if (ok) infoBox(e, textF(RavoText::FileBackupMade, to.c_str(), from.c_str()));
            return;
        }
        // Stays empty after a failure, so the file is opened again without a message of success.
        GString text = ok ? textF(RavoText::FileBackupRestored, from.c_str(), to.c_str()) : GString();
        // Once the job has left the file the page opens it: restored, or as it was when the page let
        // it go for the copy.
        if (released || (ok && opens)) TaskQueue::enqueue(e->pendingTasks, new ReopenTask(e, to.c_str(), text));
        else if (ok) infoBox(e, text);
    }
    GString from, to;
    bool restore = false;
    bool released = false;  // the page had the file open and let it go for the copy
    bool opens = false;     // the page, empty, opens the restored file
};

bool backupExists(const char* path) {
    if (!path || !*path) return false;
    GString name = backupNameOf(path);
    return pathIsFile(name.c_str());
}

void runBackup(EditorWindow* e) {
    const char* path = e->documentPath();
    if (!path) return;
    GString backup = backupNameOf(path);
    // An earlier backup is replaced only after a Yes.
    if (pathExists(backup.c_str()) && askBox(&mbQuestion, e, textF(RavoText::FileBackupExists, backup.c_str())) != 6)
        return;
    CopyJob* job = new CopyJob;
    job->from = path;
    job->to = backup;
    // A size of 0 or less, as for an empty file, becomes 1. It serves the progress display and
    // does not limit the copy.
    i64 size = fileSizeByName(path);
    startFileJob(e, job, ids().backup, size > 0 ? (u64)size : 1);
}

// The document's file and its backup, or without a document the backup chosen in a dialog.
bool chooseBackup(EditorWindow* e, GString& file, GString& backup) {
    if (e->hasDocument && e->documentPath()) {
        file = e->documentPath();
        backup = backupNameOf(file.c_str());
        return true;
    }
    GFileDialog* dialog = &backupFileDialog;
    // The dialog description is shared, so its title is put back after the run, also when the user
    // cancels.
    const char* title = dialog->ofn.lpstrTitle;
    dialog->ofn.lpstrTitle = ravoText(RavoText::FileUnbackupTitle);
    bool chosen = runFileDialog(dialog, 0, e->window, FileOpenOne);
    dialog->ofn.lpstrTitle = title;
    if (!chosen) return false;
    backup = dialog->nameBuffer;
    const char* ext = extensionOf(backup.c_str());
    stringAssign(file, backup.c_str(), (u32)(ext - backup.c_str()));
    return true;
}

// The questions before a restore: both files found, unsaved changes given up, the file overwritten.
bool askRestore(EditorWindow* e, const GString& file, const GString& backup) {
    if (!pathIsFile(backup.c_str())) {
        errorBox(e, textF(RavoText::FileBackupMissing, backup.c_str()));
        return false;
    }
    // Without a document a missing file is no error: the restore brings it back.
    if (e->hasDocument && !pathIsFile(file.c_str())) {
        errorBox(e, textF(RavoText::FileMissing, file.c_str()));
        return false;
    }
    if (e->hasDocument && e->modified && askBox(&mbKeepQuestion, e, GString(ravoText(RavoText::FileDropChanges))) != 6)
        return false;
    // The warning box is accepted with OK, the question boxes before it with Yes.
    if (pathExists(file.c_str()) && askBox(&mbWarning, e, textF(RavoText::FileOverwrite, file.c_str())) != IDOK)
        return false;
    return true;
}

// Lets go of the document's file (the store reads it) so that it can be replaced.
bool releaseDocument(EditorWindow* e, const GString& file) {
    // False means that the page does not hold this file and nothing has changed. After true the
    // page is empty, and the caller has to see to it that a file is opened again.
    if (!e->hasDocument || !e->isAttachedFile(file.c_str())) return false;
    e->modified = 0;
    e->newDocument();
    e->notifyPage(PageTitleChanged);
    e->notifyPage(PageStateChanged);
    return true;
}

void runUnbackup(EditorWindow* e) {
    GString file, backup;
    // The busy test comes first. Later on startFileJob would refuse the job when the page had
    // already let go of its document.
    if (e->running() || e->job || !chooseBackup(e, file, backup) || !askRestore(e, file, backup)) return;
    CopyJob* job = new CopyJob;
    job->from = backup;
    job->to = file;
    job->restore = true;
    job->released = releaseDocument(e, file);
    // Read after the release, so it is true both for a page that was empty and for one that has
    // just been emptied.
    job->opens = !e->hasDocument;
    i64 size = fileSizeByName(backup.c_str());
    startFileJob(e, job, ids().unbackup, size > 0 ? (u64)size : 1);
}

// The flags let the move overwrite its target and cross to another volume, where Windows copies
// the file and deletes the source.
bool replaceByRename(const char* from, const char* to, ErrorHandler* handler) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return true;
    reportToHandler(handler, coreText(CoreText::CannotRenameFile), nullptr, from, 0);
    return false;
}

// Restores by moving the backup, which is then gone. It runs at once instead of as a job, so the
// page can be opened again right here.
void runUnbackupMove(EditorWindow* e) {
    GString file, backup;
    if (!chooseBackup(e, file, backup) || !askRestore(e, file, backup)) return;
    const bool reopen = releaseDocument(e, file);
    WindowErrorHandler handler(e->window, 2);
    const bool moved = replaceByRename(backup.c_str(), file.c_str(), &handler);
    // Opened again after a failed move too, or the page would stay empty.
    if (reopen) e->loadDocument(file.c_str(), nullptr);
    e->relayoutViews();
    if (moved && e->hasDocument) infoBox(e, textF(RavoText::FileBackupRestored, backup.c_str(), file.c_str()));
}

void runDeleteBackup(EditorWindow* e) {
    GString backup;
    if (e->hasDocument && e->documentPath()) {
        backup = backupNameOf(e->documentPath());
    } else {
        GFileDialog* dialog = e->openDialog;
        if (!dialog || !runFileDialog(dialog, 0, e->window, FileOpenOne)) return;
        // Without a document the file chosen is itself the backup, so no name is derived from it.
        backup = dialog->nameBuffer;
    }
    if (!pathIsFile(backup.c_str())) {
        errorBox(e, textF(RavoText::FileBackupMissing, backup.c_str()));
        return;
    }
    WindowErrorHandler handler(e->window, 2);
    if (!deleteFile(backup.c_str(), &handler)) return;
    infoBox(e, textF(RavoText::FileBackupDeleted, backup.c_str()));
}

// ---- delete and rename ----

void runDelete(EditorWindow* e) {
    GString file;
    if (e->hasDocument) {
        if (!e->documentPath()) return;
        file = e->documentPath();
        // Its Yes also drops the page's changes.
        const MessageBoxDescription* kind = e->modified ? &mbKeepQuestion : &mbQuestion;
        if (askBox(kind, e, textF(RavoText::FileDeleteQuestion, file.c_str())) != 6) return;
        e->modified = 0;
        e->onCloseCommand();
        // A document still there means that the page did not close, and its file is kept.
        if (e->hasDocument) return;
    } else {
        GFileDialog* dialog = e->openDialog;
        if (!dialog || !runFileDialog(dialog, 0, e->window, FileOpenOne)) return;
        file = dialog->nameBuffer;
    }
    WindowErrorHandler handler(e->window, 2);
    // A file already gone counts as deleted.
    if (!deleteFile(file.c_str(), &handler)) return;
    // The backup's name is derived from the file's, so the backup can be offered after the file
    // itself is gone. A No keeps it and ends the command without the closing message.
    GString backup = backupNameOf(file.c_str());
    if (pathIsFile(backup.c_str())) {
        // Not asked for: its Yes deletes another file.
        if (askBox(&mbKeepQuestion, e, textF(RavoText::FileDeleteBackupToo, backup.c_str())) != 6) return;
        if (!deleteFile(backup.c_str(), &handler)) return;
    }
    infoBox(e, textF(RavoText::FileDeleted, file.c_str()));
}

// The new name as typed: a bare name stays in the file's folder.
GString renameTarget(const char* file, const char* typed) {
    if (std::strchr(typed, '\\') || std::strchr(typed, '/') || std::strchr(typed, ':')) return GString(typed);
    // Ends up just behind the last separator: "C:\music\a.wav" with "b.wav" typed gives
    // "C:\music\b.wav". A file without a folder gives the typed name alone.
    const char* cut = file;
    for (const char* p = file; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p + 1;
    GString out;
    stringAssign(out, file, (u32)(cut - file));
    stringAppend(out, typed);
    return out;
}

void runRename(EditorWindow* e) {
    GString file;
    if (e->hasDocument) {
        if (!e->documentPath()) return;
        file = e->documentPath();
    } else {
        GFileDialog* dialog = e->openDialog;
        if (!dialog || !runFileDialog(dialog, 0, e->window, FileOpenOne)) return;
        file = dialog->nameBuffer;
    }
    const char* shown = file.c_str();
    // Leaves shown at the bare file name, which the dialog offers for editing.
    for (const char* p = shown; *p; ++p)
        if (*p == '\\' || *p == '/') shown = p + 1;
    GString typed;
    if (!GInputEditStrDialog::run(e->window, ravoText(RavoText::FileRenameTitle), ravoText(RavoText::FileRenamePrompt),
                                  shown, typed, 260))
        return;
    GString target = renameTarget(file.c_str(), typed.c_str());
    // Compared without case, as Windows file names are. A target differing only in case is the
    // file itself: it would be found as existing below and deleted before the move.
    if (_stricmp(target.c_str(), file.c_str()) == 0) return;
    // A file another page holds is never replaced.
    GFilePlacer* holder = findWindowForFile(TypeEditorWindow, target.c_str());
    if (holder || OpenFileRegistry::recordOf(target.c_str())) {
        errorBox(e, textF(RavoText::EditorFileHeld, target.c_str()));
        return;
    }
    WindowErrorHandler handler(e->window, 2);
    if (pathExists(target.c_str())) {
        if (askBox(&mbKeepQuestion, e, textF(RavoText::FileOverwrite, target.c_str())) != IDYES) return;
        // Done before the document is released, so a failed delete leaves the page as it was.
        if (!deleteFile(target.c_str(), &handler)) return;
    }
    const bool reopen = releaseDocument(e, file);
    const bool moved = moveFile(file.c_str(), target.c_str(), &handler);
    // Opens the file under whichever name it has now.
    if (reopen) e->loadDocument(moved ? target.c_str() : file.c_str(), nullptr);
}

// ---- going to a position ----

void runGoto(EditorWindow* e) {
    WavePane* pane = e->pane;
    const u32 rate = std::max<u32>(e->format.sampleRate, 1);
    const u64 frames = pane->frameCount;
    // The dialog counts frames in 32 bits, so the cursor here and the range below are cut at
    // 0xFFFFFFFF, about 27 hours at 44100 Hz.
    SampleCountRecord position = {(u32)std::min<u64>(pane->cursor, 0xFFFFFFFFull), rate};
    DurationDialog dialog(e->window, "goto.htm");
    if (!createTopLevelWindow(&dialog, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, ravoText(RavoText::FileGotoTitle)))
        return;
    GLayoutBuilder builder(&dialog);
    GColumnsItem* body = new GColumnsItem(&dialog);
    builder.pushContainer(body, "88488", nullptr);
    dialog.setContent(body);
    SampleCountRange range = {0, 0, (u32)std::min<u64>(frames, 0xFFFFFFFFull), -1};
    addDigitField(builder, ravoText(RavoText::FileGotoPosition), &position, range, rate, nullptr, "UC");
    GButtonRow::create(builder, "OCH");
    builder.endContainer();
    dialog.fitToContent();
    // With any other result the cursor stays where it was.
    if (placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return;
    pane->showCursorAt(position.count);
    pane->setCursor(position.count);
}

// ---- tool pages ----

void openToolPage(EditorWindow* e, u32 kind) {
    if (kind == KindConverter) e->history.reset();
    // Without a document path the page is opened with an empty one.
    if (openToolPageHook) openToolPageHook(e->window, kind, e->documentPath() ? e->documentPath() : "");
}

}  // namespace

// The dialog works on a copy, so cancelling leaves the format untouched. An accepted copy is put
// in place by refreshAfterReload.
bool runTrackChoice(EditorWindow* e) {
    if (!tracksDialogHook) return false;
    SoundFormat copy = e->format;
    if (!tracksDialogHook(e, &copy)) return false;
    refreshAfterReload(e, copy);
    return true;
}

// Adds to the whole name instead of replacing the extension: "song.wav" gives "song.wav.bak". A
// name that already ends in a dot gets no second one, so "song." gives "song.bak". Null or an
// empty path gives an empty name.
GString backupNameOf(const char* path) {
    GString out(path ? path : "");
    if (out.empty()) return out;
    if (out.last() != '.') stringAppendChar(out, '.');
    stringAppend(out, "bak");
    return out;
}

// Makes a block's name usable as one component of a path by dropping what Windows forbids there.
// "a/b..c?" becomes "abc", and "nul.txt" becomes "_nul.txt". The result can be empty, which the
// caller has to handle.
GString safePartName(const char* name) {
    GString kept;
    for (const char* p = name ? name : ""; *p; ++p) {
        const char c = *p;
        // The cast keeps bytes above 127, which are negative in a signed char, from counting as
        // control characters.
        if (c == '\\' || c == '/' || c == ':' || (u8)c < 32 || std::strchr("*?\"<>|", c)) continue;
        // A run of two or more dots is dropped whole, so no ".." can remain; a single dot is kept.
        if (c == '.' && p[1] == '.') {
            while (p[1] == '.') ++p;
            continue;
        }
        stringAppendChar(kept, c);
    }
    // Leading dots and spaces would make a hidden or empty name.
    const char* start = kept.c_str();
    while (*start == '.' || *start == ' ') ++start;
    GString out(start);
    // A reserved device name as the stem opens the device instead of a file.
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                          "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                          "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    // The stem ends at the first dot, since Windows takes "nul.txt" for the device too. "console"
    // is longer than "CON" and is left alone.
    const char* dot = std::strchr(out.c_str(), '.');
    const size_t stem = dot ? (size_t)(dot - out.c_str()) : out.length;
    // Once "_" stands in front, none of the remaining device names can match, so at most one is
    // inserted.
    for (const char* d : devices)
        if (std::strlen(d) == stem && _strnicmp(out.c_str(), d, stem) == 0) stringInsert(out, 0, "_");
    return out;
}

// Folder "D:\out", name "Verse" and index 3 give "D:\out\Verse.003.wav". The index keeps parts of
// the same name apart; from 1000 on it simply takes more digits. An empty folder gives a relative
// name.
GString splitPartPath(const char* folder, const char* blockName, u32 index) {
    GString out(folder ? folder : "");
    if (!out.empty() && out.last() != '\\' && out.last() != '/') stringAppendChar(out, '\\');
    GString name = safePartName(blockName);
    stringAppend(out, name.empty() ? "unnamed" : name.c_str());
    stringAppendFormat(out, ".%03u.wav", index);
    return out;
}

// Makes the checks of a save and starts it as a job, so the file is not yet written when this
// returns true. False covers refusals, a save with nothing to do, and the case where the converter
// is offered instead.
bool saveToPath(EditorWindow* e, const char* path, u32 mode) {
    if (!e->hasDocument || !path || !*path) return false;
    // Over the page's own name: another program may have removed, replaced or rewritten the file.
    const bool ownName = (mode & SaveOwnFile) || e->isDocumentName(path);
    using Use = EditorWindow::SourceUse;
    if (!e->checkSourceFile(ownName ? Use::SaveOwnName : Use::SaveElsewhere)) return false;
    if (ownName && !(mode & SaveOwnFile)) {
        // The file is no longer at its name: it is written there again, where its folder still is.
        GString folder(path);
        if (pathRemoveLastComponent(folder) && folder.length && !pathIsDirectory(folder.c_str())) {
            errorBox(e, textF(RavoText::EditorSourceFolderGone, path));
            return false;
        }
    }
    if (!(mode & SaveOwnFile)) {
        GFilePlacer* holder = findWindowForFile(TypeEditorWindow, path);
        if (holder && holder != e) {
            errorBox(e, textF(RavoText::EditorFileHeld, path));
            return false;
        }
        const char* own = e->documentPath();
        // A save keeps the kind of file. For another extension the user is sent to the converter,
        // and this save ends with false whatever the answer.
        if (own && std::strcmp(extensionOf(own), extensionOf(path)) != 0) {
            // The converter reads the file: unsaved changes are not in what it writes, which the
            // question always says.
            const bool asked = e->modified
                                   ? askBox(&mbQuestion, e, textF(RavoText::FileSwitchToConverterUnsaved, path, own)) == 6
                                   : confirmBySetting(e, appSettings.Editor.switchToConverterWarning,
                                                      textF(RavoText::FileSwitchToConverter, path, own));
            if (asked && openConverterHook) openConverterHook(e->window, own, path);
            return false;
        }
    } else if (!e->modified) {
        return false;
    }
    if (!e->samplesPresent) return false;
    SaveJob* job = new SaveJob;
    job->path = path;
    job->mode = mode;
    return startFileJob(e, job, FileCommandSaveAs, std::max<u64>(e->dataLength, 1));
}

// 1 is the answer for a command that cannot do its work now: the document has no backup, or the
// dialog's hook is not set. Without a document the backup commands give 0, as they then let the
// user choose a file.
i32 editorFileCommandState(EditorWindow* e, u32 id) {
    const FileIds& f = ids();
    if (id == f.unbackup || id == f.unbackupMove || id == f.deleteBackup) {
        if (!e->hasDocument) return 0;
        return backupExists(e->documentPath()) ? 0 : 1;
    }
    if (id == f.range) return rangeDialogHook ? 2 : 1;
    if (id == f.tracks) return tracksDialogHook ? 2 : 1;
    return 2;
}

// False means that the id is none of these commands. A command that was refused or cancelled still
// gives true, since the id has been dealt with.
bool runEditorFileCommand(EditorWindow* e, u32 id, GStateQuery*) {
    const FileIds& f = ids();
    if (id == f.backup) runBackup(e);
    else if (id == f.unbackup) runUnbackup(e);
    else if (id == f.unbackupMove) runUnbackupMove(e);
    else if (id == f.deleteBackup) runDeleteBackup(e);
    else if (id == f.deleteFile) runDelete(e);
    else if (id == f.renameFile) runRename(e);
    else if (id == f.gotoPosition) runGoto(e);
    else if (id == f.range) {
        if (rangeDialogHook) rangeDialogHook(e);
    } else if (id == f.tracks) runTrackChoice(e);
    else if (id == f.analyze) openToolPage(e, KindAnalyzer);
    else if (id == f.convert) openToolPage(e, KindConverter);
    else if (id == f.selectBlock) e->selectBlock(-1);
    else if (id == f.selectPrev) {
        // At the first block nothing happens.
        if (e->currentBlock > 0) e->selectBlock(e->currentBlock - 1);
    } else if (id == f.selectNext) {
        // From -1 this goes to block 0 if there is one; at the last block nothing happens.
        if (e->currentBlock + 1 < (i32)e->blockNames.size()) e->selectBlock(e->currentBlock + 1);
    } else return false;
    return true;
}

// A caller may pass the Editor's own format after changing it in place, as setSampleRate does; the
// copy is then skipped. The selection mask is rebuilt in both cases, because the tracks' flags may
// have changed.
bool refreshAfterReload(EditorWindow* e, const SoundFormat& format) {
    if (&format != &e->format) e->format = format;
    e->format.rebuildSelectionMask();
    // The strips name the format as it is now.
    SoundFormatBlock block;
    GString name;
    // When no name can be made, the previous one stays.
    if (buildFormatBlock(&block, &e->format, nullptr) && formatName(&name, block.format())) e->soundFormatName = name;
    e->relayoutViews();
    return true;
}

// Opens a file and gives it the length set for new files by running the SETSIZE action over it.
// The result is false when the file does not open, has no samples, or the run is refused or fails.
bool runFileAction(EditorWindow* e, const char* path) {
    if (!e->openPath(path) || !e->samplesPresent) return false;
    const u32 rate = std::max<u32>(e->format.sampleRate, 1);
    const u64 frames = appSettings.Editor.newFilePeriod.countAt(rate);
    SoundBlockProcessor* made = createProcessorForEncoding(e->format.encoding, &e->errorHandler);
    if (!made) return false;
    const u64 end = e->dataStart + e->dataLength;
    // The range starts at the first sample and has the wanted length, whatever the present one: 10
    // seconds at 44100 Hz are 441000 frames, or 1764000 bytes with frames of 4 bytes. The closing
    // 0 asks for no fade at the edges.
    made->bind((u32)actionIdByName("SETSIZE"), &e->format, &e->store, e->dataStart, e->dataStart,
               e->dataStart + frames * e->format.bytesPerFrame, end, 0);
    return e->runAction(made);
}

// Creates nothing itself: true means that the format and the file name were both accepted in their
// dialogs.
bool createNewSound(EditorWindow* e) {
    if (e->hasDocument || !runFormatDialog(e->window)) return false;
    GFileDialog* dialog = e->saveDialog;
    if (!dialog) return false;
    if (!runFileDialog(dialog, e->historyKind(), e->window, FileSave)) return false;
    return true;
}

namespace {
// A stream of another container as a WAVE: a "fmt " chunk of its format record and a "data" chunk
// of its bytes, of samples whole frames (a partial last frame dropped).
bool writeStreamAsWave(const StreamBytes& stream, const WAVEFORMATEX* format, GFile* source, GFile& target,
                       JobProgress* progress) {
    const u32 formatBytes = storedFormatBytes(format);
    if (!source || !formatBytes) return reportBlockError(target, MmText::NoSoundStream);
    // 1003 bytes with frames of 4 bytes give 1000.
    const u64 bytes = stream.size - stream.size % sampleFrameBytes(format);
    // Has to come before the sizes are narrowed to 32 bits below.
    if (!waveDataFits(bytes, formatBytes)) return reportBlockError(target, MmText::WaveTooLarge);
    static const u8 pad = 0;
    // Counts all that follows the size field: 4 bytes for the form type, 8 for each chunk head,
    // the contents and their pad bytes. A format of 16 bytes and 1000 bytes of data give 4 + 8 +
    // 16 + 8 + 1000 = 1036.
    const u32 riffBytes = (u32)(4 + 8 + formatBytes + (formatBytes & 1) + 8 + bytes + (bytes & 1));
    const u32 head[5] = {ChunkId::Riff, riffBytes, ChunkId::Wave, ChunkId::Format, formatBytes};
    const u32 dataHead[2] = {ChunkId::Data, (u32)bytes};
    // Each step runs only if the one before it worked. A chunk of odd length is followed by a zero
    // byte that its own size does not count, though riffBytes does.
    return fileWrite(target, head, sizeof head) && fileWrite(target, format, formatBytes) &&
           (!(formatBytes & 1) || fileWrite(target, &pad, 1)) && fileWrite(target, dataHead, sizeof dataHead) &&
           fileCopyRange(*source, (i64)stream.offset, target, (i64)bytes, progress) &&
           (!(bytes & 1) || fileWrite(target, &pad, 1));
}
}  // namespace

// Writes one block to a file of its own. A list is written by its own write method, posing as a
// RIFF form of type WAVE meanwhile; for another node the stream's bytes get a new header. During
// the write a list node therefore carries the wrong id and must not be read elsewhere.
bool writeBlockAsWave(BlockBase* node, const WAVEFORMATEX* format, const StreamBytes& stream, GFile* source,
                      const char* target, JobProgress* progress, ErrorHandler* handler,
                      const std::function<bool(u64 from, u64 to)>& stillRead) {
    RiffListBlock* list = dynamic_cast<RiffListBlock*>(node);
    GFile file(handler);
    if (!fileOpen(file, target, FileMode::WriteReplace)) return false;
    const u32 id = node->id;
    const u32 form = list ? list->formType : 0;
    // Needed on the normal path and on a throw, because the node stays in use by the caller.
    auto restore = [&] {
        node->id = id;
        if (list) list->formType = form;
    };
    bool ok = false;
    try {
        if (list) {
            node->id = ChunkId::Riff;
            list->formType = ChunkId::Wave;
            ok = node->write(source, file, progress);
        } else {
            ok = writeStreamAsWave(stream, format, source, file, progress);
        }
    } catch (...) {
        restore();
        // The target is finished as a failed save before the exception goes on.
        commitSavedFile(file, target, false);
        throw;
    }
    restore();
    // The sound's bytes, and a list's own.
    if (ok && stillRead)
        ok = stillRead(stream.offset, stream.offset + stream.size) &&
             (!list || stillRead(node->start, node->start + node->size));
    // Reached after a failed write too, so the file is finished in each case. The flag is also
    // false when stillRead turned down one of the ranges after the copy.
    return commitSavedFile(file, target, ok);
}
