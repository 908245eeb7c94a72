// The spectrum tab as a user works it in a real main window, on a spectrum made by the Editor's FFT:
// its tool-bar buttons, View menu and zoom keys reach the pane and show their states, the note and
// octave choices of the options name what the table and the ruler then show, its dialogs open over
// the main window, the pointer's crosshair leaves nothing behind, and every button shows, the
// Editor's too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/amp_dialog.h"
#include "app/effect_dialogs.h"
#include "app/options_dialog.h"
#include "app/pitch_dialogs.h"
#include "app/program_texts.h"
#include "gui/controls/combo.h"
#include "gui/controls/notes.h"
#include "gui/controls/status_line.h"
#include "gui/controls/tool_bar.h"
#include "gui/input/input_event.h"
#include "gui/kernel/window_procedure.h"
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
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/shell/menu_keys.h"

namespace {

// The pointer moved to a screen point by the system, with the buttons given.
void sendPointer(POINT at, DWORD buttons = 0) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = (at.x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    in.mi.dy = (at.y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    SendInput(1, &in, sizeof in);
}

POINT onScreen(HWND hwnd, i32 x, i32 y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

// A left click at a client point: moved there, pressed and released.
void clickAt(HWND hwnd, i32 x, i32 y) {
    POINT p = onScreen(hwnd, x, y);
    sendPointer(p);
    settle();
    sendPointer(p, MOUSEEVENTF_LEFTDOWN);
    sendPointer(p, MOUSEEVENTF_LEFTUP);
    settle();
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
bool hasWord(const std::string& text, const std::string& word) {
    for (const std::string& w : wordsOf(text))
        if (w == word) return true;
    return false;
}
std::vector<std::string> entriesOf(const char* text) {
    std::vector<std::string> entries;
    std::string all = text, one;
    std::istringstream in(all);
    while (std::getline(in, one, '|')) entries.push_back(one);
    return entries;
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

// Every button of the page's bars lies inside the window at the default size, with its picture.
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
        for (GToolBar* bar : toolBarsOf(w->hwnd))
            for (ToolBarButton* b : bar->buttons) {
                if (b->id == -1) continue;
                RECT r = b->rect;
                MapWindowPoints(bar->hwnd, w->hwnd, (POINT*)&r, 2);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom &&
                            r.right > r.left)
                    << bar->name << " " << b->id << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
                ++shown;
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
        if (step.drawn) EXPECT_TRUE(pumpUntil([&] { return windowPixels(pane->hwnd) != before; }, 3000));
        else EXPECT_TRUE(pumpUntil([&] { return s.drawFlags != flags; }, 3000));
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
        EXPECT_TRUE(pumpUntil([&] { return step.moved(x, y, pane->scaleX, pane->scaleY) && (x != pane->scaleX || y != pane->scaleY); }, 3000))
            << pane->scaleX << " " << pane->scaleY;
        EXPECT_TRUE(pumpUntil([&] { return zoomText() != line; }, 3000)) << line;
        if (step.id == 169) {
            EXPECT_EQ(pane->normalScaleX, pane->scaleX);
            EXPECT_EQ(pane->normalScaleY, pane->scaleY);
            EXPECT_TRUE(showsDisabled(169, true));
        }
    }
    EXPECT_TRUE(showsChecked(177, false));
    ASSERT_TRUE(clickTool(177));
    EXPECT_TRUE(pumpUntil([&] { return pane->zoomMode(); }, 3000));
    EXPECT_TRUE(showsChecked(177, true));
    ASSERT_TRUE(clickTool(177));
    EXPECT_TRUE(pumpUntil([&] { return !pane->zoomMode(); }, 3000));
    EXPECT_TRUE(showsChecked(177, false));
}

// Every item of the View menu is enabled and checked as the pane draws; worked from the menu bar
// with the keys each changes the picture, and the menu then shows the new check.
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
    const struct {
        u32 id;
        bool checked;  // after the item
        bool drawn;
    } steps[] = {
        {426, false, true}, {426, true, true},  {427, true, true},  {323, true, true},  {323, false, true},
        {325, false, true}, {325, true, true},  {326, false, true}, {326, true, true},  {559, false, true},
        {559, true, true},  {541, true, true},  {542, true, true},  {540, true, true},  {539, true, true},
        {427, false, true}, {440, true, false}, {440, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        EXPECT_EQ(!step.checked, (stateOf(step.id) & MF_CHECKED) != 0);
        std::vector<UINT> path;
        ASSERT_TRUE(menuKeys(bar, step.id, &path));
        const std::string before = windowPixels(pane->hwnd);
        const u32 flags = s.drawFlags, amp = s.funcFlagsAmp, phase = s.funcFlagsPhase;
        PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        pressLater(w->hwnd, path);
        ASSERT_TRUE(pumpUntil([&] { return s.drawFlags != flags || s.funcFlagsAmp != amp || s.funcFlagsPhase != phase; }, 5000));
        if (step.drawn) EXPECT_TRUE(pumpUntil([&] { return windowPixels(pane->hwnd) != before; }, 3000));
        EXPECT_EQ(step.checked, (stateOf(step.id) & MF_CHECKED) != 0);
    }
    // The ruler to the other edge moves the frequency ruler's numbers.
    std::vector<UINT> path;
    ASSERT_TRUE(menuKeys(bar, 560, &path));
    const std::string before = windowPixels(pane->hwnd);
    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    pressLater(w->hwnd, path);
    EXPECT_TRUE(pumpUntil([&] { return windowPixels(pane->hwnd) != before; }, 5000));
    EXPECT_TRUE(s.drawFlags & PaneRulerUp);
}

// Ctrl with both plus and both minus keys zooms the pane in and out; Ctrl+0 on both zero keys
// fits the width again.
TEST_F(SpectrumPageTest, TheZoomKeysOverThePaneZoomIt) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    SpectPane* pane = spectrum->pane;
    ASSERT_EQ(pane, focusWindow);
    typeKey('0', Ctrl);
    settle();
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

// Each note and octave choice of the options, picked in the dialog: the names that 440, 261.63
// and 466.16 Hz then get in the table and on the ruler are words of the chosen entries' labels.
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
    fillNumberNames();  // the program's start step for the language's names
    const NoteSchemes saved = noteSchemes();
    const ShowSettings shown = multimediaSettings().show;
    const std::vector<std::string> notes = entriesOf(ravoText(RavoText::OptionsNoteStyles));
    const std::vector<std::string> octaves = entriesOf(ravoText(RavoText::OptionsOctaveStyles));
    ASSERT_EQ(5u, notes.size());
    ASSERT_EQ(5u, octaves.size());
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
        i32 number;  // on the ruler
    } tones[] = {{440.0, 57}, {261.63, 48}, {466.16, 58}};
    for (i32 choice = 0; choice < 5; ++choice) {
        SCOPED_TRACE(choice);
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
                for (int k = 0; k < choice; ++k) press(VK_DOWN);
            }
            saveWindowShot(d.hwnd, ("options_note_names_" + std::to_string(choice) + ".bmp").c_str());
            ModalScript::click(d, IDOK);
        }});
        command(w, 563);
        ASSERT_EQ(1, script.runs);
        ASSERT_EQ((u32)choice, multimediaSettings().show.noteStyle);
        ASSERT_EQ((u32)choice, multimediaSettings().show.octaveStyle);
        for (const auto& t : tones) {
            SCOPED_TRACE(t.hz);
            i64 row = rowNear(t.hz);
            ASSERT_GE(row, 0);
            GString scratch;
            const std::string note = spectrum->tableModel.cellText(scratch, (u64)row, 1);
            const std::string octave = spectrum->tableModel.cellText(scratch, (u64)row, 2);
            EXPECT_TRUE(hasWord(notes[choice], note)) << note << " in " << notes[choice];
            EXPECT_TRUE(hasWord(octaves[choice], octave)) << octave << " in " << octaves[choice];
            char label[64];
            NoteRuler::label(t.number, label, sizeof label);
            const std::string ruler = label;
            const size_t slash = ruler.find('/');
            ASSERT_NE(std::string::npos, slash);
            EXPECT_TRUE(hasWord(notes[choice], ruler.substr(0, slash))) << ruler << " in " << notes[choice];
            EXPECT_TRUE(hasWord(octaves[choice], ruler.substr(slash + 1))) << ruler << " in " << octaves[choice];
        }
    }
    multimediaSettings().show = shown;
    noteSchemes() = saved;
}

