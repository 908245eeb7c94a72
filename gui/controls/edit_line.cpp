/*
 * Runs a native edit control as a toolkit item: it decides which keys the control keeps, works out
 * a preferred size, and converts the text to and from typed values. A user's change arrives as
 * EN_CHANGE in onControlCommand and leaves through textChanged, either at once or, under the
 * redraw lock, later from onLayoutEvent. EditChangeGuard in controlStyle is shared by that path
 * and setTextQuiet, so a change made while the bit is set is not announced. The typed getters read
 * through text(), which refreshes cachedText, and a text they cannot read is thrown from that same
 * copy.
 */
#include "gui/controls/edit_line.h"

#include "core/exceptions.h"
#include "gui/controls/value_text.h"
#include "gui/input/input_event.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/paint/fonts.h"
#include "gui/paint/system_metrics.h"

namespace {
WindowClassRecord editLineClass;

// Modifier bits beyond Shift and Ctrl count as Alt.
enum { Plain, ShiftOnly, CtrlOnly, Other };
// Each test compares the whole mask, so Shift and Ctrl held together give Other, just as Alt does.
int modifierClass(u32 m) { return m == 0 ? Plain : m == ModShift ? ShiftOnly : m == ModCtrl ? CtrlOnly : Other; }
}  // namespace

