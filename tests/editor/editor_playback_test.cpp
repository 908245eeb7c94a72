// The Editor's transport through the machine's real wave-out device, whose output the test set-up
// writes to a file: play, stop, pause, rewind, seek, loop and the play cursor; sounds shown block by
// block or as raw bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/program_texts.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/frame/progress_line.h"
#include "gui/frame/placer.h"
#include "gui/kernel/timers.h"
#include "gui/layout/layout_cell.h"
#include "mm/mm_settings.h"
#include "mm/mm_texts.h"
#include "mm/playback_level_window.h"
#include "mm/sound_player.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/views/box.h"
#include "tests/editor/editor_page_fixture.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"

namespace {

enum : u32 {
    Stop = 313,
    PlayStop = 314,
    PlaySelection = 316,
    PauseResume = 327,
    Rewind = 611,
    PlayLoop = 612,
};

const u32 frameBytes = 4;  // the tests' sounds: 16-bit stereo

// The play entry's switches for the scope: fades off, so that the bytes arrive as they are.
struct PlainSwitches {
    DeviceSettings& entry = multimediaSettings().sound.play;
    const u32 saved = entry.choiceFlags;
    PlainSwitches() { entry.choiceFlags = 0; }
    ~PlainSwitches() { entry.choiceFlags = saved; }
};

bool levelShown(EditorPage& f) { return GProgressLinePlacer::included(f.page->levelWindow); }

// 16-bit stereo noise at 44100 Hz, a different run for each seed.
std::string noise(u32 seed, u32 frames) {
    std::string out(frames * frameBytes, '\0');
    for (size_t i = 0; i < out.size(); i += 2) {
        seed = seed * 1103515245 + 12345;
        const i16 v = (i16)((seed >> 16) % 40001 - 20000);
        memcpy(&out[i], &v, 2);
    }
    return out;
}

void seekTo(EditorPage& f, u64 frame) {
    WavePaneNotice notice;
    notice.frame = frame;
    GControlNotification n;
    n.source = f.page->pane;
    n.code = WavePanePlayPick;
    n.value = (intptr_t)&notice;
    notifyUp(f.page->pane, &n);
}

}  // namespace

// The selection's bytes reach the device as one run; the pane is in mode 4 and the level window
// shows while playing, and both return to idle at the next tick after the end.
TEST(EditorPlayback, ASelectionPlaysThroughTheDeviceAndEndsByItself) {
    PlainSwitches plain;
    EditorPage f;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 1 sine 440 sine 660 vol 0.5")));
    EXPECT_FALSE(levelShown(f));
    const u64 from = 11025, to = 33075;
    f.page->pane->setSelection(from, to);
    f.page->pane->setCursor(40000);
    clearDeviceOutput();

    ASSERT_TRUE(f.command(PlaySelection));
    ASSERT_TRUE(f.page->playing);
    EXPECT_EQ(f.page->pane->drawMode, (u32)WavePlayback);
    EXPECT_TRUE(levelShown(f));
    EXPECT_EQ(f.page->commandChecked(PlayStop), 1);
    EXPECT_EQ(f.page->pane->positions.playStart, from);
    EXPECT_EQ(f.page->commandState(Stop), 0);

    ASSERT_TRUE(pumpUntil([&] { return !f.page->player->isRunning(); }));
    // The next tick of the 100 ms timer ends playback: before a timer of that period started now has
    // ticked three times, however slow the loop.
    int ticks = 0;
    TimerRecord beside;
    addTimer(&beside, 100, nullptr, [](TimerRecord*, uintptr_t count) { ++*(int*)count; }, (uintptr_t)&ticks);
    const bool ended = pumpUntil([&] { return !f.page->playing || ticks >= 3; }) && !f.page->playing;
    removeTimer(&beside);
    ASSERT_TRUE(ended) << "still playing after " << ticks << " ticks";
    EXPECT_EQ(f.page->pane->drawMode, (u32)WaveNoDraw);
    EXPECT_FALSE(levelShown(f));
    EXPECT_EQ(f.page->commandState(Stop), 1);

    std::string sound = f.bytes();
    std::string played = devicePlayed();
    std::string range = sound.substr(from * frameBytes, (to - from) * frameBytes);
    EXPECT_NE(played.find(audible(range)), std::string::npos) << played.size() << " bytes arrived";
    EXPECT_EQ(played.find(audible(sound.substr((from - 100) * frameBytes, 100 * frameBytes))), std::string::npos);
    EXPECT_EQ(played.find(audible(sound.substr(to * frameBytes, 100 * frameBytes))), std::string::npos);
    EXPECT_TRUE(f.takeBoxes().empty());
}

