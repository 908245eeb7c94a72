// The Editor's file commands on real files made by sox: saving in place and under new names,
// backups and their restore, delete, rename, new sounds, the rate change, and the names of split
// parts. Results read back by sox or compared byte for byte.
#include "editor/editor_file_commands.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_settings.h"
#include "app/effect_dialogs.h"
#include "app/sound_format_dialogs.h"
#include "core/exceptions.h"
#include "core/level_value.h"
#include "editor/effect_command.h"
#include "editor/peak_cache.h"
#include "editor/rate_change.h"
#include "gui/controls/digit_field.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/spinner_field.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/frame/open_file_registry.h"
#include "gui/frame/placer.h"
#include "gui/frame/progress_state.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/ui_thread.h"
#include "gui/menus/action_table.h"
#include "mm/riff_block.h"
#include "tests/editor/editor_fixture.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/support/small_drive.h"
#include "tests/support/wait_limit.h"

namespace {

// The first panel of the kind in a dialog's body.
template <class Panel>
Panel* bodyPanel(GDialog& d) {
    auto* body = dynamic_cast<GLayoutItem*>(d.content);
    return body ? dynamic_cast<Panel*>(body->childAt(0)) : nullptr;
}

void clickBox(GMarkWindow* box) {
    RECT mark, text;
    box->geometry(&mark, &text);
    const LPARAM at = MAKELPARAM((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    SendMessageA(box->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(box->hwnd, WM_LBUTTONUP, 0, at);
}

u32 id(const char* name) { return (u32)actionIdByName(name); }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// OK to the warning before a restore overwrites the file; other boxes get boxAnswer.
std::function<i32(const std::string&)> okToOverwrite(const std::string& file) {
    GString text;
    stringFormat(text, ravoText(RavoText::FileOverwrite), file.c_str());
    const std::string warning = text.c_str();
    return [warning](const std::string& shown) { return shown == warning ? IDOK : -1; };
}

// What sox decodes of a file: its raw 16-bit samples.
std::string soxSamples(TempDir& dir, const std::string& path) {
    static int n = 0;
    std::string raw = dir.file("decoded" + std::to_string(++n) + ".raw");
    EXPECT_EQ(0, runSox("\"" + unixPath(path) + "\" -t raw -e signed -b 16 \"" + unixPath(raw) + "\""));
    return readAll(raw);
}

// What "sox --i" says of the file (-r rate, -c channels, -s samples).
std::string soxInfo(TempDir& dir, const std::string& path, const char* what) {
    std::string out = dir.file("info.txt");
    runSox("--i " + std::string(what) + " \"" + unixPath(path) + "\" > \"" + unixPath(out) + "\"");
    std::string text = readAll(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

u32 le32(const std::string& b, size_t at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string chunk(const char* id, const std::string& content) {
    std::string out(id, 4);
    u32 n = (u32)content.size();
    out.append(reinterpret_cast<const char*>(&n), 4);
    out += content;
    if (n & 1) out.push_back('\0');
    return out;
}

// The chunk of the id at the top level of a RIFF file, header included; empty when absent.
std::string topChunk(const std::string& file, const char* id) {
    for (size_t at = 12; at + 8 <= file.size();) {
        u32 n = le32(file, at + 4);
        size_t whole = 8 + n + (n & 1);
        if (file.compare(at, 4, id, 4) == 0) return file.substr(at, whole);
        at += whole;
    }
    return "";
}

// A sox WAVE with a LIST chunk before its data and a cue chunk after it.
std::string withOtherChunks(const std::string& wave) {
    std::string fmt = topChunk(wave, "fmt "), data = topChunk(wave, "data");
    std::string list = chunk("LIST", "INFOICMT" + std::string("\x07\0\0\0", 4) + "a take" + std::string(2, '\0'));
    std::string cue = chunk("cue ", std::string("\x01\0\0\0", 4) + std::string(24, '\x05'));
    std::string body = "WAVE" + fmt + list + data + cue;
    u32 n = (u32)body.size();
    return "RIFF" + std::string(reinterpret_cast<const char*>(&n), 4) + body;
}

struct FileFixture : EditorFixture {
    FileFixture() {
        scriptedFileDialogs();
        scriptedFileChoice().clear();
        openConverterHook = converter;
        converterCalls.clear();
        page->saveDialog = &saveDialog;
        page->openDialog = &openDialog;
    }
    ~FileFixture() {
        fileDialogSystem = fileDialogSystemDefaults;
        openConverterHook = nullptr;
    }
    static bool converter(GWindow*, const char* source, const char* target) {
        converterCalls.push_back(std::string(source) + " > " + target);
        return true;
    }
    bool amplify(u64 from, u64 to) {
        select(from, to);
        command(EditorAmplify);
        return finished();
    }
    bool saved(u32 which) {
        command(which);
        return finished();
    }
    bool boxed(RavoText text, const char* a = "", const char* b = "") {
        GString expected;
        stringFormat(expected, ravoText(text), a, b);
        for (const std::string& box : boxes)
            if (box == expected.c_str()) return true;
        return false;
    }
    // A second Editor page in a frame of its own; destroyed with the fixture.
    EditorWindow* secondPage() {
        second.reset(new GDialog(nullptr, "edit.htm"));
        createTopLevelWindow(second.get(), WS_POPUP, 0, "");
        auto* other = new EditorWindow(second.get());
        second->setContent(other);
        return other;
    }

    GFileDialog saveDialog{nullptr, "wav", nullptr}, openDialog{nullptr, "wav", nullptr};
    std::unique_ptr<GDialog> second;
    static inline std::vector<std::string> converterCalls;
};

}  // namespace

TEST(EditorSave, InPlaceAfterAnEditSoxDecodesTheEditedSamples) {
    FileFixture f;
    std::string path = f.make("-r 8000 -c 2 -b 16", "synth 1 sine 300 sine 500 vol 0.8");
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.amplify(1000, 3000));
    std::string edited = f.bytes();
    ASSERT_TRUE(f.page->modified);
    // The store still reads the untouched parts from the file it writes over.
    ASSERT_TRUE(f.saved(FileCommandSave));
    EXPECT_FALSE(f.page->modified);
    EXPECT_TRUE(soxSamples(f.dir, path) == edited);
    EXPECT_TRUE(f.bytes() == edited);
    // Saving again unmodified writes nothing.
    std::string file = readAll(path);
    f.command(FileCommandSave);
    EXPECT_FALSE(f.page->job);
    EXPECT_TRUE(readAll(path) == file);
    // The page goes on editing the new file.
    ASSERT_TRUE(f.amplify(0, 500));
    ASSERT_TRUE(f.saved(FileCommandSave));
    EXPECT_TRUE(soxSamples(f.dir, path) == f.bytes());
}

TEST(EditorSave, OtherChunksOfTheWaveStayByteForByte) {
    FileFixture f;
    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 0.5 sine 440");
    writeAll(path, withOtherChunks(readAll(path)));
    const std::string before = readAll(path);
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.amplify(100, 2000));
    std::string edited = f.bytes();
    std::string copy = f.dir.file("copy.wav");
    for (const std::string& target : {path, copy}) {
        SCOPED_TRACE(target);
        if (target == path) {
            ASSERT_TRUE(f.saved(FileCommandSave));
        } else {
            ASSERT_TRUE(f.amplify(0, 10));
            edited = f.bytes();
            scriptedFileChoice() = copy;
            ASSERT_TRUE(f.saved(FileCommandSaveAs));
            EXPECT_STREQ(f.page->documentPath(), copy.c_str());
        }
        std::string after = readAll(target);
        for (const char* id : {"LIST", "cue ", "fmt "}) EXPECT_TRUE(topChunk(after, id) == topChunk(before, id)) << id;
        EXPECT_EQ(le32(after, 4) + 8, after.size());
        EXPECT_TRUE(soxSamples(f.dir, target) == edited);
    }
}

TEST(EditorSave, AFailedWriteLeavesTheFileAsItWas) {
    FileFixture f;
    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 0.5 sine 440");
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.amplify(0, 1000));
    const std::string before = readAll(path);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(f.saved(FileCommandSave));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(readAll(path) == before);
    EXPECT_TRUE(f.page->modified);
    EXPECT_FALSE(boxes.empty());
    // The document still reads its samples, and saves once the file may be written.
    ASSERT_TRUE(f.saved(FileCommandSave));
    EXPECT_TRUE(soxSamples(f.dir, path) == f.bytes());
}

// A save whose sound's own file cannot be read (the disk fails its reads) names that file and the
// cause, whether it saves elsewhere or over the file; nothing is written and the page keeps its edit.
TEST(EditorSave, ASourceThatCannotBeReadIsNamed) {
    FileFixture f;
    static std::string failing;
    failing = f.make("-r 8000 -c 1 -b 16", "synth 0.5 sine 440");
    const std::string& path = failing;
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.amplify(100, 2000));
    const std::string before = readAll(path), edited = f.bytes(), copy = f.dir.file("copy.wav");
    struct Fault {
        Fault() {
            fileReadFault = [](const char* name) { return name && _stricmp(name, failing.c_str()) == 0 ? EIO : 0; };
        }
        ~Fault() { fileReadFault = nullptr; }
    };
    for (u32 which : {(u32)FileCommandSaveAs, (u32)FileCommandSave}) {
        SCOPED_TRACE(which == FileCommandSave ? "Save" : "Save As");
        scriptedFileChoice() = copy;
        boxes.clear();
        {
            Fault fault;
            ASSERT_TRUE(f.saved(which));
        }
        EXPECT_EQ(boxes, std::vector<std::string>{"The sound could not be saved.\nCannot read file.\n" + path +
                                                  ".\nError Code: 5 (I/O error)."});
        EXPECT_FALSE(exists(copy));
        EXPECT_TRUE(readAll(path) == before);
        EXPECT_TRUE(f.page->modified);
        EXPECT_STREQ(f.page->documentPath(), path.c_str());
        EXPECT_TRUE(f.bytes() == edited);
    }
}

// A save onto a real small disk that fills up midway: the box says the disk is full and names the
// file; the file on the disk and the page's edit stay whole, nothing is left on the disk, and
// once there is room the same save goes through. The disk is a drive that ./dev test mounts where
// this machine lets it (RAVO_SMALL_DRIVE); elsewhere the test is reported as skipped, with the reason.
TEST(EditorSave, ASaveOntoAFullDiskSaysSoAndKeepsFileAndEdit) {
    SmallDriveFolder disk("full_disk");
    if (disk.path().empty()) GTEST_SKIP() << SmallDriveFolder::skipReason();
    ASSERT_TRUE(disk.made()) << disk.path();
    FileFixture f;
    const std::string path = disk.file("tone.wav");
    ASSERT_TRUE(CopyFileA(f.make("-r 44100 -c 1 -b 16", "synth 1.1 sine 440").c_str(), path.c_str(), FALSE));
    const std::string before = readAll(path);
    // Room left for half of a second copy.
    ASSERT_TRUE(disk.leaveRoom(before.size() / 2));
    ASSERT_LT(disk.room(), (i64)before.size());

    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.amplify(0, 20000));
    const std::string edited = f.bytes();
    boxes.clear();
    ASSERT_TRUE(f.saved(FileCommandSave));
    EXPECT_EQ(boxes, std::vector<std::string>{"The sound could not be saved.\nCannot write file.\n" + path +
                                              ".\nError Code: 28 (No space left on device)."});
    EXPECT_TRUE(readAll(path) == before);
    EXPECT_TRUE(f.page->modified);
    EXPECT_TRUE(f.bytes() == edited);
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"filler", "tone.wav"}));

    DeleteFileA(disk.file("filler").c_str());
    ASSERT_TRUE(f.saved(FileCommandSave));
    EXPECT_FALSE(f.page->modified);
    EXPECT_TRUE(soxSamples(f.dir, path) == edited);
    f.page->newDocument();
}

