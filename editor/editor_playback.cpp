// The Editor's transport: playing from the cursor or the selection, pause, stop, rewind and seek,
// the 100 ms play-cursor timer and the loop switch.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/program_texts.h"
#include "core/error.h"
#include "core/exceptions.h"
#include "editor/editor_window.h"
#include "editor/sound_blocks.h"
#include "editor/wave_pane.h"
#include "gui/frame/progress_line.h"
#include "gui/kernel/message_boxes.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/action_table.h"
#include "mm/mm_settings.h"
#include "mm/mm_texts.h"
#include "mm/playback_level_window.h"
#include "mm/sound_file.h"
#include "mm/sound_player.h"

namespace {

enum : u32 {
    CommandStop = 313,
    CommandPlayStop = 314,
    CommandRecord = 315,
    CommandPlaySelection = 316,
    CommandPauseResume = 327,
    CommandRewind = 611,
    CommandPlayLoop = 612,
};

// A reference into the settings, so a switch flipped through it is seen by the player and the
// level window, which hold the same entry's address.
DeviceSettings& playEntry() { return multimediaSettings().sound.play; }

// Notifies only on a change, so a repeated call does nothing; a null level is allowed.
void setLevelShown(PlaybackLevelWindow* level, bool on) {
    if (!level) return;
    bool shown = GProgressLinePlacer::included(level);
    if (shown != on) level->notify(on ? LayoutInclude : LayoutExclude);
}

}  // namespace

void EditorWindow::setUpPlayback() {
    player = createSoundPlayer(&playEntry(), multimediaSettings().sound.player);
    player->ownSink.window = window;
    // The loop switch of the entry is followed.
    player->setStateBits(playerRepeat, 0);
    GLayoutBuilder builder(window);
    builder.current = progressLine;
    levelWindow = PlaybackLevelWindow::create(builder, &playEntry(), ravoText(RavoText::PlayLevelCaption),
                                              ravoText(RavoText::PlayLevelUnit));
    setLevelShown(levelWindow, false);
}

// The timer and the playing flag go before the player, because onTimer uses the player unchecked
// while the flag is set.
void EditorWindow::tearDownPlayback() {
    removeTimer(&playTimer);
    playing = 0;
    delete player;
    player = nullptr;
}

// Asks the worker itself. The playing flag can stay set a little longer, until the next timer tick
// finds the worker ended.
bool EditorWindow::playerActive() const { return player && player->isRunning(); }

// Acts as a toggle: while something plays, either play command only stops it. The range is in
// bytes from the start of the sound's data, not of the file.
void EditorWindow::play(bool selectionOnly) {
    if (playing) {
        stopPlayback(true, true);
        return;
    }
    try {
        u64 from, to;
        if (selectionOnly) {
            from = playBytesAt(pane->selStart);
            to = playBytesAt(pane->selEnd, true);
            if (from >= to) {
                showMessageBox(&mbError, window, ravoText(RavoText::EditorNoSelection));
                relayoutViews();
                return;
            }
            // Kept for rewindPlayback, which puts the cursor back here.
            pane->positions.playStart = (u32)pane->selStart;
        } else {
            from = playBytesAt(pane->cursor);
            to = dataLength;
            pane->positions.playStart = (u32)pane->cursor;
        }
        bool started = false;
        // With the cursor at the end the range is empty: nothing starts and the page stays
        // stopped.
        if (from < to) {
            if (samplesPresent) {
                SoundFormatBlock block;
                if (buildFormatBlock(&block, &format, window))
                    started = player->playRange(window, &store, block.format(), from, to);
            } else {
                started = playFileRange(from, to);
            }
        }
        // A start that failed, or a worker already finished, leaves the page in its stopped state
        // with no timer to remove.
        if (started && player->isRunning()) {
            pane->setDrawMode(WavePlayback);
            playing = 1;
            addTimer(&playTimer, 100, this, nullptr);
            setLevelShown(levelWindow, true);
        }
    } catch (const GException&) {
    }
    // Comes after the playing flag is set, since setRect gives the progress line its height only
    // while that flag or a running progress asks for it.
    relayoutViews();
}

// At least 1 in both cases, as onTimer divides by it.
u32 EditorWindow::paneUnitBytes() const {
    // A sound shown as raw bytes has a pane frame per byte.
    return pane->dataKind == WaveSamples ? std::max<u32>(format.bytesPerFrame, 1) : 1;
}

// Raw positions are moved to whole store frames, down for a start and up for an end. With 4-byte
// frames, position 5 gives 4, or 8 with up; position 8 gives 8 both ways. Sample positions are
// whole frames already, so up has no effect on them.
u64 EditorWindow::playBytesAt(u64 position, bool up) const {
    const u64 bytes = position * paneUnitBytes();
    if (pane->dataKind == WaveSamples) return bytes;
    const u64 frame = std::max<u32>(store.frameSize, 1);
    const u64 down = bytes - bytes % frame;
    // The limit matters for a cut last frame: with 10 bytes of data and 4-byte frames, position 9
    // rounds up to 10, not 12.
    return up && down < bytes ? std::min<u64>(down + frame, dataLength) : down;
}

