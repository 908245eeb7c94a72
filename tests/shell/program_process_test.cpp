// The real ravo.exe under Wine, started as processes of its own: the failed start without the codec
// library, the first start's main window, and the hand-over between two instances through the lock
// and the command file of the program's data folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "tests/mm/format_blocks.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/menu_keys.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

TEST_F(RealProgram, WithoutTheCodecLibraryAnErrorBoxAndExitMinusOne) {
    TempDir dir;
    ASSERT_TRUE(CopyFileA(exe.c_str(), dir.file("ravo.exe").c_str(), FALSE));
    Program program(dir.file("ravo.exe"), "");
    ASSERT_TRUE(program.started);
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = program.windowTitled("Error")) != nullptr; }));
    // The start ended before any main window (the splash may still stand behind the box).
    for (HWND w : program.windows()) EXPECT_EQ(std::string::npos, titleOf(w).find("Ravo -"));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(box); }));
    EXPECT_EQ((DWORD)-1, program.exitCode());
}

TEST_F(RealProgram, ADataFolderThatCannotBeMadeIsSaidAndEndsTheStart) {
    // A file where the folder would be, the suite's own (a run cut here leaves it for the next to
    // clear); the suite's folder again afterwards.
    struct Restore {
        ~Restore() { EXPECT_TRUE(dataPlace().renew()) << dataPlace().error(); }
    } restore;
    ASSERT_TRUE(dataPlace().renew(true)) << dataPlace().error();
    Program program(exe, "");
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = program.windowTitled("Error")) != nullptr; }));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ((DWORD)-1, program.exitCode());
}

TEST_F(RealProgram, FirstStartShowsOneMainWindowWithTheWelcomeTab) {
    Program program(exe, "");
    ASSERT_TRUE(program.started);
    HWND main = mainWindow(program);
    ASSERT_NE(nullptr, main);
    // The splash has gone; File, Window and Help on the bar.
    waitFor([&] { return program.windows().size() == 1; });
    EXPECT_EQ(1u, program.windows().size());
    // A menu bar above the client area (its items are read in the window tests: another
    // process's menus cannot be read under Wine).
    RECT r;
    GetWindowRect(main, &r);
    POINT client{0, 0};
    ClientToScreen(main, &client);
    EXPECT_GE(client.y - r.top, GetSystemMetrics(SM_CYMENU));
    EXPECT_GE(r.right - r.left, 800);
    stop(program);
}

