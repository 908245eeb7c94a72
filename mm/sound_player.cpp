/*
 * Builds a chain of sound sources and feeds the wave-out player's buffers from it. play leads to
 * openStream, then to open, which chooses the links for the format; open and playRange both end in
 * startSource, which stops the previous sound, takes the chain and starts the device. From then on
 * fillBuffer reads the top source, and reading it pulls data through the links below. The worker
 * and the interface thread share the source pointer, so startSource replaces it under the control
 * lock.
 */
#include "mm/sound_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <memory>

#include "core/exceptions.h"
#include "mm/acm_stream.h"
#include "mm/mm_texts.h"
#include "mm/ogg_range_source.h"
#include "mm/pcm16_source.h"
#include "mm/sound_file.h"
#include "mm/sound_format.h"
#include "mm/store_range_source.h"

SoundPlayer::SoundPlayer(DeviceSettings* entry, i32 bufCount, i32 bufPresend, i32 bufPerSecond)
    : WaveOutPlayer(entry, bufCount, bufPresend, bufPerSecond) {}

SoundPlayer::~SoundPlayer() {
    // The worker calls into this object: it must have ended before the object goes.
    stopAndWait(false);
    removeTimer(&timer);
    dropSource();
}

SoundPlayer* createSoundPlayer(DeviceSettings* entry, const BufferSettings& b) {
    return new SoundPlayer(entry, (i32)b.bufCount, (i32)b.bufPresend, (i32)b.bufPerSecond);
}

void SoundPlayer::dropSource() {
    // Stopping, starting and destroying all come here, so a source already gone is normal.
    // Deleting the top link also deletes the inner ones, since a filter owns its inner source.
    if (!source) return;
    source->close(1);
    delete source;
    source = nullptr;
}

// p is the raw player pointer given to addTimer, so the timer must be removed before the player is
// freed.
void SoundPlayer::refreshSnapshot(TimerRecord*, uintptr_t p) {
    SoundPlayer* player = reinterpret_cast<SoundPlayer*>(p);
    // Without the control lock: the worker may hold it under an error box.
    u32 bits = player->stateBits();
    player->snapshotRunning = (bits & playerRunning) != 0;
    player->snapshotPaused = (bits & playerPaused) != 0;
}

bool SoundPlayer::startSource(SoundSource* newSource, GWindow* window, const WAVEFORMATEX* format, u64 start,
                              u64 end) {
    // fillBuffer uses the source and the range, so the old playback must end before either
    // changes.
    stopAndWait(true);
    errorSink = &ownSink;
    ownSink.window = window;
    range = {start, end};
    lastQueued = start;
    snapshotRunning = false;
    snapshotPaused = false;
    // The source already belongs to the player, so an empty range has to free it here; nothing is
    // started.
    if (start == end) {
        if (newSource) newSource->close(1);
        delete newSource;
        return true;
    }
    {
        auto hold = holdControl();
        dropSource();
        source = newSource;
    }

    AcmFormatBytes played = copyAcmFormat(source->format() ? source->format() : format);
    if (Pcm16Source::converts(asFormat(played))) {
        // The level control and the fades know 8 and 16 bits only.
        auto* narrow = new Pcm16Source(asFormat(played));
        {
            // The old source becomes the inner one and the filter takes its place under one hold,
            // so the worker cannot meet a half-built chain.
            auto hold = holdControl();
            narrow->setInner(source);
            source = narrow;
        }
        played = copyAcmFormat(narrow->format());
    }
    delivered = 0;
    // Set by hand because the first timer tick comes only after 100 ms.
    snapshotRunning = true;
    // Before the start: a source that ends at its first fill removes the timer as it stops.
    addTimer(&timer, 100, nullptr, refreshSnapshot, (uintptr_t)this);
    bool ok = WaveOutPlayer::start(asFormat(played));
    if (!ok) removeTimer(&timer);
    return ok;
}