namespace {
// Throws the given exception once, at the first progress report of a job's thread (the progress
// seam), for its scope.
struct ThrowAtReport {
    explicit ThrowAtReport(std::exception_ptr e) {
        thrown = e;
        throws = 0;
        progressReportHook = report;
    }
    ~ThrowAtReport() { progressReportHook = nullptr; }
    static void report(ProgressState*) {
        if (GetCurrentThreadId() != uiThreadId() && throws++ == 0) std::rethrow_exception(thrown);
    }
    static inline std::exception_ptr thrown;
    static inline std::atomic<int> throws{0};
};
}  // namespace

// A save over the document's own file that throws midway fails as any failed save: the file is as
// it was and the page keeps its changes. The file it borrowed for the write is given back: the next
// save goes through, and the page lets go of the file cleanly.
TEST(EditorSave, ASaveThatThrowsGivesTheFileBack) {
    const struct {
        const char* name;
        std::exception_ptr thrown;
        bool boxed;  // out of memory is said; a GException was said where it was raised
    } cases[] = {{"out of memory", std::make_exception_ptr(std::bad_alloc()), true},
                 {"GException", std::make_exception_ptr(GException()), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileFixture f;
        std::string path = f.make("-r 8000 -c 1 -b 16", "synth 2 sine 440");
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(f.amplify(0, 8000));
        const std::string before = readAll(path);
        {
            ThrowAtReport thrower(c.thrown);
            ASSERT_TRUE(f.saved(FileCommandSave));
            EXPECT_EQ(1, ThrowAtReport::throws.load());
        }
        EXPECT_TRUE(readAll(path) == before);
        EXPECT_TRUE(f.page->modified);
        const std::string outOfMemory = guiText(GuiText::JobOutOfMemory);
        EXPECT_EQ(c.boxed, std::find(boxes.begin(), boxes.end(), outOfMemory) != boxes.end());

        boxes.clear();
        ASSERT_TRUE(f.saved(FileCommandSave));
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_FALSE(f.page->modified);
        EXPECT_TRUE(soxSamples(f.dir, path) == f.bytes());

        f.command(FileCommandClose);
        EXPECT_FALSE(f.page->hasDocument);
        EXPECT_EQ(nullptr, OpenFileRegistry::recordOf(path.c_str()));
    }
}

namespace {
// The peak worker's steps: the name of the store's file each step found once the log is armed, and
// while holding, each step held until let go. The events outlive the tests (a step may still be in
// the hook when a test ends).
struct PeakSteps {
    PeakSteps() {
        static HANDLE made[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        entered = made[0];
        going = made[1];
        ResetEvent(entered);
        ResetEvent(going);
        names.clear();
        armed = false;
        holding = true;
        peakLaneCount = 1;
        peakStepHook = step;
    }
    ~PeakSteps() {
        holding = false;
        SetEvent(going);
        peakStepHook = nullptr;
        peakLaneCount = 0;
    }
    static void step(PeakEntry* entry, u64, u64) {
        {
            std::lock_guard<std::mutex> held(lock);
            if (armed) names.push_back(entry->owner->sourceName.c_str());
        }
        if (!holding) return;
        SetEvent(entered);
        WaitForSingleObject(going, stuckWaitMs());
    }
    static std::vector<std::string> taken() {
        std::lock_guard<std::mutex> held(lock);
        return names;
    }
    static inline std::mutex lock;
    static inline std::vector<std::string> names;
    static inline bool armed = false;
    static inline std::atomic<bool> holding{false};
    static inline HANDLE entered = nullptr, going = nullptr;
};

// A history entry that notes, when the history lets go of it, whether the page's peaks were paused.
struct PauseProbe : NamedOperation {
    explicit PauseProbe(EditorWindow* page, int* paused) : page(page), paused(paused) {}
    ~PauseProbe() override {
        PeakHandle* handle = page->pane->source ? page->pane->source->handle : nullptr;
        *paused = handle && handle->isPaused() ? 1 : 0;
    }
    u32 undo(u32, JobProgress*) override { return 0; }
    u32 redo(u32, JobProgress*) override { return 0; }
    u64 byteCount() override { return 0; }
    EditorWindow* page;
    int* paused;
};
}  // namespace

// A Save As while the overview of the sound is still computed: the cache stays paused until the
// store is re-based on the saved file (the history goes first, with the cache still paused), and the
// first step after the save reads the saved file.
TEST(EditorSave, SaveAsWhilePeaksArePendingResumesThemOnTheSavedFile) {
    FileFixture f;
    PeakSteps steps;
    // Two steps of the worker; the first is held while the pane pauses the cache.
    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 510 sine 440 vol 0.5");
    ASSERT_TRUE(f.open(path));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(PeakSteps::entered, stuckWaitMs()));
    PeakHandle* handle = f.page->pane->source->handle;
    ASSERT_NE(nullptr, handle);
    std::thread pauser([&] { handle->pause(); });
    ASSERT_TRUE(pumpUntil([&] { return handle->isPaused(); }));
    PeakSteps::holding = false;
    SetEvent(PeakSteps::going);
    pauser.join();
    ASSERT_FALSE(handle->isComplete());
    ASSERT_LT(f.page->pane->source->loadProgress(), 100);

    int pausedAtReset = -1;
    f.page->history.execute(new PauseProbe(f.page, &pausedAtReset));
    {
        std::lock_guard<std::mutex> held(PeakSteps::lock);
        PeakSteps::armed = true;
    }
    const std::string copy = f.dir.file("copy.wav");
    scriptedFileChoice() = copy;
    ASSERT_TRUE(f.saved(FileCommandSaveAs));
    ASSERT_STREQ(f.page->documentPath(), copy.c_str());
    EXPECT_EQ(1, pausedAtReset);
    ASSERT_TRUE(pumpUntil([&] { return !PeakSteps::taken().empty(); }));
    EXPECT_EQ(copy, PeakSteps::taken()[0]);
    PeakHandle* now = f.page->pane->source->handle;
    ASSERT_NE(nullptr, now);
    EXPECT_FALSE(now->isPaused());
    EXPECT_TRUE(pumpUntil([&] { return f.page->pane->source->loadProgress() == 100; }));
    EXPECT_EQ(0u, f.page->pane->suspension);
}

namespace {
struct ThrowingDone : EditorFileJob {
    bool perform(EditorWindow*) override { return true; }
    void done(EditorWindow*, bool) override { throw GException(); }
};
}  // namespace

// A file job's end that throws still resumes the pane it paused.
TEST(EditorSave, AFileJobWhoseEndThrowsResumesThePane) {
    FileFixture f;
    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 1 sine 440");
    ASSERT_TRUE(f.open(path));
    auto* job = new ThrowingDone;
    job->pause = ReadingPause(f.page->pane);
    ASSERT_TRUE(f.page->pane->source->handle->isPaused());
    ASSERT_TRUE(f.page->runJobInBackground(job));
    ASSERT_TRUE(f.finished());
    EXPECT_FALSE(f.page->pane->source->handle->isPaused());
    EXPECT_EQ(0u, f.page->pane->suspension);
}

TEST(EditorSave, RefusedTargetsWriteNothing) {
    FileFixture f;
    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 0.2 sine 440");
    std::string held = f.make("-r 8000 -c 1 -b 16", "synth 0.3 sine 880");
    const std::string heldBytes = readAll(held);
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.amplify(0, 100));
    EditorWindow* other = f.secondPage();
    other->loadDocument(held.c_str(), nullptr);
    ASSERT_TRUE(other->hasDocument);

    // A path another page holds.
    scriptedFileChoice() = held;
    f.command(FileCommandSaveAs);
    EXPECT_FALSE(f.page->job);
    EXPECT_TRUE(f.boxed(RavoText::EditorFileHeld, held.c_str()));
    EXPECT_TRUE(readAll(held) == heldBytes);

    // Another extension: the converter is offered, nothing is written. With unsaved changes the
    // question says that the converter reads the file as saved, and is asked even with its switch off.
    u8& warning = appSettings.Editor.switchToConverterWarning;
    const u8 keptWarning = warning;
    struct Case {
        bool modified;
        u8 warning;
        i32 answer;
        bool asked;
        size_t calls;
    } cases[] = {{true, 1, 7, true, 0}, {true, 1, 6, true, 1}, {true, 0, 7, true, 0},
                 {false, 1, 6, true, 1}, {false, 0, 7, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modified << c.warning << c.answer);
        if (!c.modified && f.page->modified) { ASSERT_TRUE(f.saved(FileCommandSave)); }
        ASSERT_EQ(f.page->modified, c.modified);
        boxes.clear();
        boxAnswer = c.answer;
        warning = c.warning;
        FileFixture::converterCalls.clear();
        std::string mp3 = f.dir.file("song.mp3");
        scriptedFileChoice() = mp3;
        f.command(FileCommandSaveAs);
        EXPECT_FALSE(f.page->job);
        const RavoText question = c.modified ? RavoText::FileSwitchToConverterUnsaved : RavoText::FileSwitchToConverter;
        EXPECT_EQ(f.boxed(question, mp3.c_str(), path.c_str()), c.asked);
        EXPECT_EQ(boxes.size(), c.asked ? 1u : 0u);
        EXPECT_FALSE(exists(mp3));
        ASSERT_EQ(FileFixture::converterCalls.size(), c.calls);
        if (c.calls) { EXPECT_EQ(FileFixture::converterCalls[0], path + " > " + mp3); }
        EXPECT_STREQ(f.page->documentPath(), path.c_str());
    }
    warning = keptWarning;
}

