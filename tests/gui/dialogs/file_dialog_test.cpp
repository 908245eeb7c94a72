// File dialogs: the object's names, folders and filters; runFileDialog over a replaced system call
// (retries, error codes, the filter extension, multi-selection, the question boxes) and once per mode
// over the real system dialog, ended by a hook that fills the name and presses OK or Cancel.
#include "gui/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "core/wide_text.h"
#include "gui/kernel/message_box.h"
#include "tests/gui/dialogs/real_file_dialog.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"

namespace {
// Texts and patterns alternate between the bars. Filter indexes count from 1: 1 is the sounds with
// two extensions, 2 the texts, 3 every file. The pointer is a variable because GFileDialog takes
// its address.
char* g_filter = const_cast<char*>("Sounds (*.wav)|*.wav;*.wave|Texts (*.txt)|*.txt|All files (*.*)|*.*");

std::string names(const GFileDialog& d) {
    GString out;
    d.getFileNames(out);
    return out.c_str();
}

// The replaced system call: each call takes the next step.
struct FakeCall {
    DWORD error = 0;  // 0 with ok: confirmed
    bool ok = true;
    std::wstring buffer;  // written into the name buffer (zeros kept)
    // Index of the first character of the file name within the buffer, as the system reports it in
    // nFileOffset.
    WORD offset = 0;
    // 0 leaves the index the dialog was called with.
    DWORD filterIndex = 0;
};
std::vector<FakeCall> g_calls;
std::vector<std::wstring> g_seenNames;
std::vector<DWORD> g_seenFlags;
DWORD g_lastError = 0;

// Records the name and flags as they come in, so a test can see what each retry passed. With no
// step left it answers as a cancel, FALSE with error 0, which also ends a run that keeps coming
// back.
BOOL WINAPI fakeCall(OPENFILENAMEW* w) {
    g_seenNames.push_back(w->lpstrFile);
    g_seenFlags.push_back(w->Flags);
    if (g_calls.empty()) {
        g_lastError = 0;
        return FALSE;
    }
    FakeCall call = g_calls.front();
    g_calls.erase(g_calls.begin());
    g_lastError = call.error;
    if (!call.ok) return FALSE;
    // The count includes the terminator. A list that already ends in a zero therefore gets the
    // second zero that closes a multiple selection.
    memcpy(w->lpstrFile, call.buffer.data(), (call.buffer.size() + 1) * sizeof(wchar_t));
    w->nFileOffset = call.offset;
    if (call.filterIndex) w->nFilterIndex = call.filterIndex;
    return TRUE;
}
DWORD WINAPI fakeError() { return g_lastError; }

std::vector<std::string> g_boxes;
// The answer given to every box: 6 is IDYES, 7 is IDNO.
i32 g_answer = 6;
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    g_boxes.push_back(text);
    return g_answer;
}

// Replaces the system calls and the message box for one scope. The destructor puts them back even
// when a failed ASSERT leaves the test early.
struct FakeSystem {
    TestApplication app;
    FakeSystem() {
        fileDialogSystem = {fakeCall, fakeCall, fakeError};
        setMessageBoxSink(recordBox);
        g_calls.clear();
        g_seenNames.clear();
        g_seenFlags.clear();
        g_boxes.clear();
        g_answer = 6;
    }
    ~FakeSystem() {
        fileDialogSystem = fileDialogSystemDefaults;
        setMessageBoxSink(nullptr);
    }
};

FakeCall confirm(const std::wstring& buffer, WORD offset, DWORD filterIndex = 0) {
    return FakeCall{0, true, buffer, offset, filterIndex};
}
FakeCall failure(DWORD code) { return FakeCall{code, false, L"", 0, 0}; }
}  // namespace

