/*
 * Runs the file commands of a page holding one document: opening, reloading, saving, closing and
 * creating, together with the questions asked before changes are lost. A command goes from
 * executeCommand through onCommand to its handler; closing, reloading and opening ask queryClose
 * first and go on only at 0. A save passes through saveDocument, writeFile and finishSave, and
 * since saveDocument returns nothing, its callers read the result from `modified` and `job`.
 * `hasDocument` says that the page shows a document, while `fileHolder.record` says that a file is
 * attached, and the two can differ for a while. The free functions at the end apply the same steps
 * to the pages found by walking the placer list.
 */
#include "gui/frame/file_placer.h"

#include <cstring>

#include "core/exceptions.h"
#include "core/task_queue.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/path_notice.h"
#include "gui/dialogs/quick_pick_dialog.h"
#include "gui/frame/object_window.h"
#include "gui/frame/stream_loan.h"
#include "gui/frame/tab_placer.h"
#include "gui/input/busy_cursor.h"
#include "gui/kernel/application.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/posting.h"
#include "gui/kernel/window.h"
#include "gui/kernel/window_placement.h"
#include "gui/menus/action_table.h"
#include "gui/views/tab.h"

namespace {
// The number beside each label is the answer the callers compare: askSave and onFileGone test 6
// for Yes and 7 for No, and take anything else as a cancel.
const MessageBoxButton yesNoCancel[] = {{"Yes", 6, &kxguiTexts[(u32)GuiText::ButtonYes]},
                                        {"No", 7, &kxguiTexts[(u32)GuiText::ButtonNo]},
                                        {"Cancel", 2, &kxguiTexts[(u32)GuiText::ButtonCancel]}};
const MessageBoxDescription mbSaveQuestion = {32514, "Question", yesNoCancel, 3, 6,
                                              &kxguiTexts[(u32)GuiText::BoxQuestionTitle]};

// The slot's text is itself the format, so its wording has to fit exactly one string argument. A
// null argument is printed as empty text.
GString formatted(GuiText slot, const char* argument) {
    GString text;
    stringFormat(text, guiText(slot), argument ? argument : "");
    return text;
}

// Climbs the owner chain, starting with the window itself, until a window's item is a parent
// window. Null when the chain ends without one.
GParentWindow* topWindowOf(GWindow* window) {
    while (window && !window->item()->asParentWindow()) window = window->ownerWindow();
    return window ? static_cast<GParentWindow*>(window->item()->asParentWindow()) : nullptr;
}

// asDocumentPlacer hands out a void pointer made from a GFilePlacer pointer, so the cast back has
// to name exactly that type.
GFilePlacer* documentOf(GPlacer* placer) {
    return placer ? static_cast<GFilePlacer*>(placer->asDocumentPlacer()) : nullptr;
}

// The open a Yes held while its save ran as a job, once that job has gone.
class HeldOpenTask : public QueuedTask {
public:
    explicit HeldOpenTask(GFilePlacer* page) : page(page) {}
    // Time passes between queueing and running, so openHeldPath checks the job and the modified
    // flag again.
    void run() override { page->openHeldPath(); }
    GFilePlacer* page;
};
}  // namespace

GAppWindow* (*documentWindowFactory)(i32 typeId) = nullptr;

namespace {
// What a No to the save question does: discards at once (a page's own close), is held until the
// window's close or the quit goes ahead, or keeps the changes (SAVE_ALL closes nothing).
enum class NoAnswer { Discards, Held, Keeps };
// Kept at file level because closeState and askSave take no argument that could carry it. Change
// it through NoAnswerScope, so that it returns to its former value on every way out.
NoAnswer noAnswer = NoAnswer::Discards;

struct NoAnswerScope {
    // The initializer of `outer` runs before this body, so the former value is saved before it is
    // overwritten, and nested scopes unwind in order.
    explicit NoAnswerScope(NoAnswer kind) { noAnswer = kind; }
    ~NoAnswerScope() { noAnswer = outer; }
    NoAnswer outer = noAnswer;
};
}  // namespace

