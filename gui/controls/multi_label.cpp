/*
 * Shows a block of wrapped text that scrolls when it does not fit its window. getPreferredSize()
 * proposes a size to the layout; once the window has its real size, layoutText() wraps the text
 * again, decides on the scroll bars and sets the scroll ranges. paint() relies on the wrapWidth
 * and textSize stored there, so a change of text, font or margins must pass through layoutText()
 * first. The overhang found while proposing a size is taken off again when wrapping, which keeps
 * the line breaks the same.
 */
#include "gui/controls/multi_label.h"

#include <algorithm>

#include "gui/controls/label.h"
#include "gui/kernel/clipboard_text.h"
#include "gui/layout/layout_builder.h"
#include "gui/paint/colors.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

namespace {
COLORREF orDefault(COLORREF colour, COLORREF fallback) { return colour == (COLORREF)-1 ? fallback : colour; }

// The monitor of the label's top-level window.
RECT desktopOf(GLayoutCell* cell) {
    GWindow* top = cell->topLevelWindow();
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // Without a native top-level window the primary monitor is used; if its data cannot be read,
    // 1024 by 768 is assumed.
    HMONITOR monitor = MonitorFromWindow(top && top->hwnd ? top->hwnd : nullptr, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoA(monitor, &info)) return RECT{0, 0, 1024, 768};
    return info.rcMonitor;
}
}  // namespace

GMultiLabel::~GMultiLabel() {
    // Ended first, while the text and font that its messages may use still exist.
    destroyNative();
    if (ownsFont && font) DeleteObject(font);
}

void GMultiLabel::setMargins(i32 margin) {
    horizontal.leadingInset = horizontal.trailingInset = margin;
    vertical.leadingInset = vertical.trailingInset = margin;
}