// A fault in a window procedure, which the system would swallow in its callback, ends the program
// through its fault path: the report names the fault, the faulting thread and its place, the exit code
// is the fault's. So does one inside a system library that does not handle it, and a stack overflow,
// which leaves its thread no stack for the report, in a procedure and off any: on a progress job's
// thread and in a toolkit timer's callback on the main thread. A progress job's thread that ends inside
// its work (as Wine ends one whose overflow it cannot dispatch) ends it with the overflow's code and a
// line naming the thread, instead of leaving its window waiting.
TEST_F(RealProgram, AFaultEndsTheProgramWithItsReport) {
    struct Case {
        const char* message;
        DWORD code;
        const char* head;  // the report up to the thread's id
        const char* at;    // null: no place
        bool mainThread;   // else another thread than the main window's
    };
    const char* const ownWrite = "ravo: unhandled exception 0xc0000005 (access violation, writing 0x0) in thread ";
    const char* const overflow = "ravo: unhandled exception 0xc00000fd (stack overflow) in thread ";
    const char* const jobEnded = "ravo: a progress job's thread (thread ";
    for (const Case& c :
         {Case{"RavoTestFault", EXCEPTION_ACCESS_VIOLATION, ownWrite, "at ravo.exe+0x", true},
          Case{"RavoTestSystemFault", EXCEPTION_ACCESS_VIOLATION, ownWrite, "at msvcrt.dll+0x", true},
          Case{"RavoTestStackOverflow", EXCEPTION_STACK_OVERFLOW, overflow, "at ravo.exe+0x", true},
          Case{"RavoTestJobStackOverflow", EXCEPTION_STACK_OVERFLOW, overflow, "at ravo.exe+0x", false},
          Case{"RavoTestTimerStackOverflow", EXCEPTION_STACK_OVERFLOW, overflow, "at ravo.exe+0x", true},
          Case{"RavoTestJobThreadEnd", EXCEPTION_STACK_OVERFLOW, jobEnded, nullptr, false}}) {
        TempDir dir;
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE errors = CreateFileA(dir.file("errors.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, errors);
        SetEnvironmentVariableA("RAVO_TEST_FAULT", "1");
        Program program(exe, "", "", errors);
        SetEnvironmentVariableA("RAVO_TEST_FAULT", nullptr);
        CloseHandle(errors);
        HWND main = mainWindow(program);
        ASSERT_NE(nullptr, main) << c.message << "\n" << readWholeFile(dir.file("errors.txt"));
        const DWORD mainThread = GetWindowThreadProcessId(main, nullptr);
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(main, RegisterWindowMessageA(c.message), 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
        EXPECT_EQ(c.code, program.exitCode()) << c.message;
        const std::string report = readWholeFile(dir.file("errors.txt"));
        const size_t named = report.find(c.head);
        if (named == std::string::npos) {
            ADD_FAILURE() << c.message << ": no report naming the thread\n" << report;
            continue;
        }
        const DWORD thread = strtoul(report.c_str() + named + strlen(c.head), nullptr, 10);
        EXPECT_NE(0u, thread) << c.message << report;
        EXPECT_EQ(c.mainThread, thread == mainThread) << c.message << report;
        if (!c.at) {
            EXPECT_NE(std::string::npos, report.find(") ended without finishing its work")) << c.message << report;
            continue;
        }
        EXPECT_NE(std::string::npos, report.find(c.at)) << c.message << report;
#ifdef _WIN64
        EXPECT_NE(std::string::npos, report.find("from ravo.exe+0x")) << c.message << report;
#endif
    }
}

TEST_F(RealProgram, SecondStartsHandTheirFilesToTheFirst) {
    TempDir dir;
    dir.write("a.bin", std::string(64, 'a'));
    // A WAVE under another extension: the analyzer opens it; the title names the page's file.
    dir.write("b.dat", riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", std::string(64, 0))));
    Program first(exe, "");
    HWND main = mainWindow(first);
    ASSERT_NE(nullptr, main);
    const int base = settledChildCount(main);

    // A file name: opened in a tab of the first (an analyzer page, with windows of its own); the
    // second ends with 0.
    Program second(exe, "\"" + dir.file("a.bin") + "\"");
    EXPECT_EQ(0u, second.exitCode());
    ASSERT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - a.bin"; })) << titleOf(main);
    const int withOne = settledChildCount(main);
    EXPECT_GT(withOne, base);

    // No arguments ("-nop"), and the same file twice: no page more. The next file is queued after
    // them, so its page shows that they made none. It is named relative to the folder that start
    // runs in, which is not the first's.
    Program nothing(exe, "");
    EXPECT_EQ(0u, nothing.exitCode());
    Program again(exe, "\"" + dir.file("a.bin") + "\" \"" + dir.file("a.bin") + "\"");
    EXPECT_EQ(0u, again.exitCode());
    Program other(exe, "-lang en b.dat", dir.path());
    EXPECT_EQ(0u, other.exitCode());
    waitFor([&] { return GetFileAttributesA(ravoDataFile("command").c_str()) == INVALID_FILE_ATTRIBUTES; });
    ASSERT_TRUE(waitFor([&] { return childCount(main) > withOne; }));
    EXPECT_TRUE(waitFor([&] { return titleOf(main).find("b.dat") != std::string::npos; })) << titleOf(main);
    // One page's windows more, not two (the first page also made the strip's own).
    EXPECT_LE(settledChildCount(main) - withOne, withOne - base);

    // "-stop" with nothing queued ends the first.
    stop(first);
}

TEST_F(RealProgram, ASecondStartTakesTheLockWhenTheFirstQuits) {
    CreateDirectoryA(ravoDataFolder().c_str(), nullptr);
    // This test holds the lock with a command pending, as a first instance about to quit would.
    HANDLE lock = CreateFileA(ravoDataFile("running").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    TempDir dir;
    dir.write("nop", "-nop");
    ASSERT_TRUE(MoveFileA(dir.file("nop").c_str(), ravoDataFile("command").c_str()));
    Program waiting(exe, "");
    ASSERT_TRUE(waiting.started);
    EXPECT_EQ((DWORD)STILL_ACTIVE, waiting.exitCode(500));
    EXPECT_TRUE(waiting.windows().empty());
    CloseHandle(lock);
    DeleteFileA(ravoDataFile("command").c_str());
    EXPECT_NE(nullptr, mainWindow(waiting));
    stop(waiting);
}

namespace {
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The text of a plain box of the program (the system's, shown before the program's windows).
std::string plainBoxText(HWND box) {
    char text[2048] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}
}  // namespace

// A question standing in the running program (the offer for an MP3 handed over) keeps it taking
// what later starts hand over: each of them ends with 0, and once the question is answered both
// files are open.
TEST_F(RealProgram, FilesHandedOverWhileAQuestionStandsOpenOnceItIsAnswered) {
    AsideDataFile settings("ravo_settings.ini");
    TempDir dir;
    const std::string tone = dir.file("tone.wav"), mp3 = dir.file("tone.mp3");
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 '" + unixPath(tone) + "' synth 0.5 sine 440 vol 0.5"));
    ASSERT_EQ(0, runUnixTool("lame --quiet -b 64 '" + unixPath(tone) + "' '" + unixPath(mp3) + "'"));
    const std::string wave = riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", std::string(800, 1)));
    dir.write("first.wav", wave);
    dir.write("second.wav", wave);
    Program running(exe, "");
    HWND main = mainWindow(running);
    ASSERT_NE(nullptr, main);
    Program withMp3(exe, quoted(mp3));
    EXPECT_EQ(0u, withMp3.exitCode());
    ASSERT_TRUE(waitFor([&] { return running.windowTitledFrom("Question") != nullptr; }));

    Program second(exe, quoted(dir.file("first.wav")));
    EXPECT_EQ(0u, second.exitCode());
    Program third(exe, quoted(dir.file("second.wav")));
    EXPECT_EQ(0u, third.exitCode());
    EXPECT_NE(nullptr, running.windowTitledFrom("Question"));
    ASSERT_TRUE(answer(running, "Question", IDNO));
    EXPECT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - second.wav"; })) << titleOf(main);
    // The first is open too: handed over again, its page comes forward and none is made.
    const int pages = settledChildCount(main);
    Program again(exe, quoted(dir.file("first.wav")));
    EXPECT_EQ(0u, again.exitCode());
    EXPECT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - first.wav"; })) << titleOf(main);
    EXPECT_EQ(pages, settledChildCount(main));
    stop(running);
}

namespace {
// Sets the variables of the environment that the programs this process starts inherit, for its scope.
struct StartEnvironment {
    explicit StartEnvironment(std::vector<std::pair<std::string, std::string>> values) : values(std::move(values)) {
        for (const auto& v : this->values) SetEnvironmentVariableA(v.first.c_str(), v.second.c_str());
    }
    ~StartEnvironment() {
        for (const auto& v : values) SetEnvironmentVariableA(v.first.c_str(), nullptr);
    }
    StartEnvironment(const StartEnvironment&) = delete;
    StartEnvironment& operator=(const StartEnvironment&) = delete;
    std::vector<std::pair<std::string, std::string>> values;
};
}  // namespace

// A running instance that takes no command (this test holds its lock): after the 5 s of retries
// the start says so naming its file and ends with -1, whether its own command waited or another
// start's did; its own is taken back, so that nothing opens later unannounced, and the other's is
// left. It says so in a box; on the screen its starter gives (that of a display smaller than the
// desktop's), the box stands inside it; where its starter says that nobody sees the display, on
// its error output instead, with no window, and its end is noted with its exit code.
TEST_F(RealProgram, AStartWhoseCommandIsNotTakenSaysSoAndFails) {
    CreateDirectoryA(ravoDataFolder().c_str(), nullptr);
    HANDLE lock = CreateFileA(ravoDataFile("running").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    struct Unlock {
        HANDLE lock;
        ~Unlock() {
            CloseHandle(lock);
            DeleteFileA(ravoDataFile("command").c_str());
        }
    } unlock{lock};
    TempDir dir;
    enum Said { InABox, InABoxOnTheScreen, OnTheErrorOutput };
    const struct {
        const char* waiting;
        Said said;
    } rows[] = {{"", InABox}, {"-nop", InABoxOnTheScreen}, {"", OnTheErrorOutput}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.waiting) + " said " + std::to_string(row.said));
        if (*row.waiting) {
            dir.write("pending", row.waiting);
            ASSERT_TRUE(MoveFileA(dir.file("pending").c_str(), ravoDataFile("command").c_str()));
        }
        const std::string file = dir.file("my sound.wav"), note = dir.file("end note"), output = dir.file("errors.txt");
        DeleteFileA(note.c_str());
        std::vector<std::pair<std::string, std::string>> settings{{"RAVO_END_NOTE", note}};
        if (row.said == InABoxOnTheScreen) settings.push_back({"RAVO_DISPLAY_SCREEN", "640x480"});
        if (row.said == OnTheErrorOutput) settings.push_back({"RAVO_HIDDEN_DISPLAY", "1"});
        const StartEnvironment environment(settings);
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        const HANDLE errors = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, errors);
        Program start(exe, quoted(file), "", errors);
        CloseHandle(errors);
        std::string text;
        if (row.said == OnTheErrorOutput) {
            EXPECT_EQ((DWORD)-1, start.exitCode());
            text = readWholeFile(output);
            EXPECT_EQ(0u, text.find("ravo: ")) << text;
        } else {
            HWND box = nullptr;
            ASSERT_TRUE(waitFor([&] { return (box = start.windowTitled("Error")) != nullptr; }));
            text = plainBoxText(box);
            RECT r;
            ASSERT_TRUE(GetWindowRect(box, &r));
            if (row.said == InABoxOnTheScreen) {
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 640 && r.bottom <= 480)
                    << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            EXPECT_EQ((DWORD)-1, start.exitCode());
        }
        EXPECT_NE(std::string::npos, text.find("did not answer")) << text;
        EXPECT_NE(std::string::npos, text.find(file)) << text;
        EXPECT_EQ("-1\n", readWholeFile(note));
        const std::string command = ravoDataFile("command");
        const bool left = GetFileAttributesA(command.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(*row.waiting ? row.waiting : "(none)", left ? readWholeFile(command) : "(none)");
        DeleteFileA(ravoDataFile("command").c_str());
    }
}

namespace {
// Pixels of the window's client area that the test accepts, read from the screen (another
// process's window).
int countPixels(HWND hwnd, const std::function<bool(COLORREF)>& accepted) {
    RECT r;
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, (POINT*)&r, 2);
    const std::unique_ptr<DibCanvas> shot = shootScreen(r);
    int n = 0;
    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x) n += accepted(shot->pixel(x, y));
    return n;
}
// Clearly green pixels (the pane's stems and marker).
int greenPixels(HWND hwnd) {
    return countPixels(hwnd, [](COLORREF c) {
        return GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40;
    });
}
HWND windowAtClient(HWND main, double fx, double fy) {
    RECT r;
    GetClientRect(main, &r);
    POINT p{(LONG)(r.right * fx), (LONG)(r.bottom * fy)};
    ClientToScreen(main, &p);
    return WindowFromPoint(p);
}
}  // namespace

namespace {

// The energy of the samples at the frequency (Goertzel), per sample.
double energyAt(const std::vector<short>& x, double frequency) {
    const double w = 2 * 3.14159265358979323846 * frequency / 44100, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (short v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / x.size();
}

// The main window once it shows the spectrum page, with its children in place; null when none came.
HWND spectrumWindowOf(Program& program) {
    HWND main = nullptr;
    waitFor([&] {
        for (HWND w : program.windows())
            if (titleOf(w).find("four.ovt") != std::string::npos || titleOf(w).find("Spectrum") != std::string::npos) main = w;
        return main != nullptr;
    });
    if (main) settledChildCount(main);
    return main;
}
}  // namespace

TEST_F(RealProgram, ASpectrumFileOpensInItsPageAndADeleteLeavesThePane) {
    TempDir dir;
    dir.write("four.ovt", fourHarmonics());
    Program program(exe, "\"" + dir.file("four.ovt") + "\"");
    HWND main = spectrumWindowOf(program);
    ASSERT_NE(main, nullptr);
    HWND pane = windowAtClient(main, 0.5, 0.8);
    HWND table = windowAtClient(main, 0.3, 0.25);
    ASSERT_NE(pane, table);
    ASSERT_TRUE(waitFor([&] { return greenPixels(pane) > 100; }));
    const int shown = greenPixels(pane);
    // The caret on row 2 by a click on it (the pane's marker comes), then Delete as the menu sends it.
    LPARAM at = MAKELPARAM(40, 3 * 19 + 9);
    PostMessageA(table, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(table, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(waitFor([&] { return greenPixels(pane) > shown + 40; }));
    const int before = greenPixels(pane);
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(429, 0), 0);
    EXPECT_TRUE(waitFor([&] { return greenPixels(pane) < before - 40; })) << before << " " << greenPixels(pane);
    stop(program, true);
}

// Two rows chosen with the mouse take the largest amplitude from the dialog of the real program, and
// TEST plays them through the machine's device.
TEST_F(RealProgram, SpectrumValueCommandAndPlaybackFromTheProgram) {
    const std::string out = deviceOutputPath();
    ASSERT_FALSE(out.empty());
    DeleteFileA(out.c_str());
    TempDir dir;
    dir.write("four.ovt", fourHarmonics());
    Program program(exe, "\"" + dir.file("four.ovt") + "\"");
    HWND main = spectrumWindowOf(program);
    ASSERT_NE(main, nullptr);
    HWND pane = windowAtClient(main, 0.5, 0.8);
    HWND table = windowAtClient(main, 0.3, 0.25);
    ASSERT_TRUE(waitFor([&] { return greenPixels(pane) > 100; }));
    const int shown = greenPixels(pane);
    // Rows 0 and 1 (about 8000, and 6000) by a click and a shift-click.
    PostMessageA(table, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 1 * 19 + 9));
    PostMessageA(table, WM_LBUTTONUP, 0, MAKELPARAM(40, 1 * 19 + 9));
    PostMessageA(table, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(40, 2 * 19 + 9));
    PostMessageA(table, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(40, 2 * 19 + 9));
    ASSERT_TRUE(waitFor([&] { return greenPixels(pane) > shown + 40; }));  // the marker
    const int before = greenPixels(pane);
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(397, 0), 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (HWND w : program.windows())
            if (w != main && IsWindowVisible(w) && titleOf(w) == "Largest amplitude") dialog = w;
        return dialog != nullptr;
    }));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // About 8000 becomes 29490 (0.9 of full scale): its stem grows.
    EXPECT_TRUE(waitFor([&] { return greenPixels(pane) > before + 40; })) << before << " " << greenPixels(pane);

    // Row 3 alone (660 Hz, 5000: no clipping) plays.
    PostMessageA(table, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 4 * 19 + 9));
    PostMessageA(table, WM_LBUTTONUP, 0, MAKELPARAM(40, 4 * 19 + 9));
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(438, 0), 0);
    std::vector<short> held;
    ASSERT_TRUE(waitFor(
        [&] {
            HANDLE f = CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (f == INVALID_HANDLE_VALUE) return false;
            std::vector<short> all(44100 * 2 * 4);
            DWORD got = 0;
            ReadFile(f, all.data(), (DWORD)(all.size() * 2), &got, nullptr);
            CloseHandle(f);
            std::vector<short> left;
            for (DWORD i = 0; i + 1 < got / 2; i += 2) left.push_back(all[i]);
            size_t first = 0;
            while (first < left.size() && left[first] == 0) ++first;
            // The hold of the envelope: from 0.2 s after the tone starts, half a second.
            if (first + 44100 * 7 / 10 > left.size()) return false;
            held.assign(left.begin() + first + 8820, left.begin() + first + 8820 + 22050);
            return true;
        },
        10000));
    // The harmonic on its nearest bin (245 of 16384) well above a frequency not played.
    const double tone = energyAt(held, 44100.0 * 245 / 16384);
    const double off = energyAt(held, 1500.0);
    EXPECT_GT(tone, 1000 * off) << tone << " " << off;
    stop(program, true);
}