i32 askPagesToClose(GPlacer* placer) {
    // A modal run may work on a page: the close waits, as a quit does.
    if (quitVetoed()) return 2;
    i32 answer;
    {
        NoAnswerScope scope(NoAnswer::Held);
        // The scope covers just this call: it is what makes askSave keep a No as closeDeclined
        // instead of clearing `modified` at once. A null placer has nothing to ask and answers 0.
        answer = placer ? placer->closeState() : 0;
    }
    // The held answers go only at 1. At 0 the close goes ahead with them, and at 2 they must last,
    // because the question is put again and would otherwise repeat what the user has already
    // answered.
    if (answer != 1) return answer;
    // Cancelled: the window's pages, and in a quit every window's, are as they were.
    GApplication* app = application();
    const bool quit = app && app->quitting;
    for (GPlacer* p = firstPlacer(); p; p = p->nextPlacer) {
        GFilePlacer* page = documentOf(p);
        if (page && (quit || p == placer || tabPlacerOf(p) == placer)) page->dropHeldAnswers();
    }
    return answer;
}

// Posted rather than run on the spot, because the handlers may show a box and detach this same
// holder while its event is still being delivered. Any code other than 0 counts as a change.
void FilePlacerHolder::onFileEvent(i32 code, GFile*) {
    postNotification(page, code == 0 ? FileCommandGone : FileCommandChanged);
}

// fileHolder takes the address of errorHandler, so errorHandler has to stay declared before it in
// the class: members are built in that order and destroyed in reverse.
GFilePlacer::GFilePlacer(WindowKind* kind, GWindow* owner, GFileDialog* openDialog, GFileDialog* saveDialog,
                         GFolderList* pickList)
    : GPlacer(owner),
      openDialog(openDialog),
      saveDialog(saveDialog),
      pickList(pickList),
      errorHandler(owner, 3),
      fileHolder(&errorHandler, this) {
    kindRecord = kind;
}

// The holder leaves the registry while the page and the errorHandler it refers to still exist.
GFilePlacer::~GFilePlacer() { OpenFileRegistry::detach(&fileHolder); }

// Compares registry records, not path text, so which spellings mean the same file is decided by
// OpenFileRegistry::recordOf alone. False with no file attached, or for a null or empty path.
bool GFilePlacer::isAttachedFile(const char* path) const {
    return fileHolder.record && path && *path && OpenFileRegistry::recordOf(path) == fileHolder.record;
}

void GFilePlacer::notifyPage(u32 code) {
    GControlNotification n;
    n.source = this;
    n.code = code;
    notifyUp(this, &n);
}

// The caption returned for an attached file points into `title`, which the next call overwrites;
// copy it to keep it longer.
const char* GFilePlacer::firstCaption() {
    if (const char* path = documentPath()) {
        const char* name = path;
        // `name` moves behind each separator met, so the last one wins: "C:\docs/a.txt" gives
        // first "docs/a.txt", then "a.txt". A path without separators is kept whole.
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/') name = p + 1;
        stringAssignText(title, name);
        return title.c_str();
    }
    return documentKindText();
}

void GFilePlacer::setModified(bool flag) {
    // An edit after a held No is asked about again.
    if (flag) closeDeclined = 0;
    // The title is announced only when the flag flips, the state at every call. Code that sets
    // `modified` directly has to send its own notifications.
    if (modified != (u8)flag) {
        modified = flag ? 1 : 0;
        notifyPage(PageTitleChanged);
    }
    notifyPage(PageStateChanged);
}

i32 GFilePlacer::commandState(u32 command) {
    if (command >= FileCommandOpen && command <= FileCommandGone) {
        // Matches the job test in onCommand: a command shown as disabled here is also refused
        // there.
        if (job) return CommandDisabled;
        switch (command) {
        case FileCommandReload:
            return fileHolder.record ? CommandEnabled : CommandDisabled;
        // Refresh has no action at this level; onCommand likewise leaves it unhandled.
        case FileCommandRefresh:
            return CommandUnknown;
        case FileCommandClose:
        case FileCommandSave:
        case FileCommandSaveAs:
            return hasDocument ? CommandEnabled : CommandDisabled;
        case FileCommandPick:
            return pickList ? CommandEnabled : CommandDisabled;
        default:
            return CommandEnabled;
        }
    }
    if (command >= 1000 && command <= 9999) return CommandEnabled;
    return GPlacer::commandState(command);
}

