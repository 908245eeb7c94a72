#pragma once
// The walk of a WAVE file's chunks to its one stream.
#include <cstdio>

#include "mm/codec_interface.h"
#include "plugins/darodeza/samples16.h"

// Why a walk of the chunks ended: a stream found, not a WAVE, a damaged chunk, a stop, a WAVE of
// samples the library cannot read, one of more tracks or bytes a second than its target holds, or a
// stream found whose 16-bit form is longer than a target holds.
enum class Walk { Found, NotWave, Damaged, Stopped, Unsupported, TooWide, TooLong };

// What the walk found of a WAVE.
struct WaveSource {
    CodecStandInStream stream = {};  // rate, tracks and title; bytes: of its 16-bit form, when it fits
    uint16_t tag = 0;                // the format tag (the sub-format's of an extensible one)
    uint16_t bits = 0;
    SampleKind kind = SampleKind::None;
    uint64_t inBytes = 0;      // of whole frames of the data
    uint64_t targetBytes = 0;  // of its 16-bit form
    int64_t dataStart = 0;
};

bool seekTo(FILE* f, int64_t position);

// A WAVE of samples the library reads as one stream (found, or too long); the file is left at its
// data. Chunks are walked as the program does: 64-bit positions, each chunk cut to the form, a pad
// byte skipped only when it is zero, every step forward. The progress callback, when given, hears
// the position at every chunk; its stop ends the walk.
Walk walkWave(FILE* f, WaveSource* s, CodecProgress progress = nullptr);
