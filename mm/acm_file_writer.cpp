/*
 * Drains an AcmStream into a file and wraps the output as a WAVE file. Sizes are unknown until the
 * conversion ends, so the headers go out with zero sizes that are patched afterwards, the data
 * chunk's first and the RIFF size last. The stream is closed on success and on failure alike, so
 * callers cannot go on using it.
 */
#include "mm/acm_file_writer.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/progress.h"
#include "mm/acm_stream.h"
#include "mm/sound_format.h"

namespace {
// Writes whole frames of samples: a partial frame waits for the rest of it, and the one left at
// the end (of a source cut inside a frame) is dropped. Coded output passes as it comes.
struct WholeFrames {
    WholeFrames(GFile& target, const WAVEFORMATEX* format) : target(target), frame(sampleFrameBytes(format)) {}
    bool write(const u8* bytes, u32 count) {
        // Between calls part holds less than one frame. With frames of 4 bytes, a call with 10
        // writes 8 and keeps 2; a next call with 5 completes and writes that frame and keeps 3.
        if (!part.empty()) {
            const u32 taken = std::min<u32>(count, frame - (u32)part.size());
            part.insert(part.end(), bytes, bytes + taken);
            bytes += taken;
            count -= taken;
            if (part.size() < frame) return true;
            if (!fileWrite(target, part.data(), frame)) return false;
            part.clear();
        }
        const u32 whole = count - count % frame;
        if (whole && !fileWrite(target, bytes, whole)) return false;
        part.assign(bytes + whole, bytes + count);
        return true;
    }
    GFile& target;
    u32 frame;
    std::vector<u8> part;
};
}  // namespace

bool acmConvertLoop(AcmStream& stream, GFile& target, JobProgress* progress) {
    WholeFrames out(target, stream.format());
    bool ok = true;
    while (ok && stream.currentState() != acmClosed) {
        ok = stream.fillAndConvert();
        if (ok && stream.producedBytes()) ok = out.write(stream.producedData(), stream.producedBytes());
        // A true answer from the progress means cancelled and ends the loop like a failure.
        if (ok && progress && progress->report(stream.sourceBytesUsed(), nullptr)) ok = false;
    }
    stream.close(1);
    return ok;
}

bool writeAcmDataBlock(AcmStream& stream, GFile& target, JobProgress* progress) {
    i64 start;
    if (!fileTell(target, &start) || !fileWrite(target, "data\0\0\0\0", 8)) {
        // The conversion loop, which otherwise closes the stream, is not reached on this path.
        stream.close(1);
        return false;
    }
    if (!acmConvertLoop(stream, target, progress)) return false;
    i64 end;
    if (!fileTell(target, &end)) return false;
    // The 8 header bytes are not counted, nor is the pad byte below. A chunk at 36 with 5 bytes of
    // output ends at 49: length 5, then one pad byte moves the end to 50.
    u32 length = (u32)(end - start - 8);
    if (!fileWriteAtPosition(target, start + 4, &length, 4)) return false;
    if ((end - start) & 1) {
        if (!fileSeek(target, end, SEEK_SET) || !fileWrite(target, "", 1)) return false;
        ++end;
    }
    return fileSeek(target, end, SEEK_SET);
}

bool acmConvertToWaveFile(const char* name, AcmStream& stream, JobProgress* progress, ErrorHandler* handler) {
    // Copied first, as a stream without a destination format gives an empty copy and no file is
    // opened.
    AcmFormatBytes format = copyAcmFormat(stream.format());
    GFile file(handler);
    if (format.empty() || !fileOpen(file, name, FileMode::WriteReplace)) {
        stream.close(1);
        return false;
    }
    // Copies have at least 18 bytes; a PCM header is written in its 16-byte form, which puts the
    // data chunk at 36.
    if (asFormat(format)->wFormatTag == WAVE_FORMAT_PCM) format.resize(16);
    u32 formatSize = (u32)format.size();
    bool ok = fileWrite(file, "RIFF\0\0\0\0WAVEfmt ", 16) && fileWrite(file, &formatSize, 4) &&
              fileWrite(file, format.data(), formatSize) && ((formatSize & 1) == 0 || fileWrite(file, "", 1));
    ok = ok ? writeAcmDataBlock(stream, file, progress) : (stream.close(1), false);
    i64 end = 0;
    if (ok && fileTell(file, &end)) {
        // The RIFF size leaves out its own 8 bytes: a file of 50 bytes stores 42.
        u32 riff = (u32)(end - 8);
        ok = fileWriteAtPosition(file, 4, &riff, 4);
    } else {
        ok = false;
    }
    return commitSavedFile(file, name, ok);
}
