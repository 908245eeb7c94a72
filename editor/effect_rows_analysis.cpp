/*
 * Prepares the analysis and generator actions: Fourier analysis, sound from a spectrum file, a
 * sine tone and the search for defects or silence. runAnalysisRow picks the function for an id;
 * that function asks for its parameters where needed, checks them, and hands the processor a
 * parameter object through setAuxObject. The analysis and the search also set the processor's
 * range, converting the pane's frames to byte positions in the store; the two generators leave the
 * range as bound. Dialog values live in the application settings, which is how a repeated analysis
 * or search runs without asking again.
 */
#include "editor/effect_rows_analysis.h"

#include <cstring>

#include "app/app_settings.h"
#include "app/fft_dialog.h"
#include "app/find_dialog.h"
#include "app/harmonic_dialog.h"
#include "app/program_file_dialogs.h"
#include "app/program_texts.h"
#include "core/exceptions.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "engine/analysis_requests.h"
#include "engine/find_params.h"
#include "engine/processor.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/frame/stream_loan.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"

namespace {

// FftRepeat and FindNext share their function with Fft and Find but skip the dialog. The Mix ids
// are prepared exactly like their plain partners.
enum : u32 {
    Fft = 446,
    FftRepeat = 447,
    FftGen = 449,
    FftGenMix = 450,
    SineGen = 451,
    SineGenMix = 452,
    Find = 454,
    FindNext = 455,
};

// True means refused, with the message already shown, so callers return 0 on true.
bool refuseWithoutTrack(EditorWindow* editor, SoundBlockProcessor* p) {
    if (p->selectedChannelCount > 0) return false;
    showMessageBox(&mbError, editor->window, ravoText(RavoText::EditorNoTrack));
    return true;
}

// The pane's selection in frames; an empty one offers the whole sound (false: declined).
bool selectionOrWhole(EditorWindow* editor, u64 frames, bool selectWhole, u64* from, u64* to) {
    WavePane* pane = editor->pane;
    // The end is cut to the sound's length but the start is not, so a stale selection can come
    // back with from beyond to; runFft counts that as zero frames.
    if (pane->selStart < pane->selEnd) {
        *from = pane->selStart;
        *to = pane->selEnd < frames ? pane->selEnd : frames;
        return true;
    }
    if (!askYesNo(ravoText(RavoText::EditorWholeSound))) return false;
    *from = 0;
    *to = frames;
    // The analysis makes the whole sound the visible selection; the search passes false and leaves
    // the pane as it is.
    if (selectWhole) pane->setSelection(0, frames);
    return true;
}

i32 runFft(EditorWindow* editor, u32 id, const char* title, SoundBlockProcessor* p) {
    if (refuseWithoutTrack(editor, p)) return 0;
    FourierSettings& f = appSettings.Editor.Fourier;
    if (id == Fft) {
        FFTDialog dialog(editor->window);
        if (!buildFftBody(&dialog, title, &f)) return 0;
        if (placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return 0;
    }
    p->paramInt = f.newTabMode;
    // Stands in for a zero frame width so that the division below cannot fail. Dividing also drops
    // an incomplete last frame: 1003 bytes at 4 per frame are 250 frames.
    const u64 fb = editor->format.bytesPerFrame ? editor->format.bytesPerFrame : 1;
    const u64 frames = editor->dataLength / fb;
    u64 from = 0, to = 0;
    // Selection mode 0 ignores the pane's selection and analyses defaultSize frames around the
    // cursor; other modes use the selection or offer the whole sound.
    if (f.selection == 0) {
        // A cursor moved while the pane's painting was held is told first.
        if (editor->pane->pendingCursor) editor->pane->sendPendingCursor();
        const FrameSpan span = fftCursorSpan(editor->pane->cursor, f.defaultSize, frames);
        from = span.start;
        to = span.end;
    } else if (!selectionOrWhole(editor, frames, true, &from, &to)) {
        return 0;
    }
    // Mode 0 handles one track only, so several selected tracks are refused; mode 1 sets
    // sumChannels further down.
    if (p->selectedChannelCount > 1 && f.multiChannelMode == 0) {
        showMessageBox(&mbError, editor->window, ravoText(RavoText::FftSeveralTracks));
        return 0;
    }
    // An inverted span counts as 0 frames instead of wrapping to a huge number, and so is reported
    // as too short.
    if (const i32 fit = fftFramesFit(to > from ? to - from : 0)) {
        showMessageBox(&mbError, editor->window, ravoText(fit < 0 ? RavoText::FftTooShort : RavoText::FftTooLong));
        return 0;
    }
    p->rangeStart = editor->dataStart + from * fb;
    p->rangeEnd = editor->dataStart + to * fb;
    p->rangeLength = p->rangeEnd - p->rangeStart;
    // Created only once every check has passed, so no refusal above has to clean it up.
    auto* analysis = new FftAnalysis;
    analysis->peakThreshold = f.ampLimit;
    analysis->windowType = f.windowFunction;
    analysis->singlePeak = f.newTabMode == 2 ? 1 : 0;
    analysis->sumChannels = f.multiChannelMode == 1 ? 1 : 0;
    analysis->phaseRefine = f.restoreTrueFrequencies ? 1 : 0;
    p->setAuxObject(analysis);
    return 1;
}

// A holder of the registry's shared stream for one read.
class ReadOnce : public OpenFileHolder {
public:
    void onFileEvent(i32, GFile*) override {}
};

i32 runFftGenerate(EditorWindow* editor, SoundBlockProcessor* p) {
    if (!runFileDialog(&spectrumFileDialog, 0, editor->window, FileOpenOne)) return 0;
    GString path;
    spectrumFileDialog.chosenPath(0, path);
    auto* source = new SpectrumSource;
    initSpectrumHeader(&source->header);
    // The processor gets the object before it is filled; the read below writes through the same
    // pointer. After a failed read the object stays attached, but the answer 0 keeps the action
    // from running.
    p->setAuxObject(source);
    ReadOnce holder;
    holder.handler = &editor->errorHandler;
    // The handler reports and throws; only a spectrum read whole is generated.
    bool read = false;
    try {
        if (OpenFileRegistry::attach(path.c_str(), &holder)) {
            GFile file(&editor->errorHandler);
            // The loan is declared after the file and holder it refers to, so it ends before
            // either of them.
            StreamLoan loan(file, &holder, FileFlag::Read | RegistryMode::OthersWait);
            // lent() is asked first, so nothing is read from a file that has no stream.
            read = loan.lent() && readSpectrumFile(&source->header, source->harmonics, file);
        }
    } catch (GException&) {
    }
    return read ? 1 : 0;
}

// The dialog starts from the remembered tone and stores its values only after OK, so a cancel
// leaves the defaults alone. The tone is then read back from those defaults, which makes it the
// same one the next dialog will offer.
i32 runSine(EditorWindow* editor, const char* title, SoundBlockProcessor* p) {
    HarmonicOneDialog dialog(editor->window, "gen.htm");
    if (!buildHarmonicBody(&dialog, title, HarmonicSineFields, sineDefaults())) return 0;
    if (placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return 0;
    storeSineDefaults(dialog.values);
    auto* tone = new ToneParams;
    tone->tone = sineDefaults();
    p->setAuxObject(tone);
    return 1;
}

i32 runFind(EditorWindow* editor, u32 id, const char* title, SoundBlockProcessor* p) {
    if (refuseWithoutTrack(editor, p)) return 0;
    EditorSettings& e = appSettings.Editor;
    WavePane* pane = editor->pane;
    if (id == Find) {
        FindDialog dialog(editor->window, "find.htm");
        // The dialog receives addresses inside the settings for its levels and periods, along with
        // whether a selection exists.
        FindDialogValues values = {e.find,
                                   &e.ampData_defect,
                                   {{1, 1, 1, 1}, 1.0, 32767.0, 0.001, 1.0, -30.0, 0.0},
                                   &e.ampData_silence_sound,
                                   {{1, 1, 1, 1}, 0.0, 32767.0, 0.0, 1.0, -30.0, 0.0},
                                   &e.defect_period,
                                   &e.silence_period,
                                   pane->selStart < pane->selEnd,
                                   editor->format.sampleRate};
        if (!buildFindBody(&dialog, title, values)) return 0;
        if (placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return 0;
    }
    auto* params = new FindParams;
    params->inSelection = e.find[0];
    params->forward = e.find[1];
    params->jumps = e.find[2];
    params->clipping = e.find[3];
    i32 kind;
    // The mode is a four-byte integer stored behind the four switches; memcpy takes it out without
    // reading through a cast pointer. A negative value falls back to findDefects.
    std::memcpy(&kind, e.find + 4, 4);
    params->mode = kind < 0 ? findDefects : (u32)kind;
    const bool defects = params->mode == findDefects;
    // Defects and silence remember separate levels and periods; any mode other than findDefects
    // uses the silence pair.
    const LevelValue& level = defects ? e.ampData_defect : e.ampData_silence_sound;
    const SamplePeriod& period = defects ? e.defect_period : e.silence_period;
    params->level = level.sampleValue;
    // The period is stored with the rate it refers to, so a search in a sound of another rate
    // passes both rates on.
    params->period = periodAtRate(period.count, period.rate, p->sampleRate);
    p->setAuxObject(params);

    const u64 fb = editor->format.bytesPerFrame ? editor->format.bytesPerFrame : 1;
    const u64 frames = editor->dataLength / fb;
    u64 from = pane->selStart, to = pane->selEnd;
    if (params->inSelection && !selectionOrWhole(editor, frames, false, &from, &to)) return 0;
    const u64 origin = editor->dataStart;
    // The cursor, the selection and the sound's bounds all go in as store positions. The last
    // bound is built from whole frames, so a trailing partial frame is outside the search.
    const FindRange r = findRange(*params, origin + pane->cursor * fb, origin + from * fb, origin + to * fb, origin,
                                  origin + frames * fb);
    p->rangeStart = r.start;
    p->rangeEnd = r.end;
    p->rangeLength = r.end - r.start;
    return 1;
}

}  // namespace

// Centres size frames on the cursor and cuts off what lies outside the sound; the span gets
// shorter and is not shifted. With size 1024, cursor 5000 gives 4488 to 5512, or to 5200 in a
// sound of 5200 frames, and cursor 100 gives 0 to 612. Signed arithmetic lets the start go below
// zero before it is cut.
FrameSpan fftCursorSpan(u64 cursor, u32 size, u64 frames) {
    const i64 start = (i64)cursor - (i64)(size / 2);
    const i64 end = start + (i64)size;
    FrameSpan span;
    span.start = start < 0 ? 0 : (u64)start;
    span.end = end < 0 ? 0 : (u64)end < frames ? (u64)end : frames;
    return span;
}

// Zero means the count fits, so callers test for non-zero: 2 frames give -1, 3 to 67108864 give 0,
// and one more gives 1.
i32 fftFramesFit(u64 frames) { return frames < 3 ? -1 : frames > (1ull << 26) ? 1 : 0; }

// True means the id belongs here, even when *result is 0 for a cancel. On false *result is
// untouched and the caller tries its next group.
bool runAnalysisRow(EditorWindow* editor, u32 id, const char* title, SoundBlockProcessor* p, i32* result) {
    switch (id) {
    case Fft:
    case FftRepeat: *result = runFft(editor, id, title, p); return true;
    case FftGen:
    case FftGenMix: *result = runFftGenerate(editor, p); return true;
    case SineGen:
    case SineGenMix: *result = runSine(editor, title, p); return true;
    case Find:
    case FindNext: *result = runFind(editor, id, title, p); return true;
    default: return false;
    }
}
