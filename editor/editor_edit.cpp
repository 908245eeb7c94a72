// The Editor's edits: making the processor, running it at once or in the background, the undo
// record it leaves, rolling back a stopped edit, undo and redo.
#include <algorithm>
#include <exception>
#include <memory>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "core/error.h"
#include "core/exceptions.h"
#include "core/scoped_value.h"
#include "editor/edit_record.h"
#include "editor/editor_file_commands.h"
#include "editor/editor_menus.h"
#include "editor/editor_options.h"
#include "editor/editor_window.h"
#include "editor/rate_change.h"
#include "editor/wave_pane.h"
#include "gui/frame/progress_line.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "mm/plugin_host.h"

namespace {

// The progress line as the job's sink, captioned with the edit.
class LineSink : public PlacerJobSink {
public:
    // Uses the line unchecked, so a job gets this sink only together with its line, as in
    // runAction; runNow sets neither.
    void start(i32, i32) override {
        line->begin(total);
        line->setCaption(caption.c_str());
    }
    void end() override { line->end(); }

    GProgressLinePlacer* line = nullptr;
    u64 total = 0;
    GString caption;
};

// The sink is part of the job, so the job's pointer to it holds as long as the job does.
struct EditJob : PlacerJob {
    LineSink lineSink;
};

// Turns a byte position in the store into a frame of the sound: position 444 with start 44 and
// frames of 4 bytes gives 100. Positions at or before the start give 0, which keeps the unsigned
// subtraction from wrapping, and a frame size of 0 counts as 1.
u64 toFrame(u64 position, u64 start, u32 frameBytes) {
    return position <= start ? 0 : (position - start) / std::max<u32>(frameBytes, 1);
}

}  // namespace

GString runningCaption(u32 id) {
    GString title;
    if (id >= firstDynamicItemId) {
        // Ids from firstDynamicItemId on count through the plugin list. An index past its end
        // leaves the title empty.
        const u32 index = id - firstDynamicItemId;
        if (VstPlugin* plugin = index < vstPluginList().count ? vstPluginAt(index) : nullptr)
            stringAssignText(title, plugin->name());
    } else if (const GActionItem* action = actionById((i32)id)) {
        title = actionTitleWithShortcut(action);
    }
    GString caption;
    stringFormat(caption, "%s%s'...", ravoText(RavoText::EditorRunning), title.c_str());
    return caption;
}

// Builds the processor for an action over the selection or the whole sound. Null means that
// nothing was started: there is no sound, no track is selected, the user declined the whole sound,
// or no processor could be made. The caller owns the result until runAction takes it.
SoundBlockProcessor* EditorWindow::createSoundBlockProcessor(u32 id) {
    SlotCall call;
    // The file rows work on the file, not its samples: any sound reaches them.
    const bool fileRow = !slotForAction(id, &call);
    if (!hasDocument || (!fileRow && (!samplesPresent || dataLength == 0))) {
        showMessageBox(&mbError, window, ravoText(RavoText::EditorEmptySound));
        return nullptr;
    }
    const u64 fb = std::max<u32>(format.bytesPerFrame, 1);
    u64 from = dataStart, to = dataStart + dataLength;
    i32 flags = actionFlags(id);
    // Other actions get all the data, whatever is selected.
    if (flags & (ActSelection | ActNonEmptySelection)) {
        bool anyTrack = false;
        for (u32 t = 0; t < format.trackCount(); ++t) anyTrack = anyTrack || (format.tracks[t].flags & trackSelected);
        if (!anyTrack) {
            showMessageBox(&mbError, window, ravoText(RavoText::EditorNoTrack));
            return nullptr;
        }
        if (pane->selStart < pane->selEnd) {
            // The selection counts frames and the store counts bytes: with dataStart 44 and frames
            // of 4 bytes, frames 100 to 200 become bytes 444 to 844. The end is held at the end of
            // the data.
            from = dataStart + pane->selStart * fb;
            to = std::min(dataStart + pane->selEnd * fb, dataStart + dataLength);
        } else if (!askYesNo(ravoText(RavoText::EditorWholeSound))) {
            return nullptr;
        }
    }
    format.rebuildSelectionMask();
    // A file row gets a 16-bit processor whatever the sound's encoding, as it does not work on the
    // samples.
    SoundBlockProcessor* made = createProcessorForEncoding(fileRow ? encodingInt16 : format.encoding, &errorHandler);
    if (!made) return nullptr;
    made->bind(id, &format, &store, dataStart, from, to, dataStart + dataLength,
               edgeFadeBytesFor(appSettings.Editor.smoothing != 0, appSettings.Editor.smoothTime, format.sampleRate,
                                format.bytesPerFrame));
    made->param1 = 1.0;
    return made;
}