i32 editKeyFilter(u32 style, const GInputEvent* e) {
    bool readOnly = (style & ControlReadOnly) != 0;
    bool multiLine = (style & ControlMultiLine) != 0;
    u32 key = e->key;
    u32 mods = e->modifiers;
    bool alt = (mods & ~(u32)(ModShift | ModCtrl)) != 0;
    int m = modifierClass(mods);
    // Ctrl+A selects the text and Ctrl+Y stays with the field's own undo, not the page's.
    if (e->kind == KeyCharacter) {
        // Ctrl with a letter arrives as the letter's place in the alphabet: 1 is Ctrl+A, 3 Ctrl+C,
        // 22 Ctrl+V, 24 Ctrl+X, 25 Ctrl+Y and 26 Ctrl+Z. A read-only line keeps just select-all
        // and copy.
        if (readOnly) return m == CtrlOnly && (key == 1 || key == 3);
        if (m == Plain || m == ShiftOnly) return 1;
        return m == CtrlOnly && (key == 1 || key == 3 || key == 22 || key == 24 || key == 25 || key == 26);
    }
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return 0;
    // 48 to 90 spans the virtual keys of the digits and letters, the key-press side of the
    // characters handled above.
    if (key >= 48 && key <= 90) {
        if (m == Plain || m == ShiftOnly) return 1;
        return m == CtrlOnly && (key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Y' || key == 'Z');
    }
    // These are consecutive codes, 33 to 40: the page keys, End, Home and the four arrows. A
    // single line has nowhere to go vertically, so it passes Up, Down and the page keys on.
    if (key >= VK_PRIOR && key <= VK_DOWN) {
        if (alt) return 0;
        if ((mods & ModCtrl) && (key == VK_PRIOR || key == VK_NEXT)) return 0;
        if (multiLine) return 1;
        return key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT;
    }
    // Ctrl+Insert is the older shortcut for copy, which leaves the text unchanged.
    if (readOnly) return m == CtrlOnly && key == VK_INSERT;
    switch (m) {
    case Plain:
        if (key == VK_SPACE || key == VK_BACK || key == VK_DELETE) return 1;
        return multiLine && (key == VK_TAB || key == VK_RETURN);
    // Shift+Delete and Shift+Insert are the older shortcuts for cut and paste.
    case ShiftOnly:
        return key == VK_DELETE || key == VK_INSERT;
    case CtrlOnly:
        return key == VK_DELETE || key == VK_INSERT || key == VK_BACK;
    default:
        // Alt+Backspace is the older undo. Shift with Ctrl lands here too, hence the test that Alt
        // is held alone.
        return alt && !(mods & (ModShift | ModCtrl)) && key == VK_BACK;
    }
}

GEditLine::~GEditLine() { destroyNative(); }

WindowClassRecord* GEditLine::windowClassRecord() { return &editLineClass; }

bool GEditLine::createEdit(u32 style, u32 exStyle) {
    if (!createNative(style, exStyle)) return false;
    FontHolder* font = getMessageFont();
    // A native edit draws in the system font until it is given another. It does not take the
    // handle over, so the font stays with its holder.
    if (font && font->font) SendMessageA(hwnd, WM_SETFONT, (WPARAM)font->font, TRUE);
    return true;
}

namespace {
// Without a sizing bit the line measures its own text; create and createAlt set theirs on the
// returned line, after builder.add has run.
GEditLine* makeLine(GLayoutBuilder& builder, const char* alignment) {
    GEditLine* line = new GEditLine(builder.owner);
    line->createEdit(WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    builder.add(line, alignment);
    return line;
}
}  // namespace

GEditLine* GEditLine::create(GLayoutBuilder& builder, i32 characters, const char* alignment) {
    GEditLine* line = makeLine(builder, alignment);
    line->controlStyle |= EditSizedByChars;
    line->sizeChars = characters;
    line->sizeLines = 1;
    return line;
}

GEditLine* GEditLine::createAlt(GLayoutBuilder& builder, const char* sampleText, const char* alignment) {
    GEditLine* line = makeLine(builder, alignment);
    line->controlStyle |= EditSizedBySample;
    stringAssignText(line->sample, sampleText);
    return line;
}

GEditLine* GEditLine::createSecond(GLayoutBuilder& builder, const char* alignment) { return makeLine(builder, alignment); }

bool GEditLine::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    switch (message) {
    // Tab is claimed just by an editable multi-line text, so in the other lines it still moves the
    // focus through the dialog.
    case WM_GETDLGCODE:
        *result = (controlStyle & ControlReadOnly) ? DLGC_WANTARROWS
                  : (controlStyle & ControlMultiLine) ? DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB
                                                      : DLGC_WANTCHARS | DLGC_WANTARROWS;
        return true;
    case WM_SETFOCUS:
        GChildWindow::onFocus(true, (HWND)wParam);
        *result = defaultProcessing(this, message, wParam, lParam);
        // Runs after the default processing, once the control has dealt with gaining the focus;
        // typing then replaces the whole text of a single line.
        if (!(controlStyle & (ControlReadOnly | ControlMultiLine))) SendMessageA(hwnd, EM_SETSEL, 0, -1);
        return true;
    case WM_SIZE: {
        if (!GSystemWindow::handleMessage(message, wParam, lParam, result))
            *result = defaultProcessing(this, message, wParam, lParam);
        // A line scrolled while it was narrow shows its start again; the selection is kept.
        if (!(controlStyle & ControlMultiLine)) {
            DWORD start = 0, end = 0;
            SendMessageA(hwnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
            // EM_SCROLLCARET follows the caret, so it has to run while the selection sits at 0,
            // before the saved range is put back.
            SendMessageA(hwnd, EM_SETSEL, 0, 0);
            SendMessageA(hwnd, EM_SCROLLCARET, 0, 0);
            SendMessageA(hwnd, EM_SETSEL, start, end);
        }
        return true;
    }
    case WM_CHAR:
        // Ctrl+A selects the whole text; not every system's edit control does.
        if (wParam != 1) return GSystemWindow::handleMessage(message, wParam, lParam, result);
        SendMessageA(hwnd, EM_SETSEL, 0, -1);
        *result = 0;
        return true;
    default:
        return GSystemWindow::handleMessage(message, wParam, lParam, result);
    }
}

// The guard covers receivers that set this line's text while being notified: the nested EN_CHANGE
// finds the bit set and reports nothing. Under the redraw lock the line is only marked dirty, with
// kind 0, the kind that onLayoutEvent answers.
bool GEditLine::onControlCommand(void* event) {
    GControlNotification* n = static_cast<GControlNotification*>(event);
    if (n->source != this || n->code != EN_CHANGE) return false;
    if (!(controlStyle & EditChangeGuard)) {
        controlStyle |= EditChangeGuard;
        if (redrawLock != 0)
            markDirty(0);
        else
            textChanged();
        controlStyle &= ~EditChangeGuard;
    }
    return true;
}

void GEditLine::onLayoutEvent(u32 kind) {
    if (kind == 0) textChanged();
}

// Code 0 differs from EN_CHANGE, so the test in onControlCommand does not take this notification
// for a native one.
void GEditLine::textChanged() {
    GControlNotification notification{this, 0, 0};
    notifyUp(this, &notification);
}

// Ten characters of 8 by 16 with edges of 2 give 80 + 4 + 7 = 91 by 16 + 4 + 2 = 22, before scroll
// bars. A width passed in as 0 or more is kept; the height is replaced in either case.
void GEditLine::getPreferredSize(i32* width, i32* height) {
    SIZE content;
    if (controlStyle & EditSizedByChars) {
        SIZE m = charMetrics();
        content = {sizeChars * m.cx, sizeLines * m.cy};
    } else {
        const char* measured = (controlStyle & EditSizedBySample) ? sample.c_str() : text();
        // Keeps an empty line from shrinking to its bare frame.
        if (!*measured) measured = "XXXXXXXXXX";
        content = (controlStyle & ControlMultiLine) ? textExtentWrapped(measured, GetSystemMetrics(SM_CXSCREEN) / 4)
                                                    : textExtent(measured);
    }
    if (!systemMetrics.filled) initSystemMetrics();
    i32 w = content.cx + 2 * systemMetrics.cxEdge + 7;
    i32 h = content.cy + 2 * systemMetrics.cyEdge + 2;
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (style & WS_VSCROLL) w += systemMetrics.cxVScroll;
    if (style & WS_HSCROLL) h += systemMetrics.cyHScroll;
    if (*width < 0) *width = w;
    *height = h;
}

// Gives the start of the selection, which is the caret position when nothing is selected.
i32 GEditLine::getSelection() {
    DWORD start = 0;
    SendMessageA(hwnd, EM_GETSEL, (WPARAM)&start, 0);
    return (i32)start;
}

void GEditLine::setTextQuiet(const char* newText) {
    u32 saved = controlStyle & EditChangeGuard;
    controlStyle |= EditChangeGuard;
    setText(newText);
    // Restores the earlier state instead of clearing the bit, so a call made inside a notification
    // leaves the outer guard in place.
    controlStyle = (controlStyle & ~EditChangeGuard) | saved;
}

// The pointer belongs to cachedText and lasts until the next read, which may also come from a
// typed getter or from getPreferredSize.
const char* GEditLine::text() {
    cachedText = getText();
    return cachedText.c_str();
}

void GEditLine::refuse() {
    GVerifyException e;
    e.text = cachedText;
    // failureRank casts the field from void* back to GItemBase*, so exactly that base's address
    // has to be stored.
    e.field = static_cast<GItemBase*>(this);
    throw e;
}

// refuse() does not return, so v leaves here only after the reader has accepted the text.
template <typename T>
T GEditLine::readValue(bool (*read)(const char*, T*)) {
    T v;
    if (!read(text(), &v)) refuse();
    return v;
}

i32 GEditLine::getI32() { return readValue(readI32Text); }
u32 GEditLine::getU32() { return readValue(readU32Text); }
i64 GEditLine::getI64() { return readValue(readI64Text); }
double GEditLine::getDouble() { return readValue(readDoubleText); }
u32 GEditLine::getTime() { return readValue(readTimeText); }

namespace {
// Uses setText, not setTextQuiet, so a resulting EN_CHANGE is announced unless the guard is
// already set.
template <typename T>
void setFormatted(GEditLine* line, void (*format)(GString&, T), T value) {
    GString s;
    format(s, value);
    line->setText(s.c_str());
}
}  // namespace

void GEditLine::setI32(i32 v) { setFormatted(this, formatI32Text, v); }
void GEditLine::setU32(u32 v) { setFormatted(this, formatU32Text, v); }
void GEditLine::setI64(i64 v) { setFormatted(this, formatI64Text, v); }
void GEditLine::setDouble(double v) { setFormatted(this, formatDoubleText, v); }
void GEditLine::setTime(u32 v) { setFormatted(this, formatTimeText, v); }
