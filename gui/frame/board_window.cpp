/*
 * Shows a scrollable piano keyboard on which one key is marked and one may be hovered, and plays
 * keys through a listener. Mouse presses and typed note letters both end in pressKey, which checks
 * the key, marks it and sounds it; programs mark a key by frequency or period instead. Hit testing
 * and painting share the two bound tables and the scroll origin, so they must change together.
 * Painting copies a cached picture of one octave for each visible octave and draws marks and names
 * over it. The end of the code is separate: a table of comparators for sorting records.
 */
#include "gui/frame/board_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "gui/controls/notes.h"
#include "gui/input/hover_tracker.h"
#include "gui/input/input_event.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_cell.h"
#include "gui/paint/bitmaps.h"
#include "gui/paint/colors.h"
#include "gui/paint/fonts.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

// Key k spans from entry k up to, but not including, entry k + 1, in pixels from the octave's left
// edge. The upper table holds for the rows crossed by black keys, the lower one for the rows
// beneath, where black keys have zero width.
const i32 upperKeyBounds[13] = {0, 14, 24, 33, 43, 57, 71, 81, 90, 100, 109, 119, 133};
const i32 lowerKeyBounds[13] = {0, 19, 19, 38, 38, 57, 76, 76, 95, 95, 114, 114, 133};

// Returns a reference to the pointer, so a program can make the switch work on a byte of its own;
// that byte must outlive the boards. Until then a static byte, initially on, is used.
u8*& keyboardSoundFlag() {
    static u8 own = 1;
    static u8* flag = &own;
    return flag;
}

// While no maker is set, boards get no default listener, which is why each use of the listener
// tests for null.
KeyboardVoiceMaker& keyboardVoiceMaker() {
    static KeyboardVoiceMaker maker = nullptr;
    return maker;
}

namespace {
// Draws the text centred in the box unless the client's left or right edge would cut it.
void drawWholeLabel(HDC dc, const char* text, i32 length, RECT box, const RECT& client) {
    // A box that sticks out may still hold text that fits. With a box of 190 to 209, a client
    // ending at 200 and text 7 wide, the text would run from 196 to 203, so it is left out rather
    // than cut.
    if (box.left < client.left || box.right > client.right) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text, length, &size);
        const i32 left = box.left + (box.right - box.left - size.cx) / 2;
        if (left < client.left || left + size.cx > client.right) return;
    }
    DrawTextA(dc, text, length, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

bool isBlackKey(i32 note) { return note == 1 || note == 3 || note == 6 || note == 8 || note == 10; }

// The one-letter name of the note in the current scheme, 0 when its name is longer.
char singleLetterName(i32 note) {
    const char* name = noteName(note);
    return name && name[0] && !name[1] && strcmp(name, "?") ? name[0] : 0;
}
}  // namespace

// Follows the pointer over a keyboard.
class GBoardHover : public GHoverTracker {
public:
    explicit GBoardHover(GBoardWindow* board) : GHoverTracker(board, HoverPlain), board(board) {}
    void onEnter(i32 x, i32 y) override { board->hoverAt(x, y); }
    void onHover(i32 x, i32 y) override { board->hoverAt(x, y); }
    void onLeave() override { board->endHover(); }

    GBoardWindow* board;
};

GBoardWindow::GBoardWindow(GWindow* parent) : GUserImage(parent) {}

GBoardWindow::~GBoardWindow() {
    // The native window goes first, while the listener still exists, because losing the focus
    // calls it. Only the default listener is owned; one passed to setListener is left to its
    // owner.
    destroyNative();
    delete defaultListener;
    if (octaveStrip) DeleteObject(octaveStrip);
}

