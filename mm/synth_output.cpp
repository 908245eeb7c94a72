/*
 * Mixes generated sound into the 16-bit buffers of a wave player. For each buffer the player asks
 * for, every source in the list is read through the adapter into scratch, converted where its
 * encoding or channel count differs, and added to the buffer with saturation; a source that
 * delivers too few frames is then dropped. Changes to the list take the player's control lock,
 * which mix holds too, so they fall between buffers. Stopping and starting are done outside that
 * hold. The one output of the process and its settings have a lock of their own.
 */
#include "mm/synth_output.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "mm/frame_source.h"
#include "mm/sound_format.h"

namespace {

// 8-bit samples are unsigned around 128; the rest are signed.
inline f64 sampleValue(u8 v) { return ((f64)v - 128.0) * 256.0; }
// An u8 argument prefers the plain overload above, so only the signed and floating types come
// here.
template <class T>
inline f64 sampleValue(T v) { return (f64)v; }

// Unmasked output channels take the input channels in order and start over when these run out:
// mono goes to both sides of stereo, and stereo fills four channels as 0 1 0 1. A masked channel
// uses up no input and its sample in out stays as it was. Input channels beyond the unmasked
// outputs are dropped.
template <class T>
void convertFrames(const void* data, i16* out, u32 frames, u32 inChannels, u32 outChannels, const u8* mask, f64 gain) {
    const T* in = static_cast<const T*>(data);
    for (u32 f = 0; f < frames; ++f, in += inChannels, out += outChannels) {
        u32 next = 0;
        for (u32 c = 0; c < outChannels; ++c) {
            if (!mask[c]) continue;
            if (next >= inChannels) next = 0;
            // With gain 32768 a float of 0.5 becomes 16384, and 1.0 becomes 32768, which the next
            // step limits to 32767.
            f64 v = std::trunc(sampleValue(in[next++]) * gain);
            // Out-of-range values saturate; a value that is not a number is silence.
            out[c] = v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : v == v ? (i16)v : 0;
        }
    }
}
}  // namespace

// ---- fade ----

FadeOutGenerator::~FadeOutGenerator() {
    if (owned) delete inner;
}

// Counts remaining down by the frames delivered. The read that crosses the end comes back short,
// or the next one gives 0, and either makes mix drop the source.
u32 FadeOutGenerator::readFrames(void* out, u32 frames) {
    if (!remaining) return 0;
    const u32 k = std::min(frames, remaining);
    // Taken before remaining changes: with length 4410 and 2205 frames left, this block starts at
    // level 0.5.
    const f64 first = (f64)remaining / length;
    // The outer min keeps a count above the request from driving the unsigned remaining below
    // zero.
    const u32 n = std::min(inner->readFrames(out, k), k);
    // A generator that ends early ends the fade.
    remaining = n < k ? 0 : remaining - n;
    // The fade works on the generator's own encoding. The gain is still to come: gain() passes it
    // on and the adapter applies it.
    fadeFrames(out, inner->encoding(), n, inner->channels(), true, first, length);
    return n;
}

// The countdown is reset even when the generator's own rewind fails.
bool FadeOutGenerator::rewind() {
    remaining = length;
    return inner->rewind();
}

// ---- adapter ----

SynthAdapter::SynthAdapter(u32 outputChannels) : channelMask(outputChannels, 1), outputChannels(outputChannels) {}

u32 SynthAdapter::read(SynthGenerator* g, i16* out, u32 frames) {
    const u32 encoding = g->encoding();
    const u32 inChannels = g->channels();
    // This path reads straight into out, so neither gain() nor channelMask has an effect here.
    if (encoding == encodingInt16 && inChannels == outputChannels) return std::min(g->readFrames(out, frames), frames);
    // Nothing to read in an encoding without samples: that ends the source.
    if (!inChannels || encoding < encodingPcm8 || encoding > encodingDouble) return 0;
    // The buffer only grows, so once the largest request has been served, reads allocate nothing.
    size_t need = (size_t)frames * inChannels * bytesPerSampleOf(encoding);
    if (input.size() < need) input.resize(need);
    u32 n = std::min(g->readFrames(input.data(), frames), frames);
    const f64 gain = g->gain();
    const u8* mask = channelMask.data();
    switch (encoding) {
    case encodingInt32: convertFrames<i32>(input.data(), out, n, inChannels, outputChannels, mask, gain); break;
    case encodingFloat: convertFrames<f32>(input.data(), out, n, inChannels, outputChannels, mask, gain); break;
    case encodingDouble: convertFrames<f64>(input.data(), out, n, inChannels, outputChannels, mask, gain); break;
    case encodingPcm8: convertFrames<u8>(input.data(), out, n, inChannels, outputChannels, mask, gain); break;
    default: convertFrames<i16>(input.data(), out, n, inChannels, outputChannels, mask, gain); break;
    }
    return n;
}

// ---- output ----

namespace {
// Null selects the default entry. This and g_buffers are looked at only while the instance is
// being made.
DeviceSettings* g_entry = nullptr;
BufferSettings g_buffers = {4, 20, 4};
SynthOutput* g_instance = nullptr;
std::mutex g_instanceLock;
}  // namespace

SynthOutput::SynthOutput(DeviceSettings* entry, const BufferSettings& b, i32 channels)
    : WaveOutPlayer(entry, (i32)b.bufCount, (i32)b.bufPresend, (i32)b.bufPerSecond),
      channels(channels),
      adapter((u32)channels) {
    // Set here because the base is constructed before ownSink exists.
    errorSink = &ownSink;
}

