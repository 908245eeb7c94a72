// The spectrum tab as a user works it in a real main window, on a spectrum made by the Editor's FFT:
// its tool-bar buttons, View menu and zoom keys reach the pane and show their states, the note and
// octave choices of the options name what the table and the ruler then show, its dialogs open over
// the main window, the pointer's crosshair leaves nothing behind, also when the pointer leaves the
// window, numbers keep their exponents in the table and the Harmonic dialog, the marker stands at
// its harmonic whichever curves are shown, Go to Strongest Harmonic chooses its row, zoom mode ends
// as its hint says, and every button shows, the Editor's too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/amp_dialog.h"
#include "app/effect_dialogs.h"
#include "app/harmonic_dialog.h"
#include "app/options_dialog.h"
#include "app/pane_color_groups.h"
#include "app/pitch_dialogs.h"
#include "app/program_texts.h"
#include "editor/record_dialogs.h"
#include "gui/controls/combo.h"
#include "gui/controls/combo_items.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/number_validator.h"
#include "gui/controls/notes.h"
#include "gui/controls/status_line.h"
#include "gui/controls/tool_bar.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/dialogs/quick_pick_dialog.h"
#include "gui/input/input_event.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/window_procedure.h"
#include "gui/menus/menu.h"
#include "gui/paint/colors.h"
#include "gui/paint/fonts.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"
#include "gui/views/graph_axis.h"
#include "gui/views/table.h"
#include "gui/views/tree_table.h"
#include "mm/mm_settings.h"
#include "spectrum/harmonic_job_dialogs.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_pane_items.h"
#include "spectrum/harmonic_randomize_dialog.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/input_fixture.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/shell/menu_keys.h"

namespace {

// The pointer moved to a screen point by the X server, as a user's mouse moves it: the program
// hears only what the server tells the windows the pointer crosses.
bool warpPointer(const TempDir& dir, POINT at) {
    const std::string script = dir.file("warp.py");
    FILE* f = fopen(script.c_str(), "wb");
    if (!f) return false;
    fputs("import ctypes, sys\n"
          "x = ctypes.CDLL('libX11.so.6')\n"
          "x.XOpenDisplay.restype = ctypes.c_void_p\n"
          "x.XDefaultRootWindow.restype = ctypes.c_ulong\n"
          "x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]\n"
          "x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,\n"
          "                           ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]\n"
          "x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]\n"
          "x.XCloseDisplay.argtypes = [ctypes.c_void_p]\n"
          "d = x.XOpenDisplay(None)\n"
          "if not d: sys.exit(1)\n"
          "x.XWarpPointer(d, 0, x.XDefaultRootWindow(d), 0, 0, 0, 0, int(sys.argv[1]), int(sys.argv[2]))\n"
          "x.XSync(d, 0)\n"
          "x.XCloseDisplay(d)\n",
          f);
    fclose(f);
    return runUnixTool("python3 '" + unixPath(script) + "' " + std::to_string(at.x) + " " + std::to_string(at.y)) == 0;
}

BOOL CALLBACK addToolBar(HWND child, LPARAM list) {
    if (auto* bar = dynamic_cast<GToolBar*>(windowFromHandle(child)))
        if (IsWindowVisible(child)) reinterpret_cast<std::vector<GToolBar*>*>(list)->push_back(bar);
    return TRUE;
}

// The tool bars the main window shows.
std::vector<GToolBar*> toolBarsOf(HWND main) {
    std::vector<GToolBar*> bars;
    EnumChildWindows(main, addToolBar, (LPARAM)&bars);
    return bars;
}

struct Button {
    GToolBar* bar = nullptr;
    ToolBarButton* button = nullptr;
};
Button buttonOf(HWND main, i32 id) {
    for (GToolBar* bar : toolBarsOf(main))
        for (ToolBarButton* b : bar->buttons)
            if (b->id == id) return {bar, b};
    return {};
}

// Words of a text, split at blanks, commas and brackets.
std::vector<std::string> wordsOf(const std::string& text) {
    std::string spaced = text;
    for (char& c : spaced)
        if (c == ',' || c == '(' || c == ')') c = ' ';
    std::istringstream in(spaced);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}
// The index of the word, or -1.
i32 wordIndex(const std::vector<std::string>& words, const std::string& word) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return (i32)i;
    return -1;
}

// The pane's picture as it paints it without a crosshair, then with one at the point when given.
std::string paintedPixels(SpectPane* pane, const POINT* cross = nullptr) {
    RECT client;
    GetClientRect(pane->hwnd, &client);
    DibCanvas canvas(client.right, client.bottom);
    pane->GGraph::paint(canvas.dc(), client, true);
    if (cross) {
        GSavedDC dc(canvas.dc());
        pane->drawCrossHair(dc, cross->x, cross->y, pane->overtoneStep(cross->x));
    }
    return canvasPixels(canvas);
}

// Whether the note ruler, as the pane shows it, draws the text as the label of the note number:
// the pixels of the text's box where the ruler puts it are those of the text drawn alone in the
// ruler's font and colour, but in the columns that semitone ticks cross.
bool rulerShows(SpectPane* pane, i32 number, const std::string& text) {
    const NoteRuler* ruler = pane->noteRuler();
    const RECT plot = plotAreaRect(*pane);
    auto xOf = [&](i32 n) { return graphClamp(std::floor(noteToFrequency(n) * ruler->scaleX + ruler->pixelX)); };
    const i32 row = number % 4, h = ruler->rowHeight;
    const bool below = ruler->dock() == GraphDockBottom;
    const i32 left = xOf(number) + 2;
    const i32 top = below ? plot.bottom + pane->vertical.trailingInset - pane->border - (row + 1) * h
                          : pane->border + row * h;
    HDC screen = GetDC(pane->hwnd);
    HGDIOBJ font = SelectObject(screen, getMessageFont()->font);
    const SIZE size = graphTextExtent(text.c_str(), screen);
    SelectObject(screen, font);
    if (left < plot.left || left + size.cx > plot.right || size.cx <= 0) {
        ReleaseDC(pane->hwnd, screen);
        ADD_FAILURE() << "the label of " << number << " lies outside the ruler at " << left;
        return false;
    }
    DibCanvas shown(size.cx, h), alone(size.cx, h, toolkitColors.background);
    BitBlt(shown.dc(), 0, 0, size.cx, h, screen, left, top, SRCCOPY);
    ReleaseDC(pane->hwnd, screen);
    font = SelectObject(alone.dc(), getMessageFont()->font);
    SetTextColor(alone.dc(), ruler->textColor);
    SetBkMode(alone.dc(), TRANSPARENT);
    WideTextBuffer wide(text.c_str());
    TextOutW(alone.dc(), 0, 0, wide.text(), wide.length());
    SelectObject(alone.dc(), font);
    std::vector<bool> ticked((size_t)size.cx, false);
    for (i32 n = number - 24; n <= number + 24; ++n)
        if (xOf(n) >= left && xOf(n) < left + size.cx) ticked[(size_t)(xOf(n) - left)] = true;
    for (i32 x = 0; x < size.cx; ++x)
        for (i32 y = 0; y < h && !ticked[(size_t)x]; ++y)
            if (shown.pixel(x, y) != alone.pixel(x, y)) return false;
    return alone.countOther(toolkitColors.background) > 0;
}

