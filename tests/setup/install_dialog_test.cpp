// The install and uninstall pages under Xvfb: what the page offers for a fresh and an existing
// installation, the licence gate, and the install and removal commands through the real job on
// the progress dialog's worker, into a test folder.
#include "setup/install_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include "core/paths.h"
#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/image_label.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/dialogs/path_field.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "setup/uninstall_dialog.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"

namespace {
// The fixtures are executables in a folder beside the test program, and a name is given without
// its ".exe".
std::string fixture(const char* name) {
    return std::string(programFolder().c_str()) + "\\setup_fixtures\\" + name + ".exe";
}
// The tests write and delete this key themselves. It has to be the uninstall entry that the
// product fixture's record leads to, otherwise the pages would not see what writeEntry stores.
const char* const kEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RavoSetupTestEntry";

// What the hooks record is kept at namespace scope, because the hooks are plain functions with no
// argument to carry a test's own state.
std::vector<std::string> boxes;
// Answering IDOK at once keeps a box from waiting for a user, so a test can go on and read the
// text afterwards.
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    boxes.push_back(text);
    return IDOK;
}
// The probe reads this at each call, so a test can take the rights away between building one page
// and the next.
bool rights = true;
bool fakeRights() { return rights; }

std::vector<std::string> scripts;
// Records the call as one flat list, the folder first and the files after it in the order given.
// Returning true reports a started script although nothing runs, so the files meant for it stay on
// disk.
bool recordScript(const char* folder, const std::vector<std::string>& files) {
    scripts.push_back(folder);
    for (const std::string& file : files) scripts.push_back(file);
    return true;
}
// Stands in for the folder the uninstaller runs from. SetUp does not reset it, so a test that
// builds an uninstall dialog sets it first.
std::string exeFolder;
GString fakeExeFolder() { return GString(exeFolder.c_str()); }

// RegCreateKeyA opens the key if it is already there, so a second call replaces both values. The
// sizes count the closing NUL, as REG_SZ data must.
void writeEntry(const std::string& location, const char* name) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, kEntry, &key));
    RegSetValueExA(key, "InstallLocation", 0, REG_SZ, (const BYTE*)location.c_str(), (DWORD)location.size() + 1);
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)name, (DWORD)strlen(name) + 1);
    RegCloseKey(key);
}

// Replaces the process-wide hooks for rights, script, uninstaller folder and message boxes around
// each test, and holds the product fixture's record and index, which page() builds from. The
// application object is declared first, so it is destroyed after the other members.
struct InstallPageTest : ::testing::Test {
    void SetUp() override {
        // An entry left by a run that was cut short would turn a fresh page into an update page.
        // The result is ignored because the key is normally absent.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntry);
        boxes.clear();
        scripts.clear();
        rights = true;
        machineRightsProbe = fakeRights;
        startSelfDeleteScript = recordScript;
        uninstallerFolder = fakeExeFolder;
        setMessageBoxSink(recordBox);
        ASSERT_TRUE(readInstallRecord(fixture("product").c_str(), &sink, &record, &index));
    }
    void TearDown() override {
        // A test may have installed for real, which leaves an entry in the registry. The hooks
        // then get the real functions back, since they outlive the fixture.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntry);
        machineRightsProbe = canWriteMachineRegistry;
        startSelfDeleteScript = runSelfDeleteScript;
        uninstallerFolder = programFolder;
        setMessageBoxSink(nullptr);
    }
    // Each call builds a new page, so it reflects the registry and the rights as they are at that
    // moment. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    std::unique_ptr<GInstallDialog> page() {
        std::unique_ptr<GInstallDialog> d(new GInstallDialog);
        EXPECT_TRUE(d->buildPage(fixture("product").c_str(), record, index));
        return d;
    }
    // A control that was not created counts as disabled, so a null pointer can be passed.
    static bool enabled(GWindow* w) { return w && IsWindowEnabled(w->hwnd); }
    // Sends the press and the release straight to the window, near its left edge and at half its
    // height. SendMessageA returns after the window has handled them, so the new state can be
    // checked on the next line.
    static void click(GWindow* w) {
        RECT r;
        GetClientRect(w->hwnd, &r);
        LPARAM at = MAKELPARAM(6, r.bottom / 2);
        SendMessageA(w->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(w->hwnd, WM_LBUTTONUP, 0, at);
    }
    TestApplication test;
    TempDir dir;
    RecordingHandler sink;
    InstallRecord record;
    GBag index;
};
}  // namespace

