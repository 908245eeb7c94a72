// RECORD in an Editor page through the machine's wave-in device: the dialogs answered as a user
// answers them, the recorded frames in the sound and one undo step. A device that fails, for RECORD
// and for play and the effect preview beside it, is said in one box and leaves the page as it was.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <memory>

#include "app/app_settings.h"
#include "app/effect_dialogs.h"
#include "core/error.h"
#include "editor/editor_file_commands.h"
#include "editor/editor_window.h"
#include "editor/effect_command.h"
#include "editor/record_dialogs.h"
#include "editor/record_fragment.h"
#include "editor/wave_pane.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/layout/scroll_range.h"
#include "mm/mm_error.h"
#include "mm/mm_settings.h"
#include "mm/sound_player.h"
#include "tests/editor/editor_page_fixture.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/fake_wave_in.h"
#include "tests/mm/fake_wave_out.h"
#include "tests/mm/sox_tool.h"
#include "tests/support/device_input.h"

namespace {

const u32 Record = 315, Undo = 408;

// The answer given to each dialog of the record command as it opens: a command id, 0 none.
u32 recordAnswer = 1;
std::vector<std::string> dialogsSeen;

void CALLBACK answerDialogs(HWND, UINT, UINT_PTR, DWORD) {
    GDialog* d = pendingModalDialog();
    if (!d || !d->hwnd) return;
    std::string name = d->className();
    if (dialogsSeen.empty() || dialogsSeen.back() != name) dialogsSeen.push_back(name);
    if (name == "RecordDialog") PostMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(recordAnswer, 0), 0);
}

struct RecordScope {
    RecordSettings saved = appSettings.Editor.Record;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, answerDialogs);
    RecordScope() {
        dialogsSeen.clear();
        RecordSettings& r = appSettings.Editor.Record;
        r.writeMode = 2;
        r.positionMode = 0;
        r.begin.mode = 0;
        r.end.mode = 1;
        r.end.delay = {22050, 44100};  // half a second
    }
    ~RecordScope() {
        KillTimer(nullptr, timer);
        appSettings.Editor.Record = saved;
    }
};

}  // namespace

// Half a second from the device (the test set-up's tone) replaces the sound at the cursor; the
// recorded stretch is selected and one undo brings the old bytes back.
TEST(EditorRecord, RecordingReplacesTheSoundAtTheCursorAsOneUndoStep) {
    EditorPage f;
    RecordScope scope;
    recordAnswer = 1;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 2 sine 1000 vol 0.5")));
    const std::string before = f.bytes();
    f.page->pane->setCursor(4410);
    recordedBoxes().clear();
    ASSERT_TRUE(f.command(Record));
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"RecordDialog", "RecordProcessDialog"}));
    // The device said nothing.
    EXPECT_TRUE(recordedBoxes().empty());
    EXPECT_TRUE(f.takeBoxes().empty());
    const std::string after = f.bytes();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(f.page->pane->selStart, 4410u);
    EXPECT_EQ(f.page->pane->selEnd, 4410u + 22050);
    EXPECT_EQ(after.substr(0, 4410 * 4), before.substr(0, 4410 * 4));
    EXPECT_EQ("", recordedToneFault(after.substr(4410 * 4, 22050 * 4)));
    EXPECT_EQ(after.substr((4410 + 22050) * 4), before.substr((4410 + 22050) * 4));
    EXPECT_TRUE(f.page->modified);

    ASSERT_TRUE(f.command(Undo));
    EXPECT_EQ(f.bytes(), before);
}

// Cancel in the record dialog records nothing.
TEST(EditorRecord, CancelInTheRecordDialogRecordsNothing) {
    EditorPage f;
    RecordScope scope;
    recordAnswer = 2;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 2 -b 16", "synth 0.5 sine 300")));
    const std::string before = f.bytes();
    ASSERT_TRUE(f.command(Record));
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"RecordDialog"});
    EXPECT_EQ(f.bytes(), before);
    EXPECT_FALSE(f.page->history.canUndo());

}