namespace {
const char* const kProductEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ravo";

// Pixels of exactly the colour.
int pixelsOf(HWND hwnd, COLORREF colour) {
    return countPixels(hwnd, [&](COLORREF c) { return c == colour; });
}

BOOL CALLBACK findEdit(HWND hwnd, LPARAM arg) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (std::string(name).find("edit") != std::string::npos || std::string(name).find("Edit") != std::string::npos) {
        *reinterpret_cast<HWND*>(arg) = hwnd;
        return FALSE;
    }
    return TRUE;
}

struct TopWindow {
    std::string title;
    DWORD pid = 0;
    HWND hwnd = nullptr;
};
BOOL CALLBACK findTitled(HWND hwnd, LPARAM arg) {
    TopWindow* found = reinterpret_cast<TopWindow*>(arg);
    if (IsWindowVisible(hwnd) && titleOf(hwnd) == found->title) {
        found->hwnd = hwnd;
        GetWindowThreadProcessId(hwnd, &found->pid);
        return FALSE;
    }
    return TRUE;
}

std::string registryText(const char* value) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductEntry, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
    char text[1024] = {};
    DWORD size = sizeof text - 1, type = 0;
    LONG status = RegQueryValueExA(key, value, nullptr, &type, (BYTE*)text, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? text : "(no value)";
}

