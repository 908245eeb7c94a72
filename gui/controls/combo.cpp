/*
 * Drives a drop-down selector that is either closed or open, with isDropped as the state the rest
 * depends on. dropDown() measures, places and opens a list object; closeUp() reads the marked row,
 * takes the list down through dropList() and then applies the choice. While the list is open the
 * combo's own window holds the mouse, so handleMessage() hands mouse messages to routeOpenMouse(),
 * which converts them to the list's coordinates. User changes go through userSelect() and notify,
 * program changes go through select() and stay quiet. createHandle() has to come before filling,
 * because it replaces the model and resets the selection.
 */
#include "gui/controls/combo.h"

#include <algorithm>

#include "core/bag.h"
#include "gui/controls/combo_list.h"
#include "gui/input/hot_tracker.h"
#include "gui/input/input_event.h"
#include "gui/input/mouse_capture.h"
#include "gui/input/system_input.h"
#include "gui/kernel/window_placement.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/action_image.h"
#include "gui/paint/bitmaps.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/fonts.h"
#include "gui/paint/paint_composite.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"
#include "gui/views/cell_format.h"
#include "gui/views/list_rows.h"
#include "gui/views/string_list_model.h"

// Holds the mouse while the list is open: the combo routes what it catches. Losing the capture
// to another window and deactivation close the list without a choice.
class GComboCapture : public GMouseCapture {
public:
    explicit GComboCapture(GCombo* combo) : GMouseCapture(combo), combo(combo) {}
    ~GComboCapture() override {
        // The combo and its capture point at each other, and either may end first; each destructor
        // clears the other's pointer.
        if (combo) combo->capture = nullptr;
    }

    bool handleMessage(u32 message, uintptr_t, intptr_t, intptr_t*) override {
        // Once dropList() has cleared isDropped, the capture loss caused by finish() no longer
        // reaches closeUp().
        if (message == WM_CAPTURECHANGED && active && !paused && combo && combo->dropped()) combo->closeUp(false);
        return false;
    }
    // Escape while open is the combo's own key: it closes the list and is taken there.
    void cancel() override {
        if (!combo || !combo->dropped()) GMouseCapture::cancel();
    }
    void deactivate() override {
        if (combo && combo->dropped())
            combo->closeUp(false);
        else
            GMouseCapture::cancel();
    }

    // Takes the capture and the drag role at the pointer.
    void track() {
        // The pointer is null once the combo's destructor has run.
        if (!combo) return;
        POINT p;
        systemInput.cursorPos(&p);
        ScreenToClient(combo->hwnd, &p);
        begin(p.x, p.y);
        dragging = true;
    }
    // The drag ends through the owner's drop slot; the capture goes.
    void finish() {
        drop();
        end();
    }

    GCombo* combo;
    // Set by routeOpenMouse() around its own ReleaseCapture(), so that the resulting
    // WM_CAPTURECHANGED does not close the list.
    bool paused = false;
};

namespace {
// Draws the selected row through the model's cell formatter.
class SelectedRowElement : public GPaintElement {
public:
    explicit SelectedRowElement(GCombo* combo) : combo(combo) {}
    void paint(GSavedDC& dc, const RECT& rect) override {
        GTableModel* model = combo->model();
        // The selection can be -1, and clear() empties the rows without resetting it, so the index
        // is checked here before the model is asked for a cell.
        if (combo->selection < 0 || combo->selection >= combo->rowCount()) return;
        // Declared outside the cellText() call because the returned text may point into it and is
        // needed until draw() below.
        GString scratch;
        u64 row = (u64)combo->selection;
        const char* text = model->cellText(scratch, row, 0);
        // The model's picture; else the value, only when it is a live registered drawable.
        void* picture = model->cellImage(row, 0);
        GDrawable* image = picture ? imageDrawable(picture) : actionDrawable((void*)(uintptr_t)(u32)model->cellValue(row, 0));
        dc.selectFont(getMessageFont()->font);
        SetBkMode(dc.dc(), TRANSPARENT);
        SetTextColor(dc.dc(), IsWindowEnabled(combo->hwnd) ? toolkitColors.text : toolkitColors.darkShade);
        model->cellFormat(row, 0)->draw(dc, text, image, &rect, 0, 0, nullptr, nullptr);
    }
    GCombo* combo;
};

SIZE arrowSize() { return getCachedImage(ComboArrowBitmap)->size(); }

// A quick second click arrives as a double-click message instead of a second button-down, so both
// count as a press.
bool isPress(u32 message) {
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
}

// Gives the non-client twin of a left-button message. Moves and the other buttons give 0, which
// routeOpenMouse() takes as nothing to pass on.
u32 nonClientMessage(u32 message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP:
        return WM_NCLBUTTONUP;
    case WM_LBUTTONDBLCLK:
        return WM_NCLBUTTONDBLCLK;
    default:
        return 0;
    }
}

