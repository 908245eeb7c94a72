#pragma once
// The length of a compressed stream read from the stream itself, where its format record's byte
// rate says too little: MPEG audio by its frames (or the frame count of the information frame at
// its start, and of one at the start of each stream joined behind it), Ogg Vorbis by the granule
// positions of its link's pages.
#include "core/types.h"

struct GFile;
struct tWAVEFORMATEX;
typedef struct tWAVEFORMATEX WAVEFORMATEX;

struct StreamDuration {
    u64 frames = 0;   // sample frames
    u32 rate = 0;     // frames per second; 0 while the length is not known
    u32 bitRate = 0;  // bits per second: the nominal one of Vorbis, the mean of MPEG

    bool known() const { return rate != 0; }
    f64 seconds() const { return rate ? (f64)frames / rate : 0.0; }
    // The frames of the stream's first bytes out of its streamBytes, at its mean rate.
    u64 framesAt(u64 bytes, u64 streamBytes) const;
};

// A format whose length comes from its stream: MPEG audio (tags 0x50 and 0x55) and Ogg Vorbis.
bool hasStreamDuration(const WAVEFORMATEX* format);

// Reads the length of the stream of the format that lies at [offset, offset + size) of the file.
// False, with the duration unknown, for other formats and for a stream that tells nothing. Reads
// only headers: the information frames and every MPEG frame header after what they count, the
// first and last Ogg pages. A failed read is reported nowhere and leaves the file's error state as
// it was.
bool readStreamDuration(GFile& file, const WAVEFORMATEX* format, u64 offset, u64 size, StreamDuration* out);
