#pragma once
// Small format blocks for the tests, held in byte vectors.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <vector>

#include "mm/sound_format.h"

inline WAVEFORMATEX* wave(std::vector<u8>& b) { return reinterpret_cast<WAVEFORMATEX*>(b.data()); }
inline OwnFormatHeader* header(std::vector<u8>& b) { return reinterpret_cast<OwnFormatHeader*>(b.data()); }
inline TrackRecord* trackOf(std::vector<u8>& b, u32 i) {
    return reinterpret_cast<TrackRecord*>(b.data() + sizeof(OwnFormatHeader)) + i;
}

inline WAVEFORMATEX pcmFormat(u16 channels, u32 rate, u16 bits) {
    WAVEFORMATEX w = {};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    w.nBlockAlign = (u16)(bits / 8 * channels);
    w.nAvgBytesPerSec = w.nBlockAlign * rate;
    return w;
}

inline std::vector<u8> pcmBlockBytes(const WAVEFORMATEX& w) {
    std::vector<u8> b(sizeof w);
    memcpy(b.data(), &w, sizeof w);
    return b;
}

// A WAVE block of a tag with the sizes that agree; an extensible block names its subformat.
inline std::vector<u8> sampleBlock(u16 tag, u16 channels, u16 bits, u32 subformat = 0, u32 rate = 8000) {
    WAVEFORMATEX w = pcmFormat(channels, rate, bits);
    w.wFormatTag = tag;
    std::vector<u8> b = pcmBlockBytes(w);
    if (tag == extensibleFormatTag) {
        static const u8 suffix[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.resize(18 + 22, 0);
        wave(b)->cbSize = 22;
        memcpy(&b[18], &bits, 2);
        memcpy(&b[24], &subformat, 4);
        memcpy(&b[28], suffix, 12);
    }
    return b;
}

// An ADPCM block of IMA (tag 0x11) or tag 2 with its block align and samples per block, the
// extension as the system's encoders write it (tag 2: its seven standard coefficient pairs).
inline std::vector<u8> adpcmBlock(u16 tag, u16 channels, u16 align, u16 samplesPerBlock, u32 rate = 8000) {
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = align;
    w.nAvgBytesPerSec = samplesPerBlock ? (u32)((u64)rate * align / samplesPerBlock) : 0;
    w.wBitsPerSample = 4;
    static const i16 coefficients[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    w.cbSize = tag == 2 ? 4 + sizeof coefficients : 2;
    std::vector<u8> b = pcmBlockBytes(w);
    b.resize(18 + w.cbSize, 0);
    memcpy(&b[18], &samplesPerBlock, 2);
    if (tag == 2) {
        const u16 count = 7;
        memcpy(&b[20], &count, 2);
        memcpy(&b[22], coefficients, sizeof coefficients);
    }
    return b;
}

// The samples per block of an ADPCM block, set.
inline std::vector<u8> withSamplesPerBlock(std::vector<u8> b, u16 samples) {
    memcpy(&b[18], &samples, 2);
    return b;
}

// A copy of the block with one field set.
template <class T, class V>
std::vector<u8> withField(std::vector<u8> b, T WAVEFORMATEX::*field, V value) {
    wave(b)->*field = (T)value;
    return b;
}

// The stored block of a fresh own sound.
inline std::vector<u8> ownBlockBytes(u32 tracks, u32 encoding = encodingInt16, u32 rate = 44100) {
    SoundFormat f;
    f.setPlain(tracks, rate, encoding);
    SoundFormatBlock block;
    buildFormatBlock(&block, &f);
    return std::vector<u8>(block.data, block.data + block.blockBytes());
}

// A new rate with the byte rate to match.
inline void setRate(WAVEFORMATEX* w, u32 rate) {
    w->nSamplesPerSec = rate;
    w->nAvgBytesPerSec = w->nBlockAlign * rate;
}
