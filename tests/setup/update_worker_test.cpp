#include "setup/update_worker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "app/net_texts.h"
#include "core/paths.h"
#include "setup/update_checker.h"
#include "setup/update_signature.h"
#include "setup/update_step.h"
#include "tests/setup/http_test_server.h"
#include "tests/setup/update_fixture.h"
#include "tests/support/bounded_call.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
const i64 kNow = 1700000000;

// Records the questions; the answers are set per test. Waits on nothing: the user is idle.
class RecordingWorker : public HttpDownloader {
public:
    ~RecordingWorker() override { stopWorker(); }
    bool askUser(u32 code, const char* text, u32 number) override {
        asked.push_back(code);
        askedText = text ? text : "";
        askedNumber = number;
        if (code == 3 && answerModeTo != ~0u) mode = answerModeTo;
        return answer;
    }
    void runUpdate(const char* fileName, const char* version) override {
        started = fileName;
        startedVersion = version;
        // After the done event a quit may destroy the object under the call.
        doneBeforeHandOver = WaitForSingleObject(doneEvent, 0) == WAIT_OBJECT_0;
    }
    void noticeFirstCheck() override { asked.push_back(0); }
    bool isUserIdle(u32) override { return true; }

    std::vector<u32> asked;
    std::string askedText;
    u32 askedNumber = 0;
    bool answer = true;
    u32 answerModeTo = ~0u;
    std::string started, startedVersion;
    bool doneBeforeHandOver = false;
};

// Passes the worker's reports on to its log; the first one made after a stop has begun first runs
// the hook, on the worker's thread, before the stop can return.
class ReportHook : public ErrorHandler {
public:
    ReportHook(HttpDownloader& worker, std::function<void()> atStop) : worker(worker), atStop(std::move(atStop)) {}
    bool report(const char* text, int code) override {
        if (atStop && WaitForSingleObject(worker.stopEvent, 0) == WAIT_OBJECT_0) std::exchange(atStop, nullptr)();
        return worker.log.report(text, code);
    }

private:
    HttpDownloader& worker;
    std::function<void()> atStop;
};

struct Worker : ::testing::Test {
    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy"}) SetEnvironmentVariableA(name, nullptr);
        savedClock = updateClock;
        updateClock = [] { return kNow; };
        setVersionText("0.1.9");
        worker.addressTemplates = {server.url("/ver_$v.txt"), server.url("/latest.txt")};
        worker.workFolder = dir.path().c_str();
        worker.key = testPublicKey().data();
        worker.keySize = (u32)testPublicKey().size();
        worker.firstCheckPending = 0;
        worker.mode = 2;
    }
    // What the test left ends before the fixture goes: a transfer (with its file in the work folder)
    // after a stop that does not wait for it.
    void TearDown() override {
        endLeftTransfer(server, worker.request, [&] { worker.stopWorker(); });
        updateClock = savedClock;
    }
    // Runs one check and waits until the worker has gone back to waiting or ended.
    void checkOnce() {
        worker.checkNow();
        for (const DWORD end = GetTickCount() + stuckWaitMs(); (i32)(end - GetTickCount()) > 0;) {
            {
                std::lock_guard<std::recursive_mutex> hold(worker.stateLock);
                if (worker.state == 2) return;
            }
            if (WaitForSingleObject(worker.doneEvent, 0) == WAIT_OBJECT_0) {
                WaitForSingleObject(worker.thread, stuckWaitMs());
                return;
            }
            Sleep(1);
        }
        FAIL() << "the check did not end";
    }
    // The log is read and cleared under its lock: the worker, or a transfer it left behind, may
    // write to it meanwhile.
    void clearLog() {
        std::lock_guard<std::recursive_mutex> hold(worker.log.logLock);
        worker.log.entries.clear();
    }
    bool logged(NetText id) {
        std::string text = netText(id);
        text = text.substr(0, text.find('%'));
        std::lock_guard<std::recursive_mutex> hold(worker.log.logLock);
        for (auto& entry : worker.log.entries)
            if (std::string(entry.text.c_str()).find(text) != std::string::npos) return true;
        return false;
    }
    // The names in the work folder, sorted.
    std::vector<std::string> files() {
        std::vector<std::string> names = dir.list();
        std::sort(names.begin(), names.end());
        return names;
    }
    int tried(const char* path) {
        int n = 0;
        std::lock_guard<std::recursive_mutex> hold(worker.log.logLock);
        for (auto& entry : worker.log.entries)
            if (std::string(entry.text.c_str()).find(path) != std::string::npos) ++n;
        return n;
    }
    void serveUpdate(const std::string& version, const std::string& body, bool signedWell = true) {
        server.setFile("/ver_0.1.9.txt", version + "\r\n" + server.url("/new.exe") + "\r\n");
        server.setFile("/new.exe", body);
        server.setFile("/new.exe.sig", signedWell ? signUpdate(version, body) : std::string(256, '\x42'));
    }
    i64 (*savedClock)();
    HttpTestServer server;
    TempDir dir;
    RecordingWorker worker;
};
}  // namespace

