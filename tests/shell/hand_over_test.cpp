// The running instance's side of the hand-over: reading the command file into the queue, the
// window kind by extension, opening the queue and honouring stop requests; and the writer.
#include "shell/hand_over.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/window_kinds.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "shell/program_window.h"
#include "tests/gui/error_boxes.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
std::string dataPath(const char* name) {
    GString path = dataFolder();
    pathJoin(path, name);
    return path.c_str();
}

struct Opened {
    u32 kind;
    std::string path;
};
std::vector<Opened> opened;
void recordOpen(GObjectWindow*, u32 kind, const char* path) { opened.push_back({kind, path}); }

struct QueueGuard {
    QueueGuard() {
        ensureDataFolder();
        queuedFiles.clear();
        queuedCount = stopRequests = 0;
        opened.clear();
        openQueuedFile = recordOpen;
    }
    ~QueueGuard() {
        DeleteFileA(dataPath("command").c_str());
        RemoveDirectoryA(dataPath("command").c_str());
        queuedFiles.clear();
        queuedCount = stopRequests = 0;
        openQueuedFile = saved;
    }
    void (*saved)(GObjectWindow*, u32, const char*) = openQueuedFile;
};

// The hand-over's timers, as a run starts and stops them.
struct RunTimers {
    RunTimers() { startHandOverTimers(); }
    ~RunTimers() { stopHandOverTimers(); }
};

bool commandPresent() { return GetFileAttributesA(dataPath("command").c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

TEST(HandOver, TheCommandFileQueuesNamesOnceAndCountsStops) {
    QueueGuard guard;
    const struct {
        const char* text;
        std::vector<std::string> queued;
        u32 stops;
    } cases[] = {
        {"-nop", {}, 0},
        {"a.wav \"b c.ovt\" a.wav -x a.wav", {"a.wav", "b c.ovt"}, 0},
        {"-stop d.wav", {}, 1},
        {"e.wav -stop f.wav", {"e.wav"}, 1},
        {"-lang de g.wav -idata \"x y.dat\" h.wav", {"g.wav", "h.wav"}, 0},
    };
    for (const auto& c : cases) {
        queuedFiles.clear();
        queuedCount = stopRequests = 0;
        ASSERT_TRUE(writeCommandFile("command", c.text));
        pollCommandFile();
        EXPECT_EQ(c.queued, queuedFiles) << c.text;
        EXPECT_EQ(c.queued.size(), queuedCount) << c.text;
        EXPECT_EQ(c.stops, stopRequests) << c.text;
        EXPECT_FALSE(commandPresent()) << c.text;
    }
    // A name still queued from an earlier command is not queued again.
    queuedFiles = {"g.wav"};
    queuedCount = 1;
    writeCommandFile("command", "g.wav h.wav");
    pollCommandFile();
    EXPECT_EQ((std::vector<std::string>{"g.wav", "h.wav"}), queuedFiles);

    // A folder named "command" is no command.
    ASSERT_TRUE(CreateDirectoryA(dataPath("command").c_str(), nullptr));
    queuedFiles.clear();
    pollCommandFile();
    EXPECT_TRUE(queuedFiles.empty());
    EXPECT_TRUE(pathIsDirectory(dataPath("command").c_str()));
}

// A command caught while the start that renamed it into place still holds it (a rename keeps its
// handle, with delete access, until it returns) is read all the same, not taken and dropped.
TEST(HandOver, ACommandStillHeldByItsRenameIsRead) {
    QueueGuard guard;
    ASSERT_TRUE(writeCommandFile("command", "a.wav -stop"));
    HANDLE renaming = CreateFileA(dataPath("command").c_str(), DELETE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, renaming);
    pollCommandFile();
    CloseHandle(renaming);
    EXPECT_EQ(std::vector<std::string>{"a.wav"}, queuedFiles);
    EXPECT_EQ(1u, stopRequests);
    EXPECT_FALSE(commandPresent());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dataPath("command.taken").c_str()));
}

