// The pencil strokes drawn with real mouse messages in the Editor's pane, the fragment and mix
// files checked against sox, and the track rewrite of TRACKS_ADD_REMOVE through its dialog.
#include "editor/track_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/editor_window.h"
#include "editor/effect_command.h"
#include "editor/track_dialogs.h"
#include "editor/wave_pane.h"
#include "engine/curve_points.h"
#include "gui/controls/image_button.h"
#include "gui/input/input_routing.h"
#include "gui/layout/layout_cell.h"
#include "gui/menus/action_table.h"
#include "gui/views/table.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/own_sound.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/gui/input_fixture.h"

namespace {

// The tests pass these ids straight to command() and commandState(); the drawing commands are
// looked up by name instead.
enum : u32 { SaveFragmentId = 309, TracksAddRemoveId = 562, MixId = 589 };

// An editor whose mouse position and active window come from the seam, so strokes do not depend on
// the real pointer. The constructor routes effects to runEffectCommand. The destructor puts the
// default file dialogs back, because scriptedFileDialogs() replaces a global that would otherwise
// leak into the next test.
struct StrokeFixture : EditorFixture {
    InputSeam seam;
    StrokeFixture() {
        effectCommandHandler = runEffectCommand;
        seam.active = owner.hwnd;
    }
    // The pane's once-per-run hint takes the first press: spent here, before any drawing.
    void spendFirstPress() {
        // Needs an open sound, since it asks the pane for lane 0. The click may leave a selection
        // and a message behind; both are cleared so that later checks on boxes see only what the
        // test itself caused.
        const RECT lane = page->pane->laneRect(0);
        click(x(10), (lane.top + lane.bottom) / 2);
        select(0, 0);
        boxes.clear();
    }
    ~StrokeFixture() { fileDialogSystem = fileDialogSystemDefaults; }

    // The result is cut to a whole pixel, so the frame found by going back through frameAtX can
    // differ from the one asked for. That is why expectations are built from at() and not from the
    // frame number given here.
    i32 x(u64 frame) { return (i32)page->pane->pixelOfFrame(frame); }
    void click(i32 px, i32 py) {
        // The seam gets the same point as the messages, so code that asks for the pointer agrees
        // with code that reads the message. SendMessageA returns only after the pane has handled
        // each message, so press and release arrive in order.
        seam.pointAt(page->pane->hwnd, px, py);
        SendMessageA(page->pane->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px, py));
        SendMessageA(page->pane->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(px, py));
    }
    // The frame and value that a click at the point draws.
    std::pair<u64, f64> at(i32 px, i32 py) {
        f64 value = 0;
        // A point outside lane 0 fails the test here, before it can produce a misleading expected
        // value.
        EXPECT_EQ(page->pane->laneAt(py, &value), 0);
        return {page->pane->frameAtX(px), value};
    }
    void space(i32 px, i32 py) {
        // A key event carries no position, so the seam's pointer decides where the point lands.
        // The event is routed directly to the pane and does not depend on keyboard focus.
        seam.pointAt(page->pane->hwnd, px, py);
        GInputEvent event;
        ASSERT_TRUE(keyModifierState(WM_KEYDOWN, VK_SPACE, 1, &event));
        event.target = page->pane;
        routeKeyEvent(&event);
    }
};

// Cuts toward zero and does not round: 1234.9 gives 1234 and -1234.9 gives -1234. It does not
// clamp, so a caller whose value may leave the 16-bit range must limit it first.
i16 drawn(f64 v) { return (i16)(i32)std::trunc(v); }

// An own-format file holding the sample bytes of a sox sound.
std::string ownSound(EditorFixture& f, const std::string& wave, u32 tracks, u32 rate, const std::string& name) {
    // The caller states the track count and rate, which must match those the wave was made with.
    // The path is returned even if writing failed; the failure is then only recorded.
    const std::string path = f.dir.file(name);
    EXPECT_TRUE(writeOwnSound(wave, tracks, rate, path));
    return path;
}