TEST_F(Worker, VersionLinesDecide) {
    struct Case {
        const char* line1;
        bool newer;
        NetText text;  // Count: none expected
    } cases[] = {
        {"0.1.9", false, NetText::NotNewer}, {"0.1.10", true, NetText::Count}, {"0.1.8", false, NetText::NotNewer},
        {"0.1.9.0", false, NetText::NotNewer}, {"", false, NetText::NotNewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1);
        worker.asked.clear();
        clearLog();
        worker.answer = false;
        server.setFile("/ver_0.1.9.txt", std::string(c.line1) + "\r\n" + server.url("/new.exe") + "\r\n");
        checkOnce();
        EXPECT_EQ(c.newer ? std::vector<u32>{5} : std::vector<u32>{}, worker.asked);
        if (c.text != NetText::Count) { EXPECT_TRUE(logged(c.text)); }
        EXPECT_EQ(0, tried("/latest.txt"));
        worker.stopWorker();
    }
}

TEST_F(Worker, BadVersionFilesTryTheSecondAddress) {
    struct Case {
        std::string body;
        NetText text;
    } cases[] = {
        {"<html>\r\n", NetText::PageNotVersion},
        {"0.2a\r\nhttp://x/\r\n", NetText::BadVersionText},
        {"0.2\r\nhttps://x/new.exe\r\n", NetText::BadDownloadAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        clearLog();
        server.setFile("/ver_0.1.9.txt", c.body);
        server.setFile("/latest.txt", "0.1.9\r\n");
        checkOnce();
        EXPECT_TRUE(logged(c.text));
        EXPECT_EQ(1, tried("/latest.txt"));
        EXPECT_TRUE(worker.asked.empty());
        worker.stopWorker();
    }
}

TEST_F(Worker, ModesAskAndDownload) {
    serveUpdate("0.2.0", "MZ installer");
    // Mode 2 asks before the download, then before installing.
    checkOnce();
    EXPECT_EQ((std::vector<u32>{5, 7}), worker.asked);
    EXPECT_EQ("0.2.0", worker.askedText);
    EXPECT_EQ(12u, worker.askedNumber);
    EXPECT_EQ("0.2.0", worker.startedVersion);
    // Handed over while the object is sure to live: before the done event.
    EXPECT_FALSE(worker.doneBeforeHandOver);
    // The kept download, its signature beside it; the version file is gone.
    std::string started = worker.started.substr(worker.started.rfind('\\') + 1);
    EXPECT_EQ(dir.file(started), worker.started);
    EXPECT_EQ("MZ installer", dir.read(started));
    EXPECT_EQ(signUpdate("0.2.0", "MZ installer"), dir.read(started + ".sig"));
    EXPECT_EQ((std::vector<std::string>{started, started + ".sig"}), files());
    // Mode 3 downloads at once and asks only before installing; a No deletes the download.
    worker.asked.clear();
    worker.started.clear();
    worker.mode = 3;
    worker.answer = false;
    checkOnce();
    EXPECT_EQ(std::vector<u32>{7}, worker.asked);
    EXPECT_TRUE(logged(NetText::InstallDeclined));
    worker.stopWorker();
    EXPECT_TRUE(worker.started.empty());
    EXPECT_EQ((std::vector<std::string>{started, started + ".sig"}), files());
}

TEST_F(Worker, BadSignatureAsksNothing) {
    worker.mode = 3;
    serveUpdate("0.2.0", "MZ installer", false);
    checkOnce();
    EXPECT_TRUE(worker.asked.empty());
    EXPECT_TRUE(logged(NetText::SignatureBad));
    worker.stopWorker();
    EXPECT_TRUE(files().empty());
}

TEST_F(Worker, FirstQuestionAnsweredNoneEndsTheThread) {
    worker.mode = 1;
    worker.answerModeTo = 0;
    worker.answer = false;
    worker.startDelay = 0;
    worker.startWorker();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.doneEvent, stuckWaitMs()));
    EXPECT_EQ(std::vector<u32>{3}, worker.asked);
    EXPECT_EQ(0u, worker.mode);
    EXPECT_EQ(0u, worker.state);
    EXPECT_TRUE(logged(NetText::CheckDeclined));
}

