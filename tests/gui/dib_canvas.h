#pragma once
// A 32-bpp top-down DIB selected into a memory DC, for reading back what painters draw.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/types.h"
#include "gui/paint/memory_dc.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

class DibCanvas {
public:
    DibCanvas(i32 width, i32 height, COLORREF fill = 0) : width(width), height(height) {
        memory = CreateCompatibleDC(nullptr);
        bitmap = createTopDownDib(memory, width, height, &bits);
        old = SelectObject(memory, bitmap);
        clear(fill);
    }
    ~DibCanvas() {
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return memory; }
    void clear(COLORREF colour) {
        GdiFlush();
        for (i32 i = 0; i < width * height; ++i) bits[i] = toPixel(colour);
    }
    // The pixel as a COLORREF; outside the canvas 0xFFFFFFFF.
    COLORREF pixel(i32 x, i32 y) const {
        GdiFlush();
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        u32 p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels that differ from the colour.
    i32 countOther(COLORREF colour) const {
        i32 n = 0;
        for (i32 y = 0; y < height; ++y)
            for (i32 x = 0; x < width; ++x) n += pixel(x, y) != colour;
        return n;
    }
    // One character a pixel, '#' for pixels other than the background, rows separated by '\n'.
    std::string mask(COLORREF background = 0) const {
        std::string text;
        for (i32 y = 0; y < height; ++y) {
            for (i32 x = 0; x < width; ++x) text += pixel(x, y) == background ? '.' : '#';
            text += '\n';
        }
        return text;
    }
    bool samePixels(const DibCanvas& other) const {
        GdiFlush();
        return width == other.width && height == other.height &&
               memcmp(bits, other.bits, (size_t)width * height * 4) == 0;
    }

    const i32 width, height;

private:
    static u32 toPixel(COLORREF c) { return (u32)GetRValue(c) << 16 | (u32)GetGValue(c) << 8 | GetBValue(c); }
    HDC memory;
    HBITMAP bitmap;
    HGDIOBJ old;
    u32* bits = nullptr;
};

// Saves the canvas as a BMP when RAVO_GUI_SHOT names a folder, for a look at what was drawn.
inline void saveShot(const DibCanvas& canvas, const char* name) {
    const char* folder = getenv("RAVO_GUI_SHOT");
    if (!folder) return;
    std::string path = std::string(folder) + "\\" + name;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = canvas.width;
    info.biHeight = -canvas.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    u32 bytes = (u32)canvas.width * canvas.height * 4;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(&file, sizeof file, 1, f);
    fwrite(&info, sizeof info, 1, f);
    for (i32 y = 0; y < canvas.height; ++y)
        for (i32 x = 0; x < canvas.width; ++x) {
            COLORREF c = canvas.pixel(x, y);
            u32 p = (u32)GetRValue(c) << 16 | (u32)GetGValue(c) << 8 | GetBValue(c);
            fwrite(&p, 4, 1, f);
        }
    fclose(f);
}

// What the window shows, frame and children included, redrawn first.
inline std::unique_ptr<DibCanvas> shootWindow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r;
    GetWindowRect(window, &r);
    auto shot = std::make_unique<DibCanvas>(r.right - r.left, r.bottom - r.top);
    HDC dc = GetWindowDC(window);
    BitBlt(shot->dc(), 0, 0, shot->width, shot->height, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return shot;
}

// Saves what the window shows (frame included) as saveShot does.
inline void saveWindowShot(HWND window, const char* name) {
    if (getenv("RAVO_GUI_SHOT")) saveShot(*shootWindow(window), name);
}

// The canvas's pixels row by row, 4 bytes each.
inline std::string canvasPixels(const DibCanvas& canvas) {
    std::string out;
    for (i32 y = 0; y < canvas.height; ++y)
        for (i32 x = 0; x < canvas.width; ++x) {
            COLORREF c = canvas.pixel(x, y);
            out.append(reinterpret_cast<const char*>(&c), sizeof c);
        }
    return out;
}

// The client area as the window shows it now, without a redraw.
inline std::unique_ptr<DibCanvas> shownCanvas(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    auto canvas = std::make_unique<DibCanvas>(r.right, r.bottom);
    HDC dc = GetDC(window);
    BitBlt(canvas->dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return canvas;
}

// The client area's pixels as the window shows them now, without a redraw, as canvasPixels gives them.
inline std::string shownPixels(HWND window) { return canvasPixels(*shownCanvas(window)); }

// The client area's pixels after a redraw.
inline std::string windowPixels(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return shownPixels(window);
}

// Pixels of column x of two client-area images of the window (windowPixels) that differ.
inline u32 columnDifferences(const std::string& a, const std::string& b, HWND window, i64 x) {
    RECT r;
    GetClientRect(window, &r);
    u32 n = 0;
    if (x < 0 || x >= r.right || a.size() != b.size()) return 0;
    for (i32 y = 0; y < r.bottom; ++y) {
        const size_t at = ((size_t)y * (size_t)r.right + (size_t)x) * 4;
        n += a.compare(at, 4, b, at, 4) != 0;
    }
    return n;
}

// Pixels of the colour inside the client rectangle, as the window shows them after a redraw.
inline i32 countShownPixels(HWND window, const RECT& area, COLORREF colour) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    i32 w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return 0;
    DibCanvas canvas(w, h);
    HDC dc = GetDC(window);
    BitBlt(canvas.dc(), 0, 0, w, h, dc, area.left, area.top, SRCCOPY);
    ReleaseDC(window, dc);
    i32 n = 0;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) n += canvas.pixel(x, y) == colour;
    return n;
}

