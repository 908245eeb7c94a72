#include "tests/shell/real_program.h"

#include <algorithm>

#include "core/paths.h"
#include "engine/harmonics.h"
#include "setup/update_checker.h"
#include "tests/shell/menu_keys.h"
#include "tests/shell/png_file.h"
#include "tests/support/test_support.h"

std::string programFolderPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\'));
}

std::string ravoDataFolder() { return productDataFolder("Ravo"); }

std::string ravoDataFile(const char* name) { return ravoDataFolder() + "\\" + name; }

bool waitFor(const std::function<bool()>& condition, DWORD ms) { return pollUntil(condition, ms, 20); }

namespace {
// What the waits are kept from seeing, a bit for each Unseen.
unsigned g_unseen = 0;
bool unseen(Unseen what) { return (g_unseen >> (int)what) & 1; }
}  // namespace

UnseenByWaits::UnseenByWaits(Unseen what) : what(what) { g_unseen |= 1u << (int)what; }

UnseenByWaits::~UnseenByWaits() { g_unseen &= ~(1u << (int)what); }

bool laidOut(HWND hwnd) {
    RECT r{};
    return !unseen(Unseen::Layout) && IsWindowVisible(hwnd) && GetClientRect(hwnd, &r) && r.right > r.left &&
           r.bottom > r.top;
}

std::string titleOf(HWND hwnd) {
    // Asked with a time limit: a program that hangs does not hang the test.
    char text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

namespace {
struct Found {
    DWORD pid;
    std::vector<HWND> windows;
};
BOOL CALLBACK collect(HWND hwnd, LPARAM arg) {
    Found* found = reinterpret_cast<Found*>(arg);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == found->pid && IsWindowVisible(hwnd)) found->windows.push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK countChild(HWND, LPARAM arg) {
    ++*reinterpret_cast<int*>(arg);
    return TRUE;
}
}  // namespace

int childCount(HWND hwnd) {
    int n = 0;
    EnumChildWindows(hwnd, countChild, (LPARAM)&n);
    return n;
}

namespace {
BOOL CALLBACK findLeftToPaint(HWND hwnd, LPARAM arg) {
    if (IsWindowVisible(hwnd) && GetUpdateRect(hwnd, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(arg) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether the window or a window in it shows a part not painted since it was asked.
bool leftToPaint(HWND window) {
    bool left = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!left) EnumChildWindows(window, findLeftToPaint, (LPARAM)&left);
    return left;
}

BOOL CALLBACK collectPlace(HWND hwnd, LPARAM arg) {
    RECT r{};
    if (IsWindowVisible(hwnd)) GetWindowRect(hwnd, &r);
    reinterpret_cast<std::vector<std::pair<HWND, RECT>>*>(arg)->push_back({hwnd, r});
    return TRUE;
}

// The windows in the window with their places on the screen (empty for hidden ones).
std::vector<std::pair<HWND, RECT>> placesIn(HWND window) {
    std::vector<std::pair<HWND, RECT>> places;
    collectPlace(window, (LPARAM)&places);
    EnumChildWindows(window, collectPlace, (LPARAM)&places);
    return places;
}

bool samePlaces(const std::vector<std::pair<HWND, RECT>>& a, const std::vector<std::pair<HWND, RECT>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && EqualRect(&x.second, &y.second);
    });
}

bool painted(HWND window) {
    if (unseen(Unseen::Paint) || leftToPaint(window)) return false;
    // Its thread back at its messages: a paint it had begun has ended and reached the screen.
    DWORD_PTR ignored;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored) && !leftToPaint(window);
}
}  // namespace

bool repainted(HWND window, const std::string& what) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // Painted at two looks in a row with its windows in the same places: a layout still under way
    // moves them and asks for paint again.
    std::vector<std::pair<HWND, RECT>> last;
    bool paintedBefore = false;
    return waitUntilShown(what + " painted after a redraw, its windows in place", [&] {
        std::vector<std::pair<HWND, RECT>> now = placesIn(window);
        const bool done = painted(window), settled = done && paintedBefore && samePlaces(now, last);
        paintedBefore = done;
        last = std::move(now);
        return settled;
    });
}

int settledChildCount(HWND hwnd) {
    int last = -1, same = 0;
    waitFor([&] {
        int now = childCount(hwnd);
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 25;
    });
    return last;
}

std::unique_ptr<DibCanvas> shootScreen(const RECT& r) {
    auto shot = std::make_unique<DibCanvas>(r.right - r.left, r.bottom - r.top);
    if (unseen(Unseen::Picture)) return shot;
    HDC screen = GetDC(nullptr);
    BitBlt(shot->dc(), 0, 0, shot->width, shot->height, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return shot;
}

Program::Program(const std::string& exe, const std::string& arguments, const std::string& folder, HANDLE errors) {
    std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (errors) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = errors;
    }
    // Wine fails a start with ERROR_INTERNAL_ERROR when the new process ended before it was set up,
    // before any of its own code ran (seen once on a loaded machine): that start is made again, once.
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, errors != nullptr, 0, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &info) != FALSE;
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    if (info.hThread) CloseHandle(info.hThread);
}

