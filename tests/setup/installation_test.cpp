// The installation job and the removal, in the build's prefix: real files under a test folder,
// the real uninstall entry (HKLM: the entry's place), the real shell links and Wine's cmd.
#include "setup/install_job.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <fstream>
#include <functional>
#include <map>

#include "core/error.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/wide_text.h"
#include "gui/kernel/application.h"
#include "setup/file_types.h"
#include "setup/install_record.h"
#include "setup/install_undo.h"
#include "setup/installation_removal.h"
#include "setup/registry_key.h"
#include "setup/update_step.h"
#include "tests/setup/wide_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
// Joins the program folder, "setup_fixtures" and the name, so "product" ends as
// ...\setup_fixtures\product.exe. The installers have to lie there before the tests run.
std::string fixture(const char* name) {
    return std::string(programFolder().c_str()) + "\\setup_fixtures\\" + name + ".exe";
}
// The key below HKEY_LOCAL_MACHINE that entryValue reads and InstallFixture deletes with its
// subkeys around each test. The fixture installers' records name the same entry, so a changed name
// has to change in both places.
const char* const kEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RavoSetupTestEntry";

std::string entryValue(const char* name) {
    char value[1024] = {};
    DWORD size = sizeof value, type = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    LONG r = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? value : "<none>";
}

bool isFile(const std::string& path) { return pathIsFile(path.c_str()); }
// The text is copied into the std::wstring before the temporary that toWide returns goes away at
// the end of the statement.
std::wstring wide(const char* text) { return toWide(text).c_str(); }
bool isFolder(const std::string& path) { return pathIsDirectory(path.c_str()); }

// Every file under the folder by its relative path with its bytes; folders as "<folder>".
void readTree(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    // A folder that cannot be listed adds no entries, so a missing folder and an empty one both
    // give an empty map. Tests that care about the folder itself ask isFolder.
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        // Without this skip the recursion would go into the folder itself and its parent without
        // end.
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The folder gets an entry of its own before its content, so an empty folder left
            // behind shows up in a comparison. For Data with a.txt in it the map gets "Data" ->
            // "<folder>" and "Data\a.txt" -> the file's bytes.
            out[prefix + name] = "<folder>";
            readTree(folder + "\\" + name, prefix + name + "\\", out);
        } else {
            out[prefix + name] = readWholeFile(folder + "\\" + name);
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

// Starts the recursion with an empty prefix, so keys are relative to the folder and trees of
// different folders can be compared. The map sorts them by path, whatever order the file system
// lists them in.
std::map<std::string, std::string> readTree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    readTree(folder, "", tree);
    return tree;
}

struct InstallFixture : ::testing::Test {
    // The entry is deleted before the test as well as after it, because a run that was broken off
    // may have left one in the real registry.
    void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntry); }
    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntry); }
    // A job of the fixture installer into the folder.
    void prepare(const char* name, const std::string& folder) { prepare(job, name, folder); }
    // Takes the job as a parameter so that tests with several rounds can use a fresh job each
    // time; the other overload passes the fixture's own. Errors from reading the record and from
    // the job itself both go to the fixture's sink.
    void prepare(InstallJob& job, const char* name, const std::string& folder) {
        job.installerPath = GString(fixture(name).c_str());
        // A failed assertion leaves just this helper, before the target and the handler are set.
        // The test is marked failed, but its body goes on with the next statement.
        ASSERT_TRUE(readInstallRecord(job.installerPath.c_str(), &sink, &job.record, &job.index));
        job.targetText = GString(folder.c_str());
        job.handler = &sink;
    }
    // The installed copy's own record and index.
    void readInstalled(const std::string& exe, InstallRecord& record, GBag& index) {
        // Reads from the installed program instead of the installer, so the tests see what a later
        // start of that copy would find in itself.
        ASSERT_TRUE(hasInstallRecord(exe.c_str()));
        ASSERT_TRUE(readInstallRecord(exe.c_str(), &sink, &record, &index));
    }
    // Members are destroyed in reverse order: the job goes first, then the sink its handler points
    // to, and the test folder last.
    TempDir dir;
    RecordingHandler sink;
    InstallJob job;
};
}  // namespace

