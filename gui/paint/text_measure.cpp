/*
 * Measures text on a DC, both by the extents GDI reports and by the pixels a text really leaves.
 * The char functions convert through WideTextBuffer; those taking a FontHolder select its font
 * into one shared screen DC first. Where glyphs may reach past their extent, inkRight draws the
 * text on a probe canvas, finds the last inked column and caches it. The drawn... functions
 * combine that column with the reported sizes.
 */
#include "gui/paint/text_measure.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/wide_text.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_cache.h"
#include "gui/paint/text_probe.h"

WideTextBuffer::WideTextBuffer(const char* text, i32 length) {
    // Leaves a valid empty string for the early returns below.
    local[0] = 0;
    if (!text) return;
    if (length < 0) length = (i32)strlen(text);
    if (length == 0) return;
    u32 codePage = processCodePage();
    i32 n = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (n <= 0) return;
    // A text that exactly fills local would leave no place for the terminator, so it goes to the
    // heap too.
    if (n >= (i32)(sizeof local / sizeof local[0])) data = new wchar_t[n + 1];
    count = MultiByteToWideChar(codePage, 0, text, length, data, n);
    if (count < 0) count = 0;
    data[count] = 0;
}

WideTextBuffer::~WideTextBuffer() {
    if (data != local) delete[] data;
}

SIZE textExtentW(HDC dc, const char* text, i32 length) {
    WideTextBuffer wide(text, length);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, wide.text(), wide.length(), &size);
    return size;
}

SIZE textWidth(HDC dc, const char* text) { return textExtentW(dc, text, -1); }

SIZE measureCharX(HDC dc) { return textExtentW(dc, "X", 1); }

SIZE fontMetrics(HDC dc) {
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(dc, &metrics)) return {0, 0};
    return {metrics.tmAveCharWidth, metrics.tmHeight};
}

// n counts bytes of the char text, not wide characters; a negative n measures the whole text.
i32 textPrefixWidth(HDC dc, const char* text, i32 n) { return textExtentW(dc, text, n).cx; }

// ---- the shared screen DC ----

namespace {
// Members are initialised in order of declaration, so display must stay ahead of saved, which is
// built on it.
struct ScreenContext {
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    GSavedDC* saved = new GSavedDC(display);
    HFONT font = nullptr;  // selected by selectScreenFont; null: the default font
    ~ScreenContext() {
        delete saved;  // puts the default objects back before the DC goes
        DeleteDC(display);
    }
};

ScreenContext& screen() {
    static ScreenContext context;
    return context;
}

struct CharXCache {
    SIZE messageFont;
    SIZE defaultFont;
    bool messageFilled = false;
    bool defaultFilled = false;
} charX;
}  // namespace

GSavedDC& screenDC() { return *screen().saved; }

void selectScreenFont(HFONT font) {
    ScreenContext& s = screen();
    // Compares with the font recorded here, not with the DC, so fonts for the screen DC must be
    // selected through this function or put back afterwards.
    if (font == s.font) return;
    s.saved->drawSelectCleanup(GSavedDC::Font, font, false);
    s.font = font;
}

// Drops only the two cached sizes of the letter X; systemMetrics and the selected screen font stay
// as they are.
void resetSystemMetricsCache() { charX = CharXCache(); }

// Only the message font and the default font (null) are cached; another font is measured anew at
// each call.
SIZE getUiFontMetrics(const FontHolder* font) {
    bool isMessage = font && font == getMessageFont();
    if (font && !isMessage) {
        selectScreenFont(font->font);
        return measureCharX(screenDC().dc());
    }
    SIZE& size = isMessage ? charX.messageFont : charX.defaultFont;
    bool& filled = isMessage ? charX.messageFilled : charX.defaultFilled;
    if (!filled) {
        selectScreenFont(font ? font->font : nullptr);
        size = measureCharX(screenDC().dc());
        filled = true;
    }
    return size;
}

SIZE textExtent(const FontHolder* font, const char* text, i32 length) {
    selectScreenFont(font ? font->font : nullptr);
    return textExtentW(screenDC().dc(), text, length);
}

void (*textInkDrawHook)() = nullptr;
bool textInkCacheOff = false;