// The whole window or just its client area, in screen coordinates. If the window is gone the
// rectangle stays empty and contains no point.
RECT screenRect(HWND window, bool client) {
    RECT r = {0, 0, 0, 0};
    if (!client) {
        GetWindowRect(window, &r);
        return r;
    }
    GetClientRect(window, &r);
    // The count of 2 makes the RECT convert as its two corner points.
    MapWindowPoints(window, nullptr, (POINT*)&r, 2);
    return r;
}

bool contains(const RECT& r, POINT p) { return rectContainsPoint(r, p.x, p.y); }
}  // namespace

// An empty string model is there from the start, so the item methods have a model to work on even
// before createHandle().
GCombo::GCombo(GWindow* owner) : GUserWindow(owner), itemModel(new GStringListModel) {
    lineHeight = getUiFontMetrics(getMessageFont()).cy;
    itemHeight = lineHeight + 6;
    drawStyle = DrawRepaintOnResize;
}

GCombo::~GCombo() {
    // The window must go while this object is still a GCombo: from the base destructor a virtual
    // call would no longer reach GCombo::onDestroy(), which takes down an open list.
    destroyNative();
    // The capture may outlive this object on the window's chain.
    if (capture) capture->combo = nullptr;
    delete itemModel;
}

bool GCombo::createHandle(i32 minHeight) {
    if (!GUserWindow::create(comboStyle, comboExStyle)) return false;
    minTextHeight = minHeight;
    // The larger of the two heights counts: a line of 13 with a minimum of 20 gives rows of 26,
    // with no minimum 19.
    itemHeight = std::max(lineHeight, minTextHeight) + 6;
    tracker = new GHotTracker(this);
    capture = new GComboCapture(this);
    delete itemModel;
    itemModel = new GStringListModel;
    selection = -1;
    return true;
}

namespace {
GCombo* finishCreate(GLayoutBuilder& builder, GCombo* combo, const char* alignment) {
    builder.add(combo, alignment);
    return combo;
}
}  // namespace

GCombo* GCombo::create(GLayoutBuilder& builder, const GBag* items, i32 selection, i32 width, const char* alignment) {
    GCombo* combo = new GCombo(builder.owner);
    combo->widthInChars = width;
    if (!combo->createHandle(0)) {
        delete combo;
        return nullptr;
    }
    // Filled after createHandle(), which would otherwise throw the items away, and before the
    // combo joins the layout.
    combo->setItems(items, selection);
    return finishCreate(builder, combo, alignment);
}

// The model belongs to the combo from the call on: it is deleted even when the window cannot be
// made, so the caller must not use it after a null result.
GCombo* GCombo::create(GLayoutBuilder& builder, GTableModel* model, i32 selection, i32 width, const char* alignment) {
    GCombo* combo = new GCombo(builder.owner);
    combo->widthInChars = width;
    if (!combo->createHandle(0)) {
        delete model;
        delete combo;
        return nullptr;
    }
    combo->setModel(model, selection);
    return finishCreate(builder, combo, alignment);
}