TEST(EditorBackup, BackupAndRestoreWithTheirQuestions) {
    FileFixture f;
    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 0.5 sine 440");
    const std::string original = readAll(path);
    const std::string backup = path + ".bak";
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.page->commandState(id("UNBACKUP_FILE")), 1);
    EXPECT_EQ(f.page->commandState(id("DELETE_BACKUP_FILE")), 1);
    ASSERT_TRUE(f.saved(id("BACKUP_FILE")));
    EXPECT_TRUE(readAll(backup) == original);
    EXPECT_TRUE(f.boxed(RavoText::FileBackupMade, backup.c_str(), path.c_str()));
    EXPECT_EQ(f.page->commandState(id("UNBACKUP_FILE")), 0);

    // A second backup asks before it overwrites; No keeps the old one.
    ASSERT_TRUE(f.amplify(0, 2000));
    ASSERT_TRUE(f.saved(FileCommandSave));
    boxAnswer = 7;
    f.command(id("BACKUP_FILE"));
    EXPECT_FALSE(f.page->job);
    EXPECT_TRUE(f.boxed(RavoText::FileBackupExists, backup.c_str()));
    EXPECT_TRUE(readAll(backup) == original);

    // Restoring over a modified document asks first; No changes nothing.
    ASSERT_TRUE(f.amplify(0, 100));
    boxes.clear();
    f.command(id("UNBACKUP_FILE"));
    EXPECT_TRUE(f.boxed(RavoText::FileDropChanges));
    EXPECT_TRUE(f.page->modified);
    EXPECT_FALSE(readAll(path) == original);
    // Yes, then OK to the overwrite: the file is let go, restored and opened again.
    boxAnswer = 6;
    boxAnswerFor = okToOverwrite(path);
    boxes.clear();
    ASSERT_TRUE(f.saved(id("UNBACKUP_FILE")));
    EXPECT_TRUE(f.boxed(RavoText::FileOverwrite, path.c_str()));
    EXPECT_TRUE(readAll(path) == original);
    ASSERT_TRUE(f.page->hasDocument);
    EXPECT_FALSE(f.page->modified);
    EXPECT_STREQ(f.page->documentPath(), path.c_str());
    EXPECT_TRUE(f.bytes() == fileSamples(path));
    EXPECT_TRUE(f.boxed(RavoText::FileBackupRestored, backup.c_str(), path.c_str()));

    // Deleting the backup disables the restore again.
    f.command(id("DELETE_BACKUP_FILE"));
    EXPECT_FALSE(exists(backup));
    EXPECT_EQ(f.page->commandState(id("UNBACKUP_FILE")), 1);
}