// Only GException ends here; other exception types go on to the caller. The broken-off command
// still counts as handled.
bool GFilePlacer::executeCommand(u32 command, GStateQuery* query) {
    try {
        return onCommand(command, query);
    } catch (const GException&) {
        // Said by the handler that threw; what the command took went back with its scopes.
        return true;
    }
}

bool GFilePlacer::onCommand(u32 command, GStateQuery* query) {
    if (command < FileCommandOpen || command > FileCommandGone) return GPlacer::onCommand(command, query);
    // This also covers the Changed and Gone commands posted by the registry: while a job runs they
    // are answered with false and their handlers do not start.
    if (job) return false;
    switch (command) {
    case FileCommandOpen:
        onOpenCommand();
        return true;
    case FileCommandReload:
        onReloadCommand();
        return true;
    case FileCommandRefresh:
        return false;
    case FileCommandClose:
        onCloseCommand();
        return true;
    case FileCommandSave: {
        // Copied, because documentPath points into fileHolder, which a save may detach and attach
        // again. An empty path makes needsFileName ask for a name.
        GString path(documentPath() ? documentPath() : "");
        saveDocument(path.c_str(), 0);
        return true;
    }
    case FileCommandSaveAs:
        saveDocument(nullptr, SaveAs);
        return true;
    case FileCommandSaveAll:
        onSaveAllCommand();
        return true;
    case FileCommandPick:
        onPickCommand();
        return true;
    case FileCommandNew:
        onNewCommand();
        return true;
    case FileCommandChanged:
        onFileChanged();
        return true;
    // The range test above leaves only FileCommandGone for this branch.
    default:
        onFileGone();
        return true;
    }
}

void GFilePlacer::onFileChanged() {
    if (!modified) return onReloadCommand();
    GString path(documentPath() ? documentPath() : "");
    GString text = formatted(GuiText::FileChangedQuestion, path.c_str());
    if (showMessageBox(&mbQuestion, window, text.c_str()) == 6) {
        saveDocument(path.c_str(), SaveAsked);
        return;
    }
    // Cleared so that queryClose, called by the reload, finds nothing to ask about; the user has
    // just given up the changes.
    modified = 0;
    onReloadCommand();
}

// The file went away: a modified document is not dropped without a word.
void GFilePlacer::onFileGone() {
    if (modified) {
        // Read from the holder itself, since documentPath answers null once no record is attached.
        GString path(fileHolder.path.c_str());
        GString text = formatted(GuiText::FileGoneQuestion, path.c_str());
        i32 answer = showMessageBox(&mbSaveQuestion, window, text.c_str());
        if (answer == 6) {
            try {
                // The empty path forces the name dialog, so the text gets a newly chosen name
                // instead of going straight back to the lost one. If the dialog is cancelled or
                // the write throws, the document stays on the page, still modified.
                saveDocument("", SaveAsked);
            } catch (GException&) {
            }
            return;
        }
        if (answer != 7) return;
    }
    modified = 0;
    onCloseCommand();
}

void GFilePlacer::saveDocument(const char* path, u32 flags) {
    GString chosen;
    if (needsFileName(path)) {
        // Cancelling returns without an exception, and `modified` stays set; that is how askSave
        // and saveAllDocuments notice it.
        if (!saveDialog || !runFileDialog(saveDialog, 0, window, FileSave)) return;
        stringAssignText(chosen, saveDialog->nameBuffer);
        path = chosen.c_str();
    }
    GString target(path);
    // Choosing the attached file's own name in the Save As dialog ends up here too, and is then
    // treated as a plain save. An unmodified document is not written over its own file again.
    if (isAttachedFile(target.c_str())) {
        flags |= SaveOwnFile;
        if (!modified) return;
    }
    // Numbers the saves that really start, past the early returns above. openFile notes the number
    // of the save it waits for, and finishSave compares it.
    ++saveSerial;
    {
        BusyCursor busy;
        writeFile(target.c_str(), flags);
    }
    // A writeFile override may have handed the writing to a job. Nothing has ended yet, so
    // `modified` must stay set, which lets askSave answer 2.
    if (job) return;
    finishSave(target.c_str(), flags);
}