bool pathThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Types the folder into the install page's field once it is laid out and clicks Install; false when
// there was no field.
bool installInto(HWND page, const std::string& target) {
    HWND edit = nullptr;
    if (!waitUntilShown("the field of the page \"" + titleOf(page) + "\" laid out", [&] {
            EnumChildWindows(page, findEdit, (LPARAM)&edit);
            return edit && laidOut(edit);
        }))
        return false;
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)target.c_str());
    return clickButton(page, 1);
}

// Closes the program an installer started, once its main window of the title shows, and waits for
// its end; false when no such window showed.
bool closeStartedProgram(const char* title) {
    TopWindow started{title};
    if (!waitFor([&] {
            EnumWindows(findTitled, (LPARAM)&started);
            return started.hwnd != nullptr;
        }))
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, started.pid);
    PostMessageA(started.hwnd, WM_CLOSE, 0, 0);
    if (process) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, stuckWaitMs()));
        CloseHandle(process);
    }
    return true;
}
}  // namespace

// The build's installer as a user runs it: the language, the page with its picture, a folder typed
// in, Install; the installed program starts, and its uninstall entry removes it again, the running
// uninstaller's own files last through the script.
TEST_F(RealProgram, TheBuildsInstallerInstallsAndItsEntryUninstalls) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kProductEntry);
    TempDir dir;
    std::string target = dir.file("Ravo App");
    Program installer(programFolderPath() + "\\installer\\ravo_install.exe", "");
    ASSERT_TRUE(installer.started);
    // The language list and its texts come from the installer's own members.
    ASSERT_TRUE(answer(installer, "Language", 1));

    HWND page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = installer.windowTitledFrom("Install - Ravo")) != nullptr; }));
    // The page's picture: the wave and its panel.
    EXPECT_TRUE(waitUntilShown("the install page's picture, its wave and its panel", [&] {
        return pixelsOf(page, RGB(255, 200, 0)) > 40 && pixelsOf(page, RGB(0, 48, 96)) > 400;
    }));
    ASSERT_TRUE(installInto(page, target));
    // Done: the completion box; then the page ends and the installed program starts.
    ASSERT_TRUE(answer(installer, "Information", 1));
    EXPECT_NE((DWORD)STILL_ACTIVE, installer.exitCode());

    // The installed copy (its record without payload) starts as the editor.
    ASSERT_TRUE(closeStartedProgram("Ravo - Welcome"));

    // The installed tail: the program with a record and no payload, the members, the entry.
    const std::string exePath = target + "\\ravo.exe";
    for (const char* name : {"\\ravo.exe", "\\darodeza.dll", "\\installer_logo.bmp", "\\Data\\lang\\lang.xml",
                             "\\Data\\lang\\en_kxin.bin"})
        EXPECT_TRUE(pathThere(target + name)) << name;
    EXPECT_EQ(target, registryText("InstallLocation"));
    EXPECT_EQ("\"" + exePath + "\" -uninstall -suicide", registryText("UninstallString"));
    EXPECT_EQ(exePath, registryText("DisplayIcon"));

    // The entry's command: the question, the removal, the script for the running files.
    std::string command = registryText("UninstallString");
    std::string arguments = command.substr(command.find("\" ") + 2);
    Program uninstaller(exePath, arguments);
    ASSERT_TRUE(answer(uninstaller, "Uninstall", 1, false));
    ASSERT_TRUE(answer(uninstaller, "Information", 1));
    EXPECT_NE((DWORD)STILL_ACTIVE, uninstaller.exitCode());
    EXPECT_TRUE(waitFor([&] { return !pathThere(target); })) << "the folder stays";
    EXPECT_FALSE(pathThere(target + "\\Data"));
    EXPECT_EQ("(no key)", registryText("InstallLocation"));
    DeleteFileA(ravoDataFile("ravo_layout.ini").c_str());
}

