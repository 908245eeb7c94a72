// The program's fault path in the test program: with the window procedures handing their faults
// over, a plug-in that faults inside one stays contained (its handler is first in line), and a
// system library's probe that handles its own fault goes on; neither the path (which would end this
// program) nor the tests' check sees the fault. The path itself is shown on the real program
// (program_process_test.cpp).
#include "shell/fault_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/processor_fault.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "mm/plugin_host.h"
#include "tests/gui/gui_fixture.h"
#include "tests/shell/real_program.h"
#include "tests/support/fault_check.h"
#include "tests/support/memory_probe.h"
#include "tests/support/test_plugins.h"
#include "tests/support/test_support.h"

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

namespace {
// Milliseconds of the system time, cut to 32 bits (differences stay right).
DWORD systemMs(const FILETIME& time) {
    return DWORD((ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10000);
}

// The process's end on that clock, as the system recorded it.
DWORD endTime(HANDLE process) {
    FILETIME created, ended, kernel, user;
    return GetProcessTimes(process, &created, &ended, &kernel, &user) ? systemMs(ended) : 0;
}

// What ends a probe: a report, the overflowed thread's own end after its wait, the end at once, the
// line of a watched thread's end, either of the report and that line, exit(3), or main's return.
enum End { kReport, kOwnEnd, kAtOnce, kVanished, kReportOrVanished, kExit3, kQuit };

// Rows of the overflow probe's arguments and how each must end, run a few probes at a time.
class ProbeTable {
public:
    void add(const std::string& kind, int taken, End end) {
        rows.push_back(Row{kind + " " + std::to_string(taken), end, dir.file(kind + std::to_string(taken) + ".txt"), {}});
    }
    void run();

private:
    struct Row {
        std::string arguments;
        End end;
        std::string errors;
        std::unique_ptr<Program> program;
    };
    TempDir dir;
    std::vector<Row> rows;
};

void ProbeTable::run() {
    const std::string probe = programFolderPath() + "\\overflow_probe.exe";
    const char* const head = "ravo: unhandled exception 0xc00000fd (stack overflow) in thread ";
    const char* const vanished = " ended without ";
    // A few probes at a time.
    const size_t kTogether = 8;
    for (size_t first = 0; first < rows.size(); first += kTogether) {
        const size_t end = std::min(rows.size(), first + kTogether);
        for (size_t i = first; i < end; ++i) {
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            const HANDLE errors = CreateFileA(rows[i].errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                              CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, errors);
            rows[i].program = std::make_unique<Program>(probe, rows[i].arguments, "", errors);
            const DWORD error = GetLastError();
            CloseHandle(errors);
            ASSERT_TRUE(rows[i].program->started)
                << probe << " " << rows[i].arguments << ": error " << error << "\n" << readWholeFile(rows[i].errors);
        }
        for (size_t i = first; i < end; ++i) {
            Row& row = rows[i];
            const DWORD code = row.program->exitCode();
            const DWORD ended = endTime(row.program->info.hProcess);
            row.program.reset();
            const std::string report = readWholeFile(row.errors);
            if (code == STILL_ACTIVE) {
                ADD_FAILURE() << row.arguments << ": still running at the tests' limit\n" << report;
                continue;
            }
            if (row.end == kExit3 || row.end == kQuit) {
                EXPECT_EQ(row.end == kExit3 ? 3u : 0u, code) << row.arguments << "\n" << report;
                EXPECT_EQ(std::string::npos, report.find(vanished)) << row.arguments << "\n" << report;
                continue;
            }
            EXPECT_EQ((DWORD)EXCEPTION_STACK_OVERFLOW, code) << row.arguments << "\n" << report;
            // The line of a watched thread's end names the thread that the probe's first line names.
            const DWORD named = strtoul(report.c_str() + 7, nullptr, 10);
            const std::string line = "(thread " + std::to_string(named) + ")" + vanished;
            if (row.end == kVanished || (row.end == kReportOrVanished && report.find(head) == std::string::npos)) {
                const size_t said = report.find(line);
                EXPECT_TRUE(report.compare(0, 7, "thread ") == 0 && said != std::string::npos)
                    << row.arguments << ": no line naming the thread's end\n" << report;
                EXPECT_TRUE(said == std::string::npos || report.find(vanished, said + line.size()) == std::string::npos)
                    << row.arguments << ": the line said twice\n" << report;
                continue;
            }
            if (row.end == kAtOnce) {
                // The probe's line is the time just before main returned, on the same clock.
                const DWORD returned = strtoul(report.c_str() + 5, nullptr, 10);
                EXPECT_TRUE(report.compare(0, 5, "time ") == 0 && ended - returned < overflowReportWaitMs)
                    << row.arguments << ": ended " << (long)(ended - returned) << " ms after main returned\n" << report;
                continue;
            }
            if (row.end != kReport && row.end != kReportOrVanished) continue;
            // The probe's first line names the thread that overflows.
            const size_t reported = report.find(head);
            if (reported == std::string::npos || report.compare(0, 7, "thread ") != 0) {
                ADD_FAILURE() << row.arguments << ": no report naming the thread\n" << report;
                continue;
            }
            EXPECT_EQ(named, strtoul(report.c_str() + reported + strlen(head), nullptr, 10))
                << row.arguments << "\n" << report;
            const char* at = row.arguments == "library 0" ? "at overflow_library.dll+0x" : "at overflow_probe.exe+0x";
            EXPECT_NE(std::string::npos, report.find(at)) << row.arguments << "\n" << report;
        }
    }
}
}  // namespace

// A stack overflow leaves its thread a share of a page for the handlers, which varies with the depth
// at which the last frame starts: at every depth (0 to 1.25 KB, past the 1 KB frames' period, in steps
// of 16 bytes) on a plain CreateThread thread (as the device and update workers are) and on the main
// thread, the probe ends with the overflow's code and the report naming the overflowed thread, never
// with its thread gone and the program going on. So does an overflow in a library's start, whose thread
// holds the loader's lock; one while the overflowed thread or another holds the heap's lock (the report
// asks nothing of it); and one while another thread sleeps in a library's start (no thread can start
// then: only the one prepared before reports). A report that never returns still ends the probe, by the
// overflowed thread's own end.
//
// On 32-bit Wine this holds for frames of at most about 2 KB, or with a stack probe (the probe's and the
// test libraries' are 1 KB; the build checks them): through larger ones Wine may find no stack for its
// own dispatch and end the thread without any handler of the program. The path then ends the program
// when the thread was the main thread or a watched one: 3 KB frames on the main thread end the probe
// with the overflow's code, by the report or by the line that the main thread ended.
TEST(FaultPath, AStackOverflowAtAnyDepthEndsTheProgramWithItsReport) {
    ProbeTable table;
    for (const char* thread : {"worker", "main"})
        for (int taken = 0; taken <= 1280; taken += 16) table.add(thread, taken, kReport);
    table.add("library", 0, kReport);
    for (const char* beside : {"heap-held", "heap-beside", "loader-beside"})
        for (int taken : {0, 64, 512}) table.add(beside, taken, kReport);
    table.add("stuck-report", 0, kOwnEnd);
    for (int taken : {0, 256, 512, 1024, 1536, 2048, 2560, 3072}) table.add("main-3k", taken, kReportOrVanished);
    table.run();
}

// The program's own end. A main thread ended from another thread (as Wine ends it: no detach) or by
// itself, and a device worker that ends inside its routine while the main thread waits for its work, or
// joins it and then returns at once, inside the grace the watch gives a process end begun elsewhere, end
// the probe with the overflow's code and the line that the thread ended; the line is said once. An
// overflow in a library's detach at the process's end ends it at once (the process's end has ended the
// prepared thread). A worker's exit(3) ends the probe with 3, and a plain quit, also one after a worker
// whose watched scope a caught throw left before its thread ended itself, with 0, neither with such a
// line.
//
// Promptness is judged by what the path must not wait for. A vanished thread's end is waited for by
// nothing that would ever end (the main thread gone, or waiting for the worker's work): the probe's end
// before the tests' one limit shows it. An overflow in a library's detach ends the probe at once: within
// the report's wait after main returned, which it would otherwise have waited in full.
TEST(FaultPath, AThreadGoneUnfinishedEndsTheProgramWithItsLineAndAWellEndedOneWithItsCode) {
    ProbeTable table;
    table.add("detach", 0, kAtOnce);
    for (const char* ended : {"main-terminated", "main-exit", "worker-exit", "worker-exit-joined"})
        table.add(ended, 0, kVanished);
    for (int i = 0; i < 4; ++i) table.add("worker-exits-process", i, kExit3);
    table.add("quit", 0, kQuit);
    table.add("scope-thrown", 0, kQuit);
    table.run();
}