Program::~Program() {
    if (!info.hProcess) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, stuckWaitMs());
    }
    CloseHandle(info.hProcess);
}

std::vector<HWND> Program::windows() {
    Found found{info.dwProcessId, {}};
    EnumWindows(collect, (LPARAM)&found);
    return found.windows;
}

HWND Program::windowTitled(const std::string& title) {
    for (HWND w : windows())
        if (titleOf(w) == title) return w;
    return nullptr;
}

HWND Program::windowTitledFrom(const std::string& start) {
    for (HWND w : windows())
        if (titleOf(w).rfind(start, 0) == 0) return w;
    return nullptr;
}

DWORD Program::exitCode(DWORD ms) {
    WaitForSingleObject(info.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
}

namespace {
// Whether the window's top-level window, or one that owns it, is the active window of its thread: a
// button of the program takes a click only then.
bool inActiveWindow(HWND hwnd) {
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &thread) || !thread.hwndActive) return false;
    for (HWND w = GetAncestor(hwnd, GA_ROOT); w; w = GetWindow(w, GW_OWNER))
        if (w == thread.hwndActive) return true;
    return false;
}
}  // namespace

bool clickButton(HWND dialog, int id) {
    HWND button = nullptr;
    RECT r{};
    // A dialog that went meanwhile (a box answered already) is not waited for.
    auto gone = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
    const std::string what = "the button " + std::to_string(id) + " of \"" + titleOf(dialog) +
                             "\" laid out, enabled, in the active window and under the pointer";
    if (!waitUntilShown(what, [&] {
            if (gone()) return true;
            button = GetDlgItem(dialog, id);
            if (!button || !laidOut(button) || !IsWindowEnabled(button) || !inActiveWindow(button)) return false;
            GetClientRect(button, &r);
            POINT middle{r.right / 2, r.bottom / 2}, pointer{};
            ClientToScreen(button, &middle);
            // The pointer moved there at an earlier look and still there: the program's own late
            // pointer news (a window that went from under it) moved it no more since.
            GetCursorPos(&pointer);
            if (pointer.x != middle.x || pointer.y != middle.y) {
                SetCursorPos(middle.x, middle.y);
                return false;
            }
            DWORD_PTR ignored;
            return SendMessageTimeoutA(button, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored) &&
                   GetCursorPos(&pointer) && pointer.x == middle.x && pointer.y == middle.y &&
                   WindowFromPoint(middle) == button;
        }) ||
        gone())
        return false;
    PostMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 2));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
    return true;
}

bool answer(Program& program, const char* title, int id, bool goes) {
    HWND window = nullptr;
    if (!waitUntilShown("a window titled \"" + std::string(title) + "...\"",
                        [&] { return (window = program.windowTitledFrom(title)) != nullptr; }))
        return false;
    return clickButton(window, id) &&
           (!goes || waitUntilShown("the end of the window \"" + titleOf(window) + "\" after the click on its button " +
                                        std::to_string(id),
                                    [&] { return !IsWindow(window) || !IsWindowVisible(window); }));
}

namespace {
// Held from a suite's start to its end.
std::unique_ptr<AsideFolder> usersFolder;
}  // namespace

void RealProgram::SetUpTestSuite() { usersFolder = std::make_unique<AsideFolder>(ravoDataFolder()); }

void RealProgram::TearDownTestSuite() {
    if (!usersFolder->putBack()) ADD_FAILURE() << usersFolder->error();
    usersFolder.reset();
}

AsideFolder& RealProgram::dataPlace() { return *usersFolder; }

void RealProgram::SetUp() {
    ASSERT_TRUE(usersFolder->held()) << "the user's data folder could not be put aside: " << usersFolder->error();
    exe = programFolderPath() + "\\ravo.exe";
    // The pointer off every window the program shows (the spectrum pane's marker follows its hover).
    parkPointer();
    // A fresh start: no stored windows, no command left over.
    DeleteFileA(ravoDataFile("ravo_layout.ini").c_str());
    DeleteFileA(ravoDataFile("command").c_str());
    ASSERT_TRUE(deferUpdateCheck());
}

bool RealProgram::deferUpdateCheck() {
    CreateDirectoryA(ravoDataFolder().c_str(), nullptr);
    UpdateChecker updates;
    updates.startDelay = 86400;
    return updates.saveState(ravoDataFile("ravo_updates.ini").c_str());
}

void RealProgram::TearDown() { DeleteFileA(ravoDataFile("ravo_layout.ini").c_str()); }

