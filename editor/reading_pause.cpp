/*
 * Suspends the pane before the base class takes hold of it, so the resume at the end always has a
 * matching suspend.
 */
#include "editor/reading_pause.h"

#include "editor/wave_pane.h"

void resumePaneReading(WavePane& pane) { pane.resumeReading(); }

namespace {
WavePane* suspended(WavePane* pane) {
    if (pane) pane->suspendReading();
    return pane;
}
}  // namespace

ReadingPause::ReadingPause(WavePane* pane) : ScopedHold(suspended(pane)) {}
