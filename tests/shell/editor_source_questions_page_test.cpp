// A page of the real main window whose file another program changes at a moment of its own. Rewritten
// or only touched while an effect's preview plays: nothing is asked inside the effect, and afterwards
// the page's sound is what the same steps give on an intact copy (of the file as it was, or as it is
// now once the page opened it again). Replaced before Tracks > Add/Remove: the page's version is
// written over the other program's file only after the question.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "app/editor_settings.h"
#include "app/effect_dialogs.h"
#include "editor/editor_window.h"
#include "editor/effect_preview.h"
#include "editor/track_dialogs.h"
#include "editor/wave_pane.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_listener.h"
#include "gui/menus/action_table.h"
#include "gui/views/table.h"
#include "mm/mm_settings.h"
#include "mm/sound_clipboard.h"
#include "mm/source_watch.h"
#include "tests/editor/own_sound.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {

const u32 Preview = 4;
const u64 kFrom = 1000, kTo = 9000;  // under 100000 bytes: the effect runs at once

struct Box {
    std::string text;
    bool inEffect;  // shown while the effect's dialog or its preview stood
};
std::vector<Box> boxes;
HWND effectDialog = nullptr;
bool inPreview = false;
// The answers to the watch's questions; the track command's own question is answered Yes.
i32 openAnswer = IDNO, overwriteAnswer = IDNO;
// Runs as "Nothing is selected" is asked.
std::function<void()> whileAsked;

i32 answerBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    const std::string said = text ? text : "";
    if (whileAsked && said.find("Nothing is selected") != std::string::npos) whileAsked();
    boxes.push_back({said, inPreview || (effectDialog && IsWindow(effectDialog))});
    if (d != &mbQuestion && d != &mbKeepQuestion) return (i32)d->defaultButton;
    if (said.find("Write the page's sound over it") != std::string::npos) return overwriteAnswer;
    if (said.find("Open the file as it is now") != std::string::npos) return openAnswer;
    return IDYES;
}

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }
bool unix(const std::string& command) { return runUnixTool(command) == 0; }
std::string q(const TempDir& dir, const char* name) { return soxPath(dir.file(name)); }

// Runs `atBegin` as the preview's stop window begins its run; a stop window still open at the limit
// of a stuck wait fails and ends.
class PreviewWatch : public GItemBase {
public:
    explicit PreviewWatch(std::function<void()> atBegin) : atBegin(std::move(atBegin)) {
        ListenerChain::append(application()->eventList, lifeRecord());
    }
    ~PreviewWatch() override {
        KillTimer(nullptr, stuck);
        inPreview = false;
    }
    bool onEvent(void* event) override {
        if (!isModalEvent(event)) return false;
        auto* modal = static_cast<ModalEvent*>(event);
        if (!dynamic_cast<PreviewStopWindow*>(modal->scope->dialog())) return false;
        KillTimer(nullptr, stuck);
        inPreview = modal->begin;
        if (!modal->begin) return false;
        ++runs;
        stuck = SetTimer(nullptr, 0, stuckWaitMs(), endStuck);
        if (atBegin) atBegin();
        return false;
    }
    std::function<void()> atBegin;
    int runs = 0;
    UINT_PTR stuck = 0;

private:
    static void CALLBACK endStuck(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        ADD_FAILURE() << "the stop window did not close";
        if (GDialog* open = pendingModalDialog()) open->endDialog(2);
    }
};

// A reader on a thread of its own, as the peak worker reads, looks at the file now.
void readOnAnotherThread(SoundStore& store) {
    std::thread reader([&store] {
        u8 bytes[4096];
        store.readSource(store.dataOffset, bytes, sizeof bytes, nullptr, true, SourceRead::Command);
    });
    reader.join();
}

enum class Change { Touch, Rewrite };

struct PreviewRow {
    const char* what;
    Change change;
    u32 effectAnswer;  // OK or Cancel in the effect's dialog after the preview
    i32 questionAnswer;
};

}  // namespace

class EditorSourceQuestionsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        boxes.clear();
        openAnswer = overwriteAnswer = IDNO;
        setMessageBoxSink(answerBox);
        savedSettings = appSettings;
        appSettings.Editor.ampData_mul = levelFactor(0.5);
        switches = playEntry().choiceFlags;
        playEntry().choiceFlags = 0;
        TempDir& t = tempDir();
        templates = &t;
        ASSERT_EQ(0, runSox("-n -r 44100 -c 1 -b 16 \"" + unixPath(t.file("g.wav")) + "\" synth 1 sine 440 vol 0.8"));
        ASSERT_EQ(0, runSox("-n -r 44100 -c 1 -b 16 \"" + unixPath(t.file("same.wav")) + "\" synth 1 whitenoise vol 0.8"));
    }
    void TearDown() override {
        whileAsked = nullptr;
        sourcePieceHook = nullptr;
        fileDialogSystem = fileDialogSystemDefaults;
        setMessageBoxSink(nullptr);
        appSettings = savedSettings;
        playEntry().choiceFlags = switches;
        MainWindowTest::TearDown();
    }
    static DeviceSettings& playEntry() { return multimediaSettings().sound.play; }

    // A folder with copies of the templates named.
    TempDir& folder(std::initializer_list<const char*> names) {
        TempDir& d = tempDir();
        for (const char* name : names) CopyFileA(templates->file(name).c_str(), d.file(name).c_str(), FALSE);
        return d;
    }
    // The file opened in a page of a new main window, every block of it known to the page.
    EditorWindow* open(const std::string& path) {
        ProgramWindow* w = make(KindWelcome);
        auto* page = w ? static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str())) : nullptr;
        if (!page || !page->hasDocument || !settle(page) || !pumpUntil([&] { return page->store.sourceDigested(); }))
            return nullptr;
        window = w;
        return page;
    }
    // The page's queued commands run, no edit or job under way, the pane drawn (but from a file found
    // rewritten, whose sound it no longer reads).
    bool settle(EditorWindow* page) {
        return pumpUntil([&] {
            return page->commandTasks.last == nullptr && !page->running() && !page->job && page->hasDocument &&
                   (peaksReady(page->pane) || page->store.sourceRewritten());
        });
    }
    // Amplify of the selection through its dialog: Preview first when asked (`during` runs as its stop
    // window begins), then the answer.
    void amplify(EditorWindow* page, bool preview, u32 answer, const std::function<void()>& during = nullptr) {
        page->pane->setSelection(kFrom, kTo);
        int run = 0;
        PreviewWatch watch(during);
        ModalScript script(TypeAmpDialog, {[&](GDialog& d) {
            effectDialog = d.hwnd;
            ModalScript::click(d, ++run == 1 && preview ? Preview : answer);
        }});
        command(window, EditorAmplify);
        settle(page);
        effectDialog = nullptr;
        EXPECT_EQ(watch.runs, preview ? 1 : 0);
    }

    // The boxes that name the file.
    static size_t naming(const std::string& path) {
        size_t n = 0;
        for (const Box& b : boxes) n += b.text.find(path) != std::string::npos ? 1 : 0;
        return n;
    }
    // Another program's copy of same.wav over the file in place, its times put back.
    static bool rewrite(TempDir& d, const char* name = "g.wav", const char* with = "same.wav") {
        return unix("touch -r " + q(d, name) + " " + q(d, "times") + " && cp " + q(d, with) + " " + q(d, name) +
                    " && touch -r " + q(d, "times") + " " + q(d, name));
    }

    TempDir* templates = nullptr;
    ProgramWindow* window = nullptr;
    AppSettings savedSettings;
    u32 switches = 0;
};