// The bitmap resource of the running program, or null.
inline std::unique_ptr<DibCanvas> loadPicture(u32 bitmapId) {
    HBITMAP bitmap = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0,
                                         LR_CREATEDIBSECTION);
    if (!bitmap) return nullptr;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    auto picture = std::make_unique<DibCanvas>(info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(picture->dc(), 0, 0, picture->width, picture->height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return picture;
}

// Whether every pixel of the picture but its magenta ones stands somewhere inside the client
// rectangle, as the window shows it.
inline bool showsPicture(HWND window, const RECT& area, const DibCanvas& picture) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    i32 w = area.right - area.left, h = area.bottom - area.top;
    if (w < picture.width || h < picture.height) return false;
    DibCanvas shown(w, h);
    HDC dc = GetDC(window);
    BitBlt(shown.dc(), 0, 0, w, h, dc, area.left, area.top, SRCCOPY);
    ReleaseDC(window, dc);
    for (i32 top = 0; top + picture.height <= h; ++top)
        for (i32 left = 0; left + picture.width <= w; ++left) {
            bool same = true;
            for (i32 y = 0; same && y < picture.height; ++y)
                for (i32 x = 0; same && x < picture.width; ++x) {
                    COLORREF p = picture.pixel(x, y);
                    same = p == RGB(255, 0, 255) || shown.pixel(left + x, top + y) == p;
                }
            if (same) return true;
        }
    return false;
}

// Whether the window shows the text, drawn alone in the font and ink over the back colour, with its
// left edge inside the area: its ink pixels are where the window shows the same.
inline bool showsText(HWND window, const RECT& area, HFONT font, const char* text, COLORREF ink, COLORREF back) {
    DibCanvas probe(8, 8);
    HGDIOBJ old = SelectObject(probe.dc(), font);
    const SIZE size = textExtentW(probe.dc(), text, -1);
    SelectObject(probe.dc(), old);
    DibCanvas alone(size.cx, size.cy, back);
    old = SelectObject(alone.dc(), font);
    SetTextColor(alone.dc(), ink);
    SetBkMode(alone.dc(), TRANSPARENT);
    WideTextBuffer wide(text);
    TextOutW(alone.dc(), 0, 0, wide.text(), wide.length());
    SelectObject(alone.dc(), old);
    if (alone.countOther(back) == 0) return false;
    const std::unique_ptr<DibCanvas> shown = shownCanvas(window);
    for (i32 top = area.top; top < area.bottom; ++top)
        for (i32 left = area.left; left < area.right; ++left) {
            bool same = true;
            for (i32 y = 0; same && y < size.cy; ++y)
                for (i32 x = 0; same && x < size.cx; ++x) {
                    const COLORREF p = alone.pixel(x, y);
                    same = p == back || shown->pixel(left + x, top + y) == p;
                }
            if (same) return true;
        }
    return false;
}
