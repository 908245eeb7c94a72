/*
 * Shows a row or column of command buttons and keeps them in step with the actions behind them.
 * Buttons are built from action ids, a change only marks the layout as pending, and the rectangles
 * are worked out when paint or a hit test next needs them. The hot tracker asks hitPart which
 * button lies under the mouse, and the index stored there steers both clickPart and the hot look
 * in paint. Each bar is also entered in a shared list of live bars, through which spec changes,
 * tip renewal and the idle refresh reach it.
 */
#include "gui/controls/tool_bar.h"

#include <commctrl.h>

#include <algorithm>

#include "gui/input/hot_tracker.h"
#include "gui/input/input_event.h"
#include "gui/kernel/application.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/rect_list.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/action_image.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/grip_tracker.h"
#include "gui/menus/popup_menu.h"
#include "gui/paint/bitmaps.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/fonts.h"
#include "gui/paint/gui_settings.h"
#include "gui/paint/paint_composite.h"
#include "gui/paint/saved_dc.h"

u32 toolBarEffects() { return guiSettings.toolBarEffects; }

namespace {
// An action image (image list or swatch), centred.
class ActionImageElement : public GPaintElement {
public:
    explicit ActionImageElement(void* image) : image(image) {}
    void paint(GSavedDC& dc, const RECT& rect) override {
        SIZE size = actionImageSize(image);
        // A 16-pixel image in a rectangle from 0 to 26 starts at (0 + 26 - 16) / 2 = 5.
        drawActionImage(dc.dc(), image, (rect.left + rect.right - size.cx) / 2, (rect.top + rect.bottom - size.cy) / 2,
                        ILD_TRANSPARENT);
    }
    void* image;
};

// The live bars, so that a deleted record can be taken out of the bars showing it.
std::vector<GToolBar*>& liveBars() {
    // Made on the first call, so the list exists before the first bar enters it.
    static std::vector<GToolBar*> bars;
    return bars;
}

// Keeps the shown bars' buttons in step with their commands' states: when the queue runs empty.
void refreshShownBars() {
    // Works on a copy, because asking for command states could make or delete bars and upset a
    // loop over the list itself. Each pointer is looked up in the current list before it is used.
    const std::vector<GToolBar*> bars = liveBars();
    for (GToolBar* bar : bars) {
        const std::vector<GToolBar*>& live = liveBars();
        if (std::find(live.begin(), live.end(), bar) == live.end()) continue;
        if (bar->hwnd && IsWindowVisible(bar->hwnd)) bar->refreshStates();
    }
}
GItemBase* g_barStates = nullptr;
}  // namespace

void forgetToolBarSpec(GToolBarSpec* spec) {
    for (GToolBar* bar : liveBars()) {
        if (bar->spec != spec) continue;
        // The bar drops the pointer and its name but keeps its buttons.
        bar->spec = nullptr;
        bar->name = "";
    }
}

void renameToolBarSpec(GToolBarSpec* spec) {
    for (GToolBar* bar : liveBars())
        if (bar->spec == spec) bar->name = spec->name;
}

void renewToolBarTips() {
    for (GToolBar* bar : liveBars())
        for (ToolBarButton* button : bar->buttons)
            if (const GActionItem* action = actionById(button->id))
                actionToolTipText(button->text, action, bar->ownerWindow());
}

GToolBar::GToolBar(GWindow* parent, const char* name, i32 width, i32 height)
    : GUserWindow(parent), name(name), buttonWidth(width < 1 ? 20 : width), buttonHeight(height < 1 ? 20 : height) {
    // Entered here and not in create, so the destructor's removal also fits a bar whose native
    // window could not be made.
    liveBars().push_back(this);
}

GToolBar* GToolBar::create(GWindow* parent, const char* name, i32 width, i32 height) {
    GToolBar* bar = new GToolBar(parent, name, width, height);
    // Names the base class outright, because this class's own create hides the inherited one.
    if (!bar->GUserWindow::create(WS_CHILD | WS_VISIBLE)) {
        delete bar;
        return nullptr;
    }
    SendMessageA(bar->hwnd, WM_SETFONT, (WPARAM)getMessageFont()->font, FALSE);
    bar->hotTracker = new GHotTracker(bar);
    bar->gripTracker = new ToolBarGripTracker(bar);
    installIdleCall(g_barStates, refreshShownBars);
    return bar;
}