// Follows one installation through its whole life: the job writes files and entry, the record and
// index are read back out of the installed program, and the removal works from these two alone.
// What the removal leaves is therefore decided by what the installed copy knows about itself.
TEST_F(InstallFixture, InstallsFilesTailAndEntryAndRemovesOnlyWhatItListed) {
    std::string target = dir.file("Prog");
    // A foreign file in a listed folder and one beside the program.
    CreateDirectoryA(target.c_str(), nullptr);
    CreateDirectoryA((target + "\\Data").c_str(), nullptr);
    dir.write("Prog\\Data\\mine.txt", "mine");
    dir.write("Prog\\notes.txt", "notes");
    prepare("product", target);
    ASSERT_TRUE(job.run(nullptr)) << (sink.reports.empty() ? "" : sink.lastText());
    EXPECT_TRUE(job.succeeded);
    EXPECT_FALSE(job.running);
    for (const char* name : {"ravo.exe", "helper.dll", "readme.txt", "Data\\a.txt", "Data\\lang\\lang.xml"})
        EXPECT_TRUE(isFile(target + "\\" + name)) << name;
    EXPECT_EQ("read me\n", dir.read("Prog\\readme.txt"));
    std::string exe = target + "\\ravo.exe";
    // The comparison ends at imageSize because the installed program carries a record of its own,
    // which differs from the installer's; its payloadSize of 0 is checked below.
    EXPECT_EQ(dir.read("Prog\\ravo.exe").substr(0, job.record.imageSize),
              readWholeFile(fixture("product")).substr(0, job.record.imageSize));
    InstallRecord installed;
    GBag installedIndex;
    readInstalled(exe, installed, installedIndex);
    EXPECT_EQ(0u, installed.payloadSize);  // a normal start when run again
    EXPECT_EQ(job.index.size, installedIndex.size);
    EXPECT_EQ("Ravo Test", std::string(installed.displayName.c_str()));

    EXPECT_EQ("Ravo Test", entryValue("DisplayName"));
    EXPECT_EQ("Ravo Makers", entryValue("Publisher"));
    // The quotes keep a program path with spaces together as one argument, with the two switches
    // after it.
    EXPECT_EQ("\"" + exe + "\" -uninstall -suicide", entryValue("UninstallString"));
    EXPECT_EQ(target, entryValue("InstallLocation"));
    EXPECT_EQ(exe, entryValue("DisplayIcon"));

    GString data = installDataFolder(installed);
    ASSERT_TRUE(data.length);
    CreateDirectoryA(data.c_str(), nullptr);
    // A subfolder makes the data folder non-empty, so a plain directory delete would not be enough
    // to pass the check after the removal.
    CreateDirectoryA((std::string(data.c_str()) + "\\sub").c_str(), nullptr);
    RemovalResult result;
    // The bool before the result asks to keep the running program files. It is false here, so
    // ravo.exe and helper.dll go too; KeepingTheRunningFiles... passes true.
    EXPECT_EQ(1, removeInstallation(&sink, nullptr, target.c_str(), installed, installedIndex, nullptr, false, &result));
    // "Data\lang" must be gone as a folder, while its parent "Data" has to stay because the
    // foreign mine.txt still lies in it.
    for (const char* gone : {"ravo.exe", "helper.dll", "readme.txt", "license.htm", "Data\\a.txt", "Data\\lang"})
        EXPECT_FALSE(pathExists((target + "\\" + gone).c_str())) << gone;
    EXPECT_EQ("mine", dir.read("Prog\\Data\\mine.txt"));
    EXPECT_EQ("notes", dir.read("Prog\\notes.txt"));
    // The two foreign files that stay do not set this flag. The removal with an empty index,
    // tested further down, does set it.
    EXPECT_FALSE(result.filesLeft);
    EXPECT_FALSE(isFolder(data.c_str()));
    EXPECT_EQ("<no key>", entryValue("DisplayName"));
}

TEST_F(InstallFixture, DriveRootsAndTheWindowsFolderAreRefusedWithNothingWritten) {
    GString windows = windowsFolder();
    // A drive root, the Windows folder and a folder below it are tried, so a comparison with the
    // Windows folder's exact path alone would not pass.
    for (std::string folder : {std::string("C:\\"), std::string(windows.c_str()), std::string(windows.c_str()) + "\\system32"}) {
        SCOPED_TRACE(folder);
        sink.reports.clear();
        // This job hides the fixture's member of the same name, so no state of an earlier refusal
        // carries over into the next round. Clearing the reports does the same for the sink, which
        // the rounds share.
        InstallJob job;
        prepare(job, "product", folder);
        EXPECT_FALSE(job.run(nullptr));
        ASSERT_EQ(1u, sink.reports.size());
        EXPECT_EQ("Cannot install into " + folder, sink.lastText());
        // A refusal leaves running false, unlike a job that stopped midway, which keeps it true
        // until it is taken back.
        EXPECT_FALSE(job.running);
        // The root already ends in a backslash and gives "C:\readme.txt"; the other two folders
        // get a separator first.
        EXPECT_FALSE(isFile(folder + (folder.back() == '\\' ? "" : "\\") + "readme.txt"));
        EXPECT_EQ("<no key>", entryValue("DisplayName"));
    }
}

// The "failing" installer writes one.txt and then breaks off, which leaves a half-done job for
// undo. The two rounds separate what undo may delete: in a used folder just the run's own files,
// in a new one the folder as well.
TEST_F(InstallFixture, AFailedInstallTakesOnlyTheFilesItWrote) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "into a used folder" : "into a new folder");
        std::string target = dir.file(existing ? "Used" : "New");
        if (existing) {
            CreateDirectoryA(target.c_str(), nullptr);
            CreateDirectoryA((target + "\\Data").c_str(), nullptr);
            dir.write("Used\\foreign.txt", "f");
            dir.write("Used\\Data\\foreign.txt", "g");
            dir.write("Used\\ravo.exe", "an older program");
        }
        InstallJob job;
        prepare(job, "failing", target);
        // The job does not clean up by itself after a failure. The files it wrote are still there
        // until the caller calls undo, as the checks on one.txt before and after it show.
        EXPECT_FALSE(job.run(nullptr));
        EXPECT_TRUE(job.running);  // stopped midway
        EXPECT_TRUE(isFile(target + "\\one.txt"));
        EXPECT_TRUE(job.undo());
        EXPECT_FALSE(isFile(target + "\\one.txt"));
        EXPECT_FALSE(isFile(target + "\\Data\\b.txt"));
        if (existing) {
            EXPECT_EQ("f", dir.read("Used\\foreign.txt"));
            EXPECT_EQ("g", dir.read("Used\\Data\\foreign.txt"));
            EXPECT_EQ("an older program", dir.read("Used\\ravo.exe"));  // it was there before
        } else {
            EXPECT_FALSE(isFolder(target));
        }
    }
}

