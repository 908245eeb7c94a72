// The questions whose Yes drops what a page holds, in their real boxes on the real main window: the
// page's file replaced or rewritten by another program, asked at a command that reads the sound or
// at Save, on a page edited and not. No is their default and focused button; the unreadable file's
// question on an edited page says that Yes drops the changes; and Space pressed twice (the key that
// started Play, then again) keeps the edit. The questions whose Yes deletes or writes over a file
// keep it at Enter; the converter refuses a target an edited page holds.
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
#include "gui/controls/edit_line.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/menus/action_table.h"
#include "mm/codec_plugin.h"
#include "mm/mm_texts.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/editor_page_state.h"
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/support/test_support.h"
#include "tools/converter_page.h"
#include "tools/converter_window.h"

namespace {

// Boxes that ask run in their real box; errors and notices are recorded, not shown.
std::vector<std::string>& notices = askedNotices();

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

std::string textOf(MmText text, const char* path) {
    GString out;
    stringFormat(out, mmText(text), path);
    return out.c_str();
}

// Three sounds in one file: a page on it offers its parts for Extract and Decompress.
std::string threeSounds() {
    std::string pool;
    for (int i = 0; i < 3; ++i) {
        std::string data;
        for (int k = 0; k < 400; ++k) {
            const i16 v = (i16)((k * (i + 3) * 97) % 20000 - 10000);
            data.append(reinterpret_cast<const char*>(&v), 2);
        }
        pool += riffList("LIST", "wave", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", data));
    }
    return riffList("RIFF", "DLS ", riffList("LIST", "wvpl", pool));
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
        setMessageBoxRunner(runOnlyQuestions);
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

// Each question whose Yes deletes or writes over a file the user did not name to be written, in its
// real box: its default and focused button keep the file, and Enter answers it so. The backup asked
// for over an older backup is the one such question whose Yes stays the default.
TEST_F(KeepQuestionsTest, EnterAtAQuestionThatWouldDestroyAFileKeepsIt) {
    if (!savedSettings) savedSettings.reset(new AppSettings(appSettings));
    appSettings.Editor.extractOverwriteWarning = 1;
    appSettings.Editor.convertOverwriteWarning = 1;
    scriptedFileDialogs();
    // The codec library decodes the three sounds' file.
    ASSERT_TRUE(loadCodecPlugin());
    struct Dialogs {
        ~Dialogs() {
            fileDialogSystem = fileDialogSystemDefaults;
            unloadCodecPlugin();
        }
    } dialogs;
    const std::string other = "other sound's bytes";
    struct Row {
        const char* what;
        const char* document;  // the page's own, else g.wav
        bool edited;
        const char* file;  // made beforehand (holding `other`), and read back after Enter
        std::function<void(TempDir&)> start;
        std::vector<i32> earlier;  // buttons clicked at the boxes before the one read
        std::function<std::string(TempDir&)> asked;
        i32 keeps;            // the default and focused button
        bool replaced;        // Enter writes the page's file over it
    };
    auto run = [this](const char* name) {
        return [this, name](TempDir&) { command(w, (u32)actionIdByName(name)); };
    };
    auto chosen = [this](const char* name, u32 id) {
        return [this, name, id](TempDir& d) {
            scriptedFileChoice() = d.file(name);
            command(w, id);
        };
    };
    const Row rows[] = {
        {"restore a backup over an edited page", nullptr, true, "g.wav.bak", run("UNBACKUP_FILE"), {},
         [](TempDir&) { return std::string(ravoText(RavoText::FileDropChanges)); }, IDNO, false},
        {"delete an edited page's file", nullptr, true, nullptr, run("DELETE_FILE"), {},
         [](TempDir& d) { return textOf(RavoText::FileDeleteQuestion, d.file("g.wav").c_str()); }, IDNO, false},
        {"rename onto another file", nullptr, false, "r2.wav", run("RENAME_FILE"), {},
         [](TempDir& d) { return textOf(RavoText::FileOverwrite, d.file("r2.wav").c_str()); }, IDNO, false},
        {"the backup after the page's file was deleted", nullptr, false, "g.wav.bak", run("DELETE_FILE"), {IDYES},
         [](TempDir& d) { return textOf(RavoText::FileDeleteBackupToo, d.file("g.wav.bak").c_str()); }, IDNO, false},
        {"extract onto another file", "pool.dls", false, "part.wav", chosen("part.wav", EditorExtract), {},
         [](TempDir& d) { return textOf(RavoText::FileOverwrite, d.file("part.wav").c_str()); }, IDNO, false},
        {"decompress onto another file", "narrow.wav", false, "whole.wav", chosen("whole.wav", EditorDecompress), {},
         [](TempDir& d) { return textOf(RavoText::FileOverwrite, d.file("whole.wav").c_str()); }, IDNO, false},
        {"convert onto another file", nullptr, false, "g.ravo",
         [this](TempDir& d) {
             GAudioConverterPlacer* converter = openConverterFor(w, d.file("g.wav").c_str(), d.file("g.ravo").c_str());
             ASSERT_NE(nullptr, converter);
             settle();
             clickAt(converter->convertButton->hwnd, 5, 5);
             pumpUntil([&] { return !converter->busy(); });
         },
         {}, [](TempDir& d) { return textOf(MmText::ConvertTargetExists, d.file("g.ravo").c_str()); }, IDCANCEL, false},
        {"back up over the older backup", nullptr, false, "g.wav.bak", run("BACKUP_FILE"), {},
         [](TempDir& d) { return textOf(RavoText::FileBackupExists, d.file("g.wav.bak").c_str()); }, IDYES, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir& d = tempDir();
        std::unique_ptr<ModalScript> chooser;
        EditorWindow* page = nullptr;
        if (row.document) {
            // Three sounds in one file, or 8-bit samples shown only.
            const std::string document = d.file(row.document);
            if (std::string(row.document) == "pool.dls") d.write(row.document, threeSounds());
            else ASSERT_EQ(0, runSox("-D -n -r 8000 -c 1 -b 8 \"" + unixPath(document) + "\" synth 0.3 sine 440"));
            // Its first sound, and No to the offer to extract or decode it.
            chooser.reset(new ModalScript(TypeDialog, {[](GDialog& g) {
                                              if (g.isKindOf(TypeSelectDialog)) ModalScript::post(g, 1);
                                              else ModalScript::click(g, IDNO);
                                          }}));
            w = make(KindWelcome);
            ASSERT_NE(nullptr, w);
            page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, document.c_str()));
            ASSERT_TRUE(pumpUntil([&] { return page && page->hasDocument && !pendingModalDialog(); }));
            chooser.reset();
        } else {
            page = openG(d, row.edited);
        }
        ASSERT_NE(nullptr, page);
        if (row.file) d.write(row.file, other);
        const std::string mine = readWholeFile(page->documentPath());
        const EditorState before(page);

        Shown shown;
        int asked = 0;
        std::vector<i32> earlier = row.earlier;
        ModalScript script(TypeDialog, {[&](GDialog& g) {
                               if (g.isKindOf(TypeInputEditStrDialog)) {
                                   SetWindowTextA(static_cast<GInputEditStrDialog&>(g).edit->hwnd, "r2.wav");
                                   ModalScript::post(g, IDOK);
                               } else if (!earlier.empty()) {
                                   const i32 button = earlier.front();
                                   earlier.erase(earlier.begin());
                                   ModalScript::click(g, (u32)button);
                               } else {
                                   shown = look(g);
                                   ++asked;
                                   typeKey(VK_RETURN);
                               }
                           }});
        ASSERT_NO_FATAL_FAILURE(row.start(d));
        pumpUntil([&] { return asked == 1 && !pendingModalDialog() && !page->running() && !page->job; });
        ASSERT_EQ(1, asked) << (notices.empty() ? "" : notices.back());
        EXPECT_EQ(row.asked(d), shown.text);
        EXPECT_EQ(row.keeps, shown.defaultId);
        EXPECT_EQ(row.keeps, shown.focusedId);
        // What Enter kept: the other file byte for byte (or, asked for, the backup made), the page's
        // own file and its edit.
        if (row.file) {
            EXPECT_TRUE(d.read(row.file) == (row.replaced ? mine : other));
        }
        if (row.earlier.empty()) {
            EXPECT_TRUE(readWholeFile(page->documentPath()) == mine);
            EXPECT_EQ(before.modified, page->modified != 0);
            EXPECT_EQ(before.undoCount, page->history.count);
        }
        destroyHidden(w->hwnd);
    }
}

// An edited page's file named as a conversion's target is refused as Save As refuses it: the file
// and the page's edit stay.
TEST_F(KeepQuestionsTest, TheConverterRefusesATargetAnEditedPageHolds) {
    TempDir& d = tempDir();
    EditorWindow* page = openG(d, true);
    ASSERT_NE(nullptr, page);
    const std::string shared = d.file("g.wav"), held = readWholeFile(shared);
    const EditorState before(page);
    GAudioConverterPlacer* converter = openConverterFor(w, d.file("other.wav").c_str(), shared.c_str());
    ASSERT_NE(nullptr, converter);
    ModalScript script(TypeMessageBox, {[](GDialog&) { typeKey(VK_RETURN); }});
    settle();
    clickAt(converter->convertButton->hwnd, 5, 5);
    ASSERT_TRUE(pumpUntil([&] { return !converter->busy() && !notices.empty(); }));
    EXPECT_EQ(0, script.runs);
    EXPECT_EQ(std::vector<std::string>{textOf(MmText::ConverterTargetInEditor, shared.c_str())}, notices);
    EXPECT_TRUE(readWholeFile(shared) == held);
    EXPECT_TRUE(page->modified);
    EXPECT_EQ(before.undoCount, page->history.count);
    EXPECT_TRUE(before.samples == storeSamples(page->store));
}
