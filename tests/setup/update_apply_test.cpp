/*
 * Checks how a downloaded update is verified, started or refused. The Apply fixture swaps the
 * launcher, the quit call and the message box for recorders, so its tests can follow
 * runDownloadedUpdate without starting a program; the first two bytes of the download, "MZ" or
 * "PT", decide whether it is treated as an installer or a patch. The other tests verify the
 * signature of a long file, take an update from a local server through the running application to
 * a real start, and check the idle rule.
 */
#include "setup/update_checker.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <thread>

#include "core/gfile.h"
#include "core/paths.h"
#include "gui/input/input_event.h"
#include "gui/kernel/application.h"
#include "gui/kernel/init_step.h"
#include "gui/kernel/message_box.h"
#include "setup/registry_key.h"
#include "setup/update_signature.h"
#include "setup/update_step.h"
#include "tests/setup/http_test_server.h"
#include "tests/setup/update_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
// One recorded call of the launcher. A null parameters pointer is stored as an empty text.
struct Start {
    std::string file, parameters, folder;
    bool runAs;
};
// These live outside the fixture because the replacements below are lambdas without captures,
// which convert to plain function pointers and can reach only static data. SetUp resets them
// before each test.
std::vector<Start> starts;
int quits;
bool launchWorks;
std::vector<std::string> boxTexts;

struct Apply : ::testing::Test {
    void SetUp() override {
        starts.clear();
        quits = 0;
        launchWorks = true;
        boxTexts.clear();
        // Saved before they are replaced, so that TearDown can put the real functions back for the
        // tests that follow.
        savedLauncher = updateLauncher;
        savedQuit = updateQuit;
        updateLauncher = [](const char* file, const char* parameters, const char* folder, bool runAs) {
            starts.push_back({file, parameters ? parameters : "", folder, runAs});
            // The attempt is recorded before the result is given, so a start that fails still
            // counts in starts.
            return launchWorks;
        };
        updateQuit = [] { ++quits; };
        setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char* text) {
            boxTexts.push_back(text);
            return 0;
        });
        // Sends the lookup of the installation folder to a key of the test's own. A test that does
        // not call setInstallLocation runs as if no installation were registered.
        updateUninstallKey = "RavoUpdateTest";
    }
    void TearDown() override {
        updateLauncher = savedLauncher;
        updateQuit = savedQuit;
        setMessageBoxSink(nullptr);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RavoUpdateTest");
    }
    // The worker's download and its signature for the version.
    std::string download(const std::string& bytes, const std::string& signedVersion, const std::string& signedBytes) {
        // The bytes written and the bytes signed are separate arguments, so a test can pair a file
        // with a signature made for other content or another version. The signature's name is the
        // file's name with ".sig" added.
        dir.write("kx_updater_17h3634.tmp", bytes);
        dir.write("kx_updater_17h3634.tmp.sig", signUpdate(signedVersion, signedBytes));
        return dir.file("kx_updater_17h3634.tmp");
    }
    bool run(const std::string& file, const char* version = "0.2.0") {
        return runDownloadedUpdate(file.c_str(), version, testPublicKey().data(), (u32)testPublicKey().size());
    }
    void setInstallLocation(const char* folder) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                                 "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RavoUpdateTest",
                                                 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        // The length includes the closing null, which a REG_SZ value is expected to carry.
        RegSetValueExA(key, "InstallLocation", 0, REG_SZ, (const BYTE*)folder, (DWORD)strlen(folder) + 1);
        RegCloseKey(key);
    }
    TempDir dir;
    UpdateLauncher savedLauncher;
    void (*savedQuit)();
};
}  // namespace

