// The Editor's completion report by action: the analysis and search results, the copy hint, the
// end of a save and the files a file row made; the rate setter that the rate change uses.
#include <cmath>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "core/paths.h"
#include "editor/editor_file_commands.h"
#include "editor/editor_window.h"
#include "editor/file_rows.h"
#include "editor/stroke_commands.h"
#include "editor/track_commands.h"
#include "editor/wave_pane.h"
#include "engine/analysis_requests.h"
#include "engine/find_params.h"
#include "gui/controls/notes.h"
#include "gui/kernel/message_box.h"
#include "gui/layout/layout_cell.h"

namespace {

void noSpectrumPage(EditorWindow*, SoundBlockProcessor*, u32) {}

// The cut at 1e-10 lies where the formula itself reaches -100, so silence gets a finite number
// without a jump.
f64 decibels(f64 amplitude) {
    const f64 ratio = std::fabs(amplitude / 32767.0);
    return ratio > 1e-10 ? 10.0 * std::log10(ratio) : -100.0;
}

void showPeak(GWindow* owner, const HarmonicRecord& peak) {
    // A frequency of exactly 0 stands for no peak; it would also have no logarithm below.
    if (peak.frequency == 0.0) {
        showMessageBox(&mbInformation, owner, ravoText(RavoText::EditorFftNoPeak));
        return;
    }
    const f64 f = peak.frequency;
    // Semitones from 440 Hz, shifted so that 440 Hz becomes 57, which is note 9 of octave 4.
    // 261.63 Hz lies 9 semitones lower and gives 48, note 0 of octave 4.
    i32 number = (i32)std::lround(12.0 * std::log2(f / 440.0)) + 57;
    i32 note = 0, octave = 0;
    if (number > 0) {
        note = number % 12;
        octave = number / 12;
    } else {
        // Lower frequencies are all named as note 0 of octave 0. The cents are then measured from
        // that note and can go beyond half a semitone.
        number = 0;
    }
    const f64 noteHz = noteToFrequency(number);
    const f64 cents = 1200.0 * std::log2(f / noteHz);
    GString text;
    stringFormat(text, ravoText(RavoText::EditorFftPeak), f, peak.phase * 180.0 / 3.14159265358979323846, noteName(note),
                 octaveName(octave), cents, noteHz, peak.amplitude, peak.amplitude * 100.0 / 32767.0,
                 decibels(peak.amplitude));
    showMessageBox(&mbInformation, owner, text.c_str());
}

}  // namespace

// Starts with a handler that does nothing, so reportResult can call it without a null check.
FftResultHandler fftResultHandler = noSpectrumPage;

// finishRun calls this after a successful edit, while the processor still exists, since the
// results are read from it. An id that no other branch takes goes to finishTrackCommand.
void EditorWindow::reportResult(SoundBlockProcessor* p) {
    const u32 id = p->actionId;
    if (id == EditorFft || id == EditorFftRepeat) {
        auto* analysis = dynamic_cast<FftAnalysis*>(p->auxObject);
        if (p->paramInt == 2) {
            if (analysis) showPeak(window, analysis->strongest);
        } else {
            fftResultHandler(this, p, p->paramInt);
        }
    } else if (id == EditorFind || id == EditorFindNext) {
        auto* find = dynamic_cast<FindParams*>(p->auxObject);
        if (find) lastFindKind = find->mode;
        if (pane->hwnd) pane->invalidate();
        // Finding something other than a peak brings no message.
        if (!find || find->notFound) {
            showMessageBox(&mbInformation, window, ravoText(RavoText::EditorFindNothing));
        } else if (find->mode == findPeak) {
            GString text;
            stringFormat(text, ravoText(RavoText::EditorFindPeak), p->param1, std::fabs(p->param1) * 100.0 / 32767.0,
                         decibels(p->param1));
            showMessageBox(&mbInformation, window, text.c_str());
        }
    } else if (id == EditorCopy) {
        // Static, so the hint appears once in a program run, whichever Editor copies first.
        static bool hinted = false;
        if (!hinted) {
            hinted = true;
            showMessageBox(&mbInformation, window, ravoText(RavoText::EditorCopyHint));
        }
    } else if (id == FileCommandSaveAs) {
        if (!p->workBuffer.empty()) finishSave(p->workBuffer.c_str(), p->paramInt);
    } else if (isFileRow(id)) {
        reportFileRow(this, p);
    } else {
        finishTrackCommand(this, p);
    }
}

// Changes what the format says and leaves the samples alone. The byte rate has to follow: 44100
// with frames of 4 bytes gives 176400.
void EditorWindow::setSampleRate(u32 rate) {
    format.sampleRate = rate;
    format.bytesPerSecond = rate * format.bytesPerFrame;
    refreshAfterReload(this, format);
}

// Playback and strokes are asked first and end the handling when they take the notification. One
// from the pane updates the strips or the status line and still goes on to the base class.
bool EditorWindow::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    // The options changed.
    if (n && n->code == 19 && !n->source) undoWarningThreshold = appSettings.Editor.workFileLimit;
    if (n && playbackNotify(n)) return true;
    if (n && strokeNotify(this, n)) return true;
    if (n && n->source == pane) {
        if (n->code == WavePaneChanged || n->code == WavePaneCursorMoved || n->code == GraphViewChanged) updateStrips();
        if (n->code == kNewPeaksNotification) updateStatusLine();
        if (n->code == kTempFolderFailedNotification) {
            // The pane tells it once; what it could not read it does not show.
            GString text;
            stringFormat(text, ravoText(RavoText::TempFolderFailed), workTempFolder().c_str());
            showMessageBox(&mbError, window, text.c_str());
            updateStatusLine();
        }
    }
    return GFilePlacer::onControlNotify(notification);
}
