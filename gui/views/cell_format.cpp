/*
 * Draws, measures and hit-tests table cells of four kinds: plain text, numbers, check squares and
 * push buttons. The geometry functions cellInnerRect, checkSquareRect and buttonFaceRect are
 * shared by drawing and pressing, so what is shown and what reacts to the mouse stay the same
 * area. Number cells reuse the whole text drawing and change only the fitText step, which shortens
 * the mantissa instead of losing the exponent. The formatter objects at the end are single shared
 * instances, so anything that belongs to one cell has to arrive as an argument.
 */
#include "gui/views/cell_format.h"

#include <string.h>

#include <algorithm>

#include "core/format.h"
#include "core/gstring.h"
#include "gui/input/hot_tracker.h"
#include "gui/paint/check_square.h"
#include "gui/paint/colors.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/drawable.h"
#include "gui/paint/paint_composite.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

namespace {
// The prefix flag must agree between measuring and drawing: with DT_NOPREFIX an '&' is an ordinary
// character with a width, without it the '&' marks a mnemonic and takes no room. Buttons use the
// second kind.
const UINT kMeasureDrawn = DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX;
const UINT kMeasureMnemonics = DT_CALCRECT | DT_SINGLELINE;
const UINT kDrawPlain = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
const UINT kDrawButton = DT_SINGLELINE | DT_END_ELLIPSIS;

// Draws the image of a cell from `left` and answers where its text starts: centred in a box of
// formatParam pixels, or at the left edge when the column has no image box; texts of a column
// line up whether or not their row has an image.
i32 placeImage(GSavedDC& dc, GDrawable* image, i32 formatParam, i32 left, i32 top, i32 right, i32 bottom) {
    i32 x;
    if (image && formatParam) {
        RECT box{left, top, std::min(left + formatParam, right), bottom};
        clipToRectAligned(dc, box, image, '|', '-');
        x = left + formatParam > right ? right + 2 : left + formatParam + 2;
    } else if (image) {
        RECT box{left, top, right, bottom};
        clipToRectAligned(dc, box, image, '<', '-');
        x = box.left + 2;
    } else {
        x = left + formatParam + 2;
    }
    // The start never passes the right edge: with left 10, an image box of 16 and right 100 the
    // text starts at 28, but with right 20 it would start at 22 and is held at 20, which the
    // caller takes as no room.
    return std::min(x, right);
}

// Marks the typed text where it first occurs in the lower-cased cell text, white on the mark colour.
void markTypedText(GSavedDC& dc, const char* text, const RECT& t, const char* typed) {
    // Only the cell text is lowered here, so typed has to arrive in lower case to match. Lowering
    // in place keeps the length, so the position found also holds in the original text.
    GString lower(text);
    textToLowerInPlace(lower.data, lower.length);
    int p = stringFind(lower, typed, 0);
    if (p < 0) return;
    i32 px = textPrefixWidth(dc.dc(), text, p);
    // A match that starts beyond the visible part of the text is not marked.
    if (px >= t.right - t.left) return;
    HDC h = dc.dc();
    // The DC is shared with the rest of the painting, so its colours and background mode are put
    // back afterwards.
    COLORREF background = GetBkColor(h), foreground = GetTextColor(h);
    int mode = GetBkMode(h);
    SetBkColor(h, toolkitColors.glass);
    SetTextColor(h, 0x00FFFFFF);
    SetBkMode(h, OPAQUE);
    RECT mark{t.left + px, t.top, t.right, t.bottom};
    drawTextClipped(dc, mark, text + p, (i32)strlen(typed), '<', '^', kDrawPlain);
    SetBkColor(h, background);
    SetTextColor(h, foreground);
    SetBkMode(h, mode);
}

i32 textWidth(HDC dc, const char* text, i32 length) {
    RECT r{0, 0, 0, 0};
    drawTextW(dc, &r, text, length, kMeasureDrawn);
    return r.right - r.left;
}

// Where the exponent of a number text begins ("E", "e", a sign or none, digits to the end, after a
// digit or a point); -1 when it has none.
i32 exponentStart(const char* text) {
    // In "-2.5E-06" the digits are walked back to index 6, the sign to 5, and 'E' is found at 4
    // after the digit '5', so the answer is 4. "E5" fails the i < 2 test because nothing stands
    // before the letter.
    i32 n = (i32)strlen(text), i = n;
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
    if (i == n) return -1;
    if (i > 0 && (text[i - 1] == '+' || text[i - 1] == '-')) --i;
    if (i < 2 || (text[i - 1] != 'E' && text[i - 1] != 'e')) return -1;
    const char before = text[i - 2];
    return (before >= '0' && before <= '9') || before == '.' ? i - 1 : -1;
}

// The 7 is the left margin of 3 plus the right margin of 4 from cellInnerRect. A text measured at
// 41 beside a 16-pixel image gives 40 + 18 + 7 = 65; a cell with neither gives 0.
i32 measureCell(GSavedDC& dc, const char* text, GDrawable* image, UINT format) {
    i32 iw = image ? image->size().cx : 0;
    if (!text || !*text) return iw ? iw + 7 : 0;
    RECT r{0, 0, 0, 0};
    drawTextW(dc.dc(), &r, text, -1, format);
    i32 total = r.right - r.left;
    if (total > 0) --total;
    if (iw > 0) total += iw + 2;
    return total ? total + 7 : 0;
}
}  // namespace

