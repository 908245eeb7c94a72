/*
 * Finds the mnemonic letter of a text and draws a one-pixel line under it. mnemonicIndex strips
 * the prefixes and yields an index into the stripped text, the same index that
 * drawMnemonicUnderline expects together with the text as drawn.
 */
#include "gui/paint/mnemonic_underline.h"

#include "gui/paint/underline_place.h"

i32 mnemonicIndex(const wchar_t* text, i32 length, wchar_t* shown, i32* shownLength) {
    i32 index = -1, n = 0;
    for (i32 i = 0; i < length; ++i) {
        // A last "&" stays a letter, as DrawText leaves it.
        if (text[i] == L'&' && i + 1 < length) {
            // Skips the prefix and takes the next character as it is: "Save && E&xit" becomes
            // "Save & Exit" with index 8. Only the first mnemonic counts. The output needs room
            // for `length` characters and gets no terminator.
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

void drawMnemonicUnderline(HDC dc, const RECT& rect, const wchar_t* drawn, i32 length, i32 index, UINT format) {
    // Also covers a letter that is no longer in the drawn text.
    if (index < 0 || index >= length) return;
    const UnderlinePlace place = underlinePlace(dc, drawn, length, index);
    // The line's place as DrawText sets it.
    i32 x = rect.left, y = rect.top;
    if (format & DT_CENTER)
        x = (rect.left + rect.right - place.line.cx) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - place.line.cx;
    // The two heights are halved separately: 20 and 13 give 10 - 6 = 4, where halving their
    // difference would give 3.
    if (format & DT_VCENTER)
        y = rect.top + (rect.bottom - rect.top) / 2 - place.line.cy / 2;
    else if (format & DT_BOTTOM)
        y = rect.bottom - place.line.cy;
    // The stock DC brush takes the text colour, so no brush has to be created; its old colour is
    // put back at the end.
    const COLORREF previous = SetDCBrushColor(dc, GetTextColor(dc));
    for (i32 i = 0; i < place.spanCount; ++i) {
        RECT underline{x + place.spans[i][0], y + place.row, x + place.spans[i][1], y + place.row + 1};
        if ((format & DT_NOCLIP) || IntersectRect(&underline, &underline, &rect))
            FillRect(dc, &underline, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }
    SetDCBrushColor(dc, previous);
}
