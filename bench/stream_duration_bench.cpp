// Reading the length of an hour of MP3 without a VBR information frame, so that every frame header
// is read (57 MB of 128 kbit/s frames), as the Editor does when it opens such a file; the goal is
// under 100 ms. Median of five runs.
#include <windows.h>
#include <mmreg.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/gfile.h"
#include "mm/stream_duration.h"

namespace {
const u32 kFrameBytes = 417;  // MPEG-1 layer III, 128 kbit/s, 44100 Hz, no padding
const u64 kFrames = 3600ull * 44100 / 1152;

bool writeHourOfFrames(const std::string& path) {
    std::vector<u8> frame(kFrameBytes, 0x55);
    const u8 header[4] = {0xFF, 0xFB, 0x90, 0x64};
    std::vector<u8> run;
    for (u32 i = 0; i < 256; ++i) {
        std::copy(header, header + 4, frame.begin());
        run.insert(run.end(), frame.begin(), frame.end());
    }
    GFile f;
    if (!fileOpen(f, path.c_str(), FileMode::Write)) return false;
    bool ok = true;
    for (u64 done = 0; ok && done < kFrames; done += 256) {
        const u64 n = std::min<u64>(256, kFrames - done);
        ok = fileWrite(f, run.data(), (u32)(n * kFrameBytes));
    }
    return fileClose(f) && ok;
}
}  // namespace

RAVO_BENCH(stream_duration) {
    const std::string path = benchFolder() + "\\hour.mp3";
    if (!writeHourOfFrames(path)) {
        printf("stream_duration: cannot write %s\n", path.c_str());
        return;
    }
    MPEGLAYER3WAVEFORMAT format = {};
    format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.wfx.cbSize = 12;
    StreamDuration d;
    bool ok = true;
    const double ms = medianMilliseconds([&] {
        GFile file;
        ok = ok && fileOpen(file, path.c_str(), FileMode::Read) &&
             readStreamDuration(file, &format.wfx, 0, kFrames * kFrameBytes, &d);
        fileClose(file);
    });
    const bool right = ok && d.frames == kFrames * 1152 && d.rate == 44100 && d.bitRate == 128000;
    benchGoal("length of an hour of MP3 by its frame headers (median of 5)", ms, "ms", 100,
              right ? nullptr : "wrong length");
    deleteFile(path.c_str());
}