GCombo* GCombo::create(GLayoutBuilder& builder, ListRowArray& choices, i32 selection, i32 width,
                       const char* alignment) {
    ListRowModel* model = new ListRowModel;
    model->rows.insert(0, choices.data, choices.count);
    // This holds on failure too: the overload called next then deletes the model together with the
    // rows.
    choices.count = 0;  // the rows belong to the model now
    return create(builder, model, selection, width, alignment);
}

// The model counts in 64 bits, the combo's indexes are i32: 3,000,000,000 rows are reported as
// 2,147,483,647.
i32 GCombo::rowCount() const {
    u64 n = itemModel ? itemModel->rowCount() : 0;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : (i32)n;
}

void GCombo::onLayoutEvent(u32) {
    if (container) container->requestRelayout(this);
}

void GCombo::relayout() { markDirty(0); }

void GCombo::repaint() {
    if (hwnd) invalidate();
}

// Splits the bag at its NUL bytes: "A", NUL, NUL, "B" gives the two rows A and B. The redraw lock
// spans the refill, so the rows do not appear one at a time; the selection follows once they are
// all in.
void GCombo::setItems(const GBag* texts, i32 index) {
    beginRedrawLock();
    itemModel->clearRows();
    if (texts && texts->data) {
        const char* p = (const char*)texts->data;
        const char* end = p + texts->size;
        while (p < end) {
            const char* stop = (const char*)memchr(p, 0, end - p);
            // A last text without its NUL ends at the end of the bag.
            if (!stop) stop = end;
            if (stop > p) {
                // The copy supplies the terminator that the piece in the bag may lack.
                GString text;
                stringAssign(text, p, (u32)(stop - p));
                const char* row[] = {text.c_str()};
                itemModel->appendRows(row, 1);
            }
            p = stop + 1;
        }
    }
    relayout();
    repaint();
    endRedrawLock();
    select(index);
}

void GCombo::addItem(const char* text) {
    const char* row[] = {text};
    itemModel->appendRows(row, 1);
    relayout();
    repaint();
}

void GCombo::clear() {
    itemModel->clearRows();
    relayout();
    repaint();
}

// Stricter than setCurrentIndex(): -1 clears the selection, while -2 is ignored here and would
// clear it there.
void GCombo::select(i32 index) {
    if (index < -1) return;
    setCurrentIndex(index);
}

void GCombo::setCurrentIndex(i32 index) {
    // In an empty combo even index 0 is ignored, while -1 still passes.
    if (index >= rowCount()) return;
    selection = index < 0 ? -1 : index;
    relayout();
    repaint();
}

// Choosing the current row again or a row out of range sends nothing. The selection is already
// changed when the notification goes up, so a receiver that asks the combo sees the new row.
void GCombo::userSelect(i32 index) {
    if (index == selection || index < 0 || index >= rowCount()) return;
    select(index);
    GControlNotification notification;
    notification.source = this;
    notification.code = ComboSelectionChanged;
    notification.value = index;
    notifyUp(this, &notification);
}

void GCombo::setModel(GTableModel* model, i32 index) {
    if (model != itemModel) {
        delete itemModel;
        // A null model becomes an empty string list, so itemModel is not left null.
        itemModel = model ? model : new GStringListModel;
    }
    // The open list still refers to the old model, so it has to get the new one before anything
    // makes it draw.
    if (openList) openList->setModel(itemModel);
    select(index);
    // An ignored index must not leave the old selection beyond the new rows.
    if (selection >= rowCount()) clampSelection();
}

// With rows present, a selection of -1 becomes row 0; with none it becomes -1.
void GCombo::clampSelection() {
    i32 n = rowCount();
    if (n == 0)
        selection = -1;
    else if (selection >= n)
        selection = n - 1;
    else if (selection < 0)
        selection = 0;
    relayout();
}