// BACKUP_FILE and UNBACKUP_FILE of a 10 MB sound, stopped in the middle of the copy or failing at
// its end: both files stay as they were (the old backup the user agreed to overwrite too), no
// temporary copy is left, and after a restore the page has its file open again.
TEST(EditorBackup, AStoppedOrFailedCopyLeavesBothFilesAsTheyWere) {
    FileFixture f;
    const std::string path = f.make("-r 44100 -c 2 -b 16", "synth 60 sine 440");
    const std::string backup = path + ".bak";
    ASSERT_TRUE(MoveFileA(f.make("-r 44100 -c 2 -b 16", "synth 50 sine 880").c_str(), backup.c_str()));
    const std::string sound = readAll(path), older = readAll(backup);
    ASSERT_GT(older.size(), 8u << 20);
    ASSERT_TRUE(f.open(path));
    boxAnswerFor = okToOverwrite(path);
    for (bool stopped : {true, false}) {
        for (const char* command : {"BACKUP_FILE", "UNBACKUP_FILE"}) {
            SCOPED_TRACE(std::string(command) + (stopped ? " stopped" : " failed"));
            StopPast stop(stopped ? 3u << 20 : ~0ull);
            RefusedReplace refused(!stopped);
            boxes.clear();
            ASSERT_TRUE(f.saved(id(command)));
            EXPECT_EQ(StopPast::stops, stopped ? 1 : 0);
            EXPECT_TRUE(f.boxed(std::string(command) == "BACKUP_FILE" ? RavoText::FileBackupExists : RavoText::FileOverwrite,
                                (std::string(command) == "BACKUP_FILE" ? backup : path).c_str()));
            EXPECT_FALSE(f.boxed(RavoText::FileBackupMade, backup.c_str(), path.c_str()));
            EXPECT_FALSE(f.boxed(RavoText::FileBackupRestored, backup.c_str(), path.c_str()));
            EXPECT_TRUE(readAll(path) == sound);
            EXPECT_TRUE(readAll(backup) == older);
            EXPECT_EQ(f.dir.list().size(), 2u);
            ASSERT_TRUE(pumpUntil([&] { return f.page->hasDocument; }));
            EXPECT_STREQ(f.page->documentPath(), path.c_str());
            EXPECT_TRUE(f.bytes() == fileSamples(path));
        }
    }
}

