// The waits of the real program's tests, each kept from seeing what it waits for: it fails at the
// limit of a stuck wait naming what never came, instead of reading what is not there yet.
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/shell/real_program.h"
#include "tests/support/wait_limit.h"

namespace {
// A window with an OK button on a thread of its own that runs its messages, as another program's.
class OtherThreadWindow {
public:
    OtherThreadWindow() {
        thread = std::thread([this] {
            HWND made = CreateWindowExA(0, "STATIC", "waited", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                        nullptr, nullptr, nullptr);
            if (made)
                CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, made, (HMENU)(INT_PTR)IDOK,
                                nullptr, nullptr);
            threadId = GetCurrentThreadId();
            window = made;
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
            if (made) DestroyWindow(made);
        });
        pollUntil([&] { return threadId.load() != 0; });
    }
    ~OtherThreadWindow() {
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        thread.join();
    }
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> threadId{0};
    std::thread thread;
};
}  // namespace

TEST(RealProgramWaits, EachFailsAtTheLimitNamingWhatNeverCame) {
    OtherThreadWindow other;
    const HWND window = other.window;
    ASSERT_NE(nullptr, window);
    const HWND button = GetDlgItem(window, IDOK);
    ASSERT_NE(nullptr, button);
    StuckWaitOverride shortLimit(300);
    {
        UnseenByWaits hidden(Unseen::Layout);
        EXPECT_FALSE(laidOut(button));
        EXPECT_NONFATAL_FAILURE(clickButton(window, IDOK), "stuck wait: the button 1 of \"waited\" laid out");
    }
    {
        UnseenByWaits hidden(Unseen::Text);
        EXPECT_NONFATAL_FAILURE(copiedBoxText(window), "stuck wait: the text of the box \"waited\" copied");
    }
    {
        UnseenByWaits hidden(Unseen::Paint);
        EXPECT_NONFATAL_FAILURE(repainted(window, "the window"), "stuck wait: the window painted after a redraw");
    }
    // Seen, the same window passes them, and the screen shows it.
    EXPECT_TRUE(laidOut(button));
    EXPECT_TRUE(repainted(window, "the window"));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_GT(shootScreen(r)->countOther(RGB(0, 0, 0)), 0);
    {
        UnseenByWaits hidden(Unseen::Picture);
        EXPECT_EQ(0, shootScreen(r)->countOther(RGB(0, 0, 0)));
    }
}