RECT cellInnerRect(const RECT& cell, bool separators) {
    RECT r;
    // Each edge is held against its opposite, so a tiny cell gives an empty rectangle and not an
    // inverted one: a cell from 0 to 5 has both left and right at 3. A cell 100 by 20 at the
    // origin gives 3..96 by 3..17, or 3..16 with separators.
    r.left = std::min<LONG>(cell.left + 3, cell.right);
    r.right = std::max<LONG>(cell.right - 4, r.left);
    r.top = std::min<LONG>(cell.top + 3, cell.bottom);
    r.bottom = std::max<LONG>(cell.bottom - 3, r.top);
    if (separators && r.bottom > r.top) --r.bottom;
    return r;
}

RECT checkSquareRect(const RECT& cell) {
    RECT inner = cellInnerRect(cell, false);
    // A cell 22 high gives room from 3 to 18, exactly the full side of 15. At 30 high the room is
    // 23, and the square moves down by (23 - 15) >> 1 = 4 to 7..22.
    inner.bottom = std::max<LONG>(cell.bottom - 4, inner.top);
    // Square and whole: as large as the room allows, 15 at most, centred in the height.
    const i32 side = std::min<i32>({kCheckSide, inner.right - inner.left, inner.bottom - inner.top});
    RECT s{inner.left, inner.top, inner.left + side, inner.top + side};
    OffsetRect(&s, 0, (inner.bottom - inner.top - side) >> 1);
    return s;
}

RECT buttonFaceRect(const RECT& cell) { return RECT{cell.left + 1, cell.top + 1, cell.right - 2, cell.bottom - 2}; }

bool GTextCellFormat::draw(GSavedDC& dc, const char* text, GDrawable* image, const RECT* rect, u32 state,
                           i32 formatParam, GHotTracker*, const char* typed) {
    RECT inner = cellInnerRect(*rect, (state & CellSeparators) != 0);
    i32 x = placeImage(dc, image, formatParam, inner.left, inner.top, inner.right, inner.bottom);
    i32 right = inner.right, top = inner.top, bottom = inner.bottom;
    if (!text || !*text || x >= right || top >= bottom) return true;
    // The text is drawn from x to 2 pixels past the inner right edge.
    GString fitted;
    // The width offered equals that of the rectangle drawn into below. The result may point into
    // fitted, which therefore has to live until the typed text is marked.
    text = fitText(dc.dc(), text, right + 2 - x, fitted);
    RECT measured{0, 0, 0, 0};
    drawTextW(dc.dc(), &measured, text, -1, kMeasureDrawn);
    i32 w = measured.right - measured.left, h = measured.bottom - measured.top;
    if (w > 0) --w;
    // The rectangle shrinks to the text when it fits and is then centred in the height: 10 pixels
    // of text between 3 and 17 land on 5..15.
    RECT t{x, top, right - x > w ? x + w : right, bottom};
    if (bottom - top > h) {
        t.top = top + ((bottom - top - h) >> 1);
        t.bottom = t.top + h;
    }
    if (t.left < t.right && t.top < t.bottom) {
        RECT out{t.left, t.top, t.right + 2, t.bottom};
        drawTextW(dc.dc(), &out, text, -1, kDrawPlain);
    }
    // The search runs over the text as drawn, so in a shortened number the mark sits where the
    // characters are seen.
    if (typed && *typed) markTypedText(dc, text, t, typed);
    return true;
}

i32 GTextCellFormat::measure(GSavedDC& dc, const char* text, GDrawable* image) {
    return measureCell(dc, text, image, kMeasureDrawn);
}