// Each change and each answer: the watch's question, when there is one, comes once, after the effect;
// the page's sound and the next Amplify are then what they are on an intact copy.
TEST_F(EditorSourceQuestionsTest, AChangeWhileAPreviewPlaysIsSaidAfterTheEffect) {
    // On intact copies: the effect after a preview answered OK or Cancel, then a plain Amplify; and a
    // plain Amplify of the file the other program wrote.
    struct Expected {
        std::string after, next;
    };
    auto intact = [&](const char* name, bool preview, u32 answer) {
        Expected e;
        EditorWindow* page = open(folder({name}).file(name));
        if (!page) return e;
        if (preview) amplify(page, true, answer);
        e.after = storeSamples(page->store);
        amplify(page, false, IDOK);
        e.next = storeSamples(page->store);
        EXPECT_TRUE(boxes.empty());
        destroyHidden(window->hwnd);
        return e;
    };
    const Expected afterOk = intact("g.wav", true, IDOK), afterCancel = intact("g.wav", true, IDCANCEL),
                   reopened = intact("same.wav", false, IDOK);
    ASSERT_FALSE(afterOk.next.empty());
    ASSERT_TRUE(afterOk.after != afterCancel.after && afterOk.next != afterOk.after && reopened.after != afterCancel.after);

    const PreviewRow rows[] = {
        {"touched, OK", Change::Touch, IDOK, IDNO},
        {"touched, Cancel", Change::Touch, IDCANCEL, IDNO},
        {"rewritten, OK, opened as it is now", Change::Rewrite, IDOK, IDYES},
        {"rewritten, OK, kept", Change::Rewrite, IDOK, IDNO},
        {"rewritten, Cancel, opened as it is now", Change::Rewrite, IDCANCEL, IDYES},
        {"rewritten, Cancel, kept", Change::Rewrite, IDCANCEL, IDNO},
    };
    for (const PreviewRow& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir& d = folder({"g.wav", "same.wav"});
        EditorWindow* page = open(d.file("g.wav"));
        ASSERT_NE(nullptr, page);
        const std::string path = page->documentPath();
        openAnswer = row.questionAnswer;
        boxes.clear();
        bool seen = false;
        amplify(page, true, row.effectAnswer, [&] {
            // A copy that keeps the file's times (cp -p, an archiver), or a touch alone.
            const bool changed =
                row.change == Change::Touch
                    ? unix("touch -d '+1 hour' " + q(d, "g.wav"))
                    : unix("touch -r " + q(d, "g.wav") + " " + q(d, "times") + " && cp " + q(d, "same.wav") + " " +
                           q(d, "g.wav") + " && touch -r " + q(d, "times") + " " + q(d, "g.wav"));
            EXPECT_TRUE(changed);
            readOnAnotherThread(page->store);
            seen = page->store.sourceRewritten();
        });
        EXPECT_EQ(seen, row.change == Change::Rewrite);
        const std::string otherProgramsFile = readWholeFile(d.file("g.wav"));

        const bool rewritten = row.change == Change::Rewrite;
        ASSERT_EQ(boxes.size(), rewritten ? 1u : 0u);
        if (rewritten) {
            EXPECT_FALSE(boxes[0].inEffect);
            EXPECT_NE(boxes[0].text.find(path), std::string::npos) << boxes[0].text;
            EXPECT_NE(boxes[0].text.find("can no longer be read"), std::string::npos) << boxes[0].text;
        }
        EXPECT_TRUE(readWholeFile(d.file("g.wav")) == otherProgramsFile);
        if (!rewritten) {
            const Expected& e = row.effectAnswer == IDOK ? afterOk : afterCancel;
            EXPECT_TRUE(storeSamples(page->store) == e.after);
            EXPECT_EQ(page->history.count, row.effectAnswer == IDOK ? 1 : 0);
            amplify(page, false, IDOK);
            EXPECT_TRUE(storeSamples(page->store) == e.next);
        } else if (row.questionAnswer == IDYES) {
            // The file as the other program left it, no step of the effect in the history.
            EXPECT_TRUE(storeSamples(page->store) == reopened.after);
            EXPECT_EQ(page->history.count, 0);
            EXPECT_FALSE(page->modified);
            amplify(page, false, IDOK);
            EXPECT_TRUE(storeSamples(page->store) == reopened.next);
            EXPECT_EQ(page->history.count, 1);
        } else {
            // Nothing read from the other program's bytes as the page's: no step, and the next
            // Amplify is refused.
            EXPECT_EQ(page->history.count, 0);
            EXPECT_FALSE(page->modified);
            amplify(page, false, IDOK);
            EXPECT_EQ(page->history.count, 0);
            EXPECT_EQ(boxes.size(), 2u);
        }
        destroyHidden(window->hwnd);
    }
}

namespace {

enum class TracksCase { AnsweredNo, AnsweredYes, EditedPage, Removed };

struct TracksRow {
    const char* what;
    TracksCase which;
};

}  // namespace

