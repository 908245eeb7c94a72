// A page whose file another program removed, moved, replaced, rewrote or cut after the open, in the
// real main window beside another modified page: each command that reads the sound (an effect at
// once and in the background, Copy, Delete, play, Save, Save As elsewhere) runs on as the same
// command does on an intact copy, or is refused; the file is named once, the other page keeps its
// edit, and nothing is written over another program's file without the question.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "mm/mm_settings.h"
#include "mm/sound_clipboard.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {

enum : u32 { PlaySelection = 316 };
const u64 kFrames = 88200;  // two seconds of 44.1 kHz mono: more than an edit at once takes

std::vector<std::string> boxes;
// Every box recorded; a question whether to write over the file is answered Yes, every other No
// (the page keeps its version).
i32 answerBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    boxes.push_back(text ? text : "");
    if (d != &mbQuestion && d != &mbKeepQuestion) return (i32)d->defaultButton;
    return std::string(text).find("Write the page's sound over it") != std::string::npos ? IDYES : IDNO;
}

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

// A WAVE made by sox with a LIST chunk after its data, as other programs write their notes.
bool makeWave(const std::string& path, const std::string& synth) {
    if (runSox("-n -r 44100 -c 1 -b 16 \"" + unixPath(path) + "\" " + synth) != 0) return false;
    std::string bytes = readWholeFile(path);
    static const char note[] = "INFOICMT\x0e\0\0\0kept comments";  // its end is the comment's last byte
    bytes += "LIST" + std::string("\x1a\0\0\0", 4) + std::string(note, sizeof note);
    const u32 riff = (u32)bytes.size() - 8;
    memcpy(&bytes[4], &riff, 4);
    FILE* f = fopen(path.c_str(), "wb");
    const bool written = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (f ? fclose(f) == 0 : false) && written;
}

// What a way of going or changing makes of the page's file; Untouched: its bytes are as they were
// (times or attributes alone changed).
enum class Fate { Untouched, Gone, FolderGone, Replaced, Unreadable };

struct Way {
    const char* what;
    Fate fate;
    // Done by another program in the folder of the file (dir\sub\g.wav).
    std::function<bool(const TempDir& dir)> act;
};

bool unix(const std::string& command) { return runUnixTool(command) == 0; }
std::string q(const TempDir& dir, const char* name) { return soxPath(dir.file(name)); }

const std::vector<Way>& ways() {
    static const std::vector<Way> table = {
        {"removed", Fate::Gone, [](const TempDir& d) { return unix("rm " + q(d, "sub\\g.wav")); }},
        // A program of the system may rename the folder of an open file.
        {"its folder renamed", Fate::FolderGone,
         [](const TempDir& d) { return MoveFileA(d.file("sub").c_str(), d.file("moved").c_str()) != 0; }},
        {"its folder removed", Fate::FolderGone, [](const TempDir& d) { return unix("rm -rf " + q(d, "sub")); }},
        {"rewritten in place, longer", Fate::Unreadable,
         [](const TempDir& d) { return unix("cp " + q(d, "long.wav") + " " + q(d, "sub\\g.wav")); }},
        {"rewritten in place, shorter", Fate::Unreadable,
         [](const TempDir& d) { return unix("cp " + q(d, "short.wav") + " " + q(d, "sub\\g.wav")); }},
        {"replaced by a rename over it", Fate::Replaced,
         [](const TempDir& d) {
             return CopyFileA(d.file("long.wav").c_str(), d.file("other.wav").c_str(), FALSE) &&
                    unix("mv " + q(d, "other.wav") + " " + q(d, "sub\\g.wav"));
         }},
        {"truncated", Fate::Unreadable, [](const TempDir& d) { return unix("truncate -s 100 " + q(d, "sub\\g.wav")); }},
        // A copy of a backup that keeps times (cp -p, an archiver): only the change time moves.
        {"rewritten in place at its length, its times put back", Fate::Unreadable,
         [](const TempDir& d) {
             return unix("touch -r " + q(d, "sub\\g.wav") + " " + q(d, "times") + " && cp " + q(d, "same.wav") + " " +
                         q(d, "sub\\g.wav") + " && touch -r " + q(d, "times") + " " + q(d, "sub\\g.wav"));
         }},
        {"its times moved on", Fate::Untouched,
         [](const TempDir& d) { return unix("touch -d '+1 hour' " + q(d, "sub\\g.wav")); }},
        {"its times set by a program of the system", Fate::Untouched,
         [](const TempDir& d) { return setWriteTimeAhead(d.file("sub\\g.wav")); }},
        {"its mode changed", Fate::Untouched, [](const TempDir& d) { return unix("chmod 600 " + q(d, "sub\\g.wav")); }},
    };
    return table;
}

