// The document placer with a fake page kind over real temporary files: writes heard by the other
// page of one file, failing writes that keep the document, Save As away from a held file, a file
// taken away from a modified page, commands while a job runs, SAVE_ALL and the ask-all walk, the
// command states, and a No held by a window's close until the page is edited again.
#include "gui/frame/file_placer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/gfile.h"
#include "gui/kernel/application.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/quit_hook.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"

namespace {
std::vector<std::string> boxes;
std::vector<i32> answers;  // taken in order; none left: 2
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    boxes.push_back(text);
    if (answers.empty()) return 2;
    i32 a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// A page whose document is the file's text.
class TextPage : public GFilePlacer {
public:
    explicit TextPage(GWindow* owner) : GFilePlacer(nullptr, owner, nullptr, nullptr, nullptr) {}
    bool openFile(const char* path, GBag& state) override {
        if (!GFilePlacer::openFile(path, state)) return false;
        if (!hasDocument) return true;
        GFile f;
        text.clear();
        if (fileOpen(f, path, FileMode::Read | FileFlag::Quiet)) {
            char buffer[256];
            i64 n = fileSize(f);
            if (n > 0 && n < 256 && fileRead(f, buffer, (u32)n)) text.assign(buffer, (size_t)n);
        }
        ++loads;
        return true;
    }
    void saveFile(GFile& file, u32) override { fileWriteText(file, text.c_str()); }
    void newDocument() override {
        GFilePlacer::newDocument();
        text.clear();
    }
    void edit(const char* newText) {
        text = newText;
        setModified(true);
    }
    std::string text;
    int loads = 0;
};

struct Fixture {
    TestApplication app;
    // Before the owner, whose end closes the pages' files: the folder outlives them.
    TempDir dir;
    GDialog owner{nullptr, nullptr};
    Fixture() {
        createTopLevelWindow(&owner, WS_POPUP, 0, "");
        boxes.clear();
        answers.clear();
        setMessageBoxSink(recordBox);
        dir.write("a.txt", "first");
    }
    ~Fixture() {
        setMessageBoxSink(nullptr);
        DestroyWindow(owner.hwnd);
    }
    std::string path(const char* name) { return dir.file(name); }
};

// Pumps the posted commands.
void settle() { pumpUntil([] { return false; }, 100); }
}  // namespace

TEST(FilePlacer, ASaveInOnePageReachesTheOtherPageOfTheFile) {
    Fixture f;
    TextPage a(&f.owner), b(&f.owner);
    std::string file = f.path("a.txt");
    a.loadDocument(file.c_str(), nullptr);
    b.loadDocument(file.c_str(), nullptr);
    ASSERT_EQ("first", b.text);
    EXPECT_STREQ("a.txt", a.firstCaption());

    // b clean: it reloads.
    a.edit("second");
    ASSERT_TRUE(a.onCommand(FileCommandSave, nullptr));
    EXPECT_EQ("second", f.dir.read("a.txt"));
    EXPECT_FALSE(a.modified);
    settle();
    EXPECT_EQ("second", b.text);
    EXPECT_TRUE(boxes.empty());

    // b modified, answer 6: b writes its own version, no reload.
    b.edit("b's");
    a.edit("a's");
    answers = {6};
    a.onCommand(FileCommandSave, nullptr);
    settle();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("a.txt"));
    EXPECT_EQ("b's", f.dir.read("a.txt"));
    EXPECT_FALSE(b.modified);
    // ... which a hears and reloads.
    settle();
    EXPECT_EQ("b's", a.text);

    // Answer 7: b drops its edits and reloads.
    boxes.clear();
    b.edit("lost");
    a.edit("third");
    answers = {7};
    a.onCommand(FileCommandSave, nullptr);
    settle();
    EXPECT_EQ(1u, boxes.size());
    EXPECT_EQ("third", b.text);
    EXPECT_FALSE(b.modified);
    EXPECT_EQ("third", f.dir.read("a.txt"));

    // Saving without changes writes nothing: the other page hears nothing.
    int loads = b.loads;
    boxes.clear();
    a.onCommand(FileCommandSave, nullptr);
    settle();
    EXPECT_EQ(loads, b.loads);
    EXPECT_TRUE(boxes.empty());
}