// PLAY_SELECTION without a selection says so and starts nothing; without a document the play
// commands are disabled, and so are they while a background edit holds the store.
TEST(EditorPlayback, NothingStartsWithoutASelectionOrWhileTheStoreIsBusy) {
    EditorPage f;
    EXPECT_EQ(f.page->commandState(PlayStop), 1);
    EXPECT_EQ(f.page->commandState(PlaySelection), 1);
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 0.5 sine 440")));
    f.page->pane->setSelection(100, 100);
    ASSERT_TRUE(f.command(PlaySelection));
    EXPECT_FALSE(f.page->playing);
    EXPECT_FALSE(f.page->player->isRunning());
    EXPECT_EQ(f.takeBoxes(), std::vector<std::string>{ravoText(RavoText::EditorNoSelection)});

    f.page->placerFlags |= PlacerBusy;
    for (u32 id : {(u32)PlayStop, (u32)PlaySelection, 315u}) EXPECT_EQ(f.page->commandState(id), 1) << id;
    f.page->placerFlags &= ~PlacerBusy;
    EXPECT_EQ(f.page->commandState(PlayStop), 0);
}

// From the cursor: the cursor follows the play position; PLAY_STOP again stops and leaves it there;
// REWIND puts it back where playback began. Pause holds the cursor and the device.
TEST(EditorPlayback, StopPauseAndRewindMoveTheCursorAsTheUserExpects) {
    EditorPage f;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 4 sine 440 vol 0.5")));
    f.page->pane->setCursor(2000);
    ASSERT_TRUE(f.command(PlayStop));
    ASSERT_TRUE(f.page->playing);
    EXPECT_EQ(f.page->pane->positions.playStart, 2000u);
    ASSERT_TRUE(pumpUntil([&] { return f.page->pane->cursor > 2000 + 4410; }));

    ASSERT_TRUE(f.command(PauseResume));
    EXPECT_EQ(f.page->commandChecked(PauseResume), 1);
    pumpUntil([] { return false; }, 250);
    u64 held = f.page->pane->cursor;
    pumpUntil([] { return false; }, 400);
    EXPECT_EQ(f.page->pane->cursor, held);
    EXPECT_TRUE(f.page->playing);
    ASSERT_TRUE(f.command(PauseResume));
    EXPECT_EQ(f.page->commandChecked(PauseResume), 0);
    ASSERT_TRUE(pumpUntil([&] { return f.page->pane->cursor > held; }));

    ASSERT_TRUE(f.command(PlayStop));
    EXPECT_FALSE(f.page->playing);
    EXPECT_FALSE(f.page->player->isRunning());
    u64 stoppedAt = f.page->pane->cursor;
    EXPECT_GT(stoppedAt, held);
    pumpUntil([] { return false; }, 250);
    EXPECT_EQ(f.page->pane->cursor, stoppedAt);
    // A second stop finds nothing playing.
    ASSERT_TRUE(f.command(Stop));
    EXPECT_FALSE(f.page->playing);

    ASSERT_TRUE(f.command(Rewind));
    EXPECT_EQ(f.page->pane->cursor, 2000u);
}

// Seeking (574 from the pane) moves playback on; REWIND while playing stops and returns.
TEST(EditorPlayback, SeekingMovesThePlayPosition) {
    EditorPage f;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 6 sine 440 vol 0.5")));
    ASSERT_TRUE(f.command(PlayStop));
    ASSERT_TRUE(f.page->playing);
    seekTo(f, 44100 * 4);
    ASSERT_TRUE(pumpUntil([&] { return f.page->pane->cursor >= 44100 * 4; }));
    EXPECT_LT(f.page->pane->cursor, 44100 * 5u);
    ASSERT_TRUE(f.command(Rewind));
    EXPECT_FALSE(f.page->playing);
    EXPECT_EQ(f.page->pane->cursor, 0u);
    EXPECT_EQ(f.page->pane->drawMode, (u32)WaveNoDraw);
}

