// The main window on real windows: the command state table, the global commands posted as
// WM_COMMAND, the item popup's entries, the window list, the About window, the preferred size and a
// user's tool bar through a cancelled customisation.
#include "shell/program_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/options_dialog.h"
#include "app/window_kinds.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/regulator.h"
#include "gui/controls/page_stack.h"
#include "gui/controls/tool_bar.h"
#include "gui/dialogs/action_customize_dialog.h"
#include "gui/dialogs/action_items_window.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_placement.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/command_bars.h"
#include "gui/menus/menu.h"
#include "gui/views/box.h"
#include "gui/views/struct_view.h"
#include "gui/views/tab.h"
#include "gui/views/tree_table.h"
#include "shell/about_window.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/input_fixture.h"
#include "tests/gui/text_ink.h"
#include "tools/acm_codecs_dialog.h"
#include "tools/mixer_control_panel.h"
#include "tools/mixer_panel.h"
#include "tools/repair_wave_dialog.h"

TEST_F(MainWindowTest, TheStateTable) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    const struct {
        u32 id;
        i32 state;
    } alone[] = {
        {328, 0}, {333, 1}, {336, 1}, {342, 1}, {345, 1}, {351, 1}, {354, 1}, {360, 1}, {363, 1}, {337, 0},
        {352, 0}, {361, 0}, {388, 1}, {389, 1}, {475, 1}, {301, 0}, {312, 0}, {364, 0}, {623, 0}, {110, 0},
        {563, 0}, {102, 0}, {150, 2}, {999, 2},
    };
    for (const auto& c : alone) EXPECT_EQ(c.state, w->mainCommandState(c.id)) << c.id;

    // Busy: the page's layout flag 0x80.
    w->currentPage()->placerFlags |= PlacerBusy;
    for (u32 id : {102u, 103u, 110u, 476u, 493u, 494u, 495u, 496u, 498u, 563u})
        EXPECT_EQ(CommandDisabled, w->mainCommandState(id)) << id;
    EXPECT_EQ(CommandEnabled, w->mainCommandState(301));
    EXPECT_EQ(CommandEnabled, w->mainCommandState(328));
    w->currentPage()->placerFlags &= ~PlacerBusy;

    // Two windows: the window switching commands.
    ASSERT_NE(nullptr, make(-1));
    for (u32 id : {388u, 389u, 475u}) EXPECT_EQ(CommandEnabled, w->mainCommandState(id)) << id;
    GStateQuery query{388, 0};
    EXPECT_TRUE(w->answerStateQuery(QueryEnabled, &query));
    EXPECT_EQ(CommandEnabled, query.answer);
}

