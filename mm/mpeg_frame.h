#pragma once
// What the four bytes of an MPEG audio frame header (layers I to III, as stored) say: bit rate,
// sample rate, frame length and samples per frame.
#include "core/types.h"

// The bit rate in bits per second of the header's version, layer and index; 0 for free format and
// -1 for index 15.
i32 mpegBitrate(u32 version, u32 layer, u32 index);
// The sample rate of the header's version (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5) and rate index; 0 for
// a reserved version or index.
u32 mpegSampleRate(u32 version, u32 rateIndex);
// The bytes of the frame that the four header bytes begin, padding included; 0 for a reserved or
// free-format header.
u32 mpegFrameBytes(const u8* header);
// The samples per track of the frame: 384 for layer I, 576 for layer III of MPEG-2 and 2.5, else
// 1152; 0 for a reserved layer.
u32 mpegFrameSamples(const u8* header);
// The four header bytes pass as a frame of the layer (1, 2 or 3).
bool isMpegFrameHeader(const u8* bytes, u32 layer);
