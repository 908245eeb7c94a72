// The Editor's RECORD command: the record and recording dialogs around a record-fragment
// processor, the target range and end rule from the recording settings, and one undo step. The
// device's failures are said in a box over the page.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "core/error.h"
#include "core/exceptions.h"
#include "editor/edit_record.h"
#include "editor/editor_window.h"
#include "editor/editor_file_commands.h"
#include "editor/record_dialogs.h"
#include "editor/record_fragment.h"
#include "editor/wave_pane.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/quit_hook.h"
#include "gui/kernel/tracked_object.h"
#include "gui/kernel/window_placement.h"
#include "mm/mm_settings.h"

// Replaceable for tests: the processor a record command uses.
RecordFragmentProcessor* (*makeRecordProcessor)() = [] {
    return new RecordFragmentProcessor(&multimediaSettings().sound.record, multimediaSettings().sound.recorder);
};

void EditorWindow::recordFragment() {
    // A quit or a close that comes between the modal windows below waits for the command's end; and
    // after each run nothing of a page that went meanwhile is touched.
    QuitHold hold;
    LifeGuard page(lifeRecord());
    format.rebuildSelectionMask();
    i32 tracks = format.selectedTrackCount();
    if (tracks < 1 || tracks > 2) {
        // The count is shown, then the track dialog; one or two tracks must be selected after it.
        char text[256];
        std::snprintf(text, sizeof text, ravoText(RavoText::RecordTrackCount), tracks);
        showMessageBox(&mbInformation, window, text);
        runTrackChoice(this);
        if (!page.alive()) return;
        format.rebuildSelectionMask();
        tracks = format.selectedTrackCount();
        if (tracks < 1 || tracks > 2) return;
    }
    // A failing device call is said in one box over the page and ends the capture, or its start.
    // Declared before the processor, whose worker reports to it.
    WindowErrorHandler deviceErrors(window, 3);
    std::unique_ptr<RecordFragmentProcessor> processor(makeRecordProcessor());
    processor->errorSink = &deviceErrors;
    bool started = false;
    try {
        started = processor->start(format);
    } catch (const GException&) {
    }
    if (!started) {
        processor->endRecording(window);
        relayoutViews();
        return;
    }
    {
        RecordDialog choice(window, processor.get());
        const bool chosen = choice.build(format.sampleRate) && placeWindowAuto(&choice, PlaceCentreOnOwner) == 1;
        if (!page.alive()) {
            processor->stopAndWait();
            return;
        }
        // A capture the device ended meanwhile has nothing to record.
        if (!chosen || processor->stopPending) {
            processor->stopAndWait();
            processor->endRecording(window);
            relayoutViews();
            return;
        }
    }

    const RecordSettings& r = appSettings.Editor.Record;
    const u64 fb = std::max<u32>(format.bytesPerFrame, 1);
    const bool inserting = r.writeMode == 0;
    u64 start, end;
    if (r.positionMode == 1 && !inserting) {
        start = dataStart + pane->selStart * fb;
        end = dataStart + pane->selEnd * fb;
        if (start >= end) {
            showMessageBox(&mbError, window, ravoText(RavoText::EditorNoSelection));
            processor->stopAndWait();
            processor->endRecording(window);
            return;
        }
    } else {
        start = end = dataStart + pane->cursor * fb;
    }
    i32 silenceLevel = 0;
    u32 silenceMs = 0;
    if (r.end.mode == 1) {
        const u64 limit = (u64)r.end.delay.countAt(format.sampleRate) * fb;
        if (start == end || start + limit < end) end = start + limit;
    } else if (r.end.mode == 2) {
        silenceLevel = (i32)r.end.level.sampleValue;
        silenceMs = r.end.silenceTime.rate ? (u32)((u64)r.end.silenceTime.count * 1000 / r.end.silenceTime.rate) : 0;
    }
    processor->setPositions(&store, inserting, start, end, dataStart + dataLength, r.writeMode == 1, silenceLevel,
                            silenceMs);

    // Given back however the recording ends.
    ReadingPause pause(pane);
    StoreLock lock(store, &errorHandler);
    if (lock.held()) {
        RecordProcessDialog run(window, processor.get());
        if (run.build(format)) placeWindowAuto(&run, PlaceCentreOnOwner);
    }
    if (!page.alive()) {
        lock.forget();
        pause.forget();
        processor->stopAndWait();
        return;
    }
    processor->stopAndWait();
    const u64 oldLength = store.length;
    const bool entered = processor->endRecording(window);
    const u64 count = entered ? processor->recordedBytes() : 0;
    if (count) {
        auto* edit = new EditRecord;
        edit->selectionBefore[0] = pane->selStart;
        edit->selectionBefore[1] = pane->selEnd;
        edit->cursorBefore = pane->cursor;
        const u64 removed = oldLength + count - store.length;
        onRangeChanged(edit, start, removed, count);
        std::vector<Change> done;
        {
            std::lock_guard<std::mutex> hold(changeLock);
            done.swap(changes);
        }
        takeDataLength();
        for (const Change& c : done) {
            auto* moved = new PanePositionsOperation(pane, c.position, c.oldLength, c.newLength);
            moved->apply();
            edit->add(moved);
        }
        pane->setSelection((start - dataStart) / fb, (start - dataStart + count) / fb);
        edit->selectionAfter[0] = pane->selStart;
        edit->selectionAfter[1] = pane->selEnd;
        edit->cursorAfter = pane->cursor;
        setModified(true);
        history.execute(edit);
    }
    lock.end();
    pause.end();
    relayoutViews();
    updateViews();
}