// Another program's file renamed over the page's: Tracks > Add/Remove asks as Save does; No leaves
// that file as it is, Yes writes there what the command gives on an intact copy; an edited page is
// refused before anything is asked. A file removed is written again from the bytes the page holds.
TEST_F(EditorSourceQuestionsTest, TracksAddRemoveAsksBeforeWritingOverAnotherProgramsFile) {
    TempDir& t = *templates;
    ASSERT_EQ(0, runSox("-n -r 8000 -c 2 -b 16 \"" + unixPath(t.file("pair.wav")) + "\" synth 0.25 sine 300 sine 500 vol 0.5"));
    ASSERT_EQ(0, runSox("-n -r 8000 -c 2 -b 16 \"" + unixPath(t.file("other.wav")) + "\" synth 0.5 sine 700 sine 900 vol 0.3"));
    ASSERT_TRUE(writeOwnSound(t.file("pair.wav"), 2, 8000, t.file("g.ravo")));
    ASSERT_TRUE(writeOwnSound(t.file("other.wav"), 2, 8000, t.file("other.ravo")));
    const std::string pageSound = fileSamples(t.file("g.ravo"));

    // Runs the command; the dialog, when it comes, moves the second track up and is answered OK.
    auto addRemove = [&](EditorWindow* page, int* dialogRuns) {
        ModalScript reorder(TypeGAddRemoveTracksDialog, {
            [](GDialog& d) {
                auto& dialog = static_cast<GAddRemoveTracksDialog&>(d);
                dialog.table->clickRow(1, 1);
                dialog.updateButtons();
            },
            [](GDialog& d) { ModalScript::click(d, GAddRemoveTracksDialog::Up); },
            [](GDialog& d) { ModalScript::click(d, 1); },
        });
        command(window, (u32)actionIdByName("TRACKS_ADD_REMOVE"));
        settle(page);
        *dialogRuns = reorder.runs;
    };
    auto reopened = [](EditorWindow* page, const std::string& path) {
        return pumpUntil([&] { return page->dataLength > 0 && page->isAttachedFile(path.c_str()); });
    };

    std::string expected;
    {
        TempDir& d = folder({"g.ravo"});
        EditorWindow* page = open(d.file("g.ravo"));
        ASSERT_NE(nullptr, page);
        int runs = 0;
        addRemove(page, &runs);
        ASSERT_EQ(runs, 1);
        ASSERT_TRUE(reopened(page, d.file("g.ravo")));
        expected = fileSamples(d.file("g.ravo"));
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(expected != pageSound);
        destroyHidden(window->hwnd);
    }

    const TracksRow rows[] = {
        {"answered No", TracksCase::AnsweredNo},
        {"answered Yes", TracksCase::AnsweredYes},
        {"on an edited page", TracksCase::EditedPage},
        {"the file removed", TracksCase::Removed},
    };
    for (const TracksRow& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir& d = folder({"g.ravo", "other.ravo"});
        EditorWindow* page = open(d.file("g.ravo"));
        ASSERT_NE(nullptr, page);
        const std::string path = page->documentPath();
        if (row.which == TracksCase::EditedPage) {
            page->pane->setSelection(0, 500);
            command(window, (u32)actionIdByName("FADING"));
            ASSERT_TRUE(settle(page));
            ASSERT_TRUE(page->modified);
        }
        const std::string edited = storeSamples(page->store);
        ASSERT_TRUE(unix(row.which == TracksCase::Removed ? "rm " + q(d, "g.ravo")
                                                          : "mv " + q(d, "other.ravo") + " " + q(d, "g.ravo")));
        const std::string otherProgramsFile = readWholeFile(d.file("g.ravo"));
        overwriteAnswer = row.which == TracksCase::AnsweredYes ? IDYES : IDNO;
        boxes.clear();
        int runs = 0;
        addRemove(page, &runs);

        switch (row.which) {
        case TracksCase::AnsweredNo:
        case TracksCase::EditedPage: {
            ASSERT_EQ(boxes.size(), 1u);
            const char* said = row.which == TracksCase::EditedPage ? "Save the sound first" : "Write the page's sound over it";
            EXPECT_NE(boxes[0].text.find(said), std::string::npos) << boxes[0].text;
            EXPECT_EQ(runs, 0);
            EXPECT_TRUE(readWholeFile(d.file("g.ravo")) == otherProgramsFile);
            EXPECT_TRUE(page->hasDocument);
            EXPECT_TRUE(storeSamples(page->store) == edited);
            break;
        }
        case TracksCase::AnsweredYes:
        case TracksCase::Removed:
            // Asked over another file; the track command's own question then.
            ASSERT_EQ(boxes.size(), row.which == TracksCase::Removed ? 1u : 2u);
            if (row.which == TracksCase::AnsweredYes) {
                EXPECT_NE(boxes[0].text.find(path), std::string::npos) << boxes[0].text;
                EXPECT_NE(boxes[0].text.find("Write the page's sound over it"), std::string::npos) << boxes[0].text;
            }
            EXPECT_NE(boxes.back().text.find("rewritten with the new tracks"), std::string::npos) << boxes.back().text;
            EXPECT_EQ(runs, 1);
            EXPECT_TRUE(reopened(page, path));
            EXPECT_TRUE(fileSamples(d.file("g.ravo")) == expected);
            EXPECT_TRUE(storeSamples(page->store) == expected);
            break;
        }
        destroyHidden(window->hwnd);
    }
}

