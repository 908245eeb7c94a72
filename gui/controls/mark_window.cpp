/*
 * Draws and operates a mark with a caption beside it, as a check box or a radio box. Painting and
 * hit testing share geometry(), so what reacts to the mouse is what is drawn. Space and the left
 * button both end in the subclass's click(), which alters the state and calls changed() to notify
 * upwards and repaint. A click leaves a bound variable alone: the variable is written when the
 * field list commits, through GMarkBinding and store().
 */
#include "gui/controls/mark_window.h"

#include <algorithm>

#include "gui/input/input_event.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/layout/layout_builder.h"
#include "gui/paint/check_square.h"
#include "gui/paint/colors.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/drawing.h"
#include "gui/paint/gradients.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

namespace {
const u32 kMarkWindowStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_CLIPSIBLINGS;
}

// ---- mark window ----

GMarkWindow::~GMarkWindow() {
    // The native window must end while the text and font still exist, since its last messages can
    // still reach this object.
    destroyNative();
    if (ownsFont && font) DeleteObject(font);
}

bool GMarkWindow::setup(const char* caption, u32 newStyle) {
    stringAssignText(text, caption ? caption : "");
    style = newStyle | MarkMade;
    // This font is borrowed: ownsFont stays false, so the destructor leaves it alone.
    font = getMessageFont()->font;
    return create(kMarkWindowStyle);
}

// Worked case: a client of 100 by 20 with a 15 mark puts the mark at 0..15 across and 2..17 down.
// The caption's room starts 4 further on, at 19; a text of 40 by 13 takes 19..59 and 3..16,
// returned as 17..61 and 1..18 with the margin of 2. With MarkTextLeft the mark is at 85..100 and
// the text ends at 81.
void GMarkWindow::geometry(RECT* mark, RECT* textRect) {
    RECT client{0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &client);
    const i32 s = markSize(), w = client.right, h = client.bottom;
    const bool right = (style & MarkTextLeft) != 0;
    RECT m;
    // A client smaller than the mark squeezes the mark instead of letting it stick out; before the
    // native window exists all sizes are 0.
    if (w <= s) {
        m.left = 0;
        m.right = w;
    } else {
        m.left = right ? w - s : 0;
        m.right = m.left + s;
    }
    if (h <= s) {
        m.top = 0;
        m.bottom = h;
    } else {
        m.top = (h - s) / 2;
        m.bottom = m.top + s;
    }
    if (mark) *mark = m;
    if (!textRect) return;
    RECT room{0, 0, w, h};
    if (right)
        room.right = std::max<i32>(m.left - 4, 0);
    else
        room.left = std::min<i32>(m.right + 4, w);
    FontHolder holder{font, false};
    SIZE t = textExtent(&holder, text.c_str());
    RECT r = room;
    // A text wider than the room keeps the whole room, and paint() then ends it with an ellipsis.
    if (room.right - room.left > t.cx) {
        if (right)
            r.left = room.right - t.cx;
        else
            r.right = room.left + t.cx;
    }
    if (room.bottom - room.top > t.cy) {
        r.top = room.top + (room.bottom - room.top - t.cy) / 2;
        r.bottom = r.top + t.cy;
    }
    *textRect = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

bool GMarkWindow::hitTest(i32 x, i32 y) {
    RECT mark, caption;
    geometry(&mark, &caption);
    POINT p{x, y};
    return PtInRect(&mark, p) || PtInRect(&caption, p);
}

void GMarkWindow::getPreferredSize(i32* width, i32* height) {
    FontHolder holder{font, false};
    // The drawn ink: the last glyph may reach past the measured extent.
    SIZE t = drawnTextExtent(&holder, text.length ? text.data : "WQ", DT_SINGLELINE);
    // The 6 is the gap of 4 plus the caption's outer margin of 2: a text 40 wide gives 15 + 46 =
    // 61, just where geometry() ends the caption rectangle. Without a text, "WQ" serves only for
    // the height.
    const i32 s = markSize();
    *width = s + (text.length ? t.cx + 6 : 0);
    *height = std::max<i32>(t.cy, s) + 4;
}

i32 GMarkWindow::handleKey(GInputEvent* e) {
    // A result of 0 leaves the key unhandled, 2 reports it as used.
    if (e->key != VK_SPACE || (e->modifiers & 7)) return 0;
    if (e->kind == KeyDown) {
        geometry(&markRect, nullptr);
        spacePressed = true;
        if (GetFocus() != hwnd) giveFocus(this);
        invalidate();
        return 2;
    }
    // The toggle happens on release, so a held key that repeats its press toggles once, and a
    // release whose press went elsewhere does nothing.
    if (e->kind == KeyUp && spacePressed) {
        spacePressed = false;
        geometry(&markRect, nullptr);
        invalidate();
        // Comes last because the notification it sends may end this window; no member may be
        // touched afterwards.
        click();
        return 2;
    }
    return 0;
}

bool GMarkWindow::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    // The casts keep the sign: while the mouse is captured, positions left of or above the client
    // area are negative.
    i32 x = (i16)LOWORD(lParam), y = (i16)HIWORD(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    // Windows can send a double click in place of the second press, so it must count as a press or
    // every other fast click would be lost.
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd) giveFocus(this);
        mousePressed = true;
        // Capture brings the release here even when the pointer has left the window.
        SetCapture(hwnd);
        *result = 0;
        return true;
    case WM_LBUTTONUP:
        if (!mousePressed) break;
        mousePressed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        // Any press in the window arms the mark, but it toggles only when released on the mark or
        // caption; dragging away cancels.
        if (hitTest(x, y)) click();
        *result = 0;
        return true;
    case WM_CAPTURECHANGED:
        // Losing the capture drops the press, so a later release cannot toggle.
        mousePressed = false;
        break;
    default:
        break;
    }
    return GUserWindow::handleMessage(message, wParam, lParam, result);
}