TEST_F(MainWindowTest, PostedCommandsOpenTabsAndWindows) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    GTabPlacer* tabs = w->tabPlacer();
    ASSERT_NE(nullptr, tabs);
    // A tab of the family, then scans.
    command(w, 337);
    EXPECT_EQ(2, tabs->pageCount());
    EXPECT_EQ(KindAnalyzer, kindOfCurrent(w));
    // The analyzer's tool bar in the dock.
    ASSERT_FALSE(w->dock->rows.empty());
    ASSERT_FALSE(w->dock->rows[0].empty());
    EXPECT_STREQ("TB_File", static_cast<GToolBar*>(w->dock->rows[0][0])->name);
    command(w, 343 + 1);  // WELCOME_TAB
    EXPECT_EQ(3, tabs->pageCount());
    command(w, 355);  // to the analyzer tab
    EXPECT_EQ(1, tabs->pages->current);
    command(w, 362);  // the next Welcome tab after the current one
    EXPECT_EQ(2, tabs->pages->current);
    command(w, 362);
    EXPECT_EQ(0, tabs->pages->current);
    // Disabled families do nothing; a family that makes no page adds no tab.
    command(w, 342);
    command(w, 345);
    EXPECT_EQ(3, tabs->pageCount());
    EXPECT_EQ(before + 1, objectWindowCount);

    // New windows: a family's, an empty tabbed one, one beside this.
    command(w, 328);
    EXPECT_EQ(before + 2, objectWindowCount);
    command(w, 444);
    EXPECT_EQ(before + 3, objectWindowCount);
    RECT whole;
    GetWindowRect(w->hwnd, &whole);
    command(w, 590);
    EXPECT_EQ(before + 4, objectWindowCount);
    RECT left;
    GetWindowRect(w->hwnd, &left);
    EXPECT_EQ(whole.left, left.left);
    EXPECT_EQ(whole.left + (whole.right - whole.left) / 2, left.right);

    // Closing this window, then the quit of the rest (hidden first, see destroyHidden).
    for (GParentWindow* open : GAppWindow::windowListOrder())
        SetWindowLongA(open->hwnd, GWL_STYLE, GetWindowLongA(open->hwnd, GWL_STYLE) & ~WS_VISIBLE);
    command(w, 364);
    EXPECT_TRUE(pumpUntil([&] { return objectWindowCount == before + 3; }));
    std::vector<GParentWindow*> rest = GAppWindow::windowListOrder();
    ASSERT_FALSE(rest.empty());
    PostMessageA(rest[0]->hwnd, WM_COMMAND, 312, 0);
    EXPECT_TRUE(pumpUntil([&] { return objectWindowCount == before; }));
    while (PeekMessageA(nullptr, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST_F(MainWindowTest, TheItemPopupOffersKeysOnlyForKeyActions) {
    ProgramWindow* w = make(-1);
    ASSERT_NE(nullptr, w);
    auto choices = [&](i32 action, u32 mode) {
        std::vector<ItemChoice> list;
        for (const ItemPopupEntry& e : w->itemPopupEntries(action, mode)) list.push_back(e.choice);
        return list;
    };
    using C = ItemChoice;
    for (i32 never : {102, 103, 311, 479, -1, 5000})
        EXPECT_EQ((std::vector<C>{C::CustomizeMenu, C::CustomizeToolBar}), choices(never, 0)) << never;
    EXPECT_EQ((std::vector<C>{C::AssignKey, C::KeyList, C::CustomizeMenu}), choices(301, 1));
    EXPECT_EQ((std::vector<C>{C::AssignKey, C::KeyList, C::CustomizeToolBar}), choices(301, 2));
}

TEST(MainWindowSize, ThreeQuartersOfTheScreenWithinItsBounds) {
    const struct {
        i32 w, h, cx, cy;
    } cases[] = {{1024, 768, 800, 600}, {640, 480, 640, 480}, {1920, 1200, 1440, 900}, {1280, 700, 960, 600}};
    for (const auto& c : cases) {
        SIZE s = mainWindowSize(c.w, c.h);
        EXPECT_EQ(c.cx, s.cx) << c.w << "x" << c.h;
        EXPECT_EQ(c.cy, s.cy) << c.w << "x" << c.h;
    }
}


namespace {
int webOpened = 0;
void recordWeb(GWindow*) { ++webOpened; }
}  // namespace

TEST_F(MainWindowTest, TheAboutWindowsCommands) {
    AboutWin about(nullptr);
    ASSERT_TRUE(about.build());
    const struct {
        u32 id;
        i32 state;
    } cases[] = {{302, 0}, {303, 0}, {2, 0}, {9, 0}, {1000, 0}, {101, 0}, {500, 2}, {110, 2}};
    for (const auto& c : cases) EXPECT_EQ(c.state, about.commandState(c.id)) << c.id;
    about.helpWord = 0;
    EXPECT_EQ(CommandDisabled, about.commandState(101));

    void (*saved)(GWindow*) = openWebPage;
    openWebPage = recordWeb;
    webOpened = 0;
    GStateQuery web{302, 0};
    EXPECT_TRUE(about.answerStateQuery(QueryExecute, &web));
    openWebPage = saved;
    EXPECT_EQ(1, webOpened);
    // Close ends it with 2.
    GStateQuery close{2, 0};
    about.answerStateQuery(QueryExecute, &close);
    EXPECT_EQ(2, about.result);
    DestroyWindow(about.hwnd);
}

namespace {
// Answers the window list when it opens: its texts, then the chosen entry with OK.
class ListAnswer : public GItemBase {
public:
    bool onIdle() override {
        GDialog* dialog = pendingModalDialog();
        if (!dialog || !dialog->isKindOf(TypeSelectDialog) || answered) return false;
        answered = true;
        GSelectDialog* select = static_cast<GSelectDialog*>(dialog);
        for (i32 i = 0; i < select->list->itemCount(); ++i) {
            char* text = select->list->itemText(i);
            texts.push_back(text ? text : "");
            delete[] text;
        }
        select->list->selectItem(choose);
        select->endDialog(1);
        return false;
    }
    i32 choose = 0;
    bool answered = false;
    std::vector<std::string> texts;
};
}  // namespace

TEST_F(MainWindowTest, TheWindowListBringsTheChosenWindowForward) {
    ProgramWindow* a = make(KindWelcome);
    ProgramWindow* b = make(-1);
    ASSERT_TRUE(a && b);
    std::vector<GParentWindow*> order = GAppWindow::windowListOrder();
    ASSERT_EQ(2u, order.size());
    ListAnswer answer;
    answer.choose = order[0] == a ? 0 : 1;
    ListenerChain::append(app.app.pendingWorkList, answer.lifeRecord());
    activateWindow(b);
    command(b, 475);
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ((std::vector<std::string>{order[0]->getText().c_str(), order[1]->getText().c_str()}), answer.texts);
    EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == a->hwnd; }));
}