namespace {

enum class Finder { EffectDialog, NothingSelectedQuestion, SaveCopy, CopyCommand };

struct FinderRow {
    const char* what;
    Finder finder;
};

// The rewrite, once, from the first read of the file's bytes after it is armed (any thread).
std::function<void()> rewriteOnRead;
std::atomic<bool> rewriteArmed{false};
void rewriteAtFirstPiece(u64, u32) {
    if (rewriteArmed.exchange(false) && rewriteOnRead) rewriteOnRead();
}

}  // namespace

// A rewrite that nothing read before the command runs (its times put back while its dialog or a
// question of it stood, or just before the command's own read): said once, in the watch's words; the
// command is refused, nothing of the page changed, and no byte of the other program's saved.
TEST_F(EditorSourceQuestionsTest, ARewriteFoundAsACommandRunsIsSaidOnce) {
    const FinderRow rows[] = {
        {"while the effect's dialog stands", Finder::EffectDialog},
        {"while Nothing is selected is asked", Finder::NothingSelectedQuestion},
        {"by a save's copy", Finder::SaveCopy},
        {"by Copy's read", Finder::CopyCommand},
    };
    for (const FinderRow& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir& d = folder({"g.wav", "same.wav"});
        EditorWindow* page = open(d.file("g.wav"));
        ASSERT_NE(nullptr, page);
        const std::string path = page->documentPath();
        // A save writes an edited page.
        if (row.finder == Finder::SaveCopy) amplify(page, false, IDOK);
        const int steps = page->history.count;
        const bool modified = page->modified != 0;
        openAnswer = IDNO;
        boxes.clear();
        bool changed = false;
        switch (row.finder) {
        case Finder::EffectDialog: {
            page->pane->setSelection(kFrom, kTo);
            ModalScript script(TypeAmpDialog, {[&](GDialog& dialog) {
                                   changed = rewrite(d);
                                   ModalScript::click(dialog, IDOK);
                               }});
            command(window, EditorAmplify);
            settle(page);
            EXPECT_EQ(script.runs, 1);
            break;
        }
        case Finder::NothingSelectedQuestion: {
            page->pane->setSelection(0, 0);
            whileAsked = [&] {
                whileAsked = nullptr;
                changed = rewrite(d);
            };
            ModalScript script(TypeAmpDialog, {[&](GDialog& dialog) { ModalScript::click(dialog, IDOK); }});
            command(window, EditorAmplify);
            settle(page);
            break;
        }
        case Finder::SaveCopy:
        case Finder::CopyCommand:
            rewriteOnRead = [&] { changed = rewrite(d); };
            rewriteArmed = true;
            sourcePieceHook = rewriteAtFirstPiece;
            if (row.finder == Finder::SaveCopy) {
                command(window, FileCommandSave);
            } else {
                soundClipboard().clear();
                page->pane->setSelection(kFrom, kTo);
                command(window, EditorCopy);
            }
            settle(page);
            sourcePieceHook = nullptr;
            break;
        }
        ASSERT_TRUE(changed);
        EXPECT_EQ(naming(path), 1u);
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().text.find("can no longer be read"), std::string::npos) << boxes.back().text;
        for (const Box& b : boxes) EXPECT_EQ(b.text.find("after it was opened."), std::string::npos) << b.text;
        EXPECT_EQ(page->history.count, steps);
        EXPECT_EQ(page->modified != 0, modified);
        if (row.finder == Finder::CopyCommand) {
            EXPECT_FALSE(soundClipboard().valid);
        }
        EXPECT_TRUE(readWholeFile(d.file("g.wav")) == readWholeFile(d.file("same.wav"))) << "the other program's file";
        destroyHidden(window->hwnd);
    }
}

