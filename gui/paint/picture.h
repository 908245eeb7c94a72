#pragma once
// Picture files loaded into a GBitmap through the system's picture loader, over a block of global
// memory: only bitmap ("BM") and GIF files whose headers and sizes were checked reach the loader.
#include <windows.h>

#include "core/types.h"

class GBitmap;

// A block of global memory held for a stream.
struct GlobalBuffer {
    HGLOBAL handle = nullptr;
    u32 locked = 0;  // non-zero while locked
    u32 size = 0;

    GlobalBuffer() = default;
    GlobalBuffer(const GlobalBuffer&) = delete;
    GlobalBuffer& operator=(const GlobalBuffer&) = delete;
    ~GlobalBuffer() { allocate(0); }
    // Unlocks and frees a held block; size 0 holds nothing (true); else a new block of the size.
    bool allocate(u32 size);
    void* lock();
    void unlock();
};

// The picture of a file in place of the bitmap's; false, with no bitmap, when the file cannot be
// read whole, is empty, too large for memory, or not a bitmap or GIF file that pictureFileFits
// accepts.
bool loadPictureFromFile(GBitmap& bitmap, const char* path);

// True for a bitmap ("BM"), GIF or icon/cursor file whose headers, sizes and counts lie inside its
// bytes (a run-length bitmap's rows and columns and a GIF's pixels drawn by its data), a bitmap or
// GIF of at most 2^24 pixels; false for anything else.
bool pictureFileFits(const void* bytes, u64 size);
// A new bitmap with the same pixels (never the handle given); null for none.
HBITMAP copyBitmap(HBITMAP bitmap);