std::string soxOut(EditorFixture& f, const std::string& in, const std::string& name, const std::string& effects) {
    // The effects go after the output name, where sox expects them; with none, sox just decodes
    // the input and writes it again.
    const std::string out = f.dir.file(name);
    EXPECT_EQ(0, runSox("\"" + unixPath(in) + "\" \"" + unixPath(out) + "\" " + effects));
    return out;
}

}  // namespace

// The expected bytes are carried from stroke to stroke, so each comparison of the whole sound also
// proves that earlier strokes survived and that no other frame changed.
TEST(Strokes, PointLineAndCurveChangeExactlyTheirFramesAndUndoExactly) {
    StrokeFixture f;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 1 -b 16", "synth 0.5 sine 300 vol 0.5")));
    const std::string original = f.bytes();
    f.spendFirstPress();
    WavePane& pane = *f.page->pane;
    const RECT lane = pane.laneRect(0);
    // Two heights well inside the lane and far apart in value: for a lane from 0 to 200, high is
    // 40 and low is 150.
    const i32 high = lane.top + (lane.bottom - lane.top) / 5, low = lane.bottom - (lane.bottom - lane.top) / 4;

    // A point: its one frame takes the value under the pointer.
    f.command(actionIdByName("POINT_DRAW"));
    ASSERT_EQ(pane.drawMode, (u32)WavePointDraw);
    auto point = f.at(f.x(1000), high);
    f.click(f.x(1000), high);
    ASSERT_TRUE(f.finished());
    std::string expected = original;
    const i16 pv = drawn(point.second);
    // One 16-bit track makes two bytes a frame, so frame 1000 starts at byte 2000.
    memcpy(&expected[point.first * 2], &pv, 2);
    EXPECT_TRUE(f.bytes() == expected);
    EXPECT_TRUE(f.page->modified);

    // A line between two clicks, left to right from the second to the first.
    f.command(actionIdByName("LINE_DRAW"));
    auto a = f.at(f.x(2600), low), b = f.at(f.x(2000), high);
    f.click(f.x(2600), low);
    f.click(f.x(2000), high);
    ASSERT_TRUE(f.finished());
    // Here a is the first click but the later frame. The frames are unsigned, so the subtraction
    // must stay in the order later minus earlier or it would wrap.
    const f64 slope = (a.second - b.second) / (f64)(a.first - b.first);
    // Both end frames are drawn. Each value is computed from the left end and not by adding up
    // steps, so rounding does not accumulate: from 3000 with slope -5, the 100th frame after the
    // start is 2500.
    for (u64 k = b.first; k <= a.first; ++k) {
        const i16 v = drawn(k == b.first ? b.second : b.second + (f64)(k - b.first) * slope);
        memcpy(&expected[k * 2], &v, 2);
    }
    EXPECT_TRUE(f.bytes() == expected);

    // A curve through three points, the last where the pointer is when Space sends it.
    f.command(actionIdByName("CURVE_DRAW"));
    auto c0 = f.at(f.x(3000), high), c1 = f.at(f.x(3200), low), c2 = f.at(f.x(3500), high);
    f.click(f.x(3000), high);
    f.click(f.x(3200), low);
    f.space(f.x(3500), high);
    ASSERT_TRUE(f.finished());
    // The expectation uses CurvePoints itself, so this checks which frames are written, the
    // limiting and the truncation, not the interpolation formula.
    CurvePoints curve;
    for (auto p : {c0, c1, c2}) curve.addPoint((f64)p.first, p.second);
    for (u64 k = c0.first; k <= c2.first; ++k) {
        // A curve can swing beyond the points it passes through. The limit is symmetric, so 40000
        // becomes 32767 and -40000 becomes -32767, and the cast to 16 bits cannot wrap.
        const i16 v = drawn(std::max(-32767.0, std::min(32767.0, curve.interpolate((f64)k))));
        memcpy(&expected[k * 2], &v, 2);
    }
    EXPECT_TRUE(f.bytes() == expected);

    // Three steps, each undone exactly.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.command(EditorUndo));
    EXPECT_TRUE(f.bytes() == original);
    // An empty history after three undos shows that each stroke was one step, the curve with its
    // three points included.
    EXPECT_FALSE(f.page->history.canUndo());
}