// A stop made during a download returns without the held second half of the reply, which the
// server sends only to a stop still waiting at the tests' limit. The stop comes once the download
// holds all that the server sent: while the call waits for the held half (under Wine a closed handle
// does not wake that read), or while it still reads the first half, the server paused there until
// the stop's report of the cancelled download opens its gate and waits for the call's end (the
// closed handle ends it at its next read, before the stop returns).
TEST_F(Worker, QuitDuringADownloadReturnsAtOnce) {
    const size_t length = 200000;
    const struct {
        const char* name;
        size_t pause;  // the body's bytes sent before the gate; 0: none
    } cases[] = {{"while the call still reads the first half", 50000}, {"while the call waits for the held half", 0}};
    worker.mode = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/new_" + std::to_string(c.pause) + ".exe";
        server.setFile("/ver_0.1.9.txt", "0.2.0\r\n" + server.url(path) + "\r\n");
        server.set(path, "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\nConnection: close\r\n\r\n" +
                             std::string(length, 'z'), true, c.pause);
        bool callEnded = false;
        ReportHook hook(worker, [&] {
            server.openGate();
            callEnded = pollUntil([&] { return !transferRuns(worker.request); });
        });
        worker.request.handler = c.pause ? (ErrorHandler*)&hook : &worker.log;
        worker.checkNow();
        // The version file's read shows a percent too: the download's is the one after its request.
        const u32 sent = (u32)((c.pause ? c.pause : length / 2) * 100 / length);
        auto holdsAllSent = [&] { return server.requests(path) > 0 && downloadPercent(worker.request) == sent; };
        EXPECT_TRUE(pollUntil(holdsAllSent)) << "the download did not reach " << sent << "%";
        // A length request for the download is held too.
        const int held = server.holding();
        EXPECT_TRUE(BoundedCall([&] { worker.stopWorker(); }, [&] { server.release(); }).finish())
            << "the stop waited for the download";
        worker.request.handler = &worker.log;
        EXPECT_EQ(held, server.holding()) << "the server sent the rest";
        if (c.pause) { EXPECT_TRUE(callEnded) << "the download did not end at its next read after the close"; }
        EXPECT_TRUE(worker.asked.empty());
        EXPECT_EQ(0u, worker.state);
    }
}