TEST(FileDialog, NamesFoldersAndFiltersOfTheObject) {
    TempDir dir;
    dir.write("a.wav", "x");
    GFileDialog d(&g_filter, "wav", "$t");
    // Compares the structure's size only where pointers have 4 bytes; with 8-byte pointers it
    // compares 88 with itself.
    EXPECT_EQ(88u, sizeof(void*) == 4 ? d.ofn.lStructSize : 88u);
    EXPECT_EQ(FileNameChars, d.ofn.nMaxFile);
    EXPECT_STREQ(tempFolder().c_str(), d.folderText.c_str());

    d.setPath(dir.file("b.txt").c_str());
    EXPECT_EQ(dir.path(), d.folderText.c_str());
    EXPECT_EQ("b.txt", names(d));
    // The filter follows the extension of the path: .txt is in the second pair.
    EXPECT_EQ(2u, d.ofn.nFilterIndex);
    d.setPath(dir.file("c.mp3").c_str());
    EXPECT_EQ(3u, d.ofn.nFilterIndex);  // "*.*"
    // A path that is an existing folder leaves no name behind.
    d.setPath(dir.path().c_str());
    EXPECT_EQ("", names(d));

    // A list of names: one byte in, zeros between, offsets recorded; the folder from the text.
    d.setFileNames((dir.path() + "\\x.wav;y.wav").c_str());
    EXPECT_EQ(MultiNameChars, d.ofn.nMaxFile);
    // The buffer starts with a zero, so read as a plain string it is empty. x.wav stands at 1 to 5
    // and its zero at 6, which puts y.wav at 7.
    EXPECT_EQ(0, d.nameBuffer[0]);
    ASSERT_EQ(2u, d.nameOffsets.count);
    EXPECT_EQ(1u, d.nameOffsets.data[0]);
    EXPECT_STREQ("y.wav", d.nameBuffer + d.nameOffsets.data[1]);
    EXPECT_EQ(dir.path() + "\\x.wav;y.wav", names(d));
    d.setFolder("C:\\");
    EXPECT_EQ("C:\\x.wav;y.wav", names(d));  // a drive root is written once
    // One overlong name leaves no offset recorded, not a shortened name.
    d.setFileNames(std::string(70000, 'n').c_str());
    EXPECT_EQ(0u, d.nameOffsets.count);

    // Clearing goes back to the size for a single name but keeps the folder.
    d.clear();
    EXPECT_EQ(FileNameChars, d.ofn.nMaxFile);
    EXPECT_STREQ("C:\\", d.folderText.c_str());
    // A request for 10 characters does not shrink the buffer: the size stays at FileNameChars.
    d.setNameBuffer(10, "abc");
    EXPECT_EQ(FileNameChars, d.ofn.nMaxFile);
    EXPECT_STREQ("abc", d.nameBuffer);
}

// Under filter 1 both .wav and .wave are accepted in either case, so song.WAVE stays, while
// song.txt loses its extension to the first one listed. Filter 3 takes any name and 0 selects no
// filter, so both leave the name alone. The dot in a.b belongs to the folder, so song there still
// gets .wav.
TEST(FileDialog, FilterExtensionTable) {
    struct Case {
        u32 filter;
        const char* name;
        const char* expected;
    } cases[] = {
        {1, "C:\\a\\song", "C:\\a\\song.wav"},   {1, "C:\\a\\song.txt", "C:\\a\\song.wav"},
        {1, "C:\\a\\song.WAVE", "C:\\a\\song.WAVE"}, {2, "C:\\a\\song.wav", "C:\\a\\song.txt"},
        {3, "C:\\a\\song", "C:\\a\\song"},      {0, "C:\\a\\song", "C:\\a\\song"},
        {1, "C:\\a.b\\song", "C:\\a.b\\song.wav"},
    };
    GFileDialog d(&g_filter, "wav", nullptr);
    for (const Case& c : cases) {
        d.ofn.nFilterIndex = c.filter;
        strcpy(d.nameBuffer, c.name);
        d.applyFilterExtension();
        EXPECT_STREQ(c.expected, d.nameBuffer) << c.name << " filter " << c.filter;
    }
}

