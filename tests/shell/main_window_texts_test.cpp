// What the main window shows a user in words and images: every tool-bar tip of every page kind whole
// and true, one image per page kind on the tabs, the missing help page named, a save question over
// a long path drawn to its last glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/localizer.h"
#include "core/paths.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/tool_bar.h"
#include "gui/controls/tool_tip_controller.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/frame/app_window.h"
#include "gui/frame/file_analyzer_placer.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/temporary_window.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/paint/colors.h"
#include "gui/paint/fonts.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/menu_tracking.h"
#include "gui/views/file_block_tree.h"
#include "gui/views/tab.h"
#include "gui/views/tab_window.h"
#include "shell/about_window.h"
#include "shell/harmonic_page_maker.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/input_fixture.h"
#include "tests/gui/text_ink.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
// Whether the label shows its whole text: as much ink as the text drawn on one line.
bool holdsItsText(GMultiLabel* label) {
    const COLORREF back = label->background == (COLORREF)-1 ? toolkitColors.classBackground : label->background;
    const COLORREF ink = label->textColour == (COLORREF)-1 ? toolkitColors.text : label->textColour;
    return inkOfWindow(label->hwnd, back) == inkOfText(label->font, label->text.c_str(), ink, back);
}

std::string afterKeys(const std::string& tip) {
    // "(keys) description": the description.
    if (tip.empty() || tip[0] != '(') return tip;
    size_t end = tip.find(") ");
    return end == std::string::npos ? tip : tip.substr(end + 2);
}

DWORD tipClock = 0;

void clickAt(POINT p) {
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dx = (p.x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    in[0].mi.dy = (p.y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof(INPUT));
}

void pressKey(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

bool popupShown() {
    HWND popup = FindWindowA("#32768", nullptr);
    return popup && IsWindowVisible(popup);
}
}  // namespace

class MainWindowTextsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        registerSpectrumPage();
    }
    std::vector<GToolBar*> shownBars(ProgramWindow* w) {
        std::vector<GToolBar*> bars;
        for (GChildWindow* child = firstChildWindow(w); child; child = nextWindow(child))
            if (auto* bar = dynamic_cast<GToolBar*>(child))
                if (IsWindowVisible(bar->hwnd)) bars.push_back(bar);
        return bars;
    }
    // The tip over the button: the hover's, the pointer resting on it for a second, where the
    // button lies in the main window (the dock cuts a row of bars at the window's edge); else the
    // tip window shown with the button's text at the button.
    void tipOf(ProgramWindow* w, GToolBar* bar, const ToolBarButton& button) {
        InputSeam seam;
        systemInput.tickCount = []() -> DWORD { return tipClock; };
        const i32 x = (button.rect.left + button.rect.right) / 2, y = (button.rect.top + button.rect.bottom) / 2;
        seam.pointAt(bar->hwnd, x, y);
        RECT client, barRect;
        GetClientRect(w->hwnd, &client);
        MapWindowPoints(w->hwnd, nullptr, (POINT*)&client, 2);
        GetWindowRect(bar->hwnd, &barRect);
        hovered = PtInRect(&client, seam.cursor) && PtInRect(&barRect, seam.cursor);
        GToolTipController controller;
        if (hovered) {
            controller.watch(bar, x, y);
            tipClock += 1000;
            controller.hoverStep(x, y);
        } else {
            createToolTipWindow(bar);
            showToolTip(button.text.c_str(), button.rect, bar);
        }
        auto* tip = static_cast<GToolTipWindow*>(toolTipWindow);
        GMultiLabel* label = tip && tip->hwnd && IsWindowVisible(tip->hwnd) ? tip->label : nullptr;
        if (label) SetWindowPos(tip->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        lastTip = label ? label->text.c_str() : "";
        lastHolds = label && holdsItsText(label);
        controller.hide();
        deleteToolTip();
    }
    // A Welcome window in front, its bar of two titles at least; null when not.
    ProgramWindow* inFront() {
        ProgramWindow* w = make(KindWelcome);
        if (!w) return nullptr;
        SetForegroundWindow(w->hwnd);
        pumpUntil([&] { return GetForegroundWindow() == w->hwnd; });
        return GetMenuItemCount(GetMenu(w->hwnd)) >= 2 ? w : nullptr;
    }
    std::string lastTip;
    bool lastHolds = false, hovered = false;
};