void GFilePlacer::finishSave(const char* path, u32 flags) {
    modified = 0;
    // The save an open's question started has ended well: the open goes on once the job has gone.
    if (!heldOpen.empty() && heldOpenSerial == saveSerial) {
        auto* task = new HeldOpenTask(this);
        task->queue = uiTaskQueue();
        TaskQueue::enqueue(pendingTasks, task, false);
    } else {
        // A different save has ended, so the waiting open no longer applies. For example, an open
        // held at serial 5 is dropped when the save numbered 6 ends well.
        stringClear(heldOpen);
    }
    // The document now belongs to another path, so the holder moves to it. When the file was
    // written but cannot be attached, the page is emptied rather than left showing a document
    // without its file.
    if (!(flags & SaveOwnFile)) {
        errorHandler.mode = 2;
        OpenFileRegistry::detach(&fileHolder);
        bool attached = OpenFileRegistry::attach(path, &fileHolder);
        errorHandler.mode = 3;
        rememberDialogPath(historyKind(), path);
        if (!attached) newDocument();
    }
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
}

void GFilePlacer::writeFile(const char* path, u32 flags) {
    GFile file(&errorHandler);
    if (!fileOpen(file, path, FileMode::WriteReplace)) throw GException();
    saveFile(file, flags);
    bool ok;
    // Only the attached file is borrowed: its other holders hear of the write, no one else's do.
    if ((flags & SaveOwnFile) && hasDocument && fileHolder.record) {
        GFile lent;
        StreamLoan borrow(lent, &fileHolder, RegistryMode::SafeReplace | RegistryMode::OthersWait);
        ok = borrow.lent() && fileCommit(file, path);
        // end() stands on the left so that the loan is given back even when the commit failed;
        // with the operands swapped, a false `ok` would skip it.
        ok = borrow.end() && ok;
    } else {
        ok = fileCommit(file, path);
    }
    // A failed write keeps the document and its modified flag.
    if (!ok) throw GException();
    // Needed here as well as in finishSave, because openPath reaches this through createFile and
    // never calls finishSave for the new file.
    if (!(flags & SaveOwnFile)) {
        OpenFileRegistry::detach(&fileHolder);
        OpenFileRegistry::attach(path, &fileHolder);
        hasDocument = 1;
        notifyPage(PageTitleChanged);
        notifyPage(PageStateChanged);
    }
}

// `path` must not point into fileHolder, because newDocument detaches the holder before the path
// is used; the callers here pass copies.
bool GFilePlacer::openFile(const char* path, GBag& state) {
    (void)state;
    // A new open replaces one still waiting for a save.
    stringClear(heldOpen);
    if (const i32 answer = queryClose()) {
        // A Yes whose save runs as a job: the open follows its good end (a failed one drops it).
        if (answer == 2 && job && job->action >= FileCommandSave && job->action <= FileCommandSaveAll) {
            stringAssignText(heldOpen, path);
            heldOpenSerial = saveSerial;
        }
        return false;
    }
    newDocument();
    if (!OpenFileRegistry::attach(path, &fileHolder)) return true;
    {
        GFile lent;
        StreamLoan borrow(lent, &fileHolder, FileFlag::Read | RegistryMode::OthersWait);
    }
    hasDocument = 1;
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
    return true;
}