// A stop while the download's signature is checked ends the check between two pieces of the file:
// the hash is held at its first piece until the stop, and no later piece is begun.
TEST_F(Worker, QuitDuringTheSignatureCheckReturnsAtOnce) {
    static HANDLE hashing, stop;
    static std::atomic<u32> highest;
    hashing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    stop = worker.stopEvent;
    highest = 0;
    updateHashPause = [](u32 piece) {
        if (piece > highest) highest = piece;
        if (piece > 0) return;
        SetEvent(hashing);
        WaitForSingleObject(stop, stuckWaitMs());
    };
    struct Restore {
        ~Restore() {
            updateHashPause = nullptr;
            CloseHandle(hashing);
        }
    } restore;
    worker.mode = 3;
    serveUpdate("0.2.0", "MZ" + std::string(300000, 'i'));  // five pieces
    worker.checkNow();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hashing, stuckWaitMs()));
    worker.stopWorker();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.thread, stuckWaitMs()));
    EXPECT_EQ(0u, highest.load());
    EXPECT_EQ(0u, worker.state);
    EXPECT_TRUE(worker.asked.empty());
    EXPECT_TRUE(worker.started.empty());
    EXPECT_TRUE(files().empty());
}

// A server that takes the connection and never answers (until it is released, which the test does
// only for a stop still waiting at the limit): quitting does not wait for it.
TEST_F(Worker, QuitAgainstASilentServerIsBounded) {
    server.set("/ver_0.1.9.txt", "", true);
    worker.checkNow();
    pollUntil([&] { return server.requests("/ver_0.1.9.txt") != 0; });
    ASSERT_EQ(1, server.requests("/ver_0.1.9.txt"));
    const int held = server.holding();
    EXPECT_TRUE(BoundedCall([&] { worker.stopWorker(); }, [&] { server.release(); }).finish());
    EXPECT_EQ(held, server.holding()) << "the server answered";
    EXPECT_TRUE(transferRuns(worker.request)) << "the request ended before the stop returned";
    EXPECT_EQ(0u, worker.state);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.doneEvent, 0));
    EXPECT_TRUE(logged(NetText::WorkerEnds));
}

// Whatever throws on the worker's thread, it ends as it always does: its files gone, state 0, the
// lock free and the done event set, so that quitting does not wait for ever.
TEST_F(Worker, AnExceptionOnTheThreadStillEndsIt) {
    worker.mode = 3;
    serveUpdate("0.2.0", "MZ installer");
    auto saved = checkDownloadSignature;
    checkDownloadSignature = [](const char*, const char*, const char*, const u8*, u32, void*) -> bool {
        throw std::bad_alloc();
    };
    worker.checkNow();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.doneEvent, stuckWaitMs()));
    WaitForSingleObject(worker.thread, stuckWaitMs());
    checkDownloadSignature = saved;
    EXPECT_EQ(0u, worker.state);
    EXPECT_TRUE(logged(NetText::WorkerFailed));
    EXPECT_TRUE(logged(NetText::WorkerEnds));
    EXPECT_TRUE(worker.asked.empty());
    EXPECT_TRUE(worker.started.empty());
    EXPECT_TRUE(files().empty());
    std::thread([&] {
        std::unique_lock<std::recursive_mutex> free(worker.stateLock, std::try_to_lock);
        EXPECT_TRUE(free.owns_lock());
    }).join();
    // And the next check runs.
    checkOnce();
    EXPECT_EQ(std::vector<u32>{7}, worker.asked);
}

// A version file or a signature announced longer than it may be is refused before it is written,
// and the log says so; at its bound it is taken.
TEST_F(Worker, FilesAboveTheirBoundsAreRefused) {
    worker.mode = 3;
    const std::string lines = "0.2.0\r\n" + server.url("/new.exe") + "\r\n";
    const std::string announced = "The server announced ";
    const struct {
        const char* name;
        size_t versionSize, signatureSize;
        std::vector<NetText> logged, notLogged;
        std::string shown;  // the refusal as the log shows it
    } cases[] = {
        {"version file at its bound", kVersionFileLimit, 256, {NetText::SignatureBad}, {NetText::TooLarge}, ""},
        {"version file a byte longer", kVersionFileLimit + 1, 256, {NetText::TooLarge, NetText::NotNewer},
         {NetText::DownloadBegins},
         announced + "617 bytes for " + server.url("/ver_0.1.9.txt") + ", more than the 616 bytes such a file may have."},
        {"signature at its bound", lines.size(), 4096, {NetText::SignatureBad}, {NetText::TooLarge}, ""},
        {"signature a byte longer", lines.size(), 4097, {NetText::TooLarge}, {NetText::SignatureBad},
         announced + "4097 bytes for " + server.url("/new.exe.sig") + ", more than the 4096 bytes such a file may have."},
    };
    server.setFile("/latest.txt", "0.1.9\r\n");
    server.setFile("/new.exe", "MZ installer");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        server.setFile("/ver_0.1.9.txt", lines + std::string(c.versionSize - lines.size(), 'x'));
        server.setFile("/new.exe.sig", std::string(c.signatureSize, 's'));
        checkOnce();
        for (NetText id : c.logged) EXPECT_TRUE(logged(id)) << (u32)id;
        for (NetText id : c.notLogged) EXPECT_FALSE(logged(id)) << (u32)id;
        if (!c.shown.empty()) {
            UpdateStatus status;
            worker.getStatus(status);
            EXPECT_NE(std::string::npos, std::string(status.log.c_str()).find(c.shown + "\r\n")) << status.log.c_str();
        }
        EXPECT_TRUE(worker.asked.empty());
        worker.stopWorker();
        EXPECT_TRUE(files().empty());
    }
}