TEST(FileDialog, RunOverTheReplacedCallRetriesAndReports) {
    FakeSystem fake;
    TempDir dir;
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    // Too small a buffer and a bad name come back; the bad name empties the buffer first.
    strcpy(d.nameBuffer, "old");
    std::wstring chosen = toWide(dir.file("new.wav").c_str()).c_str();
    // The name begins after the folder and one backslash, hence the length plus 1.
    g_calls = {failure(0x3003), failure(0x3002), confirm(chosen, (WORD)dir.path().size() + 1, 1)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileOpenOne));
    ASSERT_EQ(3u, g_seenNames.size());
    // The second call still sees the old name after 0x3003; the third sees an empty one after
    // 0x3002.
    EXPECT_EQ(L"old", g_seenNames[1]);
    EXPECT_EQ(L"", g_seenNames[2]);
    // These are OFN_LONGNAMES, OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST and OFN_HIDEREADONLY. The mask
    // leaves bit 0x100000 and everything above 0x200000 out of the comparison.
    EXPECT_EQ(0x201804u, g_seenFlags[0] & 0x2FFFFF);
    EXPECT_EQ(dir.file("new.wav"), d.nameBuffer);
    EXPECT_EQ(dir.path(), d.folderText.c_str());
    EXPECT_TRUE(g_boxes.empty());

    // Other codes show the box with the code's text and end; 0 is a cancel.
    struct Code {
        DWORD code;
        const char* text;
    } codes[] = {{0xFFFF, "could not be created"}, {1, "wrong size"}, {0x1234, "Unknown error"}};
    for (const Code& c : codes) {
        g_boxes.clear();
        g_calls = {failure(c.code)};
        EXPECT_FALSE(runFileDialog(&d, 0, nullptr, FileOpenOne));
        ASSERT_EQ(1u, g_boxes.size());
        EXPECT_NE(std::string::npos, g_boxes[0].find(c.text)) << g_boxes[0];
        char hex[16];
        // The box must also give the code itself in hexadecimal, for example 0x1234, so that an
        // unknown error can be told apart.
        sprintf(hex, "0x%X", (unsigned)c.code);
        EXPECT_NE(std::string::npos, g_boxes[0].find(hex)) << g_boxes[0];
    }
    g_boxes.clear();
    g_calls = {failure(0)};
    EXPECT_FALSE(runFileDialog(&d, 0, nullptr, FileOpenOne));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(dir.file("new.wav"), d.nameBuffer);  // a cancel keeps names and folder
}

TEST(FileDialog, RunAppendsTheFilterExtensionAndTakesSeveralNames) {
    FakeSystem fake;
    TempDir dir;
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    WORD offset = (WORD)dir.path().size() + 1;
    std::wstring folder = toWide(dir.path().c_str()).c_str();
    g_calls = {confirm(folder + L"\\take", offset, 1)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileSave));
    EXPECT_EQ(dir.file("take.wav"), d.nameBuffer);
    // The same name under the filter for all files stays without an extension.
    g_calls = {confirm(folder + L"\\take", offset, 3)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileSave));
    EXPECT_EQ(dir.file("take"), d.nameBuffer);

    // Several names: the folder, then a name per offset.
    std::wstring many = folder + L'\0' + L"a.wav" + L'\0' + L"b.wav" + L'\0';
    g_calls = {confirm(many, offset)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileOpenMany));
    // Differs from the flags for one file by 0x80200, which is OFN_EXPLORER and
    // OFN_ALLOWMULTISELECT.
    EXPECT_EQ(0x281A04u, g_seenFlags.back() & 0x2FFFFF);
    EXPECT_EQ(MultiNameChars, d.ofn.nMaxFile);
    EXPECT_EQ(dir.path() + "\\a.wav;b.wav", names(d));
    GString second;
    // The index counts from 0, so 1 is the second name.
    d.chosenPath(1, second);
    EXPECT_EQ(dir.file("b.wav"), second.c_str());
    // One name in multi mode is one path.
    g_calls = {confirm(folder + L"\\c.wav", offset)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileOpenMany));
    EXPECT_EQ(1u, d.chosenCount());
    EXPECT_EQ(dir.file("c.wav"), names(d));
}

TEST(FileDialog, OwnOverwriteQuestionAndFolderCreation) {
    FakeSystem fake;
    TempDir dir;
    dir.write("there.wav", "x");
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    // Takes the question away from the system dialog: its overwrite flag must be absent and the
    // box comes from runFileDialog.
    d.noOverwritePrompt = 1;
    WORD offset = (WORD)dir.path().size() + 1;
    std::wstring folder = toWide(dir.path().c_str()).c_str();
    g_answer = 7;  // No: the dialog comes back
    // Both confirmations are refused with No, which gives two boxes; the third call finds the
    // queue empty and cancels, so three calls are seen.
    g_calls = {confirm(folder + L"\\there.wav", offset, 1), confirm(folder + L"\\there.wav", offset, 1)};
    EXPECT_FALSE(runFileDialog(&d, 0, nullptr, FileSave));  // the third call cancels
    EXPECT_EQ(3u, g_seenNames.size());
    EXPECT_EQ(2u, g_boxes.size());
    EXPECT_EQ(0u, g_seenFlags[0] & OFN_OVERWRITEPROMPT);
    g_answer = 6;
    g_calls = {confirm(folder + L"\\there.wav", offset, 1)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileSave));

    // Mode 3 offers to create a missing folder; mode 4 refuses it.
    g_boxes.clear();
    // The answer is still 6, so the question about the missing folder is met with Yes and the
    // folder is made.
    g_calls = {confirm(folder + L"\\made", 0)};
    EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FolderCreate));
    EXPECT_TRUE(pathIsDirectory(dir.file("made").c_str()));
    EXPECT_EQ(dir.file("made"), d.folderText.c_str());
    EXPECT_EQ(1u, g_boxes.size());
    g_boxes.clear();
    g_calls = {confirm(folder + L"\\missing", 0)};
    // The refused folder brings the dialog back, and the empty queue then cancels it. The one box
    // is the refusal.
    EXPECT_FALSE(runFileDialog(&d, 0, nullptr, FolderExisting));
    EXPECT_EQ(1u, g_boxes.size());
    EXPECT_FALSE(pathIsDirectory(dir.file("missing").c_str()));
}