HWND windowOnceShown(Program& program, const std::string& what, const std::function<HWND()>& find) {
    HWND found = nullptr;
    // A program that ended is not waited for.
    waitFor([&] { return (found = find()) != nullptr || program.exitCode(0) != STILL_ACTIVE; });
    if (!found) ADD_FAILURE() << "no " << what << " came: " << whatProgramShows(program);
    return found;
}

HWND RealProgram::mainWindow(Program& program, const char* title) {
    return windowOnceShown(program, "window \"" + std::string(title) + "\"", [&] { return program.windowTitled(title); });
}

void RealProgram::stop(Program& program, bool edited) {
    CreateDirectoryA(ravoDataFolder().c_str(), nullptr);
    waitFor([&] { return GetFileAttributesA(ravoDataFile("command").c_str()) == INVALID_FILE_ATTRIBUTES; });
    TempDir dir;
    dir.write("stop", "-stop");
    if (!MoveFileA(dir.file("stop").c_str(), ravoDataFile("command").c_str()))
        ADD_FAILURE() << "the stop command could not be put in place (error " << GetLastError() << ")";
    if (edited) {
        EXPECT_TRUE(answer(program, "Question", 7));
    }
    EXPECT_EQ(0u, program.exitCode()) << whatProgramShows(program);
}

std::string whatProgramShows(Program& program) {
    const DWORD code = program.exitCode(0);
    if (code != STILL_ACTIVE) return "the program ended with " + std::to_string(code);
    std::string text = "the program still runs; its windows:";
    for (HWND w : program.windows()) {
        // A window busy in a long wait, or one that answers while its program forgot the stop.
        DWORD_PTR ignored;
        const bool answers = SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored) != 0;
        text += " \"" + titleOf(w) + (answers ? "\" (answers)" : "\" (does not answer)");
    }
    if (GetFileAttributesA(ravoDataFile("command").c_str()) != INVALID_FILE_ATTRIBUTES) text += "; its command is not taken";
    // Whether it works or waits.
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(program.info.hProcess, &created, &ended, &kernel, &user)) {
        const auto ms = [](const FILETIME& t) { return ((u64)t.dwHighDateTime << 32 | t.dwLowDateTime) / 10000; };
        text += "; its processor time: " + std::to_string(ms(kernel) + ms(user)) + " ms";
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);  // inside the test's prefix
    const std::string shot = std::string(temp) + "still_running_" + (test ? test->name() : "test") + ".png";
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (writePng(shot, *shootScreen(screen)))
        text += "; the screen (" + std::to_string(screen.right) + "x" + std::to_string(screen.bottom) + "): " + shot;
    return text;
}

std::string fourHarmonics() {
    std::string bytes;
    auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const u32 head[6] = {0x2354564F, 24, 768, 2, 44100, 16384}, count = 4;
    put(head, sizeof head);
    put(&count, 4);
    // The first as an analysis makes them: an amplitude of many digits, a phase that needs an exponent.
    const double freq[4] = {110, 220, 440, 660}, amp[4] = {7999.99800512345, 6000, 30000, 5000};
    const double phase[4] = {-2.2087693399e-06 * 3.14159265358979323846 / 180.0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        HarmonicRecord r = {};
        r.amplitude = amp[i];
        r.phase = phase[i];
        r.frequency = r.baseFrequency = freq[i];
        HarmonicRecord::updateNote(&r);
        put(&r, sizeof r);
    }
    return bytes;
}

namespace {
// Every part of a box but its button that is laid out gets a right click, taken before the next; the
// text's label copies itself.
BOOL CALLBACK rightClickUnlessButton(HWND child, LPARAM) {
    if (GetDlgCtrlID(child) != IDOK && laidOut(child)) {
        DWORD_PTR ignored;
        SendMessageTimeoutA(child, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4), SMTO_ABORTIFHUNG, 2000, &ignored);
        SendMessageTimeoutA(child, WM_RBUTTONUP, 0, MAKELPARAM(4, 4), SMTO_ABORTIFHUNG, 2000, &ignored);
    }
    return TRUE;
}

std::string clipboardText() {
    std::string text;
    if (unseen(Unseen::Text) || !IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}
}  // namespace

std::string copiedBoxText(HWND box) {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    std::string text;
    waitUntilShown("the text of the box \"" + titleOf(box) + "\" copied", [&] {
        if ((text = clipboardText()).empty()) EnumChildWindows(box, rightClickUnlessButton, 0);
        return !text.empty();
    });
    return text;
}

AsideDataFile::AsideDataFile(const char* name) : path(ravoDataFile(name)), aside(path + ".aside") {
    DeleteFileA(aside.c_str());
    kept = MoveFileA(path.c_str(), aside.c_str()) != FALSE;
}

AsideDataFile::~AsideDataFile() {
    DeleteFileA(path.c_str());
    if (kept) MoveFileA(aside.c_str(), path.c_str());
}
