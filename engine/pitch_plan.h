#pragma once
// How pitch and tempo take their selected tracks: blocks of about 8192 inputs (up to a MB per
// track), threads as the processor has cores. As many tracks as cores or more: each track's frames
// through every step on one stage, a few blocks in flight. Fewer: each track's steps on stages of
// their own, as many blocks in flight as take a busy machine's pauses. Within pitchStateBytes
// shorter blocks (of split steps not under 4 frames), then groups of tracks, one pass each.
#include <cstddef>

#include "core/types.h"

class VocoderSteps;

// The most a run holds for its tracks' vocoder state, whatever their count.
const u64 pitchStateBytes = 40u << 20;

struct PitchPlan {
    // processors: the cores to plan for, 0 those of the machine.
    PitchPlan(const VocoderSteps& steps, size_t tracks, u32 processors = 0);
    u32 threadsEach(size_t tracks) const;
    // The state of one track in a pass over so many, and of the whole pass: 64 bits, as a pass of
    // many tracks passes 4 GB before the plan bounds it.
    u64 laneBytes(size_t tracks) const;
    u64 bytes(size_t tracks) const { return (u64)tracks * laneBytes(tracks); }

    const size_t n, bins, step, frameBytes;  // frameBytes: a vocoder frame's magnitudes, phases, outputs
    const u32 cores;
    const bool whole;  // a track's steps on one stage
    const u32 slots;   // blocks in flight
    u32 blockFrames, each;
    size_t group;
};