TEST_F(InstallPageTest, AFreshPageOffersTheDefaultFolderAndTheLicenceGatesInstall) {
    auto d = page();
    EXPECT_TRUE(d->isKindOf(123) && d->isKindOf(7) && d->isKindOf(2) && d->isKindOf(1));
    char title[256] = {};
    GetWindowTextA(d->hwnd, title, sizeof title);
    EXPECT_STREQ("Install - Ravo Test", title);
    GString expected = specialFolder(CSIDL_PROGRAM_FILES);
    pathJoin(expected, "RavoSetupTest");
    EXPECT_STREQ(expected.c_str(), d->folderText().c_str());
    EXPECT_TRUE(enabled(d->folderField->editLine()));
    EXPECT_EQ(nullptr, d->removeButton);
    ASSERT_NE(nullptr, d->licenseBox);
    EXPECT_NE(nullptr, d->runAfterBox);
    EXPECT_EQ(nullptr, d->desktopBox);  // the record names no shortcut
    // Install follows the box both ways: disabled at first, enabled by the first click and
    // disabled again by the second.
    EXPECT_FALSE(enabled(d->installButton));
    click(d->licenseBox);
    EXPECT_TRUE(d->licenseBox->isChecked());
    EXPECT_TRUE(enabled(d->installButton));
    click(d->licenseBox);
    EXPECT_FALSE(enabled(d->installButton));

    // Without rights the default is on drive C.
    rights = false;
    auto user = page();
    EXPECT_STREQ("C:\\RavoSetupTest", user->folderText().c_str());
}

TEST_F(InstallPageTest, AnExistingEntryFixesTheFolderAndOffersRemovalUnlessRightsAreMissing) {
    // Only the registry entry is written, the folder itself is not created: the page takes the
    // location from the entry alone.
    writeEntry(dir.file("Prog"), "Old Ravo");
    auto d = page();
    EXPECT_EQ(dir.file("Prog"), d->folderText().c_str());
    EXPECT_FALSE(enabled(d->folderField->editLine()));
    EXPECT_NE(nullptr, d->removeButton);
    // A find result of 0 means the line starts with this text. The size after it is left out of
    // the comparison. The name comes from the entry's DisplayName, not from the record.
    EXPECT_EQ(0u, std::string(d->spaceLine->text.c_str()).find("Updates the installation of Old Ravo. Space needed: "));

    GString programFiles = specialFolder(CSIDL_PROGRAM_FILES);
    // The entry now points below Program Files, and with the rights gone the page may neither
    // update nor remove that installation.
    writeEntry(std::string(programFiles.c_str()) + "\\RavoSetupTest", "Old Ravo");
    rights = false;
    auto blocked = page();
    EXPECT_EQ(nullptr, blocked->removeButton);
    // Ticking the licence is what enables the button on the other pages, so this shows that
    // missing rights outweigh it.
    click(blocked->licenseBox);
    EXPECT_FALSE(enabled(blocked->installButton));
    EXPECT_STREQ("Administrator rights are needed to change this installation.", blocked->spaceLine->text.c_str());
}

// The record's picture is drawn on the page; a member that is no picture, a damaged one, or a
// missing one is reported and the page is built without it.
TEST_F(InstallPageTest, ThePagePictureIsDrawnAndAFailureLeavesItOut) {
    // This fixture has a record and an index of its own. Both must be passed to buildPage together
    // with its path, in place of the product's set from SetUp.
    std::string pictured = fixture("pictured");
    InstallRecord withLogo;
    GBag logoIndex;
    ASSERT_TRUE(readInstallRecord(pictured.c_str(), &sink, &withLogo, &logoIndex));
    {
        GInstallDialog d;
        ASSERT_TRUE(d.buildPage(pictured.c_str(), withLogo, logoIndex));
        ASSERT_NE(nullptr, d.logoLabel);
        EXPECT_TRUE(boxes.empty());
        // GetPixel reads what is on the screen, so the page has to be visible, above other windows
        // and already painted. UpdateWindow forces the painting now instead of leaving it to a
        // later message.
        SetWindowPos(d.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        UpdateWindow(d.hwnd);
        RECT r;
        GetClientRect(d.logoLabel->hwnd, &r);
        EXPECT_EQ(8, r.right);
        EXPECT_EQ(8, r.bottom);
        HDC dc = GetDC(d.logoLabel->hwnd);
        EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 4, 4));
        ReleaseDC(d.logoLabel->hwnd, dc);
        destroyHidden(d.hwnd);
    }
    const struct {
        const char* member;
        const char* box;
    } failures[] = {{"broken.bmp", "Cannot show the picture broken.bmp"},
                    {"damaged.gif", "Cannot show the picture damaged.gif"},
                    {"damaged.png", "Cannot show the picture damaged.png"},
                    {"missing.bmp", "missing.bmp"}};
    // Each round changes only the member name in a copy of the record and keeps the same file and
    // index, so the picture alone can cause the difference. For the missing member just its name
    // is looked for in the message.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.member);
        boxes.clear();
        InstallRecord changed = withLogo;
        stringAssignText(changed.logoMember, f.member);
        GInstallDialog d;
        ASSERT_TRUE(d.buildPage(pictured.c_str(), changed, logoIndex));
        EXPECT_EQ(nullptr, d.logoLabel);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_NE(std::string::npos, boxes[0].find(f.box)) << boxes[0];
        EXPECT_NE(nullptr, d.installButton);
        destroyHidden(d.hwnd);
    }
}

