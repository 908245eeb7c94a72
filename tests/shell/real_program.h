#pragma once
// The real ravo.exe under Wine as a process of its own: starting it, finding its windows, waiting
// for them, and reading what they show from the screen. The fixture starts each test without stored
// windows or a pending command, and each suite on a data folder of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/aside_folder.h"
#include "tests/gui/dib_canvas.h"
#include "tests/support/wait_limit.h"

// The folder of the test program (ravo.exe is built beside it).
std::string programFolderPath();
// The data folder of the real program (the tests' own has another product name) and a file in it.
std::string ravoDataFolder();
std::string ravoDataFile(const char* name);

// Polls the condition every 20 ms until it holds or the time is over; its last answer.
bool waitFor(const std::function<bool()>& condition, DWORD ms = stuckWaitMs());

// What the waits below can be kept from seeing, to show how each fails when what it waits for never
// comes: the screen (it reads black), the text a box copies, windows laid out, their paint.
enum class Unseen { Picture, Text, Layout, Paint };
// Keeps the waits from seeing it while it lives.
class UnseenByWaits {
public:
    explicit UnseenByWaits(Unseen what);
    ~UnseenByWaits();
    UnseenByWaits(const UnseenByWaits&) = delete;
    UnseenByWaits& operator=(const UnseenByWaits&) = delete;

private:
    Unseen what;
};

// Whether the window shows and has a client area to take a click or show a text.
bool laidOut(HWND hwnd);
// Asks the window and every window in it to paint again, and waits until they have: none has a part
// left to paint, its thread has answered since, and its windows stay in their places. Fails naming
// the window at the limit.
bool repainted(HWND window, const std::string& what);

std::string titleOf(HWND hwnd);
int childCount(HWND hwnd);
// The count once it has stayed the same for half a second (a page makes its windows one by one).
int settledChildCount(HWND hwnd);
// What the screen shows in the rectangle (screen coordinates): another process's windows are read
// this way.
std::unique_ptr<DibCanvas> shootScreen(const RECT& r);
// A spectrum file of four harmonics (110, 220, 440, 660 Hz; the strongest, 30000, in row 2).
std::string fourHarmonics();

// One ravo.exe; ended by the test when it is still running at the end.
class Program {
public:
    // In the folder when one is given, else in the test's; errors: an inheritable handle for the
    // program's error output, or null.
    Program(const std::string& exe, const std::string& arguments, const std::string& folder = "",
            HANDLE errors = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Its visible top-level windows.
    std::vector<HWND> windows();
    HWND windowTitled(const std::string& title);
    HWND windowTitledFrom(const std::string& start);
    // The exit code, or STILL_ACTIVE when it has not ended within the time.
    DWORD exitCode(DWORD ms = stuckWaitMs());

    bool started = false;
    PROCESS_INFORMATION info = {};
};

// What a program shows when a test's wait on it failed: its exit code once it ended; else its
// windows' titles, a command not taken, its processor time, and the screen saved in the test's
// temporary folder.
std::string whatProgramShows(Program& program);

// The window that find gives once it shows; null, with a failure naming what and what the program
// shows instead, when none did within the limit or the program ended first.
HWND windowOnceShown(Program& program, const std::string& what, const std::function<HWND()>& find);

// The text of a box of the program, as a right click on it copies it, once it came; empty, and a
// failure naming the box, when none came within the limit.
std::string copiedBoxText(HWND box);

// A data file of the real program put aside for the test, so that its defaults hold (the offers
// on), and put back at the end.
struct AsideDataFile {
    explicit AsideDataFile(const char* name);
    ~AsideDataFile();
    AsideDataFile(const AsideDataFile&) = delete;
    AsideDataFile& operator=(const AsideDataFile&) = delete;
    std::string path, aside;
    bool kept = false;
};

// A mouse click on the dialog's button of the id once it is laid out and enabled: the pointer moved
// onto it, then press and release. False, and a failure naming it, when it never is.
bool clickButton(HWND dialog, int id);
// Clicks the dialog's button once a window whose title starts so shows and the button is laid out,
// and waits for the window to go unless it stays for what the click started; false when it did not
// show or go.
bool answer(Program& program, const char* title, int id, bool goes = true);

// Each suite of the real program's tests runs on a data folder of its own, the user's put aside.
class RealProgram : public ::testing::Test {
public:
    static void SetUpTestSuite();
    // A put-back that fails fails the run with its reason.
    static void TearDownTestSuite();

protected:
    // The suite's place of the data folder (the user's put aside).
    static AsideFolder& dataPlace();
    void SetUp() override;
    // The first update check falls due a day after a start, so that its question never stands in
    // front of a test's steps however slowly the program runs.
    static bool deferUpdateCheck();
    // The windows of the test's files are not left for the next start.
    void TearDown() override;
    // The main window of a first instance, once it shows; when none comes, a failure says what the
    // program shows instead or how it ended.
    HWND mainWindow(Program& program, const char* title = "Ravo - Welcome");
    // Asks the running instance to quit as the installer does, and waits for it. An edited
    // document is given up: No to the program's question.
    void stop(Program& program, bool edited = false);
    std::string exe;
};
