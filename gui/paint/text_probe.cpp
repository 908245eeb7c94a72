/*
 * Keeps one memory DC and one bitmap on which text is drawn and its pixels are read back. A clear
 * comes before each drawing and makes or enlarges both as needed; trim afterwards drops an
 * oversized bitmap but leaves the DC with its text settings.
 */
#include "gui/paint/text_probe.h"

#include <algorithm>

#include "gui/paint/memory_dc.h"

namespace {
// The bitmap kept between texts: a long caption's line.
constexpr size_t kKeptPixels = 1024 * 32;
}  // namespace

TextProbe::~TextProbe() {
    if (probe) {
        if (firstBitmap) SelectObject(probe, firstBitmap);
        DeleteDC(probe);
    }
    if (bitmap) DeleteObject(bitmap);
}

bool TextProbe::clear(i32 width, i32 height) {
    width = std::max<i32>(width, 1);
    height = std::max<i32>(height, 1);
    if (!probe) {
        probe = CreateCompatibleDC(nullptr);
        if (!probe) return false;
        SetTextColor(probe, RGB(0, 0, 0));
        SetBkMode(probe, TRANSPARENT);
        SetTextAlign(probe, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    }
    if (!bitmap || width > stride || height > rows) {
        u32* grownBits = nullptr;
        // Neither side shrinks, so wide and tall texts in turn do not reallocate each time: a 300
        // x 20 bitmap asked for 100 x 40 becomes 300 x 40.
        const i32 w = std::max(width, stride), h = std::max(height, rows);
        HBITMAP grown = createTopDownDib(probe, w, h, &grownBits);
        if (!grown || !grownBits) {
            if (grown) DeleteObject(grown);
            return false;
        }
        HGDIOBJ old = SelectObject(probe, grown);
        // The old bitmap can be deleted only now that it is out of the DC. With none before, what
        // came out is the DC's own bitmap, which trim and the destructor put back.
        if (bitmap)
            DeleteObject(bitmap);
        else
            firstBitmap = old;
        bitmap = grown;
        bits = grownBits;
        stride = w;
        rows = h;
    }
    // GDI may still hold batched drawing; it must land before the pixels are written directly.
    GdiFlush();
    for (i32 y = 0; y < height; ++y) std::fill_n(bits + (size_t)y * stride, width, 0xFFFFFFu);
    return true;
}

void TextProbe::trim() {
    if (!bitmap || (size_t)stride * rows <= kKeptPixels) return;
    SelectObject(probe, firstBitmap);
    DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
    stride = rows = 0;
}