// A transfer left behind by a Stop keeps its own file: the next check reads its own version file,
// and the old transfer, when it ends, deletes only what it wrote.
TEST_F(Worker, AStopThenANewCheckEachWithItsOwnFile) {
    server.set("/ver_0.1.9.txt", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0.2.0\r\n", true);
    worker.checkNow();
    // The transfer holds its file open while it waits for the rest of the body.
    auto leftFile = [&] { return files().size() == 1 && downloadPercent(worker.request) > 0; };
    ASSERT_TRUE(pollUntil(leftFile));
    std::string left = files()[0];
    EXPECT_TRUE(BoundedCall([&] { worker.stopWorker(); }, [&] { server.release(); }).finish());

    clearLog();
    server.setFile("/ver_0.1.9.txt", "0.1.9\r\n");
    checkOnce();
    EXPECT_TRUE(logged(NetText::NotNewer));
    EXPECT_EQ(2, server.requests("/ver_0.1.9.txt"));
    EXPECT_EQ(std::vector<std::string>{left}, files());

    server.release();
    EXPECT_TRUE(pollUntil([&] { return files().empty(); }));
}

namespace {
// A real child process, still running (held suspended until the end) or ended. Its handle stays
// open meanwhile, so that no other process is given its id.
struct ChildProcess {
    explicit ChildProcess(bool running) : running(running) {
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        std::string command = std::string(system) + "\\hostname.exe";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW | (running ? CREATE_SUSPENDED : 0), nullptr, nullptr, &startup, &info))
            return;
        if (!running) WaitForSingleObject(info.hProcess, stuckWaitMs());
    }
    ~ChildProcess() {
        if (!info.hProcess) return;
        if (running) {
            TerminateProcess(info.hProcess, 0);
            WaitForSingleObject(info.hProcess, stuckWaitMs());
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    // The process's part of a transfer file's name.
    std::string id() const {
        char text[16];
        snprintf(text, sizeof text, "%lx", (unsigned long)info.dwProcessId);
        return text;
    }
    bool running;
    PROCESS_INFORMATION info = {};
};

// Transfer files of the old fixed name, of this process, of an ended one and of one that runs (a
// second copy of the program waiting at its question) lie in the folder; `start` deletes leftovers
// there. Only the running process's files and other names stay.
void expectLeftoversOfEndedRunsDeleted(const std::string& folder, const std::function<void()>& start) {
    ChildProcess running(true), ended(false);
    ASSERT_NE(0u, running.info.dwProcessId);
    ASSERT_NE(0u, ended.info.dwProcessId);
    ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(running.info.hProcess, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended.info.hProcess, 0));
    char own[16];
    snprintf(own, sizeof own, "%lx", (unsigned long)GetCurrentProcessId());
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {"kx_updater_17h3634.tmp", false},
        {"kx_updater_" + std::string(own) + "_3.tmp", false},
        {"kx_updater_" + ended.id() + "_3.tmp", false},
        {"kx_updater_" + ended.id() + "_3.tmp.sig", false},
        {"kx_updater_" + running.id() + "_4.tmp", true},
        {"kx_updater_" + running.id() + "_4.tmp.sig", true},
        {"other_" + ended.id() + "_3.tmp", true},
    };
    for (const auto& c : cases) std::ofstream(folder + "\\" + c.name) << "x";
    start();
    for (const auto& c : cases) {
        std::string path = folder + "\\" + c.name;
        EXPECT_EQ(c.stays, pathIsFile(path.c_str())) << c.name;
        DeleteFileA(path.c_str());
    }
}
}  // namespace