// The user's way: a WAVE opened, edited, then File > Exit: the program asks; Cancel keeps it
// running with the edit, No ends it and leaves the file as it was.
TEST_F(RealProgram, ExitAsksBeforeAnEditIsLost) {
    TempDir dir;
    std::string samples;
    for (int i = 0; i < 8000; ++i) samples += std::string("\xe8\x03", 2);
    const std::string wave = riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", samples));
    dir.write("edit.wav", wave);
    Program program(exe, "\"" + dir.file("edit.wav") + "\"");
    HWND main = mainWindow(program, "Ravo - edit.wav");
    ASSERT_NE(nullptr, main);
    PostMessageA(main, WM_COMMAND, 322, 0);  // SELECT_ALL
    PostMessageA(main, WM_COMMAND, 399, 0);  // INVERT
    ASSERT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - edit.wav*"; })) << titleOf(main);
    PostMessageA(main, WM_COMMAND, 312, 0);  // EXIT
    ASSERT_TRUE(answer(program, "Question", 2));
    EXPECT_EQ((DWORD)STILL_ACTIVE, program.exitCode(1000));
    EXPECT_EQ("Ravo - edit.wav*", titleOf(main));
    PostMessageA(main, WM_COMMAND, 312, 0);
    ASSERT_TRUE(answer(program, "Question", 7));
    EXPECT_EQ(0u, program.exitCode());
    EXPECT_TRUE(dir.read("edit.wav") == wave);
}