// The stages build on each other: the page installs, a second page removes, a job installs again
// and the uninstall dialog cleans up. They share one target folder, and foreign.txt, which belongs
// to no installation, has to survive both removals.
TEST_F(InstallPageTest, InstallThenRemoveThroughThePageAndUninstallThroughItsDialog) {
    std::string target = dir.file("Prog");
    CreateDirectoryA(target.c_str(), nullptr);
    dir.write("Prog\\foreign.txt", "keep");
    // The entry fixes the page's folder, so the target does not have to be typed into the field.
    writeEntry(target, "Old Ravo");
    {
        auto d = page();
        click(d->licenseBox);
        // Left ticked, the box would ask for the installed program to be started after the job.
        d->runAfterBox->setChecked(0);
        ASSERT_TRUE(d->onCommand(InstallCommand, nullptr));
        EXPECT_TRUE(d->job.succeeded);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Installed into " + target + ".", boxes[0]);
        EXPECT_TRUE(dir.exists("Prog\\ravo.exe") && dir.exists("Prog\\Data\\a.txt"));
    }
    {
        // Command 3 goes by the installed copy's own list.
        boxes.clear();
        auto d = page();
        ASSERT_TRUE(d->onCommand(InstallRemove, nullptr));
        EXPECT_EQ(1, d->removalResult);
        EXPECT_FALSE(dir.exists("Prog\\ravo.exe") || dir.exists("Prog\\readme.txt") || dir.exists("Prog\\Data"));
        EXPECT_EQ("keep", dir.read("Prog\\foreign.txt"));
        HKEY key;
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, KEY_READ, &key));
    }
    // The uninstaller: without an entry it cleans its own folder; the script follows a success only.
    RecordingHandler quiet;
    // The job runs here without a page, so the test fills in the fields it needs: installer path,
    // record, index, target and handler.
    InstallJob job;
    job.installerPath = GString(fixture("product").c_str());
    ASSERT_TRUE(readInstallRecord(job.installerPath.c_str(), &quiet, &job.record, &job.index));
    job.targetText = GString(target.c_str());
    job.handler = &quiet;
    ASSERT_TRUE(job.run(nullptr));
    // The uninstaller should find no entry and fall back on its own folder, which the hook reports
    // as the target.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntry);
    exeFolder = target;
    InstallRecord installed;
    GBag installedIndex;
    // The record is read from the installed program, not from the installer, because that copy
    // carries the list of what was installed.
    ASSERT_TRUE(readInstallRecord((target + "\\ravo.exe").c_str(), &quiet, &installed, &installedIndex));
    // The failing round has to come first: it must leave the installation in a state that the
    // second round can still remove, using the same record and index.
    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "failing" : "going through");
        scripts.clear();
        boxes.clear();
        GUninstallDialog u;
        u.suicideRequested = true;
        ASSERT_TRUE(u.build(installed, installedIndex));
        EXPECT_TRUE(u.isKindOf(124) && u.isKindOf(7));
        // A file held open fails the removal.
        HANDLE held = failing ? CreateFileA((target + "\\readme.txt").c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr)
                              : INVALID_HANDLE_VALUE;
        ASSERT_TRUE(u.onCommand(1, nullptr));
        // The file has to be free again before the next round, which expects it to be deleted.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(target, u.installFolder.c_str());
        if (failing) {
            EXPECT_EQ(-1, u.jobResult);
            EXPECT_TRUE(scripts.empty());
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(0u, boxes[0].find("Cannot delete file"));
        } else {
            EXPECT_EQ(1, u.jobResult);
            // The folder comes first, then the two files left for the script. Since the script is
            // only recorded, both still exist below, while readme.txt and Data are already gone.
            std::vector<std::string> expected = {target, target + "\\helper.dll", target + "\\ravo.exe"};
            EXPECT_EQ(expected, scripts);
            EXPECT_TRUE(dir.exists("Prog\\ravo.exe") && dir.exists("Prog\\helper.dll"));
            EXPECT_FALSE(dir.exists("Prog\\readme.txt") || dir.exists("Prog\\Data"));
            EXPECT_EQ("keep", dir.read("Prog\\foreign.txt"));
        }
    }
}

