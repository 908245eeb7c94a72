#pragma once
// Checks of decoded and extracted streams shared by the page's and the program's tests: where two
// decodings of one stream line up, and the WAVE that holds a stream as it is.
#include <windows.h>
#include <mmreg.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "mm/riff_block.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"

// Where two decodings of one stream (interleaved 16-bit samples) line up: ours[offset + i] is
// theirs[i], searched within the limit of frames; the largest and the mean difference of the samples
// that then overlap. A negative sign compares ours with theirs inverted.
struct Alignment {
    i64 offset = 0;
    i32 largest = 0;
    double mean = 0;
};
inline Alignment align(const std::string& ours, const std::string& theirs, u32 tracks, i64 limit, i32 sign = 1) {
    const i64 a = (i64)ours.size() / 2, b = (i64)theirs.size() / 2, t = tracks;
    auto at = [](const std::string& s, i64 i) { return (i32)sampleAt(s, (size_t)i); };
    const i64 from = limit + 1000, window = 2000;
    Alignment best;
    u64 bestError = ~0ull;
    for (i64 d = -limit; d <= limit; ++d) {
        u64 error = 0;
        for (i64 i = from * t; i < (from + window) * t && error < bestError; ++i)
            error += (u64)std::abs(at(ours, i + d * t) - sign * at(theirs, i));
        if (error < bestError) {
            bestError = error;
            best.offset = d;
        }
    }
    u64 sum = 0, n = 0;
    for (i64 i = std::max<i64>(0, -best.offset * t); i < b && i + best.offset * t < a; ++i, ++n) {
        const i32 diff = std::abs(at(ours, i + best.offset * t) - sign * at(theirs, i));
        best.largest = std::max(best.largest, diff);
        sum += (u64)diff;
    }
    best.mean = n ? (double)sum / (double)n : 1e9;
    return best;
}

// A WAVE holding a stream as it is: its format record, its bytes.
inline std::string waveAround(const WAVEFORMATEX* record, const std::string& bytes) {
    const std::string fmt(reinterpret_cast<const char*>(record), storedFormatBytes(record));
    return riffList("RIFF", "WAVE", chunk("fmt ", fmt) + chunk("data", bytes));
}