// A name handed over while the close box's question about an edited sound stands (the second start
// ends with 0 at once) is not lost with the quit: answered No or Yes, the program ends that run as
// asked and starts again on the handed name, as a start given it would; Cancel keeps the run, and
// the name opens beside the edit. The edited sound handed over again shows what the answer kept.
TEST_F(RealProgram, ANameHandedOverWhileTheQuitAsksOpensOnceItIsAnswered) {
    TempDir dir;
    std::string samples;
    for (int i = 0; i < 8000; ++i) samples += std::string("\xe8\x03", 2);
    const std::string wave = riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", samples));
    const std::string inverted = std::string("\x18\xfc\x18\xfc", 4);
    dir.write("g.wav", wave);
    const struct {
        int answer;
        const char* keepTitle;  // keep.wav's page once handed over again
        bool saved;             // its edit on the disk
    } rows[] = {
        {IDNO, "Ravo - keep.wav", false},
        {IDYES, "Ravo - keep.wav", true},
        {IDCANCEL, "Ravo - keep.wav*", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        dir.write("keep.wav", wave);
        Program program(exe, quoted(dir.file("keep.wav")));
        HWND main = mainWindow(program, "Ravo - keep.wav");
        ASSERT_NE(nullptr, main);
        PostMessageA(main, WM_COMMAND, 322, 0);  // SELECT_ALL
        PostMessageA(main, WM_COMMAND, 399, 0);  // INVERT
        ASSERT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - keep.wav*"; })) << titleOf(main);
        PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_NE(nullptr, windowOnceShown(program, "question", [&] { return program.windowTitledFrom("Question"); }));
        Program handing(exe, quoted(dir.file("g.wav")));
        EXPECT_EQ(0u, handing.exitCode()) << whatProgramShows(handing);
        ASSERT_NE(nullptr, program.windowTitledFrom("Question"));
        ASSERT_TRUE(answer(program, "Question", row.answer));
        HWND shown = mainWindow(program, "Ravo - g.wav");
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(row.saved, dir.read("keep.wav").find(inverted) != std::string::npos);
        Program again(exe, quoted(dir.file("keep.wav")));
        EXPECT_EQ(0u, again.exitCode()) << whatProgramShows(again);
        EXPECT_TRUE(waitFor([&] { return titleOf(shown) == row.keepTitle; })) << titleOf(shown);
        stop(program, row.answer == IDCANCEL);
    }
}

// The language chosen in the installer: the installer speaks it, stores it for the program, and the
// program it starts afterwards, given no "-lang", speaks it too.
TEST_F(RealProgram, TheInstallersLanguageIsTheInstalledProgramsLanguage) {
    const std::string langFile = ravoDataFile("lang");
    struct Restore {
        std::string path, saved;
        bool had;
        ~Restore() {
            if (had) {
                HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                DWORD written = 0;
                WriteFile(f, saved.data(), (DWORD)saved.size(), &written, nullptr);
                CloseHandle(f);
            } else {
                DeleteFileA(path.c_str());
            }
            for (const char* key : {".ravo", ".ovt", ".bins", ".md", "Ravo.ravo", "Ravo.ovt", "Ravo.bins", "Ravo.md"})
                RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        }
    } restore{langFile, readWholeFile(langFile), pathThere(langFile)};
    TempDir dir;
    const std::string target = dir.file("Ravo Languages");
    Program installer(programFolderPath() + "\\installer\\ravo_install_testish.exe", "-lang Testish");
    ASSERT_TRUE(installer.started);
    ASSERT_TRUE(answer(installer, "Language", 1));  // Testish, as asked for
    HWND page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = installer.windowTitledFrom("[xx] Install - ")) != nullptr; }));
    ASSERT_TRUE(installInto(page, target));
    ASSERT_TRUE(answer(installer, "Information", 1));
    EXPECT_NE((DWORD)STILL_ACTIVE, installer.exitCode());
    EXPECT_EQ("Testish", readWholeFile(langFile));
    // The installed program, started by the installer without arguments.
    EXPECT_TRUE(closeStartedProgram("Ravo - [xx] Welcome"));
    DeleteFileA(ravoDataFile("ravo_layout.ini").c_str());
}