void GMarkWindow::changed() {
    // Under the lock nothing is sent now; the pending notification arrives later as layout event
    // 0.
    if (redrawLock != 0) {
        flags |= WindowRepaintPending;
        markDirty(0);
        return;
    }
    // The receiver may delete this window while handling the notification, so the guard is asked
    // before any member is used again.
    LifeGuard guard(lifeRecord());
    onLayoutEvent(0);
    if (guard.alive() && hwnd && IsWindowVisible(hwnd)) invalidate();
}

void GMarkWindow::onLayoutEvent(u32 kind) {
    if (kind != 0) return;
    // The state is read at sending time, so a postponed notification carries the state of that
    // moment.
    GControlNotification n{this, MarkChanged, markState()};
    notifyUp(this, &n);
}

void GMarkWindow::paint(HDC handle, const RECT&, bool) {
    GSavedDC dc(handle);
    RECT client;
    GetClientRect(hwnd, &client);
    fillRectSolid(handle, client, toolkitColors.classBackground);
    RECT mark, caption;
    geometry(&mark, &caption);
    paintMark(handle, mark);
    dc.selectFont(font);
    SetBkMode(handle, TRANSPARENT);
    bool enabled = IsWindowEnabled(hwnd) != 0;
    SetTextColor(handle, enabled ? toolkitColors.text : GetSysColor(COLOR_GRAYTEXT));
    RECT inner{caption.left + 2, caption.top + 2, caption.right - 2, caption.bottom - 2};
    UINT side = (style & MarkTextLeft) ? DT_RIGHT : DT_LEFT;
    // Unclipped: ink past the extent stays; a caption too long is shortened to the room anyway.
    if (text.length)
        drawTextW(handle, &inner, text.data, -1, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOCLIP | side);
    if (GetFocus() == hwnd && text.length) {
        // The rectangle grows by 2 towards the mark and so touches it: a caption at 17..61 gives
        // 15..61 beside a mark ending at 15.
        RECT focus = caption;
        if (style & MarkTextLeft)
            focus.right += 2;
        else
            focus.left -= 2;
        OffsetRect(&focus, 0, 1);
        DrawFocusRect(handle, &focus);
    }
}

// ---- binding ----

GMarkBinding::GMarkBinding(GMarkWindow* mark) : mark(mark), life(mark->lifeRecord()) { life->addRef(); }

// Balances the addRef of the constructor, which keeps the record usable after the mark is gone.
GMarkBinding::~GMarkBinding() { life->release(); }

void GMarkBinding::commit() {
    // The mark pointer may dangle by now; only the counted life record can tell.
    if (life->alive()) mark->store();
}

// ---- check box ----

void GCheckBox::click() {
    // A box without a native window can still be toggled.
    if (hwnd && !IsWindowEnabled(hwnd)) return;
    if (style & MarkThreeState)
        state = state == 0 ? 1 : state == 1 ? -1 : 0;
    else
        state = 1 - (state != 0);
    changed();
}

void GCheckBox::setChecked(i32 newState) {
    // Any nonzero value becomes 1, so the third state cannot be set here, and no notification is
    // sent.
    state = newState != 0;
    invalidate();
}

void GCheckBox::store() {
    // The third state is stored as 1 and would be read back as plainly checked.
    if (variable) *variable = state != 0;
}