bool GCheckCellFormat::draw(GSavedDC& dc, const char* text, GDrawable* image, const RECT* rect, u32 state,
                            i32 formatParam, GHotTracker* tracker, const char*) {
    RECT inner = cellInnerRect(*rect, false);
    inner.bottom = std::max<LONG>(rect->bottom - 4, inner.top);
    RECT square = checkSquareRect(*rect);
    // Drawn as the dialogs' check boxes; the outline takes the glass colour under the pointer and
    // the text colour while pressed.
    u32 hot = 0;
    // The tracker is matched by exact rectangle, so this square must equal the one press hands
    // out; both come from checkSquareRect. Pressed wins over merely hot.
    if (tracker && EqualRect(&square, &tracker->hotRect)) hot = tracker->state & (HotActive | HotPressed);
    const COLORREF outline = (hot & HotPressed) ? toolkitColors.text : hot ? toolkitColors.glass : toolkitColors.darkShade;
    paintCheckSquare(dc.dc(), square, (state & CellChecked) ? 1 : 0, true, outline);
    i32 x = placeImage(dc, image, formatParam, square.right, inner.top, inner.right, inner.bottom);
    RECT t{x, inner.top, inner.right, inner.bottom};
    if (text && *text) drawTextAligned(dc, t, text, '<', '-', kDrawPlain);
    return true;
}

i32 GCheckCellFormat::measure(GSavedDC& dc, const char* text, GDrawable* image) {
    i32 m = measureCell(dc, text, image, kMeasureDrawn);
    // A cell without content still needs its margins, so it measures 7 + 15 = 22.
    return (m ? m : 7) + kCheckSide;
}

// The rectangle is replaced by the square even when the press misses it. The right and bottom
// edges lie outside.
bool GCheckCellFormat::press(GHotTracker*, i32 x, i32 y, RECT* rect, u32* elementState, bool checked) {
    *rect = checkSquareRect(*rect);
    if (x < rect->left || x >= rect->right || y < rect->top || y >= rect->bottom) return false;
    if (checked) *elementState |= HotChecked;
    return true;
}

bool GButtonCellFormat::draw(GSavedDC& dc, const char* text, GDrawable*, const RECT* rect, u32, i32,
                             GHotTracker* tracker, const char*) {
    RECT face = buttonFaceRect(*rect);
    SetTextColor(dc.dc(), toolkitColors.text);
    GTextElement content(text, "|-", kDrawButton);
    paintComposite(dc, face, &content, frameStateStyle(4, face, tracker, 0, 0));
    return true;
}

i32 GButtonCellFormat::measure(GSavedDC& dc, const char* text, GDrawable* image) {
    return measureCell(dc, text, image, kMeasureMnemonics) + 6;
}

// There is no position test: a press anywhere in the cell counts, even in the thin edge around the
// face.
bool GButtonCellFormat::press(GHotTracker*, i32, i32, RECT* rect, u32*, bool) {
    *rect = buttonFaceRect(*rect);
    return true;
}

// The result is either text itself or the buffer of scratch, so it is good only as long as both
// are left alone. A null text comes back as null.
const char* fitNumberText(HDC dc, const char* text, i32 width, GString& scratch) {
    const i32 e = text ? exponentStart(text) : -1;
    if (e < 0 || textWidth(dc, text, -1) <= width) return text;
    // The longest mantissa that fits before "..." and the exponent, not ending in its point; the
    // shortest that holds a digit when none fits.
    const char* exponent = text + e;
    i32 shortest = 0;
    while (shortest < e && !(text[shortest] >= '0' && text[shortest] <= '9')) ++shortest;
    // A mantissa with nothing after its first digit, as in "2E5", cannot be shortened and is
    // returned whole.
    if (shortest + 1 >= e) return text;
    // Tries the longest cut first. For "-2.5E-06", k = 3 would end in the point and is skipped,
    // and k = 2 gives "-2...E-06".
    for (i32 k = e - 1; k >= shortest + 1; --k) {
        if (text[k - 1] == '.') continue;
        stringAssign(scratch, text, (u32)k);
        stringAppend(scratch, "...");
        stringAppend(scratch, exponent);
        if (textWidth(dc, scratch.c_str(), -1) <= width) return scratch.c_str();
    }
    // Reached when even the shortest form is too wide; the drawing flags then cut it with an
    // ellipsis.
    stringAssign(scratch, text, (u32)(shortest + 1));
    stringAppend(scratch, "...");
    stringAppend(scratch, exponent);
    return scratch.c_str();
}

const char* GNumberCellFormat::fitText(HDC dc, const char* text, i32 width, GString& scratch) {
    return fitNumberText(dc, text, width, scratch);
}

GCellFormat* defaultCellFormat() {
    static GTextCellFormat format;
    return &format;
}

GCellFormat* checkCellFormat() {
    static GCheckCellFormat format;
    return &format;
}

GCellFormat* buttonCellFormat() {
    static GButtonCellFormat format;
    return &format;
}

GCellFormat* numberCellFormat() {
    static GNumberCellFormat format;
    return &format;
}
