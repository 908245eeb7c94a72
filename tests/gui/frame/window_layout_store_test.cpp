/*
 * Checks that open object windows are written to a layout store and come back with their number,
 * placer content and place, also when the store is damaged or a window's content throws. The
 * windows come from factory, which tests call directly and also hand to the load; factoryCalls
 * records the type ids asked for and made the windows created, and both are globals that SetUp
 * empties before each test. A tag makes the round trip: StatePlacer writes it on saving,
 * StoredWindow reads it back on loading. Tests that save and then load call closeAll in between,
 * so that made holds just the restored windows.
 */
#include "gui/frame/window_layout_store.h"

#include <gtest/gtest.h>

#include <string>

#include "core/bag_file.h"
#include "core/paths.h"
#include "gui/frame/object_window.h"
#include "gui/frame/placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/error_boxes.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/thrown_failures.h"
#include "tests/support/bag_hex.h"
#include "tests/support/test_support.h"

namespace {

// The range from WM_QUIT to WM_QUIT leaves other posted messages in the queue. A quit left behind
// could end a message loop run later.
void dropQuitMessage() {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

class StatePlacer : public GPlacer {
public:
    explicit StatePlacer(GWindow* window) : GPlacer(window) {}
    // Only the middle one of the three blocks gets content, so a state that mixes up its blocks
    // shows in the test. The tag is read at the moment of saving, so a test must set it before
    // that.
    void saveStateBlocks(GBag* blocks) override { bagWriteU32(blocks[1], tag); }
    u32 tag = 0;
};

// A main window that keeps a tag in its placer's second block and shows itself without activation.
class StoredWindow : public GObjectWindow {
public:
    void show(i32 command) override {
        shownWith = command;
        ShowWindow(hwnd, command == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
    }
    // The size check leaves restoredTag at 0 when the second block is empty or too short to hold a
    // tag. The throw comes after the tag is read, so only a window stored with ThrowingTag fails
    // while its neighbours restore normally.
    void restoreContent(GBag* blocks) override {
        if (blocks[1].size >= 4) bagReadU32(blocks[1], &restoredTag);
        if (restoredTag == ThrowingTag && contentThrows) contentThrows();
    }
    static constexpr u32 ThrowingTag = 0xDEAD;
    // Static because the windows that must throw are made inside the load, where a test has no
    // instance to prepare. While it is null, even a window with ThrowingTag restores quietly.
    static inline void (*contentThrows)() = nullptr;
    SIZE getPreferredSize() override { return SIZE{320, 240}; }
    i32 shownWith = -1;
    u32 restoredTag = 0;
};

std::vector<i32> factoryCalls;
std::vector<StoredWindow*> made;

// The request is recorded before it is judged, so refused ids such as 1234 show up in factoryCalls
// too. Besides the object window type, 75 in these tests, it accepts -1, which the load passes
// when no stored entry gave a window. A window enters made only after its native window exists and
// its placer is set, so made keeps the order of creation.
GAppWindow* factory(i32 typeId) {
    factoryCalls.push_back(typeId);
    if (typeId != -1 && typeId != (i32)TypeObjectWindow) return nullptr;
    StoredWindow* w = new StoredWindow;
    if (!createTopLevelWindow(w, WS_OVERLAPPEDWINDOW, 0, "stored")) return nullptr;
    w->setPlacer(new StatePlacer(w));
    made.push_back(w);
    return w;
}

RECT windowRect(GWindow* w) {
    RECT r;
    GetWindowRect(w->hwnd, &r);
    return r;
}

// The bag of a store file, past its header.
std::string entryBytes(u32 typeId, const std::string& state) {
    // An entry is a four-byte type id, a four-byte state length and the state: entryBytes(1234,
    // "xyz") gives 4 + 4 + 3 = 11 bytes.
    std::string out(reinterpret_cast<const char*>(&typeId), 4);
    u32 n = (u32)state.size();
    out.append(reinterpret_cast<const char*>(&n), 4);
    return out + state;
}

class WindowLayoutStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        factoryCalls.clear();
        made.clear();
        path = dir.file("ravo_layout.ini");
    }
    void TearDown() override { closeAll(); }
    // Handles that are already destroyed are passed over. Emptying made lets the next windows
    // start at index 0 again; factoryCalls is left alone, so callers clear it themselves when they
    // compare it.
    void closeAll() {
        // Quitting: the ends of the windows activate no other (each activation costs Wine 2 s);
        // the quit that the last end then asks for is taken off the queue.
        app.app.quitting = true;
        for (StoredWindow* w : made)
            if (IsWindow(w->hwnd)) DestroyWindow(w->hwnd);
        app.app.quitting = false;
        dropQuitMessage();
        made.clear();
    }
    void writeStore(const std::string& body, u32 version = WindowLayoutVersion) {
        GBag bag;
        bagWriteBytes(bag, body.data(), (u32)body.size());
        // A failed ASSERT leaves only this helper: the failure is reported, but the calling test
        // runs on.
        ASSERT_TRUE(saveBagFile(path.c_str(), bag, bagFileTag("WLAY"), version));
    }
    TestApplication app;
    TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(WindowLayoutStoreTest, TwoObjectWindowsRoundTripBottomToTop) {
    StoredWindow* lower = static_cast<StoredWindow*>(factory(TypeObjectWindow));
    StoredWindow* upper = static_cast<StoredWindow*>(factory(TypeObjectWindow));
    lower->windowNumber = 1;
    upper->windowNumber = 2;
    static_cast<StatePlacer*>(lower->placer)->tag = 0x11;
    static_cast<StatePlacer*>(upper->placer)->tag = 0x22;
    SetWindowPos(lower->hwnd, nullptr, 40, 50, 300, 200, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOZORDER);
    SetWindowPos(upper->hwnd, HWND_TOP, 200, 120, 360, 260, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Puts lower directly beneath upper without moving it. The store is written from bottom to
    // top, so this fixes which entry comes first and lets the test expect numbers 1 and 2 in that
    // order.
    SetWindowPos(lower->hwnd, upper->hwnd, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    RECT lowerRect = windowRect(lower), upperRect = windowRect(upper);
    ASSERT_TRUE(saveWindowLayout(path.c_str()));

    GBag bag;
    ASSERT_TRUE(loadBagFile(path.c_str(), bag, bagFileTag("WLAY"), 3));
    u32 numbers[2];
    for (u32& number : numbers) {
        EXPECT_EQ(75u, bagGetU32(bag));
        GBag state;
        // Each state is 4 + 16 + 44 = 64 bytes, so the placement starts at 64 - 44 = 20 and its
        // first field is its own length.
        bagReadBlock(bag, state);
        // Number, three blocks (4, 4 + 4 and 4 bytes), then the placement.
        ASSERT_EQ(4u + 16u + 44u, state.size);
        number = bagGetU32(state);
        u32 placementLength;
        memcpy(&placementLength, state.data + state.size - 44, 4);
        EXPECT_EQ(44u, placementLength);
    }
    // Reading must end exactly at the end of the bag, which proves that nothing follows the two
    // entries.
    EXPECT_EQ(bag.size, bag.pos);
    EXPECT_EQ(1u, numbers[0]);
    EXPECT_EQ(2u, numbers[1]);

    closeAll();
    // The two direct calls above were recorded as well; without this the list would hold four ids
    // instead of the two from the load.
    factoryCalls.clear();
    EXPECT_EQ(2u, loadWindowLayout(path.c_str(), factory));
    EXPECT_EQ((std::vector<i32>{75, 75}), factoryCalls);
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(1u, made[0]->windowNumber);
    EXPECT_EQ(0x11u, made[0]->restoredTag);
    EXPECT_EQ(0x22u, made[1]->restoredTag);
    RECT lowerAgain = windowRect(made[0]), upperAgain = windowRect(made[1]);
    EXPECT_TRUE(EqualRect(&lowerRect, &lowerAgain));
    EXPECT_TRUE(EqualRect(&upperRect, &upperAgain));
    EXPECT_EQ(SW_SHOWNORMAL, made[0]->shownWith);
    EXPECT_TRUE(IsWindowVisible(made[1]->hwnd));
}

// A store laid down by hand in the 32-bit layout opens its windows, and saves back byte for byte.
TEST_F(WindowLayoutStoreTest, AStoreOfThe32BitLayoutSavesBackUnchanged) {
    // Window number, the placer's three blocks, then the 44-byte placement: length, flags, show
    // command, minimised and maximised positions, normal rectangle.
    auto state = [](u32 number, u32 tag, i32 left, i32 top, i32 right, i32 bottom) {
        // The second block's length stands at 8 and its tag at 12. The first and third lengths, at
        // 4 and 16, and the placement's flags at 24 are not written here. The placement runs from
        // 20 to 64, with the normal rectangle in its last 16 bytes.
        FixedBytes out(4 + 16 + 44);
        out.u32At(0, number).u32At(8, 4).u32At(12, tag);
        out.u32At(20, 44).u32At(28, SW_SHOWNORMAL);
        for (u32 at : {32, 36, 40, 44}) out.u32At(at, (u32)-1);
        out.u32At(48, (u32)left).u32At(52, (u32)top).u32At(56, (u32)right).u32At(60, (u32)bottom);
        return out.bytes;
    };
    writeStore(entryBytes(TypeObjectWindow, state(1, 0x11, 40, 50, 340, 250)) +
               entryBytes(TypeObjectWindow, state(2, 0x22, 200, 120, 560, 380)));
    const std::string stored = dir.read("ravo_layout.ini");

    EXPECT_EQ(2u, loadWindowLayout(path.c_str(), factory));
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(2u, made[1]->windowNumber);
    EXPECT_EQ(0x11u, made[0]->restoredTag);
    RECT r = windowRect(made[1]);
    EXPECT_EQ(200, r.left);
    EXPECT_EQ(380, r.bottom);
    // The load puts the tag into the window, while saving takes it from the placer, whose tag
    // starts at 0. Without this copy the saved bytes would differ from the stored ones.
    for (StoredWindow* w : made) static_cast<StatePlacer*>(w->placer)->tag = w->restoredTag;  // the content kept
    ASSERT_TRUE(saveWindowLayout(path.c_str()));
    EXPECT_EQ(bytesHex(stored), bytesHex(dir.read("ravo_layout.ini")));
}

// A window whose content cannot be restored (a page's file gone, a fault) still comes at its place,
// shown, and the windows stored after it are restored; what was thrown is said as any failure is.
TEST_F(WindowLayoutStoreTest, AContentThatThrowsKeepsItsPlaceAndTheWindowsAfterIt) {
    for (const ThrownFailure& failure : thrownFailures()) {
        SCOPED_TRACE(failure.name);
        StoredWindow* lower = static_cast<StoredWindow*>(factory(TypeObjectWindow));
        StoredWindow* upper = static_cast<StoredWindow*>(factory(TypeObjectWindow));
        // The lower window is stored first, so its failure happens before the upper one is
        // restored and would show if it stopped the load.
        static_cast<StatePlacer*>(lower->placer)->tag = StoredWindow::ThrowingTag;
        static_cast<StatePlacer*>(upper->placer)->tag = 0x22;
        SetWindowPos(lower->hwnd, nullptr, 40, 50, 300, 200, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOZORDER);
        SetWindowPos(upper->hwnd, HWND_TOP, 200, 120, 360, 260, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        SetWindowPos(lower->hwnd, upper->hwnd, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        const RECT lowerRect = windowRect(lower), upperRect = windowRect(upper);
        ASSERT_TRUE(saveWindowLayout(path.c_str()));
        closeAll();

        ErrorBoxes boxes;
        StoredWindow::contentThrows = failure.thrower;
        EXPECT_EQ(2u, loadWindowLayout(path.c_str(), factory));
        // Reset before the next ASSERT, which may leave the test: the pointer is static and would
        // otherwise stay set for later tests.
        StoredWindow::contentThrows = nullptr;
        ASSERT_EQ(2u, made.size());
        const RECT lowerAgain = windowRect(made[0]), upperAgain = windowRect(made[1]);
        EXPECT_TRUE(EqualRect(&lowerRect, &lowerAgain));
        EXPECT_TRUE(IsWindowVisible(made[0]->hwnd));
        EXPECT_EQ(0x22u, made[1]->restoredTag);
        EXPECT_TRUE(EqualRect(&upperRect, &upperAgain));
        EXPECT_EQ(failure.boxes, ErrorBoxes::texts());
        // The next round saves again and must start without this round's windows open.
        closeAll();
    }
}

// With no placement stored, the preferred size of 320 x 240 decides. In a work area of 800 x 600
// from the origin, the first window lands at 400 - 160 = 240 and 300 - 120 = 180, and the second
// at 260 and 200.
TEST_F(WindowLayoutStoreTest, EntriesWithoutStateAreCentredThenCascaded) {
    writeStore(entryBytes(75, "") + entryBytes(75, ""));
    EXPECT_EQ(2u, loadWindowLayout(path.c_str(), factory));
    ASSERT_EQ(2u, made.size());
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT first = windowRect(made[0]), second = windowRect(made[1]);
    EXPECT_EQ(320, first.right - first.left);
    EXPECT_EQ(240, first.bottom - first.top);
    EXPECT_EQ((area.left + area.right) / 2 - 160, first.left);
    EXPECT_EQ((area.top + area.bottom) / 2 - 120, first.top);
    EXPECT_EQ(first.left + 20, second.left);
    EXPECT_EQ(first.top + 20, second.top);
}

TEST_F(WindowLayoutStoreTest, UnknownTypesAreSkippedAndDamagedStoresStillStart) {
    // A good object window state: number 5, three empty blocks, no placement.
    std::string good = std::string("\x05\0\0\0", 4) + std::string(12, '\0');
    // Here calls lists the ids factory must be asked for, in order, and result is the count the
    // load returns. A final -1 is the fallback window, which is not counted, hence result 0. A bad
    // block inside a complete entry still counts as a window, while an entry cut short ends the
    // reading and keeps the windows before it. The 12-byte cut, for instance, leaves 4 of the 16
    // state bytes announced.
    struct Case {
        const char* name;
        std::string body;
        u32 version;
        std::vector<i32> calls;
        u32 result;
    } cases[] = {
        {"unknown type skipped", entryBytes(1234, "xyz") + entryBytes(75, good), 3, {1234, 75}, 1},
        {"only unknown types", entryBytes(1234, ""), 3, {1234, -1}, 0},
        {"wrong version", entryBytes(75, good), 2, {-1}, 0},
        {"short type id", std::string("\x4b\0", 2), 3, {-1}, 0},
        {"length past the end", entryBytes(75, good).substr(0, 12), 3, {-1}, 0},
        {"placer block past its end", entryBytes(75, std::string("\x05\0\0\0\xff\0\0\0", 8)), 3, {75}, 1},
        {"damage after a good entry", entryBytes(75, good) + std::string("\x4b\0\0\0\x40", 5), 3, {75}, 1},
        {"empty body", "", 3, {-1}, 0},
    };
    for (const Case& c : cases) {
        factoryCalls.clear();
        writeStore(c.body, c.version);
        EXPECT_EQ(c.result, loadWindowLayout(path.c_str(), factory)) << c.name;
        EXPECT_EQ(c.calls, factoryCalls) << c.name;
        // Restored windows must be visible; for the fallback window, recognised by the last call
        // being -1, visibility is not checked.
        for (StoredWindow* w : made) EXPECT_TRUE(IsWindowVisible(w->hwnd) || c.calls.back() == -1) << c.name;
        closeAll();
    }
    // Garbage in place of the file, and no file at all.
    dir.write("ravo_layout.ini", "garbage, not a store");
    factoryCalls.clear();
    EXPECT_EQ(0u, loadWindowLayout(path.c_str(), factory));
    EXPECT_EQ(std::vector<i32>{-1}, factoryCalls);
    closeAll();
    factoryCalls.clear();
    EXPECT_EQ(0u, loadWindowLayout(dir.file("none.ini").c_str(), factory));
    EXPECT_EQ(std::vector<i32>{-1}, factoryCalls);
}

TEST_F(WindowLayoutStoreTest, ADocumentIsBroughtForwardOrGetsANewWindow) {
    struct FilePlacer : StatePlacer {
        using StatePlacer::StatePlacer;
        // Compares the text of the paths exactly, so only the very path held in file counts as
        // shown by this placer.
        bool showFilePage(const char* path) override { return file == path; }
        std::string file;
    };
    StoredWindow* a = static_cast<StoredWindow*>(factory(TypeObjectWindow));
    FilePlacer* placer = new FilePlacer(a);
    placer->file = "C:\\song.wav";
    a->setPlacer(placer);
    // Forgets the call that made the first window, so an empty list afterwards proves that the
    // open document was found without asking for a new window.
    factoryCalls.clear();
    EXPECT_EQ(a, findOrMakeDocumentWindow("C:\\song.wav", factory));
    EXPECT_TRUE(factoryCalls.empty());
    GObjectWindow* other = findOrMakeDocumentWindow("C:\\other.wav", factory);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(a, other);
    EXPECT_EQ(std::vector<i32>{75}, factoryCalls);
}

TEST_F(WindowLayoutStoreTest, TheTitleFollowsThePlacerCaption) {
    struct CaptionPlacer : StatePlacer {
        using StatePlacer::StatePlacer;
        const char* firstCaption() override { return "song.wav"; }
        bool isModified() override { return modified; }
        bool modified = false;
    };
    StoredWindow* w = static_cast<StoredWindow*>(factory(TypeObjectWindow));
    CaptionPlacer* placer = new CaptionPlacer(w);
    w->setPlacer(placer);
    GAppWindow::refreshFrame(w);
    std::string product = productName().c_str();
    EXPECT_EQ(product + " - song.wav", w->getText().c_str());
    // Changing the flag alone tells the window nothing; the notification below, with the placer as
    // its source, makes it rebuild the title, now with a trailing asterisk.
    placer->modified = true;
    GControlNotification titleChanged;
    titleChanged.source = placer;
    titleChanged.code = 8;
    EXPECT_TRUE(w->onControlNotify(&titleChanged));
    EXPECT_EQ(product + " - song.wav*", w->getText().c_str());
}