namespace {
// What the screen shows in the window's rectangle, three bytes a pixel.
std::string screenPixels(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    std::unique_ptr<DibCanvas> shot = shootScreen(r);
    std::string pixels;
    for (i32 y = 0; y < r.bottom - r.top; ++y)
        for (i32 x = 0; x < r.right - r.left; ++x) {
            const COLORREF c = shot->pixel(x, y);
            pixels.append(reinterpret_cast<const char*>(&c), 3);
        }
    return pixels;
}

// The program's main window once its title names the file and its page has made its windows;
// null when none does.
HWND fileWindow(Program& program, const char* file) {
    HWND main = nullptr;
    waitFor([&] {
        for (HWND w : program.windows())
            if (titleOf(w).find(file) != std::string::npos) main = w;
        return main != nullptr;
    });
    if (main) settledChildCount(main);
    return main;
}

// The Editor pane in the middle of the main window.
HWND paneOf(HWND main) { return windowAtClient(main, 0.5, 0.5); }

// The pane's pixels once the whole window, its state line too (which counts the overview's reading
// until it is done), has shown the same for three seconds; empty when it never does within the limit
// of a stuck wait.
std::string settledPanePixels(HWND main) {
    const DWORD start = GetTickCount();
    DWORD since = start;
    std::string last;
    while (GetTickCount() - start < stuckWaitMs()) {
        std::string now = screenPixels(main);
        if (now != last) {
            last = std::move(now);
            since = GetTickCount();
        } else if (GetTickCount() - since >= 3000) {
            return screenPixels(paneOf(main));
        }
        Sleep(250);
    }
    return "";
}

// The pixels of the two pictures that differ (all of the larger one's when their sizes differ).
size_t differingPixels(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 3;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); i += 3) differ += a.compare(i, 3, b, i, 3) != 0;
    return differ;
}

// Two seconds of 440 Hz (or another tone) left and 660 Hz right, as a WAVE.
std::string twoTones(double left = 440.0) {
    std::string samples;
    for (u32 i = 0; i < 88200; ++i)
        for (double f : {left, 660.0}) {
            const i16 v = (i16)std::lround(20000 * std::sin(2 * 3.14159265358979323846 * f * i / 44100));
            samples.append(reinterpret_cast<const char*>(&v), 2);
        }
    return riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(2, 44100, 16)) + chunk("data", samples));
}

// The Editor's zoom strip ("X: ..%", "Y: ..%"): the window just under the pane's right end.
HWND zoomStripOf(HWND main) {
    RECT r;
    GetWindowRect(paneOf(main), &r);
    return WindowFromPoint(POINT{r.right - 4, r.bottom + 4});
}

// The pane's and the zoom strip's pixels.
std::string viewPixels(HWND main) { return screenPixels(paneOf(main)) + screenPixels(zoomStripOf(main)); }

// The same once the window has settled; empty when it never did.
std::string settledView(HWND main) { return settledPanePixels(main).empty() ? "" : viewPixels(main); }

// The pixels of a restored view that still differ from the expected ones at the limit of a stuck
// wait: a restored pane may take its time on a busy machine; one that drew the wrong picture keeps it.
size_t differingOnceRestored(const std::function<std::string()>& shot, const std::string& expected) {
    size_t differ = 0;
    for (const DWORD begun = GetTickCount(); GetTickCount() - begun < stuckWaitMs(); Sleep(250))
        if ((differ = differingPixels(shot(), expected)) == 0) break;
    return differ;
}
}  // namespace

// An Editor tab that a start restores draws the whole sound, as a fresh open of the file does:
// restarts (the fault showed at every one), each pane's pixels coming to those of the fresh open
// once it settled.
TEST_F(RealProgram, ARestoredEditorTabDrawsAsAFreshOpen) {
    TempDir dir;
    dir.write("tone.wav", twoTones());
    std::string fresh;
    {
        Program program(exe, "\"" + dir.file("tone.wav") + "\"");
        HWND main = fileWindow(program, "tone.wav");
        ASSERT_NE(nullptr, main);
        fresh = settledPanePixels(main);
        stop(program);
    }
    ASSERT_FALSE(fresh.empty()) << "the fresh open never settled";
    for (int start = 1; start <= 3; ++start) {
        Program program(exe, "");
        HWND main = fileWindow(program, "tone.wav");
        ASSERT_NE(nullptr, main) << "start " << start;
        const size_t differ = differingOnceRestored([&] { return screenPixels(paneOf(main)); }, fresh);
        stop(program);
        EXPECT_EQ(0u, differ) << "start " << start << ": pixels that differ of " << fresh.size() / 3 << " after 30 s";
    }
}

// A zoomed and scrolled Editor tab comes back at its zoom with the same frames in view, after the
// stop command and after File > Exit: the pane's pixels and its zoom figures as they were left.
TEST_F(RealProgram, ARestoredEditorTabKeepsItsZoomAndScroll) {
    TempDir dir;
    dir.write("tone.wav", twoTones());
    std::string zoomed;
    {
        Program program(exe, "\"" + dir.file("tone.wav") + "\"");
        HWND main = fileWindow(program, "tone.wav");
        ASSERT_NE(nullptr, main);
        const std::string fitted = settledView(main);
        ASSERT_FALSE(fitted.empty()) << "the fresh open never settled";
        // The pointer away from the pane: the zoom keeps the plot's middle.
        parkPointer();
        for (int i = 0; i < 3; ++i) PostMessageA(main, WM_COMMAND, 171, 0);  // horizontal zoom in
        PostMessageA(paneOf(main), WM_HSCROLL, SB_PAGERIGHT, 0);
        zoomed = settledView(main);
        stop(program);
        ASSERT_FALSE(zoomed.empty()) << "the zoomed pane never settled";
        ASSERT_GT(differingPixels(zoomed, fitted), 1000u) << "the zoom and scroll changed nothing";
    }
    for (const bool exitCommand : {true, false}) {
        Program program(exe, "");
        HWND main = fileWindow(program, "tone.wav");
        ASSERT_NE(nullptr, main);
        const size_t differ = differingOnceRestored([&] { return viewPixels(main); }, zoomed);
        EXPECT_EQ(0u, differ) << "pixels that differ of " << zoomed.size() / 3 << " after 30 s, at the start after "
                              << (exitCommand ? "the stop command" : "File > Exit");
        if (exitCommand) {
            PostMessageA(main, WM_COMMAND, 312, 0);  // EXIT
            EXPECT_EQ(0u, program.exitCode());
        } else {
            stop(program);
        }
    }
}