void GCheckBox::paintMark(HDC handle, const RECT& mark) {
    paintCheckSquare(handle, mark, state, IsWindowEnabled(hwnd) != 0,
                     spacePressed ? toolkitColors.text : toolkitColors.darkShade);
}

GCheckBox* GCheckBoxItem::create(GLayoutBuilder& builder, const char* text, i32 state, const char* code, u32 style) {
    GCheckBox* box = new GCheckBox(builder.owner);
    // Set before setup() creates the visible window, so that its first paint shows the right
    // state.
    box->state = state;
    box->setup(text, style);
    builder.add(box, code);
    return box;
}

GCheckBox* GCheckBoxItem::createAlt(GLayoutBuilder& builder, const char* text, u8* variable, const char* code,
                                    u32 style) {
    // A null variable gives an unchecked box whose store() does nothing; otherwise the variable
    // must outlive the last commit.
    GCheckBox* box = create(builder, text, variable && *variable, code, style);
    box->variable = variable;
    builder.linkField(new GMarkBinding(box));
    return box;
}

// ---- radio box ----

GRadioBox::GRadioBox(GLayoutBuilder& builder, const char* caption, i32 group, bool checked, const char* code)
    : GMarkWindow(builder.owner), group(group), checked(checked) {
    setup(caption, 0);
    builder.add(this, code);
}

void GRadioBox::click() {
    if (checked || (hwnd && !IsWindowEnabled(hwnd))) return;
    if (hwnd && GetFocus() != hwnd) giveFocus(this);
    GParentWindow* top = static_cast<GParentWindow*>(topLevelWindow());
    // The search covers the windows of the whole top-level window, so boxes of one group need not
    // stand together.
    for (GChildWindow* w = top ? firstChildWindow(top) : nullptr; w; w = nextWindow(w)) {
        if (w == this || w->destroyed() || !w->hwnd || !IsWindowVisible(w->hwnd) || !w->isKindOf(TypeMarkWindow))
            continue;
        GMarkWindow* other = static_cast<GMarkWindow*>(w);
        if (other->isChecked() && other->groupValue() == group) {
            // The old box reports its change first; during that notification this box is still
            // unchecked.
            other->uncheck();
            break;
        }
    }
    checked = true;
    changed();
}

void GRadioBox::uncheck() {
    checked = false;
    changed();
}

void GRadioBox::setChecked(bool value, bool notify) {
    // Leaves the other boxes of the group as they are; the caller must uncheck them. The optional
    // notification goes out at once, even under the redraw lock.
    checked = value;
    invalidate();
    if (!notify) return;
    GControlNotification n{this, MarkChanged, checked};
    notifyUp(this, &n);
}

void GRadioBox::store() {
    // Boxes of a group can share one variable: the unchecked ones write nothing, so the order of
    // commits does not matter.
    if (variable && checked) *variable = value;
}

void GRadioBox::paintMark(HDC handle, const RECT& mark) {
    GSavedDC dc(handle);
    bool enabled = IsWindowEnabled(hwnd) != 0;
    HRGN round = CreateEllipticRgn(mark.left, mark.top, mark.right + 1, mark.bottom + 1);
    {
        // The fill is rectangular and is cut to the circle by the region; the clip is removed
        // before the outline is drawn over its edge.
        ClipGuard guard;
        pushClipRect(guard, handle, mark);
        ExtSelectClipRgn(handle, round, RGN_AND);
        if (enabled)
            drawMidlineGradient(dc, mark, toolkitColors.window, toolkitColors.lightShade, true);
        else
            fillSolidRect(dc, mark, toolkitColors.background);
        popClipRect(guard);
    }
    DeleteObject(round);
    dc.selectPen(spacePressed ? toolkitColors.text : toolkitColors.darkShade);
    // The hollow brush keeps the outline from painting over the fill.
    SelectObject(handle, GetStockObject(NULL_BRUSH));
    Ellipse(handle, mark.left, mark.top, mark.right, mark.bottom);
    if (!checked) return;
    dc.selectSolidBrush(enabled ? toolkitColors.text : toolkitColors.darkShade);
    dc.selectPen(enabled ? toolkitColors.text : toolkitColors.darkShade);
    // A mark at 0..15 has its centre at 7, so the dot spans 4..10.
    i32 cx = (mark.left + mark.right) / 2, cy = (mark.top + mark.bottom) / 2;
    Ellipse(handle, cx - 3, cy - 3, cx + 3, cy + 3);
}

GRadioBox* addRadioBox(GLayoutBuilder& builder, const char* text, i32 group, i32* variable, i32 value) {
    GRadioBox* box = new GRadioBox(builder, text, group, variable && *variable == value);
    box->variable = variable;
    box->value = value;
    builder.linkField(new GMarkBinding(box));
    return box;
}