// Pixels of the colour in a column of the plot.
i32 pixelsInColumn(const DibCanvas& canvas, const RECT& plot, i32 x, COLORREF colour) {
    i32 n = 0;
    for (i32 y = plot.top; y < plot.bottom; ++y) n += canvas.pixel(x, y) == colour;
    return n;
}

// The columns of the plot in which most pixels have the colour.
std::vector<i32> columnsOfColour(const DibCanvas& canvas, const RECT& plot, COLORREF colour) {
    std::vector<i32> columns;
    for (i32 x = plot.left; x < plot.right; ++x)
        if (pixelsInColumn(canvas, plot, x, colour) * 4 > (plot.bottom - plot.top) * 3) columns.push_back(x);
    return columns;
}

// The text of an edit line and whether the line shows it whole: its first character at the left of
// the field's text area and its last one ending inside it.
bool fieldShowsWhole(HWND edit, std::string* text) {
    char buffer[256] = {};
    GetWindowTextA(edit, buffer, sizeof buffer);
    *text = buffer;
    if (text->empty()) return false;
    RECT area;
    SendMessageA(edit, EM_GETRECT, 0, (LPARAM)&area);
    const LRESULT first = SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
    const LRESULT last = SendMessageA(edit, EM_POSFROMCHAR, text->size() - 1, 0);
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0));
    const SIZE end = graphTextExtent(text->substr(text->size() - 1).c_str(), dc);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    return (i16)LOWORD(first) >= area.left && (i16)LOWORD(last) + end.cx <= area.right;
}
}  // namespace

class SpectrumPageTest : public MainWindowKeysTest {
protected:
    // The spectrum tab of a square wave's FFT in a main window of the program's default size away
    // from the screen's corner, active; null when a step fails.
    SpectrumWindow* openSpectrum() {
        SpectrumWindow* spectrum = spectrumOfASquare();
        if (!spectrum) return nullptr;
        SetWindowPos(w->hwnd, HWND_TOPMOST, 120, 90, 800, 600, SWP_SHOWWINDOW);
        activate(spectrum->pane);
        pumpUntil([] { return false; }, 300);
        return spectrum;
    }
    // The display settings as they come: amplitude as strokes, phase as points but hidden, the
    // numbers, the note ruler and the frequency ruler; applied to the panes.
    SpectrumPaneSettings& factoryDisplay() {
        SpectrumPaneSettings& s = appSettings.Spectrum.Pane;
        s.drawFlags = PaneNumbers | PaneNotes | PaneAmplitudeShown | PaneRulerShown;
        s.funcFlagsAmp = CurveStems;
        s.funcFlagsPhase = CurveMarkers;
        applyDrawFlagsToAllPanes();
        return s;
    }
    // The strongest row within 20 Hz of a frequency (the square's odd harmonics: 300, 900, 1500 Hz...).
    static u64 strongestNear(SpectrumWindow* spectrum, double hz) {
        const HarmonicArray& list = spectrum->list;
        u64 best = 0;
        for (u32 i = 0; i < list.count; ++i)
            if (std::fabs(list[i].frequency - hz) < 20 &&
                (std::fabs(list[(u32)best].frequency - hz) >= 20 || list[i].amplitude > list[(u32)best].amplitude))
                best = i;
        return best;
    }
    // Clicks the tool-bar button of the id; false when the main window shows none.
    bool clickTool(i32 id) {
        Button b = buttonOf(w->hwnd, id);
        if (!b.bar) return false;
        const RECT& r = b.button->rect;
        clickAt(b.bar->hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return true;
    }
    // Whether the button shows itself checked once the states have caught up.
    bool showsChecked(i32 id, bool checked) {
        return pumpUntil([&] {
            Button b = buttonOf(w->hwnd, id);
            return b.button && ((b.button->style & ButtonChecked) != 0) == checked;
        });
    }
    bool showsDisabled(i32 id, bool disabled) {
        return pumpUntil([&] {
            Button b = buttonOf(w->hwnd, id);
            return b.button && ((b.button->style & ButtonDisabled) != 0) == disabled;
        });
    }
};

// Every button of the page's bars lies inside its bar and the window at the default size, and no bar
// covers another.
TEST_F(SpectrumPageTest, EveryToolBarButtonShowsAtTheDefaultSize) {
    // The spectrum's tab, then the Editor's: every button of the bars shown by default lies inside
    // the window of the default size.
    const struct {
        const char* page;
        std::vector<i32> ids;  // among them the last of each row
        u32 least;
    } pages[] = {
        {"spectrum", {170, 172, 171, 173, 169, 174, 175, 177, 426, 427, 440, 539, 540, 541, 542}, 30},
        {"editor", {112, 425, 580, 201, 613, 424, 615, 569, 624, 177}, 60},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        if (strcmp(page.page, "editor") == 0) {
            const std::string path = dir.file("bars.wav");
            ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine 300"));
            EditorWindow* editor = openSound(path);
            ASSERT_NE(nullptr, editor);
            SetWindowPos(w->hwnd, HWND_TOPMOST, 120, 90, 800, 600, SWP_SHOWWINDOW);
            activate(editor->pane);
            pumpUntil([] { return false; }, 300);
        } else {
            ASSERT_NE(nullptr, openSpectrum());
        }
        RECT client;
        GetClientRect(w->hwnd, &client);
        u32 shown = 0;
        const std::vector<GToolBar*> bars = toolBarsOf(w->hwnd);
        for (GToolBar* bar : bars) {
            RECT own;
            GetClientRect(bar->hwnd, &own);
            for (ToolBarButton* b : bar->buttons) {
                if (b->id == -1) continue;
                RECT r = b->rect;
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= own.right && r.bottom <= own.bottom && r.right > r.left)
                    << bar->name << " " << b->id << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom
                    << " in its bar of " << own.right << " x " << own.bottom;
                MapWindowPoints(bar->hwnd, w->hwnd, (POINT*)&r, 2);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << bar->name << " " << b->id << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
                ++shown;
            }
        }
        // No bar covers another.
        for (size_t i = 0; i < bars.size(); ++i)
            for (size_t k = i + 1; k < bars.size(); ++k) {
                RECT a, b, common;
                GetWindowRect(bars[i]->hwnd, &a);
                GetWindowRect(bars[k]->hwnd, &b);
                EXPECT_FALSE(IntersectRect(&common, &a, &b))
                    << bars[i]->name << " " << a.left << "," << a.top << " " << a.right << "," << a.bottom << " and "
                    << bars[k]->name << " " << b.left << "," << b.top << " " << b.right << "," << b.bottom;
            }
        for (i32 id : page.ids) EXPECT_NE(nullptr, buttonOf(w->hwnd, id).button) << id;
        EXPECT_GT(shown, page.least);
    }
}