// Only one or two selected tracks can be recorded into: another count is shown and nothing opens.
TEST(EditorRecord, AnotherTrackCountIsRefusedWithTheCount) {
    EditorPage f;
    RecordScope scope;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 2 -b 16", "synth 0.5 sine 300")));
    for (u32 t = 0; t < f.page->format.trackCount(); ++t) f.page->format.tracks[t].flags &= ~trackSelected;
    f.takeBoxes();
    ASSERT_TRUE(f.command(Record));
    EXPECT_TRUE(dialogsSeen.empty());
    std::vector<std::string> boxes = f.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << f.page->commandState(Record);
    EXPECT_EQ(boxes[0].substr(0, 2), "0 ");
}

// After the count the track dialog opens: a choice of one track goes on to the record dialog, a
// cancelled or still wrong choice records nothing.
TEST(EditorRecord, AnotherTrackCountOpensTheTrackChoice) {
    struct Case {
        bool ok;
        u32 selectTracks;
        bool recordDialogOpens;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectTracks + (c.ok ? 10 : 0));
        EditorPage f;
        RecordScope scope;
        recordAnswer = 2;
        ASSERT_TRUE(f.open(f.make("-r 8000 -c 2 -b 16", "synth 0.5 sine 300")));
        for (u32 t = 0; t < f.page->format.trackCount(); ++t) f.page->format.tracks[t].flags &= ~trackSelected;
        static const Case* current;
        current = &c;
        auto saved = tracksDialogHook;
        tracksDialogHook = [](EditorWindow*, SoundFormat* format) {
            for (u32 t = 0; t < current->selectTracks; ++t) format->tracks[t].flags |= trackSelected;
            return current->ok;
        };
        f.takeBoxes();
        const std::string before = f.bytes();
        ASSERT_TRUE(f.command(Record));
        tracksDialogHook = saved;
        EXPECT_EQ(f.takeBoxes().size(), 1u);
        EXPECT_EQ(dialogsSeen, c.recordDialogOpens ? std::vector<std::string>{"RecordDialog"}
                                                   : std::vector<std::string>{});
        EXPECT_EQ(f.bytes(), before);
    }
}

namespace {

// The wave-in fake behind every record processor made while it lives.
struct FakeCapture {
    FakeWaveIn device;
    RecordFragmentProcessor* (*saved)() = makeRecordProcessor;
    static inline FakeWaveIn* current = nullptr;
    FakeCapture() {
        current = &device;
        makeRecordProcessor = [] {
            auto* p = new RecordFragmentProcessor(&multimediaSettings().sound.record,
                                                  multimediaSettings().sound.recorder);
            current->attach(*p);
            return p;
        };
    }
    ~FakeCapture() {
        makeRecordProcessor = saved;
        current = nullptr;
    }
};

// Error boxes as the program shows them: the toolkit's box, asked on any thread and shown on the
// interface thread, where the test program records it.
struct ProgramBoxes {
    void (*savedHint)() = scrollLockHint;
    ProgramBoxes() {
        installToolkitHooks();
        setMessageBoxSink(nullptr);
        recordedBoxes().clear();
    }
    ~ProgramBoxes() {
        setErrorBoxHook(nullptr);
        scrollLockHint = savedHint;
    }
};

// The effect handler that runs the effects' dialogs, for the scope.
struct EffectDialogs {
    const EffectCommandHandler saved = effectCommandHandler;
    EffectDialogs() { effectCommandHandler = runEffectCommand; }
    ~EffectDialogs() { effectCommandHandler = saved; }
};

std::string deviceWords(u32 code) {
    GString text;
    mmErrorText(text, code);
    return text.c_str();
}

}  // namespace