i32 GFilePlacer::askSave() {
    if (!modified) return 0;
    const char* path = documentPath();
    GString text = path ? formatted(GuiText::FileSaveQuestion, path) : GString(guiText(GuiText::FileSaveQuestionUnnamed));
    i32 answer = showMessageBox(&mbSaveQuestion, window, text.c_str());
    // All three kinds of No answer 0, but only Discards clears `modified`. Held notes the answer
    // in closeDeclined, and Keeps changes nothing.
    if (answer == 7) {
        if (noAnswer == NoAnswer::Held)
            closeDeclined = 1;
        else if (noAnswer == NoAnswer::Discards)
            modified = 0;
        return 0;
    }
    if (answer != 6) return 1;
    try {
        GString target(path ? path : "");
        saveDocument(target.c_str(), SaveAsked);
    } catch (GException&) {
    }
    // The flags tell how the save went: `modified` cleared by finishSave gives 0, still set with a
    // job running gives 2, and still set without one (dialog cancelled or write thrown) gives 1.
    if (modified) return job ? 2 : 1;
    return 0;
}

i32 GFilePlacer::queryClose() {
    // Stores block 2, the document's view state, under its path before anything can drop the
    // document; loadDocument looks it up when that path is opened again. This happens even if the
    // close is then cancelled, and the next call simply overwrites the entry.
    if (hasDocument && kindRecord && kindRecord->documentStates) {
        GBag blocks[3];
        saveStateBlocks(blocks);
        kindRecord->documentStates->byPath[documentPath() ? documentPath() : ""] =
            std::string((const char*)blocks[2].data, blocks[2].size);
    }
    if (job) {
        requestJobStop();
        return 2;
    }
    const bool held = noAnswer == NoAnswer::Held;
    // Answered No earlier in this window close or quit: not asked again.
    if (held && closeDeclined) return 0;
    // The save a window's close question started has ended: failed, it keeps the window.
    if (closeSaving) {
        closeSaving = 0;
        if (modified) return 1;
    }
    i32 answer = askSave();
    if (answer == 2 && held) closeSaving = 1;
    return answer;
}

void GFilePlacer::dropHeldAnswers() {
    closeDeclined = 0;
    closeSaving = 0;
}

void GFilePlacer::requestJobStop() {
    if (job && (job->action < FileCommandSave || job->action > FileCommandSaveAll)) GPlacer::requestJobStop();
}

// Asks nothing and notifies no one: callers that may lose changes run queryClose first, and send
// the page notifications themselves where the title or state is shown.
void GFilePlacer::newDocument() {
    modified = 0;
    hasDocument = 0;
    closeDeclined = 0;
    OpenFileRegistry::detach(&fileHolder);
}

void GFilePlacer::onCloseCommand() {
    if (queryClose() != 0) return;
    newDocument();
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
}

void GFilePlacer::onReloadCommand() {
    if (hasDocument) {
        GBag blocks[3];
        // Taken before newDocument, which detaches the file: block 0 would otherwise hold an empty
        // path and nothing would be reopened.
        saveStateBlocks(blocks);
        if (queryClose() != 0) return;
        newDocument();
        // Writing left the positions at the end of the data; reading has to start at the front.
        for (GBag& block : blocks) block.pos = 0;
        try {
            restorePage(blocks);
        } catch (...) {
            openFailed(std::current_exception());
        }
        return;
    }
    GString path(documentPath() ? documentPath() : "");
    loadDocument(path.c_str(), nullptr);
}

void GFilePlacer::placeChosen(const char* path) {
    // An empty page is filled in place even when the kind prefers new pages. Otherwise the file
    // goes through openDocumentInWindow, which first looks for a page already holding it.
    if (!openInNewPage() || !hasDocument) return loadDocument(path, nullptr);
    GParentWindow* top = topWindowOf(window);
    if (top && top->isKindOf(TypeObjectWindow)) openDocumentInWindow(top, windowKind(), path);
}

void GFilePlacer::onOpenCommand() {
    if (!openDialog || !runFileDialog(openDialog, 0, window, FileOpenOne)) return;
    // Copied because the dialog belongs to the program and not to this page, and opening the file
    // may run dialogs again through the save question.
    GString path(openDialog->nameBuffer);
    placeChosen(path.c_str());
}