// A second start hands its file names over made absolute against its own folder; options and
// their values stay as they are.
TEST(HandOver, FileNamesAreHandedOverAbsolute) {
    TempDir dir;
    // Back before the folder goes.
    struct Back {
        char saved[MAX_PATH];
        Back() { GetCurrentDirectoryA(MAX_PATH, saved); }
        ~Back() { SetCurrentDirectoryA(saved); }
    } back;
    const std::string parent = dir.file("in here"), here = parent + "\\next one";
    ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(here.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(here.c_str()));
    const struct {
        const char* line;
        std::string handed;
    } cases[] = {
        {"", "-nop"},
        {"   ", "-nop"},
        {"a.wav", "\"" + here + "\\a.wav\""},
        {"sub\\b.ovt ..\\c.md", "\"" + here + "\\sub\\b.ovt\" \"" + parent + "\\c.md\""},
        {"-lang de d.wav", "-lang de \"" + here + "\\d.wav\""},
        {"-idata rel.dat C:\\x\\e.wav", "-idata rel.dat C:\\x\\e.wav"},
        {"\"f g.wav\" -stop", "\"" + here + "\\f g.wav\" -stop"},
        // A device's reserved name is not made into the device.
        {"con.wav Lpt1 h.wav", "con.wav Lpt1 \"" + here + "\\h.wav\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.handed, handOverCommand(c.line).c_str()) << c.line;
}

TEST(HandOver, TheWriterLeavesOnlyTheWholeFile) {
    QueueGuard guard;
    TempDir before;
    auto names = [] {
        std::vector<std::string> list;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(dataPath("*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return list;
        do list.push_back(data.cFileName);
        while (FindNextFileA(h, &data));
        FindClose(h);
        return list;
    };
    std::vector<std::string> start = names();
    ASSERT_TRUE(writeCommandFile("command", "x.wav y.wav"));
    EXPECT_EQ("x.wav y.wav", readWholeFile(dataPath("command")));
    EXPECT_EQ(start.size() + 1, names().size());
    // A pending command is never overwritten.
    EXPECT_FALSE(writeCommandFile("command", "z.wav"));
    EXPECT_EQ("x.wav y.wav", readWholeFile(dataPath("command")));
    EXPECT_EQ(start.size() + 1, names().size());
}

// A start's hand-over to an instance that holds the lock (here the test) but reads as the test says:
// a command taken passes; so does one taken and followed by another start's, which is left as it
// is; one never taken is taken back after the 5 s of retries, and nothing is handed over.
TEST(HandOver, OnlyATakenCommandIsPassed) {
    QueueGuard guard;
    HANDLE lock = CreateFileA(dataPath("running").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    struct Unlock {
        HANDLE lock;
        ~Unlock() {
            CloseHandle(lock);
            releaseInstanceLock();
        }
    } unlock{lock};
    enum Reader { takes, takesAndAnotherWrites, takesNothing };
    const struct {
        Reader reader;
        HandOver result;
        const char* left;
    } cases[] = {
        {takes, HandOver::Passed, ""},
        {takesAndAnotherWrites, HandOver::Passed, "-nop"},
        {takesNothing, HandOver::NotTaken, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        std::string read;
        queuedFiles.clear();
        queuedCount = 0;
        std::thread reader([&] {
            if (c.reader == takesNothing || !pollUntil(commandPresent)) return;
            // Taken as the running instance takes it, perhaps while the start still renames it.
            pollCommandFile();
            for (const std::string& name : queuedFiles) read += name;
            if (c.reader == takesAndAnotherWrites) writeCommandFile("command", "-nop");
        });
        const HandOver result = handOverToRunningInstance("a.wav");
        reader.join();
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.reader != takesNothing, read.find("a.wav") != std::string::npos) << read;
        EXPECT_EQ(c.left, commandPresent() ? readWholeFile(dataPath("command")) : "");
        DeleteFileA(dataPath("command").c_str());
    }
}

TEST(HandOver, TheKindOfAFileIsChosenByItsExactExtension) {
    const struct {
        const char* name;
        u32 kind;
    } cases[] = {
        {"a.ovt", KindSpectrum}, {"a.md", KindNotesEditor}, {"x\\a.bins", KindInstrument}, {"a.wav", KindEditor},
        {"a.b.mp3", KindEditor}, {"a.dls", KindEditor},     {"a.WAV", KindAnalyzer},       {"noext", KindAnalyzer},
        {"a.", KindAnalyzer},    {"a.txt", KindAnalyzer},
    };
    for (const auto& c : cases) EXPECT_EQ(c.kind, windowKindForFile(c.name)) << c.name;
}

TEST(HandOver, QueuedNamesWaitForAWindowAndStopsComeFirst) {
    TestApplication app;
    QueueGuard guard;
    queuedFiles = {"a.wav", "", "b.WAV"};
    queuedCount = 2;
    // No main window: the names stay.
    u32 windows = objectWindowCount;
    if (windows == 0) {
        openQueuedFiles();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(2u, queuedCount);
    }
    ProgramWindow* window = createObjectWindow(TypeTabbedPlacer, -1, nullptr, 2);
    ASSERT_NE(nullptr, window);
    openQueuedFiles();
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(KindEditor, opened[0].kind);
    EXPECT_EQ("b.WAV", opened[1].path);
    EXPECT_EQ(KindAnalyzer, opened[1].kind);
    EXPECT_EQ(0u, queuedCount);
    EXPECT_TRUE(queuedFiles.empty());

    // A stop with nothing queued quits.
    stopRequests = 1;
    openQueuedFiles();
    EXPECT_EQ(0u, stopRequests);
    EXPECT_TRUE(pumpUntil([&] { return objectWindowCount == windows; }));
    while (PeekMessageA(nullptr, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Names queued while a quit stands are not opened into the windows it closes: they wait, open once
// the quit is cancelled, and make the end of the run a restart, unless a stop request ended it.
TEST(HandOver, NamesQueuedWhileAQuitStandsWaitForItsCancelOrTheNextRun) {
    TestApplication app;
    QueueGuard guard;
    ASSERT_EQ(0u, objectWindowCount) << "a main window left by an earlier test";
    ProgramWindow* window = createObjectWindow(TypeTabbedPlacer, -1, nullptr, 2);
    ASSERT_NE(nullptr, window);
    queuedFiles = {"a.wav"};
    RunTimers timers;
    app.app.quitting = true;
    openQueuedFiles();
    EXPECT_TRUE(opened.empty());
    restartForQueuedNames();
    EXPECT_TRUE(app.app.restartRequested);
    EXPECT_STREQ("", app.app.restartCommandLine.c_str());

    app.app.restartRequested = false;
    app.app.quitting = false;
    openQueuedFiles();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("a.wav", opened[0].path);
    restartForQueuedNames();
    EXPECT_FALSE(app.app.restartRequested);

    // A stop request (the installer's) ends the program, though names are left queued.
    queuedFiles = {"b.wav"};
    queuedCount = 1;
    stopRequests = 1;
    openQueuedFiles();
    EXPECT_TRUE(pumpUntil([] { return objectWindowCount == 0; }));
    // A tick after the end finds no quit standing and no window.
    openQueuedFiles();
    restartForQueuedNames();
    EXPECT_FALSE(app.app.restartRequested);
    EXPECT_EQ(1u, opened.size());
    while (PeekMessageA(nullptr, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

namespace {
// What the open of "b.wav" does instead of opening it.
void (*failOpen)(GObjectWindow* target) = nullptr;
void openFailingB(GObjectWindow* target, u32 kind, const char* path) {
    if (strcmp(path, "b.wav") == 0) failOpen(target);
    recordOpen(target, kind, path);
}
}  // namespace

// The second of three names handed over at once fails by throwing: the walk says it once and opens
// the other two in order, the queue is left empty, and the loop and the hand-over go on.
TEST(HandOver, AnOpenThatThrowsIsSaidAndTheWalkGoesOn) {
    TestApplication app;
    QueueGuard guard;
    ErrorBoxes boxes;
    ProgramWindow* window = createObjectWindow(TypeTabbedPlacer, -1, nullptr, 2);
    ASSERT_NE(nullptr, window);
    RunTimers timers;
    const struct {
        const char* name;
        void (*fail)(GObjectWindow* target);
        std::vector<std::string> boxes;
    } rows[] = {
        // As a page's handler does: its own box, then the exception.
        {"GException",
         [](GObjectWindow* target) {
             showMessageBox(&mbError, target, "b.wav cannot be opened.");
             throw GException();
         },
         {"b.wav cannot be opened."}},
        {"bad_alloc", [](GObjectWindow*) { throw std::bad_alloc(); },
         {"There was not enough memory for the operation. It was not done."}},
    };
    openQueuedFile = openFailingB;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        opened.clear();
        ErrorBoxes::texts().clear();
        failOpen = row.fail;
        ASSERT_TRUE(writeCommandFile("command", "a.wav b.wav c.ovt"));
        ASSERT_TRUE(pumpUntil([] { return opened.size() == 2 && queuedFiles.empty(); }));
        EXPECT_EQ("a.wav", opened[0].path);
        EXPECT_EQ(KindSpectrum, opened[1].kind);
        EXPECT_EQ("c.ovt", opened[1].path);
        EXPECT_EQ(0u, queuedCount);
        EXPECT_EQ(row.boxes, ErrorBoxes::texts());
        // The next hand-over opens as ever.
        ASSERT_TRUE(writeCommandFile("command", "d.md"));
        ASSERT_TRUE(pumpUntil([] { return opened.size() == 3; }));
        EXPECT_EQ(KindNotesEditor, opened[2].kind);
        EXPECT_EQ(row.boxes, ErrorBoxes::texts());
    }
    destroyHidden(window->hwnd);
}