enum class Command { EffectNow, EffectInBackground, Copy, Delete, Play, Save, SaveAsElsewhere };

const char* nameOf(Command c) {
    static const char* const names[] = {"EffectNow", "EffectInBackground", "Copy", "Delete", "Play", "Save", "SaveAsElsewhere"};
    return names[(int)c];
}

// How many boxes name the file, per fate.
u32 wordsFor(Fate fate, Command c) {
    const bool save = c == Command::Save, saveAs = c == Command::SaveAsElsewhere;
    switch (fate) {
    case Fate::Untouched: return 0;
    case Fate::Gone: return save || saveAs ? 0 : 1;
    case Fate::FolderGone: return saveAs ? 0 : 1;  // a Save says the folder is gone
    case Fate::Replaced: return saveAs ? 0 : 1;    // a Save asks before it writes over the new file
    default: return 1;                             // asked whether to open the file as it is now
    }
}

// What a command left: the page's sound, the clipboard, what the device played, the saved file.
struct Outcome {
    std::string sound, clipboard, played, saved;
    i32 undoSteps = 0;
    bool modified = false;
};

struct TransportScope {
    DeviceSettings& entry = multimediaSettings().sound.play;
    const u32 switches = entry.choiceFlags;
    TransportScope() { entry.choiceFlags = 0; }
    ~TransportScope() { entry.choiceFlags = switches; }
};

}  // namespace

class EditorSourceChangesTest : public MainWindowTest, public ::testing::WithParamInterface<Command> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        boxes.clear();
        setMessageBoxSink(answerBox);
        scriptedFileDialogs();
        TempDir& t = tempDir();
        templates = &t;
        ASSERT_TRUE(makeWave(t.file("g.wav"), "synth 2 sine 440 vol 0.8"));
        ASSERT_TRUE(makeWave(t.file("keep.wav"), "synth 1 sine 660 vol 0.5"));
        ASSERT_TRUE(makeWave(t.file("long.wav"), "synth 3 sine 300 vol 0.9"));
        ASSERT_TRUE(makeWave(t.file("short.wav"), "synth 0.5 sine 300 vol 0.9"));
        ASSERT_TRUE(makeWave(t.file("same.wav"), "synth 2 whitenoise vol 0.8"));
        original = readWholeFile(t.file("g.wav"));
    }
    void TearDown() override {
        fileDialogSystem = fileDialogSystemDefaults;
        setMessageBoxSink(nullptr);
        MainWindowTest::TearDown();
    }

    // A folder with the templates in it and g.wav in its subfolder "sub".
    TempDir& folder() {
        TempDir& d = tempDir();
        CreateDirectoryA(d.file("sub").c_str(), nullptr);
        for (const char* name : {"keep.wav", "long.wav", "short.wav", "same.wav"})
            CopyFileA(templates->file(name).c_str(), d.file(name).c_str(), FALSE);
        CopyFileA(templates->file("g.wav").c_str(), d.file("sub\\g.wav").c_str(), FALSE);
        return d;
    }

    EditorWindow* open(ProgramWindow* w, const std::string& path) {
        auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
        if (!page || !page->hasDocument || !pumpUntil([&] { return peaksReady(page->pane); })) return nullptr;
        return page;
    }

    // Fades frames [from, to) of the current page out, at once or in the background.
    void fade(ProgramWindow* w, EditorWindow* page, u64 from, u64 to) {
        page->pane->setSelection(from, to);
        command(w, (u32)actionIdByName("FADING"));
        pumpUntil([&] { return !page->running() && !page->job; });
    }
    // g.wav opened in a page of the window, the start of its sound faded out, the page settled.
    EditorWindow* openEdited(ProgramWindow* w, const TempDir& d) {
        EditorWindow* page = open(w, d.file("sub\\g.wav"));
        if (!page) return nullptr;
        fade(w, page, 0, 2000);
        return settle(page) ? page : nullptr;
    }
    // The pane drawn and every read of the sound for it done.
    bool settle(EditorWindow* page) {
        RedrawWindow(page->pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return pumpUntil([&] { return peaksReady(page->pane) && !page->running() && !page->job; });
    }

    // Runs the command on the current page (the sound already edited at its start); what it left.
    Outcome run(ProgramWindow* w, EditorWindow* page, const std::string& savedAs) {
        Outcome o;
        WavePane* pane = page->pane;
        const u64 from = 1000, to = 9000;
        switch (GetParam()) {
        case Command::EffectNow: fade(w, page, from, to); break;
        case Command::EffectInBackground: fade(w, page, 0, kFrames); break;
        case Command::Copy:
            soundClipboard().clear();
            pane->setSelection(from, to);
            command(w, EditorCopy);
            pumpUntil([&] { return !page->running(); });
            if (soundClipboard().valid && soundClipboard().buffer)
                o.clipboard.assign((const char*)soundClipboard().buffer, (size_t)soundClipboard().size);
            break;
        case Command::Delete:
            pane->setSelection(from, to);
            command(w, (u32)actionIdByName("DELETE"));
            pumpUntil([&] { return !page->running(); });
            break;
        case Command::Play: {
            TransportScope scope;
            DeleteFileA(deviceOutputPath().c_str());
            pane->setSelection(from, to);
            command(w, PlaySelection);
            pumpUntil([&] { return !page->playing; });
            o.played = readWholeFile(deviceOutputPath());
            break;
        }
        case Command::Save:
            command(w, FileCommandSave);
            pumpUntil([&] { return !page->job; });
            break;
        case Command::SaveAsElsewhere:
            scriptedFileChoice() = savedAs;
            command(w, FileCommandSaveAs);
            pumpUntil([&] { return !page->job; });
            break;
        }
        o.undoSteps = page->history.count;
        o.modified = page->modified != 0;
        return o;
    }

    TempDir* templates = nullptr;
    std::string original;
};