// PLAY_LOOP toggles the loop switch of the play entry; with it on, a range plays again from its
// start until stopped.
TEST(EditorPlayback, PlayLoopTogglesTheLoopSwitch) {
    PlainSwitches plain;
    EditorPage f;
    DeviceSettings& entry = plain.entry;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 2 -b 16", "synth 0.3 sine 440 vol 0.5")));
    EXPECT_EQ(f.page->commandChecked(PlayLoop), 0);
    ASSERT_TRUE(f.command(PlayLoop));
    EXPECT_TRUE(entry.switches() & DeviceSwitch::Loop);
    EXPECT_EQ(f.page->commandChecked(PlayLoop), 1);

    ASSERT_TRUE(f.command(PlayStop));
    // Three times the sound's length later it still plays.
    pumpUntil([] { return false; }, 1000);
    EXPECT_TRUE(f.page->playing);
    EXPECT_TRUE(f.page->player->isRunning());
    ASSERT_TRUE(f.command(Stop));
    EXPECT_FALSE(f.page->playing);

    ASSERT_TRUE(f.command(PlayLoop));
    EXPECT_FALSE(entry.switches() & DeviceSwitch::Loop);
}

// A file of three sounds shows one block at a time: PLAY_STOP plays the block shown, from the
// cursor, not the file's first sound.
TEST(EditorPlayback, TheBlockShownOfAFileOfSeveralSoundsPlays) {
    PlainSwitches plain;
    EditorPage f;
    std::vector<std::string> blocks;
    std::string pool;
    for (u32 i = 0; i < 3; ++i) {
        blocks.push_back(noise(11 + i, 6000));
        pool += riffList("LIST", "wave", chunk("fmt ", pcmFmt(2, 44100, 16)) + chunk("data", blocks.back()));
    }
    f.dir.write("pool.dls", riffList("RIFF", "DLS ", riffList("LIST", "wvpl", pool)));
    auto down = [](GDialog& d) {
        GBox* list = static_cast<GSelectDialog&>(d).list;
        PostMessageA(list->hwnd, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(list->hwnd, WM_KEYUP, VK_DOWN, 0xC0000000);
    };
    ModalScript third(TypeSelectDialog, {down, down, [](GDialog& d) { ModalScript::post(d, 1); }});
    ASSERT_TRUE(f.open(f.dir.file("pool.dls")));
    ASSERT_EQ(f.page->currentBlock, 2);
    ASSERT_FALSE(f.page->samplesPresent);
    f.takeBoxes();
    f.page->pane->setCursor(1000);
    clearDeviceOutput();
    ASSERT_TRUE(f.command(PlayStop));
    ASSERT_TRUE(f.page->playing);
    ASSERT_TRUE(pumpUntil([&] { return !f.page->player->isRunning(); }));
    const std::string played = devicePlayed();
    EXPECT_NE(played.find(audible(blocks[2].substr(1000 * frameBytes))), std::string::npos)
        << played.size() << " bytes arrived";
    EXPECT_EQ(played.find(audible(blocks[2].substr(900 * frameBytes, 100 * frameBytes))), std::string::npos);
    for (u32 i = 0; i < 2; ++i)
        EXPECT_EQ(played.find(audible(blocks[i].substr(1000 * frameBytes, 100 * frameBytes))), std::string::npos);
    EXPECT_TRUE(f.takeBoxes().empty());
}

// A sound shown as raw bytes (8-bit stereo PCM) has a pane frame per byte: playback from the
// cursor starts at the sound frame that byte lies in, and the play cursor counts bytes again.
TEST(EditorPlayback, ARawSoundPlaysFromTheFrameUnderTheCursor) {
    PlainSwitches plain;
    EditorPage f;
    const std::string path = f.make("-r 44100 -c 2 -b 8", "synth 1 whitenoise vol 0.5");
    ASSERT_TRUE(f.open(path));
    ASSERT_FALSE(f.page->samplesPresent);
    ASSERT_EQ(f.page->pane->frameCount, f.page->dataLength);
    const std::string data = fileSamples(path);
    f.page->pane->setCursor(40001);
    clearDeviceOutput();
    ASSERT_TRUE(f.command(PlayStop));
    ASSERT_TRUE(f.page->playing);
    ASSERT_TRUE(pumpUntil([&] { return f.page->pane->cursor > 40001 + 4410; }));
    EXPECT_LE(f.page->pane->cursor, data.size());
    ASSERT_TRUE(pumpUntil([&] { return !f.page->player->isRunning(); }));
    const std::string played = devicePlayed(1);
    EXPECT_NE(played.find(audible(data.substr(40000), 1)), std::string::npos) << played.size() << " bytes arrived";
    EXPECT_EQ(played.find(audible(data.substr(39000, 1000), 1)), std::string::npos);
}

// PCM of 24 and 32 bits, in the plain and the extensible header, plays from the frame under a cursor
// in the middle: the device gets sox's 16-bit rendering of the file from that frame on and nothing
// of the frames before it.
TEST(EditorPlayback, WidePcmPlaysFromTheFrameUnderTheCursor) {
    struct Case {
        u32 bits;
        const char* type;
    };
    const Case cases[] = {{32, "wav"}, {32, "wavpcm"}, {24, "wavpcm"}, {24, "wav"}};
    const u64 frame = 8001;
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + c.type);
        PlainSwitches plain;
        EditorPage f;
        const std::string wide = f.dir.file("wide.wav"), narrow = f.dir.file("narrow.raw");
        // Noise below full scale: every sample needs its low bytes rounded.
        ASSERT_EQ(runSox("-r 44100 -c 2 -n -b " + std::to_string(c.bits) + " -e signed-integer -t " + c.type + " '" +
                         unixPath(wide) + "' synth 0.4 whitenoise vol 0.7"),
                  0);
        ASSERT_EQ(runSox("'" + unixPath(wide) + "' -b 16 -e signed-integer -t raw -D '" + unixPath(narrow) + "'"), 0);
        const std::string expected = readWholeFile(narrow);
        ASSERT_EQ(expected.size(), 17640u * frameBytes);

        ASSERT_TRUE(f.open(wide));
        f.takeBoxes();
        // A pane of raw bytes has a pane frame per byte: the cursor on a byte inside the frame.
        const u32 wideFrame = c.bits / 8 * 2;
        const u64 unit = f.page->pane->frameCount == 17640 ? 1 : wideFrame;
        ASSERT_EQ(f.page->pane->frameCount, 17640 * unit);
        f.page->pane->setCursor(frame * unit + unit / 2);
        clearDeviceOutput();
        ASSERT_TRUE(f.command(PlayStop));
        ASSERT_TRUE(f.page->playing);
        EXPECT_EQ(f.page->pane->positions.playStart, frame * unit + unit / 2);
        ASSERT_TRUE(pumpUntil([&] { return !f.page->player->isRunning(); }));
        const std::string played = devicePlayed();
        EXPECT_NE(played.find(audible(expected.substr(frame * frameBytes))), std::string::npos)
            << played.size() << " bytes arrived";
        const std::string before = expected.substr((frame - 100) * frameBytes, 100 * frameBytes);
        EXPECT_EQ(played.find(audible(before)), std::string::npos);
        EXPECT_TRUE(f.takeBoxes().empty());
    }();
}