// The spectrum's value dialogs and the Editor's sample rate dialog open centred over the main
// window, which stands away from the screen's corner.
TEST_F(SpectrumPageTest, TheDialogsOpenOverTheMainWindow) {
    SpectrumWindow* spectrum = openSpectrum();
    ASSERT_NE(nullptr, spectrum);
    spectrum->table->clickRow(0, 0);
    RECT main;
    GetWindowRect(w->hwnd, &main);
    ASSERT_GT(main.left, 50);
    const struct {
        u32 command;
        u32 type;
    } dialogs[] = {
        {SpectrumPitch, TypePitchDialog},
        {SpectrumAmplify, TypeAmpDialog},
        {SpectrumChangeMaxVolume, TypeAmpDialog},
        {SpectrumRandomize, TypeHarmonicRandomizeDialog},
        {SpectrumRestoreOvertones, TypeSpectrumRestoreOverDialog},
        {SpectrumMakeFourier, TypeSpectrumGenParamsDialog},
    };
    auto centredOver = [&](const RECT& r) {
        const i32 cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const i32 mx = (main.left + main.right) / 2, my = (main.top + main.bottom) / 2;
        return std::abs(cx - mx) <= 8 && std::abs(cy - my) <= 8;
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.command);
        RECT at{};
        ModalScript script(d.type, {[&](GDialog& dialog) {
            GetWindowRect(dialog.hwnd, &at);
            ModalScript::click(dialog, IDCANCEL);
        }});
        command(w, d.command);
        ASSERT_EQ(1, script.runs);
        EXPECT_TRUE(centredOver(at)) << at.left << "," << at.top << " " << at.right << "," << at.bottom;
    }
    command(w, 361);  // the Editor tab
    ASSERT_EQ((u32)KindEditor, kindOfCurrent(w));
    RECT at{};
    ModalScript script(TypeRateDialog, {[&](GDialog& dialog) {
        GetWindowRect(dialog.hwnd, &at);
        ModalScript::click(dialog, IDCANCEL);
    }});
    command(w, EditorChangeRate);
    ASSERT_EQ(1, script.runs);
    EXPECT_TRUE(centredOver(at)) << at.left << "," << at.top << " " << at.right << "," << at.bottom;
}