TEST(Strokes, PastTheEndOrWithoutATrackNothingIsRecorded) {
    StrokeFixture f;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 1 -b 16", "synth 0.25 sine 300 vol 0.5")));
    const std::string original = f.bytes();
    WavePane& pane = *f.page->pane;
    // Zoomed out, the sound ends inside the plot.
    pane.setScale(pane.scaleX / 2, pane.scaleY);
    pane.recalculate(true);
    f.spendFirstPress();
    const RECT lane = pane.laneRect(0);
    // 0.25 s at 8000 Hz is 2000 frames, numbered 0 to 1999, so 20 pixels right of frame 2000 is
    // past the sound.
    const i32 end = f.x(2000) + 20, y = lane.top + (lane.bottom - lane.top) / 3;
    // Guards the test's meaning: a click outside the plot could be ignored for another reason.
    ASSERT_TRUE(pane.insidePlotX(end));
    f.command(actionIdByName("POINT_DRAW"));
    f.click(end, y);
    ASSERT_TRUE(f.finished());
    EXPECT_TRUE(f.bytes() == original);
    EXPECT_FALSE(f.page->history.canUndo());
    EXPECT_FALSE(f.page->modified);
    EXPECT_TRUE(boxes.empty());

    // No track selected: the refusal says so and nothing changes.
    f.page->format.selectOnlyTrack(0);
    // The flag is cleared directly, so the selection mask has to be rebuilt to agree with it.
    f.page->format.tracks[0].flags &= ~trackSelected;
    f.page->format.rebuildSelectionMask();
    // The point mode chosen above is still on, and this frame lies inside the sound, so the
    // missing track is the only reason to refuse.
    f.click(f.x(500), y);
    ASSERT_TRUE(f.finished());
    EXPECT_TRUE(shown(RavoText::EditorNoTrack));
    EXPECT_TRUE(f.bytes() == original);
    EXPECT_FALSE(f.page->history.canUndo());
}

TEST(TrackCommands, SaveFragmentOfTheFirstTrackIsSoxTrimRemix) {
    StrokeFixture f;
    const std::string in = f.make("-r 8000 -c 2 -b 16", "synth 0.5 sine 300 sine 700 vol 0.6");
    ASSERT_TRUE(f.open(in));
    f.page->format.selectOnlyTrack(0);
    f.select(1000, 3000);
    scriptedFileDialogs();
    const std::string target = f.dir.file("fragment.wav");
    scriptedFileChoice() = target;
    EXPECT_TRUE(f.command(SaveFragmentId));
    ASSERT_TRUE(f.finished());
    // sox takes a start and a length, so frames 1000 to 3000 become 1000s and 2000s. Its channels
    // count from 1, so track 0 is remix 1.
    const std::string expected = soxOut(f, in, "expected.wav", "trim 1000s 2000s remix 1");
    const std::string written = fileSamples(target);
    // 2000 frames of one 16-bit track are 4000 bytes.
    ASSERT_EQ(written.size(), 4000u);
    EXPECT_TRUE(written == fileSamples(expected));
    EXPECT_TRUE(f.dir.read("fragment.wav") == f.dir.read("expected.wav")) << "the whole file, header and all";
    EXPECT_TRUE(f.bytes() == fileSamples(in)) << "the sound itself is unchanged";

    // The document's own file is refused as the target, and a cancel writes nothing.
    scriptedFileChoice() = in;
    f.command(SaveFragmentId);
    ASSERT_TRUE(f.finished());
    EXPECT_TRUE(shown(RavoText::TargetIsDocument));
    scriptedFileChoice() = "";
    boxes.clear();
    f.command(SaveFragmentId);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(f.bytes() == fileSamples(in));
}