TEST_P(EditorSourceChangesTest, EachWayTheFileGoesOrChanges) {
    const Command c = GetParam();
    // The same on an intact file: what the command is to leave.
    Outcome expected;
    std::string edited;              // the sound once its start was faded
    std::vector<std::string> said;   // the command's own boxes
    {
        TempDir& d = folder();
        ProgramWindow* w = make(KindWelcome);
        EditorWindow* page = w ? openEdited(w, d) : nullptr;
        ASSERT_NE(nullptr, page);
        edited = storeSamples(page->store);
        expected = run(w, page, d.file("out.wav"));
        expected.sound = storeSamples(page->store);
        expected.saved = c == Command::Save ? readWholeFile(d.file("sub\\g.wav"))
                         : c == Command::SaveAsElsewhere ? readWholeFile(d.file("out.wav")) : "";
        said = boxes;
        for (const std::string& box : said) ASSERT_EQ(box.find("g.wav"), std::string::npos) << box;
        destroyHidden(w->hwnd);
    }
    ASSERT_EQ(expected.undoSteps, c == Command::Save || c == Command::SaveAsElsewhere ? 0 : c == Command::Copy || c == Command::Play ? 1 : 2);
    if (c == Command::Save || c == Command::SaveAsElsewhere) {
        // The whole sound and the file's other chunks.
        ASSERT_NE(expected.saved.find("kept comment"), std::string::npos);
        ASSERT_GT(expected.saved.size(), 2 * kFrames);
    }

    for (const Way& way : ways()) {
        SCOPED_TRACE(way.what);
        TempDir& d = folder();
        ProgramWindow* w = make(KindWelcome);
        ASSERT_NE(nullptr, w);
        EditorWindow* keep = open(w, d.file("keep.wav"));
        ASSERT_NE(nullptr, keep);
        fade(w, keep, 0, 20000);
        ASSERT_TRUE(keep->modified);
        const std::string kept = storeSamples(keep->store);
        EditorWindow* page = openEdited(w, d);
        ASSERT_NE(nullptr, page);
        ASSERT_EQ(w->currentPage(), page);
        ASSERT_EQ(storeSamples(page->store), edited);
        const std::string path = page->documentPath();
        boxes.clear();

        // The page knows every block of its file as it opened it (read for the peaks, the rest in the
        // background).
        ASSERT_TRUE(pumpUntil([&] { return page->store.sourceDigested(); }));
        ASSERT_TRUE(way.act(d));
        const std::string otherProgramsFile = readWholeFile(d.file("sub\\g.wav"));
        const Outcome got = run(w, page, d.file("out.wav"));

        // Named once, before anything else; a refused command says nothing more.
        const u32 words = wordsFor(way.fate, c);
        const bool refused = way.fate == Fate::Unreadable || (c == Command::Save && way.fate == Fate::FolderGone);
        ASSERT_GE(boxes.size(), words);
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i].find(path) != std::string::npos, i < words) << boxes[i];
        if (refused) EXPECT_EQ(boxes.size(), words);
        else EXPECT_LE(boxes.size(), words + said.size());
        // The other page keeps its edit.
        EXPECT_TRUE(keep->modified);
        EXPECT_EQ(storeSamples(keep->store), kept);
        EXPECT_TRUE(page->hasDocument);

        if (way.fate == Fate::Unreadable) {
            // Refused: nothing read as the sound, nothing written anywhere, the edit kept.
            EXPECT_EQ(got.undoSteps, 1);
            EXPECT_TRUE(got.modified);
            EXPECT_TRUE(got.clipboard.empty());
            // Not even silence reached the device in the sound's place.
            EXPECT_LT(got.played.size(), 2u * 8000) << got.played.size();
            EXPECT_FALSE(d.exists("out.wav"));
            EXPECT_TRUE(readWholeFile(d.file("sub\\g.wav")) == otherProgramsFile);
            continue;
        }
        if (c == Command::Save && way.fate == Fate::FolderGone) {
            EXPECT_TRUE(got.modified);
            EXPECT_EQ(got.undoSteps, 1);
            continue;
        }
        EXPECT_EQ(got.undoSteps, expected.undoSteps);
        EXPECT_EQ(got.modified, expected.modified);
        EXPECT_TRUE(got.clipboard == expected.clipboard);
        EXPECT_TRUE(storeSamples(page->store) == expected.sound);
        if (c == Command::Play) {
            // Every sample of the selection, zeros included, and nothing else but the device's silence.
            const std::string selection = edited.substr(2 * 1000, 2 * 8000);
            const size_t at = got.played.find(selection);
            EXPECT_NE(at, std::string::npos) << got.played.size();
            if (at != std::string::npos) {
                EXPECT_EQ(audible(got.played.substr(0, at) + got.played.substr(at + selection.size())), "");
            }
        }
        if (c == Command::Save) {
            // Written at its name again (over the new file only after the question): the page holds it.
            EXPECT_TRUE(readWholeFile(d.file("sub\\g.wav")) == expected.saved);
            EXPECT_TRUE(page->isAttachedFile(d.file("sub\\g.wav").c_str()));
            EXPECT_TRUE(page->store.isSourceFile(d.file("sub\\g.wav").c_str()));
        }
        if (c == Command::SaveAsElsewhere) {
            EXPECT_TRUE(readWholeFile(d.file("out.wav")) == expected.saved);
            EXPECT_TRUE(page->isAttachedFile(d.file("out.wav").c_str()));
        }
        if (c != Command::Save && way.fate == Fate::Replaced) {
            EXPECT_TRUE(readWholeFile(d.file("sub\\g.wav")) == otherProgramsFile);
        }
        destroyHidden(w->hwnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, EditorSourceChangesTest,
                         ::testing::Values(Command::EffectNow, Command::EffectInBackground, Command::Copy,
                                           Command::Delete, Command::Play, Command::Save, Command::SaveAsElsewhere),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(nameOf(info.param)); });

