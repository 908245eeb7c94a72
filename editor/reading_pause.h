#pragma once
// ReadingPause: a wave pane's reading paused (its peak cache waits, its drawing is suspended) while
// the store changes. Taken before the change and handed on to whoever ends it; the pane resumes
// when the pause is ended or its holder goes, however that happens. The pane outlives the pause.
#include "core/scoped_hold.h"

class WavePane;

// WavePane::resumeReading.
void resumePaneReading(WavePane& pane);

class ReadingPause : public ScopedHold<WavePane, resumePaneReading> {
public:
    ReadingPause() = default;
    // Suspends the pane's reading (none for null).
    explicit ReadingPause(WavePane* pane);
};