bool GBoardWindow::prepareOctaveStrip(HDC dc) {
    // The picture is drawn over the background colour, so a change of that colour makes the cached
    // strip stale.
    if (octaveStrip && stripBackground == toolkitColors.background) return true;
    GBitmap* image = getCachedImage(OctaveImageId);
    if (!image || !image->bitmap) return false;
    if (octaveStrip) DeleteObject(octaveStrip);
    octaveStrip = CreateCompatibleBitmap(dc, image->width, image->height);
    // The handle is null at this point, so the deleted strip is not used again and the next paint
    // retries.
    if (!octaveStrip) return false;
    stripBackground = toolkitColors.background;
    stripWidth = image->width;
    stripHeight = image->height;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, octaveStrip);
    RECT all{0, 0, stripWidth, stripHeight};
    HBRUSH back = CreateSolidBrush(stripBackground);
    FillRect(memory, &all, back);
    DeleteObject(back);
    {
        // The block restores the DC's state before the strip is taken out of it.
        GSavedDC saved(memory);
        image->draw(saved, 0, 0);
    }
    // A bitmap can be selected into only one DC at a time, so it has to leave this one before
    // paint selects it into its own.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

bool GBoardWindow::build(i32 note, i32 octave, i32 count) {
    // The count is held between 1 and MaxOctaves, so octaves - 1 is a valid octave in the code
    // below.
    octaves = std::max(1, std::min<i32>(count, MaxOctaves));
    if (!GUserImage::create((i64)octaves * OctaveWidth, 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_CLIPSIBLINGS,
                WS_EX_CLIENTEDGE))
        return false;
    SetWindowPos(hwnd, nullptr, 0, 0, OctaveWidth, KeyRowsHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    markedNote = note;
    markedOctave = octave;
    GScrollRange h = horizontal, v = vertical;
    h.setPosition((i64)std::max(0, std::min(octave, octaves - 1)) * OctaveWidth);
    setScrollState(h, v);
    hover = new GBoardHover(this);
    if (!defaultListener && keyboardVoiceMaker()) defaultListener = keyboardVoiceMaker()();
    // A listener set before the build is kept.
    if (!listener) listener = defaultListener;
    refresh(true);
    return true;
}

GBoardWindow* GBoardWindow::create(GLayoutBuilder& builder, i32 note, i32 octave, i32 count, const char* code) {
    GBoardWindow* board = new GBoardWindow(builder.owner);
    // A failed board is deleted here and has not been added to the builder; the caller gets null.
    if (!board->build(note, octave, count)) {
        delete board;
        return nullptr;
    }
    builder.add(board, code);
    return board;
}

void GBoardWindow::setListener(GKeyListener* l) { listener = l ? l : defaultListener; }

void GBoardWindow::markFrequency(f64 hz) {
    if (hz >= 0) {
        NoteOctave k = frequencyToNote(hz);
        markedNote = k.note;
        markedOctave = k.octave;
    } else {
        // Note 12 stands for no key: paint and onLayoutEvent both skip it. Negative numbers end
        // here, and so does a NaN, which fails the comparison.
        markedNote = markedOctave = 12;
    }
    refresh(true);
}

// A period of 2 ms gives 500 Hz. Values up to 1e-10 are passed on undivided, which avoids a
// division by zero and lets a negative period clear the mark.
void GBoardWindow::markPeriod(f64 ms) { markFrequency(ms > 1e-10 ? 1000.0 / ms : ms); }

bool GBoardWindow::pressKey(i32 note, i32 octave) {
    // The unsigned cast rejects negative notes too, such as the -1 that hoverNote holds away from
    // the keys.
    if ((u32)note > 11 || octave < 0 || octave >= octaves) return false;
    markedNote = note;
    markedOctave = octave;
    invalidate();
    // With the sound off the key is still marked and the call still succeeds.
    if (keyboardSoundOn() && listener) listener->noteOn(note, octave, 100);
    markDirty(0);
    return true;
}

void GBoardWindow::refresh(bool centre) {
    hoverNote = hoverOctave = -1;
    // An octave outside the board falls back to 4, or to the last one on a shorter board.
    if (markedOctave < 0 || markedOctave >= octaves) markedOctave = std::min(4, octaves - 1);
    if (centre && hwnd) {
        RECT client;
        GetClientRect(hwnd, &client);
        GScrollRange h = horizontal, v = vertical;
        // The caret with it: a later change of the page keeps the caret in view.
        h.setPosition(std::max<i64>(0, (i64)(markedOctave - client.right / OctaveWidth / 2) * OctaveWidth));
        setScrollState(h, v);
    }
    if (hwnd) invalidate();
}

void GBoardWindow::keyAt(i32 x, i32 y, i32* note, i32* octave) {
    *note = *octave = -1;
    RECT client{0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &client);
    // Points outside the client area hit no key, even where the scrolled keyboard would continue.
    if (!rectContainsPoint(client, x, y)) return;
    const i64 xs = x + horizontal.origin, ys = y;
    if (ys < 0 || ys >= KeyRowsHeight || xs < 0 || xs >= (i64)octaves * OctaveWidth) return;
    const i32 o = (i32)(xs / OctaveWidth), r = (i32)(xs - (i64)o * OctaveWidth);
    // At 20 pixels into the octave the upper table stops at 20 < 24, note 1, while the lower one
    // passes two entries of 19 and stops at 20 < 38, note 2. The zero-width black keys can
    // therefore not be hit in the lower rows.
    const i32* bound = ys < BlackKeyHeight ? upperKeyBounds : lowerKeyBounds;
    for (i32 k = 0; k < 12; ++k)
        if (r < bound[k + 1]) {
            *note = k;
            *octave = o;
            return;
        }
}

void GBoardWindow::hoverAt(i32 x, i32 y) {
    i32 note, octave;
    keyAt(x, y, &note, &octave);
    // Moves within one key cause no repaint.
    if (note == hoverNote && octave == hoverOctave) return;
    hoverNote = note;
    hoverOctave = octave;
    invalidate();
}

void GBoardWindow::endHover() {
    // Leaving the board also stops a note whose mouse button is still held.
    if (listener) listener->noteOff();
    hoverNote = hoverOctave = -1;
    invalidate();
}

RECT GBoardWindow::soundSwitchRect() {
    RECT client{0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &client);
    // Sits in the bottom left corner of the client area and does not scroll. Painting and the
    // click test both take it from here.
    return RECT{1, client.bottom - 19, 1 + SoundSwitchSize, client.bottom - 1};
}

i32 GBoardWindow::nameRowHeight() {
    return std::max<i32>(20, getUiFontMetrics(getMessageFont()).cy);
}

void GBoardWindow::getPreferredSize(i32* width, i32* height) {
    i32 widest = OctaveWidth;
    for (i32 o = 0; o < octaves; ++o) widest = std::max<i32>(widest, textExtent(getMessageFont(), octaveName(o)).cx);
    RECT frame{0, 0, 0, 0};
    // AdjustWindowRectEx does not count scroll bars, so the height of the horizontal one is added
    // separately. Starting from an empty rectangle, the result's width and height are the borders
    // alone.
    if (hwnd) AdjustWindowRectEx(&frame, (DWORD)GetWindowLongA(hwnd, GWL_STYLE) & ~WS_HSCROLL, FALSE,
                                 (DWORD)GetWindowLongA(hwnd, GWL_EXSTYLE));
    const i32 bar = hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    *width = widest + (frame.right - frame.left);
    *height = KeyRowsHeight + nameRowHeight() + (frame.bottom - frame.top) + bar + 4;
}

void GBoardWindow::sendUp(u32 code, intptr_t value) {
    GControlNotification n;
    n.source = this;
    n.code = code;
    n.value = value;
    notifyUp(this, &n);
}

void GBoardWindow::onLayoutEvent(u32 kind) {
    // The value joins both parts: note 9 in octave 4 is sent as 9 + 48 = 57.
    if (kind == 0 && markedNote >= 0 && markedNote < 12) sendUp(BoardKeyPressed, markedNote + 12 * markedOctave);
}

i32 GBoardWindow::handleKey(GInputEvent* e) {
    if (e->mouse) return 0;
    const u32 mods = e->modifiers & (ModShift | ModCtrl | ModAlt);
    if (e->kind == KeyDown && mods == 0) {
        i32 octave = markedOctave;
        switch (e->key) {
        case VK_LEFT: octave = std::max(0, markedOctave - 1); break;
        case VK_RIGHT: octave = std::min(octaves - 1, markedOctave + 1); break;
        case VK_HOME: octave = 0; break;
        case VK_END: octave = octaves - 1; break;
        // A value of -1 means that the key does not navigate and may still be a note letter.
        default: octave = -1; break;
        }
        if (octave >= 0) {
            // Moves the mark to the same note in another octave without sounding it.
            markedOctave = octave;
            refresh(true);
            return 2;
        }
    }
    // The range test comes before isalnum, which is defined only for small character values.
    if ((e->kind == KeyDown || e->kind == KeyUp) && (mods & ~(u32)ModShift) == 0 && e->key < 128 && isalnum((int)e->key)) {
        const char typed = (char)toupper((int)e->key);
        i32 note = -1;
        for (i32 k = 0; k < 12 && note < 0; ++k) {
            const char c = singleLetterName(k);
            if (c && toupper((unsigned char)c) == typed) note = k;
        }
        if (note >= 0) {
            if (e->kind == KeyUp) {
                // Only the key pressed last stops the sound: after C down, E down, C up, the E
                // goes on.
                if (pressedChar == (u8)typed) {
                    if (listener) listener->noteOff();
                    pressedChar = 0;
                }
                return 2;
            }
            // Auto-repeat of a held key must not strike the note again.
            if (e->repeat && pressedChar == (u8)typed) return 2;
            i32 octave = markedOctave;
            if (mods & ModShift) {
                // Shift raises the note by a semitone, so note 11 wraps to 0 of the next octave.
                // Past the last octave pressKey refuses, and the key still counts as handled.
                if (++note == 12) {
                    note = 0;
                    ++octave;
                }
            }
            if (pressKey(note, octave)) pressedChar = (u8)typed;
            return 2;
        }
    }
    return GUserImage::handleKey(e);
}

bool GBoardWindow::handleMouse(GInputEvent* e) {
    GUserImage::handleMouse(e);
    if (e->button != ButtonLeft || !hwnd || !IsWindowEnabled(hwnd)) return false;
    // The second press of a quick pair arrives as a double click and has to play as well.
    if (e->action == MousePress || e->action == MouseDoubleClick) {
        // Brings the hovered key up to the point of the press, since pressKey takes it from there.
        // The sound switch is tried only when no key lies under the point.
        hoverAt(e->x, e->y);
        if (!pressKey(hoverNote, hoverOctave) && rectContainsPoint(soundSwitchRect(), e->x, e->y)) {
            u8& flag = *keyboardSoundFlag();
            flag = !flag;
            RECT r = soundSwitchRect();
            InvalidateRect(hwnd, &r, FALSE);
            if (listener) listener->allOff(flag != 0);
        }
        return true;
    }
    if (e->action == MouseRelease) {
        if (listener) listener->noteOff();
        pressedChar = 0;
        return true;
    }
    return false;
}

bool GBoardWindow::onFocus(bool gained, HWND other) {
    // The release of a held key would go to the window that has the focus now, so the note is
    // stopped here.
    if (!gained) {
        if (listener) listener->noteOff();
        pressedChar = 0;
    }
    return GUserImage::onFocus(gained, other);
}

// The outline of the key's area, `inset` pixels inside it.
void GBoardWindow::paintOutline(HDC dc, i32 x, i32 note, i32 inset) {
    const i32 i = inset;
    // The largest outline is a white key with a notch on both sides: eight corners plus the
    // closing point.
    POINT p[9];
    i32 n = 0;
    // The right edges are the last pixels inside the key, one less than the next bound.
    const i32 ul = x + upperKeyBounds[note], ur = x + upperKeyBounds[note + 1] - 1;
    if (isBlackKey(note)) {
        const i32 bottom = BlackKeyHeight - 1 - i;
        p[n++] = {ul + i, i};
        p[n++] = {ur - i, i};
        p[n++] = {ur - i, bottom};
        p[n++] = {ul + i, bottom};
    } else {
        const i32 ll = x + lowerKeyBounds[note], lr = x + lowerKeyBounds[note + 1] - 1;
        const i32 bottom = KeyRowsHeight - 2 - i, notch = BlackKeyHeight + i;
        p[n++] = {ul + i, i};
        p[n++] = {ur - i, i};
        // Where the upper and lower edges agree, as on the right of note 4 (both 56), the side
        // runs straight down; otherwise it steps out below the black key.
        p[n++] = {ur - i, lr == ur ? bottom : notch};
        if (lr != ur) p[n++] = {lr - i, notch};
        p[n++] = {lr - i, bottom};
        p[n++] = {ll + i, bottom};
        if (ll != ul) {
            p[n++] = {ll + i, notch};
            p[n++] = {ul + i, notch};
        }
    }
    p[n] = p[0];
    Polyline(dc, p, n + 1);
}

void GBoardWindow::paintSoundSwitch(HDC dc) {
    const RECT r = soundSwitchRect();
    GSavedDC saved(dc);
    HBRUSH face = CreateSolidBrush(toolkitColors.background);
    FillRect(dc, &r, face);
    DeleteObject(face);
    saved.selectPen(toolkitColors.text);
    // A speaker: its box and cone.
    const i32 x = r.left, y = r.top;
    POINT speaker[] = {{x + 3, y + 7}, {x + 6, y + 7}, {x + 10, y + 3}, {x + 10, y + 14}, {x + 6, y + 10}, {x + 3, y + 10}, {x + 3, y + 7}};
    Polyline(dc, speaker, 7);
    // Sound on is drawn as three short strokes, sound off as a cross.
    if (keyboardSoundOn()) {
        MoveToEx(dc, x + 12, y + 6, nullptr);
        LineTo(dc, x + 14, y + 4);
        MoveToEx(dc, x + 12, y + 11, nullptr);
        LineTo(dc, x + 14, y + 13);
        MoveToEx(dc, x + 13, y + 8, nullptr);
        LineTo(dc, x + 16, y + 8);
    } else {
        MoveToEx(dc, x + 12, y + 5, nullptr);
        LineTo(dc, x + 17, y + 12);
        MoveToEx(dc, x + 16, y + 5, nullptr);
        LineTo(dc, x + 11, y + 12);
    }
    FrameRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
}

void GBoardWindow::paint(HDC dc, const RECT&, bool) {
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH back = CreateSolidBrush(toolkitColors.background);
    FillRect(dc, &client, back);
    DeleteObject(back);
    GSavedDC saved(dc);
    HDC strip = nullptr;
    HGDIOBJ stripOld = nullptr;
    // Without the strip the marks and names are still drawn, on the plain background.
    if (prepareOctaveStrip(dc)) {
        strip = CreateCompatibleDC(dc);
        stripOld = SelectObject(strip, octaveStrip);
    }
    const i32 rowTop = KeyRowsHeight, rowBottom = rowTop + nameRowHeight();
    // The first octave may be partly scrolled out: an origin of one and a half octaves gives
    // octave 1, drawn half an octave left of the edge.
    const i32 firstOctave = (i32)(horizontal.origin / OctaveWidth);
    SelectObject(dc, getMessageFont()->font);
    SetBkMode(dc, TRANSPARENT);
    for (i32 o = std::max(0, firstOctave); o < octaves; ++o) {
        const i32 x = (i32)((i64)o * OctaveWidth - horizontal.origin);
        if (x >= client.right) break;
        if (strip) BitBlt(dc, x, 0, stripWidth, stripHeight, strip, 0, 0, SRCCOPY);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        if (o == markedOctave && markedNote >= 0 && markedNote < 12) {
            saved.selectPen(toolkitColors.selection);
            // Three nested outlines give the marked key a border three pixels thick; the hover
            // outline comes later and covers the outermost.
            for (i32 inset = 0; inset < 3; ++inset) paintOutline(dc, x, markedNote, inset);
        }
        if (o == hoverOctave && hoverNote >= 0) {
            saved.selectPen(sysColor(COLOR_HOTLIGHT));
            paintOutline(dc, x, hoverNote, 0);
        }
        for (i32 k = 0; k < 12; ++k) {
            const char c = singleLetterName(k);
            if (!c) continue;
            const char text[2] = {c, 0};
            const bool black = isBlackKey(k);
            // Black keys are labelled over their upper width, white keys below the black ones,
            // where they have their full width.
            RECT label = black ? RECT{x + upperKeyBounds[k], 0, x + upperKeyBounds[k + 1], BlackKeyHeight}
                               : RECT{x + lowerKeyBounds[k], BlackKeyHeight, x + lowerKeyBounds[k + 1], KeyRowsHeight};
            SetTextColor(dc, black ? toolkitColors.window : toolkitColors.text);
            drawWholeLabel(dc, text, 1, label, client);
        }
        const char* name = o < MaxOctaves ? octaveName(o) : "";
        RECT nameRect{x, rowTop, x + OctaveWidth, rowBottom};
        SetTextColor(dc, toolkitColors.text);
        drawWholeLabel(dc, name, (i32)strlen(name), nameRect, client);
    }
    if (strip) {
        // The strip must leave the DC before that is deleted, as it is kept for the next paint.
        SelectObject(strip, stripOld);
        DeleteDC(strip);
    }
    paintSoundSwitch(dc);
    if (GetFocus() == hwnd) {
        RECT focus = client;
        InflateRect(&focus, -1, -1);
        SetTextColor(dc, toolkitColors.text);
        SetBkColor(dc, toolkitColors.background);
        DrawFocusRect(dc, &focus);
    }
}

// ---- the sort table ----

namespace {

// The sorted array holds pointers to records, so each element is dereferenced twice.
const BoardSortRecord& recordAt(const void* element) { return **static_cast<const BoardSortRecord* const*>(element); }

// Ordered comparisons only: an unordered pair of numbers counts as equal.
template <class T>
int order(T a, T b) {
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

// Bytes over the shorter length, then the longer text is greater.
int textOrder(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    size_t la = strlen(a), lb = strlen(b);
    // With "ab" and "abc" the first two bytes agree and the lengths decide, giving -1. A null text
    // sorts as an empty one.
    int c = memcmp(a, b, la < lb ? la : lb);
    if (c) return c < 0 ? -1 : 1;
    return order(la, lb);
}

int flagOrder(const BoardSortRecord& a, const BoardSortRecord& b) {
    // The second flag matters only when the first ones agree; a clear flag comes before a set one.
    int first = order(a.firstFlag != 0, b.firstFlag != 0);
    return first ? first : order(a.secondFlag != 0, b.secondFlag != 0);
}

int byKey(int key, const BoardSortRecord& a, const BoardSortRecord& b) {
    switch (key) {
    case 0: return order(a.firstNumber, b.firstNumber);
    case 1: return order(a.firstInteger, b.firstInteger);
    case 2: return order(a.secondInteger, b.secondInteger);
    case 3: return order(a.secondNumber, b.secondNumber);
    case 4: return textOrder(a.text, b.text);
    case 5: return order(a.value, b.value);
    // Key 6 of the table below ends here.
    default: return flagOrder(a, b);
    }
}

template <int Key>
int ascending(const void* a, const void* b) { return byKey(Key, recordAt(a), recordAt(b)); }
// Swaps the records instead of negating the result, so ties stay 0 in both directions.
template <int Key>
int descending(const void* a, const void* b) { return byKey(Key, recordAt(b), recordAt(a)); }

}  // namespace

// The index is twice the key, plus one for descending: key 4 descending is entry 9. Callers depend
// on this order.
const BoardComparator boardComparators[14] = {
    ascending<0>, descending<0>, ascending<1>, descending<1>, ascending<2>, descending<2>, ascending<3>,
    descending<3>, ascending<4>, descending<4>, ascending<5>, descending<5>, ascending<6>, descending<6>,
};