// The right edge of the ink of a text drawn from 0 into a rectangle textWidth wide on a width x
// height canvas; 0 when nothing is drawn. Kept per font, text and sizes: layouts ask again and again.
static i32 inkRight(const FontHolder* font, const char* text, UINT format, i32 width, i32 height, i32 textWidth) {
    // Guards the key, cache and probe below, which all callers share; the text is converted before
    // the lock is taken.
    static std::mutex lock;
    static TextKey lookup{};
    static TextCache<i32> rights;
    static TextProbe probe;
    HGDIOBJ fontObject = font ? font->font : GetStockObject(SYSTEM_FONT);
    WideTextBuffer wide(text);
    std::lock_guard<std::mutex> locked(lock);
    // The format and sizes belong to the key because they change where lines break and how far the
    // canvas reaches.
    lookup.set(fontObject, wide.text(), wide.length(), (i32)format, width, height, textWidth);
    if (!textInkCacheOff)
        if (const i32* kept = rights.find(lookup)) return *kept;
    // Runs on each draw that the cache did not spare, with the lock held, so a hook must not
    // measure ink itself.
    if (textInkDrawHook) textInkDrawHook();
    // A failed canvas is not cached, so the next call tries again.
    if (!probe.clear(width, height)) return 0;
    HGDIOBJ oldFont = SelectObject(probe.dc(), fontObject);
    RECT r = {0, 0, textWidth, height};
    drawTextW(probe.dc(), &r, text, -1, format);
    // GDI may batch drawing calls; the pixels are complete only after the flush.
    GdiFlush();
    i32 right = 0;
    // Each row is scanned from the right edge down to the best column so far. With ink at column
    // 40 in the first row, right becomes 41 and the next row looks only at columns 41 and beyond.
    for (i32 y = 0; y < height; ++y)
        for (i32 x = width - 1; x >= right; --x)
            if (probe.pixel(x, y) != 0xFFFFFFu) {
                right = x + 1;
                break;
            }
    // Takes the caller's font out of the probe, which outlives this call.
    SelectObject(probe.dc(), oldFont);
    probe.trim();
    return rights.add(lookup, right);
}

// The same for a one-line text; room past the extent for any overhang.
static i32 inkRight(const FontHolder* font, const char* text, UINT format, SIZE extent) {
    // An extent of 50 x 16 gives a canvas 74 wide. Centring and right alignment are masked out
    // below because they would move the ink away from 0.
    const i32 width = extent.cx + extent.cy + 8;
    return inkRight(font, text, (format & ~(UINT)(DT_CENTER | DT_RIGHT | DT_CALCRECT)) | DT_SINGLELINE, width,
                    extent.cy, width);
}

SIZE drawnTextExtent(const FontHolder* font, const char* text, UINT format) {
    SIZE size = textExtent(font, text);
    if (!text || !*text || size.cy <= 0) return size;
    // Widens but never narrows: an extent of 50 with ink up to 53 gives 53, and a failed probe (0)
    // leaves 50.
    size.cx = std::max<i32>(size.cx, inkRight(font, text, format, size));
    return size;
}

i32 drawnTextOverhang(const FontHolder* font, const char* text, UINT format) {
    SIZE size = textExtent(font, text);
    if (!text || !*text || size.cy <= 0) return 0;
    RECT measured = {0, 0, 0, 0};
    UINT calc = (format & ~(UINT)(DT_CENTER | DT_RIGHT)) | DT_SINGLELINE | DT_CALCRECT;
    // Relies on textExtent above having selected the font into the screen DC.
    drawTextW(screenDC().dc(), &measured, text, -1, calc);
    return std::max<i32>(0, inkRight(font, text, format, size) - (measured.right - measured.left));
}

i32 drawnBlockOverhang(const FontHolder* font, const char* text, i32 width) {
    if (!text || !*text || width <= 0) return 0;
    SIZE block = measureTextBlockIn(font, text, -1, width);
    if (block.cy <= 0) return 0;
    // The + 1 makes up for the pixel measureTextBlock takes off. A word too long for the width can
    // push the block past it: width 100 and a block of 119 x 32 give max(100, 120) + 32 + 8 = 160.
    const i32 room = std::max<i32>(width, block.cx + 1) + block.cy + 8;
    // Drawn as a label draws it: broken into lines at the width, nothing clipped.
    const i32 right = inkRight(font, text, DT_WORDBREAK | DT_NOCLIP, room, block.cy, width);
    return std::max<i32>(0, right - width);
}

SIZE measureTextBlock(HDC dc, const char* text, i32 length, i32 width) {
    // Remembered so that the DC leaves with the objects it came with, which also keeps the font
    // recorded by selectScreenFont true.
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), brush = GetCurrentObject(dc, OBJ_BRUSH);
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    RECT rect = {0, 0, width, 0};
    drawTextW(dc, &rect, text ? text : "", length, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SelectObject(dc, font);
    i32 w = rect.right - rect.left;
    // The width is reported one pixel short when positive, so 120 becomes 119; the height is
    // exact.
    return {w > 0 ? w - 1 : w, rect.bottom - rect.top};
}

SIZE measureTextBlockIn(const FontHolder* font, const char* text, i32 length, i32 width) {
    selectScreenFont(font ? font->font : nullptr);
    return measureTextBlock(screenDC().dc(), text, length, width);
}
