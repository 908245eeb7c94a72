// Painting of the strip: tabs with icons, marker, attached marks and mini buttons; strip buttons;
// the insertion marker of a drag.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "gui/input/system_input.h"
#include "gui/paint/drawing.h"
#include "gui/paint/fonts.h"
#include "gui/paint/image_list_cache.h"
#include "gui/views/tab.h"
#include "gui/views/tab_actions.h"

namespace {
enum : u32 { CloseMiniList = 0x2357, AttachMiniList = 0x2359, AttachedMarkList = 0x235b };

void fill(HDC dc, const RECT& r, int sysColour) { FillRect(dc, &r, GetSysColorBrush(sysColour)); }

// The colour may have no system brush, as with tabHighlightColor, so a brush is made and deleted
// on each call. The fill helper borrows the system's shared brush, which must not be deleted.
void frame(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

// Image `state` of the list, or image 0 when the list has fewer.
void drawListImage(HDC dc, u32 listId, i32 state, i32 x, i32 y, UINT style = ILD_TRANSPARENT) {
    HIMAGELIST list = (HIMAGELIST)getImageList(listId);
    if (!list) return;
    i32 count = ImageList_GetImageCount(list);
    ImageList_Draw(list, state < count ? state : 0, dc, x, y, style);
}

// A list that cannot be had gives 0 by 0, which keeps the callers' position arithmetic valid while
// drawListImage draws nothing.
SIZE listImageSize(u32 listId) {
    int w = 0, h = 0;
    if (HIMAGELIST list = (HIMAGELIST)getImageList(listId)) ImageList_GetIconSize(list, &w, &h);
    return SIZE{w, h};
}
}  // namespace

// Draws the whole tab into r even where part of it is out of sight, since paint has already
// clipped the DC to the visible part. Every exit after the outer SaveDC must undo it, or the clip
// to this tab would stay on for whatever is painted next.
void GTab::paintTab(HDC dc, i32 index, const RECT& r) {
    GTabRecord* record = recordOf(index);
    if (!record) return;
    // A pointer on a mini button makes that button hot instead of the tab, so the tab's own hot
    // frame goes away.
    const bool isCurrent = index == current, isHot = index == hoverTab && hoverMini == TabMiniNone;
    const bool isDragged = index == dragIndex;
    fill(dc, r, isCurrent ? COLOR_WINDOW : COLOR_BTNFACE);
    if (isDragged) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FillRect(dc, &inner, tabHighlightBrush());
    }
    frame(dc, r, GetSysColor(isCurrent ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
    if (isHot && !isCurrent) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        frame(dc, inner, tabHighlightColor);
    }
    RECT inner = r;
    InflateRect(&inner, -3, -3);
    SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    if (iconSize > 0) {
        SaveDC(dc);
        IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
        if (!record->icon)
            FillRect(dc, &inner, tabHighlightBrush());
        else
            DrawIconEx(dc, inner.left, inner.top + (inner.bottom - inner.top - iconSize) / 2, record->icon, iconSize,
                       iconSize, 0, nullptr, DI_NORMAL);
        RestoreDC(dc, -1);
        // The icon alone fills the tab, so the marks, mini buttons and text are left out. The
        // icon's clip is already popped; this pops the tab's.
        if (iconSize > inner.right - inner.left) {
            RestoreDC(dc, -1);
            return;
        }
        inner.left += iconSize + 3;
    }
    if (record->attached) {
        SIZE mark = listImageSize(AttachedMarkList);
        drawListImage(dc, AttachedMarkList, 0, r.left + 1, r.top + 1);
        drawListImage(dc, AttachedMarkList, 0, r.right - 1 - mark.cx, r.bottom - 1 - mark.cy);
    }
    // Mini buttons at the top right; the marker and the label sit left of them.
    i32 markerRight = inner.right;
    for (i32 which : {TabMiniClose, TabMiniAttach}) {
        RECT m = miniButtonRect(index, which);
        if (m.right <= m.left) continue;
        // miniButtonRect is measured for the tab's place in the strip. The shift carries it over
        // to r: 0 when r is fullTabRect, as in paint, and the distance moved when r lies
        // elsewhere.
        const i32 shift = r.left - fullTabRect(index).left;
        m.left += shift;
        m.right += shift;
        i32 state = 0;
        // Image 1 is hovered and image 2 pressed; the other tabs' buttons keep image 0.
        if (index == hoverTab && hoverMini == which) state = tracker && tracker->pressed() ? 2 : 1;
        drawListImage(dc, which == TabMiniClose ? CloseMiniList : AttachMiniList, state, m.left + 1, m.top + 1);
        markerRight = std::min<i32>(markerRight, m.left - 1);
    }
    HGDIOBJ oldFont = SelectObject(dc, getMessageFont()->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (record->modified) {
        // The marker takes its room from the label's right side, just left of the leftmost mini
        // button.
        markerRight -= markerWidth;
        RECT star{markerRight, r.top + 3, markerRight + markerWidth, inner.bottom};
        DrawTextA(dc, "*", 1, &star, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    }
    RECT label = inner;
    // Keeps the width from going negative in a narrow tab: with label.left 30 and markerRight 24,
    // right becomes 30 and no text shows.
    label.right = std::max<LONG>(label.left, std::min<LONG>(label.right, markerRight));
    DrawTextA(dc, record->label.c_str(), (int)record->label.length, &label,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
    SelectObject(dc, oldFont);
    RestoreDC(dc, -1);
}

// The layout runs first because the tab and button rectangles read below come from it. During a
// drag inside the strip, painting also updates dropGap.
void GTab::paint(HDC dc, const RECT&, bool) {
    RECT client;
    GetClientRect(hwnd, &client);
    layout(client.right);
    fill(dc, client, COLOR_BTNFACE);
    if (showsTabs()) {
        for (i32 i = 0; i < tabCount(); ++i) {
            RECT r = tabRect(i);
            // An empty rectangle marks a tab with no visible part.
            if (r.right <= r.left) continue;
            SaveDC(dc);
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
            paintTab(dc, i, fullTabRect(i));
            RestoreDC(dc, -1);
        }
    }
    // Strip buttons, each with a separator on its inner side.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (i32 k = 0; k < TabButtonCount; ++k) {
        const GTabStripButton* b = tabStripButton(k);
        RECT r = buttonRect(b);
        if (r.right <= r.left) continue;
        const bool enabled = b->isEnabled(*this);
        if (b == hoverButton && enabled) {
            FillRect(dc, &r, tabHighlightBrush());
            if (tracker && tracker->pressed()) frame(dc, r, GetSysColor(COLOR_BTNTEXT));
        }
        SIZE s = listImageSize(b->bitmapId);
        drawListImage(dc, b->bitmapId, 0, (r.left + r.right - s.cx) / 2, (r.top + r.bottom - s.cy) / 2,
                      enabled ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND50);
        // The line sits just outside the button: at r.right for side 1, else one pixel before
        // r.left, so the hover fill does not cover it.
        i32 x = b->side == 1 ? r.right : r.left - 1;
        MoveToEx(dc, x, r.top + 2, nullptr);
        LineTo(dc, x, r.bottom - 2);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    // The insertion marker of a drag inside the strip.
    if (dragIndex >= 0 && !dragImage) {
        // The gap is worked out from the present cursor position rather than a stored one, so the
        // marker matches the pointer at the moment of painting.
        POINT cursor{0, 0};
        systemInput.cursorPos(&cursor);
        ScreenToClient(hwnd, &cursor);
        dropGap = insertionGap(cursor.x);
        i32 x = -1;
        i32 l, rr;
        // A gap is marked at the left edge of the tab after it. Past the last tab there is none,
        // so the right edge of the tab before serves: with three tabs, gap 3 uses tab 2. If
        // neither has a span, x stays -1 and nothing is drawn.
        if (dropGap >= 0 && tabSpan(dropGap, &l, &rr))
            x = l - 1;
        else if (dropGap > 0 && tabSpan(dropGap - 1, &l, &rr))
            x = rr;
        if (x >= 0) {
            RECT marker{x - 1, 0, x + 1, client.bottom};
            FillRect(dc, &marker, GetSysColorBrush(COLOR_WINDOWFRAME));
        }
    }
}