// The seven display buttons change what the pane draws (the overtone lines what the crosshair
// draws) and show themselves checked as the pane draws; the seven scale buttons change the scale
// and the zoom line; the zoom mode button shows its mode.
TEST_F(SpectrumPageTest, TheDisplayAndScaleButtonsWorkThePaneAndShowTheirStates) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    SpectrumPaneSettings& s = factoryDisplay();
    const struct {
        i32 id;
        std::vector<std::pair<i32, bool>> shows;  // buttons and their checked state after the click
        bool drawn;                                 // the pane's pixels change
    } steps[] = {
        {426, {{426, false}}, true},
        {426, {{426, true}}, true},
        {427, {{427, true}}, true},
        {541, {{541, true}, {542, false}}, true},
        {542, {{542, true}, {541, false}}, true},
        {540, {{540, true}, {539, false}}, true},
        {539, {{539, true}, {540, false}}, true},
        {427, {{427, false}}, true},
        {440, {{440, true}}, false},
        {440, {{440, false}}, false},
    };
    EXPECT_TRUE(showsChecked(426, true));
    EXPECT_TRUE(showsChecked(539, true));
    EXPECT_TRUE(showsChecked(427, false));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        const std::string before = windowPixels(pane->hwnd);
        const u32 flags = s.drawFlags;
        ASSERT_TRUE(clickTool(step.id));
        if (step.drawn) EXPECT_TRUE(pumpUntil([&] { return windowPixels(pane->hwnd) != before; }));
        else EXPECT_TRUE(pumpUntil([&] { return s.drawFlags != flags; }));
        for (const auto& shown : step.shows) EXPECT_TRUE(showsChecked(shown.first, shown.second)) << shown.first;
    }

    // Scales: each button moves its scale the way it says, and the zoom line follows.
    GStatusLine* zoom = spectrum->zoomLine;
    auto zoomText = [&] { return std::string(zoom->field(0)->text ? zoom->field(0)->text : ""); };
    EXPECT_TRUE(showsDisabled(169, pane->scaleX == pane->normalScaleX && pane->scaleY == pane->normalScaleY));
    const struct {
        i32 id;
        bool (*moved)(double beforeX, double beforeY, double x, double y);
    } scales[] = {
        {170, [](double, double by, double, double y) { return y > by; }},
        {172, [](double, double by, double, double y) { return y < by; }},
        {171, [](double bx, double, double x, double) { return x > bx; }},
        {173, [](double bx, double, double x, double) { return x < bx; }},
        {171, [](double bx, double, double x, double) { return x > bx; }},
        {169, [](double, double, double, double) { return true; }},
        {174, [](double bx, double, double x, double) { return x != bx; }},
        {175, [](double, double by, double, double y) { return y != by; }},
    };
    for (const auto& step : scales) {
        SCOPED_TRACE(step.id);
        const double x = pane->scaleX, y = pane->scaleY;
        const std::string line = zoomText();
        ASSERT_TRUE(showsDisabled(step.id, false));
        ASSERT_TRUE(clickTool(step.id));
        EXPECT_TRUE(pumpUntil([&] { return step.moved(x, y, pane->scaleX, pane->scaleY) && (x != pane->scaleX || y != pane->scaleY); }))
            << pane->scaleX << " " << pane->scaleY;
        EXPECT_TRUE(pumpUntil([&] { return zoomText() != line; })) << line;
        if (step.id == 169) {
            EXPECT_EQ(pane->normalScaleX, pane->scaleX);
            EXPECT_EQ(pane->normalScaleY, pane->scaleY);
            EXPECT_TRUE(showsDisabled(169, true));
        }
    }
    EXPECT_TRUE(showsChecked(177, false));
    ASSERT_TRUE(clickTool(177));
    EXPECT_TRUE(pumpUntil([&] { return pane->zoomMode(); }));
    EXPECT_TRUE(showsChecked(177, true));
    ASSERT_TRUE(clickTool(177));
    EXPECT_TRUE(pumpUntil([&] { return !pane->zoomMode(); }));
    EXPECT_TRUE(showsChecked(177, false));
}