TEST(EditorFiles, DeleteAndRename) {
    FileFixture f;
    // Deleting a file that is already gone reports success.
    std::string gone = f.dir.file("gone.wav");
    scriptedFileChoice() = gone;
    f.command(id("DELETE_FILE"));
    EXPECT_TRUE(f.boxed(RavoText::FileDeleted, gone.c_str()));
    EXPECT_FALSE(f.boxed(RavoText::FileMissing, gone.c_str()));

    std::string path = f.make("-r 8000 -c 1 -b 16", "synth 0.2 sine 440");
    std::string held = f.make("-r 8000 -c 1 -b 16", "synth 0.2 sine 660");
    ASSERT_TRUE(f.open(path));
    EditorWindow* other = f.secondPage();
    other->loadDocument(held.c_str(), nullptr);

    // Renaming onto a file another page holds is refused.
    auto renameTo = [&](const std::string& name) {
        ModalScript script(TypeInputEditStrDialog, {[&](GDialog& d) {
            GEditLine* edit = static_cast<GInputEditStrDialog&>(d).edit;
            SetWindowTextA(edit->hwnd, name.c_str());
            ModalScript::post(d, 1);
        }});
        f.command(id("RENAME_FILE"));
    };
    renameTo("s2.wav");
    EXPECT_TRUE(f.boxed(RavoText::EditorFileHeld, held.c_str()));
    EXPECT_TRUE(exists(path));
    EXPECT_STREQ(f.page->documentPath(), path.c_str());
    // A free name: the file moves and the page shows it there.
    std::string renamed = f.dir.file("renamed.wav");
    renameTo("renamed.wav");
    EXPECT_FALSE(exists(path));
    ASSERT_TRUE(exists(renamed));
    EXPECT_STREQ(f.page->documentPath(), renamed.c_str());
    EXPECT_TRUE(f.page->hasDocument);

    // Delete with its backup; No to the question keeps the file.
    ASSERT_TRUE(f.saved(id("BACKUP_FILE")));
    boxAnswer = 7;
    f.command(id("DELETE_FILE"));
    EXPECT_TRUE(exists(renamed));
    EXPECT_TRUE(f.page->hasDocument);
    boxAnswer = 6;
    boxes.clear();
    f.command(id("DELETE_FILE"));
    EXPECT_FALSE(exists(renamed));
    EXPECT_FALSE(exists(renamed + ".bak"));
    EXPECT_FALSE(f.page->hasDocument);
    EXPECT_TRUE(f.boxed(RavoText::FileDeleteBackupToo, (renamed + ".bak").c_str()));
}

