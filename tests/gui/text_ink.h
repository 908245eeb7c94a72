#pragma once
// The columns a text's ink takes: drawn alone with room to spare, and as a window shows it; and
// ink counts for "is the whole text shown".
#include <windows.h>

#include <algorithm>
#include <utility>

#include "gui/paint/colors.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/text_measure.h"
#include "tests/gui/dib_canvas.h"

// Columns from the first to past the last pixel other than the background (0, 0 when none).
inline std::pair<i32, i32> inkColumns(const DibCanvas& canvas, COLORREF background) {
    i32 left = canvas.width, right = 0;
    for (i32 y = 0; y < canvas.height; ++y)
        for (i32 x = 0; x < canvas.width; ++x)
            if (canvas.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    return left < right ? std::make_pair(left, right) : std::make_pair(0, 0);
}

// The text drawn alone with room to spare.
inline std::pair<i32, i32> freeInk(const char* text) {
    DibCanvas canvas(400, 40, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(canvas.dc(), getMessageFont()->font);
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT r{0, 0, 400, 40};
    drawTextW(canvas.dc(), &r, text, -1, DT_SINGLELINE);
    SelectObject(canvas.dc(), old);
    return inkColumns(canvas, RGB(255, 255, 255));
}

// The ink the window shows from column FROM on, in its client coordinates.
inline std::pair<i32, i32> windowInk(HWND window, i32 from = 0) {
    RECT r;
    GetClientRect(window, &r);
    DibCanvas canvas(r.right - from, r.bottom);
    HDC dc = GetDC(window);
    BitBlt(canvas.dc(), 0, 0, r.right - from, r.bottom, dc, from, 0, SRCCOPY);
    ReleaseDC(window, dc);
    std::pair<i32, i32> ink = inkColumns(canvas, toolkitColors.classBackground);
    return ink.first < ink.second ? std::make_pair(ink.first + from, ink.second + from) : ink;
}

// The pixels of the text drawn on one line in the font and colours, nothing clipped.
inline i32 inkOfText(HFONT font, const char* text, COLORREF ink, COLORREF back) {
    DibCanvas probe(8, 8);
    HGDIOBJ old = SelectObject(probe.dc(), font);
    RECT r = {0, 0, 0, 0};
    drawTextW(probe.dc(), &r, text, -1, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(probe.dc(), old);
    DibCanvas canvas(r.right + 40, r.bottom + 8, back);
    old = SelectObject(canvas.dc(), font);
    SetTextColor(canvas.dc(), ink);
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT all = {4, 4, canvas.width, canvas.height};
    drawTextW(canvas.dc(), &all, text, -1, DT_SINGLELINE | DT_NOCLIP);
    SelectObject(canvas.dc(), old);
    return canvas.countOther(back);
}

// The pixels other than the background that the window shows, repainted first.
inline i32 inkOfWindow(HWND window, COLORREF back) { return shootWindow(window)->countOther(back); }