TEST(FilePlacer, AFailedWriteKeepsTheDocumentAndItsFlag) {
    Fixture f;
    TextPage a(&f.owner);
    std::string file = f.path("a.txt");
    a.loadDocument(file.c_str(), nullptr);
    f.dir.write("locked.txt", "old");
    std::string locked = f.path("locked.txt");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    std::string missing = f.path("no\\such\\folder.txt");
    for (const std::string& target : {locked, missing}) {
        SCOPED_TRACE(target);
        a.errorHandler.lastCode = 0;
        a.edit("edited");
        // The error goes to the error box queue, then the handler throws.
        EXPECT_THROW(a.saveDocument(target.c_str(), SaveAs), GException);
        EXPECT_NE(0, a.errorHandler.lastCode);
        EXPECT_TRUE(a.modified);
        EXPECT_TRUE(a.hasDocument);
        EXPECT_EQ("edited", a.text);
        EXPECT_STREQ(file.c_str(), a.documentPath());
    }
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("old", f.dir.read("locked.txt"));
    EXPECT_EQ("first", f.dir.read("a.txt"));
}

TEST(FilePlacer, SaveAsAwayFromAHeldFileTellsItsHoldersNothing) {
    Fixture f;
    TextPage a(&f.owner), b(&f.owner);
    std::string file = f.path("a.txt"), other = f.path("b.txt");
    a.loadDocument(file.c_str(), nullptr);
    b.loadDocument(file.c_str(), nullptr);
    b.edit("b's");
    a.edit("moved");
    a.saveDocument(other.c_str(), SaveAs);
    settle();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(b.modified);
    EXPECT_EQ("b's", b.text);
    EXPECT_EQ("moved", f.dir.read("b.txt"));
    EXPECT_TRUE(isPageFile(&a, other.c_str()));
    EXPECT_FALSE(isPageFile(&a, file.c_str()));
    EXPECT_EQ(&b, findWindowForFile(0, file.c_str()));
    EXPECT_EQ(&a, findWindowForFile(0, other.c_str()));
}

