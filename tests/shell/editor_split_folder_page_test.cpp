// Split File's folder box in the real main window, answered as a user does: a name typed into the
// system dialog's name field over the one proposed, then OK clicked, with the process's current
// folder elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "core/gfile.h"
#include "core/wide_text.h"
#include "editor/editor_window.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/real_file_dialog.h"
#include "tests/mm/riff_bytes.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The boxes shown; a question that names the refused text is answered No, others Yes.
std::vector<std::string> boxes;
std::string refused;
i32 answer(const MessageBoxDescription*, GWindow*, const char* text) {
    boxes.push_back(text ? text : "");
    return !refused.empty() && boxes.back().find(refused) != std::string::npos ? 7 : 6;
}

// The Editor's offers switched off, the settings put back at the end.
struct NoOffers {
    const AppSettings settings = appSettings;
    NoOffers() { appSettings.Editor.convertAuto = appSettings.Editor.extractAuto = 0; }
    ~NoOffers() { appSettings = settings; }
};

// The process's current folder, put back at the end.
struct CurrentFolder {
    wchar_t before[MAX_PATH] = {};
    CurrentFolder() { GetCurrentDirectoryW(MAX_PATH, before); }
    ~CurrentFolder() { SetCurrentDirectoryW(before); }
};

std::wstring wide(const std::string& text) { return toWide(text.c_str()).c_str(); }

}  // namespace

// A collection of three sounds in the folder "snd": the full path of another folder names that
// folder; a relative name is taken in the folder shown, also when the box comes back after the full
// path of a missing folder was refused (the box shows "snd" again, not the current folder). Each
// missing folder is offered for creation under its own path; the parts land in the folder named
// and nothing in the current folder.
TEST_F(MainWindowTest, SplitFolderBoxTakesTypedNamesAsPaths) {
    TempDir &dir = tempDir(), &elsewhere = tempDir();
    CurrentFolder current;
    NoOffers offers;
    ASSERT_TRUE(createDirectory(dir.file("snd").c_str()));
    ASSERT_TRUE(createDirectory(dir.file("other").c_str()));
    std::string pool;
    for (int i = 0; i < 3; ++i)
        pool += riffList("LIST", "wave", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", std::string(800, (char)i)));
    dir.write("snd\\pool.dls", riffList("RIFF", "DLS ", riffList("LIST", "wvpl", pool)));
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().c_str()));
    setMessageBoxSink(answer);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    ModalScript first(TypeSelectDialog, {[](GDialog& d) { ModalScript::post(d, 1); }});
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, dir.file("snd\\pool.dls").c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(page->blockNames.size(), 3u);

    struct Case {
        const char* what;
        std::vector<std::string> typed;  // one a showing of the box
        std::string folder;
        std::vector<std::string> offered;  // the folders offered for creation
    } cases[] = {
        {"full path of another folder", {dir.file("other")}, dir.file("other"), {}},
        {"relative name after a refused full path",
         {dir.file("made"), "split"},
         dir.file("snd\\split"),
         {dir.file("made"), dir.file("snd\\split")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        refused = c.typed.size() > 1 ? c.typed[0] : "";
        DialogEnder hooks;
        hooks.ender.name = wide(c.typed[0]);
        for (size_t i = 1; i < c.typed.size(); ++i) hooks.ender.later.push_back(wide(c.typed[i]));
        hooks.ender.byKeys = true;
        hooks.ender.again = true;
        command(w, (u32)actionIdByName("SPLIT_FILE"));
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
        EXPECT_EQ(hooks.ender.runs, (int)c.typed.size());
        for (const std::wstring& shown : hooks.ender.folders) EXPECT_TRUE(shown == wide(dir.file("snd")));
        for (int i = 0; i < 3; ++i) {
            const std::string part = c.folder + "\\unnamed.00" + std::to_string(i) + ".wav";
            EXPECT_TRUE(pathExists(part.c_str())) << part;
        }
        std::vector<std::string> offered;
        for (const std::string& b : boxes)
            if (b.find("does not exist") != std::string::npos) offered.push_back(b);
        EXPECT_EQ(offered.size(), c.offered.size());
        for (size_t i = 0; i < std::min(offered.size(), c.offered.size()); ++i)
            EXPECT_NE(offered[i].find("folder " + c.offered[i] + " does not"), std::string::npos) << offered[i];
    }
    EXPECT_FALSE(pathExists(elsewhere.file("split").c_str()));
    EXPECT_FALSE(pathExists(dir.file("made").c_str()));
    setMessageBoxSink(nullptr);
}