// A program that cannot be copied aside (held open by another) stops the job before it writes.
TEST_F(InstallFixture, AFileThatCannotBeKeptStopsTheInstallBeforeAnyWrite) {
    std::string target = dir.file("Used");
    CreateDirectoryA(target.c_str(), nullptr);
    dir.write("Used\\ravo.exe", "an older program");
    // A share mode of 0 refuses further opens of the file while this handle lives, so the job
    // cannot read the old program to keep a copy of it.
    HANDLE held = CreateFileA((target + "\\ravo.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    prepare("product", target);
    EXPECT_FALSE(job.run(nullptr));
    // The handle has to be closed before the checks below, since readTree opens the same file to
    // read its bytes.
    CloseHandle(held);
    ASSERT_EQ(1u, sink.reports.size());
    // A find result of 0 means that the report begins with this sentence. The path is looked for
    // separately, so the text between them is left open.
    EXPECT_EQ(0u, sink.lastText().find("Cannot keep a copy of a file the installation replaces")) << sink.lastText();
    EXPECT_NE(std::string::npos, sink.lastText().find(target + "\\ravo.exe")) << sink.lastText();
    EXPECT_TRUE(job.undo());
    const std::map<std::string, std::string> only = {{"ravo.exe", "an older program"}};
    // Comparing the whole tree also catches a half-made copy or an empty folder, which a check of
    // the program's bytes alone would miss.
    EXPECT_EQ(only, readTree(target));
    EXPECT_EQ("<no key>", entryValue("DisplayName"));
}

namespace {
// Stops the job at its first report of the program's copy (no text) or of a member (its path).
struct StopAtReport : JobProgress {
    explicit StopAtReport(bool atMember) : atMember(atMember) {}
    bool report(u64 done, const char* text) override {
        // With atMember true a report with a text cancels; with false a report without one does.
        // The comparison covers both cases in one condition.
        if ((text != nullptr) == atMember) cancel();
        // The base call comes after cancel(), so the stop is already set when the base handles
        // this same report and its result goes back to the job.
        return JobProgress::report(done, text);
    }
    bool atMember;
};
}  // namespace

// A stop ends the job with its own word only ("Operation was canceled" from the progress), not
// with an error of the step it ended; the job is taken back whole.
TEST_F(InstallFixture, AStopBeforeOrDuringTheCopyEndsTheJobWithoutAnError) {
    // In the first case atMember does not matter, because the progress is cancelled before the job
    // starts. The other two stop it from inside a report, one during the program's copy and one at
    // a member.
    const struct {
        const char* name;
        bool before, atMember;
    } cases[] = {{"before the copy", true, false}, {"in the program's copy", false, false}, {"in a member", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.reports.clear();
        // The rounds share one folder name. This works because each round ends with an undo that
        // has to remove the folder.
        std::string target = dir.file("Stopped");
        InstallJob job;
        prepare(job, "product", target);
        StopAtReport progress(c.atMember);
        RecordingHandler stopped;
        // The progress and the job report to different handlers. The cancel message must arrive in
        // "stopped" exactly once, while the job's own sink stays empty; with one shared handler
        // the two could not be told apart.
        progress.listener = &stopped;
        if (c.before) {
            // The totals the job sets keep the stop.
            progress.begin(1);
            progress.cancel();
        }
        EXPECT_FALSE(job.run(&progress));
        EXPECT_FALSE(job.succeeded);
        EXPECT_TRUE(progress.isCancelled());
        EXPECT_TRUE(sink.reports.empty()) << sink.lastText();
        ASSERT_EQ(1u, stopped.reports.size());
        EXPECT_EQ(0u, stopped.lastText().find("Operation was canceled")) << stopped.lastText();
        EXPECT_FALSE(isFile(target + "\\Data\\a.txt"));
        EXPECT_TRUE(job.undo());
        EXPECT_FALSE(isFolder(target));
    }
}

// Keeping the running files is a narrow exception: a file stays if it is in the index, lies
// directly in the install folder and is a program file. readme.txt fails the last test, and the
// listed files under Data the second.
TEST_F(InstallFixture, KeepingTheRunningFilesLeavesOnlyListedTopLevelProgramFiles) {
    std::string target = dir.file("Prog");
    prepare("product", target);
    ASSERT_TRUE(job.run(nullptr));
    // X.EXE and Other\o.dll look like program files but are not in the index. They have to stay
    // because they are foreign, and they must be missing from keptFiles, which names what the
    // removal itself left.
    dir.write("Prog\\X.EXE", "foreign");
    CreateDirectoryA((target + "\\Other").c_str(), nullptr);
    dir.write("Prog\\Other\\o.dll", "foreign");
    InstallRecord installed;
    GBag index;
    readInstalled(target + "\\ravo.exe", installed, index);
    RemovalResult result;
    EXPECT_EQ(1, removeInstallation(&sink, nullptr, target.c_str(), installed, index, nullptr, true, &result));
    EXPECT_TRUE(isFile(target + "\\ravo.exe"));
    EXPECT_TRUE(isFile(target + "\\helper.dll"));
    EXPECT_FALSE(isFile(target + "\\readme.txt"));
    EXPECT_FALSE(isFolder(target + "\\Data"));
    EXPECT_TRUE(isFile(target + "\\X.EXE"));
    EXPECT_TRUE(isFile(target + "\\Other\\o.dll"));
    // The vector comparison fixes the order as well: helper.dll comes before ravo.exe, both with
    // full paths.
    std::vector<std::string> expected = {target + "\\helper.dll", target + "\\ravo.exe"};
    EXPECT_EQ(expected, result.keptFiles);
}

TEST_F(InstallFixture, AnOlderCopyWithoutIndexLosesOnlyItsProgram) {
    std::string target = dir.file("Old");
    prepare("product", target);
    ASSERT_TRUE(job.run(nullptr));
    GBag none;
    RemovalResult result;
    // The empty index stands for a copy that has no list of its files. The program's name is still
    // known from the record, so that file can go; the others cannot be told from foreign ones and
    // stay, which filesLeft then reports.
    EXPECT_EQ(1, removeInstallation(&sink, nullptr, target.c_str(), job.record, none, nullptr, false, &result));
    EXPECT_FALSE(isFile(target + "\\ravo.exe"));
    EXPECT_TRUE(isFile(target + "\\readme.txt"));
    EXPECT_TRUE(isFile(target + "\\Data\\a.txt"));
    EXPECT_TRUE(result.filesLeft);
}

TEST(InstallDataFolder, NeedsOneNonEmptyComponent) {
    InstallRecord record;
    // The removal deletes this folder with its content, so a name that does not stay one level
    // below the application data folder has to give an empty path. "" and "." would mean that
    // folder itself, ".." its parent, and "a\b" and "C:x" have more than one part.
    for (const char* bad : {"", ".", "..", "a\\b", "C:x"}) {
        record.folderName = GString(bad);
        EXPECT_EQ(0u, installDataFolder(record).length) << bad;
    }
    record.folderName = GString("Ravo");
    GString expected = specialFolder(CSIDL_APPDATA);
    pathJoin(expected, "Ravo");
    EXPECT_STREQ(expected.c_str(), installDataFolder(record).c_str());
}

TEST(SelfDeleteScript, NamesTheFilesDoublesPercentAndGivesUp) {
    // The percent sign in the folder name has to be doubled, because cmd would otherwise take it
    // as the start of a variable. %tries% and %~f0 stay single in the expected script, since there
    // cmd is meant to expand them.
    std::vector<std::string> files = {"C:\\a%b\\ravo.exe", "C:\\a%b\\x.dll"};
    // A failed round adds 1 to tries, and at 60 the script gives up: up to 60 delete rounds with
    // 59 pauses between them, about a second each, as ping waits that long between its two
    // requests. The plain rmdir removes an empty folder but not one with files in it, and the last
    // line deletes the script itself.
    EXPECT_EQ("@echo off\r\n"
              "set tries=0\r\n"
              ":retry\r\n"
              "del \"C:\\a%%b\\ravo.exe\" >nul 2>nul\r\n"
              "del \"C:\\a%%b\\x.dll\" >nul 2>nul\r\n"
              "if exist \"C:\\a%%b\\ravo.exe\" goto wait\r\n"
              "if exist \"C:\\a%%b\\x.dll\" goto wait\r\n"
              "goto done\r\n"
              ":wait\r\n"
              "set /a tries+=1\r\n"
              "if %tries% geq 60 goto done\r\n"
              "ping -n 2 127.0.0.1 >nul\r\n"
              "goto retry\r\n"
              ":done\r\n"
              "rmdir \"C:\\a%%b\" >nul 2>nul\r\n"
              "del \"%~f0\" >nul 2>nul\r\n",
              selfDeleteScript("C:\\a%b", files));
}

namespace {
// Runs the script with Wine's cmd and waits for it.
DWORD runScript(const std::string& path) {
    // The path is quoted for cmd because the test folder's name may contain spaces. CreateProcessA
    // takes a non-const command line, hence the std::string and &command[0] below.
    std::string command = "cmd.exe /c \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return (DWORD)-1;
    WaitForSingleObject(process.hThread, 0);
    // The wait has a limit, so a script that loops for ever gives WAIT_TIMEOUT instead of hanging
    // the tests. The caller gets the result of the wait, not the script's exit code; a process
    // that did not start gives -1, which differs from WAIT_OBJECT_0 too.
    DWORD wait = WaitForSingleObject(process.hProcess, stuckWaitMs());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return wait;
}
}  // namespace

TEST(SelfDeleteScript, UnderCmdRemovesTheFilesTheFolderAndItself) {
    TempDir dir;
    // The percent sign shows that the doubled form really reaches the right files once cmd has
    // read the script. The text comparison above cannot show that.
    std::string folder = dir.file("in%stall");
    CreateDirectoryA(folder.c_str(), nullptr);
    dir.write("in%stall\\ravo.exe", "x");
    dir.write("in%stall\\x.dll", "y");
    std::vector<std::string> files = {folder + "\\ravo.exe", folder + "\\x.dll"};
    // The script lies beside the folder, not in it, so that the folder is empty when rmdir runs.
    // The limit of 3 tries replaces the default of 60.
    dir.write("s.bat", selfDeleteScript(folder.c_str(), files, 3));
    ASSERT_EQ(WAIT_OBJECT_0, runScript(dir.file("s.bat")));
    EXPECT_FALSE(isFolder(folder));
    EXPECT_FALSE(dir.exists("s.bat"));

    // A file held open stops it after its tries; the file and folder stay.
    CreateDirectoryA(folder.c_str(), nullptr);
    dir.write("in%stall\\ravo.exe", "x");
    // Share mode 0 also refuses the delete, so the script finds the file still there after each
    // try. x.dll is not written this time, which shows that a listed file that is missing does not
    // hold the script up.
    HANDLE held = CreateFileA(files[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // With a limit of 2 the first round sets tries to 1 and pauses, and the second sets it to 2
    // and goes to done. The rmdir then fails on the folder, which is not empty, and the script
    // still deletes itself.
    dir.write("s.bat", selfDeleteScript(folder.c_str(), files, 2));
    EXPECT_EQ(WAIT_OBJECT_0, runScript(dir.file("s.bat")));
    CloseHandle(held);
    EXPECT_TRUE(isFile(files[0]));
    EXPECT_FALSE(dir.exists("s.bat"));
}

TEST(RelocateShortcut, MovesWhatLayInsideTheBuildFolderOnly) {
    // Reading and writing shell links goes through COM, which has to be started on this thread
    // first. SUCCEEDED also accepts S_FALSE for a thread that was already initialized; that call
    // needs its CoUninitialize just the same.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The inner block ends the life of the link records and the folder before CoUninitialize
        // runs.
        TempDir dir;
        std::string build = "C:\\build\\ravo";
        ShellLinkRecord link;
        // The program and the icon lie below the build folder and have to move with it:
        // C:\build\ravo\bin\ravo.exe becomes bin\ravo.exe under the test folder. D:\work lies
        // outside and must come back unchanged.
        link.path = GString((build + "\\bin\\ravo.exe").c_str());
        link.iconPath = GString((build + "\\ravo.ico").c_str());
        link.workingDirectory = GString("D:\\work");
        link.arguments = GString("-x");
        link.description = GString("Ravo");
        link.iconIndex = 2;
        ASSERT_TRUE(saveShellLink(link, dir.file("Ravo.lnk").c_str()));
        RecordingHandler sink;
        ASSERT_TRUE(relocateShortcut(&sink, "Ravo.lnk", build.c_str(), dir.path().c_str()));
        // A fresh record is loaded from the file, so the checks see what was saved there and not
        // the values set above.
        ShellLinkRecord moved;
        ASSERT_TRUE(loadShellLink(moved, dir.file("Ravo.lnk").c_str()));
        EXPECT_EQ(dir.file("bin\\ravo.exe"), moved.path.c_str());
        EXPECT_EQ(dir.file("ravo.ico"), moved.iconPath.c_str());
        EXPECT_STREQ("D:\\work", moved.workingDirectory.c_str());
        EXPECT_STREQ("-x", moved.arguments.c_str());
        EXPECT_EQ(2, moved.iconIndex);

        // A shortcut that is not there is a failure with a report of its full path, not something
        // to pass over in silence.
        EXPECT_FALSE(relocateShortcut(&sink, "missing.lnk", build.c_str(), dir.path().c_str()));
        EXPECT_EQ("Cannot read shortcut " + dir.file("missing.lnk"), sink.lastText());
    }
    CoUninitialize();
}

// The shipped shortcuts: relocated, copied to the desktop and into the start menu's folder, gone
// from the install folder; without the two boxes only gone. The removal takes the copies again.
TEST_F(InstallFixture, ShortcutsAreCopiedOutOfTheFolderAndRemovedWithIt) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const std::string build = "C:\\build\\ravo";
    const std::string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY).c_str();
    const std::string menu = std::string(specialFolder(CSIDL_PROGRAMS).c_str()) + "\\RavoSetupTest Menu";
    // An empty desktop path would turn the paths below into ones at the root of the current drive,
    // so the test stops here.
    ASSERT_FALSE(desktop.empty());
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        std::string target = dir.file(ticked ? "Prog" : "Plain");
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
        // The installer's own copies of the links, made on the build machine.
        for (const char* name : {"Ravo Test.lnk", "Ravo Test Help.lnk"}) {
            ShellLinkRecord link;
            link.path = GString((build + "\\ravo.exe").c_str());
            link.workingDirectory = GString(build.c_str());
            ASSERT_TRUE(saveShellLink(link, (target + "\\" + name).c_str()));
        }
        InstallJob job;
        prepare(job, "product", target);
        // The shortcut names are set in the record in memory, after it was read and before the job
        // runs. The job writes this record into the installed program, as the later check of
        // desktopShortcut shows, and the removal finds the copies by it.
        stringAssignText(job.record.desktopShortcut, "Ravo Test.lnk");
        stringListAppend(job.record.shortcutNames, "Ravo Test Help.lnk");
        stringAssignText(job.record.startMenuFolder, "RavoSetupTest Menu");
        stringAssignText(job.record.buildFolder, build.c_str());
        job.desktopShortcut = job.startMenuShortcuts = ticked;
        ASSERT_TRUE(job.run(nullptr)) << (sink.reports.empty() ? "" : sink.lastText());
        EXPECT_FALSE(isFile(target + "\\Ravo Test.lnk"));
        EXPECT_FALSE(isFile(target + "\\Ravo Test Help.lnk"));
        EXPECT_EQ(ticked, isFile(desktop + "\\Ravo Test.lnk"));
        EXPECT_EQ(ticked, isFile(menu + "\\Ravo Test Help.lnk"));
        if (ticked) {
            ShellLinkRecord copied;
            ASSERT_TRUE(loadShellLink(copied, (menu + "\\Ravo Test Help.lnk").c_str()));
            // The target lay below the build folder and the working directory was the build folder
            // itself. The second case shows that an exact match is moved as well as a longer path.
            EXPECT_EQ(target + "\\ravo.exe", copied.path.c_str());
            EXPECT_EQ(target, copied.workingDirectory.c_str());
        }
        InstallRecord installed;
        GBag index;
        readInstalled(target + "\\ravo.exe", installed, index);
        EXPECT_STREQ("Ravo Test.lnk", installed.desktopShortcut.c_str());
        // The caller may pass no result. The checks after it hold in both rounds: the menu folder
        // goes with its last shortcut, and the install folder goes because the links were already
        // taken out of it by the job.
        ASSERT_EQ(1, removeInstallation(&sink, nullptr, target.c_str(), installed, index, nullptr, false, nullptr));
        EXPECT_FALSE(isFile(desktop + "\\Ravo Test.lnk"));
        EXPECT_FALSE(isFolder(menu));
        EXPECT_FALSE(isFolder(target));
    }
    CoUninitialize();
}

// The update's patch goes to the entry that the installed copy's record names.
TEST(UpdateEntry, TheInstalledCopyNamesItsUninstallEntry) {
    TempDir dir;
    RecordingHandler sink;
    // Calls the step that writes the program files directly, without an InstallJob, so the key's
    // name has to come from the record in the installed copy.
    ASSERT_TRUE(installProgramFiles(fixture("product").c_str(), nullptr, &sink, nullptr, dir.path().c_str(), nullptr));
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The installed copy and the installer itself both name the entry. The "tree" installer, this
    // test program and a missing file each give an empty text, so a caller can test for "no entry"
    // in one way.
    const struct {
        std::string path;
        const char* key;
    } cases[] = {{dir.file("ravo.exe"), "RavoSetupTestEntry"},
                 {fixture("product"), "RavoSetupTestEntry"},
                 {fixture("tree"), ""},
                 {self, ""},
                 {dir.file("missing.exe"), ""}};
    for (const auto& c : cases) EXPECT_STREQ(c.key, recordedUninstallKey(c.path.c_str()).c_str()) << c.path;
}

namespace {
// Binary mode keeps "\n" as one byte, which the byte comparisons need. The stream is a temporary,
// so the file is closed when the statement ends and the job can open it straight away.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// RegCreateKeyA opens the key or makes it along with missing parents, so a deep path needs a
// single call. A null name sets the key's default value, and the length counts the ending zero, as
// REG_SZ data should.
void setValue(HKEY root, const std::string& key, const char* name, const char* value) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, key.c_str(), &k));
    RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(k);
}