TEST(FilePlacer, AFileTakenFromAModifiedPageAsksFirst) {
    Fixture f;
    TextPage a(&f.owner);
    std::string file = f.path("a.txt");
    a.loadDocument(file.c_str(), nullptr);
    a.edit("precious");
    answers = {2};
    EXPECT_TRUE(a.onCommand(FileCommandGone, nullptr));
    EXPECT_EQ(1u, boxes.size());
    EXPECT_TRUE(a.modified);
    EXPECT_EQ("precious", a.text);
    answers = {7};
    a.onCommand(FileCommandGone, nullptr);
    EXPECT_FALSE(a.hasDocument);
    EXPECT_EQ("", a.text);
    // A clean page closes without a word.
    a.loadDocument(file.c_str(), nullptr);
    boxes.clear();
    a.onCommand(FileCommandGone, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(a.hasDocument);
}

TEST(FilePlacer, CommandStatesAndARunningJob) {
    Fixture f;
    TextPage a(&f.owner);
    struct Case {
        u32 command;
        i32 empty, open;
    };
    const Case cases[] = {{FileCommandOpen, 0, 0},  {FileCommandReload, 1, 0}, {FileCommandRefresh, 2, 2},
                          {FileCommandClose, 1, 0}, {FileCommandSave, 1, 0},   {FileCommandSaveAs, 1, 0},
                          {FileCommandSaveAll, 0, 0}, {FileCommandPick, 1, 1}, {FileCommandNew, 0, 0},
                          {FileCommandChanged, 0, 0}, {FileCommandGone, 0, 0}, {5000, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.empty, a.commandState(c.command)) << c.command;
    std::string file = f.path("a.txt");
    a.loadDocument(file.c_str(), nullptr);
    for (const Case& c : cases) EXPECT_EQ(c.open, a.commandState(c.command)) << c.command;

    // While a job runs: nothing handled; closing answers 2 and stops the job unless it saves.
    a.edit("x");
    for (u32 action : {0u, 108u, 110u, 112u}) {
        PlacerJob job;
        job.action = action;
        a.job = &job;
        EXPECT_FALSE(a.onCommand(FileCommandClose, nullptr));
        EXPECT_EQ(CommandDisabled, a.commandState(FileCommandOpen));
        EXPECT_EQ(2, a.queryClose());
        EXPECT_EQ(action < 108 || action > 110, job.stopRequested.load()) << action;
        a.job = nullptr;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(a.hasDocument);
}

TEST(FilePlacer, SaveAllStopsAtTheFirstFailureAndAskAllAtCancel) {
    Fixture f;
    f.dir.write("b.txt", "b");
    f.dir.write("c.txt", "c");
    {
        TextPage a(&f.owner), b(&f.owner), c(&f.owner);
        a.loadDocument(f.path("a.txt").c_str(), nullptr);
        b.loadDocument(f.path("b.txt").c_str(), nullptr);
        c.loadDocument(f.path("c.txt").c_str(), nullptr);
        saveAllDocuments(&f.owner);
        EXPECT_EQ(std::vector<std::string>{guiText(GuiText::FilesNoneToSave)}, boxes);
        a.edit("A");
        b.edit("B");
        c.edit("C");
        SetFileAttributesA(f.path("b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        boxes.clear();
        saveAllDocuments(&f.owner);
        SetFileAttributesA(f.path("b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ("A", f.dir.read("a.txt"));
        EXPECT_EQ("b", f.dir.read("b.txt"));
        EXPECT_EQ("c", f.dir.read("c.txt"));  // not reached
        ASSERT_EQ(1u, boxes.size());  // the page's (the write's own error is queued)
        EXPECT_NE(std::string::npos, boxes[0].find("b.txt"));
        EXPECT_TRUE(c.modified);

        // Asking all closes nothing: b answered No keeps its changes, c's Cancel ends the walk.
        boxes.clear();
        answers = {7, 2};
        EXPECT_FALSE(askSaveAllDocuments());
        EXPECT_EQ(2u, boxes.size());
        EXPECT_TRUE(b.modified);
        EXPECT_TRUE(c.modified);
        // So the next walk asks both again.
        boxes.clear();
        answers = {7, 7};
        EXPECT_TRUE(askSaveAllDocuments());
        EXPECT_EQ(2u, boxes.size());
        EXPECT_TRUE(b.modified);
        EXPECT_TRUE(c.modified);
        EXPECT_EQ("b", f.dir.read("b.txt"));
    }
}

// A No in a window's close or the quit is held: the page stays modified with its text and is not
// asked again. Another window's cancelled close leaves it held; a cancelled quit drops it, and the
// page is asked again.
TEST(FilePlacer, ANoToAWindowsCloseWaitsForTheClose) {
    Fixture f;
    f.dir.write("b.txt", "b");
    TextPage a(&f.owner), b(&f.owner);
    a.loadDocument(f.path("a.txt").c_str(), nullptr);
    b.loadDocument(f.path("b.txt").c_str(), nullptr);
    a.edit("edited");
    b.edit("B");
    answers = {7};
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(1u, boxes.size());
    EXPECT_TRUE(a.modified);
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(1u, boxes.size());

    answers = {2};
    EXPECT_EQ(1, askPagesToClose(&b));
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(2u, boxes.size());

    f.app.app.quitting = true;
    answers = {2};
    EXPECT_EQ(1, askPagesToClose(&b));
    f.app.app.quitting = false;
    answers = {2};
    EXPECT_EQ(1, askPagesToClose(&a));
    EXPECT_EQ(4u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[3].find("a.txt"));
    EXPECT_TRUE(a.modified);
    EXPECT_EQ("edited", a.text);
    EXPECT_EQ("first", f.dir.read("a.txt"));

    // While a modal run holds off a quit, a window's close waits without a question.
    {
        QuitHold hold;
        EXPECT_EQ(2, askPagesToClose(&a));
    }
    EXPECT_EQ(4u, boxes.size());
}

// A name that cannot be opened (missing, a folder, a file held without sharing, a name the system
// refuses), loaded or reloaded into a page, is said in one box naming it; nothing is thrown, the
// page stays without a document, and another page's edit stays as it was.
TEST(FilePlacer, ANameThatCannotBeOpenedIsSaidAndThePageStaysEmpty) {
    Fixture f;
    TextPage edited(&f.owner);
    edited.loadDocument(f.path("a.txt").c_str(), nullptr);
    edited.edit("kept");
    f.dir.write("held.txt", "held");
    f.dir.write("gone.txt", "gone");
    CreateDirectoryA(f.path("folder").c_str(), nullptr);
    struct Held {
        HANDLE h;
        ~Held() { CloseHandle(h); }
    } held{CreateFileA(f.path("held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_NE(INVALID_HANDLE_VALUE, held.h);
    // The handler's boxes through the toolkit's box, which the fixture records.
    installToolkitHooks();
    struct Case {
        const char* name;
        bool reload;  // opened first, then gone and reloaded
    };
    const Case cases[] = {{"missing.txt", false}, {"folder", false}, {"held.txt", false}, {"what?.txt", false},
                          {"gone.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = f.path(c.name);
        TextPage page(&f.owner);
        const size_t before = boxes.size();
        if (c.reload) {
            page.loadDocument(name.c_str(), nullptr);
            ASSERT_TRUE(page.hasDocument);
            // Deleted once the reload has let the file go, before it opens it again.
            static std::string gone;
            gone = name;
            OpenFileRegistry::openRecordStream = [](GFile& stream) {
                DeleteFileA(gone.c_str());
                return fileOpenDescriptor(stream);
            };
            EXPECT_NO_THROW(page.onCommand(FileCommandReload, nullptr));
            OpenFileRegistry::openRecordStream = fileOpenDescriptor;
        } else {
            EXPECT_NO_THROW(page.loadDocument(name.c_str(), nullptr));
        }
        settle();
        EXPECT_FALSE(page.hasDocument);
        EXPECT_EQ(nullptr, page.documentPath());
        ASSERT_EQ(before + 1, boxes.size());
        EXPECT_NE(std::string::npos, boxes.back().find(c.name)) << boxes.back();
    }
    EXPECT_TRUE(edited.modified);
    EXPECT_EQ("kept", edited.text);
}

// A page edited after its held No (while the close waits for another page's save) is asked again:
// its edit does not go unasked when the close goes ahead.
TEST(FilePlacer, AnEditAfterAHeldNoIsAskedAboutAgain) {
    Fixture f;
    TextPage a(&f.owner);
    a.loadDocument(f.path("a.txt").c_str(), nullptr);
    a.edit("edited");
    answers = {7};
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(1u, boxes.size());

    a.edit("edited again");
    answers = {2};
    EXPECT_EQ(1, askPagesToClose(&a));
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[1].find("a.txt"));
    EXPECT_TRUE(a.modified);
    EXPECT_EQ("edited again", a.text);

    // Asked once more after the next edit, its No held again.
    answers = {7};
    EXPECT_EQ(0, askPagesToClose(&a));
    a.edit("last");
    answers = {7};
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(0, askPagesToClose(&a));
    EXPECT_EQ(4u, boxes.size());
    EXPECT_TRUE(a.modified);
    EXPECT_EQ("first", f.dir.read("a.txt"));
}