TEST_F(Apply, SignedInstallerStartsAndQuits) {
    ASSERT_TRUE(run(download("MZ installer", "0.2.0", "MZ installer")));
    ASSERT_EQ(1u, starts.size());
    // The accepted download is started under an .exe name in the folder it was downloaded to, not
    // under its .tmp name.
    EXPECT_EQ(dir.file("ravo_patcher_tmp_1.exe"), starts[0].file);
    EXPECT_EQ("", starts[0].parameters);
    EXPECT_EQ(dir.path(), starts[0].folder);
    // Elevation is requested only when this process cannot write the machine part of the registry
    // itself, so the expected value depends on the rights the test runs with.
    EXPECT_EQ(!canWriteMachineRegistry(), starts[0].runAs);
    EXPECT_EQ(1, quits);
    EXPECT_EQ("MZ installer", dir.read("ravo_patcher_tmp_1.exe"));
}

TEST_F(Apply, NothingStartsWithoutTheRightSignature) {
    // In the first and third rows the signature fits the bytes but names another version than the
    // one offered, which stops a genuine older file from being passed off as the update. In the
    // second row the version fits and the bytes do not.
    struct Case {
        const char* name;
        std::string bytes, signedVersion, signedBytes;
        const char* offeredAs;
    } cases[] = {
        {"another version line", "MZ old installer", "0.1.5", "MZ old installer", "0.2.0"},
        {"other bytes signed", "MZ swapped", "0.2.0", "MZ installer", "0.2.0"},
        {"patch signed for another version", "PT patch", "0.2.1", "PT patch", "0.2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(download(c.bytes, c.signedVersion, c.signedBytes), c.offeredAs));
        // A refused file must not even receive its startable name.
        EXPECT_FALSE(dir.exists("ravo_patcher_tmp_1.exe"));
    }
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(0, quits);
    // One box for each of the three refusals.
    EXPECT_EQ(3u, boxTexts.size());
}

TEST_F(Apply, PatchGoesToThePatcherWithSevenArguments) {
    // The registered folder may or may not end in a backslash. Both forms must give the same
    // arguments, with no separator left at the end of the folder and none doubled before
    // "ravo.exe".
    for (const char* folder : {"C:\\Apps\\Ravo", "C:\\Apps\\Ravo\\"}) {
        SCOPED_TRACE(folder);
        // The loop runs twice within one test, so without this the second pass would find two
        // starts.
        starts.clear();
        setInstallLocation(folder);
        ASSERT_TRUE(run(download("PT patch", "0.2.0", "PT patch")));
        ASSERT_EQ(1u, starts.size());
        EXPECT_EQ(dir.file("ravo_patcher_tmp_2.exe"), starts[0].file);
        int count = 0;
        // Splitting the text as Windows does checks the quoting by its effect instead of its exact
        // form. The parameters hold no program name, so the first of the seven is already the
        // folder. Widening character by character is enough here only for plain ASCII paths.
        LPWSTR* arguments = CommandLineToArgvW(
            std::wstring(starts[0].parameters.begin(), starts[0].parameters.end()).c_str(), &count);
        ASSERT_EQ(7, count);
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i) got.emplace_back(arguments[i], arguments[i] + wcslen(arguments[i]));
        // The array and its strings are one block, freed by a single call once the texts have been
        // copied into got.
        LocalFree(arguments);
        std::vector<std::string> expected = {"C:\\Apps\\Ravo", "+=", dir.file("ravo_patcher_tmp_1.exe"), "-wait",
                                             "C:\\Apps\\Ravo\\ravo.exe", "-run", "C:\\Apps\\Ravo\\ravo.exe"};
        EXPECT_EQ(expected, got);
    }
}

TEST_F(Apply, RefusalsAndFailedStartsKeepTheProgram) {
    // No installation folder: the patch is refused.
    EXPECT_FALSE(run(download("PT patch", "0.2.0", "PT patch")));
    EXPECT_TRUE(starts.empty());
    // A start that fails shows a box and does not quit.
    launchWorks = false;
    // The signature is good in all three calls of this test, so each refusal comes from a later
    // step than the verification.
    EXPECT_FALSE(run(download("MZ installer", "0.2.0", "MZ installer")));
    EXPECT_EQ(1u, starts.size());
    // Neither installer nor patch.
    EXPECT_FALSE(run(download("XY", "0.2.0", "XY")));
    EXPECT_EQ(1u, starts.size());
    EXPECT_EQ(0, quits);
    // One box each for the patch without a folder, the failed start and the unknown file kind.
    EXPECT_EQ(3u, boxTexts.size());
}