TEST(FileDialog, WorkerCallRunsOnTheInterfaceThread) {
    FakeSystem fake;
    TempDir dir;
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    std::wstring folder = toWide(dir.path().c_str()).c_str();
    g_calls = {confirm(folder + L"\\w.wav", (WORD)dir.path().size() + 1, 1)};
    bool result = false, done = false;
    std::thread worker([&] {
        result = runFileDialog(&d, 0, nullptr, FileOpenOne);
        done = true;
    });
    // The main thread has to keep pumping messages while the worker waits for it; joining first
    // would leave both waiting for each other.
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(dir.file("w.wav"), d.nameBuffer);
}

// The real system dialogs: tests/gui/dialogs/real_file_dialog.h.

TEST(FileDialogReal, OneRunPerMode) {
    char before[MAX_PATH] = {}, after[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    TempDir dir;
    dir.write("one.wav", "x");
    dir.write("two.wav", "x");
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    {
        RealDialog real;
        real.ender.name = L"one.wav";
        EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileOpenOne));
        EXPECT_EQ(dir.file("one.wav"), d.nameBuffer);
    }
    {
        RealDialog real;
        // Several names are typed into the system dialog in quotes with spaces between them.
        real.ender.name = L"\"one.wav\" \"two.wav\"";
        EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileOpenMany));
        EXPECT_EQ(dir.path() + "\\one.wav;two.wav", names(d));
    }
    {
        RealDialog real;
        real.ender.name = L"fresh";
        // Drops the names left by the run before. Filter 1 is then set by hand, so that the bare
        // name fresh receives .wav.
        d.clear();
        d.ofn.nFilterIndex = 1;
        EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FileSave));
        EXPECT_EQ(dir.file("fresh.wav"), d.nameBuffer);
    }
    {
        RealDialog real;
        real.ender.ok = false;
        EXPECT_FALSE(runFileDialog(&d, 0, nullptr, FileSave));
        EXPECT_EQ(dir.path(), d.folderText.c_str());
    }
    {
        RealDialog real;
        // No name is filled in, so OK takes the folder shown; the result is in folderText and the
        // name buffer stays empty.
        EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FolderExisting));
        EXPECT_TRUE(real.ender.typeHidden);
        EXPECT_EQ(dir.path(), d.folderText.c_str());
        EXPECT_STREQ("", d.nameBuffer);
    }
    {
        RealDialog real;
        real.ender.name = L"sub";
        // Only the message box is replaced here, since the system dialog is the real one; the
        // recorded answer 6 lets the folder be created.
        setMessageBoxSink(recordBox);
        g_answer = 6;
        EXPECT_TRUE(runFileDialog(&d, 0, nullptr, FolderCreate));
        setMessageBoxSink(nullptr);
        EXPECT_TRUE(pathIsDirectory(dir.file("sub").c_str()));
        EXPECT_EQ(dir.file("sub"), d.folderText.c_str());
    }
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);  // the dialogs leave the process's directory alone
}

