// Contained plug-in and codec calls: a call is broken off on a fault of its own code and on one a
// system library raised and none of the library's handlers took, and goes on through a library's own
// probe with the probe's answer; the tests' check sees none of these. A toolkit window procedure or
// timer run inside the call, and the editor window the plug-in asks to resize or refresh, are the
// program's own code: their fault is the check's, and the call goes on.
#include "mm/plugin_guard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/kernel/parent_window.h"
#include "gui/kernel/timers.h"
#include "gui/kernel/window_procedure.h"
#include "mm/plugin_host.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/fault_check.h"
#include "tests/support/faulting_page.h"
#include "tests/support/memory_probe.h"
#include "tests/support/test_plugins.h"
#include "tests/support/wait_limit.h"

namespace {
typedef void*(__cdecl* Copy)(void*, const void*, size_t);

// msvcrt's own copy, not one the compiler expands inline.
Copy systemCopy() {
    return reinterpret_cast<Copy>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "memcpy")));
}

const int five = 5;

// Does the test's work in its procedure on WM_USER.
class WorkingFrame : public GParentWindow {
public:
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message != WM_USER) return GParentWindow::handleMessage(message, wParam, lParam, result);
        work();
        *result = 1;
        return true;
    }
    std::function<void()> work;
};
}  // namespace

TEST(PluginGuard, ACallIsBrokenOffOnlyByAFaultNothingInsideTook) {
    FaultingPage fault;
    const Copy copy = systemCopy();
    ASSERT_NE(nullptr, copy);
    int* volatile nowhere = nullptr;
    struct Case {
        const char* what;
        std::function<void()> body;
    };
    const Case cases[] = {
        {"a write through a null pointer", [&] { *nowhere = five; }},
        {"msvcrt's copy to a no-access page", [&] { copy(const_cast<int*>(fault.page), &five, sizeof five); }},
        // Wine's reads the text inside a handler of its own that takes only the debugger's exception.
        {"OutputDebugStringA of a no-access page",
         [&] { OutputDebugStringA(reinterpret_cast<const char*>(const_cast<int*>(fault.page))); }},
    };
    for (const Case& c : cases) {
        fault.close();
        EXPECT_FALSE(containPluginFaults([&] { c.body(); })) << c.what;
        EXPECT_EQ("", takeRecordedFault()) << c.what;
    }
    fault.close();
    for (const NamedProbe& probe : memoryProbes()) {
        BOOL answer = FALSE;
        EXPECT_TRUE(containPluginFaults(
            [&] { answer = probeWithImageWords(probe.probe, const_cast<int*>(fault.page), 4); }))
            << probe.name;
        EXPECT_EQ(TRUE, answer) << probe.name;
        EXPECT_EQ("", takeRecordedFault()) << probe.name;
    }
}

namespace {
// A fault of the program's own code run inside a contained call: its own write, and a system library's
// copy that the library does not handle. Each writes five to the page.
struct OwnFault {
    const char* what;
    const char* at;
    std::function<void()> work;
};

std::vector<OwnFault> ownFaults(FaultingPage& fault, Copy copy) {
    return {
        {"a write of the program's own", "at mm_tests.exe+0x", [&fault] { *fault.page = five; }},
        {"msvcrt's copy to a no-access page", "at msvcrt.dll+0x",
         [&fault, copy] { copy(const_cast<int*>(fault.page), &five, sizeof five); }},
    };
}

// The fault's report, recorded by the tests' check, with the write done once the page was opened.
void expectRecorded(const OwnFault& c, const FaultingPage& fault) {
    EXPECT_EQ(5, *fault.page) << c.what;
    const std::string report = takeRecordedFault();
    EXPECT_NE(std::string::npos, report.find("access violation, writing " + fault.address())) << c.what << report;
    EXPECT_NE(std::string::npos, report.find(c.at)) << c.what << report;
}
}  // namespace

// As a plug-in that pumps messages runs the toolkit's procedures inside its call.
TEST(PluginGuard, AFaultInAToolkitProcedureInsideTheCallIsTheProgramsOwn) {
    TestApplication test;
    FaultingPage fault;
    const Copy copy = systemCopy();
    ASSERT_NE(nullptr, copy);
    WorkingFrame* frame = new WorkingFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    for (const OwnFault& c : ownFaults(fault, copy)) {
        fault.close();
        frame->work = c.work;
        FaultingPage::OpenAtGuard openAtGuard;
        LRESULT answer = 0;
        endUnlessTheCallWentOn(containPluginFaults([&] { answer = SendMessageA(frame->hwnd, WM_USER, 0, 0); }),
                               c.what);
        EXPECT_EQ(1, answer) << c.what;
        expectRecorded(c, fault);
    }
    delete frame;
}

