// The folder for temporary files that cannot be had. At a start, a named folder on a drive taken away
// is said once in a box and the default folder serves: the session's pages open with their sounds
// and are kept for the next start, and the setting stays. While a page runs, its work folder
// removed: the page says so once, naming the folder, draws no flat line for what it could not read,
// and a play of it ends there with a word.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/paths.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "gui/views/tab.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {

enum : int { Ok = 1 };
enum : WPARAM { Exit = 312 };

class TempFolderStart : public RealProgram {
protected:
    // The defaults of a new user, and the setting of the test's own.
    AsideDataFile settings{"ravo_settings.ini"}, notices{"ravo_hints.ini"}, temp{"tempdir.dir"};
    TempDir dir;
};

std::vector<std::string>& boxes() {
    static std::vector<std::string> shown;
    return shown;
}
i32 recordBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    boxes().push_back(text ? text : "");
    return (i32)d->defaultButton;
}

class RunningTempFolder : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        installToolkitHooks();
        setMessageBoxSink(recordBox);
        boxes().clear();
        GString marker = dataFolder();
        pathJoin(marker, "tempdir.dir");
        markerPath = marker.c_str();
        kept = readWholeFile(markerPath);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        setMessageBoxSink(nullptr);
        if (kept.empty())
            DeleteFileA(markerPath.c_str());
        else
            writeDataFile("tempdir.dir", kept.c_str());
        resetWorkTempFolder();
    }
    std::string markerPath, kept;
};

}  // namespace

TEST_F(TempFolderStart, AFolderOnAMissingDriveIsSaidOnceAndTheSessionsPagesOpenWithTheirSounds) {
    const std::string a = dir.file("first.wav"), b = dir.file("second.wav");
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 " + soxPath(a) + " synth 1 sine 440 vol 0.5"));
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 " + soxPath(b) + " synth 1 sine 660 vol 0.5"));
    DeleteFileA(ravoDataFile("tempdir.dir").c_str());
    {
        Program program(exe, "\"" + a + "\"");
        ASSERT_NE(nullptr, mainWindow(program, "Ravo - first.wav"));
        Program handing(exe, "\"" + b + "\"");
        EXPECT_EQ(0u, handing.exitCode());
        HWND main = mainWindow(program, "Ravo - second.wav");
        ASSERT_NE(nullptr, main);
        PostMessageA(main, WM_COMMAND, Exit, 0);
        EXPECT_EQ(0u, program.exitCode());
    }

    // The folder for temporary files on a drive that went away, at two starts in a row.
    const std::string away = folderOnMissingDrive("rtemp"), fallback = ravoDataFolder() + "\\temp";
    {
        TempDir put;
        put.write("tempdir.dir", away);
        ASSERT_TRUE(MoveFileA(put.file("tempdir.dir").c_str(), ravoDataFile("tempdir.dir").c_str()));
    }
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "the second start" : "the first start");
        Program program(exe, "");
        HWND main = mainWindow(program, "Ravo - second.wav");
        ASSERT_NE(nullptr, main);
        HWND box = windowOnceShown(program, "the box", [&] { return program.windowTitled("Information"); });
        ASSERT_NE(nullptr, box);
        const std::string said = copiedBoxText(box);
        EXPECT_NE(std::string::npos, said.find(away)) << said;
        EXPECT_NE(std::string::npos, said.find(fallback)) << said;
        EXPECT_NE(std::string::npos, said.find("Window > Options > Folders")) << said;
        ASSERT_TRUE(clickButton(box, Ok));
        // Nothing else is said: no page failed to open its sound.
        EXPECT_TRUE(waitFor([&] { return program.windows().size() == 1u; })) << whatProgramShows(program);
        EXPECT_EQ(nullptr, program.windowTitled("Error"));
        EXPECT_EQ("Ravo - second.wav", titleOf(main));
        stop(program);
        // Both pages were kept for the next start, and the setting for when the drive comes back.
        const std::string layout = readWholeFile(ravoDataFile("ravo_layout.ini"));
        EXPECT_NE(std::string::npos, layout.find("first.wav"));
        EXPECT_NE(std::string::npos, layout.find("second.wav"));
        EXPECT_EQ(away, readWholeFile(ravoDataFile("tempdir.dir")));
    }
}

TEST_F(RunningTempFolder, AWorkFolderRemovedUnderAPageIsSaidOnceAndNotDrawnAsSilence) {
    TempDir& dir = tempDir();
    const std::string work = dir.file("work"), tone = dir.file("tone.wav");
    ASSERT_TRUE(writeDataFile("tempdir.dir", work.c_str()));
    resetWorkTempFolder();
    ASSERT_EQ(work, workTempFolder().c_str());
    ASSERT_EQ(0, runSox("-D -n -r 44100 -c 2 -b 16 " + soxPath(tone) + " synth 3 sine 440 vol 0.8"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, tone.c_str()));
    ASSERT_NE(nullptr, page);
    auto peaksRead = [&] { return page->pane->source && page->pane->source->loadProgress() >= 100; };
    ASSERT_TRUE(pumpUntil(peaksRead));
    auto edit = [&](const char* action, u64 from, u64 to) {
        w->tabPlacer()->strip->select(page->index);
        page->pane->setSelection(from, to);
        command(w, (u32)actionIdByName(action));
        pumpUntil([&] { return !page->running() && !page->job; });
    };
    // The whole sound in the work file, its peaks read from it.
    const u64 frames = page->dataLength / 4;
    edit("INVERT", 0, frames);
    ASSERT_TRUE(page->modified);
    ASSERT_TRUE(pumpUntil(peaksRead));
    ASSERT_TRUE(boxes().empty()) << boxes().front();

    ASSERT_EQ(0, runUnixTool("rm -rf " + soxPath(work)));
    ASSERT_FALSE(pathExists(work.c_str()));
    // An edit the page can still make through its own handle; its peaks and the pane read again.
    edit("FADING", 0, frames / 2);
    EXPECT_TRUE(pumpUntil([&] { return !boxes().empty(); }));
    // Read again and again: still the one box.
    for (int i = 0; i < 3; ++i) {
        RedrawWindow(page->pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pumpUntil([] { return false; }, 100);
    }
    edit("INVERT", frames / 2, frames);
    pumpUntil([] { return false; }, 300);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_NE(std::string::npos, boxes()[0].find("in the folder for temporary files " + work)) << boxes()[0];
    // Nothing is drawn for what was not read: no flat line, and the page says it is not read.
    EXPECT_EQ(nullptr, page->pane->viewData.values);
    EXPECT_LT(page->pane->source->loadProgress(), 0);

    // Played, it ends where the reading failed and says so, naming the folder.
    boxes().clear();
    page->pane->setSelection(0, frames);
    command(w, (u32)actionIdByName("PLAY_SELECTION"));
    EXPECT_TRUE(pumpUntil([&] { return !page->playing; }));
    ASSERT_FALSE(boxes().empty());
    EXPECT_NE(std::string::npos, boxes()[0].find(work)) << boxes()[0];
}