// Everything outside the install folder that an installation touches, as it is now.
struct MachineState {
    // Keyed by the registry path without its root: the uninstall entry is read from
    // HKEY_LOCAL_MACHINE, the file-type keys from HKEY_CLASSES_ROOT.
    std::map<std::string, InstallUndo::Tree> keys;
    std::map<std::string, std::string> files;  // path -> bytes, "<none>" when missing
    std::map<std::string, bool> folders;
    bool operator==(const MachineState& o) const { return keys == o.keys && files == o.files && folders == o.folders; }
};

// Registers for real, then fails without saying so: a step that fails after all its writes. What
// another program does meanwhile runs between the two.
struct RegisterThenFail : FileTypeRegistrar {
    bool registerFileTypes(ErrorHandler* handler, const InstallRecord& record, const char* folder,
                           InstallUndo* undo) override {
        bool registered = FileTypeRegistrar::registerFileTypes(handler, record, folder, undo);
        if (meanwhile) meanwhile();
        // The result is false whatever the real registration returned, and this override reports
        // nothing itself. The job has to notice the bare false and word the error.
        return registered && false;
    }
    // Called on the same thread after the registration and before the job learns of the failure,
    // so its writes fall between the run's writes and the undo. Left empty, it is skipped.
    std::function<void()> meanwhile;
};