void GFilePlacer::onPickCommand() {
    if (!pickList) return;
    GQuickPickDialog dialog(window);
    if (!dialog.buildQuickPickContent(pickList)) return;
    if (placeWindowAuto(&dialog, PlaceCentreOnOwner) == 1) {
        GString path(dialog.chosenPath.c_str());
        placeChosen(path.c_str());
    }
}

void GFilePlacer::onNewCommand() {
    if (queryClose() != 0) return;
    newDocument();
    if (!saveDialog) return;
    // The title is lent to a shared dialog for this one run, so it is taken back both after a
    // normal return and when the dialog throws.
    saveDialog->ofn.lpstrTitle = guiText(GuiText::FileNewTitle);
    bool chosen;
    try {
        chosen = runFileDialog(saveDialog, 0, window, FileSave);
    } catch (...) {
        saveDialog->ofn.lpstrTitle = nullptr;
        throw;
    }
    saveDialog->ofn.lpstrTitle = nullptr;
    if (chosen) {
        GString path(saveDialog->nameBuffer);
        openPath(path.c_str());
    }
}

void GFilePlacer::loadDocument(const char* path, GBag* state) {
    GBag stored;
    // A state given by the caller wins if it has bytes; otherwise the one remembered for the path
    // is used, and failing that an empty bag.
    if ((!state || !state->size) && kindRecord && kindRecord->documentStates) {
        auto& states = kindRecord->documentStates->byPath;
        auto found = states.find(path ? path : "");
        if (found != states.end()) {
            // Copied out of the map, because openFile calls queryClose, which may rewrite this
            // very entry when the same file is loaded again.
            bagWriteBytes(stored, found->second.data(), (u32)found->second.size());
            stored.pos = 0;
            state = &stored;
        }
    }
    GBag empty;
    try {
        // Inside the try block, so the busy cursor is gone before the catch branch shows a
        // failure.
        BusyCursor busy;
        // The page kept its document: the name goes into no history either.
        if (!openFile(path, state ? *state : empty)) return;
    } catch (...) {
        return openFailed(std::current_exception());
    }
    rememberDialogPath(historyKind(), path);
}

void GFilePlacer::openHeldPath() {
    GString path;
    // Moved into a local because openFile clears heldOpen before it uses the path it was given.
    stringMove(path, heldOpen);
    if (!path.empty() && !job && !modified) loadDocument(path.c_str(), nullptr);
}

void GFilePlacer::openFailed(const std::exception_ptr& failure) {
    // Unmodified, a document half opened goes; an edited one was never given up.
    if (hasDocument && !modified) newDocument();
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
    reportFailure(window, failure);
}

bool GFilePlacer::openPath(const char* path) {
    if (queryClose() != 0) return false;
    newDocument();
    try {
        BusyCursor busy;
        createFile(path);
    } catch (...) {
        openFailed(std::current_exception());
        return false;
    }
    loadDocument(path, nullptr);
    // loadDocument reports its failures itself and returns nothing, so hasDocument tells whether
    // the load succeeded.
    return hasDocument != 0;
}

void GFilePlacer::onSaveAllCommand() { saveAllDocuments(window); }

void GFilePlacer::saveStateBlocks(GBag* blocks) {
    const char* path = hasDocument && documentPath() ? documentPath() : "";
    // The count includes the ending zero: "a.txt" takes 6 bytes, and no path takes 1, which
    // restorePage reads back as empty and opens nothing.
    bagWriteBytes(blocks[0], path, (u32)strlen(path) + 1);
    saveOptions(blocks);
}

void GFilePlacer::restorePage(GBag* blocks) {
    GString path;
    // strnlen keeps the read inside the block even when its text has no ending zero.
    if (blocks[0].size) stringAssign(path, (const char*)blocks[0].data, (u32)strnlen((const char*)blocks[0].data, blocks[0].size));
    restoreOptions(blocks);
    if (!path.empty()) {
        // Clears the flag when openFile throws too; otherwise later opens by the user would still
        // count as restoring.
        struct Restoring {
            u8& flag;
            ~Restoring() { flag = 0; }
        } scope{restoring};
        restoring = 1;
        openFile(path.c_str(), blocks[2]);
    }
    updateTitle();
}