GToolBar::~GToolBar() {
    std::vector<GToolBar*>& bars = liveBars();
    // Leaves the list first, so the idle refresh and the spec functions no longer find a bar that
    // is being taken apart.
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    destroyNative();
    for (ToolBarButton* b : buttons) delete b;
    buttons.clear();
}

// Whatever alters the buttons or the orientation has to end here. Otherwise paint and hitTest go
// on with old rectangles, and the layout with the old size.
void GToolBar::changed() {
    layoutPending = true;
    prefWidth = prefHeight = -1;
    cellFlags &= ~CellSizeCached;
    invalidate();
}

// An id below 1 becomes a separator, stored with id -1, and an id without an action is dropped
// silently. The ids 5, 0, 7 give a button, a separator and a button, if both actions exist.
void GToolBar::appendFromId(i32 id) {
    if (id < 1) {
        appendRecord(nullptr, -1, nullptr, 0);
        return;
    }
    GActionItem* action = actionById(id);
    if (!action) return;
    GString text;
    actionToolTipText(text, action, ownerWindow());
    appendRecord(actionImageList(action, ownerWindow()), id, text.c_str(), (action->flags & ActionPopup) ? (u32)ButtonDropDown : 0u);
}

void GToolBar::setSpec(GToolBarSpec* newSpec) {
    // A null spec is allowed and leaves the bar empty. The redraw lock gathers the rebuild into
    // one repaint.
    spec = newSpec;
    beginRedrawLock();
    deleteButtons();
    if (spec)
        for (i32 i = 0; i < spec->activeCount(); ++i) appendFromId(spec->activeIds()[i]);
    changed();
    endRedrawLock();
}

// The spec pointer is left alone, so storePlacement still writes into the spec set earlier.
void GToolBar::setButtons(const i32* ids, i32 n) {
    beginRedrawLock();
    deleteButtons();
    for (i32 i = 0; i < n; ++i) appendFromId(ids[i]);
    changed();
    endRedrawLock();
}

// Adds the record only; the caller must call changed afterwards to get the new button a rectangle.
// The text is copied, while the image stays borrowed and is not freed with the button.
void GToolBar::appendRecord(void* image, i32 id, const char* text, u32 style) {
    ToolBarButton* b = new ToolBarButton;
    b->id = id;
    b->image = image;
    b->style = style;
    if (text) stringAssignText(b->text, text);
    buttons.push_back(b);
}

void GToolBar::deleteButtons() {
    for (ToolBarButton* b : buttons) delete b;
    buttons.clear();
    // The index refers to the deleted list and could otherwise name a different button in the next
    // one.
    hotIndex = -1;
}

void GToolBar::addButton(void* image, i32 id, const char* text, u32 style) {
    appendRecord(image, id, text, style);
    changed();
}

void GToolBar::clear() {
    deleteButtons();
    changed();
}

void GToolBar::setOrientation(u8 value) {
    orientation = value;
    changed();
}

// Returns whether any button has an action behind it, not whether something changed.
bool GToolBar::refreshStates() {
    bool any = false;
    for (ToolBarButton* b : buttons) {
        GActionItem* action = b->id == -1 ? nullptr : actionById(b->id);
        if (!action) continue;
        any = true;
        // Both state bits are worked out afresh and compared with the old style. This runs at idle
        // time, so a repaint is asked for only on a real difference.
        u32 style = b->style & ~(ButtonDisabled | ButtonChecked);
        if (!isActionEnabledFor(action, ownerWindow())) style |= ButtonDisabled;
        if (isActionCheckedFor(action, ownerWindow())) style |= ButtonChecked;
        if (style & ButtonDropDown) b->image = actionImageList(action, ownerWindow());
        if (style != b->style) {
            b->style = style;
            invalidate();
        }
    }
    return any;
}

bool GToolBar::hasGrip() { return container && container->wantsGrip(); }

RECT GToolBar::gripRect() {
    RECT client = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &client);
    // The grip is a strip at the left end of a horizontal bar and at the top of a vertical one,
    // the same depth that layout skips.
    return orientation == 0 ? RECT{0, 0, GripDepth, client.bottom} : RECT{0, 0, client.right, GripDepth};
}

void GToolBar::getPreferredSize(i32* width, i32* height) {
    i32 n = 0;
    for (ToolBarButton* b : buttons)
        if (b->id != -1) ++n;
    if (buttons.empty()) {
        *width = *height = 0;
        return;
    }
    i32 grip = hasGrip() ? GripDepth : 0;
    // Each button takes its own width plus 6 for the frame and 1 for the gap after it, and
    // separators add nothing. Three 20-pixel buttons without a grip need 3 * 27 = 81 by 26.
    if (orientation == 0) {
        *width = grip + n * (buttonWidth + 7);
        *height = buttonHeight + 6;
    } else {
        *width = buttonWidth + 6;
        *height = grip + n * (buttonHeight + 7);
    }
}