// A failing installation with an uninstall entry, a desktop shortcut and a start-menu folder, under
// the real registry, shell folders and data folder. The data folder is moved aside for the test.
struct FailedInstall : InstallFixture {
    void SetUp() override {
        InstallFixture::SetUp();
        // The order matters here: the data folder is moved away and the keys and links are
        // recorded before clearMachine deletes them. Recording afterwards would save the emptied
        // state, and the user's own file types would be lost.
        data = dataFolder().c_str();
        aside = data + ".aside";
        ASSERT_TRUE(!pathExists(data.c_str()) || MoveFileA(data.c_str(), aside.c_str())) << GetLastError();
        for (const FileType& type : programFileTypes)
            for (const char* key : {type.extension, type.className}) saved.keepTree(HKEY_CLASSES_ROOT, wide(key));
        saved.keepFile(desktopLink().c_str());
        saved.keepFile(menuLink().c_str());
        saved.keepFolder(menu().c_str());
        clearMachine();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    }
    void TearDown() override {
        CoUninitialize();
        // What the test left is cleared first, then the recorded state is put back on empty
        // ground, so keys made by the run do not mix with the restored ones.
        clearMachine();
        saved.restore();
        // The data path may be a file, as in the first test, or a folder made by the registration.
        // DeleteFileA takes the first and removeTree the second, and the one that does not fit is
        // meant to have no effect.
        DeleteFileA(data.c_str());
        removeTree(data);
        // The move back has to come after both deletes, because MoveFileA fails when the
        // destination exists.
        if (pathExists(aside.c_str())) MoveFileA(aside.c_str(), data.c_str());
        InstallFixture::TearDown();
    }
    void clearMachine() {
        for (const FileType& type : programFileTypes) {
            deleteKeyTree(HKEY_CLASSES_ROOT, wide(type.extension));
            deleteKeyTree(HKEY_CLASSES_ROOT, wide(type.className));
        }
        DeleteFileA(desktopLink().c_str());
        removeTree(menu());
    }
    // The folder and link names here must match the texts that prepareWithShortcuts puts into the
    // record; otherwise the tests would watch paths the job does not write.
    static std::string menu() { return std::string(specialFolder(CSIDL_PROGRAMS).c_str()) + "\\RavoSetupTest Menu"; }
    static std::string menuLink() { return menu() + "\\Ravo Test Help.lnk"; }
    static std::string desktopLink() {
        return std::string(specialFolder(CSIDL_DESKTOPDIRECTORY).c_str()) + "\\Ravo Test.lnk";
    }
    MachineState state() {
        MachineState m;
        m.keys[kEntry] = InstallUndo::Tree::read(HKEY_LOCAL_MACHINE, wide(kEntry));
        for (const FileType& type : programFileTypes)
            for (const char* key : {type.extension, type.className})
                m.keys[key] = InstallUndo::Tree::read(HKEY_CLASSES_ROOT, wide(key));
        // The data path is listed as a file here and as a folder below, since one test puts a file
        // in its place. other.txt stands for a foreign file in the menu folder.
        for (const std::string& path : {desktopLink(), menuLink(), menu() + "\\other.txt", data, data + "\\lang"})
            m.files[path] = isFile(path) ? readWholeFile(path) : "<none>";
        m.folders[menu()] = isFolder(menu());
        m.folders[data] = isFolder(data);
        return m;
    }
    // The product into `target`, whose shipped links lie there first (they stand for members).
    void prepareWithShortcuts(const std::string& target) {
        // The links are saved into the target before the run, because the fixture's payload does
        // not bring them. The record is changed after prepare, which would overwrite it, and the
        // two shortcut choices of the job keep their defaults.
        const std::string build = "C:\\build\\ravo";
        CreateDirectoryA(target.c_str(), nullptr);
        for (const char* name : {"Ravo Test.lnk", "Ravo Test Help.lnk"}) {
            ShellLinkRecord link;
            link.path = GString((build + "\\ravo.exe").c_str());
            ASSERT_TRUE(saveShellLink(link, (target + "\\" + name).c_str()));
        }
        prepare("product", target);
        stringAssignText(job.record.desktopShortcut, "Ravo Test.lnk");
        stringListAppend(job.record.shortcutNames, "Ravo Test Help.lnk");
        stringAssignText(job.record.startMenuFolder, "RavoSetupTest Menu");
        stringAssignText(job.record.buildFolder, build.c_str());
    }
    // The files the run wrote into the target are gone; only what was there before stays.
    void expectTargetEmpty(const std::string& target) {
        // Checks these names and not the folder itself, which was there before the run and still
        // holds the prepared links after the undo.
        for (const char* name : {"ravo.exe", "helper.dll", "readme.txt", "Data"})
            EXPECT_FALSE(pathExists((target + "\\" + name).c_str())) << name;
    }
    std::string data, aside;
    // The test's own backup, apart from the undo inside the job under test. It covers the real
    // machine state that clearMachine deletes and is restored in TearDown.
    InstallUndo saved;
};
}  // namespace