// The transfer files of earlier runs go at the start; those of another copy still running and other
// files stay.
TEST_F(Worker, LeftoversOfEarlierRunsAreDeleted) {
    expectLeftoversOfEndedRunsDeleted(dir.path(), [&] { worker.deleteLeftovers(); });
}

// The program's start deletes them in the temporary folder.
TEST(UpdateStep, ItsStartDeletesLeftoversOfEndedRuns) {
    TempDir dir;
    UpdateCheckStep step;
    std::string statePath = dir.file("updates.ini");
    step.statePath = statePath.c_str();
    expectLeftoversOfEndedRunsDeleted(tempFolder().c_str(), [&] { ASSERT_TRUE(step.start(nullptr, false)); });
    step.onQuit();
}

// Check now just after the start, before the new thread first runs: the check is carried out, not
// cancelled by what woke the worker.
TEST_F(Worker, CheckNowRightAfterTheStartChecks) {
    static HANDLE started, go;
    started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    updateWorkerPause = [](u32 point, u32) {
        if (point != 0) return;
        SetEvent(started);
        WaitForSingleObject(go, stuckWaitMs());
    };
    server.setFile("/ver_0.1.9.txt", "0.1.9\r\n");
    worker.startDelay = 3600;
    worker.startWorker();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, stuckWaitMs()));
    worker.checkNow();
    SetEvent(go);
    pollUntil([&] { return logged(NetText::NotNewer) || logged(NetText::WorkerEnds); });
    updateWorkerPause = nullptr;
    EXPECT_TRUE(logged(NetText::NotNewer));
    EXPECT_EQ(1, server.requests("/ver_0.1.9.txt"));
    EXPECT_EQ(0, tried("cancel"));
    worker.stopWorker();
    CloseHandle(started);
    CloseHandle(go);
}

// The real checker over a queue of its own that nobody runs: the interface thread is busy quitting.
// The version file offers a newer version, whose download address answers nothing.
struct UpdateQuit : ::testing::Test {
    void SetUp() override {
        setUiTaskQueue(&queue);
        savedClock = updateClock;
        updateClock = [] { return kNow; };
        setVersionText("0.1.9");
        server.setFile("/ver_0.1.9.txt", "0.2.0\r\nhttp://127.0.0.1:1/new.exe\r\n");
    }
    void TearDown() override {
        setUiTaskQueue(nullptr);
        updateClock = savedClock;
    }
    TaskQueue queue;
    HttpTestServer server;
    TempDir dir;
    i64 (*savedClock)();
};

TEST_F(UpdateQuit, AQueuedQuestionIsDroppedAndReadAsNo) {
    {
        UpdateChecker checker;
        checker.addressTemplates = {server.url("/ver_$v.txt")};
        checker.workFolder = dir.path().c_str();
        checker.firstCheckPending = 0;
        checker.mode = 2;
        checker.checkNow();
        pollUntil([&] {
            TaskQueueLock hold;
            return !queue.empty();
        });
        ASSERT_FALSE(queue.empty());
        // Nobody runs the queue but the test, which answers No (drops the question) only for a stop
        // still waiting at the tests' limit: that fails the test, whatever the stop did meanwhile.
        bool answered = false;
        EXPECT_TRUE(BoundedCall([&] { checker.stopWorker(); }, [&] {
                        TaskQueueLock hold;
                        answered = !queue.empty();
                        TaskQueue::dropPending(queue);
                    }).finish())
            << "the stop had not returned at the tests' limit";
        EXPECT_FALSE(answered) << "the stop was waiting for the question's answer";
        EXPECT_EQ(0u, checker.state);
    }
    EXPECT_TRUE(queue.empty());
}

