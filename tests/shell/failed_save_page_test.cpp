// A save that fails on a page whose file was made read-only, in the real main window with the keys a
// user types: Yes at the question of Ctrl+O, then Ctrl+S. Each failure is said once, naming the
// page's file (not the names the replacement used beside it); the page keeps its edit, its undo
// history and its hold on the file, so that once the write bit is back Ctrl+S writes the page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/program_actions.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_window.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {

// Boxes that ask run in their real box; errors and notices are recorded, not shown.
std::vector<std::string>& notices = askedNotices();

// The number of rows a spectrum file holds.
u32 spectrumRows(const std::string& bytes) {
    u32 count = 0;
    if (bytes.size() >= 28) memcpy(&count, bytes.data() + 24, 4);
    return count;
}

bool writable(const std::string& path, bool on) {
    return SetFileAttributesA(path.c_str(), on ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

class FailedSaveTest : public MainWindowKeysTest {
protected:
    void SetUp() override {
        MainWindowKeysTest::SetUp();
        registerSpectrumPage();
        // The handlers' boxes through the program's box.
        installToolkitHooks();
        setMessageBoxRunner(runOnlyQuestions);
        scriptedFileDialogs();
        notices.clear();
    }
    void TearDown() override {
        fileDialogSystem = fileDialogSystemDefaults;
        setErrorBoxHook(nullptr);
        setMessageBoxRunner(recordMessageBox);
        MainWindowKeysTest::TearDown();
    }
};

TEST_F(FailedSaveTest, AFailedSaveKeepsThePageAndItsHoldSoThatTheNextSaveWrites) {
    // A page kind: its file and another of its kind, the edit, and what the page and a file hold.
    struct Kind {
        const char* what;
        const char* name;
        const char* other;
        std::function<bool(TempDir&)> make;
        std::function<GFilePlacer*(ProgramWindow*, const std::string&)> open;
        std::function<void(GFilePlacer*)> edit;
        std::function<GChildWindow*(GFilePlacer*)> focus;
        std::function<UndoHistory&(GFilePlacer*)> history;
        std::function<std::string(GFilePlacer*)> shown;          // what the page holds
        std::function<std::string(const std::string&)> written;  // the same of a file
    };
    auto spectrum = [](GFilePlacer* p) { return static_cast<SpectrumWindow*>(p); };
    auto editor = [](GFilePlacer* p) { return static_cast<EditorWindow*>(p); };
    const Kind kinds[] = {
        {"spectrum", "s1.ovt", "s2.ovt",
         [](TempDir& d) {
             d.write("s1.ovt", fourHarmonics());
             d.write("s2.ovt", fourHarmonics());
             return true;
         },
         [](ProgramWindow* w, const std::string& path) { return openDocumentInWindow(w, KindSpectrum, path.c_str()); },
         [&](GFilePlacer* p) {
             spectrum(p)->table->clickRow(1, 0);
             command(w, SpectrumDelete);
         },
         [&](GFilePlacer* p) -> GChildWindow* { return spectrum(p)->table; },
         [&](GFilePlacer* p) -> UndoHistory& { return spectrum(p)->history; },
         [&](GFilePlacer* p) { return std::to_string(spectrum(p)->list.count); },
         [](const std::string& file) { return std::to_string(spectrumRows(readWholeFile(file))); }},
        {"editor", "g.wav", "h.wav",
         [](TempDir& d) {
             for (const char* name : {"g.wav", "h.wav"})
                 if (runSox("-D -n -r 8000 -c 1 -b 16 \"" + unixPath(d.file(name)) + "\" synth 1 sine 300 vol 0.8") != 0)
                     return false;
             return true;
         },
         [](ProgramWindow* w, const std::string& path) { return openDocumentInWindow(w, KindEditor, path.c_str()); },
         [&](GFilePlacer* p) {
             editor(p)->pane->setSelection(0, 2000);
             command(w, (u32)actionIdByName("FADING"));
         },
         [&](GFilePlacer* p) -> GChildWindow* { return editor(p)->pane; },
         [&](GFilePlacer* p) -> UndoHistory& { return editor(p)->history; },
         [&](GFilePlacer* p) { return storeSamples(editor(p)->store); },
         [](const std::string& file) { return fileSamples(file); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        TempDir& d = tempDir();
        ASSERT_TRUE(kind.make(d));
        const std::string path = d.file(kind.name), original = d.read(kind.name);
        w = make(KindWelcome);
        ASSERT_NE(nullptr, w);
        GFilePlacer* page = kind.open(w, path);
        ASSERT_TRUE(page && page->hasDocument);
        activate(kind.focus(page));
        auto idle = [&] {
            auto* e = dynamic_cast<EditorWindow*>(page);
            return !page->job && !(e && e->running()) && !pendingModalDialog();
        };
        const std::string unedited = kind.shown(page);
        kind.edit(page);
        ASSERT_TRUE(pumpUntil([&] { return idle() && page->modified; }));
        const std::string edited = kind.shown(page);
        ASSERT_FALSE(unedited == edited);
        const i32 undoCount = kind.history(page).count;
        ASSERT_GT(undoCount, 0);
        ASSERT_TRUE(writable(path, false));

        // Yes at the question of Ctrl+O, then Ctrl+S: each fails, says so naming the file, and
        // leaves the page as it was.
        scriptedFileChoice() = d.file(kind.other);
        int asked = 0;
        ModalScript yes(TypeMessageBox, {[&](GDialog& box) {
                            ++asked;
                            ModalScript::click(box, IDYES);
                        }});
        const struct {
            const char* how;
            WORD key;
            int questions;
        } saves[] = {{"Ctrl+O, Yes", 'O', 1}, {"Ctrl+S", 'S', 0}};
        for (const auto& save : saves) {
            SCOPED_TRACE(save.how);
            asked = 0;
            notices.clear();
            typeKey(save.key, Ctrl);
            ASSERT_TRUE(pumpUntil([&] { return !notices.empty() && idle(); }))
                << asked << " " << notices.size() << " " << (int)page->modified << " " << page->documentPath();
            settle();
            EXPECT_EQ(save.questions, asked);
            ASSERT_EQ(1u, notices.size());
            EXPECT_NE(std::string::npos, notices[0].find("\n" + path + ".\n")) << notices[0];
            EXPECT_EQ(std::string::npos, notices[0].find(".tmp")) << notices[0];
            EXPECT_STREQ(path.c_str(), page->documentPath());
            EXPECT_TRUE(page->modified);
            EXPECT_TRUE(edited == kind.shown(page));
            EXPECT_EQ(undoCount, kind.history(page).count);
            EXPECT_TRUE(d.read(kind.name) == original);
        }

        // Undo still undoes, and Redo does the edit again.
        typeKey('Z', Ctrl);
        ASSERT_TRUE(pumpUntil([&] { return idle() && kind.shown(page) == unedited; }));
        typeKey('Y', Ctrl);
        ASSERT_TRUE(pumpUntil([&] { return idle() && kind.shown(page) == edited; }));

        // The write bit back, Ctrl+S writes the page to its own file.
        ASSERT_TRUE(writable(path, true));
        notices.clear();
        typeKey('S', Ctrl);
        ASSERT_TRUE(pumpUntil([&] { return idle() && !page->modified; }));
        settle();
        EXPECT_EQ(std::vector<std::string>{}, notices);
        EXPECT_STREQ(path.c_str(), page->documentPath());
        EXPECT_TRUE(edited == kind.written(path));
        EXPECT_EQ(0, asked);
        destroyHidden(w->hwnd);
    }
}