// Every item of the View menu is enabled and checked as the pane draws, its two submenus too; worked
// from the menu bar with the keys each changes the picture (the overtone lines the crosshair's), and
// the menu then shows the new check; a Scale item changes the scale and the zoom line.
TEST_F(SpectrumPageTest, TheViewMenuWorksThePaneAndShowsItsChecks) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    SpectrumPaneSettings& s = factoryDisplay();
    HMENU bar = GetMenu(w->hwnd);
    ASSERT_NE(nullptr, bar);
    // The View menu: the one that holds the amplitude item.
    HMENU view = nullptr;
    i32 viewIndex = -1;
    for (i32 m = 0; m < GetMenuItemCount(bar) && !view; ++m)
        for (i32 k = 0; k < GetMenuItemCount(GetSubMenu(bar, m)); ++k)
            if (GetMenuItemID(GetSubMenu(bar, m), k) == 426) view = GetSubMenu(bar, m), viewIndex = m;
    ASSERT_NE(nullptr, view);
    auto stateOf = [&](u32 id) {
        SendMessageA(w->hwnd, WM_INITMENUPOPUP, (WPARAM)view, viewIndex);
        return GetMenuState(view, id, MF_BYCOMMAND);
    };
    for (u32 id : {426u, 427u, 323u, 325u, 326u, 559u, 560u, 440u, 539u, 540u, 541u, 542u})
        EXPECT_FALSE(stateOf(id) & MF_GRAYED) << id;
    // The two submenus, the Scale menu and the tool-bar menu, by their place.
    for (i32 id : {179, 180}) {
        i32 at = -1;
        for (i32 k = 0; k < GetMenuItemCount(view); ++k)
            if (menuItemCommandId(view, k) == id) at = k;
        ASSERT_GE(at, 0) << id;
        stateOf(426);
        EXPECT_FALSE(GetMenuState(view, (UINT)at, MF_BYPOSITION) & MF_GRAYED) << id;
        EXPECT_NE(nullptr, GetSubMenu(view, at)) << id;
    }
    const struct {
        u32 id;
        bool checked;  // after the item
    } steps[] = {
        {426, false}, {426, true}, {427, true},  {323, true},  {323, false}, {325, false}, {325, true},
        {326, false}, {326, true}, {559, false}, {559, true},  {541, true},  {542, true},  {540, true},
        {539, true},  {427, false},
    };
    // Picks the item with the keys, as a user does from the menu bar.
    auto pick = [&](u32 id) {
        std::vector<UINT> path;
        if (!menuKeys(bar, id, &path)) return false;
        PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        pressLater(w->hwnd, path);
        return true;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        EXPECT_EQ(!step.checked, (stateOf(step.id) & MF_CHECKED) != 0);
        const std::string before = windowPixels(pane->hwnd);
        const u32 flags = s.drawFlags, amp = s.funcFlagsAmp, phase = s.funcFlagsPhase;
        ASSERT_TRUE(pick(step.id));
        ASSERT_TRUE(pumpUntil([&] { return s.drawFlags != flags || s.funcFlagsAmp != amp || s.funcFlagsPhase != phase; }));
        EXPECT_TRUE(pumpUntil([&] { return windowPixels(pane->hwnd) != before; }));
        EXPECT_EQ(step.checked, (stateOf(step.id) & MF_CHECKED) != 0);
    }
    // The ruler to the other edge moves the frequency ruler's numbers.
    std::string before = windowPixels(pane->hwnd);
    ASSERT_TRUE(pick(560));
    EXPECT_TRUE(pumpUntil([&] { return windowPixels(pane->hwnd) != before; }));
    EXPECT_TRUE(s.drawFlags & PaneRulerUp);

    // A Scale submenu item: the horizontal zoom in widens the scale and the zoom line says so.
    auto zoomText = [&] { return std::string(spectrum->zoomLine->field(0)->text ? spectrum->zoomLine->field(0)->text : ""); };
    const std::string line = zoomText();
    const double scale = pane->scaleX;
    ASSERT_TRUE(pick(GraphHScalePlus));
    EXPECT_TRUE(pumpUntil([&] { return pane->scaleX > scale; })) << pane->scaleX;
    EXPECT_TRUE(pumpUntil([&] { return zoomText() != line; })) << line;

    // Overtone lines: with the pointer over the plot, the crosshair draws them every step of its
    // frequency once the item is on, and no more once it is off.
    const RECT plot = plotAreaRect(*pane);
    const POINT target{plot.left + 40, (plot.top + plot.bottom) / 2};
    POINT at{};
    // The pane once it shows its crosshair where the system put the pointer.
    auto crossAt = [&] {
        sendPointer(onScreen(pane->hwnd, target.x + 1, target.y));
        sendPointer(onScreen(pane->hwnd, target.x, target.y));
        std::string shown;
        EXPECT_TRUE(pumpUntil([&] {
            GetCursorPos(&at);
            ScreenToClient(pane->hwnd, &at);
            shown = shownPixels(pane->hwnd);
            return std::abs(at.x - target.x) <= 1 && pane->crossHairShown() && paintedPixels(pane, &at) == shown;
        }));
        return shown;
    };
    const std::string off = crossAt();
    const i32 step = at.x - pane->pixelOf(0.0);
    ASSERT_GT(step, 2);
    ASSERT_TRUE(pick(440));
    ASSERT_TRUE(pumpUntil([&] { return (s.drawFlags & PaneOvertoneLines) != 0; }));
    EXPECT_TRUE(stateOf(440) & MF_CHECKED);
    const std::string on = crossAt();
    EXPECT_GT(columnDifferences(off, on, pane->hwnd, at.x + step), (u32)(plot.bottom - plot.top) / 4);
    EXPECT_EQ(0u, columnDifferences(off, on, pane->hwnd, at.x + step / 2));
    ASSERT_TRUE(pick(440));
    ASSERT_TRUE(pumpUntil([&] { return (s.drawFlags & PaneOvertoneLines) == 0; }));
    EXPECT_FALSE(stateOf(440) & MF_CHECKED);
    EXPECT_TRUE(off == crossAt());
}

// Ctrl with both plus and both minus keys zooms the pane in and out; Ctrl+0 on both zero keys
// fits the width again.
TEST_F(SpectrumPageTest, TheZoomKeysOverThePaneZoomIt) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    ASSERT_EQ(pane, focusWindow);
    // Zoomed in first, so that the fit is seen to be made.
    const double start = pane->scaleX;
    typeKey(VK_ADD, Ctrl);
    ASSERT_TRUE(pumpUntil([&] { return pane->scaleX > start; }));
    const double zoomed = pane->scaleX;
    typeKey('0', Ctrl);
    ASSERT_TRUE(pumpUntil([&] { return pane->scaleX != zoomed; }));
    const double fit = pane->scaleX;
    const struct {
        WORD key;
        bool in;
    } zooms[] = {{VK_OEM_PLUS, true}, {VK_ADD, true}, {VK_OEM_MINUS, false}, {VK_SUBTRACT, false}, {VK_ADD, true}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.key);
        const double x = pane->scaleX;
        typeKey(z.key, Ctrl);
        EXPECT_TRUE(pumpUntil([&] { return z.in ? pane->scaleX > x : pane->scaleX < x; })) << pane->scaleX;
    }
    typeKey(VK_NUMPAD0, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return std::fabs(pane->scaleX / fit - 1) < 0.02; })) << pane->scaleX << " " << fit;
    typeKey(VK_ADD, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return pane->scaleX > fit * 1.01; }));
    typeKey('0', Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return std::fabs(pane->scaleX / fit - 1) < 0.02; })) << pane->scaleX << " " << fit;
}

