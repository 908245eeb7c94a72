/*
 * Checks how window objects and native windows are bound together: class registration, the path of
 * a message, and what happens when either side ends first. A message goes to the object's own
 * handleMessage first; if taken there, watchers just hear of it afterwards, otherwise they are
 * offered it before default processing. A map from handle to object serves the lookups, and a
 * window leaves it when its native side ends. Creation also reads the shared ansiMode, so several
 * tests set it to 0 first to get a Unicode window whatever ran before.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "gui/kernel/dialog.h"
#include "gui/kernel/user_window.h"
#include "gui/kernel/window_class.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/gui_fixture.h"

namespace {
typedef std::vector<std::string> Log;

// A top-level window that counts its ends and can run code on a message.
class TestFrame : public GParentWindow {
public:
    explicit TestFrame(int* ends = nullptr) : ends(ends) {}
    // The counter belongs to the test and must outlive the frame; null means that nobody counts.
    ~TestFrame() override {
        if (ends) ++*ends;
    }
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message == WM_USER && onUser) {
            // The callback may destroy the window and with it this object, as one test does. What
            // follows therefore uses the caller's result pointer and no member.
            onUser(this);
            *result = 7;
            return true;
        }
        return GParentWindow::handleMessage(message, wParam, lParam, result);
    }
    int* ends;
    std::function<void(TestFrame*)> onUser;
};

// A GDialog does not delete itself when its native window ends, so the same object can be created,
// destroyed and created again.
class TestDialog : public GDialog {
public:
    TestDialog() : GDialog(nullptr, nullptr) {}
};

class Canvas : public GUserWindow {
public:
    using GUserWindow::GUserWindow;
    // Fills just the part that needs repainting. The brush is a stock object and is not deleted.
    void paint(HDC dc, const RECT& update, bool) override {
        ++paints;
        FillRect(dc, &update, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    int paints = 0;
};

// An edit control of the system, superclassed.
class TestEdit : public GChildWindow {
public:
    using GChildWindow::GChildWindow;
    // Ends the native control while the object is still a whole TestEdit, so messages sent on its
    // way out can still reach the overrides here.
    ~TestEdit() override { destroyNative(); }
    const char* className() const override { return "TestEdit"; }
    WindowClassRecord* windowClassRecord() override { return &record; }
    bool create() {
        // The class is registered under its own name on top of the system's EDIT, whose procedure
        // goes on handling what this object does not take.
        return createChildHandle(this, registerSuperclass(record, "korvalen_TestEdit_EDIT", "EDIT"),
                                 WS_CHILD | WS_VISIBLE, 0);
    }
    bool handleMessage(u32 message, uintptr_t, intptr_t, intptr_t*) override {
        // The message is counted but not taken: returning false lets the edit control store the
        // text itself.
        if (message == WM_SETTEXT) ++textsSet;
        return false;
    }
    int textsSet = 0;
    // Shared by all TestEdit objects, since the native class is registered once for the type and
    // not once for an object.
    static WindowClassRecord record;
};
WindowClassRecord TestEdit::record;
}  // namespace

TEST(WindowClasses, NamesTypeIdsAndKindTests) {
    TestFrame frame;
    TestDialog dialog;
    Canvas canvas(nullptr);
    GUserImage* image = nullptr;
    struct Row {
        const GWindow* window;
        const char* name;
        u32 type;
        // The full list of ids that isKindOf must accept; the other ids tested must be refused.
        std::vector<u32> kinds;
    };
    // Overrides neither className nor typeId, so the answers checked below are those of
    // GUserImage.
    struct Image : GUserImage {
        using GUserImage::GUserImage;
        void paint(HDC, const RECT&, bool) override {}
    } imageWindow(nullptr);
    image = &imageWindow;
    const Row rows[] = {
        {&frame, "GParentWindow", TypeParentWindow, {1, 2}},
        {&dialog, "GDialog", TypeDialog, {1, 2, 7}},
        {&canvas, "GUserWindow", TypeUserWindow, {1, 3, 6}},
        {image, "GUserImage", TypeUserImage, {1, 3, 6, 40}},
    };
    // Holds the ids from the rows and 1000, which no row lists, so refusals are tested as well:
    // the plain frame must accept 1 and 2 and refuse 3, 6, 7, 40 and 1000.
    const u32 allIds[] = {1, 2, 3, 6, 7, 40, 1000};
    for (const Row& row : rows) {
        EXPECT_STREQ(row.window->className(), row.name);
        EXPECT_EQ(row.window->typeId(), row.type);
        for (u32 id : allIds) {
            bool expected = std::find(row.kinds.begin(), row.kinds.end(), id) != row.kinds.end();
            EXPECT_EQ(row.window->isKindOf(id), expected) << row.name << " " << id;
        }
    }
    // This flag makes a window object delete itself when its native window has ended. Frames have
    // it from the start and dialogs do not.
    EXPECT_EQ(dialog.flags & WindowDeleteOnFinal, 0u);
    EXPECT_EQ(frame.flags & WindowDeleteOnFinal, (u32)WindowDeleteOnFinal);
}

TEST(WindowProcedure, MessagesGoAlongTheChainThenToDefaultProcessing) {
    TestApplication test;
    // The whole sequence runs once for a Unicode and once for an ANSI window. The title holds a
    // byte outside ASCII, so a wrong conversion in either mode would show.
    for (u32 mode : {0u, (u32)AnsiCreation}) {
        ansiMode = mode;
        TestFrame* frame = new TestFrame;
        ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, "Frame \xe9"));
        EXPECT_EQ((frame->flags & WindowAnsi) != 0, mode != 0);
        EXPECT_EQ(parentWindowFromHandle(frame->hwnd), frame);
        EXPECT_STREQ(frame->getText().c_str(), "Frame \xe9");  // default processing kept the title
        frame->setText("Other");
        EXPECT_STREQ(frame->getText().c_str(), "Other");

        Log log;
        RecordingListener watcher(&log, "A");
        attachWatcher(frame, &watcher);
        frame->onUser = [&](TestFrame*) { log.push_back("W.user"); };
        // The frame takes this message itself, so the watcher is not offered it and is just told
        // afterwards.
        EXPECT_EQ(SendMessageA(frame->hwnd, WM_USER, 0, 0), 7);
        EXPECT_EQ(log, (Log{"W.user", "A.after"}));
        log.clear();
        // Nobody takes this one: the watcher gets its turn, default processing answers 0, and no
        // call follows afterwards.
        EXPECT_EQ(SendMessageA(frame->hwnd, WM_USER + 1, 0, 0), 0);
        EXPECT_EQ(log, (Log{"A.handle"}));
        // The watcher is a local object, so it has to leave the frame's chain before it goes out
        // of scope.
        detachWatcher(&watcher);
        delete frame;
    }
    ansiMode = 0;
}

TEST(WindowProcedure, OneShotAnsiModeMakesOneAnsiWindow) {
    TestApplication test;
    // The one-shot bit makes the first creation use up the whole mode: ansiMode is back at 0
    // before the second window is created, which is therefore Unicode.
    ansiMode = AnsiCreation | AnsiOneShot;
    TestFrame first, second;
    ASSERT_TRUE(createTopLevelWindow(&first, WS_POPUP, 0, ""));
    ASSERT_TRUE(createTopLevelWindow(&second, WS_POPUP, 0, ""));
    EXPECT_TRUE(first.flags & WindowAnsi);
    EXPECT_FALSE(second.flags & WindowAnsi);
    EXPECT_EQ(ansiMode, 0u);
}

TEST(WindowProcedure, WindowsEndOnceWhicheverSideEndsFirst) {
    TestApplication test;
    ansiMode = 0;
    int ends = 0;

    // The object deleted: the native window goes with it.
    TestFrame* frame = new TestFrame(&ends);
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    // Copied because the object that holds it is gone by the time the handle is checked.
    HWND hwnd = frame->hwnd;
    delete frame;
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(parentWindowFromHandle(hwnd), nullptr);

    // The native window destroyed: the object deletes itself.
    frame = new TestFrame(&ends);
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    hwnd = frame->hwnd;
    DestroyWindow(hwnd);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(parentWindowFromHandle(hwnd), nullptr);

    // Destroyed from inside its own handler: the dispatch's record outlives the object.
    frame = new TestFrame(&ends);
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    GLifeRecord* record = frame->lifeRecord();
    // The extra reference keeps the record readable after the frame has deleted itself, so that
    // its state can be checked below.
    record->addRef();
    frame->onUser = [](TestFrame* self) { DestroyWindow(self->hwnd); };
    // The answer 7 still arrives, although the object that gave it was deleted during the call.
    EXPECT_EQ(SendMessageA(frame->hwnd, WM_USER, 0, 0), 7);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(record->alive());
    // The test's own reference is the last one left, so the dispatch has given back what it held;
    // the release below ends the record.
    EXPECT_EQ(record->refCount, 1u);
    record->release();

    // A dialog outlives its native window, out of the map and marked destroyed.
    TestDialog dialog;
    ASSERT_TRUE(createTopLevelWindow(&dialog, WS_POPUP, 0, ""));
    hwnd = dialog.hwnd;
    DestroyWindow(hwnd);
    EXPECT_TRUE(dialog.destroyed());
    // The handle's old value stays in the object, so a set hwnd does not prove that a native
    // window exists; destroyed() tells that.
    EXPECT_EQ(dialog.hwnd, hwnd);
    EXPECT_EQ(parentWindowFromHandle(hwnd), nullptr);

    // Shown again, it takes its messages again.
    ASSERT_TRUE(createTopLevelWindow(&dialog, WS_POPUP, 0, ""));
    EXPECT_FALSE(dialog.destroyed());
    bool seen = false;
    struct Watch : GItemBase {
        bool* seen;
        bool handleMessage(u32 message, uintptr_t, intptr_t, intptr_t*) override {
            if (message == WM_USER) *seen = true;
            // Returning false leaves the message for the rest of the chain, so watching does not
            // change the outcome.
            return false;
        }
    } watch;
    watch.seen = &seen;
    attachWatcher(&dialog, &watch);
    SendMessageA(dialog.hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(seen);
    // The dialog's own record stands first in its chain, ahead of the watcher just attached, so
    // its handler gets messages first.
    EXPECT_EQ(dialog.lifeRecord()->watchers.first, dialog.lifeRecord());
}

TEST(WindowProcedure, AFailedCreationLeavesTheObjectToItsCaller) {
    TestApplication test;
    ansiMode = 0;
    int ends = 0;
    // WM_CREATE refuses: the native window ends inside the creation call, the object stays.
    struct Refusing : TestFrame {
        using TestFrame::TestFrame;
        bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
            // Answering WM_CREATE with -1 makes the system destroy the window and return a null
            // handle from the creation call.
            if (message == WM_CREATE) {
                *result = -1;
                return true;
            }
            return TestFrame::handleMessage(message, wParam, lParam, result);
        }
    };
    Refusing* frame = new Refusing(&ends);
    EXPECT_FALSE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    // The frame carries the flag to delete itself, yet it must not do so here: the caller still
    // holds the pointer and would delete it a second time.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(frame->hwnd, nullptr);
    delete frame;
    EXPECT_EQ(ends, 1);

    // A creation that succeeds keeps deleting itself when its native window ends.
    TestFrame* kept = new TestFrame(&ends);
    ASSERT_TRUE(createTopLevelWindow(kept, WS_OVERLAPPEDWINDOW, 0, ""));
    DestroyWindow(kept->hwnd);
    EXPECT_EQ(ends, 2);
}

TEST(WindowProcedure, ChildWindowsAndSuperclassedControls) {
    TestApplication test;
    ansiMode = 0;
    TestFrame frame;
    // Shown without activation: Wine without a window manager waits two seconds when an active
    // window goes.
    ASSERT_TRUE(createTopLevelWindow(&frame, WS_POPUP, 0, ""));
    SetWindowPos(frame.hwnd, nullptr, 0, 0, 200, 100, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    Canvas* canvas = new Canvas(&frame);
    ASSERT_TRUE(canvas->create(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(GetParent(canvas->hwnd), frame.hwnd);
    EXPECT_EQ(windowFromHandle(canvas->hwnd), canvas);
    MoveWindow(canvas->hwnd, 0, 0, 40, 30, FALSE);
    InvalidateRect(canvas->hwnd, nullptr, TRUE);
    // Sends WM_PAINT straight away, so the paint is counted without running the message loop.
    UpdateWindow(canvas->hwnd);
    EXPECT_GE(canvas->paints, 1);

    TestEdit* edit = new TestEdit(&frame);
    ASSERT_TRUE(edit->create());
    EXPECT_EQ(windowFromHandle(edit->hwnd), edit);
    EXPECT_EQ(GetWindowLongPtrA(edit->hwnd, GWLP_USERDATA), 0);  // the map holds the object
    edit->setText("12.5 dB");
    EXPECT_EQ(edit->textsSet, 1);
    EXPECT_STREQ(edit->getText().c_str(), "12.5 dB");  // kept by the edit control's own procedure
    // From 0 to -1 selects the whole text. The end of the selection is then its length, 7 for the
    // characters of 12.5 dB, which shows that the system's own edit procedure answers.
    SendMessageA(edit->hwnd, EM_SETSEL, 0, -1);
    DWORD start = 0, end = 0;
    SendMessageA(edit->hwnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(end, 7u);

    // The children end with their parent's native window.
    HWND editHandle = edit->hwnd;
    frame.destroyNative();
    EXPECT_EQ(windowFromHandle(editHandle), nullptr);
}

TEST(WindowProcedure, ForeignAndUnboundHandlesGetTheDefaultProcedure) {
    TestApplication test;
    ansiMode = 0;
    ASSERT_TRUE(registerParentClass());
    // Created directly through the system with a null last argument, so no object is bound to the
    // handle. The window procedure must still let default processing store the title.
    HWND unbound = CreateWindowExW(0, parentClass.wideName.c_str(), L"plain", WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(unbound);
    EXPECT_EQ(parentWindowFromHandle(unbound), nullptr);
    char text[16] = {};
    GetWindowTextA(unbound, text, sizeof text);
    EXPECT_STREQ(text, "plain");
    DestroyWindow(unbound);
}

TEST(WindowProcedure, AnExceptionInAHandlerReachesTheLoop) {
    TestApplication test;
    TestFrame* frame = new TestFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    frame->onUser = [](TestFrame*) { throw std::runtime_error("handler"); };
    // Posted and not sent, so the handler runs when messageLoop dispatches it and its exception
    // has to come back out through the loop.
    PostMessageA(frame->hwnd, WM_USER, 0, 0);
    bool done = false;
    EXPECT_THROW(messageLoop(&done), std::runtime_error);
    // The stored exception has been handed over; one still held here could come out of a later,
    // unrelated loop.
    EXPECT_FALSE(windowFailures().holds());
    delete frame;
}

TEST(WindowProcedure, ApplicationActivationReachesTheActivationChain) {
    TestApplication test;
    Log log;
    RecordingListener first(&log, "A"), second(&log, "B");
    ListenerChain::append(test.app.activationList, first.lifeRecord());
    ListenerChain::append(test.app.activationList, second.lifeRecord());
    TestFrame* frame = new TestFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_POPUP, 0, ""));
    SendMessageA(frame->hwnd, WM_ACTIVATEAPP, TRUE, 0);
    // Deactivation walks the same list in the same order, but A now answers true, so B is not told
    // and the log has no entry for it.
    first.answer = true;  // stops the walk
    SendMessageA(frame->hwnd, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(log, (Log{"A.active", "B.active", "A.inactive"}));
    delete frame;
}

// At the end of the process every class goes with its own brushes and is registered again on its
// next use; one that still has a window, of either registration, stays whole and usable.
TEST(WindowClasses, UnregisteredAtTheEndUnlessAWindowRemains) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // The first record gets no window. The other two get one window each, one through the ANSI
    // class and one through the wide class, to show that either is enough to keep both
    // registrations.
    static WindowClassRecord ended, ansiHeld, wideHeld;
    ASSERT_TRUE(registerWindowClass(ended, "end_test_ended", parentWindowProc));
    ASSERT_TRUE(registerWindowClass(ansiHeld, "end_test_ansi", parentWindowProc));
    ASSERT_TRUE(registerWindowClass(wideHeld, "end_test_wide", parentWindowProc));
    WNDCLASSEXA a = {};
    a.cbSize = sizeof a;
    WNDCLASSEXW w = {};
    w.cbSize = sizeof w;
    // One call to registerWindowClass makes two native classes: a wide one under the plain name
    // and an ANSI one with _ANSI added.
    ASSERT_TRUE(GetClassInfoExA(instance, "end_test_ended_ANSI", &a));
    ASSERT_TRUE(GetClassInfoExW(instance, L"end_test_ended", &w));
    // The brush handles are copied while the classes still exist, since they cannot be asked for
    // them afterwards.
    HBRUSH brushes[] = {a.hbrBackground, w.hbrBackground};
    HWND windows[] = {
        CreateWindowExA(0, "end_test_ansi_ANSI", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr),
        CreateWindowExW(0, L"end_test_wide", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr)};
    ASSERT_TRUE(windows[0] && windows[1]);

    unregisterWindowClasses();
    EXPECT_FALSE(GetClassInfoExA(instance, "end_test_ended_ANSI", &a));
    EXPECT_FALSE(GetClassInfoExW(instance, L"end_test_ended", &w));
    // GetObjectType returns 0 for a handle that is no longer a GDI object, which shows that the
    // brushes were deleted with their class.
    for (HBRUSH brush : brushes) EXPECT_EQ(0u, (u32)GetObjectType(brush));
    EXPECT_EQ(nullptr, ended.registeredProc);
    for (const char* name : {"end_test_ansi", "end_test_wide"}) {
        SCOPED_TRACE(name);
        // Both classes of a held record must remain, including the one that has no window of its
        // own.
        EXPECT_TRUE(GetClassInfoExA(instance, (std::string(name) + "_ANSI").c_str(), &a));
        EXPECT_TRUE(GetClassInfoExW(instance, toWide(name).c_str(), &w));
    }
    EXPECT_NE(nullptr, ansiHeld.registeredProc);
    EXPECT_NE(nullptr, wideHeld.registeredProc);
    // The windows must go before the second unregistering below, or their classes would be kept
    // again.
    for (HWND window : windows) DestroyWindow(window);

    // The cleared record lets the class be registered anew under the same name. With no windows
    // left, the next unregistering removes the classes of all three records.
    EXPECT_NE(nullptr, registerWindowClass(ended, "end_test_ended", parentWindowProc));
    EXPECT_TRUE(GetClassInfoExW(instance, L"end_test_ended", &w));
    unregisterWindowClasses();
    for (const char* name : {"end_test_ended_ANSI", "end_test_ansi_ANSI", "end_test_wide_ANSI"})
        EXPECT_FALSE(GetClassInfoExA(instance, name, &a)) << name;
}
