#pragma once
// TextProbe: a memory DC with a white top-down bitmap, on which a text is drawn in black to read its
// ink back. The DC and bitmap are made on first use and kept for the next text, grown for a larger
// one and given up past a long caption's size; its owner deletes it. Not for two threads at once.
#include <windows.h>

#include "core/types.h"

class TextProbe {
public:
    TextProbe() = default;
    TextProbe(const TextProbe&) = delete;
    TextProbe& operator=(const TextProbe&) = delete;
    ~TextProbe();

    // The area [0, width) x [0, height) made white; false when the DC or bitmap could not be made.
    bool clear(i32 width, i32 height);
    HDC dc() const { return probe; }
    // A pixel of the cleared area after GdiFlush, its colour as 0xRRGGBB.
    u32 pixel(i32 x, i32 y) const { return bits[(size_t)y * stride + x] & 0xFFFFFFu; }
    // Gives up a bitmap grown past a long caption's size.
    void trim();

private:
    HDC probe = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    u32* bits = nullptr;
    i32 stride = 0, rows = 0;
};
