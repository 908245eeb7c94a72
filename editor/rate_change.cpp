/*
 * Changes a sound's sample rate in two steps around a processor run. The preparation asks for the
 * rate, sets up the processor and leaves a request object with it; the finish takes the rates and
 * the mapped selection from that object. The undo operation then switches the editor between the
 * two rates.
 */
#include "editor/rate_change.h"

#include "app/program_texts.h"
#include "app/sound_format_dialogs.h"
#include "editor/edit_record.h"
#include "editor/editor_file_commands.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "engine/processor.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"

namespace {

// What the dialog answered, kept by the processor until the run is over.
struct RateRequest : GCommonObject {
    u32 oldRate = 0, newRate = 0;
    u64 selection[2] = {0, 0};
};

}  // namespace

// Multiplies before dividing to keep precision: frame 1000 from 44100 to 48000 gives 48,000,000 /
// 44100, truncated to 1088. An old rate of 0 leaves the frame unchanged.
u64 mapFrameToRate(u64 frame, u32 oldRate, u32 newRate) {
    if (!oldRate) return frame;
    return (u64)((i64)(frame * (u64)newRate) / (i64)oldRate);
}

i32 prepareRateChange(EditorWindow* e, SoundBlockProcessor* p) {
    const u32 oldRate = e->format.sampleRate;
    u32 rate = oldRate;
    // A caption shows no mnemonic mark.
    const GActionItem* action = actionById(EditorChangeRate);
    const GString title = action ? actionTitleWithShortcut(action) : GString("");
    // A rate of 0 on either side counts as cancelled, which also keeps the ratio below from
    // dividing by zero.
    if (!runRateDialog(e->window, title.c_str()[0] ? title.c_str() : nullptr, &rate) || !rate || !oldRate) return 0;
    // Source frames per new frame: 44100 to 48000 gives 0.91875.
    p->param1 = (f64)oldRate / (f64)rate;
    p->paramInt = rate;
    p->rangeStart = e->dataStart;
    p->rangeEnd = e->dataStart + e->dataLength;
    // The new rate is the whole sound's: no track may keep the old one.
    p->selectEveryTrack();
    RateRequest* request = new RateRequest;
    request->oldRate = oldRate;
    request->newRate = rate;
    // Mapped before the run, while the pane's selection still counts frames at the old rate.
    request->selection[0] = mapFrameToRate(e->pane->selStart, oldRate, rate);
    request->selection[1] = mapFrameToRate(e->pane->selEnd, oldRate, rate);
    p->setAuxObject(request);
    return 1;
}

// Does nothing if the processor carries no RateRequest. Without a record the rate and selection
// still change, but no undo step is added.
void finishRateChange(EditorWindow* e, SoundBlockProcessor* p, EditRecord* record) {
    RateRequest* request = dynamic_cast<RateRequest*>(p->auxObject);
    if (!request) return;
    e->setSampleRate(request->newRate);
    e->pane->setSelection(request->selection[0], request->selection[1]);
    if (record) record->add(new RateChangeOperation(e, request->oldRate, request->newRate));
}

u32 RateChangeOperation::undo(u32, JobProgress*) {
    editor->setSampleRate(oldRate);
    return 0;
}

u32 RateChangeOperation::redo(u32, JobProgress*) {
    editor->setSampleRate(newRate);
    return 0;
}
