// Open into an edited page of the real main window, the save question answered in its real box:
// Cancel, Escape and a Yes whose save fails leave the page as it was (sound, title, mark, selection,
// undo) and read nothing, and the next Save writes the page's own sound to its own file and leaves
// the chosen file alone; Yes and No go on as ever. The chosen name is another file or the page's
// own. The analyzer page, asked the same, keeps its file and its tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/frame/file_analyzer_placer.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "gui/views/file_block_tree.h"
#include "mm/sound_store.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/editor_page_state.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {

enum class Answer { Cancel, Escape, FailedSave, Yes, No };
const char* nameOf(Answer a) {
    static const char* const names[] = {"Cancel", "Escape", "a Yes whose save fails", "Yes", "No"};
    return names[(int)a];
}

// The questions run in their real box; errors are recorded, not shown.
std::vector<std::string> errors;
i32 runQuestions(GMessageBox* box, i32 placement) {
    if (box->description != &mbError) return runMessageBoxModal(box, placement);
    errors.push_back(box->message.c_str());
    return 1;
}

// The page's store whose lock fails, as a source that cannot be read fails it: its save fails.
SoundStore* failingStore = nullptr;
bool failLock(SoundStore* store, ErrorHandler* handler) {
    if (store != failingStore) return true;
    if (handler) handler->report("The sound's file cannot be read.", 5);
    return false;
}

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

void answerIn(GDialog& box, Answer answer) {
    switch (answer) {
    case Answer::Cancel: ModalScript::click(box, IDCANCEL); break;
    case Answer::Escape:
        ModalScript::unmark(box);
        PostMessageA(box.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(box.hwnd, WM_KEYUP, VK_ESCAPE, 0xC0000000);
        break;
    case Answer::FailedSave:
    case Answer::Yes: ModalScript::click(box, IDYES); break;
    case Answer::No: ModalScript::click(box, IDNO); break;
    }
}

std::string windowTitle(GWindow* w) {
    char text[512] = {};
    GetWindowTextA(w->hwnd, text, sizeof text);
    return text;
}

}  // namespace

class OpenQuestionTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        scriptedFileDialogs();
        installToolkitHooks();
        setMessageBoxRunner(runQuestions);
        storeLockCheck = failLock;
        errors.clear();
    }
    void TearDown() override {
        failingStore = nullptr;
        MainWindowTest::TearDown();
        storeLockCheck = nullptr;
        setMessageBoxRunner(recordMessageBox);
        setErrorBoxHook(nullptr);
        fileDialogSystem = fileDialogSystemDefaults;
    }
    bool tone(const std::string& path, const char* hz) {
        return runSox("-D -n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine " + hz + " vol 0.8") == 0;
    }
    // Opens the chosen name through the menu's command with the question answered; the box's text.
    std::string openAnswering(ProgramWindow* w, const std::string& chosen, Answer answer) {
        scriptedFileChoice() = chosen;
        std::string asked;
        ModalScript script(TypeMessageBox, {[&](GDialog& box) {
                               asked = static_cast<GMessageBox&>(box).message.c_str();
                               answerIn(box, answer);
                           }});
        command(w, FileCommandOpen);
        pumpUntil([&] { return script.runs == 1; });
        EXPECT_EQ(1, script.runs);
        return asked;
    }
};

