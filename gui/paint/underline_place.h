#pragma once
// Where a mnemonic's underline stands under its letter: found by drawing the text's start on a
// probe and kept per text, letter, font and character spacing, so that a caption drawn again costs
// a look-up. The cache, its probe DC and bitmap are made on first use and kept for the process.
#include <windows.h>

#include "core/types.h"

struct UnderlinePlace {
    enum { MaxSpans = 4 };
    SIZE line = {0, 0};  // the whole text's extent
    i32 row = 0;         // from the line's top
    i32 spanCount = 0;   // 0: the letter leaves no ink
    i32 spans[MaxSpans][2] = {};  // columns [from, to) from the text's start
};

// The underline of the letter at `index` of the text drawn in the DC's font and character spacing:
// the letter's ink columns, one free row below its lowest ink within the line; where the line has no
// such row, broken around the ink it would touch; where that leaves nothing, below the line.
UnderlinePlace underlinePlace(HDC dc, const wchar_t* text, i32 length, i32 index);