SynthOutput::~SynthOutput() {
    // The worker mixes through this object: it must have ended before the object goes.
    stopAndWait(false);
    for (Record& r : records) deleteRecord(r);
}

// The lock covers only the creation; the reference holds until releaseInstance.
SynthOutput& SynthOutput::instance() {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    if (!g_instance) {
        // Made on first use only: the default entry asks the machine for its mixer lines.
        static PlayDeviceSettings defaultEntry;
        g_instance = new SynthOutput(g_entry ? g_entry : &defaultEntry, g_buffers, 2);
    }
    return *g_instance;
}

// An output that already exists keeps its settings; new ones count after releaseInstance and the
// next instance(). Only the pointer to entry is stored, so it must still be valid then.
void SynthOutput::configure(DeviceSettings* entry, const BufferSettings& buffers) {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    g_entry = entry;
    g_buffers = buffers;
}

// The lock is held while the destructor waits for the worker, so a generator must not call
// instance() from readFrames. Without an instance nothing happens.
void SynthOutput::releaseInstance() {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Leaves the record in the list with a null generator; the caller has to erase it under the same
// hold, before the next mix.
void SynthOutput::deleteRecord(Record& r) {
    if (r.owned) delete r.generator;
    r.generator = nullptr;
}

// The worker is stopped before the sources go. The restart wish is remembered for addSource, since
// an output started with an empty list and no user finds nothing to play.
bool SynthOutput::clearSources(bool restart) {
    stopAndWait(true);
    removeAllSources();
    restartWanted = restart;
    return !restart || startOutput();
}

// The rate is fixed when the device is opened, hence the stop and new start. While stopped, the
// value just waits for the next start.
void SynthOutput::setRate(i32 newRate) {
    if (newRate <= 0 || newRate == rate) return;
    const bool running = (stateBits() & playerRunning) != 0;
    if (running) stopAndWait(false);
    rate = newRate;
    if (running) startOutput();
}

bool SynthOutput::startOutput() {
    WAVEFORMATEX w = {};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = (WORD)channels;
    w.nSamplesPerSec = (DWORD)rate;
    w.wBitsPerSample = 16;
    // Two channels give 4 bytes per frame, and 176400 bytes per second at 44100 Hz.
    w.nBlockAlign = (WORD)(channels * 2);
    w.nAvgBytesPerSec = w.nBlockAlign * w.nSamplesPerSec;
    return start(&w);
}

void SynthOutput::addSource(SynthGenerator* generator, bool owned) {
    bool ended;
    {
        // Inserting and reading the state share one hold, so no mix can run between them.
        auto hold = holdControl();
        records.insert(records.begin(), Record{generator, owned});
        // The worker may have found the list empty and be ending, or be gone.
        ended = (stateBits() & (playerRunning | playerDraining)) != playerRunning;
    }
    // Without an earlier clearSources(true) the source stays in the list until something else
    // starts the output.
    if (ended && restartWanted) startOutput();
}

void SynthOutput::fadeOutSources() {
    auto hold = holdControl();
    for (Record& r : records) {
        // A second call neither nests fades nor lengthens one under way.
        if (r.generator->fadingOut()) continue;
        // Ownership moves inward: the fade takes over the record's claim on the generator, and the
        // record owns the fade. At 44100 the fade lasts 4410 frames.
        r.generator = new FadeOutGenerator(r.generator, r.owned, (u32)(rate / 10));
        r.owned = true;
    }
}

// Fading comes first, or the new generator would be faded as well. The two steps hold the lock
// separately, so a buffer may be mixed between them.
void SynthOutput::replaceSource(SynthGenerator* generator, bool owned) {
    fadeOutSources();
    addSource(generator, owned);
}

void SynthOutput::removeAllSources() {
    auto hold = holdControl();
    for (Record& r : records) deleteRecord(r);
    records.clear();
}

size_t SynthOutput::sourceCount() {
    auto hold = holdControl();
    return records.size();
}

// After fadeOutSources this is the fade, not the generator that was added. The hold ends on
// return, and a later mix may delete an owned generator.
SynthGenerator* SynthOutput::sourceAt(size_t index) {
    auto hold = holdControl();
    return index < records.size() ? records[index].generator : nullptr;
}

u32 SynthOutput::mix(u8* data, u32 bytes) {
    auto hold = holdControl();
    if (records.empty() && users <= 0) return 0;
    const u32 ch = (u32)channels;
    // 4096 bytes of stereo are 1024 frames.
    const u32 frames = bytes / (ch * 2);
    memset(data, 0, bytes);
    if (scratch.size() < (size_t)frames * ch) scratch.resize((size_t)frames * ch);
    i16* out = reinterpret_cast<i16*>(data);
    for (size_t i = 0; i < records.size();) {
        u32 n = adapter.read(records[i].generator, scratch.data(), frames);
        // Limiting happens after each source, so order matters: 30000 + 10000 is cut to 32767, and
        // a following -10000 gives 22767. The lower limit is -32767.
        for (u32 k = 0; k < n * ch; ++k) {
            i32 sum = out[k] + scratch[k];
            out[k] = (i16)(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
        }
        // What a short read did deliver is already mixed. Erasing moves the next record to index
        // i, so i stays.
        if (n < frames) {
            deleteRecord(records[i]);
            records.erase(records.begin() + (ptrdiff_t)i);
        } else {
            ++i;
        }
    }
    // The full length counts even if all sources ended in this buffer; the rest is silence, and
    // the next call answers 0 unless there are users.
    return bytes;
}

void SynthOutput::fillBuffer(WaveBuffer& b) { b.header.dwBufferLength = mix(b.data, b.header.dwBufferLength); }
