#pragma once
// How pitch and tempo take their selected tracks: blocks of about 8192 inputs (up to a MB per
// track), as many in flight as take a busy machine's pauses, threads as the processor has cores;
// within pitchStateBytes shorter blocks, then groups of tracks, one pass each.
#include <cstddef>

#include "core/types.h"

class VocoderSteps;

// The most a run holds for its tracks' vocoder state, whatever their count.
const u64 pitchStateBytes = 40u << 20;

struct PitchPlan {
    PitchPlan(const VocoderSteps& steps, size_t tracks);
    u32 threadsEach(size_t tracks) const;
    // The state of one track in a pass over so many, and of the whole pass: 64 bits, as a pass of
    // many tracks passes 4 GB before the plan bounds it.
    u64 laneBytes(size_t tracks) const;
    u64 bytes(size_t tracks) const { return (u64)tracks * laneBytes(tracks); }

    const size_t n, bins, step, frameBytes;  // frameBytes: a vocoder frame's magnitudes, phases, outputs
    const u32 cores, slots = 16;
    u32 blockFrames, each;
    size_t group;
};
