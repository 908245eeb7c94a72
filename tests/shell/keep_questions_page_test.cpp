// The questions whose Yes drops what a page holds, in their real boxes on the real main window: the
// page's file replaced or rewritten by another program, asked at a command that reads the sound or
// at Save, on a page edited and not. No is their default and focused button; the unreadable file's
// question on an edited page says that Yes drops the changes; and Space pressed twice (the key that
// started Play, then again) keeps the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_texts.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/menus/action_table.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/editor_page_state.h"
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Questions run in their real box; errors and notices are recorded, not shown.
std::vector<std::string> notices;
i32 runQuestions(GMessageBox* box, i32 placement) {
    if (box->description == &mbQuestion || box->description == &mbKeepQuestion)
        return runMessageBoxModal(box, placement);
    notices.push_back(box->message.c_str());
    return 1;
}

// What the box showed: its text, the id of its default button and of the button with the focus.
struct Shown {
    std::string text;
    i32 defaultId = 0, focusedId = 0;
};

// The box once its focus has settled on one of its buttons.
Shown look(GDialog& d) {
    auto& box = static_cast<GMessageBox&>(d);
    ModalScript::pumpInStep([&] { return GetFocus() && IsChild(box.hwnd, GetFocus()); });
    Shown s;
    s.text = box.message.c_str();
    for (int i = 0; i < box.buttonRow->childCount(); ++i) {
        auto* b = static_cast<GButton*>(box.buttonRow->childAt(i)->asChildWindow());
        if (b->isDefaultButton()) s.defaultId = GetDlgCtrlID(b->hwnd);
    }
    if (GetFocus() && IsChild(box.hwnd, GetFocus())) s.focusedId = GetDlgCtrlID(GetFocus());
    return s;
}

std::string textOf(RavoText text, const char* path) {
    GString out;
    stringFormat(out, ravoText(text), path);
    return out.c_str();
}

bool tone(const std::string& path, const char* seconds, const char* hz) {
    return runSox("-D -n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth " + seconds + " sine " + hz +
                  " vol 0.8") == 0;
}

}  // namespace

class KeepQuestionsTest : public MainWindowKeysTest {
protected:
    void SetUp() override {
        MainWindowKeysTest::SetUp();
        setMessageBoxRunner(runQuestions);
        notices.clear();
    }
    void TearDown() override {
        setMessageBoxRunner(recordMessageBox);
        MainWindowKeysTest::TearDown();
    }
    // g.wav in a page of a new window, its start faded when edited, its file digested by the watch.
    EditorWindow* openG(TempDir& d, bool edited) {
        if (!tone(d.file("g.wav"), "2", "300") || !tone(d.file("other.wav"), "3", "500")) return nullptr;
        EditorWindow* page = openSound(d.file("g.wav"));
        if (!page) return nullptr;
        if (edited) {
            page->pane->setSelection(0, 2000);
            command(w, (u32)actionIdByName("FADING"));
            if (!pumpUntil([&] { return !page->running() && !page->job && page->modified; })) return nullptr;
        }
        return pumpUntil([&] { return page->store.sourceDigested(); }) ? page : nullptr;
    }
};

TEST_F(KeepQuestionsTest, TheQuestionsThatDropThePagesSoundDefaultToNo) {
    // Another file renamed over the page's, or the page's rewritten in place (the sound it reads gone).
    auto replace = [](TempDir& d) {
        return CopyFileA(d.file("other.wav").c_str(), d.file("new.wav").c_str(), FALSE) &&
               runUnixTool("mv " + soxPath(d.file("new.wav")) + " " + soxPath(d.file("g.wav"))) == 0;
    };
    auto rewrite = [](TempDir& d) {
        return runUnixTool("cp " + soxPath(d.file("other.wav")) + " " + soxPath(d.file("g.wav"))) == 0;
    };
    const u32 copy = EditorCopy, save = FileCommandSave;
    const struct {
        const char* what;
        bool edited;
        bool (*change)(TempDir&);
        u32 command;
        RavoText asked;
    } rows[] = {
        {"replaced, Copy", false, replace, copy, RavoText::EditorSourceChanged},
        {"replaced, edited, Copy", true, replace, copy, RavoText::EditorSourceChangedEdited},
        {"replaced, edited, Save", true, replace, save, RavoText::EditorSourceOverwrite},
        {"rewritten, Copy", false, rewrite, copy, RavoText::EditorSourceUnreadableQuestion},
        {"rewritten, edited, Copy", true, rewrite, copy, RavoText::EditorSourceUnreadableEditedQuestion},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir& d = tempDir();
        EditorWindow* page = openG(d, row.edited);
        ASSERT_NE(nullptr, page);
        const std::string path = page->store.sourceName.c_str();
        page->pane->setSelection(1000, 3000);
        const EditorState before(page);
        ASSERT_TRUE(row.change(d));
        const std::string changed = readWholeFile(d.file("g.wav"));

        Shown shown;
        ModalScript script(TypeMessageBox, {[&](GDialog& box) {
                               shown = look(box);
                               ModalScript::click(box, IDNO);
                           }});
        command(w, row.command);
        pumpUntil([&] { return script.runs == 1 && !page->running() && !page->job; });
        ASSERT_EQ(1, script.runs);
        EXPECT_EQ(textOf(row.asked, path.c_str()), shown.text);
        EXPECT_EQ(IDNO, shown.defaultId);
        EXPECT_EQ(IDNO, shown.focusedId);
        // No kept the page's edit (and a replaced file's sound) and wrote nothing over the other
        // program's file.
        EXPECT_EQ(before.modified, page->modified != 0);
        EXPECT_EQ(before.undoCount, page->history.count);
        if (row.change == replace) {
            EXPECT_TRUE(before.samples == storeSamples(page->store));
        }
        EXPECT_TRUE(readWholeFile(d.file("g.wav")) == changed);
        destroyHidden(w->hwnd);
    }
}

TEST_F(KeepQuestionsTest, SpacePressedTwiceKeepsTheEditOfAPageWhoseFileWasReplaced) {
    TempDir& d = tempDir();
    EditorWindow* page = openG(d, true);
    ASSERT_NE(nullptr, page);
    activate(page->pane);
    ASSERT_TRUE(CopyFileA(d.file("other.wav").c_str(), d.file("new.wav").c_str(), FALSE));
    ASSERT_EQ(0, runUnixTool("mv " + soxPath(d.file("new.wav")) + " " + soxPath(d.file("g.wav"))));
    const EditorState before(page);

    Shown shown;
    ModalScript script(TypeMessageBox, {[&](GDialog& box) {
                           shown = look(box);
                           // The key that started Play, pressed again to stop it.
                           typeKey(VK_SPACE);
                       }});
    typeKey(VK_SPACE);
    ASSERT_TRUE(pumpUntil([&] { return script.runs == 1 && !pendingModalDialog(); }));
    pumpUntil([&] { return !page->running() && !page->job; });
    EXPECT_EQ(IDNO, shown.focusedId);
    EXPECT_NE(std::string::npos, shown.text.find("drop the page's changes")) << shown.text;
    // The edit is there; Play went on with the page's own sound.
    EXPECT_TRUE(page->modified);
    EXPECT_EQ(before.undoCount, page->history.count);
    EXPECT_TRUE(before.samples == storeSamples(page->store));
    command(w, (u32)actionIdByName("STOP"));
    EXPECT_TRUE(pumpUntil([&] { return !page->playing; }));
    EXPECT_TRUE(notices.empty()) << notices.size();
}