namespace {
// The Editor's record bar, hidden by default, shown for the length of a scope.
struct RecordBarShown {
    GToolBarSpec* spec = findSpec(programWindowKind(KindEditor), "TB_Record");
    RecordBarShown() {
        if (spec && !spec->shown) toggleSpecShown(spec);
    }
    ~RecordBarShown() {
        if (spec && spec->shown != spec->defaultShown) toggleSpecShown(spec);
    }
};
}  // namespace

// Every button of every page kind's tool bars, the Editor's record bar (hidden by default) shown:
// it has a tip, and its tip shows the button's text, whole (a table of the kind, the action and the tip of each tip
// that does not).
TEST_F(MainWindowTextsTest, EveryToolBarTipOfEveryPageKindShowsWhole) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    RecordBarShown record;
    ASSERT_NE(nullptr, record.spec);
    std::set<i32> read;
    struct Row {
        u32 kind;
        i32 id;
        std::string tip;
        bool holds;
    };
    std::vector<Row> table;
    std::set<u32> kindsWithBars;
    size_t hoveredCount = 0;
    std::ostringstream untipped;  // buttons of a command without a tip text (kind, action)
    const struct {
        u32 command, kind;
    } pages[] = {{343, KindEditor}, {341, KindSpectrum}, {337, KindAnalyzer},
                 {340, KindConverter}, {339, KindDevices}, {338, KindAcm}};
    for (const auto& page : pages) {
        ASSERT_NE(nullptr, openTab(w, page.command, page.kind)) << page.kind;
        for (GToolBar* bar : shownBars(w))
            for (ToolBarButton* button : bar->buttons) {
                if (button->id < 0) continue;
                if (button->text.empty()) {
                    untipped << page.kind << " " << button->id << "\n";
                    continue;
                }
                kindsWithBars.insert(page.kind);
                tipOf(w, bar, *button);
                EXPECT_EQ(lastTip, button->text.c_str()) << page.kind << " " << button->id;
                hoveredCount += hovered;
                table.push_back({page.kind, button->id, lastTip, lastHolds});
                if (page.kind == KindEditor) read.insert(button->id);
            }
    }
    // The record bar's buttons were read too.
    for (i32 i = 0; i < record.spec->defaultCount; ++i)
        if (record.spec->defaultIds[i] >= 0) { EXPECT_EQ(1u, read.count(record.spec->defaultIds[i])) << record.spec->defaultIds[i]; }
    EXPECT_EQ((std::set<u32>{KindEditor, KindSpectrum, KindAnalyzer, KindConverter, KindDevices}), kindsWithBars);
    EXPECT_GT(table.size(), 80u);
    EXPECT_GT(hoveredCount, 40u);
    std::ostringstream cut;
    for (const Row& row : table)
        if (!row.holds) cut << row.kind << " " << row.id << " \"" << row.tip << "\"\n";
    EXPECT_EQ("", cut.str()) << "tips that do not show whole (kind, action, tip)";
    EXPECT_EQ("", untipped.str()) << "buttons without a tip (kind, action)";
}