// Each note and octave choice of the options, picked in the dialog, with the toolkit's name lists as
// they come and with translated ones: the names that 440, 261.63 and 466.16 Hz then get in the table
// and on the ruler as drawn are the chosen labels' names at their places. A note label ends with
// the names of the twelve notes from C; an octave label names the octave of 440 Hz after "octave"
// and, where rulers name it otherwise, that name before "on rulers".
TEST_F(SpectrumPageTest, EachNoteChoiceIsLabelledByTheNamesItShows) {
    const std::string path = dir.file("three.wav");
    std::vector<std::string> parts;
    for (const char* hz : {"261.63", "440", "466.16"}) {
        parts.push_back(dir.file(std::string("tone") + hz + ".wav"));
        ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(parts.back()) + "\" synth 1 sine " + hz + " vol 0.3"));
    }
    ASSERT_EQ(0, runSox("-m \"" + unixPath(parts[0]) + "\" \"" + unixPath(parts[1]) + "\" \"" + unixPath(parts[2]) + "\" \"" +
                        unixPath(path) + "\""));
    SpectrumWindow* spectrum = spectrumOf(openSound(path));
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    SetWindowPos(w->hwnd, HWND_TOPMOST, 120, 90, 800, 600, SWP_SHOWWINDOW);
    pumpUntil([] { return false; }, 300);
    // The three tones spread over the plot, with room for each label of the ruler; the pointer away.
    sendPointer(onScreen(spectrum->table->hwnd, 5, 5));
    pane->setScale(1.5, pane->scaleY);
    pane->scrollToRange(240.0, 490.0);
    const GuiText listIds[] = {GuiText::NoteNames, GuiText::OctaveNamesFirst, GuiText::OctaveNamesSecond};
    // The name lists, the schemes and the choices as they came, back however the test ends.
    struct Restore {
        const GuiText* ids;
        const char* lists[3];
        NoteSchemes schemes = noteSchemes();
        ShowSettings shown = multimediaSettings().show;
        explicit Restore(const GuiText* ids) : ids(ids) {
            for (u32 i = 0; i < 3; ++i) lists[i] = kxguiTexts[(u32)ids[i]];
        }
        ~Restore() {
            for (u32 i = 0; i < 3; ++i) kxguiTexts[(u32)ids[i]] = lists[i];
            fillNumberNames();
            multimediaSettings().show = shown;
            noteSchemes() = schemes;
        }
    } restore(listIds);
    const char* const* lists = restore.lists;
    const char* const translated[3] = {
        "Do|Do#|Re|Mib|Mi|Fa|Fa#|Sol|Sol#|La|Sib|Si",
        "Subsub|Sub|Kontra|Gross|Klein|Eins|Zwei|Drei|Vier|Funf|Sechs|Sieben|Acht|Neun|Zehn|Elf",
        "o-1|o0|o1|o2|o3|o4|o5|o6|o7|o8|o9|o10|o11|o12|o13|o14",
    };
    // The strongest row near each frequency.
    auto rowNear = [&](double hz) {
        i64 best = -1;
        for (u32 i = 0; i < spectrum->list.count; ++i)
            if (std::fabs(spectrum->list[i].frequency - hz) < 3.0 &&
                (best < 0 || spectrum->list[i].amplitude > spectrum->list[(u32)best].amplitude))
                best = i;
        return best;
    };
    const struct {
        double hz;
        i32 number;
    } tones[] = {{440.0, 57}, {261.63, 48}, {466.16, 58}};
    const struct {
        i32 choice;
        bool translated;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {3, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice) + (c.translated ? " translated" : ""));
        for (u32 i = 0; i < 3; ++i) kxguiTexts[(u32)listIds[i]] = c.translated ? translated[i] : lists[i];
        fillNumberNames();  // the program's start step for the language's names
        GString noteLabel, octaveLabel;
        ModalScript script(TypeOptionsDialog, {[&](GDialog& d) {
            auto& o = static_cast<OptionsDialog&>(d);
            o.pageList->setCaretRow(OptionsNotesPage);
            for (GCombo* combo : {o.noteStyleCombo, o.octaveStyleCombo}) {
                auto press = [&](UINT key) {
                    GInputEvent e;
                    keyModifierState(WM_KEYDOWN, key, 0, &e);
                    e.target = combo;
                    combo->handleKey(&e);
                };
                for (int k = 0; k < 5; ++k) press(VK_UP);
                for (int k = 0; k < c.choice; ++k) press(VK_DOWN);
            }
            GComboItems(o.noteStyleCombo).itemText(c.choice, noteLabel);
            GComboItems(o.octaveStyleCombo).itemText(c.choice, octaveLabel);
            // Each label shows whole in its field.
            for (GCombo* combo : {o.noteStyleCombo, o.octaveStyleCombo}) {
                GString label;
                GComboItems(combo).itemText(c.choice, label);
                const RECT zone = combo->textZone();
                EXPECT_LE(textExtent(getMessageFont(), label.c_str()).cx + 4, zone.right - zone.left) << label.c_str();
            }
            saveWindowShot(d.hwnd, ("options_note_names_" + std::to_string(c.choice) + ".bmp").c_str());
            ModalScript::click(d, IDOK);
        }});
        command(w, 563);
        ASSERT_EQ(1, script.runs);
        ASSERT_EQ((u32)c.choice, multimediaSettings().show.noteStyle);
        ASSERT_EQ((u32)c.choice, multimediaSettings().show.octaveStyle);
        const std::vector<std::string> noteWords = wordsOf(noteLabel.c_str()), octaveWords = wordsOf(octaveLabel.c_str());
        ASSERT_GE(noteWords.size(), 12u) << noteLabel.c_str();
        const i32 in = wordIndex(octaveWords, "octave"), on = wordIndex(octaveWords, "on");
        ASSERT_TRUE(in >= 0 && in + 1 < (i32)octaveWords.size()) << octaveLabel.c_str();
        const std::string octave = octaveWords[(size_t)in + 1], rulerOctave = on > 0 ? octaveWords[(size_t)on - 1] : octave;
        windowPixels(pane->hwnd);
        saveWindowShot(pane->hwnd, ("ruler_note_names_" + std::to_string(c.choice) + ".bmp").c_str());
        for (const auto& t : tones) {
            SCOPED_TRACE(t.hz);
            const std::string note = noteWords[noteWords.size() - 12 + (size_t)(t.number % 12)];
            const i64 row = rowNear(t.hz);
            ASSERT_GE(row, 0);
            GString scratch;
            EXPECT_EQ(note, spectrum->tableModel.cellText(scratch, (u64)row, 1)) << noteLabel.c_str();
            EXPECT_EQ(octave, spectrum->tableModel.cellText(scratch, (u64)row, 2)) << octaveLabel.c_str();
            EXPECT_TRUE(rulerShows(pane, t.number, note + "/" + rulerOctave)) << note << "/" << rulerOctave;
        }
    }
}