void GToolBar::layout() {
    if (!layoutPending) return;
    layoutPending = false;
    i32 p = hasGrip() ? GripDepth : 0;
    for (ToolBarButton* b : buttons) {
        if (orientation == 0) {
            if (b->id == -1) {
                // A separator gets an empty rectangle on the gap pixel after the previous button.
                // With 20-pixel buttons and no grip, the first spans 0 to 26, the separator sits
                // at 26 and the next button starts at 27.
                b->rect = RECT{p - 1, 0, p - 1, buttonHeight + 6};
            } else {
                b->rect = RECT{p, 0, p + buttonWidth + 6, buttonHeight + 6};
                p += buttonWidth + 7;
            }
        } else {
            if (b->id == -1) {
                b->rect = RECT{0, p - 1, buttonWidth + 6, p - 1};
            } else {
                b->rect = RECT{0, p, buttonWidth + 6, p + buttonHeight + 6};
                p += buttonHeight + 7;
            }
        }
    }
}

i32 GToolBar::hitTest(i32 x, i32 y) {
    RECT client = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &client);
    if (x < client.left || y < client.top || x >= client.right || y >= client.bottom) return -1;
    // The rectangles may be out of date after a change. Separators and the gaps between buttons
    // count as a miss, the same as a point outside the client area.
    layout();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const RECT& r = buttons[i]->rect;
        if (buttons[i]->id != -1 && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return (i32)i;
    }
    return -1;
}

bool GToolBar::hitPart(GHotTracker*, i32 x, i32 y, tagRECT* rect, u32* flags) {
    if (gripTracker && gripTracker->dragging()) return false;
    // Stored even on a miss, so -1 clears the hot button. While the grip is dragged the index is
    // not touched.
    hotIndex = hitTest(x, y);
    if (hotIndex < 0) return false;
    const ToolBarButton* b = buttons[hotIndex];
    *flags = 0;
    if (b->style & ButtonDisabled) *flags |= HotDisabled;
    if (b->style & ButtonChecked) *flags |= HotChecked;
    *rect = b->rect;
    return true;
}

// Moving straight to another button leaves the old one after hitPart named the new one: only the
// button that was hot is cleared.
void GToolBar::redrawPart(GHotTracker* tracker) {
    // The buttons may have been replaced since the index was stored.
    if (hotIndex < 0 || hotIndex >= (i32)buttons.size()) return;
    if (rectsEqual(buttons[hotIndex]->rect, tracker->hotRect)) hotIndex = -1;
}

void GToolBar::clickPart(GHotTracker*) {
    if (hotIndex < 0 || hotIndex >= (i32)buttons.size()) return;
    const ToolBarButton* b = buttons[hotIndex];
    if (b->style & ButtonDropDown) {
        GWindow* owner = ownerWindow();
        // The button's corner is in the bar's coordinates, while the popup is placed in those of
        // the owner window.
        POINT origin = {b->rect.left, b->rect.top};
        if (owner && owner->hwnd) MapWindowPoints(hwnd, owner->hwnd, &origin, 1);
        showActionPopup(owner, b->id, origin.x, origin.y);
        return;
    }
    // A plain button runs nothing itself: its id travels up from the bar as an execute query until
    // something handles it.
    GStateQuery query;
    query.command = (u32)b->id;
    routeCommandUp(this, QueryExecute, &query);
}

bool GToolBar::getToolTip(i32 x, i32 y, GString* text, tagRECT* tool, tagRECT* anchor) {
    if (!(toolBarEffects() & 1)) return false;
    i32 i = hitTest(x, y);
    if (i < 0) {
        *tool = RECT{0, 0, 0, 0};
        return false;
    }
    const RECT& r = buttons[i]->rect;
    if (orientation == 0) {
        // Only the two edges along the bar are set; the other two keep what the caller passed in,
        // and the anchor copies the result.
        tool->left = r.left;
        tool->right = r.right;
    } else {
        tool->top = r.top;
        tool->bottom = r.bottom;
    }
    *anchor = *tool;
    stringAssignText(*text, buttons[i]->text.c_str());
    return true;
}

