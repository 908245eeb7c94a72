// The Editor page's status line and its zoom and information strips.
#include <algorithm>

#include "app/program_texts.h"
#include "core/format.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/status_line.h"

namespace {

// The units need only match the rate: updateStrips also passes bytes together with bytes per
// second.
GString timeText(u64 frames, u32 rate) {
    char buffer[64];
    formatFrameTime(buffer, sizeof buffer, frames, rate);
    return GString(buffer);
}

GString sizeText(u64 bytes) {
    char buffer[64];
    formatSize(buffer, sizeof buffer, (i64)bytes);
    return GString(buffer);
}

}  // namespace

// Rebuilds the line from nothing on each call, so a text that no longer applies disappears.
void EditorWindow::updateStatusLine() {
    if (busy() || !statusLine || !statusLine->hwnd) return;
    statusLine->clearTexts();
    // The next free field. Optional texts advance it only when shown, so a missing name or block
    // count leaves no gap.
    u32 n = 0;
    if (currentBlock >= 0) {
        // Without a source the progress is -1 and the text says not read; 0 to 99 is shown as a
        // figure, and 100 counts as read.
        i32 loaded = pane->source ? pane->source->loadProgress() : -1;
        if (loaded >= 0 && loaded < 100)
            statusLine->setFieldTextF(n, ravoText(RavoText::EditorStatusReading), loaded);
        else
            statusLine->setFieldText(n, ravoText(loaded >= 100 ? RavoText::EditorStatusRead : RavoText::EditorStatusNotRead));
        ++n;
        if (currentBlock < (i32)blockNames.size() && !blockNames[currentBlock].empty())
            statusLine->setFieldText(n++, blockNames[currentBlock].c_str());
        // Blocks are counted from 0 inside and from 1 on screen: index 0 of three shows 1 and 3.
        if (blockNames.size() > 1)
            statusLine->setFieldTextF(n++, ravoText(RavoText::EditorStatusBlock), currentBlock + 1, (i32)blockNames.size());
    }
    // The first case that fits wins, so the draw modes are named only for a sound with editable
    // samples.
    const char* state = nullptr;
    if (currentBlock < 0)
        state = ravoText(RavoText::EditorStatusEmpty);
    else if (blockNames.size() > 1 && fileKind != kBlockFileKind)
        state = ravoText(RavoText::EditorStatusSeveral);
    else if (!samplesPresent)
        state = ravoText(pane->dataKind == WaveSamples ? RavoText::EditorStatusShownOnly : RavoText::EditorStatusNoSamples);
    else if (pane->drawMode == WavePointDraw)
        state = ravoText(RavoText::EditorStatusPointDraw);
    else if (pane->drawMode == WaveLineDraw)
        state = ravoText(RavoText::EditorStatusLineDraw);
    else if (pane->drawMode == WaveCurveDraw)
        state = ravoText(RavoText::EditorStatusCurveDraw);
    // With no case fitting, the field is still written, as an empty text.
    statusLine->setFieldText(n++, state ? state : "");
    if (playing) {
        statusLine->setFieldText(n, ravoText(RavoText::EditorStatusPlaying));
        statusLine->field(n++)->align = '>';
        if (pane->drawMode == WavePlayback && paused) {
            statusLine->setFieldText(n, ravoText(RavoText::EditorStatusPaused));
            statusLine->field(n++)->align = '>';
        }
    }
    // Last, because the widths of the strips depend on the texts just set.
    placeStrips();
}

void EditorWindow::updateStrips() {
    if (busy() || !zoomStrip || !zoomStrip->hwnd) return;
    // Against the scales at which the sound fills the pane.
    zoomStrip->setFieldTextF(0, "X: %G%%", pane->normalScaleX ? pane->scaleX / pane->normalScaleX * 100.0 : 100.0);
    // A zero normal scale would divide by zero, so 100 is shown instead. A scale of 3 against a
    // normal 2 gives 150%.
    zoomStrip->setFieldTextF(1, "Y: %G%%", pane->normalScaleY ? pane->scaleY / pane->normalScaleY * 100.0 : 100.0);
    // Removes the selection field of an earlier call, which is written again only for a non-empty
    // selection.
    infoStrip->clearTexts();
    if (!hasDocument) {
        placeStrips();
        return;
    }
    // Times of store bytes: whole frames at the rate; raw bytes of a stream at its own mean rate,
    // of other sounds at their byte rate.
    const bool samples = pane->dataKind == WaveSamples;
    const u32 fb = std::max<u32>(format.bytesPerFrame, 1);
    // Samples at 4 bytes a frame and 44100 Hz: 176400 bytes are 44100 frames, one second. Raw
    // bytes with no known duration at 16000 bytes per second: 32000 bytes are two seconds. Only
    // when that byte rate is 0 are raw bytes counted as frames.
    auto timeOf = [&](u64 bytes) {
        if (samples) return timeText(bytes / fb, format.sampleRate);
        if (streamDuration.known()) return timeText(streamDuration.framesAt(bytes, dataLength), streamDuration.rate);
        return format.bytesPerSecond ? timeText(bytes, format.bytesPerSecond) : timeText(bytes / fb, format.sampleRate);
    };
    GString length = timeOf(dataLength);
    GString size = sizeText(dataLength);
    infoStrip->setFieldTextF(0, ravoText(RavoText::EditorStatusSound), soundFormatName.c_str(), size.c_str(),
                             length.c_str());
    // For raw bytes the cursor is rounded down to a store frame, the point from which play would
    // start.
    GString cursor = timeOf(playBytesAt(pane->cursor));
    infoStrip->setFieldTextF(1, ravoText(RavoText::EditorStatusCursor), cursor.c_str());
    if (pane->selEnd > pane->selStart) {
        // Rounded as in play, so the length and size shown are those of the range that would be
        // heard, not of the bare selection.
        const u64 from = playBytesAt(pane->selStart), to = playBytesAt(pane->selEnd, true);
        GString span = timeOf(to - from);
        GString bytes = sizeText(to - from);
        infoStrip->setFieldTextF(2, ravoText(RavoText::EditorStatusSelection), span.c_str(), bytes.c_str());
    }
    placeStrips();
}
