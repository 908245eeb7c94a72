#pragma once
// Readers of a range of a sound that deliver its playback format (16-bit PCM, SoundFormat::playbackFormat):
// PCM samples widened to 16 bits, own-format tracks mixed down through the format's mix matrix.
// Only whole frames are delivered; a partial frame at the end of the range is left out.
#include <vector>

#include "mm/sound_format.h"
#include "mm/sound_source.h"
#include "mm/sound_store.h"
#include "mm/wave_device.h"

class PlaybackRangeSource : public RangeSource {
public:
    // The source format is a PCM block or an own format block.
    PlaybackRangeSource(const WAVEFORMATEX* sourceFormat, u64 start, u64 end);

    // Bytes of the source one readRaw asks for at most: a read takes its frames in steps of whole
    // frames within it, so that no frame size makes one large read or buffer.
    static constexpr u32 readBudget = 1u << 20;
    static_assert(maxTrackCount * 8 <= readBudget, "a frame of the widest sound fits in one step");

    // Delivers every whole frame asked for that the range holds; a failed step ends the read with
    // the frames of the steps before it (counted in *bytes) and answers false.
    bool read(void* buffer, u32* bytes) override;
    const WAVEFORMATEX* format() const override { return playFormat.format(); }

    // True when a sum of the mix-down passed the sample range.
    bool clipped = false;

protected:
    // Reads n bytes of samples at the source position pos.
    virtual bool readRaw(u64 pos, u32 n, u8* to) = 0;

private:
    SoundFormat sound;
    WaveFormatCopy playFormat = {};
    std::vector<u8> scratch;
};

// A range of a store; positions count from the first sample byte. Reads as a reader of its own
// (readPages), so it may run on a player's worker while the interface thread keeps the store. A
// source made for a run that holds the store's lock (lockHeld) reads as the holder instead: its
// reads must not wait for the lock that its run's owner holds on another thread.
class StoreRangeSource : public PlaybackRangeSource {
public:
    StoreRangeSource(SoundStore* store, const WAVEFORMATEX* sourceFormat, u64 start, u64 end,
                     ErrorHandler* handler = nullptr, bool lockHeld = false)
        : PlaybackRangeSource(sourceFormat, start, end), store(store), lockHeld(lockHeld), reader(handler) {}
    ~StoreRangeSource() override { close(0); }

    bool close(u32 flag) override;

protected:
    bool readRaw(u64 pos, u32 n, u8* to) override;

private:
    SoundStore* store;
    bool lockHeld;
    StoreReader reader;
};

// A range of an own sound file; positions count from the file position `base`, the start of its data.
class OwnFileRangeSource : public PlaybackRangeSource {
public:
    OwnFileRangeSource(const WAVEFORMATEX* sourceFormat, u64 start, u64 end, ErrorHandler* handler = nullptr,
                       u64 base = 0)
        : PlaybackRangeSource(sourceFormat, start, end), file(handler), base(base) {}
    ~OwnFileRangeSource() override { close(0); }

    bool open(const char* name) { return fileOpen(file, name, FileMode::Read); }
    bool close(u32 flag) override;

protected:
    bool readRaw(u64 pos, u32 n, u8* to) override;

private:
    GFile file;
    u64 base;
};