TEST(EditorFiles, PartNamesStayInTheChosenFolder) {
    struct Case {
        const char* folder;
        const char* name;
        u32 index;
        const char* path;
    } cases[] = {
        {"out", "", 0, "out\\unnamed.000.wav"},
        {"out", nullptr, 7, "out\\unnamed.007.wav"},
        {"out\\", "take", 2, "out\\take.002.wav"},
        {"out/", "take", 2, "out/take.002.wav"},
        {"out", "..\\x", 1, "out\\x.001.wav"},
        {"out", "../../evil", 1, "out\\evil.001.wav"},
        {"out", "C:\\win\\a", 3, "out\\Cwina.003.wav"},
        {"out", "con", 0, "out\\_con.000.wav"},
        {"out", "Lpt1.x", 0, "out\\_Lpt1.x.000.wav"},
        {"out", "..", 4, "out\\unnamed.004.wav"},
    };
    for (const Case& c : cases) EXPECT_STREQ(splitPartPath(c.folder, c.name, c.index).c_str(), c.path) << c.name;
    EXPECT_STREQ(backupNameOf("C:\\a\\song.wav").c_str(), "C:\\a\\song.wav.bak");
    EXPECT_STREQ(backupNameOf("C:\\a\\song.").c_str(), "C:\\a\\song.bak");
}

TEST(EditorFiles, ThreeBlocksBecomeThreeWaveFiles) {
    FileFixture f;
    // A RIFF file of three wave forms without names.
    std::string body = "ABCD";
    std::vector<std::string> samples;
    for (int i = 0; i < 3; ++i) {
        std::string one = readAll(f.make("-r 8000 -c 1 -b 16", "synth 0.1 sine " + std::to_string(300 + 200 * i)));
        samples.push_back(topChunk(one, "data").substr(8));
        body += chunk("LIST", "wave" + topChunk(one, "fmt ") + topChunk(one, "data"));
    }
    u32 n = (u32)body.size();
    std::string container = f.dir.file("three.riff");
    writeAll(container, "RIFF" + std::string(reinterpret_cast<const char*>(&n), 4) + body);

    RecordingHandler handler;
    GFile source(&handler);
    ASSERT_TRUE(fileOpen(source, container.c_str(), FileMode::Read));
    std::unique_ptr<RiffListBlock> root(readRiffFile(source, nullptr));
    ASSERT_TRUE(root);
    std::string out = f.dir.file("out");
    ASSERT_TRUE(createDirectory(out.c_str()));
    u32 parts = 0;
    for (u32 i = 0; i < root->childCount(); ++i) {
        auto* form = dynamic_cast<RiffListBlock*>(root->child(i));
        if (!form || !form->isWaveForm()) continue;
        ASSERT_TRUE(
            writeBlockAsWave(form, nullptr, {}, &source, splitPartPath(out.c_str(), "", parts).c_str(), nullptr, &handler));
        // The node keeps its own tags.
        EXPECT_EQ(form->id, ChunkId::List);
        ++parts;
    }
    fileClose(source);
    ASSERT_EQ(parts, 3u);
    for (u32 i = 0; i < 3; ++i) {
        std::string part = f.dir.file("out\\unnamed.00" + std::to_string(i) + ".wav");
        ASSERT_TRUE(exists(part)) << part;
        EXPECT_TRUE(soxSamples(f.dir, part) == samples[i]) << part;
    }
}

// A stream of another container (an Ogg link, an MPEG stream) is no RIFF form: it becomes the "data"
// chunk of a WAVE after a "fmt " chunk of its format record, each padded to an even size.
TEST(EditorFiles, AStreamBlockBecomesTheDataOfAWaveFile) {
    FileFixture f;
    const std::string bytes = "OggS" + std::string(4091, '\x5A');  // odd
    WAVEFORMATEX head = {0x674F, 2, 44100, 20000, 4, 16, 9};
    // cbSize 9: 27 bytes, odd
    const std::string record = std::string(reinterpret_cast<const char*>(&head), 18) + "abcdefghi";
    const std::string container = f.dir.file("chain.ogg");
    writeAll(container, "lead" + bytes + "tail");
    RecordingHandler handler;
    GFile source(&handler);
    ASSERT_TRUE(fileOpen(source, container.c_str(), FileMode::Read));
    BlockBase link(nullptr, fourCC("OggS"), 4, bytes.size());
    const StreamBytes range{4, bytes.size()};
    const std::string target = f.dir.file("chain.unnamed.wav");
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(record.data());
    ASSERT_TRUE(writeBlockAsWave(&link, format, range, &source, target.c_str(), nullptr, &handler));
    EXPECT_EQ(link.id, fourCC("OggS"));
    const std::string content = "WAVE" + chunk("fmt ", record) + chunk("data", bytes);
    EXPECT_TRUE(readAll(target) == chunk("RIFF", content));

    // A record the block cannot be written with: nothing is left at the target.
    ASSERT_TRUE(DeleteFileA(target.c_str()));
    EXPECT_FALSE(writeBlockAsWave(&link, nullptr, range, &source, target.c_str(), nullptr, &handler));
    EXPECT_FALSE(exists(target));
    fileClose(source);
}

