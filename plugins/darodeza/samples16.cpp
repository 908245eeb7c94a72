/*
 * Maps a WAVE's format tag and bit count to a sample kind and decodes runs of that kind to 16
 * bits. 24-bit samples are first raised to 32-bit scale, so that one rounding serves both wide
 * integer kinds; floats have their own. Nothing is kept between calls, so a source may be decoded
 * in blocks of whole samples.
 */
#include "plugins/darodeza/samples16.h"

#include <cmath>
#include <cstring>

namespace {
const uint16_t pcmTag = 1, floatTag = 3;

// A sample at 32-bit scale to the nearest 16-bit value.
int16_t nearest16(int32_t sample) {
    // Summed in 64 bits, as 0x7FFFFFFF + 0x8000 overflows 32. That sample gives 32768 and is
    // clipped; the lowest gives exactly -32768, so no lower clip is needed.
    const int64_t r = ((int64_t)sample + 0x8000) >> 16;
    return (int16_t)(r > 32767 ? 32767 : r);
}

// A float sample, full at 1.0, on the 16-bit scale.
int16_t scaled16(double x) {
    // NaN would fail both comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(x)) return 0;
    const double r = std::floor(x * 32767.0 + 0.5);
    return (int16_t)(r > 32767.0 ? 32767 : r < -32767.0 ? -32767 : r);
}

template <class T>
T load(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <class F>
void each(const uint8_t* in, size_t count, uint32_t bytes, int16_t* out, F decode) {
    for (size_t i = 0; i < count; ++i, in += bytes) out[i] = decode(in);
}
}  // namespace

SampleKind sampleKindOf(uint16_t tag, uint16_t bits) {
    if (tag == pcmTag) {
        switch (bits) {
        case 8: return SampleKind::Pcm8;
        case 16: return SampleKind::Pcm16;
        case 24: return SampleKind::Pcm24;
        case 32: return SampleKind::Pcm32;
        }
    }
    if (tag == floatTag && bits == 32) return SampleKind::Float32;
    if (tag == floatTag && bits == 64) return SampleKind::Float64;
    return SampleKind::None;
}

uint32_t sampleBytes(SampleKind kind) {
    switch (kind) {
    case SampleKind::Pcm8: return 1;
    case SampleKind::Pcm16: return 2;
    case SampleKind::Pcm24: return 3;
    case SampleKind::Pcm32:
    case SampleKind::Float32: return 4;
    case SampleKind::Float64: return 8;
    // Callers that divide by the size must rule out None first.
    default: return 0;
    }
}

void decodeSamples(SampleKind kind, const uint8_t* in, size_t count, int16_t* out) {
    switch (kind) {
    case SampleKind::Pcm8:
        // 8-bit samples are unsigned around 0x80; flipping the top bit turns 0x80 into 0, 0xFF
        // into 32512 and 0x00 into -32768.
        each(in, count, 1, out, [](const uint8_t* p) { return (int16_t)((p[0] ^ 0x80) << 8); });
        break;
    case SampleKind::Pcm16: memcpy(out, in, count * 2); break;
    case SampleKind::Pcm24:
        each(in, count, 3, out, [](const uint8_t* p) {
            // The bytes fill the top of the word, so the sample's sign bit becomes the word's.
            return nearest16((int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24));
        });
        break;
    case SampleKind::Pcm32:
        each(in, count, 4, out, [](const uint8_t* p) { return nearest16(load<int32_t>(p)); });
        break;
    case SampleKind::Float32:
        each(in, count, 4, out, [](const uint8_t* p) { return scaled16(load<float>(p)); });
        break;
    case SampleKind::Float64:
        each(in, count, 8, out, [](const uint8_t* p) { return scaled16(load<double>(p)); });
        break;
    default: break;
    }
}