// Measures at most the first 100 rows, so opening a long list stays quick; a wider text further
// down does not count. A widest text of 120 pixels with listMetric 0 gives 128.
i32 GCombo::widestRow() {
    FontHolder* font = getMessageFont();
    GString scratch;
    i32 widest = 0, n = std::min(rowCount(), 100);
    for (i32 row = 0; row < n; ++row) {
        const char* text = itemModel->cellText(scratch, (u64)row, 0);
        if (text && *text) widest = std::max(widest, (i32)textExtent(font, text).cx);
    }
    // A row of the list: the image box and the text with the cell's margins (7 in all) in a column
    // one pixel narrower than the list.
    return widest + 8 + std::max<i32>(listMetric, 0);
}

void GCombo::dropDown() {
    if (isDropped || !hwnd || !comboListFactory) return;
    GComboList* list = comboListFactory();
    if (!list) return;
    RECT combo;
    GetWindowRect(hwnd, &combo);
    // With 45 rows and visibleRows 30 the list is sized for 30 and told that more follow, which
    // gives it a scroll bar.
    i32 n = rowCount(), shown = std::min(n, visibleRows);
    ComboListPlace place = placeComboList(combo, workAreas.ofWindow(hwnd), itemHeight, shown, widestRow(),
                                          systemComboListMetrics(), n > shown);
    // Set before open(), so that a nested dropDown() during it returns at once.
    isDropped = true;
    LifeGuard guard(lifeRecord());
    if (!list->open(this, itemModel, selection, itemHeight, place.rect, place.verticalBar)) {
        delete list;
        if (guard.alive()) isDropped = false;
        return;
    }
    // The combo ended while the list was opening. openList was not set yet, so the list has to be
    // taken down here, without touching a member.
    if (!guard.alive()) {
        list->destroy();
        delete list;
        return;
    }
    openList = list;
    if (capture) capture->track();
    repaint();
}

// Order matters: isDropped is cleared first so that losing the capture does not start another
// close, and openList is cleared before the list is destroyed so that nested calls find no list.
void GCombo::dropList() {
    isDropped = false;
    if (capture) capture->finish();
    if (GComboList* list = openList) {
        openList = nullptr;
        list->destroy();
        delete list;
    }
}

void GCombo::closeUp(bool takeChoice) {
    if (!isDropped) return;
    // Read now, since dropList() deletes the list.
    i32 row = openList ? openList->currentRow() : -1;
    LifeGuard guard(lifeRecord());
    dropList();
    if (!guard.alive()) return;
    HWND top = GetAncestor(hwnd, GA_ROOT);
    // Activation goes back to the combo's top-level window before the choice is announced. This
    // can run other code, hence the second look at the guard.
    if (top && systemInput.activeWindow() != top) SetActiveWindow(top);
    if (!guard.alive()) return;
    if (takeChoice && row >= 0) userSelect(row);
    repaint();
}

// Uses dropList() instead of closeUp(): a window that is going away neither activates its parent
// nor reports a choice. The focus moves to the top-level window if the combo had it.
void GCombo::onDestroy() {
    if (isDropped) {
        dropList();
        if (GetFocus() == hwnd) SetFocus(GetAncestor(hwnd, GA_ROOT));
    }
    GUserWindow::onDestroy();
}

RECT GCombo::textZone() const {
    RECT c = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &c);
    InflateRect(&c, -1, -1);
    // With a client width of 100 and an arrow of 16, the text ends at 80 and the arrow zone starts
    // at 81; column 80 is left for the separator line in paint(). In a very narrow combo the
    // maximum keeps the zone from turning inside out.
    c.right = std::max(c.left, c.right - arrowSize().cx - 3);
    return c;
}

RECT GCombo::arrowZone() const {
    RECT c = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &c);
    InflateRect(&c, -1, -1);
    c.left = std::max(c.left, c.right - arrowSize().cx - 2);
    return c;
}

u32 GCombo::frameState() const {
    return (!IsWindowEnabled(hwnd) || selection < 0 ? (u32)HotDisabled : 0u) | (isDropped ? (u32)HotChecked : 0u);
}