// An installer whose member index ends before its end entry: the installer's message over the page,
// and nothing the job wrote stays.
TEST_F(InstallPageTest, ADamagedIndexIsReportedAndTheJobUndone) {
    std::string installer = fixture("unended");
    InstallRecord damaged;
    GBag damagedIndex;
    // Reading the record succeeds in spite of the damage, which comes to light only when the job
    // goes through the index.
    ASSERT_TRUE(readInstallRecord(installer.c_str(), &sink, &damaged, &damagedIndex));
    std::string target = dir.file("Prog");
    GInstallDialog d;
    ASSERT_TRUE(d.buildPage(installer.c_str(), damaged, damagedIndex));
    d.folderField->editLine()->setTextQuiet(target.c_str());
    // The command is called directly, not through the button, so the licence box can stay
    // unticked.
    ASSERT_TRUE(d.onCommand(InstallCommand, nullptr));
    EXPECT_FALSE(d.job.succeeded);
    EXPECT_FALSE(d.job.running);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find(kNoInstallationData)) << boxes[0];
    // The folder did not exist before, so the undo has to take back the folder as well as the
    // files.
    EXPECT_FALSE(dir.exists("Prog"));
    destroyHidden(d.hwnd);
}

// An undo that cannot put back a file the install replaced (the new one is held open without
// delete sharing from the failure's report on) says which file stays changed and where the copy
// with its old bytes is.
TEST_F(InstallPageTest, AnIncompleteUndoNamesWhatStaysChanged) {
    std::string installer = fixture("failing");
    InstallRecord failing;
    GBag failingIndex;
    ASSERT_TRUE(readInstallRecord(installer.c_str(), &sink, &failing, &failingIndex));
    std::string target = dir.file("Prog");
    CreateDirectoryA(target.c_str(), nullptr);
    // An existing program makes the install replace a file, so the undo has old bytes to put back.
    dir.write("Prog\\ravo.exe", "an older program");
    // A lambda passed as a plain function pointer cannot capture, so it reaches these through
    // static variables. They are set anew on each run because statics keep their values.
    static std::string program;
    static HANDLE held;
    program = target + "\\ravo.exe";
    held = INVALID_HANDLE_VALUE;
    setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char* text) {
        boxes.push_back(text);
        // Only the first box, the failure report, opens the file. The undo comes after that report
        // and meets the open handle; the second box must not open another one.
        if (held == INVALID_HANDLE_VALUE)
            held = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        return IDOK;
    });
    GInstallDialog d;
    ASSERT_TRUE(d.buildPage(installer.c_str(), failing, failingIndex));
    d.folderField->editLine()->setTextQuiet(target.c_str());
    ASSERT_TRUE(d.onCommand(InstallCommand, nullptr));
    // The handle is closed before any check that could end the test, so the temporary folder can
    // be removed even then.
    bool wasHeld = held != INVALID_HANDLE_VALUE;
    if (wasHeld) CloseHandle(held);
    EXPECT_TRUE(wasHeld);
    EXPECT_FALSE(d.job.succeeded);
    ASSERT_EQ(1u, d.job.notRestored.size());
    const std::string stays = d.job.notRestored[0], prefix = program + " (previous copy: ";
    ASSERT_EQ(0u, stays.find(prefix)) << stays;
    ASSERT_EQ(')', stays.back());
    const std::string copy = stays.substr(prefix.size(), stays.size() - prefix.size() - 1);
    EXPECT_EQ(0u, copy.find(target + "\\~rv")) << copy;
    EXPECT_EQ("an older program", readWholeFile(copy));
    // The first box is the failure itself, the second is the list of what stays changed.
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Not everything the failed installation changed could be put back.\r\n\r\n" + stays, boxes[1]);
    // What could be taken back was.
    EXPECT_FALSE(dir.exists("Prog\\one.txt") || dir.exists("Prog\\Data"));
    destroyHidden(d.hwnd);
}