// A device call that fails, on the interface thread as the command starts the device or on the
// device's worker after it, is said once in a box with the device's words; the command ends and
// the modified page keeps its title, "*", selection, sound and undo.
TEST(EditorRecord, AFailingDeviceIsSaidOnceAndLeavesThePageAsItWas) {
    const u32 Cut = EditorCut, PlayStop = 314, Cancel = IDCANCEL, Preview = 4;
    struct Case {
        const char* what;
        u32 command;  // Record, PlayStop, or Amplify with Preview then Cancel
        u32 code;
        void (*fail)(FakeWaveIn& in, FakeWaveOut& out, u32 code);
    };
    const Case cases[] = {
        {"record: no capture device", Record, MMSYSERR_BADDEVICEID,
         [](FakeWaveIn& in, FakeWaveOut&, u32 code) { in.openResult = code; }},
        {"record: the device is busy", Record, MMSYSERR_ALLOCATED,
         [](FakeWaveIn& in, FakeWaveOut&, u32 code) { in.openResult = code; }},
        {"record: the capture does not start", Record, MMSYSERR_NOTENABLED,
         [](FakeWaveIn& in, FakeWaveOut&, u32 code) { in.startResult = code; }},
        {"record: no buffer is taken", Record, MMSYSERR_NOMEM,
         [](FakeWaveIn& in, FakeWaveOut&, u32 code) { in.addResult = code; }},
        {"play: the device is busy", PlayStop, MMSYSERR_ALLOCATED,
         [](FakeWaveIn&, FakeWaveOut& out, u32 code) { out.openResult = code; }},
        {"play: a buffer is refused", PlayStop, MMSYSERR_NOMEM,
         [](FakeWaveIn&, FakeWaveOut& out, u32 code) { out.writeResult = code; }},
        {"preview: the device is busy", EditorAmplify, MMSYSERR_ALLOCATED,
         [](FakeWaveIn&, FakeWaveOut& out, u32 code) { out.openResult = code; }},
    };
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.what);
        FakeCapture capture;
        FakeWaveOut playback;
        EditorPage f;
        RecordScope scope;
        recordAnswer = 1;
        EffectDialogs effects;
        ASSERT_TRUE(f.open(f.make("-r 8000 -c 2 -b 16", "synth 2 sine 300 vol 0.5")));
        playback.attach(*f.page->player);
        // A modified page with one step to undo.
        f.page->pane->setSelection(100, 200);
        ASSERT_TRUE(f.command(Cut));
        ASSERT_TRUE(f.page->modified);
        f.page->pane->setSelection(1000, 3000);
        const std::string title = f.page->firstCaption(), sound = f.bytes();
        c.fail(capture.device, playback, c.code);

        ProgramBoxes boxes;
        // The effect's dialog previews, then is cancelled; a recording dialog left open by a device that
        // failed fails the row at the limit of a stuck wait.
        int shown = 0;
        std::unique_ptr<ModalScript> script;
        if (c.command == EditorAmplify)
            script.reset(new ModalScript(
                TypeAmpDialog, {[&](GDialog& d) { ModalScript::click(d, ++shown == 1 ? Preview : Cancel); }}));
        else
            script.reset(new ModalScript(TypeRecordProcessDialog, {[](GDialog&) {}}));
        ASSERT_TRUE(f.command(c.command));
        EXPECT_TRUE(pumpUntil([&] { return !recordedBoxes().empty() && !f.page->playing; }));
        // Nothing else comes after it.
        pumpUntil([] { return false; }, 200);
        std::vector<std::string> texts;
        for (const RecordedBox& b : recordedBoxes()) texts.push_back(b.text);
        EXPECT_EQ(texts, std::vector<std::string>{deviceWords(c.code)});
        EXPECT_EQ(shown, c.command == EditorAmplify ? 2 : 0);
        EXPECT_FALSE(f.page->player->isRunning());

        EXPECT_EQ(f.page->firstCaption(), title);
        EXPECT_TRUE(f.page->modified);
        EXPECT_EQ(f.page->pane->selStart, 1000u);
        EXPECT_EQ(f.page->pane->selEnd, 3000u);
        EXPECT_TRUE(f.bytes() == sound);
        ASSERT_TRUE(f.command(EditorUndo));
        EXPECT_FALSE(f.page->history.canUndo());
        EXPECT_FALSE(f.page->modified);
    }();
}
