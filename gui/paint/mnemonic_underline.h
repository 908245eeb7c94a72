#pragma once
// The underline of a one-line text's mnemonic ("&x"), drawn under the letter's own ink. The system's
// underline is placed by the measured advances of the letters before it, which drift from where
// they are drawn (a whole letter after some thirty of them), and stands across descenders, so
// drawTextW draws the text without its prefixes and this under it.
#include <windows.h>

#include "core/types.h"

// The mnemonic letter's index in the text with its prefixes taken out ("&&" is one "&"), -1 for
// none; `shown` (when given) receives that text.
i32 mnemonicIndex(const wchar_t* text, i32 length, wchar_t* shown = nullptr, i32* shownLength = nullptr);
// Whether drawTextW draws the underline of the text in that format itself: one line, drawn, prefixes
// processed and shown, and a mnemonic in the text.
bool ownsMnemonicUnderline(const wchar_t* text, i32 length, UINT format);
// The underline of the letter at `index` of the text as DrawTextW drew it in the rectangle with the
// format and DT_NOPREFIX (an ellipsis it wrote included): in the text colour, clipped to the
// rectangle unless DT_NOCLIP.
void drawMnemonicUnderline(HDC dc, const RECT& rect, const wchar_t* drawn, i32 length, i32 index, UINT format);