// The tips say what their commands do on each page that shows them; a command of both the Editor
// and the spectrum page has one tip true on both, the ruler commands of their View menus too.
TEST_F(MainWindowTextsTest, TipsSayWhatTheirCommandsDo) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    RecordBarShown record;
    const struct {
        u32 command, kind;
        i32 id;
        const char* says;
        bool menuOnly = false;  // on no bar: the tip a button of it would show
    } cases[] = {
        {343, KindEditor, 485, "Removes the selection from the sound"},
        {343, KindEditor, 454, "Finds a jump, clipping, the edge of a silence or the peak"},
        {343, KindEditor, 429, "Silences the selected sound, or removes the selected harmonics"},
        {343, KindEditor, 322, "Selects the whole sound or every harmonic; again on a whole sound, selects nothing"},
        {343, KindEditor, 411,
         "Copies the selection to the clipboard, then silences the selected sound or removes the selected harmonics"},
        {343, KindEditor, 456, "Switches the smoothing of edit edges on or off"},
        {343, KindEditor, 392, "Extends the selection to the start of the sound"},
        {343, KindEditor, 391, "Moves the marker to the selection's end"},
        {343, KindEditor, 612, "Switches playing in a loop on or off"},
        {343, KindEditor, 611, "Stops playing and puts the marker back where playing started"},
        {343, KindEditor, 316, "Plays the selected part of the sound, or stops playing when it plays"},
        {343, KindEditor, 315, "Records sound from the recording device into the sound, or stops playing when it plays"},
        {343, KindEditor, 487, "Centres, reverses or inverts the selection, or adds a chorus to it"},
        {343, KindEditor, 486, "Sets the selected samples to zero or to a value, adds to them or multiplies them"},
        {343, KindEditor, 517, "Cuts, keeps, raises or lowers bands of frequencies"},
        {343, KindEditor, 449, "Makes a sound from a spectrum file"},
        {343, KindEditor, 615, "Records notes played on an instrument plug-in and writes its sound over the selection"},
        {337, KindAnalyzer, 115, "Writes the file's structure to a text, HTML or XML file"},
        {340, KindConverter, 200, "Converts each loaded source file to the chosen target format"},
        {341, KindSpectrum, 448, "Goes to the strongest harmonic"},
        {341, KindSpectrum, 429, "Silences the selected sound, or removes the selected harmonics"},
        {341, KindSpectrum, 322, "Selects the whole sound or every harmonic; again on a whole sound, selects nothing"},
        {341, KindSpectrum, 438, "Plays the selected harmonics"},
        {341, KindSpectrum, 477, "Edits the selected harmonics"},
        {341, KindSpectrum, 428, "Inserts a harmonic at the current row"},
        {341, KindSpectrum, 593, "Replaces the selected harmonics by what an analysis of their sound finds"},
        {341, KindSpectrum, 403, "Changes the pitch of the sound, which keeps its length, or of the selected harmonics"},
        {341, KindSpectrum, 523, "Makes the sound or the selected harmonics louder or softer"},
        {341, KindSpectrum, 177, "Switches zoom mode on or off: in it the mouse wheel zooms, Escape ends it"},
        {343, KindEditor, 177, "Switches zoom mode on or off: in it the mouse wheel zooms, Escape ends it"},
        // The ruler commands of the View menus: the Editor's time ruler, the spectrum's frequency ruler.
        {343, KindEditor, 559, "Shows or hides the ruler of time or of frequency", true},
        {341, KindSpectrum, 559, "Shows or hides the ruler of time or of frequency", true},
        {343, KindEditor, 560, "Shows the ruler of time or of frequency and puts it at the top, or back at the bottom", true},
        {341, KindSpectrum, 560, "Shows the ruler of time or of frequency and puts it at the top, or back at the bottom",
         true},
    };
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, openTab(w, c.command, c.kind)) << c.kind;
        std::string tip = "<no button>";
        if (c.menuOnly) {
            GString shown;
            actionToolTipText(shown, actionById(c.id), w);
            tip = shown.c_str();
        }
        for (GToolBar* bar : shownBars(w))
            for (ToolBarButton* button : bar->buttons)
                if (button->id == c.id) tip = button->text.c_str();
        EXPECT_EQ(c.says, afterKeys(tip)) << c.kind << " " << c.id;
    }
}

// One file in the Editor, the converter and the analyzer: three tabs of one caption, each with the
// image of its page's kind.
TEST_F(MainWindowTextsTest, OneFileInThreePageKindsShowsThreeTabImages) {
    TempDir& dir = tempDir();
    const std::string path = dir.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 0.2 sine 440"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    for (u32 kind : {KindEditor, KindConverter, KindAnalyzer})
        ASSERT_NE(nullptr, openDocumentInWindow(w, kind, path.c_str())) << kind;
    pumpUntil([] { return false; }, 100);
    GTabPlacer* tabs = w->tabPlacer();
    ASSERT_EQ(4, tabs->pageCount());
    GTab* strip = tabs->strip;
    auto shot = shootWindow(strip->hwnd);
    RECT client;
    GetClientRect(strip->hwnd, &client);
    POINT origin = {0, 0};
    ClientToScreen(strip->hwnd, &origin);
    RECT frame;
    GetWindowRect(strip->hwnd, &frame);
    const i32 dx = origin.x - frame.left, dy = origin.y - frame.top;
    std::vector<std::string> images;
    for (i32 i = 1; i <= 3; ++i) {
        EXPECT_STREQ("tone.wav", tabs->pageAt(i)->shortText().c_str()) << i;
        RECT r = strip->tabRect(i);
        InflateRect(&r, -3, -3);
        const i32 side = TabIconSide, top = r.top + (r.bottom - r.top - side) / 2;
        std::string image;
        std::set<COLORREF> colours;
        for (i32 y = top; y < top + side; ++y)
            for (i32 x = r.left; x < r.left + side; ++x) {
                COLORREF c = shot->pixel(x + dx, y + dy);
                colours.insert(c);
                image += std::to_string(c) + ",";
            }
        // An image, not a plain patch.
        EXPECT_GE(colours.size(), 3u) << "tab " << i;
        images.push_back(image);
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[0], images[2]);
    EXPECT_NE(images[1], images[2]);
    saveShot(*shot, "tab_images.bmp");
}