TEST(TrackCommands, MixOfAnOwnSoundIsSixteenBitStereoThatSoxDecodesAndOpens) {
    StrokeFixture f;
    const std::string wave = f.make("-r 8000 -c 3 -b 16", "synth 0.25 sine 300 sine 500 sine 700 vol 0.2");
    const std::string own = ownSound(f, wave, 3, 8000, "three.ravo");
    ASSERT_TRUE(f.open(own));
    ASSERT_TRUE(f.page->format.flags & formatOwn);
    EXPECT_EQ(f.page->commandState(MixId), 0);
    scriptedFileDialogs();
    const std::string target = f.dir.file("mix.wav");
    scriptedFileChoice() = target;
    EXPECT_TRUE(f.command(MixId));
    // The mix opens its result after writing it, so the test waits until the page is attached to
    // the target.
    ASSERT_TRUE(pumpUntil([&] { return f.page->hasDocument && f.page->isAttachedFile(target.c_str()); }));
    // sox reads it as 16-bit stereo at the sound's rate, every frame there.
    const std::string decoded = soxOut(f, target, "decoded.wav", "");
    EXPECT_TRUE(fileSamples(decoded) == fileSamples(target));
    // 0.25 s at 8000 Hz is 2000 frames, each of two 16-bit channels, four bytes.
    EXPECT_EQ(fileSamples(target).size(), 2000u * 4);
    EXPECT_TRUE(f.page->format.flags & formatPcm);
    EXPECT_EQ(f.page->format.encoding, encodingInt16);
    EXPECT_EQ(f.page->format.sampleRate, 8000u);
    EXPECT_EQ(f.page->format.trackCount(), 2u);
}

// A MIX or SAVE_FRAGMENT that fails at its end or is stopped in the middle leaves the older file at
// its target as it was, opens nothing and leaves no temporary file; the page keeps its sound.
TEST(TrackCommands, AFailedOrStoppedMixOrFragmentKeepsTheOlderTarget) {
    StrokeFixture f;
    const std::string wave = f.make("-r 8000 -c 3 -b 16", "synth 5 sine 300 sine 500 sine 700 vol 0.2");
    const std::string own = ownSound(f, wave, 3, 8000, "three.ravo");
    ASSERT_TRUE(f.open(own));
    scriptedFileDialogs();
    const std::string target = f.dir.file("older.wav");
    f.dir.write("older.wav", "an older file");
    struct Case {
        u32 command;
        bool stopped;
    } cases[] = {{MixId, false}, {MixId, true}, {SaveFragmentId, false}, {SaveFragmentId, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.stopped ? " stopped" : " failed"));
        // Both helpers live for one case only. A stopped case gets a limit it will pass; a failing
        // case gets one out of reach, so that it runs on to the refused replacement.
        StopPast stop(c.stopped ? 50000 : ~0ull);
        RefusedReplace refused(!c.stopped);
        scriptedFileChoice() = target;
        EXPECT_TRUE(f.command(c.command));
        ASSERT_TRUE(f.finished());
        // The condition is never true, so messages are pumped for the whole wait. A file wrongly
        // opened late would otherwise escape the checks below.
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(StopPast::stops, c.stopped ? 1 : 0);
        EXPECT_EQ(f.dir.read("older.wav"), "an older file");
        EXPECT_TRUE(f.page->isAttachedFile(own.c_str()));
        // The sox wave, the own-format sound and the older file; a fourth would be a leftover.
        EXPECT_EQ(f.dir.list().size(), 3u);
    }
    // Left alone, the mix (a background run) replaces the older file and opens.
    scriptedFileChoice() = target;
    EXPECT_TRUE(f.command(MixId));
    ASSERT_TRUE(pumpUntil([&] { return f.page->hasDocument && f.page->isAttachedFile(target.c_str()); }));
    EXPECT_EQ(fileSamples(target).size(), 40000u * 4);
}