// The spectrum's value dialogs and the Editor's dialogs placed the same way (sample rate, go to,
// quick pick, recording and its run, the new sound's format) open centred over the main window,
// which stands away from the screen's corner.
TEST_F(SpectrumPageTest, TheDialogsOpenOverTheMainWindow) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    spectrum->table->clickRow(0, 0);
    RECT main;
    GetWindowRect(w->hwnd, &main);
    ASSERT_GT(main.left, 50);
    RecordSettings& record = appSettings.Editor.Record;
    record.writeMode = 0;
    record.positionMode = 0;
    record.begin.mode = 0;
    record.end.mode = 0;
    // The new sound asks first whether the recorded one is to be saved: not.
    struct Answers {
        Answers() { setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char*) { return (i32)IDNO; }); }
        ~Answers() { setMessageBoxSink(nullptr); }
    } answers;
    const struct {
        bool editor;  // in the Editor's tab
        u32 command;
        std::vector<u32> types;
    } steps[] = {
        {false, SpectrumPitch, {TypePitchDialog}},
        {false, SpectrumAmplify, {TypeAmpDialog}},
        {false, SpectrumChangeMaxVolume, {TypeAmpDialog}},
        {false, SpectrumRandomize, {TypeHarmonicRandomizeDialog}},
        {false, SpectrumRestoreOvertones, {TypeSpectrumRestoreOverDialog}},
        {false, SpectrumMakeFourier, {TypeSpectrumGenParamsDialog}},
        {true, EditorChangeRate, {TypeRateDialog}},
        {true, 549, {TypeDurationDialog}},  // go to
        {true, FileCommandPick, {TypeQuickPickDialog}},
        {true, 315, {TypeRecordDialog, TypeRecordProcessDialog}},
        {true, FileCommandNew, {TypeFormatDialog}},
    };
    auto centredOver = [&](const RECT& r) {
        const i32 cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const i32 mx = (main.left + main.right) / 2, my = (main.top + main.bottom) / 2;
        return std::abs(cx - mx) <= 8 && std::abs(cy - my) <= 8;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        if (step.editor && kindOfCurrent(w) != (u32)KindEditor) {
            command(w, 361);  // the Editor tab
            ASSERT_EQ((u32)KindEditor, kindOfCurrent(w));
        }
        std::vector<std::pair<u32, RECT>> opened;
        // Each dialog as it opens: where it stands, then its way on (the recording's OK and Stop).
        ModalScript script(TypeDialog, {[&](GDialog& dialog) {
            RECT at;
            GetWindowRect(dialog.hwnd, &at);
            opened.push_back({dialog.typeId(), at});
            const u32 type = dialog.typeId();
            ModalScript::click(dialog, type == TypeRecordDialog          ? IDOK
                                       : type == TypeRecordProcessDialog ? (u32)RecordStopButton
                                                                         : IDCANCEL);
        }});
        command(w, step.command);
        ASSERT_TRUE(pumpUntil([&] { return opened.size() >= step.types.size() && !pendingModalDialog(); })) << opened.size();
        ASSERT_EQ(step.types.size(), opened.size());
        for (size_t i = 0; i < opened.size(); ++i) {
            const RECT& at = opened[i].second;
            EXPECT_EQ(step.types[i], opened[i].first);
            EXPECT_TRUE(centredOver(at)) << opened[i].first << " at " << at.left << "," << at.top << " " << at.right << "," << at.bottom;
        }
    }
}

// The dotted crosshair under the pointer, with its overtone lines: while the pointer is over the
// plot (after moves, a click and a zoom key) the pane shows its picture with one crosshair, where the
// pointer is; once the pointer has left, none, and the pane shows its picture as painted afresh.
TEST_F(SpectrumPageTest, TheCrosshairLeavesNoPixelsBehind) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    appSettings.Spectrum.Pane.drawFlags |= PaneOvertoneLines;
    applyDrawFlagsToAllPanes();
    RECT plot = plotAreaRect(*pane);
    ASSERT_GT(plot.right - plot.left, 100);
    ASSERT_GT(plot.bottom - plot.top, 60);
    RECT table;
    GetClientRect(spectrum->table->hwnd, &table);
    const POINT away = onScreen(spectrum->table->hwnd, table.right / 2, table.bottom / 2);
    // No crosshair, the pane as painted afresh.
    auto showsNone = [&] {
        return pumpUntil([&] { return !pane->crossHairShown() && paintedPixels(pane) == shownPixels(pane->hwnd); });
    };
    sendPointer(away);
    EXPECT_TRUE(showsNone());
    const i32 y = (plot.top + plot.bottom) / 2;
    const POINT at[] = {{plot.left + 30, y}, {plot.left + 50, y + 10}, {plot.left + 80, y - 10}};
    // One crosshair where the system put the pointer (a pixel off the point, as it rounds), once the
    // pointer has reached the point.
    auto showsOneCross = [&](POINT target) {
        return pumpUntil([&] {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(pane->hwnd, &p);
            return std::abs(p.x - target.x) <= 1 && std::abs(p.y - target.y) <= 1 && pane->crossHairShown() &&
                   paintedPixels(pane, &p) == shownPixels(pane->hwnd);
        });
    };
    for (const POINT& p : at) {
        sendPointer(onScreen(pane->hwnd, p.x, p.y));
        EXPECT_TRUE(showsOneCross(p)) << p.x << "," << p.y;
    }
    // A click, then moves.
    clickAt(pane->hwnd, at[2].x, at[2].y);
    EXPECT_TRUE(showsOneCross(at[2]));
    for (const POINT& p : {at[1], at[0]}) {
        sendPointer(onScreen(pane->hwnd, p.x, p.y));
        EXPECT_TRUE(showsOneCross(p)) << p.x << "," << p.y;
    }
    // A zoom key while over the pane, then away.
    const double scale = pane->scaleX;
    typeKey(VK_ADD, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return pane->scaleX != scale; }));
    EXPECT_TRUE(showsOneCross(at[0]));
    sendPointer(away);
    EXPECT_TRUE(showsNone());
}