// Help without its page: F1, the Help menu's commands and About > License each show the error box
// that names the page and the folder it was looked for in as a Windows path, in the words of the English language
// file (the built-in text is empty).
TEST_F(MainWindowTextsTest, HelpWithoutItsPageSaysWhichPageIsMissingAndWhere) {
    GString lang = programFolder();
    stringAppend(lang, "\\Data\\lang\\en_kxgui.bin");
    struct Restore {
        ~Restore() { restoreDefaultTexts(kxguiModule); }
    } restore;
    EXPECT_STREQ("", guiText(GuiText::HelpPageMissing));
    ASSERT_TRUE(readLanguageFile(kxguiModule, lang.c_str())) << lang.c_str();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, w->helpPage);
    // A Windows path: backslashes only.
    std::string folder = std::string(programFolder().c_str()) + "\\Data\\help\\";
    for (char& c : folder)
        if (c == '/') c = '\\';
    const std::string welcome = w->helpPage;
    const struct {
        const char* way;
        std::string page;
        std::function<void()> ask;
    } ways[] = {
        {"F1", welcome,
         [&] {
             SetForegroundWindow(w->hwnd);
             pumpUntil([&] { return GetForegroundWindow() == w->hwnd; });
             pressKey(VK_F1);
         }},
        {"Help on This Window", welcome, [&] { command(w, 306); }},
        {"Help Contents", "index.htm", [&] { command(w, 305); }},
        {"Help Index", "all.htm", [&] { command(w, 304); }},
        {"About > License", "license.htm",
         [&] {
             ModalScript script(TypeAboutWin, {[](GDialog& d) {
                                    ModalScript::click(d, AboutLicense);
                                    ModalScript::post(d, IDCANCEL);
                                }});
             command(w, 301);
         }},
    };
    for (const auto& way : ways) {
        recordedBoxes().clear();
        way.ask();
        ASSERT_TRUE(pumpUntil([] { return !recordedBoxes().empty(); })) << way.way;
        const std::string text = recordedBoxes()[0].text;
        EXPECT_EQ("Error", recordedBoxes()[0].title) << way.way;
        EXPECT_EQ("The help page " + folder + way.page + " was not found.", text) << way.way;
    }
    recordedBoxes().clear();
}