GMultiLabel* GMultiLabel::create(GLayoutBuilder& builder, const char* text, i32 widthValue, i32 heightValue,
                                 u32 style, const char* alignment) {
    GMultiLabel* label = new GMultiLabel(builder.owner);
    stringAssignText(label->text, text ? text : "");
    label->font = getMessageFont()->font;
    label->widthValue = widthValue;
    label->heightValue = heightValue;
    label->style = style;
    label->setMargins(style & (MultiBorder | MultiMargins) ? 4 : 0);
    label->drawStyle |= DrawRepaintOnScroll;
    // The base class is named because the static factory create() hides the inherited one.
    label->GUserImage::create(0, 0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    builder.add(label, alignment);
    setTextAlignment(label->textAlign, alignment);
    // Needs the native window, as layoutText() returns at once without it.
    label->layoutText();
    return label;
}

void GMultiLabel::setText(const char* newText) {
    // Null counts as an empty text. A new text is wrapped within the present window; no new size
    // is requested here.
    if (stringEquals(text, newText ? newText : "")) return;
    stringAssignText(text, newText ? newText : "");
    layoutText();
    invalidate();
}

void GMultiLabel::setFont(HFONT newFont, bool owned) {
    // Setting the same font again must not delete it, as it stays in use.
    if (ownsFont && font && font != newFont) DeleteObject(font);
    font = newFont;
    ownsFont = owned;
    layoutText();
    invalidate();
}

void GMultiLabel::resetSpacing() {
    // Uses 20 on every side, whatever margins create() chose from the style.
    setMargins(20);
    layoutText();
}

SIZE GMultiLabel::wrap(i32 width) {
    FontHolder holder{font, false};
    // Margins can exceed a small window and make the width negative; at least 1 is passed on.
    return measureTextBlockIn(&holder, text.c_str(), -1, std::max(width, 1));
}

void GMultiLabel::layoutText() {
    // Changing the frame below can resize the client area and come back through onSize(); the flag
    // stops that recursion.
    if (!hwnd || laying) return;
    RECT window;
    // The outer rectangle is used because the client area already lacks any bars now shown, which
    // would sway the decision.
    GetWindowRect(hwnd, &window);
    i32 margins = horizontal.leadingInset + horizontal.trailingInset + overhang;
    i32 availW = window.right - window.left - margins;
    i32 availH = window.bottom - window.top - vertical.leadingInset - vertical.trailingInset;
    const i32 bar = GetSystemMetrics(SM_CXVSCROLL), hbar = GetSystemMetrics(SM_CYHSCROLL);
    bool noV = (style & MultiNoVerticalBar) != 0;
    wrapWidth = availW;
    SIZE size = wrap(wrapWidth);
    bool needV = !noV && size.cy > availH;
    // The vertical bar takes width, so the text is wrapped again. With 192 available and a bar of
    // 17, it wraps at 175.
    if (needV) size = wrap(wrapWidth = availW - bar);
    bool needH = size.cx > wrapWidth;
    // A word too wide for the line needs the horizontal bar, whose height can in turn call for the
    // vertical one: text 80 high fits 92, but not the 75 left by a bar of 17.
    if (needH && !needV && !noV && size.cy > availH - hbar) {
        needV = true;
        size = wrap(wrapWidth = availW - bar);
    }
    textSize = size;
    LONG old = GetWindowLongA(hwnd, GWL_STYLE);
    LONG now = (old & ~(WS_VSCROLL | WS_HSCROLL)) | (needV ? WS_VSCROLL : 0) | (needH ? WS_HSCROLL : 0);
    laying = true;
    // The frame is touched only when a bar appears or goes; Windows applies the new style bits
    // only after SWP_FRAMECHANGED.
    if (now != old) {
        bool saved = styleChangeInProgress;
        styleChangeInProgress = true;
        SetWindowLongA(hwnd, GWL_STYLE, now);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // Restored rather than cleared, so an enclosing style change stays marked.
        styleChangeInProgress = saved;
    }
    GScrollRange h = horizontal, v = vertical;
    h.setTotalAndStep(size.cx, 1);
    v.setTotalAndStep(size.cy, 1);
    setScrollState(h, v);
    laying = false;
}

bool GMultiLabel::onSize(i32 width, i32 height) {
    layoutText();
    return GUserImage::onSize(width, height);
}

void GMultiLabel::getPreferredSize(i32* width, i32* height) {
    const i32 ml = horizontal.leadingInset, mr = horizontal.trailingInset;
    const i32 mt = vertical.leadingInset, mb = vertical.trailingInset;
    // A negative width asks for a free choice; zero or more is a width to be kept, for which only
    // the height is sought.
    const bool given = *width >= 0;
    selectScreenFont(font);
    SIZE metrics = fontMetrics(screenDC().dc());
    RECT desk = desktopOf(this);
    i32 w;
    if (given) {
        w = *width - ml - mr - overhang;
    } else {
        switch (style & (MultiWidthPixels | MultiWidthChars)) {
        // Without a unit bit the value is a percentage of the monitor: 40 on a width of 1920 gives
        // 768.
        case 0: w = (desk.right - desk.left) * widthValue / 100; break;
        case MultiWidthPixels: w = widthValue; break;
        default: w = widthValue * metrics.cx; break;
        }
    }
    SIZE size = wrap(w);
    // The measured block is one pixel narrower than the width it needs to stay on its lines.
    if (style & MultiShrink) w = std::min<i32>(w, size.cx + 1);
    // A word wider than the width (a path) widens a shrinking label to it, up to the desktop.
    if ((style & MultiShrink) && !given && size.cx + 1 > w) {
        w = std::min<i32>(size.cx + 1, (desk.right - desk.left) * 9 / 10);
        // Wrapped again because the wider lines may hold more words and need less height.
        size = wrap(w);
    }
    // Widens to the longest line without wrapping again, so the breaks and the height stay.
    if ((style & MultiWiden) && !given) w = std::max<i32>(w, size.cx);
    i32 limit;
    switch (style & (MultiHeightPixels | MultiHeightChars)) {
    case 0: limit = (desk.bottom - desk.top) * heightValue / 100; break;
    case MultiHeightPixels: limit = heightValue; break;
    default: limit = heightValue * metrics.cy; break;
    }
    i32 h = size.cy + mt + mb + (size.cx > w ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    i32 extra = 0;
    // With a limit of 200, text 300 high gets 200 and room for a vertical bar, or its full 300
    // with MultiNoVerticalBar. Text 120 high is raised to 200 unless MultiNoGrow keeps it at 120.
    if (h > limit) {
        if (!(style & MultiNoVerticalBar)) {
            h = limit;
            extra = GetSystemMetrics(SM_CXVSCROLL);
        }
    } else if (!(style & MultiNoGrow)) {
        h = limit;
    }
    if (!given) {
        // Room for ink past the lines' width, so that a line's last glyph is not cut.
        FontHolder holder{font, false};
        // Kept for layoutText(): a text width of 300 with margins of 4 and an overhang of 2 asks
        // for 310, and taking 10 off again wraps at 300.
        overhang = drawnBlockOverhang(&holder, text.c_str(), w);
    }
    *width = given ? *width : w + ml + mr + extra + overhang;
    *height = h;
}

void GMultiLabel::paint(HDC handle, const RECT&, bool) {
    GSavedDC dc(handle);
    RECT client;
    GetClientRect(hwnd, &client);
    COLORREF back = orDefault(background, toolkitColors.classBackground);
    fillRectSolid(handle, client, back);
    SetBkColor(handle, back);
    SetTextColor(handle, orDefault(textColour, toolkitColors.text));
    SetBkMode(handle, TRANSPARENT);
    if (style & MultiBorder) DrawEdge(handle, &client, BDR_SUNKENOUTER, BF_RECT);
    dc.selectFont(font);
    RECT inside{horizontal.leadingInset, vertical.leadingInset, client.right - horizontal.trailingInset,
                client.bottom - vertical.trailingInset};
    // An empty label still shows its background and border, drawn above.
    if (rectEmpty(inside) || !text.length) return;
    ClipGuard guard;
    pushClipRect(guard, handle, inside);
    RECT r{inside.left - (i32)horizontal.origin, inside.top - (i32)vertical.origin, 0, 0};
    // The width the text was wrapped at, so that the lines break where they were measured.
    r.right = r.left + std::max<i32>(wrapWidth, (i32)textSize.cx);
    r.bottom = r.top + textSize.cy;
    i32 room = inside.bottom - inside.top;
    // Only text shorter than the room is moved: 60 in a room of 92 shifts by 32 for 'v', by 16 for
    // '-' and otherwise not at all. Taller text starts at its top and is scrolled.
    if (textSize.cy < room) OffsetRect(&r, 0, textAlign[1] == 'v' ? room - textSize.cy : textAlign[1] == '-' ? (room - textSize.cy) / 2 : 0);
    UINT across = textAlign[0] == '>' ? DT_RIGHT : textAlign[0] == '|' ? DT_CENTER : DT_LEFT;
    // Unclipped: ink past the lines' width stays in the room kept for it (the clip above holds it).
    drawTextW(handle, &r, text.data, -1, DT_WORDBREAK | DT_NOCLIP | across);
    popClipRect(guard);
}

bool GMultiLabel::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    bool mouse = (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
    // With MultiCopy the button messages end here, without focus or base handling, and releasing
    // the right button copies the whole text. The wheel lies outside the tested range and still
    // reaches the base class.
    if (mouse && (style & MultiCopy)) {
        if (message == WM_RBUTTONUP) copyTextToClipboard(text.c_str());
        *result = 0;
        return true;
    }
    if (mouse && message != WM_MOUSEMOVE && GetFocus() != hwnd) SetFocus(hwnd);
    return GUserImage::handleMessage(message, wParam, lParam, result);
}