bool GToolBar::handleMouse(GInputEvent* event) {
    if (event->button != ButtonRight || event->action != MouseRelease) return GUserWindow::handleMouse(event);
    ToolBarMenuRequest request;
    request.command = ToolBarMenuCommand;
    request.toolBar = this;
    i32 i = hitTest(event->x, event->y);
    // A click beside the buttons or on a separator sends -1, so the request can still be about the
    // bar as a whole.
    request.clickedId = i >= 0 ? buttons[i]->id : -1;
    request.name = name;
    GWindow* owner = ownerWindow();
    routeCommandUp(owner ? owner->item() : this, QueryExecute, &request);
    return true;
}

void GToolBar::paint(HDC hdc, const RECT& update, bool) {
    layout();
    GSavedDC dc(hdc);
    RECT client;
    GetClientRect(hwnd, &client);
    fillSolidRect(dc, update, toolkitColors.background);
    if (hasGrip() && gripTracker) gripTracker->paintGrip(hdc, gripRect());
    const u32 e = toolBarEffects();
    const bool windowDisabled = !IsWindowEnabled(hwnd);
    for (size_t i = 0; i < buttons.size(); ++i) {
        ToolBarButton* b = buttons[i];
        if (b->id == -1) {
            // A separator at the end has nothing to divide and is not drawn.
            if (i + 1 == buttons.size()) continue;
            // A dark line across the bar, etched by a light one after it; its own wrapper puts the
            // pen back before the next button paints.
            GSavedDC lines(hdc);
            auto line = [&](i32 at, COLORREF colour) {
                lines.selectPen(colour);
                if (orientation == 0)
                    drawLine(lines, at, 0, client.bottom - 1);
                else
                    drawHLine(lines, 0, client.right - 1, at);
            };
            i32 at = orientation == 0 ? b->rect.left : b->rect.top;
            // The light line falls on the first pixel of a button that follows, which paints after
            // it.
            if (e & 2) line(at + 1, toolkitColors.lightShade);
            line(at, toolkitColors.darkShade);
            continue;
        }
        // A disabled window greys each button without touching the stored styles, so their own
        // states return with it.
        const bool disabled = windowDisabled || (b->style & ButtonDisabled);
        const bool checked = (b->style & ButtonChecked) != 0;
        const bool isHot = (i32)i == hotIndex;
        u32 state = (disabled ? (u32)HotDisabled : 0u) | (checked ? (u32)HotChecked : 0u);
        u32 style = 0;
        if ((e & 2) && !disabled) style |= 0x400000;
        if ((e & 4) && !checked && !(isHot && (e & 0x20))) style |= 0x1000;
        if (orientation == 1) style |= 0x2000000;
        // Collects the bits to strip from the style, mainly for the hot button. With effects equal
        // to 2, an enabled, unchecked button on a horizontal bar has style 0x400000 and nothing
        // removed; once hot, 0x400000, 0x6000 and 7 are all removed.
        u32 removed = 0;
        if (isHot) {
            if (!(e & 8)) removed |= 0x400000;
            if (!(e & 0x20)) removed |= 0x6000;
            if (!(e & 0x10)) removed |= 7;
        } else if (!(e & 2)) {
            removed |= 0x400000;
        }
        u32 flags = frameStateStyle(style, b->rect, hotTracker, removed, state);
        // An image without a width counts as missing, and the fallback bitmap is drawn instead.
        if (actionImageSize(b->image).cx > 0) {
            ActionImageElement content(b->image);
            paintComposite(dc, b->rect, &content, flags);
        } else {
            GImageElement content(getCachedImage(FallbackButtonBitmap));
            paintComposite(dc, b->rect, &content, flags);
        }
    }
}

// Writes the bar's place into its spec: the strip's key, the index within the row, the row and the
// alignment letter. Without a spec or a strip nothing is written, and a bar the strip cannot find
// is stored at row 0, index 0.
void GToolBar::storePlacement() {
    GStripItem* strip = stripOf(container);
    if (!spec || !strip) return;
    int row = 0, index = 0;
    if (!strip->findCell(this, &row, &index)) row = index = 0;
    spec->p1 = (i32)strip->key;
    spec->p2 = index;
    spec->p3 = row;
    // The alignment across the strip is the one kept, so the strip's orientation picks the letter.
    // The signed cast gives the same number whether plain char is signed or not; 'U' is stored as
    // 85.
    spec->p4 = (i32)(signed char)(strip->orientation == 1 ? vAlign : hAlign);
}