// The codecs tab from the program's command.
TEST_F(MainWindowTest, TheAcmCodecsTabFromTheMenu) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    command(w, 338);
    EXPECT_EQ(KindAcm, kindOfCurrent(w));
    EXPECT_EQ(2, w->tabPlacer()->pageCount());
}

// The codecs tab in an 800 x 600 window as a user sees it: at the start its first driver is
// selected and shown with its buttons; a click on another driver draws its format tags without a
// further click; the format list shows its whole column, and a format's three views each show
// their value column at the opening size.
TEST_F(MainWindowTest, TheAcmCodecsTabShowsWhatItSelected) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    SetWindowPos(w->hwnd, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    auto* page = static_cast<AcmCodecsDialog*>(openTab(w, 338, KindAcm));
    ASSERT_NE(nullptr, page);
    ASSERT_GE(page->drivers.size(), 2u) << "the machine's codecs";
    EXPECT_EQ(page->selected, 0);
    EXPECT_TRUE(page->driverTable->selection()->isSelected(0));
    EXPECT_TRUE(IsWindowEnabled(page->enabledBox->hwnd));
    EXPECT_GT(page->tagTree->rowNodes.size(), 0u);

    InputSeam seam;
    seam.active = w->hwnd;
    auto click = [&](GTable* table, u64 row) {
        const RECT cell = table->cellRect(row, 0);
        const i32 x = cell.left + 30, y = (cell.top + cell.bottom) / 2;
        seam.pointAt(table->hwnd, x, y);
        SendMessageA(table->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(table->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    // The ink of the first row of the format list as the screen shows it.
    auto firstRowInk = [&] {
        RECT row = page->tagTree->cellRect(0, 0);
        MapWindowPoints(page->tagTree->hwnd, nullptr, (POINT*)&row, 2);
        DibCanvas canvas(row.right - row.left, row.bottom - row.top);
        HDC screen = GetDC(nullptr);
        BitBlt(canvas.dc(), 0, 0, row.right - row.left, row.bottom - row.top, screen, row.left, row.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        return canvas.countOther(canvas.pixel(row.right - row.left - 2, 1));
    };
    // Another driver: its first tag drawn without a click on the list. The list is blanked on the
    // screen first, so that only a repaint of it shows the row.
    {
        RECT r;
        GetClientRect(page->tagTree->hwnd, &r);
        HDC dc = GetDC(page->tagTree->hwnd);
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        ReleaseDC(page->tagTree->hwnd, dc);
    }
    click(page->driverTable, 1);
    EXPECT_EQ(page->selected, 1);
    ASSERT_GT(page->tagTree->rowNodes.size(), 0u);
    EXPECT_TRUE(pumpUntil([&] { return firstRowInk() > 20; })) << "the new driver's first tag";

    // The first tag's formats shown: every entry of the format list in sight shows its text whole,
    // as the list's own test of a cut text (the one of its tips) finds.
    page->tagTree->toggleRow(0);
    ASSERT_GT(page->tagTree->rowNodes.size(), 1u);
    {
        GTreeTable* tags = page->tagTree;
        const u32 flags = tags->tableFlags;
        tags->tableFlags |= TableToolTips;
        RECT client;
        GetClientRect(tags->hwnd, &client);
        std::string cut;
        size_t read = 0;
        for (u64 row = 0; row < tags->rowNodes.size(); ++row) {
            const RECT cell = tags->cellRect(row, 0);
            if (cell.bottom > client.bottom) break;
            GString text;
            RECT tool, anchor;
            ++read;
            if (tags->getToolTip(cell.left + 1, (cell.top + cell.bottom) / 2, &text, &tool, &anchor))
                cut += std::string(" \"") + text.c_str() + "\"";
        }
        tags->tableFlags = flags;
        EXPECT_GT(read, 1u);
        EXPECT_EQ("", cut) << "entries of the format list that do not show whole";
    }

    // A format of the first tag: each view's value column starts well inside the view.
    click(page->tagTree, 1);
    for (GStructView* view : page->views) ASSERT_TRUE(view && view->hwnd) << "the three structure views";
    auto valueInside = [](GStructView* view) {
        RECT client;
        GetClientRect(view->hwnd, &client);
        const GTableColumn& value = view->columns[4];
        return value.left - (i32)view->horizontal.origin + 40 <= client.right;
    };
    pumpUntil([&] { return std::all_of(std::begin(page->views), std::end(page->views), valueInside); });
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(valueInside(page->views[i])) << "the value column of view " << i;
    saveWindowShot(w->hwnd, "acm_codecs_small.bmp");
}

namespace {
void findMixerPanels(GItemBase* item, std::vector<GMixerPanel*>& out) {
    if (auto* panel = dynamic_cast<GMixerPanel*>(item)) out.push_back(panel);
    if (auto* cell = dynamic_cast<GLayoutItem*>(item))
        for (int i = 0; i < cell->childCount(); ++i)
            if (GLayoutCell* child = cell->childAt(i)) findMixerPanels(child, out);
}

// Pixels of the window's place on the screen that differ from its corner's colour.
i32 screenInk(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    DibCanvas canvas(r.right - r.left, r.bottom - r.top);
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc(), 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return canvas.countOther(canvas.pixel(0, 0));
}
}  // namespace

// The options' mixer page on the machine's mixer, opened from the main window: every volume
// column of the play options shows its caption ("Left", "Right", "Volume") on the screen, clear of
// the percentage under it, with the ink of its text; at least one line has the three.
TEST_F(MainWindowTest, ThePlayOptionsShowTheVolumeCaptions) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    bool seen = false;
    size_t lines = 0;
    std::vector<std::string> captions;
    ModalScript script(TypeOptionsDialog, {[&](GDialog& d) {
        seen = true;
        OptionsDialog& o = static_cast<OptionsDialog&>(d);
        o.pageList->setCaretRow(OptionsMixerPage);
        RedrawWindow(d.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::vector<GMixerPanel*> panels;
        findMixerPanels(o.content, panels);
        ASSERT_FALSE(panels.empty());
        GMixerPanel* play = panels[0];
        for (MixerControlPanel* line : {play->sourcePanel, play->destinationPanel}) {
            if (!line || !line->hasVolume) continue;
            ++lines;
            for (GRegulator* slider : {line->left, line->right, line->master}) {
                auto* caption = dynamic_cast<GLabel*>(slider->container->childAt(0));
                auto* percent = dynamic_cast<GLabel*>(slider->container->childAt(1));
                ASSERT_NE(caption, nullptr);
                ASSERT_NE(percent, nullptr);
                captions.push_back(caption->text.c_str());
                SCOPED_TRACE(caption->text.c_str());
                EXPECT_TRUE(IsWindowVisible(caption->hwnd));
                RECT mine, below, overlap;
                GetWindowRect(caption->hwnd, &mine);
                GetWindowRect(percent->hwnd, &below);
                EXPECT_FALSE(IntersectRect(&overlap, &mine, &below)) << "the caption under its percentage";
                // Its own text's ink, drawn black on white, against what the screen shows there.
                const i32 own = inkOfText(caption->font ? caption->font : getMessageFont()->font,
                                          caption->text.c_str(), RGB(0, 0, 0), RGB(255, 255, 255));
                EXPECT_TRUE(pumpUntil([&] { return screenInk(caption->hwnd) * 2 >= own; })) << "the caption drawn";
            }
        }
        saveWindowShot(d.hwnd, "options_play_mixer.bmp");
        ModalScript::post(d, 2);
    }});
    command(w, 563);  // OPTIONS
    EXPECT_TRUE(pumpUntil([&] { return seen && !pendingModalDialog(); }));
    EXPECT_GE(lines, 1u) << "a line with a volume";
    std::vector<std::string> expected;
    for (size_t i = 0; i < lines; ++i)
        for (const char* text : {"Left", "Right", "Volume"}) expected.push_back(text);
    EXPECT_EQ(expected, captions);
}

// The device tools from the program's commands: the devices tab, and the repair and options
// dialogs of the menu, each run modally and closed.
TEST_F(MainWindowTest, TheDevicesTabAndTheDeviceDialogsFromTheMenu) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    command(w, 339);  // WAVEOUT_DEVICES_TAB
    EXPECT_EQ(KindDevices, kindOfCurrent(w));
    EXPECT_EQ(2, w->tabPlacer()->pageCount());
    const struct {
        u32 command;
        u32 type;
    } dialogs[] = {{205, TypeRepairWaveOutDialog}, {206, TypeRepairWaveInDialog}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.command);
        bool shown = false;
        ModalScript script(d.type, {[&](GDialog& box) {
                               shown = true;
                               ModalScript::post(box, 2);
                           }});
        command(w, d.command);
        EXPECT_TRUE(pumpUntil([&] { return shown; }));
    }
}

namespace {
bool nameYours(GWindow*, const char*, const char*, const char*, GString& name) {
    name = GString("Yours");
    return true;
}
}  // namespace

// The Editor's View > Tool Bars menu as it opens: an item per menu of the kind, a separator, an item
// per tool bar, each checked while shown; choosing the record bar, hidden by default, shows it, and again hides it.
TEST_F(MainWindowTest, TheToolBarsMenuShowsAndHidesTheRecordBar) {
    ProgramWindow* w = make(KindEditor);
    ASSERT_NE(nullptr, w);
    WindowKind* kind = programWindowKind(KindEditor);
    GToolBarSpec* record = findSpec(kind, "TB_Record");
    ASSERT_NE(nullptr, record);
    struct Hidden {
        GToolBarSpec* spec;
        ~Hidden() {
            if (spec->shown) toggleSpecShown(spec);
        }
    } hidden{record};
    // What the popup shows as the system opens it (the bar is rebuilt with each change), and what
    // it should.
    auto shown = [&] {
        HMENU bar = GetMenu(w->hwnd), parent = nullptr, popup = nullptr;
        i32 at = -1;
        for (i32 i = 0; i < GetMenuItemCount(bar) && !popup; ++i)
            if (HMENU menu = GetSubMenu(bar, i))
                for (i32 k = 0; k < GetMenuItemCount(menu) && !popup; ++k)
                    if (menuItemCommandId(menu, k) == (i32)ToolBarMenuAction) {
                        parent = menu;
                        at = k;
                        popup = GetSubMenu(menu, k);
                    }
        std::vector<std::string> items;
        if (!popup) return items;
        w->updateMenuState((intptr_t)parent, at, (intptr_t)popup);
        for (i32 i = 0; i < GetMenuItemCount(popup); ++i) {
            const UINT state = GetMenuState(popup, (UINT)i, MF_BYPOSITION);
            items.push_back((state & MF_SEPARATOR) ? std::string("-")
                                                   : std::string(menuStringAt(popup, i).c_str()) + ((state & MF_CHECKED) ? " *" : ""));
        }
        return items;
    };
    // The menus, a separator, then the tool bars: a menu and a bar of one title are told apart.
    i32 recordItem = -1;
    auto expected = [&] {
        std::vector<std::string> items;
        i32 index = 0;
        for (u32 group : {SpecMenu, SpecToolBar}) {
            if (group == SpecToolBar) items.push_back("-");
            for (GToolBarSpec* s = kind->firstSpec; s; s = s->next) {
                if (s->entryKind != group) continue;
                if (s == record) recordItem = index;
                ++index;
                items.push_back(std::string(s->displayTitle()) + (s->shown ? " *" : ""));
            }
        }
        return items;
    };
    auto recordBarShown = [&] {
        for (GChildWindow* child = firstChildWindow(w); child; child = nextWindow(child))
            if (auto* b = dynamic_cast<GToolBar*>(child))
                if (b->spec == record && IsWindowVisible(b->hwnd)) return true;
        return false;
    };
    ASSERT_EQ(0, record->shown);
    EXPECT_EQ(expected(), shown());
    EXPECT_GT(expected().size(), 10u);
    EXPECT_FALSE(recordBarShown());
    command(w, FirstToolBarMenuCommand + (u32)recordItem);
    EXPECT_EQ(1, record->shown);
    EXPECT_TRUE(recordBarShown());
    EXPECT_EQ(expected(), shown());
    command(w, FirstToolBarMenuCommand + (u32)recordItem);
    EXPECT_EQ(0, record->shown);
    EXPECT_FALSE(recordBarShown());
}

// A user's tool bar on the screen points at its record and its name: renamed and deleted in the
// customisation, then Cancel, it keeps both, and the store still writes the record it moves.
TEST_F(MainWindowTest, CancelOfTheToolBarCustomisationKeepsABarOnTheScreen) {
    ProgramWindow* w = make(KindEditor);
    ASSERT_NE(nullptr, w);
    WindowKind* kind = programWindowKind(KindEditor);
    GToolBarSpec* mine = addUserToolBarSpec(kind, SpecToolBar, "Mine");
    *mine->userIds.append(1) = 408;
    mine->customised = 1;
    mine->p1 = TopDockKey;
    mine->p3 = 1;
    struct Gone {
        GToolBarSpec* spec;
        ~Gone() { deleteUserSpec(spec); }
    } gone{mine};
    GAppWindow::updateSystemMenu(w);
    GToolBar* bar = nullptr;
    for (GChildWindow* child = firstChildWindow(w); child; child = nextWindow(child))
        if (auto* b = dynamic_cast<GToolBar*>(child))
            if (b->spec == mine) bar = b;
    ASSERT_NE(nullptr, bar);

    ListNameAsker asker = askListName;
    askListName = nameYours;
    ModalScript script(TypeActionCustomizeDialog, {[&](GDialog& d) {
        GActionItemsWindow* items = static_cast<GActionCustomizeDialog&>(d).items;
        auto row = [&] {
            std::vector<GToolBarSpec*> lists = items->lists();
            return (i32)(std::find(lists.begin(), lists.end(), mine) - lists.begin());
        };
        items->table->selectItem(row());
        items->updateButtons();
        items->onCommand(ActionsRename, nullptr);
        EXPECT_STREQ("Yours", bar->name);
        items->table->selectItem(row());
        items->updateButtons();
        items->onCommand(ActionsDelete, nullptr);
        EXPECT_EQ(nullptr, findSpec(kind, "Yours"));
        ModalScript::click(d, IDCANCEL);
    }});
    command(w, 494);
    askListName = asker;
    EXPECT_EQ(1, script.runs);
    EXPECT_EQ(mine, findSpec(kind, "Mine"));
    EXPECT_EQ(mine, bar->spec);
    EXPECT_STREQ("Mine", bar->name);
    GBag stored;
    writeCommandBars(stored);
    EXPECT_NE(std::string::npos, std::string((const char*)stored.data, stored.size).find("Mine"));
}