TEST(EditorNewSound, ChosenFormatAndLengthOpenAgain) {
    FileFixture f;
    SoundFormatSettings keep = appSettings.Common.SoundFormat;
    SamplePeriod keepLength = appSettings.Editor.newFilePeriod;
    appSettings.Common.SoundFormat = {2, 2, 44100, 1};
    appSettings.Editor.newFilePeriod = {8000, 8000};
    std::string path = f.dir.file("new.wav");
    scriptedFileChoice() = path;
    ModalScript script(TypeFormatDialog, {[&](GDialog& d) {
        auto* panel = bodyPanel<NewSoundFormatPanel>(d);
        ASSERT_NE(panel, nullptr);
        clickBox(panel->oneTrack);
        clickBox(panel->ratePanel->boxes[2]);
        ModalScript::post(d, 1);
    }});
    f.command(FileCommandNew);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(script.runs, 1);
    ASSERT_TRUE(f.page->hasDocument);
    EXPECT_EQ(f.page->format.sampleRate, 22050u);
    EXPECT_EQ(f.page->format.trackCount(), 1u);
    // One second at 8000 Hz opens as 44100 frames at 44100 Hz; the new rate keeps the count.
    EXPECT_EQ(f.page->dataLength, 44100u * 2);
    ASSERT_TRUE(f.saved(FileCommandSave));
    EXPECT_EQ(soxInfo(f.dir, path, "-r"), "22050");
    EXPECT_EQ(soxInfo(f.dir, path, "-c"), "1");
    EXPECT_EQ(soxInfo(f.dir, path, "-s"), "44100");
    appSettings.Common.SoundFormat = keep;
    appSettings.Editor.newFilePeriod = keepLength;
}