// A number that needs its exponent shows it: the phase typed into the Harmonic dialog shows in its
// table cell with its exponent, the rest of the mantissa cut before it, and whole in the dialog's
// field when it opens again; the field holds an amplitude the FFT made whole too, and the dialog
// stays within an 800 x 600 screen.
TEST_F(SpectrumPageTest, ANumberShowsItsExponentInItsCellAndItsField) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    GTable* table = spectrum->table;
    // The third harmonic: an amplitude the dialog takes.
    const u64 row = strongestNear(spectrum, 900);
    ASSERT_LT(spectrum->list[(u32)row].amplitude, 32767);
    const char* typed = "-2.20876933990001E-06";
    // The dialog over the row: its amplitude and phase fields, the phase typed in on the first run.
    auto edit = [&](bool type) {
        bool seen = false;
        ModalScript script(TypeHarmonicOneDialog, {[&](GDialog& d) {
            seen = true;
            auto& dialog = static_cast<HarmonicOneDialog&>(d);
            RECT at;
            GetWindowRect(d.hwnd, &at);
            EXPECT_LE(at.right - at.left, 800);
            EXPECT_LE(at.bottom - at.top, 600);
            saveWindowShot(d.hwnd, type ? "harmonic_dialog_typed.bmp" : "harmonic_dialog_exponent.bmp");
            std::string shown;
            EXPECT_TRUE(fieldShowsWhole(dialog.amplitude->hwnd, &shown)) << shown;
            EXPECT_EQ(std::string(formatNumber(spectrum->list[(u32)row].amplitude).c_str()), shown);
            EXPECT_GE(shown.size(), 15u) << "an amplitude the FFT made";
            if (type) {
                SetWindowTextA(dialog.phase->hwnd, typed);
                ModalScript::click(d, IDOK);
                return;
            }
            EXPECT_TRUE(fieldShowsWhole(dialog.phase->hwnd, &shown)) << shown;
            EXPECT_EQ(typed, shown);
            ModalScript::click(d, IDCANCEL);
        }});
        command(w, SpectrumEdit);
        EXPECT_TRUE(pumpUntil([&] { return seen && !pendingModalDialog(); }));
        // The pointer off the pane, whose moves would choose another row.
        sendPointer(onScreen(table->hwnd, 40, 40));
        settle();
    };
    table->clickRow(row, row);
    table->setCaretRow(row);
    edit(true);
    ASSERT_NEAR(-2.20876933990001E-06, phaseInDegrees(spectrum->list[(u32)row].phase), 1e-19);

    // The cell, with the row not highlighted: the column cuts the number, which shows its start and
    // its exponent.
    const u64 other = row == 0 ? 1 : row - 1;
    table->clickRow(other, other);
    table->setCaretRow(other);
    settle();
    RedrawWindow(table->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT cell = table->cellRect(row, 7);
    HFONT font = getMessageFont()->font;
    {
        HDC dc = GetDC(table->hwnd);
        HGDIOBJ old = SelectObject(dc, font);
        EXPECT_GT(graphTextExtent(typed, dc).cx, cell.right - cell.left) << "the column cuts the number";
        SelectObject(dc, old);
        ReleaseDC(table->hwnd, dc);
    }
    saveWindowShot(table->hwnd, "harmonic_table_exponent.bmp");
    const COLORREF ink = toolkitColors.text, back = table->rowFillColour();
    EXPECT_TRUE(showsText(table->hwnd, cell, font, "-2.2", ink, back));
    EXPECT_TRUE(showsText(table->hwnd, cell, font, "E-06", ink, back));
    // Not what the number would need whole.
    EXPECT_FALSE(showsText(table->hwnd, cell, font, "0001E-06", ink, back));

    // The field shows it whole.
    table->clickRow(row, row);
    table->setCaretRow(row);
    edit(false);
}

// The marker's two lines stand one pixel either side of the marked harmonic's frequency with the
// amplitude shown or not, the phase shown or not, as drawn when the row is chosen and after a full
// repaint; a stem shown stands between them.
TEST_F(SpectrumPageTest, TheMarkerStandsAtItsHarmonicWhicheverCurvesAreShown) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    SpectrumPaneSettings& s = factoryDisplay();
    GTable* table = spectrum->table;
    RECT area;
    GetClientRect(table->hwnd, &area);
    const COLORREF marker = spectrumPaneColors.colours.valueOf(383) & 0xFFFFFF;
    const COLORREF amplitude = spectrumPaneColors.colours.valueOf(378) & 0xFFFFFF;
    const COLORREF phase = spectrumPaneColors.colours.valueOf(379) & 0xFFFFFF;
    const struct {
        i32 click;  // the tool-bar switch to reach the case
        bool amplitude, phase;
        double hz;
    } cases[] = {
        {0, true, false, 300}, {SpectAmplitude, false, false, 900}, {SpectPhase, false, true, 1500},
        {SpectAmplitude, true, true, 2100}, {SpectAmplitude, false, true, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amplitude) + " " + std::to_string(c.phase));
        if (c.click) {
            const u32 flags = s.drawFlags;
            ASSERT_TRUE(clickTool(c.click));
            ASSERT_TRUE(pumpUntil([&] { return s.drawFlags != flags; }));
        }
        ASSERT_EQ(c.amplitude, (s.drawFlags & PaneAmplitudeShown) != 0);
        ASSERT_EQ(c.phase, (s.drawFlags & PanePhaseShown) != 0);
        const u64 row = strongestNear(spectrum, c.hz);
        const double f = spectrum->list[(u32)row].frequency;
        ASSERT_NEAR(c.hz, f, 20);
        // The row brought into view and chosen with a click on it, the pointer then resting over the table.
        table->setScrollOrigin(row);
        settle();
        const RECT cell = table->cellRect(row, 0);
        ASSERT_LT(cell.bottom, area.bottom);
        clickAt(table->hwnd, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        ASSERT_TRUE(pumpUntil([&] { return spectrum->caretRow() == (i64)row && pane->markerIndex >= 0; }));
        for (bool repainted : {false, true}) {
            SCOPED_TRACE(repainted ? "repainted" : "as chosen");
            if (repainted) RedrawWindow(pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            // The frequency's pixel as the graph places its plot.
            const i32 x = (i32)std::floor(f * pane->scaleX + std::floor(pane->contentOffsetX - (double)pane->horizontal.origin +
                                                                          pane->horizontal.leadingInset + 0.5));
            const RECT plot = plotAreaRect(*pane);
            ASSERT_GT(x - 1, plot.left);
            ASSERT_LT(x + 1, plot.right);
            const std::unique_ptr<DibCanvas> shown = shownCanvas(pane->hwnd);
            saveShot(*shown, ("marker_" + std::to_string(c.amplitude) + std::to_string(c.phase) + ".bmp").c_str());
            EXPECT_EQ((std::vector<i32>{x - 1, x + 1}), columnsOfColour(*shown, plot, marker)) << f << " Hz at " << x;
            EXPECT_EQ(c.amplitude, pixelsInColumn(*shown, plot, x, amplitude) > 0);
            EXPECT_EQ(c.phase, pixelsInColumn(*shown, plot, x, phase) > 0);
        }
    }
}