// Reports the zone under the pointer for hot tracking. The open state marks the arrow but not the
// text, with the same masks paint() uses, so both must change together.
bool GCombo::hitPart(GHotTracker*, i32 x, i32 y, RECT* rect, u32* flags) {
    RECT text = textZone(), arrow = arrowZone();
    u32 state = frameState();
    if (rectContainsPoint(arrow, x, y)) {
        *rect = arrow;
        *flags = state;
        return true;
    }
    if (rectContainsPoint(text, x, y)) {
        *rect = text;
        *flags = state & ~HotChecked;
        return true;
    }
    return false;
}

void GCombo::paint(HDC hdc, const RECT&, bool) {
    GSavedDC dc(hdc);
    RECT client;
    GetClientRect(hwnd, &client);
    u32 state = frameState();
    GEmptyElement empty;
    // The frame covers the whole client area, so it is painted before the two zones that lie on
    // it.
    paintComposite(dc, client, &empty, frameStateStyle(0x11, client, tracker, 0, state));

    RECT text = textZone();
    SelectedRowElement row(this);
    u32 fieldStyle = GetFocus() == hwnd ? 0x1000011 : 0x11;
    paintComposite(dc, text, &row, frameStateStyle(fieldStyle, text, tracker, 0, state & ~HotChecked));

    RECT arrow = arrowZone();
    GBitmap* image = getCachedImage(ComboArrowBitmap);
    if (image->bitmap) {
        GImageElement element(image);
        element.paint(dc, arrow);
    }
    dc.selectPen(toolkitColors.darkShade);
    // Below 5 pixels either way the corner frame is left out.
    if (arrow.right - arrow.left >= 5 && arrow.bottom - arrow.top >= 5)
        drawCornerFrame(dc, arrow.left, arrow.top, arrow.right, arrow.bottom, 2);
    drawLine(dc, text.right, 1, client.bottom - 2);
}

// With 10 characters of 6 pixels and an arrow of 16 by 16 the width is 86. A line of 13 gives a
// height of 21: 19 for the row and one pixel above and below, which textZone() takes off again.
void GCombo::getPreferredSize(i32* width, i32* height) {
    selectScreenFont(getMessageFont()->font);
    SIZE metrics = fontMetrics(screenDC().dc());
    SIZE arrow = arrowSize();
    *width = widthInChars * metrics.cx + arrow.cx + 10;
    // The field shows a row as the list does: the text and the cell's margins, 6 in all.
    *height = std::max((i32)arrow.cy, std::max(lineHeight, minTextHeight) + 6) + 2;
}

// Returns 2 for a key it used and 0 for one to pass on. Space closes an open list with the marked
// row chosen; F4, Alt+Down and Escape close it without a choice.
i32 GCombo::handleKey(GInputEvent* e) {
    if (e->mouse || e->kind != KeyDown) return 0;
    if (e->isKeyDown(VK_SPACE)) {
        if (isDropped)
            closeUp(true);
        else
            dropDown();
        return 2;
    }
    if (e->isKeyDown(VK_F4) || e->isKeyDown(VK_DOWN, ModAlt)) {
        if (isDropped)
            closeUp(false);
        else
            dropDown();
        return 2;
    }
    if (isDropped) {
        if (e->key == VK_ESCAPE) {
            closeUp(false);
            return 2;
        }
        // Home and End reach the list as Ctrl+Home and Ctrl+End. The change is made on a copy, so
        // the caller's event keeps its modifiers.
        GInputEvent copy = *e;
        if (e->key == VK_HOME || e->key == VK_END) copy.modifiers |= ModCtrl;
        return openList ? openList->forwardKey(&copy) : 0;
    }
    i32 n = rowCount();
    if (n == 0) return 0;
    switch (e->key) {
    case VK_HOME:
        userSelect(0);
        return 2;
    case VK_END:
        userSelect(n - 1);
        return 2;
    case VK_LEFT:
    case VK_UP:
    case VK_PRIOR:
        // With nothing selected the maximum turns -2 into 0, so Up picks the first row, as Down
        // does. Page keys also move by one row. At either end userSelect() does nothing, but the
        // key still counts as used.
        userSelect(std::max(selection - 1, 0));
        return 2;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_NEXT:
        userSelect(std::min(selection + 1, n - 1));
        return 2;
    default:
        return 0;
    }
}