namespace {
// Queued only to see when a clear of its ring has dropped it.
class DropMarker : public QueuedTask {
public:
    explicit DropMarker(HANDLE dropped) : dropped(dropped) {}
    ~DropMarker() override { SetEvent(dropped); }
    void run() override {}
    HANDLE dropped;
};
}  // namespace

// A question the worker queues just after the stop dropped the queue (the gap widened here): the
// stop does not wait for it, and it is not left to be shown.
TEST_F(UpdateQuit, AQuestionQueuedAfterTheStopIsNotWaitedFor) {
    static UpdateChecker* current;
    static HANDLE asking, dropped;
    asking = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    dropped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    updateWorkerPause = [](u32 point, u32) {
        if (point != 1) return;
        SetEvent(asking);
        // The question waits until the stop has begun and its clearing of the queue has dropped a
        // marker queued after that.
        WaitForSingleObject(current->stopEvent, stuckWaitMs());
        TaskQueue::enqueue(current->tasks, new DropMarker(dropped));
        WaitForSingleObject(dropped, stuckWaitMs());
    };
    struct Restore {
        ~Restore() {
            updateWorkerPause = nullptr;
            CloseHandle(asking);
            CloseHandle(dropped);
        }
    } restore;
    const struct {
        const char* name;
        u8 firstCheckPending;
    } cases[] = {{"first-check notice", 1}, {"download question", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEvent(asking);
        ResetEvent(dropped);
        UpdateChecker checker;
        current = &checker;
        checker.addressTemplates = {server.url("/ver_$v.txt")};
        checker.workFolder = dir.path().c_str();
        checker.firstCheckPending = c.firstCheckPending;
        checker.mode = 2;
        checker.checkNow();
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(asking, stuckWaitMs()));
        // A stop that waits for the question is let go by dropping it, to fail rather than hang.
        EXPECT_TRUE(BoundedCall([&] { checker.stopWorker(); }, [&] { TaskQueue::clear(checker.tasks); }).finish());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(dropped, 0));
        EXPECT_EQ(0u, checker.state);
        TaskQueueLock hold;
        EXPECT_TRUE(queue.empty());
    }
}

TEST(UpdateState, RoundTripAndDefaults) {
    TempDir dir;
    RecordingWorker saved;
    saved.checkInterval = 7200;
    saved.startDelay = 45;
    saved.lastCheck = 0x123456789LL;
    saved.mode = 3;
    saved.firstCheckPending = 0;
    std::string path = dir.file("ravo_updates.ini");
    ASSERT_TRUE(saved.saveState(path.c_str()));
    EXPECT_EQ(12u + 21u, dir.read("ravo_updates.ini").size());
    RecordingWorker loaded;
    ASSERT_TRUE(loaded.loadState(path.c_str()));
    EXPECT_EQ(7200u, loaded.checkInterval);
    EXPECT_EQ(45u, loaded.startDelay);
    EXPECT_EQ(0x123456789LL, loaded.lastCheck);
    EXPECT_EQ(3u, loaded.mode);
    EXPECT_EQ(0u, loaded.firstCheckPending);
    loaded.resetSchedule();
    EXPECT_EQ(86400u, loaded.checkInterval);
    EXPECT_EQ(300u, loaded.startDelay);
    EXPECT_EQ(1u, loaded.mode);
    EXPECT_EQ(0x123456789LL, loaded.lastCheck);
    // A short body keeps the defaults.
    std::string bytes = dir.read("ravo_updates.ini");
    bytes[8] = 10;
    dir.write("short.ini", bytes.substr(0, 12 + 10));
    RecordingWorker fresh;
    EXPECT_FALSE(fresh.loadState(dir.file("short.ini").c_str()));
    EXPECT_EQ(86400u, fresh.checkInterval);
    EXPECT_EQ(1u, fresh.mode);
}
