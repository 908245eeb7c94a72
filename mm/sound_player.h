#pragma once
// Plays a sound, or a range of it, through the wave-out player: a chain of sound sources (a range
// reader, the Ogg filter, an ACM conversion to PCM) ends in a format the device takes. The player
// owns the chain and deletes it when playback stops. A 100 ms timer of the interface thread copies
// the running and paused state into a snapshot for the interface to read.
//
// Positions are bytes of the sound's data, counted from its first byte.
#include <atomic>

#include "core/block_base.h"
#include "gui/kernel/timers.h"
#include "mm/mm_settings.h"
#include "mm/sound_source.h"
#include "mm/sound_stream.h"
#include "mm/wave_out_player.h"

class SoundStore;
struct GFile;

class SoundPlayer : public WaveOutPlayer {
public:
    SoundPlayer(DeviceSettings* entry, i32 bufCount, i32 bufPresend, i32 bufPerSecond);
    // Stops playback first.
    ~SoundPlayer() override;

    // Plays [start, end) of the source, which the player takes (deleted at once for an empty range).
    // The source's own format is played, else `format`. Errors are reported over window.
    bool startSource(SoundSource* source, GWindow* window, const WAVEFORMATEX* format, u64 start, u64 end);
    // Plays [from, to) of a sound in a file (from < 0: its start, to < 0: its end), through a
    // conversion to PCM for formats other than PCM and the own format.
    bool open(GWindow* window, const SoundStreamInfo& sound, i64 from, i64 to);
    // Plays [from, to) of a store of samples: 8 or 16-bit PCM, the own format or a WAVE block of
    // plain samples (mixed to stereo); any other format is refused with the player's error.
    bool playRange(GWindow* window, SoundStore* store, const WAVEFORMATEX* format, u64 from, u64 to);
    // Plays [from, to) of the sound whose format block and data lie in the open file, which stays
    // open meanwhile (an Ogg stream's header pages are found in it first).
    bool openStream(GWindow* window, GFile& file, const WAVEFORMATEX* format, u64 dataOffset, u64 dataSize, i64 from,
                    i64 to);
    // Plays the first sound stream of a WAVE or own sound file.
    bool play(GWindow* window, const char* fileName);
    // Plays on from position; at or past the end of the range playback stops.
    void seek(u64 position);

    // The snapshot of the interface and the position of the buffer last handed to the device.
    bool isRunning() const { return snapshotRunning; }
    bool isPaused() const { return snapshotPaused; }
    u64 queuedPosition() const { return lastQueued; }
    u64 bytesDelivered() const { return delivered; }
    PlayRange currentRange() const { return range; }
    bool timerActive() const { return timer.id != 0; }

    WindowErrorHandler ownSink{nullptr, 3};

protected:
    void fillBuffer(WaveBuffer& buffer) override;
    bool restartAtRange() override;
    void setPlayRange(const PlayRange& r) override { range = r; }
    void onPaused() override { snapshotPaused = true; }
    void onResumed() override { snapshotPaused = false; }
    void positionReport(u64 position) override { lastQueued = position; }
    void rewind() override;
    void onStopped() override;

private:
    static void refreshSnapshot(TimerRecord* record, uintptr_t player);
    void dropSource();

    PlayRange range = {0, 0};
    std::atomic<u64> delivered{0};
    SoundSource* source = nullptr;
    TimerRecord timer;
    std::atomic<bool> snapshotRunning{false};
    std::atomic<bool> snapshotPaused{false};
    std::atomic<u64> lastQueued{0};
};

// A player with the "Player" buffer settings.
SoundPlayer* createSoundPlayer(DeviceSettings* entry, const BufferSettings& buffers);