TEST_F(OpenQuestionTest, AnAnswerButYesOrNoKeepsTheEditedPage) {
    const Answer answers[] = {Answer::Cancel, Answer::Escape, Answer::FailedSave, Answer::Yes, Answer::No};
    for (const bool own : {false, true}) {
        for (const Answer answer : answers) {
            SCOPED_TRACE(std::string(own ? "its own name, " : "another name, ") + nameOf(answer));
            TempDir& d = tempDir();
            const std::string x = d.file("x.wav"), y = d.file("y.wav");
            ASSERT_TRUE(tone(x, "300") && tone(y, "500"));
            const std::string xBytes = readWholeFile(x), yBytes = readWholeFile(y);
            const std::string xSound = fileSamples(x), ySound = fileSamples(y);
            ProgramWindow* w = make(KindWelcome);
            ASSERT_NE(nullptr, w);
            auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, x.c_str()));
            ASSERT_TRUE(page && pumpUntil([&] { return peaksReady(page->pane); }));
            // A range deleted: x.wav*, with its undo.
            page->pane->setSelection(1000, 3000);
            command(w, (u32)actionIdByName("DELETE"));
            ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
            page->pane->setSelection(500, 700);
            ASSERT_TRUE(page->modified && page->history.canUndo());
            const EditorState before(page);
            const std::string title = windowTitle(w);
            ASSERT_NE(std::string::npos, title.find("x.wav*")) << title;
            errors.clear();
            if (answer == Answer::FailedSave) failingStore = &page->store;

            const std::string asked = openAnswering(w, own ? x : y, answer);
            pumpUntil([&] { return !page->running() && !page->job; });
            failingStore = nullptr;
            EXPECT_NE(std::string::npos, asked.find("x.wav")) << asked;

            switch (answer) {
            case Answer::Cancel:
            case Answer::Escape:
            case Answer::FailedSave: {
                EXPECT_EQ(answer == Answer::FailedSave ? 1u : 0u, errors.size());
                expectSame(before, EditorState(page));
                EXPECT_EQ(title, windowTitle(w));
                EXPECT_TRUE(page->history.canUndo());
                EXPECT_TRUE(readWholeFile(x) == xBytes);
                // Save writes the page's own sound to its own file, and nothing else.
                command(w, FileCommandSave);
                EXPECT_TRUE(pumpUntil([&] { return !page->job && !page->modified; }));
                EXPECT_TRUE(fileSamples(x) == before.samples);
                EXPECT_TRUE(readWholeFile(y) == yBytes);
                break;
            }
            case Answer::Yes:
                // Saved, then (once the save's job has gone) the chosen file read.
                EXPECT_TRUE(pumpUntil([&] {
                    return !page->job && !page->modified && page->isAttachedFile((own ? x : y).c_str()) &&
                           peaksReady(page->pane);
                }));
                EXPECT_TRUE(errors.empty());
                EXPECT_TRUE(fileSamples(x) == before.samples);
                EXPECT_FALSE(page->modified);
                EXPECT_TRUE(storeSamples(page->store) == (own ? before.samples : ySound));
                EXPECT_TRUE(readWholeFile(y) == yBytes);
                break;
            case Answer::No:
                // The edit dropped, the chosen file read.
                EXPECT_TRUE(readWholeFile(x) == xBytes);
                EXPECT_FALSE(page->modified);
                EXPECT_TRUE(storeSamples(page->store) == (own ? xSound : ySound));
                break;
            }
            EXPECT_TRUE(page->isAttachedFile((answer == Answer::Yes || answer == Answer::No) && !own ? y.c_str() : x.c_str()));
            destroyHidden(w->hwnd);
        }
    }
}

// The analyzer's page whose document may not go (a stand-in for a page kind that keeps changes):
// Cancel keeps its file and its one tree root; No reads the chosen file in their place.
TEST_F(OpenQuestionTest, TheAnalyzerKeepsItsTreeWhenTheQuestionIsCancelled) {
    TempDir& d = tempDir();
    const std::string x = d.file("x.wav"), y = d.file("y.wav");
    ASSERT_TRUE(tone(x, "300") && tone(y, "500"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<GFileAnalyzerPlacer*>(openDocumentInWindow(w, KindAnalyzer, x.c_str()));
    ASSERT_TRUE(page && page->hasDocument);
    ASSERT_EQ(1u, page->tree->roots.size());
    for (const Answer answer : {Answer::Cancel, Answer::No}) {
        SCOPED_TRACE(nameOf(answer));
        page->setModified(true);
        pumpUntil([] { return false; }, 50);
        const std::string title = windowTitle(w);
        openAnswering(w, y, answer);
        EXPECT_EQ(1u, page->tree->roots.size());
        EXPECT_TRUE(page->isAttachedFile((answer == Answer::No ? y : x).c_str()));
        if (answer == Answer::Cancel) {
            EXPECT_TRUE(page->modified);
            EXPECT_EQ(title, windowTitle(w));
        }
    }
    destroyHidden(w->hwnd);
}