// What the page does beside the table's commands: a file cut while it plays, bytes it deleted
// rewritten, a save whose file cannot be held again.
using EditorSourceWatchTest = EditorSourceChangesTest;

// The player finds the file cut under it: the page says it once, in the watch's words, and no reader
// adds a word of its own read.
TEST_F(EditorSourceWatchTest, AFileCutWhileThePagePlaysIsSaidOnce) {
    TempDir& d = folder();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    EditorWindow* page = open(w, d.file("sub\\g.wav"));
    ASSERT_NE(nullptr, page);
    const std::string path = page->documentPath();
    ASSERT_TRUE(pumpUntil([&] { return page->store.sourceDigested(); }));
    boxes.clear();
    TransportScope scope;
    page->pane->setSelection(0, kFrames);
    command(w, PlaySelection);
    ASSERT_TRUE(pumpUntil([&] { return page->playing; }));
    ASSERT_TRUE(unix("cp " + q(d, "short.wav") + " " + q(d, "sub\\g.wav")));
    ASSERT_TRUE(pumpUntil([&] { return !page->playing; }));
    ASSERT_TRUE(pumpUntil([&] { return !boxes.empty(); }));
    pumpUntil([] { return false; }, 300);  // any later word has come
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(path + " was changed by another program"), 0u) << boxes[0];
    destroyHidden(w->hwnd);
}