// The dotted crosshair under the pointer: once the pointer has clicked, moved and left the pane,
// the pane shows what a fresh repaint shows; while over it, exactly one crosshair.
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
    sendPointer(away);
    settle();
    const std::string clean = windowPixels(pane->hwnd);
    const i32 y = (plot.top + plot.bottom) / 2;
    const i32 xs[] = {plot.left + 30, plot.left + 50, plot.left + 80};
    for (i32 x : xs) {
        sendPointer(onScreen(pane->hwnd, x, y));
        settle();
    }
    EXPECT_NE(clean, shownPixels(pane->hwnd));
    // A click, then moves: one crosshair, where the pointer is.
    clickAt(pane->hwnd, xs[2], y - 10);
    sendPointer(onScreen(pane->hwnd, xs[1], y + 10));
    settle();
    sendPointer(onScreen(pane->hwnd, xs[0], y));
    settle();
    const std::string over = shownPixels(pane->hwnd);
    EXPECT_NE(clean, over);
    EXPECT_EQ(over, windowPixels(pane->hwnd));
    // A zoom key while over the pane, then away.
    typeKey(VK_ADD, Ctrl);
    settle();
    EXPECT_EQ(shownPixels(pane->hwnd), windowPixels(pane->hwnd));
    sendPointer(away);
    settle();
    const std::string left = shownPixels(pane->hwnd);
    EXPECT_EQ(left, windowPixels(pane->hwnd));
}
