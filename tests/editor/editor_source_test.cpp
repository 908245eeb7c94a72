// An Editor page whose file is written over while it holds an edit: by another page of the program
// (through the open-file registry, as a page saving its own file does), by another program renaming
// its file over it, or cut short in place. One word each; the page's version, read through the file
// the page holds, is written over the new file only on a Yes, never mixed with it; a file cut short
// is found by any read and never read as the sound.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/program_texts.h"
#include "editor/editor_window.h"
#include "editor/wave_data_source.h"
#include "editor/wave_pane.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "tests/editor/editor_page_fixture.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> asked;
i32 answer = 6;
i32 answerQuestion(const MessageBoxDescription* d, GWindow*, const char* text) {
    asked.push_back(text ? text : "");
    return d == &mbQuestion || d == &mbKeepQuestion ? answer : (i32)d->defaultButton;
}

// Another page of the program holding the same file, whose document is the bytes it writes.
class WritingPage : public GFilePlacer {
public:
    explicit WritingPage(GWindow* owner) : GFilePlacer(nullptr, owner, nullptr, nullptr, nullptr) {}
    void saveFile(GFile& file, u32) override { fileWrite(file, bytes.data(), (u32)bytes.size()); }
    std::string bytes;
};

}  // namespace

TEST(EditorSource, AnotherPageOfTheProgramWritesTheFileWhileThePageHoldsAnEdit) {
    struct Case {
        const char* what;
        i32 answer;
        bool keeps;  // the page's version is written over the other page's file
    };
    const Case cases[] = {{"the page's version kept", 6, true}, {"the file opened as it is now", 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorPage p;
        setMessageBoxSink(answerQuestion);
        asked.clear();
        answer = c.answer;
        const std::string path = p.make("-r 44100 -c 1 -b 16", "synth 2 sine 440 vol 0.8");
        const std::string other = readWholeFile(p.make("-r 44100 -c 1 -b 16", "synth 3 sine 300 vol 0.9"));
        ASSERT_TRUE(p.open(path));
        EditorWindow* page = p.page;
        page->pane->setSelection(0, 2000);
        ASSERT_TRUE(p.command((u32)actionIdByName("FADING")));
        ASSERT_TRUE(pumpUntil([&] { return !page->running(); }));
        ASSERT_TRUE(page->modified);
        const std::string version = p.bytes();

        WritingPage writer(&p.owner);
        writer.loadDocument(path.c_str(), nullptr);
        ASSERT_TRUE(writer.hasDocument);
        writer.bytes = other;
        writer.setModified(true);
        writer.saveDocument(path.c_str(), 0);
        ASSERT_EQ(readWholeFile(path), other);

        // The registry's word reaches the page: one question, and what the answer does.
        ASSERT_TRUE(pumpUntil([&] { return !asked.empty() && !page->job && !page->running(); }));
        pumpUntil([] { return false; }, 100);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(path), std::string::npos) << asked[0];
        EXPECT_FALSE(page->modified);
        ASSERT_TRUE(page->hasDocument);
        if (c.keeps) {
            EXPECT_TRUE(fileSamples(path) == version);
            EXPECT_LT(readWholeFile(path).size(), other.size());
            EXPECT_TRUE(p.bytes() == version);
        } else {
            EXPECT_EQ(readWholeFile(path), other);
            EXPECT_TRUE(p.bytes() == fileSamples(path));
        }
        EXPECT_TRUE(page->store.isSourceFile(path.c_str()));
        setMessageBoxSink(nullptr);
    }
}

// Another program renames its own file over the page's: Save asks first, and writes the page's
// version (read through the file the page holds) only on a Yes.
TEST(EditorSource, AFileReplacedByAnotherProgramIsWrittenOverOnlyAfterTheQuestion) {
    for (i32 reply : {7, 6}) {
        SCOPED_TRACE(reply);
        EditorPage p;
        setMessageBoxSink(answerQuestion);
        asked.clear();
        answer = reply;
        const std::string path = p.make("-r 44100 -c 1 -b 16", "synth 2 sine 440 vol 0.8");
        const std::string theirs = p.make("-r 44100 -c 1 -b 16", "synth 3 sine 300 vol 0.9");
        const std::string other = readWholeFile(theirs);
        ASSERT_TRUE(p.open(path));
        EditorWindow* page = p.page;
        page->pane->setSelection(0, 2000);
        ASSERT_TRUE(p.command((u32)actionIdByName("FADING")));
        ASSERT_TRUE(pumpUntil([&] { return !page->running(); }));
        const std::string version = p.bytes();
        ASSERT_EQ(runUnixTool("mv " + soxPath(theirs) + " " + soxPath(path)), 0);

        ASSERT_TRUE(p.command(FileCommandSave));
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(path), std::string::npos) << asked[0];
        if (reply == 7) {
            EXPECT_EQ(readWholeFile(path), other);
            EXPECT_TRUE(page->modified);
        } else {
            EXPECT_TRUE(fileSamples(path) == version);
            EXPECT_FALSE(page->modified);
            EXPECT_TRUE(page->isAttachedFile(path.c_str()));
        }
        EXPECT_TRUE(p.bytes() == version);
        setMessageBoxSink(nullptr);
    }
}

// A file cut short by another program is found by a read for the view (no command asked): said once,
// and a later command that reads the sound is refused with a word.
TEST(EditorSource, AViewReadFindsARewrittenFileAndSaysItOnce) {
    EditorPage p;
    setMessageBoxSink(answerQuestion);
    asked.clear();
    answer = 7;
    const std::string path = p.make("-r 44100 -c 1 -b 16", "synth 2 sine 440 vol 0.8");
    ASSERT_TRUE(p.open(path));
    EditorWindow* page = p.page;
    page->pane->setSelection(0, 2000);
    ASSERT_TRUE(p.command((u32)actionIdByName("FADING")));
    ASSERT_TRUE(pumpUntil([&] { return !page->running(); }));
    const i32 steps = page->history.count;
    ASSERT_EQ(runUnixTool("truncate -s 1000 " + soxPath(path)), 0);

    page->pane->source->invalidateAll();
    RedrawWindow(page->pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(pumpUntil([&] { return !asked.empty(); }));
    ASSERT_EQ(asked.size(), 1u);
    // The page is edited: the question says that Yes drops the changes.
    GString question;
    stringFormat(question, ravoText(RavoText::EditorSourceUnreadableEditedQuestion), path.c_str());
    EXPECT_EQ(asked[0], question.c_str());
    EXPECT_TRUE(page->modified);

    page->pane->setSelection(1000, 9000);
    ASSERT_TRUE(p.command(EditorCopy));
    ASSERT_EQ(asked.size(), 2u);
    GString refused;
    stringFormat(refused, ravoText(RavoText::EditorSourceUnreadable), path.c_str());
    EXPECT_EQ(asked[1], refused.c_str());
    EXPECT_EQ(page->history.count, steps);
    EXPECT_TRUE(page->modified);
    EXPECT_EQ(readWholeFile(path).size(), 1000u);
    setMessageBoxSink(nullptr);
}
