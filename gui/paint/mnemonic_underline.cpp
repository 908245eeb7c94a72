#include "gui/paint/mnemonic_underline.h"

#include <algorithm>
#include <vector>

#include "gui/paint/memory_dc.h"

i32 mnemonicIndex(const wchar_t* text, i32 length, wchar_t* shown, i32* shownLength) {
    i32 index = -1, n = 0;
    for (i32 i = 0; i < length; ++i) {
        // A last "&" stays a letter, as DrawText leaves it.
        if (text[i] == L'&' && i + 1 < length) {
            ++i;
            if (text[i] != L'&' && index < 0) index = n;
        }
        if (shown) shown[n] = text[i];
        ++n;
    }
    if (shownLength) *shownLength = n;
    return index;
}

bool ownsMnemonicUnderline(const wchar_t* text, i32 length, UINT format) {
    if (!(format & DT_SINGLELINE) || (format & (DT_NOPREFIX | DT_HIDEPREFIX | DT_PREFIXONLY | DT_CALCRECT)))
        return false;
    return text && mnemonicIndex(text, length) >= 0;
}

namespace {
// The columns of the letter at `index` drawn after the letters before it from x = 0: those where
// the text up to it and the text without it differ. {0, 0} when it leaves no ink.
std::pair<i32, i32> letterInk(HDC dc, const wchar_t* text, i32 index, const TEXTMETRICW& metrics) {
    const i32 pad = metrics.tmMaxCharWidth;
    SIZE upTo{};
    GetTextExtentPoint32W(dc, text, index + 1, &upTo);
    const i32 width = upTo.cx + 2 * pad, height = std::max<i32>(metrics.tmHeight, 1);
    u32* bits = nullptr;
    HBITMAP bitmap = createTopDownDib(dc, width, height, &bits);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return {0, 0};
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const size_t count = (size_t)width * height;
    std::vector<u32> with(count);
    for (i32 letters : {index + 1, index}) {
        std::fill(bits, bits + count, 0xFFFFFFu);
        TextOutW(dc, pad, 0, text, letters);
        GdiFlush();
        if (letters > index) std::copy(bits, bits + count, with.begin());
    }
    i32 left = width, right = 0;
    for (i32 y = 0; y < height; ++y)
        for (i32 x = 0; x < width; ++x)
            if ((with[(size_t)y * width + x] ^ bits[(size_t)y * width + x]) & 0xFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    return left < right ? std::make_pair(left - pad, right - pad) : std::make_pair(0, 0);
}
}  // namespace

void drawMnemonicUnderline(HDC dc, const RECT& rect, const wchar_t* text, i32 length, i32 index, UINT format) {
    if (index < 0 || index >= length) return;
    // Room for the ellipsis DT_MODIFYSTRING may write, and its end.
    std::vector<wchar_t> shown(text, text + length);
    shown.resize((size_t)length + 5, L'\0');
    i32 n = length;
    HDC probe = CreateCompatibleDC(dc);
    if (!probe) return;
    SelectObject(probe, GetCurrentObject(dc, OBJ_FONT));
    SetTextCharacterExtra(probe, GetTextCharacterExtra(dc));
    // What an ellipsis leaves: the letter is underlined only while it is still shown.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        RECT r = rect;  // drawn on the probe's own one-pixel bitmap
        DrawTextW(probe, shown.data(), n, &r, format | DT_NOPREFIX | DT_MODIFYSTRING);
        i32 kept = 0;
        while (kept < n && shown[kept] == text[kept]) ++kept;
        if (index >= kept) {
            DeleteDC(probe);
            return;
        }
        n = (i32)(std::find(shown.begin(), shown.end(), L'\0') - shown.begin());
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(probe, &metrics);
    SIZE line{};
    GetTextExtentPoint32W(probe, shown.data(), n, &line);
    // The line's place as DrawText sets it.
    i32 x = rect.left, y = rect.top;
    if (format & DT_CENTER)
        x = (rect.left + rect.right - line.cx) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - line.cx;
    if (format & DT_VCENTER)
        y = rect.top + (rect.bottom - rect.top) / 2 - line.cy / 2;
    else if (format & DT_BOTTOM)
        y = rect.bottom - line.cy;
    const std::pair<i32, i32> ink = letterInk(probe, shown.data(), index, metrics);
    DeleteDC(probe);
    if (ink.first >= ink.second) return;
    RECT underline{x + ink.first, y + metrics.tmAscent + 1, x + ink.second, y + metrics.tmAscent + 2};
    if (!(format & DT_NOCLIP) && !IntersectRect(&underline, &underline, &rect)) return;
    HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
    FillRect(dc, &underline, brush);
    DeleteObject(brush);
}