TEST(EditorRateChange, ResamplesMapsTheSelectionAndUndoes) {
    FileFixture f;
    std::string path = f.make("-r 44100 -c 1 -b 16", "synth 0.5 sine 440");
    ASSERT_TRUE(f.open(path));
    const std::string original = f.bytes();
    struct Case {
        i32 pick;  // standard rate box, -1 keeps the rate
        u32 rate;
        u64 frames, selStart, selEnd;
    } cases[] = {{-1, 44100, 22050, 1000, 3000}, {2, 22050, 11025, 500, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        f.select(1000, 3000);
        ModalScript script(TypeRateDialog, {[&](GDialog& d) {
            SampleRatePanel* panel = bodyPanel<SampleRatePanel>(d);
            ASSERT_NE(panel, nullptr);
            if (c.pick >= 0) clickBox(panel->boxes[c.pick]);
            ModalScript::post(d, 1);
        }});
        f.command(EditorChangeRate);
        ASSERT_TRUE(f.finished());
        EXPECT_EQ(f.page->format.sampleRate, c.rate);
        EXPECT_EQ(f.page->pane->frameCount, c.frames);
        EXPECT_EQ(f.page->pane->selStart, c.selStart);
        EXPECT_EQ(f.page->pane->selEnd, c.selEnd);
        ASSERT_TRUE(f.page->history.canUndo());
        if (c.pick < 0) {
            EXPECT_TRUE(f.bytes() == original);
            f.command(EditorUndo);
        }
    }
    std::string copy = f.dir.file("half.wav");
    scriptedFileChoice() = copy;
    ASSERT_TRUE(f.saved(FileCommandSaveAs));
    EXPECT_EQ(soxInfo(f.dir, copy, "-r"), "22050");
    EXPECT_EQ(soxInfo(f.dir, copy, "-s"), "11025");
    EXPECT_EQ(mapFrameToRate(3, 44100, 22050), 1u);
    EXPECT_EQ(mapFrameToRate(1000000, 44100, 48000), 1088435u);
}

TEST(EditorRateChange, UndoGivesBackRateAndBytes) {
    struct Case {
        const char *format, *synth;
        i32 pick;          // standard rate box, -1 types the rate
        const char* typed;
        u32 oldRate, newRate, frameBytes;
    } cases[] = {
        {"-r 44100 -c 2 -b 16", "synth 0.3 sine 440", 0, "", 44100, 8000, 4},
        {"-r 8000 -c 1 -b 16", "synth 0.5 sine 440", -1, "16000", 8000, 16000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newRate);
        FileFixture f;
        ASSERT_TRUE(f.open(f.make(c.format, c.synth)));
        const std::string original = f.bytes();
        const u64 seconds1000 = (u64)original.size() / c.frameBytes * 1000 / c.oldRate;
        ModalScript script(TypeRateDialog, {[&](GDialog& d) {
            SampleRatePanel* panel = bodyPanel<SampleRatePanel>(d);
            ASSERT_NE(panel, nullptr);
            if (c.pick >= 0) {
                clickBox(panel->boxes[c.pick]);
            } else {
                clickBox(panel->other);
                SetWindowTextA(panel->edit->hwnd, c.typed);
            }
            ModalScript::post(d, 1);
        }});
        f.command(EditorChangeRate);
        ASSERT_TRUE(f.finished());
        ASSERT_EQ(f.page->format.sampleRate, c.newRate);
        EXPECT_EQ(f.page->format.bytesPerSecond, c.newRate * c.frameBytes);
        // The length in time stays.
        EXPECT_EQ(f.page->dataLength / c.frameBytes * 1000 / c.newRate, seconds1000);
        f.command(EditorUndo);
        EXPECT_EQ(f.page->format.sampleRate, c.oldRate);
        EXPECT_EQ(f.page->format.bytesPerSecond, c.oldRate * c.frameBytes);
        EXPECT_TRUE(f.bytes() == original);
        f.command(EditorRedo);
        EXPECT_EQ(f.page->format.sampleRate, c.newRate);
        EXPECT_EQ(f.page->pane->frameCount, f.page->dataLength / c.frameBytes);
    }
}

namespace {
// CHANGE_RATE answered with one of the dialog's standard rates; true when it ran once and finished.
bool changeRateByBox(FileFixture& f, int box) {
    ModalScript script(TypeRateDialog, {[&](GDialog& d) {
        SampleRatePanel* panel = bodyPanel<SampleRatePanel>(d);
        ASSERT_NE(panel, nullptr);
        clickBox(panel->boxes[box]);
        ModalScript::post(d, 1);
    }});
    f.command(EditorChangeRate);
    return f.finished() && script.runs == 1;
}
}  // namespace

// A surround WAVE keeps its own format block (speaker mask, valid bits) when saved at a new rate,
// with the rate and byte rate rewritten.
TEST(EditorRateChange, ASurroundWaveKeepsItsSpeakerMask) {
    FileFixture f;
    std::string path = f.make("-r 44100 -c 6 -b 16", "synth 0.2 sine 300");
    const std::string fmtBefore = topChunk(readAll(path), "fmt ");
    ASSERT_EQ(fmtBefore.size(), 8u + 40);
    ASSERT_EQ(le32(fmtBefore, 8 + 20), 0x3Fu) << "sox's mask of six channels";
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(changeRateByBox(f, 2));
    ASSERT_EQ(f.page->format.sampleRate, 22050u);
    ASSERT_TRUE(f.saved(FileCommandSave));
    std::string expected = fmtBefore;
    const u32 rate = 22050, bytesPerSecond = 22050 * 12;
    expected.replace(8 + 4, 4, reinterpret_cast<const char*>(&rate), 4);
    expected.replace(8 + 8, 4, reinterpret_cast<const char*>(&bytesPerSecond), 4);
    EXPECT_EQ(topChunk(readAll(path), "fmt "), expected);
    EXPECT_EQ(soxInfo(f.dir, path, "-r"), "22050");
    EXPECT_EQ(soxInfo(f.dir, path, "-c"), "6");
}

// The new rate is the whole sound's: CHANGE_RATE resamples every track whatever the selection, to
// the bytes it gives with both selected. PITCH_SCALE, on the same resampling, keeps to the selected
// track: an octave up keeps the length, and the other track keeps its samples.
TEST(EditorRateChange, EveryTrackTakesTheNewRatePitchScaleOnlyTheSelected) {
    FileFixture f;
    effectCommandHandler = runEffectCommand;
    AppSettings keep = appSettings;
    semitoneRatio(&appSettings.Editor.pitchData_pitch, 12.0, IntervalUnit::Semitones);
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 0.5 sine 440 sine 1000")));
    const std::string original = f.bytes();
    auto track = [](const std::string& bytes, u32 t) {
        std::string out;
        for (size_t at = t * 2; at + 2 <= bytes.size(); at += 4) out.append(bytes, at, 2);
        return out;
    };
    auto changeRate = [&](bool secondSelected) {
        if (!secondSelected) f.page->format.tracks[1].flags &= ~trackSelected;
        f.select(0, 0);
        EXPECT_TRUE(changeRateByBox(f, 2));
        f.page->format.tracks[1].flags |= trackSelected;
        return f.bytes();
    };
    const std::string both = changeRate(true);
    f.command(EditorUndo);
    ASSERT_TRUE(f.bytes() == original);
    const std::string one = changeRate(false);
    EXPECT_EQ(f.page->format.sampleRate, 22050u);
    EXPECT_EQ(f.page->pane->frameCount, 11025u);
    EXPECT_EQ(one.size(), 11025u * 4);
    EXPECT_TRUE(one == both);
    f.command(EditorUndo);
    EXPECT_EQ(f.page->format.sampleRate, 44100u);
    ASSERT_TRUE(f.bytes() == original);

    f.page->format.tracks[1].flags &= ~trackSelected;
    f.page->pane->selectAllPlain();
    ModalScript pitch(TypePitchDialog, {[](GDialog& d) { ModalScript::click(d, IDOK); }});
    f.command(id("PITCH_SCALE"));
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(pitch.runs, 1);
    const std::string scaled = f.bytes();
    EXPECT_EQ(scaled.size(), original.size());
    EXPECT_TRUE(track(scaled, 1) == track(original, 1));
    EXPECT_FALSE(track(scaled, 0) == track(original, 0));
    appSettings = keep;
}

TEST(EditorFiles, GotoMovesTheCursorToTheTypedTime) {
    FileFixture f;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 1 -b 16", "synth 2 sine 440")));
    struct Case {
        const char* typed;
        u32 end;
        u64 cursor;
    } cases[] = {{"0.500", 1, 4000}, {"1.250", 1, 10000}, {"0.100", 2, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ModalScript script(TypeDurationDialog, {[&](GDialog& d) {
            DigitField* field = bodyPanel<DigitField>(d);
            ASSERT_NE(field, nullptr);
            SetWindowTextA(field->time->edit->hwnd, c.typed);
            ModalScript::post(d, c.end);
        }});
        f.command(id("GOTO"));
        EXPECT_EQ(script.runs, 1);
        EXPECT_EQ(f.page->pane->cursor, c.cursor);
    }
}