// A sound the player cannot play (a WAVE of a format no installed codec converts) shows the
// player's error and nothing starts; floats and four 16-bit tracks play mixed to stereo.
TEST(EditorPlayback, PlayShowsWhyASoundCannotPlay) {
    struct Case {
        const char* what;
        const char* sox;  // "" for the WAVE of an unknown format
        bool plays;
    };
    const Case cases[] = {
        {"unknown format", "", false},
        {"float stereo", "-r 44100 -c 2 -b 32 -e floating-point", true},
        {"16-bit, four tracks", "-r 44100 -c 4 -b 16", true},
    };
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.what);
        PlainSwitches plain;
        EditorPage f;
        std::string path;
        if (*c.sox) {
            path = f.make(c.sox, "synth 0.2 whitenoise vol 0.5");
        } else {
            std::string fmt = pcmFmt(2, 44100, 16);
            fmt[0] = fmt[1] = 0x4A;
            f.dir.write("odd.wav", riffList("RIFF", "WAVE", chunk("fmt ", fmt) + chunk("data", noise(5, 8000))));
            path = f.dir.file("odd.wav");
        }
        ASSERT_TRUE(f.open(path));
        f.takeBoxes();
        recordedBoxes().clear();
        clearDeviceOutput();
        ASSERT_TRUE(f.command(PlayStop));
        EXPECT_EQ(f.page->playing, c.plays ? 1 : 0);
        std::string errors;
        for (const RecordedBox& b : recordedBoxes()) errors += b.text;
        if (!c.plays) {
            EXPECT_EQ(errors, std::string(mmText(MmText::NoCodec)) + ".");
            EXPECT_FALSE(f.page->player->isRunning());
            return;
        }
        EXPECT_EQ(errors, "");
        ASSERT_TRUE(pumpUntil([&] { return !f.page->player->isRunning(); }));
        // Noise: most bytes of the stereo mix are not zero.
        const std::string played = readWholeFile(deviceOutputPath());
        const u64 frames = f.page->dataLength / f.page->format.bytesPerFrame;
        EXPECT_GE(played.size(), frames * frameBytes);
        EXPECT_GE((size_t)std::count_if(played.begin(), played.end(), [](char b) { return b != 0; }), frames * 2u);
    }();
}