bool SoundPlayer::open(GWindow* window, const SoundStreamInfo& sound, i64 from, i64 to) {
    u64 start = from < 0 ? 0 : (u64)from;
    u64 end = to < 0 ? sound.dataSize : (u64)to;
    // An empty range ends here, before startSource, so this call does not stop a sound that is
    // playing.
    if (start == end) return true;
    ownSink.window = window;
    // PCM in the extensible block plays as plain PCM of its container size.
    WaveFormatCopy plain = {};
    const WAVEFORMATEX* format = sound.format;
    if (format->wFormatTag == extensibleFormatTag && waveFormatTagOf(format) == pcmFormatTag) {
        memcpy(&plain, format, sizeof plain);
        plain.wFormatTag = pcmFormatTag;
        plain.cbSize = 0;
        // format now points into plain, which therefore has to live until startSource has copied
        // the format.
        format = plain.format();
    }
    const u16 tag = format->wFormatTag;
    std::unique_ptr<SoundSource> chain;
    try {
        // Floats and more tracks of 16 bits are mixed to stereo as the own format's tracks are.
        const u32 samples = waveSampleEncoding(format);
        if (tag == ownFormatTag || (samples && samples != encodingInt32)) {
            auto* own = new OwnFileRangeSource(format, start, end, &ownSink, sound.dataOffset);
            // The chain owns each link before it is opened, so an early return or an exception
            // frees it.
            chain.reset(own);
            if (!own->open(sound.fileName)) return false;
        } else {
            auto* range = new FileRangeSource(start, end, &ownSink, sound.dataOffset);
            chain.reset(range);
            if (!range->open(sound.fileName)) return false;
            u64 count = end - start;
            if (isOggTag(tag)) {
                auto* ogg = new OggRangeSource(0, sound.oggHeaderLength, start, end);
                // The inner source is released to the filter first; otherwise the reset would
                // delete it.
                ogg->setInner(chain.release());
                chain.reset(ogg);
                count += sound.oggHeaderLength;
            }
            if (tag != pcmFormatTag) {
                auto* acm = new AcmStream;
                acm->errorSink = &ownSink;
                stringAssignText(acm->sourceName, sound.fileName ? sound.fileName : "");
                // The header bytes that the Ogg filter puts before the range. For the range 1000
                // to 5000 and a 300-byte header, count is 4300 and leadBytes 300.
                acm->leadBytes = (u32)(count - (end - start));
                SoundSource* inner = chain.release();
                chain.reset(acm);
                if (!acm->openToPcm(inner, format, count)) return false;
            }
        }
    } catch (const GException&) {
        return false;
    }
    return startSource(chain.release(), window, format, start, end);
}

bool SoundPlayer::playRange(GWindow* window, SoundStore* store, const WAVEFORMATEX* format, u64 from, u64 to) {
    // Only samples are read from a store: other formats play through open, from their file.
    if (encodingOf(format) == encodingCompressed) {
        ownSink.window = window;
        reportMessage(&ownSink, mmText(MmText::NoCodec), 0);
        return false;
    }
    // An empty range is left to startSource, which stops the old sound and deletes the new source.
    return startSource(new StoreRangeSource(store, format, from, to, &ownSink), window, format, from, to);
}

bool SoundPlayer::openStream(GWindow* window, GFile& file, const WAVEFORMATEX* format, u64 dataOffset, u64 dataSize,
                             i64 from, i64 to) {
    SoundStreamInfo info = {};
    info.fileName = file.name;
    info.format = format;
    info.dataOffset = dataOffset;
    info.dataSize = dataSize;
    try {
        if (isOggTag(format->wFormatTag)) info.oggHeaderLength = oggHeaderLength(file, dataOffset, dataOffset + dataSize);
    } catch (const GException&) {
        return false;
    }
    return open(window, info, from, to);
}

bool SoundPlayer::play(GWindow* window, const char* fileName) {
    stopAndWait(true);
    errorSink = &ownSink;
    ownSink.window = window;
    SoundFileLayout layout;
    GFile file(&ownSink);
    try {
        if (!fileOpen(file, fileName, FileMode::Read)) return false;
        if (!readSoundFileLayout(file, &layout) || !layout.parts.dataFound || !layout.parts.format) {
            reportMessage(&ownSink, mmText(MmText::NoSoundStream), 0);
            return false;
        }
    } catch (const GException&) {
        return false;
    }
    // Both -1 values select the whole stream, 0 to dataSize. The local file closes on return; the
    // range reader opens the file by name for itself.
    return openStream(window, file, layout.parts.format, layout.dataOffset, layout.parts.dataSize, -1, -1);
}

void SoundPlayer::seek(u64 position) {
    u64 end;
    bool queued;
    {
        // Read under the control lock: a buffer the worker is handing to the device counts as queued.
        auto hold = holdControl();
        end = range.end;
        queued = position == lastQueued;
    }
    if (position >= end) {
        stopAndWait(true);
        return;
    }
    // The lock is no longer held here or at the stop above, both of which act on the worker. Only
    // the start moves; the end of the range stays.
    if (!queued) reposition({position, end});
}

void SoundPlayer::fillBuffer(WaveBuffer& b) {
    u32 n = b.header.dwBufferLength;
    // A failed read ends the source with what it delivered.
    if (!source)
        n = 0;
    else
        source->read(b.data, &n);
    // The length goes in as the buffer's capacity and comes out as the bytes read. delivered
    // counts bytes of the played format, while b.position is in the source's own positions.
    b.header.dwBufferLength = n;
    b.position = source ? source->position() : 0;
    delivered += n;
}

bool SoundPlayer::restartAtRange() {
    if (!source) return false;
    delivered = 0;
    // seek takes a length, not an end: the range 3000 to 8000 gives seek(3000, 5000).
    source->seek(range.start, range.end - range.start);
    return true;
}

void SoundPlayer::rewind() {
    if (source) source->rewind();
}

void SoundPlayer::onStopped() {
    dropSource();
    // The timer goes before the flags are cleared, so that no later tick sets them again from the
    // state bits.
    removeTimer(&timer);
    snapshotRunning = false;
    snapshotPaused = false;
}