// The folder box as Split File runs it (the document's name proposed in its folder), a name typed
// over the proposal and OK clicked, with the process's directory elsewhere: a full path names that
// folder, a relative one is taken in the folder shown. A missing folder is offered for creation
// under the path it resolves to, or (a box for existing folders) refused: the box comes back in the
// folder it showed, where it is cancelled.
TEST(FileDialogReal, FolderBoxTakesTypedNamesAsPaths) {
    TempDir dir, elsewhere;
    // The parent snd comes before snd\kept, which could not be created without it.
    for (const char* folder : {"snd", "other", "snd\\kept"}) ASSERT_TRUE(createDirectory(dir.file(folder).c_str()));
    // Declared after the temporary folders and therefore destroyed before them: Windows does not
    // remove a directory that is still the current one of a process.
    struct CurrentFolder {
        wchar_t before[MAX_PATH] = {};
        CurrentFolder() { GetCurrentDirectoryW(MAX_PATH, before); }
        ~CurrentFolder() { SetCurrentDirectoryW(before); }
    } current;
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().c_str()));
    std::string forwardSlashes = dir.file("other");
    std::replace(forwardSlashes.begin(), forwardSlashes.end(), '\\', '/');
    struct Case {
        const char* what;
        i32 mode;
        std::string typed, chosen;  // chosen "": none
        const char* box;            // the one box shown, null: none
    } cases[] = {
        {"full path of another folder", FolderCreate, dir.file("other"), dir.file("other"), nullptr},
        {"full path of a missing folder", FolderCreate, dir.file("made"), dir.file("made"), "The folder %s does not"},
        {"relative name of a missing folder", FolderCreate, "split", dir.file("snd\\split"), "The folder %s does not"},
        {"relative name of a folder there", FolderExisting, "kept", dir.file("snd\\kept"), nullptr},
        {"relative path up", FolderExisting, "..\\other", dir.file("other"), nullptr},
        {"full path with forward slashes", FolderExisting, forwardSlashes, dir.file("other"), nullptr},
        {"relative name of a missing folder refused", FolderExisting, "gone", "", "The folder %s does not"},
    };
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Done for each case, because the run before may have moved the dialog to another folder.
        // It sets the folder to snd and proposes the name song.
        d.setPath(dir.file("snd\\song").c_str());
        RealDialog real;
        real.ender.name = toWide(c.typed.c_str()).c_str();
        real.ender.byKeys = true;
        real.ender.again = true;
        setMessageBoxSink(recordBox);
        g_boxes.clear();
        g_answer = 6;
        const bool chosen = runFileDialog(&d, 0, nullptr, c.mode);
        setMessageBoxSink(nullptr);
        EXPECT_EQ(chosen, !c.chosen.empty());
        // A refused name brings the box back once, so the hook runs twice; an accepted one ends it
        // on the first run.
        EXPECT_EQ(real.ender.runs, c.chosen.empty() ? 2 : 1);
        for (const std::wstring& shown : real.ender.folders) EXPECT_TRUE(shown == toWide(dir.file("snd").c_str()).c_str());
        if (chosen) {
            EXPECT_EQ(c.chosen, d.folderText.c_str());
            EXPECT_TRUE(pathIsDirectory(c.chosen.c_str()));
        }
        EXPECT_EQ(g_boxes.size(), c.box ? 1u : 0u);
        if (c.box && !g_boxes.empty()) {
            GString box;
            // For a refused name the box must show the path it resolves to in the folder shown,
            // here snd\gone; otherwise the chosen path.
            stringFormat(box, c.box, (c.chosen.empty() ? dir.file("snd\\" + c.typed) : c.chosen).c_str());
            // rfind from position 0 finds the text only at the very start, so the rest of the
            // message is left open.
            EXPECT_EQ(g_boxes[0].rfind(box.c_str(), 0), 0u) << g_boxes[0];
        }
    }
    // The relative name split must not have been taken in the process's current directory.
    EXPECT_FALSE(pathExists(elsewhere.file("split").c_str()));
}

TEST(FileDialogReal, CheckBoxBoundToAValue) {
    TempDir dir;
    GFileDialog d(&g_filter, "wav", dir.path().c_str());
    u8 value = 1;
    d.checkText = "Ask before replacing";
    d.checkValue = &value;
    struct Case {
        bool ok, click;
        // The value changes only when the box is clicked and the dialog confirmed: 1 becomes 0. A
        // click followed by Cancel, or OK without a click, leaves 1.
        u8 after;
    } cases[] = {{true, true, 0}, {false, true, 1}, {true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ok << c.click);
        value = 1;
        RealDialog real;
        real.ender.name = L"x";
        real.ender.ok = c.ok;
        real.ender.clickId = c.click ? FileDialogCheckId : 0;
        EXPECT_EQ(runFileDialog(&d, 0, nullptr, FileSave), c.ok);
        EXPECT_EQ(value, c.after);
        // The caption is compared only after a click, in the cases where the hook was given the
        // check box's id.
        if (c.click) {
            EXPECT_TRUE(real.ender.clickedText == L"Ask before replacing");
        }
    }
}