// As a plug-in that asks for idle time runs the program's toolkit timers inside its call: a timer's
// fault is the program's, the call goes on, and the timer ticks again.
TEST(PluginGuard, AFaultInAToolkitTimerRunForAPluginsIdleIsTheProgramsOwn) {
    TestApplication test;
    FaultingPage fault;
    const Copy copy = systemCopy();
    ASSERT_NE(nullptr, copy);
    for (const OwnFault& c : ownFaults(fault, copy)) {
        fault.close();
        // Faults at its first tick, stops itself at its second.
        struct Ticks {
            const OwnFault* fault;
            int count;
        } ticks{&c, 0};
        TimerRecord timer;
        const TimerCallback tick = [](TimerRecord* record, uintptr_t argument) {
            Ticks& ticks = *reinterpret_cast<Ticks*>(argument);
            if (++ticks.count == 1) ticks.fault->work();
            if (ticks.count == 2) removeTimer(record);
        };
        ASSERT_TRUE(addTimer(&timer, 10, nullptr, tick, reinterpret_cast<uintptr_t>(&ticks))) << c.what;
        FaultingPage::OpenAtGuard openAtGuard;
        bool whole = true;
        for (const DWORD start = GetTickCount(); whole && ticks.count < 2 && GetTickCount() - start < stuckWaitMs();) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_TIMER);
            whole = containPluginFaults([] { vstHostCallback(nullptr, audioMasterIdle, 0, 0, nullptr, 0.0f); });
        }
        endUnlessTheCallWentOn(whole, c.what);
        removeTimer(&timer);
        EXPECT_EQ(2, ticks.count) << c.what;
        expectRecorded(c, fault);
    }
}

namespace {
// The program's window for a plug-in's editor, which faults when the plug-in asks for a resize or for a
// refresh.
class FaultingEditorHost : public PluginEditorHost {
public:
    FaultingEditorHost() {
        window =
            CreateWindowA("STATIC", "editor", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    }
    ~FaultingEditorHost() { DestroyWindow(window); }
    void* nativeWindow() override { return window; }
    void resizeEditor(i32, i32) override {
        if (onResize) onResize();
    }
    void refreshEditor() override {
        if (onRefresh) onRefresh();
    }

    HWND window;
    std::function<void()> onResize, onRefresh;
};
}  // namespace

// The test plug-in asks for its editor's size as the editor opens and for a refresh as its program
// changes, inside its calls: a fault of the program's window then is the program's, and the plug-in's
// call goes on.
TEST(PluginGuard, AFaultInTheEditorWindowAPluginAsksForIsTheProgramsOwn) {
    FaultingPage fault;
    const Copy copy = systemCopy();
    ASSERT_NE(nullptr, copy);
    struct Ask {
        const char* what;
        std::function<void()> FaultingEditorHost::*faults;
        i32 program;  // changed to, after the editor opened; -1: none
    };
    for (const Ask& ask : {Ask{"a resize", &FaultingEditorHost::onResize, -1},
                           Ask{"a refresh", &FaultingEditorHost::onRefresh, 1}}) {
        for (const OwnFault& c : ownFaults(fault, copy)) {
            const std::string what = std::string(ask.what) + ": " + c.what;
            fault.close();
            HostedVstPlugin plugin;
            ASSERT_TRUE(plugin.load(testPluginPath("gain_plugin").c_str(), 44100, 512)) << what;
            FaultingEditorHost host;
            host.*ask.faults = c.work;
            FaultingPage::OpenAtGuard openAtGuard;
            plugin.openEditor(&host);
            if (ask.program >= 0) {
                plugin.setProgram(ask.program);
                EXPECT_EQ(ask.program, plugin.getProgram()) << what;
            }
            endUnlessTheCallWentOn(!plugin.faulted(), what);
            expectRecorded({what.c_str(), c.at, c.work}, fault);
            plugin.unload();
        }
    }
}
