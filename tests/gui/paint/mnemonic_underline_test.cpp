// A mnemonic's underline as drawTextW draws it, read back against the same text drawn without it:
// under its letter's ink and clear of all ink, in each font and spacing, drawn anew or again.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/paint/draw_text.h"
#include "gui/paint/fonts.h"
#include "tests/gui/dib_canvas.h"

namespace {
const COLORREF kWhite = RGB(255, 255, 255);
const i32 kLeft = 4, kTop = 4;

struct Style {
    const char* name;
    HFONT font;
    i32 extra;
};

TEXTMETRICW metricsOf(HFONT font) {
    DibCanvas canvas(1, 1);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc(), &metrics);
    SelectObject(canvas.dc(), old);
    return metrics;
}

// A width with room to spare for the text.
i32 roomFor(const Style& style, const std::string& text) {
    DibCanvas probe(1, 1);
    HGDIOBJ old = SelectObject(probe.dc(), style.font);
    SIZE extent{};
    GetTextExtentPoint32A(probe.dc(), text.c_str(), (int)text.size(), &extent);
    SelectObject(probe.dc(), old);
    return extent.cx + (i32)text.size() * style.extra + 60;
}

// The text drawn on one line from (kLeft, kTop) in black; DT_NOPREFIX draws it without an underline.
std::unique_ptr<DibCanvas> drawn(const Style& style, const std::string& text, UINT format, i32 width) {
    auto canvas = std::make_unique<DibCanvas>(width, metricsOf(style.font).tmHeight + 2 * kTop + 6, kWhite);
    HGDIOBJ old = SelectObject(canvas->dc(), style.font);
    SetTextCharacterExtra(canvas->dc(), style.extra);
    SetTextColor(canvas->dc(), RGB(0, 0, 0));
    SetBkMode(canvas->dc(), TRANSPARENT);
    RECT r{kLeft, kTop, canvas->width - 4, canvas->height - 4};
    drawTextW(canvas->dc(), &r, text.c_str(), -1, DT_SINGLELINE | format);
    SelectObject(canvas->dc(), old);
    return canvas;
}

bool inkNear(const DibCanvas& canvas, i32 x, i32 y) {
    for (i32 dy = -1; dy <= 1; ++dy)
        for (i32 dx = -1; dx <= 1; ++dx) {
            COLORREF p = canvas.pixel(x + dx, y + dy);
            if (p != kWhite && p != 0xFFFFFFFFu) return true;
        }
    return false;
}

// The underline of the text's mnemonic: on one row under its letter, clear of every pixel of ink
// around it; at the usual row under a letter that stays above the baseline, else one free row under
// the letter's ink, or broken around the ink, and under the line only where the line has no room.
void expectUnderline(const Style& style, const std::string& text, const DibCanvas& marked) {
    const size_t amp = text.find('&');
    const std::string plain = text.substr(0, amp) + text.substr(amp + 1);
    const std::string before = plain.substr(0, amp), through = plain.substr(0, amp + 1);
    std::unique_ptr<DibCanvas> bare = drawn(style, plain, DT_NOPREFIX, marked.width);
    // The letter: what it adds to the letters before it.
    std::unique_ptr<DibCanvas> upTo = drawn(style, before, DT_NOPREFIX, marked.width);
    std::unique_ptr<DibCanvas> with = drawn(style, through, DT_NOPREFIX, marked.width);
    i32 left = marked.width, right = 0, bottom = -1;
    for (i32 y = 0; y < marked.height; ++y)
        for (i32 x = 0; x < marked.width; ++x)
            if (upTo->pixel(x, y) != with->pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                bottom = y;
            }
    ASSERT_LT(left, right) << "the letter leaves no ink";
    std::vector<i32> columns;
    i32 row = -1;
    for (i32 y = 0; y < marked.height; ++y)
        for (i32 x = 0; x < marked.width; ++x)
            if (marked.pixel(x, y) != bare->pixel(x, y)) {
                EXPECT_EQ(RGB(0, 0, 0), marked.pixel(x, y)) << x << "," << y;
                EXPECT_TRUE(row < 0 || row == y) << "a second row " << y << " after " << row;
                row = y;
                columns.push_back(x);
                EXPECT_FALSE(inkNear(*bare, x, y)) << "touches ink at " << x << "," << y << "\n" << marked.mask(kWhite);
            }
    ASSERT_GE(columns.size(), 2u) << "no underline\n" << marked.mask(kWhite);
    EXPECT_GE(columns.front(), left);
    EXPECT_LE(columns.back(), right - 1);
    const TEXTMETRICW metrics = metricsOf(style.font);
    const i32 baseline = kTop + metrics.tmAscent, lineEnd = kTop + metrics.tmHeight;
    const bool whole = (i32)columns.size() == right - left;
    if (bottom < baseline) {
        EXPECT_EQ(baseline + 1, row);
        EXPECT_TRUE(whole) << marked.mask(kWhite);
    } else if (whole) {
        EXPECT_GE(row, bottom + 2);
    } else {
        EXPECT_LT(row, lineEnd);
    }
    if (row >= lineEnd) {
        EXPECT_GE(bottom + 2, lineEnd) << "under the line with room in it";
    }
}
}  // namespace

TEST(MnemonicUnderline, StandsUnderItsLetterClearOfAllInkInEachFontAndSpacing) {
    LOGFONTW large{};
    GetObjectW(getMessageFont()->font, sizeof large, &large);
    large.lfHeight = -24;
    HFONT largeFont = CreateFontIndirectW(&large);
    ASSERT_TRUE(largeFont);
    const Style styles[] = {
        {"message font", getMessageFont()->font, 0},
        {"24 px", largeFont, 0},
        {"spaced", getMessageFont()->font, 3},
    };
    // Letters with descenders (q, g, p, y), one without, one after many letters and one after
    // some thousands of pixels of them.
    std::string longest;
    for (int i = 0; i < 8; ++i) longest += "Double Click on Empty Space Adds a Tab ";
    const std::string texts[] = {"Fre&quent", "Dra&g Tabs Out", "Double Click on Empty Space Adds a Ta&b",
                                 longest + "&Last", "Ty&pe", "Cop&y", "&Frequent"};
    // Drawn anew, then again from what the first drawing found, each style in turn.
    std::vector<std::unique_ptr<DibCanvas>> first;
    for (int pass = 0; pass < 2; ++pass) {
        size_t n = 0;
        for (const Style& style : styles)
            for (const std::string& text : texts) {
                SCOPED_TRACE(std::string(style.name) + " \"" + text + "\" pass " + std::to_string(pass));
                std::unique_ptr<DibCanvas> marked = drawn(style, text, 0, roomFor(style, text));
                expectUnderline(style, text, *marked);
                if (pass == 0)
                    first.push_back(std::move(marked));
                else
                    EXPECT_TRUE(marked->samePixels(*first[n]));
                ++n;
            }
    }
    DeleteObject(largeFont);
}
