// The codecs page on the machine's own drivers: moves at the ends and between two open pages, the
// question before disabling, the icons on screen, the install table, the tag and format views,
// about and configure when a driver answers them or not, and the command guard.
#include "tools/acm_codecs_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bag.h"
#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/input/input_event.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/struct_view.h"
#include "gui/views/table.h"
#include "gui/views/tree_table.h"
#include "mm/acm_drivers.h"
#include "mm/mm_texts.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"
#include "tools/codec_install.h"

namespace {
// Message boxes answered by the script, their texts recorded.
struct Boxes {
    // Static, because the sink is a lambda without captures and can reach no object. The
    // constructor sets both anew, so no answer or text carries over from an earlier test.
    static inline std::vector<std::string> texts;
    static inline i32 answer = IDYES;
    Boxes() {
        texts.clear();
        answer = IDYES;
        setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char* text) {
            texts.push_back(text);
            return answer;
        });
    }
    ~Boxes() { setMessageBoxSink(nullptr); }
};

// A codecs page in a shown top-level window of its own. The tests read the page's members directly
// and drive it through the caret, the keys and the buttons.
struct Page {
    GDialog owner{nullptr, "acm.htm"};
    AcmCodecsDialog* page = nullptr;
    explicit Page(i32 x = 0) {
        createTopLevelWindow(&owner, WS_POPUP | WS_CLIPCHILDREN, 0, "");
        SetWindowPos(owner.hwnd, HWND_TOP, x, 0, 900, 600, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        page = new AcmCodecsDialog(&owner);
        owner.setContent(page);
        page->setRect(RECT{0, 0, 900, 600});
    }
    ~Page() { DestroyWindow(owner.hwnd); }

    // Moving the caret is what selects a driver: the page's `selected` follows it.
    void select(u64 row) { page->driverTable->setCaretRow(row); }
    bool enabled(GWindow* w) { return IsWindowEnabled(w->hwnd) != 0; }
    void key(u32 vk) {
        // Each key goes with Ctrl held and straight to the table, so the test needs neither the
        // keyboard focus nor the message queue.
        GInputEvent e = GInputEvent::keyDown(vk, ModCtrl);
        page->driverTable->handleKey(&e);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // Reads the page's own list of drivers, not the text that the table draws.
        for (const AcmDriverEntry& d : page->drivers) out.push_back(d.details.szShortName);
        return out;
    }
};

// The boxes are declared after the application, so their sink is taken away before the application
// ends.
struct AcmCodecsTest : ::testing::Test {
    TestApplication app;
    Boxes boxes;
};

// Puts the machine's drivers back in the order of the names: each to the top, the last first.
void restoreOrder(const std::vector<AcmDriverEntry>& drivers) {
    // For the order A, B, C this puts C on top, then B, then A, which leaves A, B, C.
    for (auto d = drivers.rbegin(); d != drivers.rend(); ++d) {
        // BEGIN holds back the system's notice of the change until END; priority 1 is the top
        // place.
        setAcmDriverPriority(nullptr, 0, ACM_DRIVERPRIORITYF_BEGIN, nullptr);
        setAcmDriverPriority(d->id, 1, 0, nullptr);
        setAcmDriverPriority(nullptr, 0, ACM_DRIVERPRIORITYF_END, nullptr);
    }
}

TEST_F(AcmCodecsTest, MovesStopAtTheEndsAndReorderEveryOpenPage) {
    Page a, b(40);
    // The test moves the driver of row 2, so it needs three.
    ASSERT_GE(a.page->drivers.size(), 3u) << "the machine's codecs";
    const std::vector<AcmDriverEntry> original = a.page->drivers;
    const std::vector<std::string> order = a.names();
    const u64 last = order.size() - 1;

    // First up and last down: disabled buttons, keys that change nothing.
    a.select(0);
    EXPECT_EQ(0, a.page->selected);
    EXPECT_FALSE(a.enabled(a.page->upButton));
    EXPECT_TRUE(a.enabled(a.page->downButton));
    a.key(VK_UP);
    a.select(last);
    EXPECT_TRUE(a.enabled(a.page->upButton));
    EXPECT_FALSE(a.enabled(a.page->downButton));
    a.key(VK_DOWN);
    EXPECT_EQ(order, a.names());
    EXPECT_EQ(order, b.names());
    EXPECT_TRUE(Boxes::texts.empty());

    // A command while another runs is ignored.
    a.select(2);
    // Set by hand to stand for a command still running; the same move works below once it is 0
    // again.
    a.page->busy = 1;
    a.page->onCommand(AcmCodecsDialog::MoveUp, nullptr);
    EXPECT_EQ(order, a.names());
    a.page->busy = 0;

    // Ctrl+Up on the third: both pages show the machine's new order, only the mover keeps the
    // moved driver selected.
    b.select(1);
    a.key(VK_UP);
    EXPECT_TRUE(Boxes::texts.empty());
    EXPECT_NE(order, a.names());
    EXPECT_EQ(a.names(), b.names());
    // Asserted, as the value is used as an index below.
    ASSERT_GE(a.page->selected, 0);
    EXPECT_LT(a.page->selected, 2);
    // Names the driver from the old order: what was third must be the one selected now, wherever
    // above row 2 it landed.
    EXPECT_EQ(order[2], a.names()[(size_t)a.page->selected]);
    EXPECT_EQ(-1, b.page->selected);
    // Nothing shown for it, no row of the other page looks selected.
    EXPECT_EQ(-1, b.page->driverTable->selection()->firstSelected());
    EXPECT_TRUE(b.page->tagTree->rowNodes.empty());

    // The move button does the same.
    const std::vector<std::string> before = a.names();
    a.select(last);
    a.page->upButton->click();
    EXPECT_NE(before, a.names());
    EXPECT_EQ(a.names(), b.names());
    // The order belongs to the machine and not to the page, so the test puts it back for whatever
    // runs next. The page is then told to read it again with nothing selected.
    restoreOrder(original);
    a.page->refreshDrivers(-1);
    EXPECT_EQ(order, a.names());
    EXPECT_EQ(-1, a.page->selected);
    EXPECT_EQ(-1, a.page->driverTable->selection()->firstSelected());
}

// The square of the row's default image, counted in the table's pixels.
i32 imagePixels(Page& p, COLORREF colour) {
    RECT r;
    GetClientRect(p.page->driverTable->hwnd, &r);
    UpdateWindow(p.owner.hwnd);
    // The condition never holds, so this only lets messages run for a while, and the painting is
    // done before the pixels are copied.
    pumpUntil([] { return false; }, 50);
    DibCanvas canvas(r.right, r.bottom, RGB(1, 2, 3));
    HDC screen = GetDC(p.page->driverTable->hwnd);
    BitBlt(canvas.dc(), 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(p.page->driverTable->hwnd, screen);
    // The canvas counts the pixels of other colours, so the rest have the wanted one. In a table
    // of 100 by 100 with 9744 others, 256 remain: one square of 16 by 16.
    return r.right * r.bottom - canvas.countOther(colour);
}

TEST_F(AcmCodecsTest, UncheckingAsksFirstAndTheIconsFollowTheState) {
    Page p;
    // Becomes the first enabled driver; -1 means that none is enabled, and the test cannot go on.
    i64 row = -1;
    i32 disabled = 0;
    for (size_t i = 0; i < p.page->drivers.size(); ++i) {
        if (!p.page->drivers[i].enabled()) ++disabled;
        else if (row < 0) row = (i64)i;
    }
    ASSERT_GE(row, 0);
    const i32 enabled = (i32)p.page->drivers.size() - disabled;
    // The machine's codecs have no icon of their own here: squares by state (the last row may be
    // cut by the table's edge).
    const COLORREF green = RGB(0, 128, 0), grey = RGB(128, 128, 128);
    const i32 square = 16 * 16;
    // One square less is allowed for the row at the edge: with 5 enabled drivers, from 1024 to
    // 1280 green pixels.
    EXPECT_GE(imagePixels(p, green), square * (enabled - 1));
    EXPECT_LE(imagePixels(p, green), square * enabled);
    EXPECT_LE(imagePixels(p, grey), square * disabled);
    // The later checks compare with this count, so they can be exact where the bounds above
    // cannot.
    const i32 greyBefore = imagePixels(p, grey);

    p.select((u64)row);
    ASSERT_TRUE(p.page->enabledBox->isChecked());
    // After a No the box must show its check again and the driver must stay enabled, though the
    // click itself would have cleared the box.
    Boxes::answer = IDNO;
    p.page->enabledBox->click();
    EXPECT_TRUE(p.page->enabledBox->isChecked());
    EXPECT_EQ((std::vector<std::string>{mmText(MmText::AcmDisableQuestion)}), Boxes::texts);
    EXPECT_TRUE(p.page->drivers[(size_t)row].enabled());

    Boxes::answer = IDYES;
    Boxes::texts.clear();
    p.page->enabledBox->click();
    EXPECT_EQ((std::vector<std::string>{mmText(MmText::AcmDisableQuestion)}), Boxes::texts);
    EXPECT_FALSE(p.page->enabledBox->isChecked());
    EXPECT_FALSE(p.page->drivers[(size_t)row].enabled());
    EXPECT_EQ(row, p.page->selected);
    // Exactly one more square is grey: the row changed its icon and no other row did.
    EXPECT_EQ(greyBefore + square, imagePixels(p, grey));

    // Checking again asks nothing.
    Boxes::texts.clear();
    // This also gives the machine its driver back enabled, as the test found it.
    p.page->enabledBox->click();
    EXPECT_TRUE(Boxes::texts.empty());
    EXPECT_TRUE(p.page->drivers[(size_t)row].enabled());
    EXPECT_EQ(greyBefore, imagePixels(p, grey));
}

// Stands in for the program launcher and the file chooser, so that an install runs nothing real
// and only leaves a line in `calls`. Both tables of functions are saved before they are changed
// and put back at the end of the scope. The script's values are static, since the lambdas capture
// nothing.
struct Launches {
    static inline std::vector<std::string> calls;
    static inline std::string chosen;
    static inline intptr_t shellAnswer = 42;
    Launches() : saved(codecLauncher), savedCalls(acmPageCalls) {
        calls.clear();
        codecLauncher.winExec = [](const char* line, u32) -> u32 {
            calls.push_back(std::string("run ") + line);
            // WinExec reports success by a value above 31.
            return 33;
        };
        codecLauncher.shellExecute = [](void*, const char* verb, const char* file) {
            calls.push_back(std::string(verb) + " " + file);
            return shellAnswer;
        };
        acmPageCalls.chooseCodecFile = [](GWindow*, GString& path) {
            // An empty choice plays the user who cancels the file dialog.
            if (chosen.empty()) return false;
            stringAssign(path, chosen.c_str(), (u32)chosen.size());
            return true;
        };
    }
    ~Launches() {
        codecLauncher = saved;
        acmPageCalls = savedCalls;
    }
    CodecLauncher saved;
    AcmPageCalls savedCalls;
};

TEST_F(AcmCodecsTest, InstallRunsTheFileByItsExtension) {
    Launches launches;
    Page p;
    p.select(0);
    // The extensions are in mixed case because case must not matter, and some paths have spaces to
    // show why the command lines are quoted. Libraries go through regsvr32, programs and batch
    // files run themselves, and an INF file gets the shell's "install" verb, anything else "open".
    // The last two rows differ only in the shell's answer: ShellExecute succeeds above 32, so 42
    // passes and 32 fails.
    const struct {
        const char* file;
        intptr_t shellAnswer;
        const char* call;
        bool failed;
    } cases[] = {
        {"C:\\Codecs\\x.Dll", 42, "run regsvr32 \"C:\\Codecs\\x.Dll\"", false},
        {"C:\\Codecs\\x.ax", 42, "run regsvr32 \"C:\\Codecs\\x.ax\"", false},
        {"C:\\Program Files\\setup.EXE", 42, "run \"C:\\Program Files\\setup.EXE\"", false},
        {"C:\\My Codecs\\go.bat", 42, "run \"C:\\My Codecs\\go.bat\"", false},
        {"C:\\Codecs\\c.INF", 42, "install C:\\Codecs\\c.INF", false},
        {"C:\\Codecs\\read.txt", 42, "open C:\\Codecs\\read.txt", false},
        {"C:\\Codecs\\read.txt", 32, "open C:\\Codecs\\read.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Launches::calls.clear();
        Boxes::texts.clear();
        Launches::chosen = c.file;
        Launches::shellAnswer = c.shellAnswer;
        p.page->installButton->click();
        // Comparing the whole list also shows that the file was started once and by one way only.
        EXPECT_EQ((std::vector<std::string>{c.call}), Launches::calls);
        std::vector<std::string> said;
        // A failure adds its own message before the closing one, which is expected in both cases.
        if (c.failed) said.push_back(mmText(MmText::AcmInstallFailed));
        said.push_back(mmText(MmText::AcmInstallDone));
        EXPECT_EQ(said, Boxes::texts);
        EXPECT_EQ(-1, p.page->selected);
        // An install leaves nothing selected, so each case needs a selection again for its -1 to
        // prove anything.
        p.select(0);
    }
    // No file chosen: nothing runs, nothing is said.
    Launches::calls.clear();
    Boxes::texts.clear();
    Launches::chosen.clear();
    p.page->installButton->click();
    EXPECT_TRUE(Launches::calls.empty());
    EXPECT_TRUE(Boxes::texts.empty());
}

TEST_F(AcmCodecsTest, TagAndFormatItemsFillTheViews) {
    Page p;
    // Looks for the first driver that has format tags; one without them would leave the tree
    // empty.
    u64 row = 0;
    while (row < p.page->drivers.size() && p.page->drivers[row].details.cFormatTags == 0) ++row;
    ASSERT_LT(row, p.page->drivers.size());
    p.select(row);
    GTreeTable* tree = p.page->tagTree;
    // One top row for each tag. Nothing is expanded yet, so a row's number is also its tag's
    // index.
    ASSERT_EQ((i32)p.page->drivers[row].details.cFormatTags, tree->rowNodeCount());

    tree->setCaretRow(0);
    EXPECT_STREQ("ACMFORMATTAGDETAILS", p.page->titles[0]->text.c_str());
    EXPECT_EQ(7u, p.page->views[0]->rowCount());
    EXPECT_EQ(0u, p.page->views[1]->rowCount());
    EXPECT_EQ(0u, p.page->views[2]->rowCount());

    // The first tag with standard formats: its first format.
    i64 tagRow = 0;
    while (tagRow < tree->rowNodeCount() && !tree->rowNode(tagRow)->child(0)) ++tagRow;
    ASSERT_LT(tagRow, tree->rowNodeCount());
    // The formats open directly below their tag: for a tag in row 2 the first format is row 3.
    ASSERT_TRUE(tree->expandRow(tagRow));
    tree->setCaretRow(tagRow + 1);
    EXPECT_STREQ("ACMFORMATDETAILS", p.page->titles[0]->text.c_str());
    EXPECT_EQ(7u, p.page->views[0]->rowCount());
    EXPECT_GE(p.page->views[1]->rowCount(), 5u);
    EXPECT_EQ(1u, p.page->views[2]->rowCount());
    // Has the page painted before its picture is taken; no check reads the picture.
    UpdateWindow(p.owner.hwnd);
    pumpUntil([] { return false; }, 50);
    DibCanvas canvas(900, 600, RGB(1, 2, 3));
    HDC screen = GetDC(p.owner.hwnd);
    BitBlt(canvas.dc(), 0, 0, 900, 600, screen, 0, 0, SRCCOPY);
    ReleaseDC(p.owner.hwnd, screen);
    saveShot(canvas, "acm_codecs_page.bmp");

    // Back on the tag: the format views empty again.
    tree->setCaretRow(tagRow);
    EXPECT_STREQ("ACMFORMATTAGDETAILS", p.page->titles[0]->text.c_str());
    EXPECT_EQ(0u, p.page->views[1]->rowCount());
}

// Answers the page's messages to a driver from a script and records them. The constructor clears
// only the record: the three answers keep their last values, so a test sets them all for each
// case.
struct DriverAnswers {
    static inline intptr_t about = MMSYSERR_NOTSUPPORTED, queryConfigure = 0, configure = DRVCNF_OK;
    static inline std::vector<u32> sent;
    DriverAnswers() : saved(acmPageCalls) {
        sent.clear();
        acmPageCalls.driverMessage = [](HACMDRIVER, u32 message, intptr_t p1, intptr_t) -> intptr_t {
            sent.push_back(message);
            // With -1 the message only asks whether the driver has an about box, where 0 means
            // yes; with another value it would show the box, and the script just reports success.
            if (message == ACMDM_DRIVER_ABOUT) return p1 == -1 ? about : 0;
            if (message == DRV_QUERYCONFIGURE) return queryConfigure;
            if (message == DRV_CONFIGURE) return configure;
            return 0;
        };
    }
    ~DriverAnswers() { acmPageCalls = saved; }
    AcmPageCalls saved;
};

TEST_F(AcmCodecsTest, AboutAndConfigureOnlyWhereTheDriverAnswers) {
    {
        // The machine's own drivers.
        Page p;
        for (u64 row = 0; row < p.page->drivers.size(); ++row) {
            p.select(row);
            // Which drivers answer depends on the machine, so only the agreement between the
            // page's flag and its button is checked.
            EXPECT_EQ(p.page->aboutSupported != 0, p.enabled(p.page->aboutButton));
            EXPECT_EQ(p.page->configureSupported != 0, p.enabled(p.page->configureButton));
        }
    }
    // Made after the block above, which needs the real drivers, and before the pages below, whose
    // selection already asks the driver.
    DriverAnswers answers;
    // A driver that supports neither, one that supports both, and one whose configuring asks for a
    // restart, which must bring up one message box.
    const struct {
        intptr_t about, queryConfigure, configure;
        bool aboutOn, configureOn;
        bool restart;
    } cases[] = {
        {MMSYSERR_NOTSUPPORTED, 0, DRVCNF_OK, false, false, false},
        {0, 1, DRVCNF_OK, true, true, false},
        {0, 1, DRVCNF_RESTART, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configure);
        DriverAnswers::about = c.about;
        DriverAnswers::queryConfigure = c.queryConfigure;
        DriverAnswers::configure = c.configure;
        Page p;
        p.select(0);
        EXPECT_EQ(c.aboutOn, p.enabled(p.page->aboutButton));
        EXPECT_EQ(c.configureOn, p.enabled(p.page->configureButton));
        // Selecting the driver has sent the questions about its support; they are dropped, so that
        // only what the commands send is compared.
        DriverAnswers::sent.clear();
        Boxes::texts.clear();
        // Called directly, past the disabled buttons: the command itself must send nothing to a
        // driver that does not support it.
        p.page->onCommand(AcmCodecsDialog::About, nullptr);
        p.page->onCommand(AcmCodecsDialog::Configure, nullptr);
        std::vector<u32> sent;
        if (c.aboutOn) sent.push_back(ACMDM_DRIVER_ABOUT);
        if (c.configureOn) sent.push_back(DRV_CONFIGURE);
        EXPECT_EQ(sent, DriverAnswers::sent);
        EXPECT_EQ(c.restart ? 1u : 0u, Boxes::texts.size());
    }
}

TEST_F(AcmCodecsTest, ViewStateRoundTrip) {
    // The first page saves a changed width and is destroyed; a new page can then have the 123 only
    // from the bag.
    GBag first, second;
    {
        Page p;
        p.page->views[2]->columns[0].width = 123;
        p.page->saveViewState(first);
    }
    Page p;
    // Back to the start of the bag, so that restoring reads from where saving began.
    first.pos = 0;
    p.page->restoreViewState(first);
    EXPECT_EQ(123, p.page->views[2]->columns[0].width);
    p.page->saveViewState(second);
    EXPECT_EQ(first.size, second.size);
    // The same bytes from the second page show that the whole state came through, not just the one
    // width checked above.
    EXPECT_EQ(0, memcmp(first.data, second.data, first.size));
}
}  // namespace