bool GCombo::onWheel(i32 delta, u32, bool) {
    if (isDropped && openList) {
        POINT p;
        systemInput.cursorPos(&p);
        HWND list = openList->listWindow();
        ScreenToClient(list, &p);
        openList->forwardWheel(delta, p.x, p.y);
        // The rows may have moved under a resting pointer, so the row now beneath it is marked.
        i32 row = openList ? openList->rowAtPoint(p.x, p.y) : -1;
        if (row >= 0) openList->setCurrentRow(row);
        return true;
    }
    if (rowCount() == 0 || delta == 0) return true;
    // A turn away from the user goes one row up. The size of the turn does not matter: 240 moves
    // one row, just like 120.
    userSelect(delta > 0 ? std::max(selection - 1, 0) : std::min(selection + 1, rowCount() - 1));
    return true;
}

bool GCombo::onFocus(bool gained, HWND other) {
    bool taken = GUserWindow::onFocus(gained, other);
    // The field is painted in another style while the combo has the focus.
    repaint();
    return taken;
}

// Handles the opening click; while the list is open handleMessage() takes mouse messages before
// they get here. Moving the focus can end the combo, so the guard is asked before dropDown().
bool GCombo::handleMouse(GInputEvent* e) {
    if (isDropped || !(e->isPress() || e->isDoubleClick()) || e->button != ButtonLeft) return false;
    LifeGuard guard(lifeRecord());
    setFocusSafe();
    if (guard.alive()) dropDown();
    return true;
}

// Open, the combo consumes mouse messages wherever they fall. A press on the combo itself
// therefore closes the list and does not reach handleMouse(), which would open it again.
bool GCombo::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    if (isDropped && isMouseMessage(message)) {
        routeOpenMouse(message, wParam, lParam);
        *result = 0;
        return true;
    }
    return GUserWindow::handleMessage(message, wParam, lParam, result);
}

void GCombo::routeOpenMouse(u32 message, uintptr_t wParam, intptr_t lParam) {
    if (!openList) return;
    // Captured positions can lie left of or above the combo, so the halves are read as signed:
    // 0xFFF6 is -10, not 65526.
    POINT p = {(i16)LOWORD(lParam), (i16)HIWORD(lParam)};
    ClientToScreen(hwnd, &p);
    HWND list = openList->listWindow();
    if (contains(screenRect(list, true), p)) {
        POINT q = p;
        ScreenToClient(list, &q);
        i32 row = openList->rowAtPoint(q.x, q.y);
        // A move marks the row and is still forwarded below. Releasing the left button on a row
        // chooses it; a release beside the rows is just forwarded.
        if (message == WM_MOUSEMOVE) {
            if (row >= 0) openList->setCurrentRow(row);
        } else if (message == WM_LBUTTONUP && row >= 0) {
            openList->setCurrentRow(row);
            closeUp(true);
            // The list is deleted by now, so nothing may be forwarded to it.
            return;
        }
        openList->forwardMouse(message, wParam, q.x, q.y);
        return;
    }
    if (contains(screenRect(list, false), p)) {
        // The list's scroll bars run their own capture: ours pauses around them.
        u32 nc = nonClientMessage(message);
        if (!nc) return;
        // The hit code tells the list which part of its frame the button message is for.
        LRESULT hit = SendMessageA(list, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        LifeGuard guard(lifeRecord());
        if (capture) capture->paused = true;
        ReleaseCapture();
        SendMessageA(list, nc, (WPARAM)hit, MAKELPARAM(p.x, p.y));
        // The scroll bar can keep the previous call busy until the button is released, and the
        // combo may have ended by then.
        if (!guard.alive()) return;
        if (capture) capture->paused = false;
        // The capture is taken back if the list outlived the scrolling.
        if (isDropped) SetCapture(hwnd);
        return;
    }
    // Moves and releases outside are ignored, so letting go of the click that opened the list does
    // not close it.
    if (isPress(message) && !contains(screenRect(openList->popupWindow(), false), p)) closeUp(false);
}