// Sets up the state that a run shares with its finishing step: processor, record, reading pause
// and store lock. The processor is taken over only when the result is true; before that no member
// has been set, so a refusal or a throwing lock leaves nothing to take back.
bool EditorWindow::beginRun(SoundBlockProcessor* made) {
    if (running() || job) return false;
    // The pause and the lock go to the run, whose end gives them back (the lock in afterJob).
    ReadingPause pause(pane);
    StoreLock lock(store, &errorHandler);
    if (!lock.held()) return false;
    auto* edit = new EditRecord;
    edit->selectionBefore[0] = pane->selStart;
    edit->selectionBefore[1] = pane->selEnd;
    edit->cursorBefore = pane->cursor;
    {
        // The same lock guards the list in onRangeChanged, which adds to it during the run.
        std::lock_guard<std::mutex> hold(changeLock);
        changes.clear();
    }
    processor = made;
    processor->owner = this;
    // A stopped run goes back whole: nothing after the stop needs writing.
    processor->ownerRollsBackStops = true;
    record = edit;
    // finishRun and finishTrial clear both pointers again, because the record goes on to the
    // history or to the trial's caller.
    processor->undoRecord = processor->ownedUndoRecord = record;
    runPause = std::move(pause);
    runLock = std::move(lock);
    return true;
}

// Runs the job on the calling thread and calls the finishing step itself; for a background job
// that step comes through jobSucceeded or jobFailed. An exception is held back until the edit has
// been rolled back.
bool EditorWindow::runNow() {
    EditJob* edit = new EditJob;
    edit->action = processor->actionId;
    // Null also means that the run cannot be cancelled: performJob then skips that test.
    processor->progress = nullptr;
    bool done = false;
    std::exception_ptr failure;
    try {
        done = runJobNow(edit);
    } catch (...) {
        // The job is over; what was recorded goes back.
        afterJob(edit);
        done = false;
        failure = std::current_exception();
    }
    delete edit;
    if (trial)
        finishTrial(done);
    else
        finishRun(done);
    if (failure) reportFailure(window, failure);
    return done;
}

bool EditorWindow::runAction(SoundBlockProcessor* made) {
    // Deleted unless the run takes it, also when the store's lock throws.
    std::unique_ptr<SoundBlockProcessor> owned(made);
    if (!beginRun(made)) return false;
    owned.release();
    // Short ranges finish before this returns. Longer ones go to the background with the progress
    // line, and their end arrives later through jobSucceeded or jobFailed.
    if (processor->rangeLength <= kEditAtOnceBytes) return runNow();
    EditJob* edit = new EditJob;
    edit->action = processor->actionId;
    edit->lineSink.line = progressLine;
    edit->lineSink.total = processor->rangeLength;
    edit->lineSink.caption = runningCaption(processor->actionId);
    edit->sink = &edit->lineSink;
    edit->stopProgress = progressLine;
    processor->progress = progressLine;
    return runJobInBackground(edit);
}

// Runs an edit that stays out of the history. The record returned belongs to the caller, who gives
// it back through undoTrial; null means that the run could not begin or failed. The processor
// stays the caller's in each case, unlike in runAction.
EditRecord* EditorWindow::runTrial(SoundBlockProcessor* p) {
    if (!beginRun(p)) return nullptr;
    ScopedValue<bool> scope(trial, true);
    runNow();
    EditRecord* made = trialRecord;
    trialRecord = nullptr;
    return made;
}

// Does for a trial what finishRun does for an edit, but hands the record to runTrial and lets go
// of the processor without deleting it. A failed trial is undone here.
void EditorWindow::finishTrial(bool succeeded) {
    ReadingPause pause = std::move(runPause);
    recordPositionChanges();
    processor->ownedUndoRecord = nullptr;
    processor->undoRecord = nullptr;
    processor = nullptr;
    EditRecord* edit = record;
    record = nullptr;
    if (succeeded) {
        trialRecord = edit;
    } else {
        edit->undo(0, nullptr);
        delete edit;
    }
    // The length is taken before the pause ends, so the pane reads again with the right one.
    takeDataLength();
    pause.end();
    updateViews();
}