namespace {

// Holds a read of the file's bytes on a thread other than this one until let go.
struct ReadGate {
    static ReadGate* current;
    ReadGate() : entered(CreateEventA(nullptr, TRUE, FALSE, nullptr)), go(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        current = this;
        sourcePieceHook = [](u64, u32) { current->piece(); };
    }
    ~ReadGate() {
        SetEvent(go);
        sourcePieceHook = nullptr;
        current = nullptr;
        CloseHandle(entered);
        CloseHandle(go);
    }
    void piece() {
        if (GetCurrentThreadId() == interfaceThread || held.exchange(true)) return;
        SetEvent(entered);
        WaitForSingleObject(go, stuckWaitMs());
    }
    DWORD interfaceThread = GetCurrentThreadId();
    std::atomic<bool> held{false};
    HANDLE entered, go;
};
ReadGate* ReadGate::current = nullptr;

}  // namespace

// A notice that comes while a save runs is given once the save has ended; the page then says a later
// change of the file it opened anew as it said the first, and so it does of another file opened in it.
TEST_F(EditorSourceQuestionsTest, ANoticeDuringASaveIsGivenAfterIt) {
    TempDir& d = folder({"g.wav", "same.wav"});
    CopyFileA(templates->file("g.wav").c_str(), d.file("g2.wav").c_str(), FALSE);
    CopyFileA(templates->file("g.wav").c_str(), d.file("h.wav").c_str(), FALSE);
    EditorWindow* page = open(d.file("g.wav"));
    ASSERT_NE(nullptr, page);
    const std::string path = page->documentPath();
    amplify(page, false, IDOK);
    ASSERT_TRUE(page->modified);
    boxes.clear();
    openAnswer = IDYES;
    {
        // The save held at its first read of the file; meanwhile another program rewrites it and a
        // reader finds the rewrite: its notice runs while the save still runs.
        ReadGate gate;
        command(window, FileCommandSave);
        ASSERT_EQ(WaitForSingleObject(gate.entered, stuckWaitMs()), WAIT_OBJECT_0);
        ASSERT_TRUE(page->job);
        ASSERT_TRUE(rewrite(d));
        readOnAnotherThread(page->store);
        ASSERT_TRUE(page->store.sourceRewritten());
        EXPECT_TRUE(pumpUntil([&] { return page->commandTasks.last == nullptr; })) << "the notice did not run";
        EXPECT_TRUE(boxes.empty()) << "asked while the save runs";
        SetEvent(gate.go);
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
    }
    // Asked once the save failed; Yes opens the file as it is now.
    ASSERT_TRUE(settle(page));
    ASSERT_EQ(naming(path), 1u);
    EXPECT_NE(boxes.back().text.find("can no longer be read"), std::string::npos) << boxes.back().text;
    EXPECT_FALSE(page->modified);
    EXPECT_FALSE(page->store.sourceRewritten());

    // A second rewrite, of the file as the page opened it anew.
    boxes.clear();
    openAnswer = IDNO;
    ASSERT_TRUE(rewrite(d, "g.wav", "g2.wav"));
    readOnAnotherThread(page->store);
    ASSERT_TRUE(settle(page));
    EXPECT_EQ(naming(path), 1u);

    // Another file opened in the page: its rewrite is said too.
    boxes.clear();
    scriptedFileDialogs();
    scriptedFileChoice() = d.file("h.wav");
    command(window, FileCommandOpen);
    ASSERT_TRUE(pumpUntil([&] { return page->isAttachedFile(d.file("h.wav").c_str()); }));
    ASSERT_TRUE(settle(page));
    ASSERT_TRUE(pumpUntil([&] { return page->store.sourceDigested(); }));
    const std::string other = page->documentPath();
    boxes.clear();
    ASSERT_TRUE(rewrite(d, "h.wav", "same.wav"));
    readOnAnotherThread(page->store);
    ASSERT_TRUE(settle(page));
    EXPECT_EQ(naming(other), 1u);
    destroyHidden(window->hwnd);
}