// Bytes of the file the page no longer reads (deleted from its sound) rewritten in place with their
// times put back, whether the deleted range lies on the watch's blocks or cuts them: the page goes on
// unasked, and a Save writes its own sound.
TEST_F(EditorSourceWatchTest, ARewriteOfBytesThePageDeletedCostsNothing) {
    struct Row {
        const char* what;
        u64 fromFrame, toFrame;  // deleted
        u64 at, n;               // bytes of the file rewritten
    };
    const Row rows[] = {
        // Frames whose bytes are the file's [65536, 131072), its second 64 KiB, with the 44-byte header.
        {"the range on whole blocks", (65536 - 44) / 2, (131072 - 44) / 2, 70000, 10000},
        {"the range cut inside blocks, its bytes rewritten", 20000, 80000, 44 + 40000, 120000},
        {"the range cut inside blocks, only its whole blocks rewritten", 20000, 80000, 65536, 65536},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir& d = folder();
        ProgramWindow* w = make(KindWelcome);
        ASSERT_NE(nullptr, w);
        EditorWindow* page = open(w, d.file("sub\\g.wav"));
        ASSERT_NE(nullptr, page);
        page->pane->setSelection(row.fromFrame, row.toFrame);
        command(w, (u32)actionIdByName("DELETE"));
        ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
        ASSERT_TRUE(page->modified);
        const std::string sound = storeSamples(page->store);
        ASSERT_TRUE(pumpUntil([&] { return page->store.sourceDigested(); }));
        boxes.clear();
        ASSERT_TRUE(unix("touch -r " + q(d, "sub\\g.wav") + " " + q(d, "times") + " && dd if=/dev/zero of=" +
                         q(d, "sub\\g.wav") + " bs=" + std::to_string(row.n) + " count=1 oflag=seek_bytes seek=" +
                         std::to_string(row.at) + " conv=notrunc 2>/dev/null && touch -r " + q(d, "times") + " " +
                         q(d, "sub\\g.wav")));
        command(w, FileCommandSave);
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
        EXPECT_TRUE(boxes.empty()) << boxes[0];
        EXPECT_FALSE(page->modified);
        EXPECT_TRUE(fileSamples(d.file("sub\\g.wav")) == sound);
        EXPECT_NE(readWholeFile(d.file("sub\\g.wav")).find("kept comment"), std::string::npos);
        destroyHidden(w->hwnd);
    }
}

// A save whose file was written but could not be held again says so once, naming the file; the next
// command holds it and reads the sound.
TEST_F(EditorSourceWatchTest, ASaveThatCannotHoldItsFileAgainSaysSoAndHoldsItLater) {
    TempDir& d = folder();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    EditorWindow* page = openEdited(w, d);
    ASSERT_NE(nullptr, page);
    const std::string path = page->documentPath();
    const std::string sound = storeSamples(page->store);
    boxes.clear();
    storeHoldFault = [](const char*) { return true; };
    command(w, FileCommandSave);
    pumpUntil([&] { return !page->job; });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(path + " was saved, but the page could not open it again"), 0u) << boxes[0];
    EXPECT_TRUE(page->store.holdMissing());

    // Still not to be had: the command is refused in words, nothing read as silence.
    soundClipboard().clear();
    page->pane->setSelection(0, kFrames);
    command(w, EditorCopy);
    pumpUntil([&] { return !page->running(); });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].find(path + " cannot be opened to read the page's sound"), 0u) << boxes[1];
    EXPECT_FALSE(soundClipboard().valid);
    storeHoldFault = nullptr;

    boxes.clear();
    command(w, EditorCopy);
    pumpUntil([&] { return !page->running(); });
    for (const std::string& box : boxes) EXPECT_EQ(box.find(path), std::string::npos) << box;
    EXPECT_FALSE(page->store.holdMissing());
    ASSERT_TRUE(soundClipboard().valid && soundClipboard().buffer);
    EXPECT_TRUE(std::string((const char*)soundClipboard().buffer, (size_t)soundClipboard().size) == sound);
    destroyHidden(w->hwnd);
}
