// The program's fault path in the test program: with the window procedures handing their faults
// over, a plug-in that faults inside one stays contained (its handler is first in line), and a
// system library's probe that handles its own fault goes on; neither the path (which would end this
// program) nor the tests' check sees the fault. The path itself is shown on the real program
// (program_process_test.cpp).
#include "shell/fault_path.h"

#include <gtest/gtest.h>

#include "core/processor_fault.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "mm/plugin_host.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/fault_check.h"
#include "tests/support/memory_probe.h"
#include "tests/support/test_plugins.h"

namespace {
// Loads the plug-in that faults while it opens, on a message.
class LoadingFrame : public GParentWindow {
public:
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message == WM_USER) {
            HostedVstPlugin plugin;
            *result = plugin.load(testPluginPath("broken_open_plugin").c_str(), 44100, 512) ? 1 : 2;
            return true;
        }
        if (message == WM_USER + 1) {
            *result = probeWithImageWords(memoryProbes()[wParam].probe, reinterpret_cast<void*>(lParam), 4);
            return true;
        }
        return GParentWindow::handleMessage(message, wParam, lParam, result);
    }
};
}  // namespace

TEST(FaultPath, AFaultAPluginOrASystemProbeTakesInAWindowProcedureLeavesTheProgramRunning) {
    TestApplication test;
    struct Restore {
        GuardedFault check = procedureFaultHandler;
        ~Restore() {
            windowProcedureGuard = nullptr;
            procedureFaultHandler = check;
        }
    } restore;
    handOverWindowProcedureFaults();
    LoadingFrame* frame = new LoadingFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    EXPECT_EQ(2, SendMessageA(frame->hwnd, WM_USER, 0, 0)) << "the load fails and the program goes on";
    EXPECT_EQ("", takeRecordedFault());
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    for (size_t i = 0; i < memoryProbes().size(); ++i) {
        EXPECT_EQ(TRUE, SendMessageA(frame->hwnd, WM_USER + 1, i, reinterpret_cast<LPARAM>(page))) << memoryProbes()[i].name;
        EXPECT_EQ("", takeRecordedFault()) << memoryProbes()[i].name;
    }
    VirtualFree(page, 0, MEM_RELEASE);
    delete frame;
}