// Takes the record over and deletes it. Null, as from a failed trial, is ignored.
void EditorWindow::undoTrial(EditRecord* made) {
    if (!made) return;
    ReadingPause pause(pane);
    made->undo(0, nullptr);
    applyRecordPositions(made, false);
    delete made;
    takeDataLength();
    pause.end();
    updateViews();
}

// Does the work of a job. False leads to jobFailed or a failed finish, which undoes what the edit
// had already changed.
bool EditorWindow::performJob(PlacerJob* j) {
    if (auto* file = dynamic_cast<EditorFileJob*>(j)) return file->perform(this);
    SlotCall call;
    if (!processor) return false;
    // An action without a slot is a file row and has its own handler.
    if (!slotForAction(processor->actionId, &call)) return fileRowHandler(this, processor);
    try {
        processor->runSlot(call.slot, call.argument, call.argument2);
    } catch (GException&) {
        // Said by the handler that threw: the run fails and goes back, here as when run at once.
        return false;
    }
    if (processor->flags & fileFailedFlag) return false;
    // A cancelled run counts as failed even when its slot returned normally, so its partial result
    // is undone.
    return !(processor->progress && processor->progress->isCancelled());
}

// Gives back the store lock taken in beginRun. A file job did not go through beginRun and has no
// such lock.
void EditorWindow::afterJob(PlacerJob* j) {
    if (dynamic_cast<EditorFileJob*>(j)) return;
    runLock.end();
}

void EditorWindow::jobSucceeded(PlacerJob* j) {
    if (auto* file = dynamic_cast<EditorFileJob*>(j)) return finishFileJob(file, true);
    finishRun(true);
}

void EditorWindow::jobFailed(PlacerJob* j) {
    if (auto* file = dynamic_cast<EditorFileJob*>(j)) return finishFileJob(file, false);
    finishRun(false);
}

void EditorWindow::finishFileJob(EditorFileJob* file, bool succeeded) {
    // The cache reads the store's files again only once done has made the store whole; a done that
    // throws resumes it as the job goes.
    file->done(this, succeeded);
    file->pause.end();
    updateViews();
    resumeSourceNotice();
}

// Takes the store's pending change and passes it to the record. When there is no record, or both
// lengths are 0, the change is deleted here, as nothing else would own it.
void EditorWindow::onRangeChanged(GCommonObject* undoRecord, u64 position, u64 oldLength, u64 newLength) {
    auto* edit = dynamic_cast<EditRecord*>(undoRecord);
    if (ChangeRecord* change = store.takePendingChange()) {
        // A change of nothing into nothing is no step.
        if (edit && (oldLength || newLength)) edit->add(new StoreChangeOperation(&store, change));
        else delete change;
    }
    // Bookmarks and positions move on the interface thread, after the run.
    std::lock_guard<std::mutex> hold(changeLock);
    changes.push_back(Change{position, oldLength, newLength});
}

void EditorWindow::onChangeFinished() { recordFinished = true; }

// Empties the queue under its lock and applies the moves without holding it. The record must still
// be set, so both finishing steps call this before they let it go. As parts of the record, the
// moves are undone and redone together with the data.
void EditorWindow::recordPositionChanges() {
    std::vector<Change> done;
    {
        std::lock_guard<std::mutex> hold(changeLock);
        done.swap(changes);
    }
    for (const Change& c : done) {
        if (!c.oldLength && !c.newLength) continue;
        auto* moved = new PanePositionsOperation(pane, c.position, c.oldLength, c.newLength);
        moved->apply();
        record->add(moved);
    }
}