TEST(TrackCommands, ModifiedOrPlainWaveSoundsAreRefusedAndTheFileStaysAsItWas) {
    StrokeFixture f;
    // A plain WAVE sound: the own format's commands are disabled.
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 2 -b 16", "synth 0.25 sine 300 sine 500")));
    EXPECT_EQ(f.page->commandState(TracksAddRemoveId), 1);
    EXPECT_EQ(f.page->commandState(MixId), 1);

    const std::string wave = f.make("-r 8000 -c 2 -b 16", "synth 0.25 sine 300 sine 500 vol 0.5");
    const std::string own = ownSound(f, wave, 2, 8000, "two.ravo");
    ASSERT_TRUE(f.open(own));
    EXPECT_EQ(f.page->commandState(TracksAddRemoveId), 0);
    const std::string before = f.dir.read("two.ravo");
    f.select(0, 100);
    gainFactor = 0.5;
    // Stands in for the effect's dialog by setting the factor and accepting, which leaves the page
    // with an unsaved change.
    effectCommandHandler = [](EditorWindow*, u32, SoundBlockProcessor* p) {
        p->param1 = 0.5;
        return 1;
    };
    f.command(EditorAmplify);
    ASSERT_TRUE(f.finished());
    ASSERT_TRUE(f.page->modified);
    // The handler is a global, so the usual one is put back before the command under test.
    effectCommandHandler = runEffectCommand;
    boxes.clear();
    f.command(TracksAddRemoveId);
    EXPECT_TRUE(shown(RavoText::EditorUnsaved));
    EXPECT_EQ(f.dir.read("two.ravo"), before);
    EXPECT_TRUE(f.page->hasDocument);
}

TEST(TrackCommands, ReorderingTwoTracksIsSoxRemixAndReopens) {
    StrokeFixture f;
    const std::string wave = f.make("-r 8000 -c 2 -b 16", "synth 0.25 sine 300 sine 500 vol 0.5");
    const std::string own = ownSound(f, wave, 2, 8000, "pair.ravo");
    ASSERT_TRUE(f.open(own));
    std::vector<i32> mapping;
    ModalScript script(TypeGAddRemoveTracksDialog, {[&](GDialog& d) {
        auto& dialog = static_cast<GAddRemoveTracksDialog&>(d);
        // The second row is chosen, and the buttons are refreshed before Up is clicked.
        dialog.table->clickRow(1, 1);
        dialog.updateButtons();

        ModalScript::click(d, GAddRemoveTracksDialog::Up);
        EXPECT_EQ(dialog.rows[0].layer, 1u);
        ModalScript::click(d, 1);
        // Copied while the dialog is still open, since the order is reached through the dialog's
        // format.
        mapping.assign(dialog.format->trackOrder, dialog.format->trackOrder + 2);
    }});
    EXPECT_TRUE(f.command(TracksAddRemoveId));
    ASSERT_EQ(script.runs, 1);
    EXPECT_EQ(mapping, (std::vector<i32>{1, 0}));
    ASSERT_TRUE(pumpUntil([&] { return f.page->hasDocument && f.page->dataLength > 0; }));
    EXPECT_TRUE(f.page->isAttachedFile(own.c_str()));
    EXPECT_EQ(f.page->format.trackCount(), 2u);
    // The mapping 1, 0 counts tracks from 0; sox counts from 1, hence remix 2 1.
    EXPECT_TRUE(f.bytes() == fileSamples(soxOut(f, wave, "swapped.wav", "remix 2 1")));
    // The wave, the own-format sound and the swapped.wav that sox has just written.
    EXPECT_EQ(f.dir.list().size(), 3u) << "no temporary file is left";

    // The same mapping again is nothing to do: no question after the dialog, the file unchanged.
    const std::string before = f.dir.read("pair.ravo");
    ModalScript again(TypeGAddRemoveTracksDialog, {[&](GDialog& d) { ModalScript::click(d, 1); }});
    f.command(TracksAddRemoveId);
    EXPECT_EQ(again.runs, 1);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.dir.read("pair.ravo"), before);
}
