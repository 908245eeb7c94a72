/*
 * Draws text, images and colour cells placed by alignment letters. Narrow text becomes wide in
 * drawTextW, which also draws mnemonic underlines itself; the clipped, aligned and colour cell
 * routines go through it, while the other two text routines call the system directly. The aligned
 * routines take the width they used off the caller's rectangle, so repeated calls set items side
 * by side.
 */
#include "gui/paint/draw_text.h"

#include <algorithm>
#include <vector>

#include "gui/layout/align.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawable.h"
#include "gui/paint/drawing.h"
#include "gui/paint/mnemonic_underline.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

int drawTextW(HDC dc, RECT* rect, const char* text, i32 length, UINT format) {
    WideTextBuffer wide(text, length);
    // A mnemonic: the text without its prefixes, and the underline under its letter's ink (the
    // system's drifts from it).
    if (rect && ownsMnemonicUnderline(wide.text(), wide.length(), format)) {
        // The text without prefixes with room for the ellipsis DT_MODIFYSTRING may write and its
        // end, then the same text as it was before the drawing.
        const size_t room = (size_t)wide.length() + 5;
        // Two halves of equal size: the first is drawn, the second keeps the uncut copy. Up to 131
        // characters fit here (131 + 5 = 136); longer text goes to the heap.
        wchar_t local[2 * 136];
        std::vector<wchar_t> heap;
        wchar_t* shown = local;
        if (2 * room > sizeof local / sizeof local[0]) {
            heap.resize(2 * room);
            shown = heap.data();
        }
        // The zeros end the text in both halves; the search for the new end after the drawing
        // relies on them.
        std::fill_n(shown, 2 * room, L'\0');
        i32 n = 0;
        const i32 index = mnemonicIndex(wide.text(), wide.length(), shown, &n);
        // DrawTextW gets the caller's rectangle and may change it, while the underline is placed
        // by the box as it was given.
        const RECT box = *rect;
        const bool cuts = (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
        const wchar_t* whole = shown + room;
        if (cuts) std::copy(shown, shown + n, shown + room);
        // The prefixes are already gone, so an ampersand still in the text is a literal one and
        // must not be read as a prefix. DT_MODIFYSTRING writes the cut text back, which shows what
        // the ellipsis removed.
        int result = DrawTextW(dc, shown, n, rect, format | DT_NOPREFIX | (cuts ? DT_MODIFYSTRING : 0));
        if (!result) {
            *rect = RECT{0, 0, 0, 0};
            return result;
        }
        // What an ellipsis leaves: the letter is underlined only while it is still shown.
        i32 kept = n;
        if (cuts) {
            // Counts the leading characters that survived. "Save file" cut to "Save..." keeps 4,
            // so a mnemonic on the f at index 5 gets no underline.
            kept = 0;
            while (kept < n && shown[kept] == whole[kept]) ++kept;
            n = (i32)(std::find(shown, shown + room, L'\0') - shown);
        }
        if (index < kept) drawMnemonicUnderline(dc, box, shown, n, index, format);
        return result;
    }
    int result = DrawTextW(dc, wide.text(), wide.length(), rect, format);
    // A failed call leaves an empty rectangle, so a caller that measures gets size 0 and not its
    // own input back.
    if (!result && rect) *rect = RECT{0, 0, 0, 0};
    return result;
}

void drawTextOutW(GSavedDC& dc, i32 x, i32 y, const char* text) {
    WideTextBuffer wide(text);
    TextOutW(dc.dc(), x, y, wide.text(), wide.length());
}

// Any other letter means left or top, the system's default. DT_VCENTER and DT_BOTTOM work only on
// a single line, so that flag comes with them.
static UINT alignmentFlags(char horizontal, char vertical) {
    UINT flags = 0;
    if (horizontal == '>') flags |= DT_RIGHT;
    if (horizontal == '|') flags |= DT_CENTER;
    if (vertical == '-') flags |= DT_VCENTER | DT_SINGLELINE;
    if (vertical == 'v') flags |= DT_BOTTOM | DT_SINGLELINE;
    return flags;
}

static bool isLeftAligned(char horizontal) { return horizontal != '>' && horizontal != '|'; }

void drawTextClipped(GSavedDC& dc, const RECT& rect, const char* text, i32 length, char horizontal,
                     char vertical, UINT format) {
    if (!text || rect.left >= rect.right || rect.top >= rect.bottom) return;
    RECT r = rect;
    // Left-aligned text may run two pixels past the right edge. For right or centred text a wider
    // box would move the text itself.
    if (isLeftAligned(horizontal)) r.right += 2;
    drawTextW(dc.dc(), &r, text, length, format | alignmentFlags(horizontal, vertical));
}

// The text is already wide and ampersands are drawn as they are, so this needs neither the
// conversion nor the underline of drawTextW.
void drawTextEllipsis(GSavedDC& dc, const RECT& rect, const wchar_t* text, i32 length) {
    RECT r = rect;
    r.right += 2;
    DrawTextW(dc.dc(), text, length, &r, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// Takes the width used by a box placed by the letter from the rectangle.
static void consumeWidth(RECT& rect, i32 width, char horizontal) {
    // With a rectangle from 0 to 100 and a width of 30, '<' leaves 30 to 100 and '>' leaves 0 to
    // 70. A width too large leaves an empty rectangle, never a reversed one. Any other letter uses
    // up everything, since the space beside centred content is split.
    if (horizontal == '<') {
        rect.left = rect.left + width < rect.right ? rect.left + width : rect.right;
    } else if (horizontal == '>') {
        rect.right = rect.right - width > rect.left ? rect.right - width : rect.left;
    } else {
        rect.left = rect.right;
    }
}

void drawTextAligned(GSavedDC& dc, RECT& rect, const char* text, char horizontal, char vertical, UINT format,
                     i32 overhang) {
    if (!text || !*text || rect.left >= rect.right || rect.top >= rect.bottom) return;
    RECT measured = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    // Only measures. The ellipsis flag is left out here so that the full text counts; the drawing
    // below uses it again.
    drawTextW(dc.dc(), &measured, text, -1, (format & ~(UINT)DT_END_ELLIPSIS) | DT_CALCRECT);
    // A measured width of 41 gives 40. Left-aligned text then gets two pixels added to its box,
    // while right or centred text asks for 41 plus the overhang. The caller's rectangle loses 40
    // either way.
    SIZE size = {measured.right - measured.left - 1, measured.bottom - measured.top};
    if (size.cx < 0) size.cx = 0;
    // Right or centred text is placed by its whole width, ink past the extent included; the box
    // clips what it does not hold.
    SIZE boxSize = {isLeftAligned(horizontal) ? size.cx : size.cx + 1 + std::max<i32>(overhang, 0), size.cy};
    RECT box = alignRect(boxSize, rect, horizontal, vertical);
    if (isLeftAligned(horizontal)) box.right += 2;
    drawTextW(dc.dc(), &box, text, -1, format);
    consumeWidth(rect, size.cx, horizontal);
}

void clipToRectAligned(GSavedDC& dc, RECT& rect, GDrawable* image, char horizontal, char vertical) {
    if (!image) return;
    SIZE size = image->size();
    RECT box = alignRect(size, rect, horizontal, vertical);
    {
        // The guard lives only in this block, so the clip covers the image's drawing alone.
        ClipGuard clip;
        pushClipRect(clip, dc.dc(), rect);
        image->draw(dc, box.left, box.top);
    }
    // The image's full width is taken off, even where the clip cut some of it.
    consumeWidth(rect, size.cx, horizontal);
}

void drawColorCell(GSavedDC& dc, const RECT& rect, COLORREF colour, const char* text) {
    dc.selectPen(0);
    drawRectOutline(dc, rect.left, rect.right, rect.top, rect.bottom);
    dc.selectPen(0xFFFFFF);
    drawRectOutline(dc, rect.left + 1, rect.right - 1, rect.top + 1, rect.bottom - 1);
    RECT inner = {rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    // This value marks a cell without a colour, which shows the text. An RGB colour has a zero
    // high byte and cannot equal it.
    if (colour != 0xFFFFFFFFu) {
        fillSolidRect(dc, inner, colour);
        return;
    }
    SetTextColor(dc.dc(), toolkitColors.text);
    int mode = SetBkMode(dc.dc(), TRANSPARENT);
    drawTextW(dc.dc(), &inner, text, -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc.dc(), mode);
}