// Go to Strongest Harmonic takes the table to the strongest harmonic from far down the list: the
// row is scrolled into view and is the caret and the one highlighted row, so that the power box
// reports it alone.
TEST_F(SpectrumPageTest, GoToStrongestMakesTheStrongestRowTheChosenOne) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    GTable* table = spectrum->table;
    u32 strongest = 0;
    for (u32 i = 1; i < spectrum->list.count; ++i)
        if (spectrum->list[i].amplitude > spectrum->list[strongest].amplitude) strongest = i;
    RECT client;
    GetClientRect(table->hwnd, &client);
    auto inView = [&](u64 row) {
        const RECT r = table->cellRect(row, 0);
        return r.top >= table->headerHeightPixels() && r.bottom <= client.bottom;
    };
    // The last harmonic chosen with the keys: the list scrolled to its end.
    activate(table);
    typeKey(VK_END, Ctrl);
    const u64 last = spectrum->list.count - 1;
    typeKey(VK_UP);
    ASSERT_TRUE(pumpUntil([&] { return spectrum->caretRow() == (i64)last; })) << spectrum->caretRow();
    ASSERT_TRUE(table->selection()->isSelected((i64)last));
    ASSERT_FALSE(inView(strongest)) << "rows " << spectrum->list.count;

    command(w, SpectrumFftMain);
    EXPECT_TRUE(pumpUntil([&] { return spectrum->caretRow() == (i64)strongest; })) << spectrum->caretRow();
    EXPECT_TRUE(inView(strongest));
    EXPECT_EQ(1, table->selection()->selectedCount());
    EXPECT_TRUE(table->selection()->isSelected(strongest));
    // Highlighted as shown, the old row no more.
    RedrawWindow(table->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const std::unique_ptr<DibCanvas> shown = shownCanvas(table->hwnd);
    auto highlighted = [&](u64 row) {
        const RECT r = table->cellRect(row, 0);
        return shown->pixel(r.left + 2, r.top + 2) == toolkitColors.selection;
    };
    EXPECT_TRUE(highlighted(strongest));
    EXPECT_TRUE(!inView(last) || !highlighted(last));

    recordedBoxes().clear();
    command(w, SpectrumGetPower);
    ASSERT_TRUE(pumpUntil([&] { return !recordedBoxes().empty(); }));
    char expected[256];
    const double a = spectrum->list[strongest].amplitude;
    snprintf(expected, sizeof expected, ravoText(RavoText::HarmonicPower), a / std::sqrt(2.0), a);
    EXPECT_EQ(std::string(expected), recordedBoxes().back().text);
    // As the box shows it: both lines end alike, with one full stop.
    const std::string boxText = withFullStop(expected).c_str();
    const size_t newline = boxText.find('\n');
    ASSERT_NE(std::string::npos, newline);
    EXPECT_EQ('.', boxText[newline - 1]) << boxText;
    EXPECT_NE('.', boxText[newline - 2]) << boxText;
    EXPECT_EQ('.', boxText.back()) << boxText;
    EXPECT_NE('.', boxText[boxText.size() - 2]) << boxText;
}

// The crosshair and the cursor status line go when the pointer leaves the main window straight from
// the pane, across either of its edges: the pane then shows its picture as painted afresh.
TEST_F(SpectrumPageTest, ThePointerLeavingTheWindowFromThePaneTakesTheCrosshairAlong) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    GStatusLine* line = spectrum->cursorLine;
    auto lineText = [&] { return std::string(line->field(0)->text ? line->field(0)->text : ""); };
    const RECT plot = plotAreaRect(*pane);
    RECT main;
    GetWindowRect(w->hwnd, &main);
    const struct {
        const char* edge;
        POINT inside;   // client point of the pane near the edge
        POINT outside;  // screen point past the edge
    } exits[] = {
        {"right", {plot.right - 12, (plot.top + plot.bottom) / 2}, {main.right + 40, 0}},
        {"bottom", {(plot.left + plot.right) / 2, plot.bottom - 12}, {0, main.bottom + 40}},
    };
    for (const auto& e : exits) {
        SCOPED_TRACE(e.edge);
        const POINT in = onScreen(pane->hwnd, e.inside.x, e.inside.y);
        sendPointer(in);
        ASSERT_TRUE(pumpUntil([&] { return pane->crossHairShown() && !lineText().empty(); }));
        const POINT out{e.outside.x ? e.outside.x : in.x, e.outside.y ? e.outside.y : in.y};
        ASSERT_TRUE(warpPointer(dir, out));
        EXPECT_TRUE(pumpUntil([&] { return !pane->crossHairShown() && lineText().empty(); })) << lineText();
        EXPECT_TRUE(pumpUntil([&] { return paintedPixels(pane) == shownPixels(pane->hwnd); }));
    }
}

// Zoom mode says how it ends, and each way it names ends it from the real window: the middle button
// over the pane and the Zoom Mode button; both restore the view it began with.
TEST_F(SpectrumPageTest, ZoomModeEndsAsItsHintSays) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    resetReportedErrors();
    recordedBoxes().clear();
    const RECT plot = plotAreaRect(*pane);
    const POINT middle = onScreen(pane->hwnd, (plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    auto middleClick = [&] {
        sendPointer(middle);
        settle();
        sendPointer(middle, MOUSEEVENTF_MIDDLEDOWN);
        sendPointer(middle, MOUSEEVENTF_MIDDLEUP);
    };
    const struct {
        const char* way;
        bool button;  // the Zoom Mode button, else the middle button
    } ways[] = {{"middle button", false}, {"Zoom Mode button", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const double scale = pane->scaleX;
        const i64 origin = pane->horizontal.origin;
        ASSERT_TRUE(clickTool(GraphZoom));
        ASSERT_TRUE(pumpUntil([&] { return pane->zoomMode(); }));
        command(w, GraphHScalePlus);
        ASSERT_TRUE(pumpUntil([&] { return pane->scaleX != scale; }));
        if (way.button)
            ASSERT_TRUE(clickTool(GraphZoom));
        else
            middleClick();
        EXPECT_TRUE(pumpUntil([&] { return !pane->zoomMode(); }));
        EXPECT_EQ(scale, pane->scaleX);
        EXPECT_EQ(origin, pane->horizontal.origin);
        EXPECT_TRUE(showsChecked(GraphZoom, false));
    }
    // The hint, once: it names the middle button and the command, and nothing else that ends it.
    ASSERT_EQ(1u, recordedBoxes().size());
    const std::string hint = recordedBoxes()[0].text;
    std::string command = guiText(GuiText::GraphZoom);
    command.erase(std::remove(command.begin(), command.end(), '&'), command.end());
    EXPECT_NE(std::string::npos, hint.find("middle button")) << hint;
    EXPECT_NE(std::string::npos, hint.find(command)) << hint;
    EXPECT_EQ(std::string::npos, hint.find("Escape")) << hint;
}