// A fresh install whose file-type step fails (the data folder's place is taken by a file): the
// report names the folder, and the undo leaves no entry, shortcut, menu folder, file-type key or
// file that the run made.
TEST_F(FailedInstall, AFreshInstallIsTakenBackWholeAndSaysWhy) {
    // A file at the data folder's path makes creating that folder fail, which happens after the
    // entry, the shortcuts and the keys are written. It is in place before the snapshot, so it
    // counts as old state that must survive.
    writeFile(data, "not a folder");
    MachineState before = state();
    std::string target = dir.file("Prog");
    prepareWithShortcuts(target);
    FileTypeRegistrar registrar;
    // The answer is fixed, so the test takes the same path whatever account it runs under.
    registrar.hasMachineRights = [] { return true; };
    registrar.languageCode = GString("de");
    // The job gets the address of a local object, so the registrar has to live through both the
    // run and the undo.
    job.registrar = &registrar;
    EXPECT_FALSE(job.run(nullptr));
    ASSERT_EQ(1u, sink.reports.size());
    EXPECT_EQ(0u, sink.lastText().find("Cannot create directory")) << sink.lastText();
    EXPECT_NE(std::string::npos, sink.lastText().find(data)) << sink.lastText();
    // It got that far: entry, shortcuts and keys were written.
    EXPECT_EQ("Ravo Test", entryValue("DisplayName"));
    EXPECT_TRUE(isFile(desktopLink()) && isFile(menuLink()));
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "Ravo.ravo"));
    // The undo below means something only for a job that stopped midway, so the test ends here if
    // the job no longer counts as running.
    ASSERT_TRUE(job.running);

    EXPECT_TRUE(job.undo());
    EXPECT_EQ("<no key>", entryValue("DisplayName"));
    EXPECT_FALSE(isFile(desktopLink()));
    EXPECT_FALSE(isFolder(menu()));
    for (const FileType& type : programFileTypes) {
        EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, type.extension)) << type.extension;
        EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, type.className)) << type.className;
    }
    EXPECT_EQ("not a folder", readWholeFile(data));
    expectTargetEmpty(target);
    EXPECT_TRUE(state() == before);
}