// Plays a sound that is not held as editable samples, from the document's file. The layout is read
// anew, because the page keeps only the names of the blocks.
bool EditorWindow::playFileRange(u64 from, u64 to) {
    const char* path = documentPath();
    if (!path) return false;
    GFile file(&player->ownSink);
    if (!fileOpen(file, path, FileMode::Read)) return false;
    SoundFileLayout layout;
    std::vector<SoundCandidate> candidates;
    // An unreadable layout leaves the list empty, which the size test below turns into the
    // reported error.
    if (readSoundFileLayout(file, &layout)) collectSoundCandidates(layout, candidates);
    // The block shown, not the file's first sound.
    const size_t at = currentBlock > 0 ? (size_t)currentBlock : 0;
    if (at >= candidates.size() || !candidates[at].parts.dataFound || !candidates[at].parts.format) {
        reportMessage(&player->ownSink, mmText(MmText::NoSoundStream), 0);
        return false;
    }
    const SoundCandidate& c = candidates[at];
    return player->openStream(window, file, c.parts.format, c.dataOffset, c.parts.dataSize, (i64)from, (i64)to);
}

// Stops the worker even when the page's flag is already clear; the page's own state is undone only
// once. Callers passing redraw as false lay out the views themselves after changing the sound.
void EditorWindow::stopPlayback(bool redraw, bool wait) {
    // The player has no stop without waiting: the worker ends within a buffer either way.
    (void)wait;
    // The worker may be reading the store, so it has to end before a caller rebinds or clears that
    // store.
    if (player) player->stopAndWait(false);
    if (!playing) return;
    removeTimer(&playTimer);
    // Cleared before the relayout below, which would otherwise still reserve the height of the
    // progress line.
    playing = 0;
    pane->setDrawMode(WaveNoDraw);
    if (redraw) {
        setLevelShown(levelWindow, false);
        relayoutViews();
    }
}

// The playing flag stays set through a pause, so Stop and seeking remain available.
void EditorWindow::pauseResume() {
    if (!playerActive()) return;
    if (player->stateBits() & playerPaused)
        player->resume();
    else
        player->pause();
    relayoutViews();
}

// Stopping comes first, so that no later tick moves the cursor away from the start again. It also
// works when nothing plays.
void EditorWindow::rewindPlayback() {
    stopPlayback(true, false);
    pane->setCursor(pane->positions.playStart);
}

void EditorWindow::seekPlayback(u64 frame) {
    if (!playing || !playerActive()) return;
    player->seek(playBytesAt(frame));
}

// Each tick redraws the views, moves the cursor and notices the end of the sound, in that order.
void EditorWindow::onTimer(TimerRecord* t) {
    if (t != &playTimer || !playing) return;
    updateViews();
    // While paused the cursor is left where it is.
    if (!(player->stateBits() & playerPaused) && player->isRunning()) {
        // The player counts bytes and the pane its own units: with 4-byte frames, byte 4000 is
        // frame 1000.
        pane->setCursor((u64)((i64)player->queuedPosition() / (i64)paneUnitBytes()));
    }
    // A sound that runs out by itself is noticed here, and this stop brings the page back to its
    // idle state.
    if (!player->isRunning()) stopPlayback(true, false);
}

bool EditorWindow::playbackNotify(GControlNotification* notification) {
    // Source and code are checked before the cast, since they decide what the value points to.
    if (notification->source == pane && notification->code == WavePanePlayPick && notification->value) {
        seekPlayback(reinterpret_cast<WavePaneNotice*>(notification->value)->frame);
        return true;
    }
    return false;
}

// Answers 0 for enabled, 1 for disabled and 2 for a command that is not the transport's, which
// commandState then offers to the other handlers.
i32 EditorWindow::playbackCommandState(u32 id) {
    switch (id) {
    case WavePanePlayPick:
    case CommandStop:
    case CommandPauseResume:
        return playing ? 0 : 1;
    case CommandPlayStop:
    case CommandPlaySelection:
        // A background edit holds the store.
        return hasDocument && !busy() ? 0 : 1;
    case CommandRecord:
        // Playing does not disable recording; playbackCommand deals with that case.
        return samplesPresent && !busy() && !running() ? 0 : 1;
    case CommandRewind:
    case CommandPlayLoop:
        return 0;
    }
    return 2;
}

i32 EditorWindow::playbackCommandChecked(u32 id) {
    switch (id) {
    case CommandPlayStop:
        return playing ? 1 : 0;
    case CommandPauseResume:
        // The flag is tested first because the player may be null when nothing plays.
        return playing && (player->stateBits() & playerPaused) ? 1 : 0;
    case CommandPlayLoop:
        return (playEntry().switches() & DeviceSwitch::Loop) ? 1 : 0;
    }
    return 2;
}

// A disabled transport command is still reported as taken, so that dispatchCommand does not pass
// it on; false means that it belongs elsewhere.
bool EditorWindow::playbackCommand(u32 id) {
    if (playbackCommandState(id) == 2) return false;
    if (playbackCommandState(id) != 0) return true;
    switch (id) {
    case CommandStop:
        stopPlayback(true, true);
        return true;
    case CommandPlayStop:
        play(false);
        return true;
    case CommandPlaySelection:
        play(true);
        return true;
    case CommandPauseResume:
        pauseResume();
        return true;
    case CommandRewind:
        rewindPlayback();
        return true;
    case CommandPlayLoop:
        playEntry().choiceFlags ^= DeviceSwitch::Loop;
        // Sent after the flip, so that listeners read the new switch.
        playEntry().notifyListeners(nullptr, DeviceChange::Switches);
        return true;
    case CommandRecord:
        // During playback this only stops the sound; no recording follows from the same call.
        if (playing)
            stopPlayback(true, false);
        else
            recordFragment();
        return true;
    }
    return false;
}
