/*
 * Turns a range of stored samples into 16-bit playback frames. A read works out how many whole
 * frames fit both the buffer and the range, then takes them in steps: readRaw fetches source bytes
 * from the store or a file, and they are passed through, widened or mixed down. The position
 * `current` moves on only after a step's bytes have arrived.
 */
#include "mm/store_range_source.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>

PlaybackRangeSource::PlaybackRangeSource(const WAVEFORMATEX* sourceFormat, u64 start, u64 end)
    : RangeSource(start, end) {
    sound.assignFromWaveFormat(sourceFormat);
    WAVEFORMATEX w = {};
    sound.playbackFormat(&w);
    memcpy(&playFormat, &w, sizeof playFormat);
}

bool PlaybackRangeSource::read(void* buffer, u32* bytes) {
    const u32 inFrame = sound.bytesPerFrame ? sound.bytesPerFrame : 1;
    const u32 outFrame = playFormat.nBlockAlign ? playFormat.nBlockAlign : 1;
    const u64 left = current < end ? end - current : 0;
    // With 4-byte output frames a 10-byte buffer takes 2 frames; its last 2 bytes stay unused.
    const u32 frames = (u32)std::min<u64>(*bytes / outFrame, left / inFrame);
    *bytes = 0;
    // Skips a partial last frame, so that the position still reaches the end.
    if (left < inFrame) current = end;
    if (!frames) return true;

    // 16-bit PCM needs no conversion and is read straight into the caller's buffer.
    const bool copy = (sound.flags & formatPcm) && sound.encoding == encodingInt16;
    const u32 stepFrames = std::max<u32>(1, readBudget / inFrame);
    u8* out = static_cast<u8*>(buffer);
    for (u32 done = 0; done < frames;) {
        const u32 n = std::min(frames - done, stepFrames);
        const u64 inBytes = (u64)n * inFrame;  // at most the budget, or one frame
        u8* at = out + (size_t)done * outFrame;
        u8* raw = at;
        if (!copy) {
            if (scratch.size() < inBytes) scratch.resize((size_t)inBytes);
            raw = scratch.data();
        }
        if (!readRaw(current, (u32)inBytes, raw)) return false;
        current += inBytes;
        if (sound.flags & formatPcm) {
            if (!copy) {
                i16* o = reinterpret_cast<i16*>(at);
                // Unsigned 8-bit samples centre on 128: 0 becomes -32768, 128 becomes 0, 255
                // becomes 32512.
                for (u32 i = 0; i < inBytes; ++i) o[i] = (i16)((raw[i] - 128) << 8);
            }
        } else {
            bool over = false;
            mixTracks(&sound, reinterpret_cast<u16*>(at), n * outFrame, playFormat.nChannels, raw, &over);
            clipped = clipped || over;
        }
        done += n;
        *bytes = done * outFrame;
    }
    return true;
}

bool StoreRangeSource::readRaw(u64 pos, u32 n, u8* to) {
    if (lockHeld) return store->readRange(store->findSegment(store->dataOffset + pos), n, to);
    u64 at = store->dataOffset + pos;
    return store->readPages(to, at, at + n, reader);
}

bool StoreRangeSource::close(u32) {
    closeStoreReader(reader);
    return true;
}

bool OwnFileRangeSource::readRaw(u64 pos, u32 n, u8* to) {
    return fileSeek(file, (i64)(base + pos), SEEK_SET) && fileRead(file, to, n);
}

// The destructor calls this too, so a file that is not open counts as closed.
bool OwnFileRangeSource::close(u32) { return !file.isOpen() || fileClose(file); }