// Over an earlier installation, failing after a whole registration without a word: the job names
// the step, and the undo puts back the entry's old values, the replaced shortcuts, the old file-type
// keys, and removes the data folder and "lang" it made; the menu folder that was there stays.
TEST_F(FailedInstall, OverAnEarlierOneTheOldStateComesBack) {
    const std::string uninstall = kEntry;
    setValue(HKEY_LOCAL_MACHINE, uninstall, "DisplayName", "Old Ravo");
    setValue(HKEY_LOCAL_MACHINE, uninstall, "InstallLocation", "C:\\Old");
    // A value the installer does not write. It shows that the undo puts back the whole old entry
    // and not just the values that the run replaced.
    setValue(HKEY_LOCAL_MACHINE, uninstall, "Custom", "kept");
    writeFile(desktopLink(), "old desktop link");
    CreateDirectoryA(menu().c_str(), nullptr);
    writeFile(menuLink(), "old menu link");
    writeFile(menu() + "\\other.txt", "other");
    setValue(HKEY_CLASSES_ROOT, ".ravo", nullptr, "Ravo.ravo");
    setValue(HKEY_CLASSES_ROOT, ".ravo\\OpenWithProgids", "Ravo.ravo", "");
    setValue(HKEY_CLASSES_ROOT, "Ravo.ravo", nullptr, "Old description");
    setValue(HKEY_CLASSES_ROOT, "Ravo.ravo\\shell\\open\\command", nullptr, "old.exe \"%1\"");
    // A verb that the new registration does not have. It must be gone after the run, as the class
    // key is written anew and not merged, and back again after the undo.
    setValue(HKEY_CLASSES_ROOT, "Ravo.ravo\\shell\\print\\command", nullptr, "old.exe /p \"%1\"");
    setValue(HKEY_CLASSES_ROOT, ".md", nullptr, "Other.md");
    MachineState before = state();
    // The snapshot must show no data folder, or the later check that the undo removed it would
    // prove nothing.
    ASSERT_FALSE(before.folders[data]);

    std::string target = dir.file("Prog");
    prepareWithShortcuts(target);
    // The earlier installation's program (larger than one copy buffer) and a member.
    std::string oldProgram;
    // The bytes follow a pattern that repeats after 251 steps: 0, 7, 14 and so on, with i = 36
    // giving 252 % 251 = 1. As 251 is prime, a block of a power-of-two size that is lost, doubled
    // or swapped shifts the pattern and shows in the comparison.
    for (u32 i = 0; oldProgram.size() < 300000; ++i) oldProgram += (char)(i * 7 % 251);
    writeFile(target + "\\ravo.exe", oldProgram);
    CreateDirectoryA((target + "\\Data").c_str(), nullptr);
    writeFile(target + "\\Data\\a.txt", "older alpha\n");
    // Taken after prepareWithShortcuts, so the two shipped links belong to the earlier state. The
    // undo has to bring them back with the same bytes although the job takes them out of the
    // folder.
    std::map<std::string, std::string> earlier = readTree(target);
    RegisterThenFail registrar;
    registrar.hasMachineRights = [] { return true; };
    registrar.languageCode = GString("de");
    job.registrar = &registrar;
    EXPECT_FALSE(job.run(nullptr));
    ASSERT_EQ(1u, sink.reports.size());
    EXPECT_EQ("Cannot register the file types of " + target, sink.lastText());
    EXPECT_EQ("de", readWholeFile(data + "\\lang"));
    EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "Ravo.ravo\\shell\\print"));

    EXPECT_TRUE(job.undo());
    EXPECT_EQ("Old Ravo", entryValue("DisplayName"));
    EXPECT_EQ("kept", entryValue("Custom"));
    EXPECT_EQ("<none>", entryValue("UninstallString"));
    EXPECT_EQ("old desktop link", readWholeFile(desktopLink()));
    EXPECT_EQ("old menu link", readWholeFile(menuLink()));
    EXPECT_EQ("other", readWholeFile(menu() + "\\other.txt"));
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "Ravo.ravo\\shell\\print\\command"));
    EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, ".ovt"));
    EXPECT_FALSE(isFolder(data));
    // A plain comparison with a short message, since EXPECT_EQ would print some 300000 bytes on a
    // failure.
    EXPECT_TRUE(readWholeFile(target + "\\ravo.exe") == oldProgram) << "the earlier program";
    EXPECT_EQ("older alpha\n", readWholeFile(target + "\\Data\\a.txt"));
    // Nothing new and no copy set aside stays.
    EXPECT_TRUE(readTree(target) == earlier);
    EXPECT_TRUE(state() == before);

    // Run again through: the new files, and no copy of the old ones left beside them.
    FileTypeRegistrar passing;
    // The same job runs again after its undo, now with a registrar that succeeds, so an undo must
    // leave the job fit for another run.
    passing.hasMachineRights = [] { return true; };
    job.registrar = &passing;
    ASSERT_TRUE(job.run(nullptr)) << sink.lastText();
    std::map<std::string, std::string> installed = readTree(target);
    std::vector<std::string> names;
    for (const auto& file : installed) names.push_back(file.first);
    // The names come from a map and are therefore sorted. The two links are missing from the list
    // because a completed run moves them out of the folder.
    const std::vector<std::string> expected = {"Data",      "Data\\a.txt", "Data\\lang", "Data\\lang\\lang.xml",
                                               "helper.dll", "license.htm", "ravo.exe",   "readme.txt"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ("alpha\n", installed["Data\\a.txt"]);
    EXPECT_TRUE(installed["ravo.exe"] != oldProgram) << "the new program";
}

