/*
 * Shows a single menu item outside any menu by handing a hand-filled draw record to the menu
 * painter. The item reads its effect bits through a pointer to the window's own field, so changing
 * that field and repainting is enough to show new bits.
 */
#include "gui/menus/menu_preview.h"

#include <algorithm>

#include "gui/layout/layout_builder.h"
#include "gui/menus/menu_painter.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

// The parameter hides the member, so this-> is needed: the item keeps the address.
GMenuPreview::GMenuPreview(GWindow* owner, const char* text, bool vertical, u32 effects)
    : GUserWindow(owner), effects(effects), vertical(vertical), item(text, &this->effects) {
    if (!vertical) item.flag = MenuItemBar;
}

GMenuPreview* GMenuPreview::create(GLayoutBuilder& builder, const char* text, bool vertical, u32 effects) {
    GMenuPreview* preview = new GMenuPreview(builder.owner, text, vertical, effects);
    preview->GUserWindow::create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    builder.add(preview, nullptr);
    return preview;
}

void GMenuPreview::setEffects(u32 bits) {
    effects = bits;
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void GMenuPreview::getPreferredSize(i32* width, i32* height) {
    HDC dc = screenDC().dc();
    SIZE size = measureMenuItem(dc, &item);
    *width = size.cx + (vertical ? 0 : 20);
    // As high as the item of the other kind too, so that previews of both side by side line up.
    Item other(item.text.c_str(), &effects);
    // Only the flag differs, so the item's height doesn't depend on which kind is previewed.
    other.flag = vertical ? MenuItemBar : 0;
    *height = std::max<i32>(size.cy, measureMenuItem(dc, &other).cy);
}

void GMenuPreview::paint(HDC dc, const RECT&, bool) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemAction = ODA_DRAWENTIRE;
    // hwndItem stays null, so no submenu arrow appears.
    d.itemState = ODS_SELECTED | ODS_HOTLIGHT;
    d.hDC = dc;
    GetClientRect(hwnd, &d.rcItem);
    d.itemData = (ULONG_PTR)&item;
    drawMenuItem(dc, &item, &d);
}
