#pragma once
// The samples the library reads and their decoding into the 16-bit samples it writes.
#include <cstddef>
#include <cstdint>

// The kinds of source samples, each decoded to 16 bits.
enum class SampleKind { None, Pcm8, Pcm16, Pcm24, Pcm32, Float32, Float64 };

// The kind of a WAVE's samples by format tag and bits; None for every other.
SampleKind sampleKindOf(uint16_t tag, uint16_t bits);
// Bytes of one sample of the kind.
uint32_t sampleBytes(SampleKind kind);

// Decodes count samples at in into out: integers to the nearest 16-bit value (halves up, at most
// 32767), floats full at 1.0 = 32767 (rounded, clipped at +-32767, NaN as 0). No dither.
void decodeSamples(SampleKind kind, const uint8_t* in, size_t count, int16_t* out);

// A 16-bit frame of the target fills a 16-bit block size.
const uint32_t maxTracks = 32767;
// The bytes of a 16-bit PCM WAVE's header before its samples.
const uint32_t waveHeaderBytes = 44;
// The most bytes of 16-bit samples a target holds: its form's size counts them in 32 bits.
const uint64_t maxTargetBytes = 0xFFFFFFFFu - (waveHeaderBytes - 8);
// The 16-bit target's bytes a second.
inline uint64_t targetByteRate(uint32_t rate, uint32_t channels) { return (uint64_t)rate * channels * 2; }