// Other programs' entries with names and texts outside the code page: a value and a subkey in the
// uninstall entry, subkeys under an extension key that the run claims and under one it leaves
// alone, a subkey of an earlier class key; and a value another program writes into a claimed
// extension key while the run is under way. The undo ends within seconds, that late value stays,
// and every other entry is as it was, with its type and bytes.
TEST_F(FailedInstall, OtherProgramsEntriesOutsideTheCodePageStayAsTheyWere) {
    // These characters have no place in the system's code page, so a backup that went through the
    // narrow registry functions would bring back different names and texts. The wide helpers write
    // and read them unchanged.
    const std::wstring outside = kOutsideCodePage, entry = wide(kEntry);
    setWide(HKEY_LOCAL_MACHINE, entry, L"DisplayName", REG_SZ, wideBytes(L"Old " + outside));
    setWide(HKEY_LOCAL_MACHINE, entry, outside.c_str(), REG_SZ, wideBytes(outside));
    // A number among the texts shows that the type is kept too, not just the bytes.
    setWide(HKEY_LOCAL_MACHINE, entry, L"EstimatedSize", REG_DWORD, u32le(1234));
    setWide(HKEY_LOCAL_MACHINE, entry + L"\\" + outside, L"", REG_SZ, wideBytes(outside));
    setWide(HKEY_CLASSES_ROOT, L".ovt\\OpenWithProgids", (L"Other." + outside).c_str(), REG_NONE);
    setWide(HKEY_CLASSES_ROOT, L".ovt\\" + outside, L"", REG_SZ, wideBytes(outside));
    setWide(HKEY_CLASSES_ROOT, L".md", L"", REG_SZ, wideBytes(L"Other.md"));
    // The length of 3 is given because the data holds a zero byte; built from the literal alone,
    // the string would end after the first byte.
    setWide(HKEY_CLASSES_ROOT, L".md\\" + outside, outside.c_str(), REG_BINARY, std::string("\x01\0\x02", 3));
    setWide(HKEY_CLASSES_ROOT, L"Ravo.ravo", L"", REG_SZ, wideBytes(L"Old " + outside));
    // REG_EXPAND_SZ has to come back with %ProgramFiles% still in it, not with the expanded path.
    setWide(HKEY_CLASSES_ROOT, L"Ravo.ravo\\shell\\" + outside + L"\\command", L"", REG_EXPAND_SZ,
            wideBytes(L"%ProgramFiles%\\" + outside + L".exe \"%1\""));
    MachineState before = state();

    std::string target = dir.file("Prog");
    prepareWithShortcuts(target);
    RegisterThenFail registrar;
    registrar.hasMachineRights = [] { return true; };
    const std::wstring late = L"Late " + outside;
    // Adds a value to a key the run has just claimed. The undo finds it neither in the old state
    // nor among its own writes, so deleting the key and writing the old one back would lose it.
    registrar.meanwhile = [&] { setWide(HKEY_CLASSES_ROOT, L".ovt", late.c_str(), REG_SZ, wideBytes(outside)); };
    job.registrar = &registrar;
    EXPECT_FALSE(job.run(nullptr));
    ASSERT_EQ(1u, sink.reports.size());
    EXPECT_EQ("Cannot register the file types of " + target, sink.lastText());
    // It got that far: the entry and the extension keys were written.
    EXPECT_EQ("Ravo Test", entryValue("DisplayName"));
    EXPECT_EQ(wideBytes(L"Ravo.ovt"), wideValue(HKEY_CLASSES_ROOT, L".ovt", L""));
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "Ravo.ravo\\shell\\open\\command"));

    bool undone = false;
    // The undo's own result is carried out through "undone", apart from the question whether it
    // ended in time. When it is false, the message shows the first entry of notRestored.
    EXPECT_TRUE(endsWithin(stuckWaitMs(), [&] { undone = job.undo(); }));
    EXPECT_TRUE(undone) << (job.notRestored.empty() ? "" : job.notRestored[0]);
    // Another program's late value stays; without it everything is as it was.
    ASSERT_EQ(wideBytes(outside), wideValue(HKEY_CLASSES_ROOT, L".ovt", late));
    // The test takes the late value away itself, since the snapshot from before the run does not
    // have it. After that the comparison covers the remaining names, types and bytes.
    deleteWideValue(HKEY_CLASSES_ROOT, L".ovt", late);
    EXPECT_TRUE(state() == before);
    expectTargetEmpty(target);
}
