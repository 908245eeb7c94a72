// The Editor's files while another sound's overview is computed, through the real main window:
// Restore Backup, a save over the sound's own file and Rename File go through while the peak worker
// (of two lanes, whatever the machine's cores) is held in a step of the other sound.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/paths.h"
#include "editor/editor_window.h"
#include "editor/peak_cache.h"
#include "editor/wave_pane.h"
#include "gui/frame/file_placer.h"
#include "gui/controls/edit_line.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "mm/sound_store.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
std::vector<std::string> errorBoxes;
int warnings = 0;
// The restore's warning is answered OK, every question Yes.
i32 recordBoxes(const MessageBoxDescription* d, GWindow*, const char* text) {
    if (d == &mbError) errorBoxes.push_back(text ? text : "");
    if (d != &mbWarning) return IDYES;
    ++warnings;
    return IDOK;
}

i32 halve(EditorWindow*, u32, SoundBlockProcessor* p) {
    p->param1 = 0.5;
    return 1;
}

// First holds every step until the first gate opens; then every step of the held store's entry
// until the second opens.
std::atomic<bool> holdAll{true};
std::atomic<int> heldSteps{0};
SoundStore* heldStore = nullptr;
HANDLE allGoing = nullptr, heldEntered = nullptr, heldGoing = nullptr;
void holdStep(PeakEntry* entry, u64, u64) {
    if (holdAll) {
        ++heldSteps;
        WaitForSingleObject(allGoing, stuckWaitMs());
    }
    if (entry->owner != heldStore) return;
    SetEvent(heldEntered);
    WaitForSingleObject(heldGoing, stuckWaitMs());
}

struct HeldPeaks {
    HeldPeaks() {
        allGoing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        heldEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        heldGoing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        holdAll = true;
        heldSteps = 0;
        peakStepHook = holdStep;
        // A lane that kept a file open between steps held it only while another lane worked.
        peakLaneCount = 2;
    }
    ~HeldPeaks() {
        holdAll = false;
        SetEvent(allGoing);
        SetEvent(heldGoing);
        peakStepHook = nullptr;
        peakLaneCount = 0;
        heldStore = nullptr;
        // A step may still be in the hook: the events stay.
    }
};
}  // namespace

TEST_F(MainWindowTest, RestoreSaveAndRenameGoThroughWhileAnotherOverviewIsComputed) {
    TempDir& dir = tempDir();
    // The song takes two steps of the peak worker (two lanes read it); the other sound one.
    const std::string song = dir.file("song.wav"), other = dir.file("other.wav"), backup = song + ".bak";
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(song) + "\" synth 55 sine 300 vol 0.9"));
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 -t wav \"" + unixPath(backup) + "\" synth 55 sine 600 vol 0.9"));
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(other) + "\" synth 2 sine 500"));
    const std::string older = dir.read("song.wav.bak");
    ASSERT_NE(older, dir.read("song.wav"));
    HeldPeaks held;
    struct Answers {
        Answers() {
            effectCommandHandler = halve;
            errorBoxes.clear();
            warnings = 0;
            setMessageBoxSink(recordBoxes);
        }
        ~Answers() {
            setMessageBoxSink(nullptr);
            effectCommandHandler = saved;
        }
        EffectCommandHandler saved = effectCommandHandler;
    } answers;
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, song.c_str()));
    ASSERT_NE(nullptr, page);
    // The other sound is opened while the song's two steps run; its one step is held after them.
    ASSERT_TRUE(pumpUntil([&] { return heldSteps == 2; }));
    auto* second = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, other.c_str()));
    ASSERT_NE(nullptr, second);
    heldStore = &second->store;
    holdAll = false;
    SetEvent(allGoing);
    EXPECT_TRUE(pumpUntil([&] { return page->pane->source && page->pane->source->loadProgress() == 100; }));
    ASSERT_TRUE(pumpUntil([&] { return WaitForSingleObject(heldEntered, 0) == WAIT_OBJECT_0; }));

    // Back to the song: Restore Backup, answered OK, puts the backup's sound in its file and the page
    // opens it again.
    ASSERT_TRUE(w->tabPlacer()->showFilePage(song.c_str()));
    ASSERT_EQ(w->currentPage(), page);
    command(w, (u32)actionIdByName("UNBACKUP_FILE"));
    EXPECT_TRUE(pumpUntil([&] { return !page->job && page->hasDocument; }));
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(errorBoxes, std::vector<std::string>{});
    EXPECT_TRUE(dir.read("song.wav") == older) << "the backup is in the file";
    ASSERT_STREQ(page->documentPath(), song.c_str());
    EXPECT_TRUE(storeSamples(page->store) == fileSamples(song));

    // Halved and saved over its own file.
    page->pane->selectAllPlain();
    command(w, EditorAmplify);
    EXPECT_TRUE(pumpUntil([&] { return !page->job; }));
    ASSERT_TRUE(page->modified);
    command(w, FileCommandSave);
    EXPECT_TRUE(pumpUntil([&] { return !page->job; }));
    EXPECT_FALSE(page->modified);
    EXPECT_EQ(errorBoxes, std::vector<std::string>{});
    const std::string saved = dir.read("song.wav");
    EXPECT_TRUE(saved != older) << "the halved sound is in the file";
    EXPECT_EQ(saved.size(), older.size());

    // Rename File to a free name: the file moves and the page shows it there.
    const std::string renamed = dir.file("renamed.wav");
    ModalScript script(TypeInputEditStrDialog, {[&](GDialog& d) {
        SetWindowTextA(static_cast<GInputEditStrDialog&>(d).edit->hwnd, "renamed.wav");
        ModalScript::post(d, 1);
    }});
    command(w, (u32)actionIdByName("RENAME_FILE"));
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(errorBoxes, std::vector<std::string>{});
    EXPECT_FALSE(pathExists(song.c_str()));
    EXPECT_TRUE(pathExists(renamed.c_str()));
    EXPECT_STREQ(page->documentPath(), renamed.c_str());

    SetEvent(heldGoing);
    EXPECT_TRUE(pumpUntil([&] { return second->pane->source->loadProgress() == 100; }));
}
