/*
 * Works out the bit rate, sample rate, byte length and sample count of an MPEG audio frame from
 * its first header bytes. The version is the header's raw two-bit field (3 for MPEG-1, 2 for
 * MPEG-2, 0 for MPEG-2.5), and the layer is 4 minus the header's layer bits. A length of 0 means
 * that the header gives none.
 */
#include "mm/mpeg_frame.h"

namespace {
// Bits per second by index: MPEG-1 layer I, II, III; MPEG-2/2.5 layer I; MPEG-2/2.5 layers II and III.
const i32 bitrates[16][5] = {
    {0, 0, 0, 0, 0},
    {32000, 32000, 32000, 32000, 8000},
    {64000, 48000, 40000, 48000, 16000},
    {96000, 56000, 48000, 56000, 24000},
    {128000, 64000, 56000, 64000, 32000},
    {160000, 80000, 64000, 80000, 40000},
    {192000, 96000, 80000, 96000, 48000},
    {224000, 112000, 96000, 112000, 56000},
    {256000, 128000, 112000, 128000, 64000},
    {288000, 160000, 128000, 144000, 80000},
    {320000, 192000, 160000, 160000, 96000},
    {352000, 224000, 192000, 176000, 112000},
    {384000, 256000, 224000, 192000, 128000},
    {416000, 320000, 256000, 224000, 144000},
    {448000, 384000, 320000, 256000, 160000},
    {-1, -1, -1, -1, -1},
};
const u32 rates[3] = {44100, 48000, 32000};
}  // namespace

i32 mpegBitrate(u32 version, u32 layer, u32 index) {
    if (index > 15 || layer < 1 || layer > 3) return 0;
    u32 column = version == 3 ? layer - 1 : (layer == 1 ? 3 : 4);
    // Index 0 gives 0 and index 15 gives -1; mpegFrameBytes turns both into length 0.
    return bitrates[index][column];
}

u32 mpegSampleRate(u32 version, u32 rateIndex) {
    if (version == 1 || rateIndex > 2) return 0;
    // Rate index 0 gives 44100 for MPEG-1, 22050 for MPEG-2 and 11025 for MPEG-2.5.
    return rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
}

u32 mpegFrameBytes(const u8* b) {
    const u32 layerBits = (b[1] >> 1) & 3, version = (b[1] >> 3) & 3;
    const u32 rate = mpegSampleRate(version, (b[2] >> 2) & 3);
    if (layerBits == 0 || !rate) return 0;
    const u32 layer = 4 - layerBits;
    const i32 bitrate = mpegBitrate(version, layer, b[2] >> 4);
    if (bitrate <= 0) return 0;
    const u32 padding = (b[2] >> 1) & 1;
    if (layer == 1) return (12 * (u32)bitrate / rate + padding) * 4;
    // A layer III frame of MPEG-2 and 2.5 holds half the samples of an MPEG-1 one.
    const u32 factor = layer == 3 && version != 3 ? 72 : 144;
    // MPEG-1 layer III at 128000 bits and 44100 Hz gives 417 bytes, or 418 with padding.
    return factor * (u32)bitrate / rate + padding;
}

u32 mpegFrameSamples(const u8* b) {
    switch ((b[1] >> 1) & 3) {
    case 3: return 384;
    case 2: return 1152;
    case 1: return ((b[1] >> 3) & 3) == 3 ? 1152 : 576;
    default: return 0;
    }
}

bool isMpegFrameHeader(const u8* b, u32 layer) {
    // Bit rate index 0 passes here, although mpegFrameBytes gives 0 for it.
    return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 3) & 3) != 1 && ((b[1] >> 1) & 3) == 4 - layer &&
           (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3;
}