void GFilePlacer::detach() {
    abandonJob();
    try {
        // An exception from emptying the document stops here, so detaching the page still
        // completes.
        newDocument();
    } catch (...) {
    }
}

void saveAllDocuments(GWindow* owner) {
    i32 count = 0;
    for (GPlacer* p = firstPlacer(); p; p = p->nextPlacer) {
        GFilePlacer* page = documentOf(p);
        if (!page || !page->modified) continue;
        GString path(page->documentPath() ? page->documentPath() : "");
        try {
            page->saveDocument(path.c_str(), SaveAll);
        } catch (GException&) {
        }
        // A thrown write and a cancelled name dialog both end up here, because the flag is the
        // only sign of success.
        if (page->modified) {
            const char* name = path.empty() ? page->firstCaption() : path.c_str();
            showMessageBox(&mbError, owner, formatted(GuiText::FileSaveFailed, name).c_str());
            return;
        }
        ++count;
    }
    if (count) {
        GString text;
        stringFormat(text, guiText(GuiText::FilesSaved), count);
        showMessageBox(&mbInformation, owner, text.c_str());
    } else {
        showMessageBox(&mbInformation, owner, guiText(GuiText::FilesNoneToSave));
    }
}

bool askSaveAllDocuments() {
    NoAnswerScope scope(NoAnswer::Keeps);
    for (GPlacer* p = firstPlacer(); p; p = p->nextPlacer) {
        GFilePlacer* page = documentOf(p);
        // Only 1 stops the walk. An answer of 2 means a save is running as a job, and the
        // remaining pages are still asked.
        if (page && page->modified && page->askSave() == 1) return false;
    }
    return true;
}

GFilePlacer* findWindowForFile(u32 kind, const char* path) {
    // Without a record no page can have the file attached, so the walk is skipped.
    OpenFileRecord* record = OpenFileRegistry::recordOf(path);
    if (!record) return nullptr;
    for (GPlacer* p = firstPlacer(); p; p = p->nextPlacer) {
        GFilePlacer* page = documentOf(p);
        if (page && page->fileHolder.record == record && p->windowKind() == kind) return page;
    }
    return nullptr;
}

bool isPageFile(GPlacer* placer, const char* path) {
    GFilePlacer* page = documentOf(placer);
    return page && page->isAttachedFile(path);
}

GFilePlacer* openDocumentInWindow(GWindow* owner, u32 kind, const char* path) {
    if (GFilePlacer* found = findWindowForFile(kind, path)) {
        if (GTabPlacer* holder = tabPlacerOf(found)) holder->strip->select(found->index);
        if (GParentWindow* top = topWindowOf(found->window)) activateWindow(top);
        return found;
    }
    auto tabPlacerOfWindow = [](GWindow* window) -> GTabPlacer* {
        GParentWindow* top = topWindowOf(window);
        if (!top || !top->isKindOf(TypeObjectWindow)) return nullptr;
        GPlacer* placer = static_cast<GObjectWindow*>(top)->placer;
        // The kind is tested before the cast, since an object window may hold a placer that is not
        // tabbed.
        return placer && placer->windowKind() == TypeTabbedPlacer ? static_cast<GTabPlacer*>(placer) : nullptr;
    };
    GTabPlacer* target = tabPlacerOfWindow(owner);
    if (!target) {
        GObjectWindow* made = findOrMakeDocumentWindow(path, documentWindowFactory);
        target = made ? tabPlacerOfWindow(made) : nullptr;
    }
    GFilePlacer* page = target ? documentOf(target->addPageOfKind(kind)) : nullptr;
    // A failed load is reported by loadDocument, and the new page is still returned, then without
    // a document.
    if (page) page->loadDocument(path, nullptr);
    return page;
}