// The signature covers every piece of a download longer than one read, its last bytes included.
TEST(UpdateSignature, CoversEveryPieceOfALongFile) {
    TempDir dir;
    // The body is 300,002 bytes long and its signature is written once; the rows below then
    // replace only the file, so each is checked against the signature of the full body.
    std::string body = "MZ";
    for (int i = 0; i < 300000; ++i) body += (char)('a' + i % 26);
    dir.write("new.exe.sig", signUpdate("0.2.0", body));
    std::string changed = body;
    // Flips one bit of the very last byte, which a check that skipped the final short read would
    // miss.
    changed.back() ^= 1;
    const struct {
        const char* name;
        std::string bytes;
        bool good;
    } cases[] = {{"as signed", body, true}, {"last byte changed", changed, false}, {"cut", body.substr(0, 200000), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("new.exe", c.bytes);
        EXPECT_EQ(c.good, verifyUpdateFile(dir.file("new.exe").c_str(), "0.2.0", dir.file("new.exe.sig").c_str(),
                                           testPublicKey().data(), (u32)testPublicKey().size()));
    }
}

// The whole way of an accepted update: the program's step and checker against the local server, a
// signed installer downloaded and accepted, its start on the interface thread, whose quit stops and
// destroys the checker. The run ends and the installer (a real program) starts.
TEST(UpdateAccepted, TheProgramEndsAndTheInstallerStarts) {
    // A null value removes the variable. A proxy set in the environment could otherwise catch the
    // requests meant for the local server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy"}) SetEnvironmentVariableA(name, nullptr);
    HttpTestServer server;
    TempDir dir;
    setVersionText("0.1.9");
    // Zero for both times counts as idle, so input from earlier tests cannot hold the check back.
    lastKeyDownTime = lastMouseActionTime = 0;
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    // A small program that comes with Windows and ends by itself, so the real launcher has
    // something genuine to start. Its "MZ" start makes it count as an installer.
    const std::string installer = readWholeFile(std::string(system) + "\\hostname.exe");
    ASSERT_EQ("MZ", installer.substr(0, 2));
    // The file's name carries the running version: with "0.1.9" the template "ver_$v.txt" becomes
    // "ver_0.1.9.txt". Its first line is the version offered, its second the address of the
    // download; the signature is served at that address with ".sig" added.
    server.setFile("/ravo/updates/ver_0.1.9.txt", "0.2.0\r\n" + server.url("/new.exe") + "\r\n");
    server.setFile("/new.exe", installer);
    server.setFile("/new.exe.sig", signUpdate("0.2.0", installer));

    // Static so that the lambdas can use them without a capture. They outlive the test body, so
    // they are cleared here in case the test is repeated in one process.
    static UpdateLauncher realLauncher;
    static std::vector<std::string> started;
    static bool startedWell;
    static std::vector<std::string> questions;
    started.clear();
    questions.clear();
    startedWell = false;
    realLauncher = updateLauncher;
    updateLauncher = [](const char* file, const char* parameters, const char* folder, bool runAs) {
        started.push_back(file);
        // Unlike the Apply fixture's recorder, this one passes the call on, so the installer
        // really starts.
        startedWell = realLauncher(file, parameters, folder, runAs);
        return startedWell;
    };
    setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char* text) {
        questions.push_back(text);
        return IDYES;
    });

    // After the start, the checker is pointed at the server and asked to check now.
    struct Aim : GInitStep {
        void afterAllStarted() override {
            UpdateChecker& checker = *step->checker;
            // The worker is stopped before the settings change, so that it cannot read them while
            // they are half replaced. checkNow comes last for the same reason: the check has to
            // see the server's address and the test key.
            checker.stopWorker();
            checker.addressTemplates = {server->url("/ravo/updates/ver_$v.txt")};
            checker.workFolder = folder.c_str();
            checker.key = testPublicKey().data();
            checker.keySize = (u32)testPublicKey().size();
            checker.firstCheckPending = 0;
            checker.mode = 3;
            checker.checkNow();
        }
        UpdateCheckStep* step;
        HttpTestServer* server;
        std::string folder;
    };
    UpdateCheckStep step;
    std::string statePath = dir.file("updates.ini");
    step.statePath = statePath.c_str();
    Aim aim;
    aim.step = &step;
    aim.server = &server;
    aim.folder = dir.path();
    // The table holds plain pointers to these local objects, so both slots are cleared again after
    // the run, before the objects go out of scope.
    initSteps[25] = &step;
    initSteps[43] = &aim;
    // A run that never quits is ended at the limit of a stuck wait, to fail rather than hang.
    HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Taken here because inside the watchdog the same call would return the watchdog's own thread.
    DWORD uiThread = GetCurrentThreadId();
    bool endedByWatchdog = false;
    std::thread watchdog([&] {
        // SetEvent after a normal end wakes this wait at once, so the time limit is spent only
        // when the program hangs.
        if (WaitForSingleObject(ended, stuckWaitMs()) != WAIT_TIMEOUT) return;
        endedByWatchdog = true;
        PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
    });
    GApplication app;
    setApplication(&app);
    int result = runApplication(&app, nullptr, "", SW_SHOW);
    setApplication(nullptr);
    SetEvent(ended);
    // Joining first makes endedByWatchdog final before it is read, and keeps the event open until
    // nobody waits on it.
    watchdog.join();
    CloseHandle(ended);
    initSteps[25] = initSteps[43] = nullptr;
    initStepsStarted = false;
    updateLauncher = realLauncher;
    setMessageBoxSink(nullptr);

    EXPECT_FALSE(endedByWatchdog) << "the program did not quit by itself";
    EXPECT_EQ(0, result);
    // Quitting has to destroy the checker and clear both ways to reach it, the step's pointer and
    // the global one.
    EXPECT_EQ(nullptr, step.checker);
    EXPECT_EQ(nullptr, updateChecker());
    // Exactly one box: the question answered with yes. An error box along the way would raise the
    // count.
    EXPECT_EQ(1u, questions.size());
    ASSERT_EQ(std::vector<std::string>{dir.file("ravo_patcher_tmp_1.exe")}, started);
    EXPECT_TRUE(startedWell);
    EXPECT_TRUE(pathIsFile(statePath.c_str()));
}

// The user is idle once the second of the last key press and mouse action is over.
TEST(UpdateIdle, InputOfThisSecondIsNotIdleAndOfEarlierOnesIs) {
    UpdateChecker checker;
    i64 now = (i64)time(nullptr);
    // The last two rows use now + 1 because the clock may tick between reading now and the call;
    // an input stamped now could already belong to a past second. Each of them sets just one of
    // the times, showing that either kind of input alone is enough to end idleness.
    const struct {
        i64 key, mouse;
        bool idle;
    } cases[] = {{0, 0, true}, {now - 2, now - 3, true}, {now + 1, 0, false}, {0, now + 1, false}};
    for (const auto& c : cases) {
        lastKeyDownTime = c.key;
        lastMouseActionTime = c.mouse;
        EXPECT_EQ(c.idle, checker.isUserIdle(5)) << c.key << " " << c.mouse;
    }
    // Both times are shared by the whole test program, so they go back to zero for the tests that
    // follow.
    lastKeyDownTime = lastMouseActionTime = 0;
}