// Two zoomed Editor tabs across a restart: the one that was not in front draws its sound at its
// restored view when first shown, with no zoom, scroll or resize before: its pixels and zoom figures
// as they were left.
TEST_F(RealProgram, ARestoredTabBehindTheFrontOneDrawsAtItsView) {
    TempDir dir;
    dir.write("low.wav", twoTones(220.0));
    dir.write("high.wav", twoTones(880.0));
    const u32 tabNext = 0x7b, zoomIn = 171;
    std::string behind;
    {
        Program program(exe, "\"" + dir.file("low.wav") + "\"");
        HWND main = fileWindow(program, "low.wav");
        ASSERT_NE(nullptr, main);
        parkPointer();
        for (int i = 0; i < 3; ++i) PostMessageA(main, WM_COMMAND, zoomIn, 0);
        PostMessageA(paneOf(main), WM_HSCROLL, SB_PAGERIGHT, 0);
        behind = settledView(main);
        ASSERT_FALSE(behind.empty()) << "the first tab never settled";
        RECT r;
        GetWindowRect(main, &r);
        saveShot(*shootScreen(r), "zoomed_tab_behind.bmp");
        // The second file in a tab of its own, in front, zoomed otherwise.
        Program second(exe, "\"" + dir.file("high.wav") + "\"");
        EXPECT_EQ(0u, second.exitCode());
        ASSERT_TRUE(waitFor([&] { return titleOf(main).find("high.wav") != std::string::npos; })) << titleOf(main);
        settledChildCount(main);
        PostMessageA(main, WM_COMMAND, zoomIn, 0);
        const std::string front = settledView(main);
        ASSERT_FALSE(front.empty()) << "the second tab never settled";
        ASSERT_GT(differingPixels(front, behind), 1000u);
        PostMessageA(main, WM_COMMAND, 312, 0);  // File > Exit
        EXPECT_EQ(0u, program.exitCode());
    }
    Program program(exe, "");
    HWND main = fileWindow(program, "high.wav");
    ASSERT_NE(nullptr, main);
    // The next tabs until the first file's (the Welcome tab may stand between).
    for (int i = 0; i < 3 && titleOf(main).find("low.wav") == std::string::npos; ++i) {
        const std::string was = titleOf(main);
        PostMessageA(main, WM_COMMAND, tabNext, 0);
        waitFor([&] { return titleOf(main) != was; });
    }
    ASSERT_NE(titleOf(main).find("low.wav"), std::string::npos) << titleOf(main);
    const size_t differ = differingOnceRestored([&] { return viewPixels(main); }, behind);
    EXPECT_EQ(0u, differ) << "pixels that differ of " << behind.size() / 3 << " after 30 s";
    RECT r;
    GetWindowRect(main, &r);
    saveShot(*shootScreen(r), "restored_tab_behind.bmp");
    stop(program);
}

// An IMA ADPCM WAVE whose samples per block is 0, opened and played with Play/Stop: the play
// stops before any codec with a box that names the cause and the file, and the program goes on.
TEST_F(RealProgram, PlayingAnAdpcmWaveOfEmptyBlocksNamesTheFile) {
    TempDir dir;
    const std::vector<u8> block = adpcmBlock(0x11, 1, 256, 0);
    const std::string fmt(block.begin(), block.end());
    dir.write("empty blocks.wav", riffList("RIFF", "WAVE", chunk("fmt ", fmt) + chunk("data", std::string(8 * 256, '\x11'))));
    const std::string path = dir.file("empty blocks.wav");
    Program program(exe, "\"" + path + "\"");
    HWND main = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // An offer to convert it, when the settings make one, is declined.
        if (HWND question = program.windowTitled("Question")) clickButton(question, IDNO);
        return (main = program.windowTitled("Ravo - empty blocks.wav")) != nullptr;
    }));
    settledChildCount(main);
    PostMessageA(main, WM_COMMAND, 314, 0);  // PLAY_STOP
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = program.windowTitled("Error")) != nullptr; }));
    std::string text = copiedBoxText(box);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, "Bad ADPCM sound block: Wrong samples per block value: 0.\n" + path + ".");
    ASSERT_TRUE(clickButton(box, IDOK));
    EXPECT_TRUE(waitFor([&] { return !IsWindow(box); }));
    EXPECT_EQ((DWORD)STILL_ACTIVE, program.exitCode(500));
    EXPECT_TRUE(IsWindowVisible(main));
    stop(program);
}