// The save question of an edited sound whose path is longer than a line: the box shows the
// question whole, to its last "?".
TEST_F(MainWindowTextsTest, ASaveQuestionOverALongPathDrawsItsLastGlyph) {
    TempDir& dir = tempDir();
    std::string folder = dir.path();
    for (const char* part : {"\\a_folder_with_a_rather_long_name_for_sounds", "\\and_another_one_below_it_2026"}) {
        folder += part;
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    const std::string path = folder + "\\w2.wav";
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 0.2 sine 440"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    page->pane->setSelection(0, 100);
    command(w, 429);  // DELETE: the range silenced
    ASSERT_TRUE(page->modified);

    setMessageBoxRunner(nullptr);
    struct Restore {
        ~Restore() { setMessageBoxRunner(recordMessageBox); }
    } restore;
    std::string text;
    bool whole = false;
    i32 lines = 0;
    RECT box = {}, work = {};
    ModalScript script(TypeMessageBox, {[&](GDialog& d) {
                           auto& question = static_cast<GMessageBox&>(d);
                           text = question.label->text.c_str();
                           whole = holdsItsText(question.label);
                           // The question's font is the message font when the label has none of its own.
                           HDC dc = GetDC(question.label->hwnd);
                           HGDIOBJ old = SelectObject(dc, question.label->font ? question.label->font : getMessageFont()->font);
                           TEXTMETRICA metrics;
                           GetTextMetricsA(dc, &metrics);
                           SelectObject(dc, old);
                           ReleaseDC(question.label->hwnd, dc);
                           lines = question.label->textSize.cy / std::max<i32>(1, metrics.tmHeight);
                           GetWindowRect(d.hwnd, &box);
                           saveWindowShot(d.hwnd, "long_save_question.bmp");
                           ModalScript::click(d, 7);
                       }});
    command(w, 107);  // CLOSE: the question, No
    EXPECT_EQ(1, script.runs);
    EXPECT_NE(std::string::npos, text.find("w2.wav?")) << text;
    // Wrapped, as the fault needs: the path parts from the line it was measured on.
    EXPECT_GE(lines, 2) << text;
    EXPECT_TRUE(whole) << text;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(box.right - box.left, work.right - work.left);
    EXPECT_FALSE(page->modified);
}

namespace {
// Steps run by a timer: inside a menu loop the timer still fires. Each step answers whether the
// script goes on to the next; a step that waits longer than its time fails the script.
struct TimedSteps {
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    DWORD since = 0;
    bool stuck = false;
    int escapes = 0;
    static inline TimedSteps* current = nullptr;
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        TimedSteps* s = current;
        if (!s) return;
        // Done or stuck: out of the menus, whose loop would hold the test.
        if (s->done()) {
            if (openMenuStack.count && s->escapes++ < 6) pressKey(VK_ESCAPE);
            return;
        }
        if (s->steps[s->next]()) {
            ++s->next;
            s->since = GetTickCount();
        } else if (GetTickCount() - s->since > stuckWaitMs()) {
            s->stuck = true;
        }
    }
    bool done() const { return stuck || next >= steps.size(); }
    // Runs the steps until they are done or stuck and no menu is open; where they stopped.
    static size_t run(std::vector<std::function<bool()>> steps) {
        TimedSteps script;
        script.steps = std::move(steps);
        script.since = GetTickCount();
        current = &script;
        UINT_PTR timer = SetTimer(nullptr, 0, 30, tick);
        pumpUntil([&] { return script.done() && !openMenuStack.count; });
        KillTimer(nullptr, timer);
        current = nullptr;
        return script.next;
    }
};

// The middle of the title of the window's bar on the screen.
POINT titleAt(HWND window, int index) {
    RECT r;
    GetMenuItemRect(window, GetMenu(window), (UINT)index, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// The analyzer's block tree in a main window of 800 x 600, the program's first size: its Block,
// Offset and Size columns end inside it, and the views beside it take the rest. In a window too
// narrow for those columns the tree takes the width there is and the views nothing.
TEST_F(MainWindowTextsTest, TheAnalyzersTreeShowsItsBlockOffsetAndSizeColumnsWhole) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = dynamic_cast<GFileAnalyzerPlacer*>(openTab(w, 337, KindAnalyzer));
    ASSERT_NE(nullptr, page);
    GFileBlockTree* tree = page->tree;
    for (i32 width : {800, 300}) {
        SCOPED_TRACE(width);
        SetWindowPos(w->hwnd, nullptr, 0, 0, width, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        pumpUntil([] { return false; }, 50);
        InvalidateRect(tree->hwnd, nullptr, TRUE);
        UpdateWindow(tree->hwnd);
        RECT client;
        GetClientRect(tree->hwnd, &client);
        // Client pixels, as the table last laid its columns out.
        const GTableColumn& size = tree->columns[tree->columns.atPosition(2)];
        const GTableColumn& next = tree->columns[tree->columns.atPosition(3)];
        const RECT views = page->tabs->rect;
        if (width == 800) {
            EXPECT_LE(size.left + size.width, client.right) << "the Size column is cut";
            // Room for a scroll bar beside them, not for the next column.
            EXPECT_GE(next.left + GetSystemMetrics(SM_CXVSCROLL) + 4, client.right) << "the tree's width";
            EXPECT_GT(views.right - views.left, 400) << "the views' width";
        } else {
            EXPECT_GT(size.left + size.width, client.right);
            EXPECT_LE(views.left, views.right);
            EXPECT_LE(tree->rect.right, views.left);
        }
    }
}

// A menu opened by a click and left with Escape: the next click on a title opens its menu, the
// same title's or another's.
TEST_F(MainWindowTextsTest, AMenuTitleClickedAfterEscapeOpens) {
    ProgramWindow* w = inFront();
    ASSERT_NE(nullptr, w);
    for (int second : {0, 1}) {
        SCOPED_TRACE(second);
        // No click of the case before counts with the first for a double click.
        pumpUntil([] { return false; }, GetDoubleClickTime() + 100);
        bool reopened = false;
        DWORD closedAt = 0;
        const size_t stopped = TimedSteps::run({
            [&] { return clickAt(titleAt(w->hwnd, 0)), true; },
            [&] { return popupShown(); },
            [&] { return pressKey(VK_ESCAPE), true; },
            [&] { return !popupShown() && (closedAt = GetTickCount()); },
            // Not so soon that the system would take a click on the same spot for a double click.
            [&] { return GetTickCount() - closedAt > GetDoubleClickTime() + 100; },
            [&] { return clickAt(titleAt(w->hwnd, second)), true; },
            [&] { return reopened = popupShown(); },
        });
        EXPECT_TRUE(reopened) << "stopped at step " << stopped;
        EXPECT_FALSE(popupShown());
    }
}

// A menu opened from the keyboard (F10, Down) and left with Escape keeps its title lit: the arrow
// keys go on along the bar, Down opens the next title's menu, and a second Escape leaves the bar;
// a click on a title while it is lit opens that title's menu.
TEST_F(MainWindowTextsTest, AMenuOpenedFromTheKeyboardKeepsItsTitleAfterEscape) {
    ProgramWindow* w = inFront();
    ASSERT_NE(nullptr, w);
    HMENU bar = GetMenu(w->hwnd);
    auto topMenu = [] { return openMenuStack.count ? openMenuStack.entries[openMenuStack.count - 1].menu : nullptr; };
    DWORD closedAt = 0;
    // Dropped from the keyboard, closed with Escape; the loop still on after a while.
    auto droppedAndClosed = [&]() -> std::vector<std::function<bool()>> {
        return {
            // What F10 asks of the window (the system's own key state can swallow a press after
            // other menu loops).
            [&] { return PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0), true; },
            [&] { return openMenuStack.count == 1; },
            [&] { return pressKey(VK_DOWN), true; },
            [&] { return popupShown() && topMenu() == GetSubMenu(bar, 0); },
            [&] { return pressKey(VK_ESCAPE), true; },
            [&] { return !popupShown() && (closedAt = GetTickCount()); },
            // Long enough for a check of the loop to have ended it, and for no click to count
            // with one before for a double click.
            [&] { return GetTickCount() - closedAt > GetDoubleClickTime() + 100; },
        };
    };
    bool kept = false, next = false, left = false;
    std::vector<std::function<bool()>> steps = droppedAndClosed();
    for (std::function<bool()> step : std::vector<std::function<bool()>>{
             [&] { return kept = openMenuStack.count == 1, true; },
             [&] { return pressKey(VK_RIGHT), pressKey(VK_DOWN), true; },
             [&] { return next = popupShown() && topMenu() == GetSubMenu(bar, 1); },
             [&] { return pressKey(VK_ESCAPE), true; },
             [&] { return !popupShown(); },
             [&] { return pressKey(VK_ESCAPE), true; },
             [&] { return left = openMenuStack.count == 0; },
         })
        steps.push_back(step);
    const size_t stopped = TimedSteps::run(steps);
    EXPECT_TRUE(kept) << "the loop after the first Escape";
    EXPECT_TRUE(next) << "the next title's menu, stopped at step " << stopped;
    EXPECT_TRUE(left) << "out of the bar after the second Escape, stopped at step " << stopped;
    EXPECT_FALSE(popupShown());

    for (int title : {0, 1}) {
        SCOPED_TRACE(title);
        bool opened = false;
        // The loop before is over for the system too.
        pumpUntil([] { return false; }, GetDoubleClickTime() + 100);
        steps = droppedAndClosed();
        steps.push_back([&] { return clickAt(titleAt(w->hwnd, title)), true; });
        steps.push_back([&] { return opened = popupShown() && topMenu() == GetSubMenu(bar, title); });
        const size_t at = TimedSteps::run(steps);
        EXPECT_TRUE(opened) << "stopped at step " << at;
        EXPECT_FALSE(popupShown());
    }
}