// Ends an edit. After a failure the record is undone and deleted; after a success it gets the new
// selection and cursor and goes to the history. Either way the processor is deleted and the pane
// reads again.
void EditorWindow::finishRun(bool succeeded) {
    ReadingPause pause = std::move(runPause);
    recordPositionChanges();
    SoundBlockProcessor* p = processor;
    EditRecord* edit = record;
    p->ownedUndoRecord = nullptr;
    p->undoRecord = nullptr;
    record = nullptr;
    i32 flags = actionFlags(p->actionId);
    if (!succeeded) {
        edit->undo(0, nullptr);
        delete edit;
        takeDataLength();
        {
            // What was queued to follow this edit is dropped, as the edit it would build on has
            // been undone.
            TaskQueueLock hold;
            tasksArmed = 0;
            dropQueuedCommands();
        }
    } else {
        checkUndoDisk();
        if (p->flags & clippedFlag) showMessageBox(&mbInformation, window, ravoText(RavoText::EditorClipped));
        if (p->flags & shortRangeFlag) showMessageBox(&mbInformation, window, ravoText(RavoText::EditorShortRange));
        if (flags & ActLengthChanges) takeDataLength();
        const u32 fb = format.bytesPerFrame;
        const u64* at = p->extraPositions;
        // Positions that the processor left unset change nothing; a new selection needs both of
        // its ends.
        if (at[newSelectionStart] != unsetPosition && at[newSelectionEnd] != unsetPosition)
            pane->setSelection(toFrame(at[newSelectionStart], dataStart, fb), toFrame(at[newSelectionEnd], dataStart, fb));
        if (at[newCursor] != unsetPosition) pane->setCursor(toFrame(at[newCursor], dataStart, fb));
        // Comes before the record is tested for being empty, so anything added to it here still
        // counts.
        if (p->actionId == EditorChangeRate) finishRateChange(this, p, edit);
        edit->selectionAfter[0] = pane->selStart;
        edit->selectionAfter[1] = pane->selEnd;
        edit->cursorAfter = pane->cursor;
        // An edit that changed nothing leaves no undo step and does not mark the sound as
        // modified.
        if (edit->empty()) {
            delete edit;
        } else {
            if (flags & ActMarksModified) setModified(true);
            u32 result = history.execute(edit);
            // The throw skips the end of this method, so the processor is deleted here first.
            if (result & UndoFailed) {
                processor = nullptr;
                delete p;
                throw GException();
            }
        }
        // Reads the processor's results and therefore comes before the delete.
        reportResult(p);
        requeueTasks();
    }
    processor = nullptr;
    delete p;
    pause.end();
    updateViews();
    resumeSourceNotice();
}

// Warns once workEnd has passed the threshold, then sets the threshold to twice the present size:
// a warning at 600 MB is followed by the next one above 1200 MB. A threshold of 0 turns the
// warning off.
void EditorWindow::checkUndoDisk() {
    const EditorSettings& e = appSettings.Editor;
    if (!e.undoDiskLimitWarning || !undoWarningThreshold || (u64)store.workEnd <= undoWarningThreshold) return;
    undoWarningThreshold = (u64)store.workEnd * 2;
    GString text;
    stringFormat(text, ravoText(RavoText::EditorUndoDiskWarning), (f64)(u64)store.workEnd / 1048576.0);
    showEditorNotice(window, text.c_str(), EditorOptionsUndo);
}

void EditorWindow::applyRecordPositions(EditRecord* edit, bool after) {
    if (!edit) return;
    const u64* selection = after ? edit->selectionAfter : edit->selectionBefore;
    pane->setSelection(selection[0], selection[1]);
    pane->setCursor(after ? edit->cursorAfter : edit->cursorBefore);
}

u32 EditorWindow::undo() {
    if (running() || !history.canUndo()) return 1;
    // Fetched before the history moves on, because its saved selection and cursor are needed
    // afterwards.
    auto* edit = dynamic_cast<EditRecord*>(history.current);
    ReadingPause pause(pane);
    u32 result = history.undo();
    // The length comes first, so the selection is set on the sound as it is after the step.
    takeDataLength();
    applyRecordPositions(edit, false);
    // With no step left to undo, the sound counts as unmodified.
    setModified(history.canUndo());
    pause.end();
    return result;
}

u32 EditorWindow::redo() {
    if (running() || !history.canRedo()) return 1;
    // A null current means that every step is undone, so the next one is the first of the list.
    NamedOperation* next = history.current ? history.current->next : history.commands.head;
    auto* edit = dynamic_cast<EditRecord*>(next);
    ReadingPause pause(pane);
    u32 result = history.redo();
    takeDataLength();
    applyRecordPositions(edit, true);
    setModified(true);
    pause.end();
    return result;
}
