// Play, record and an effect's preview as a user starts them in the main window, through the
// machine's wave devices (the test set-up writes what is played to a file and records a known
// tone): the played bytes read back from the device's file, the play cursor, and the recorded
// stretch in the sound and in the pane's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/amp_dialog.h"
#include "app/app_settings.h"
#include "app/program_texts.h"
#include "app/effect_dialogs.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/status_line.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/dialog.h"
#include "gui/layout/layout_cell.h"
#include "gui/kernel/modal_run.h"
#include "mm/mm_settings.h"
#include "mm/sound_player.h"
#include "tools/mixer_panel.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/device_input.h"
#include "tests/support/test_support.h"

namespace {

enum : u32 { PlayStop = 314, Record = 315, PlaySelection = 316 };
const u32 fb = 4;  // 16-bit stereo

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

// A mixer panel somewhere in the layout tree.
bool holdsMixerPanel(GLayoutCell* cell) {
    if (!cell) return false;
    if (dynamic_cast<GMixerPanel*>(cell)) return true;
    GLayoutItem* item = cell->asLayoutItem();
    for (int i = 0; item && i < item->childCount(); ++i)
        if (holdsMixerPanel(item->childAt(i))) return true;
    return false;
}

bool recordPanelShown = false;

std::vector<std::string>& boxes() {
    static std::vector<std::string> shown;
    return shown;
}
i32 recordBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    boxes().push_back(text);
    return (i32)d->defaultButton;
}

// The text of a field of the Editor's information strip.
std::string stripText(EditorWindow* page, u32 field) {
    auto* f = field < page->infoStrip->fields.count ? static_cast<StatusField*>(page->infoStrip->fields.data[field]) : nullptr;
    return f && f->text ? f->text : "";
}

// Whether a field of the Editor's state line holds the text.
bool stateSays(EditorWindow* page, const char* text) {
    for (u32 i = 0; i < page->statusLine->fields.count; ++i) {
        auto* f = static_cast<StatusField*>(page->statusLine->fields.data[i]);
        if (f && f->text && std::string(f->text) == text) return true;
    }
    return false;
}

std::string storeBytes(EditorWindow* page) {
    return storeSamples(page->store);
}

// Questions answered No, every box recorded.
i32 answerNo(const MessageBoxDescription* d, GWindow*, const char* text) {
    boxes().push_back(text);
    return d == &mbQuestion ? IDNO : (i32)d->defaultButton;
}

// "" when what the device played of a stereo 44100 Hz tone made at the level holds about the
// seconds of it, its left track rising through a quarter of the level hz times a second and peaking
// near the level; else what differs. Silent frames (a device left waiting) are not counted.
std::string toneFault(const std::string& played, u32 hz, double seconds, double level) {
    const i32 edge = (i32)(level * 32767 / 4);
    u32 frames = 0, rises = 0;
    i32 peak = 0, side = 0;
    for (size_t i = 0; i + 4 <= played.size(); i += 4) {
        const i16 left = sampleAt(played, i / 2), right = sampleAt(played, i / 2 + 1);
        if (!left && !right) continue;
        ++frames;
        peak = std::max(peak, std::abs((i32)left));
        if (left > edge && side < 0) ++rises;
        if (left > edge) side = 1;
        else if (left < -edge) side = -1;
    }
    // A decoder adds some frames of its delay and padding, nearly silent.
    if (frames < seconds * 44100 * 0.95 || frames > seconds * 44100 * 1.1) return "frames " + std::to_string(frames);
    if (std::abs((double)rises - hz * seconds) > 2) return "rises " + std::to_string(rises);
    if (std::abs(peak - level * 32767) > level * 32767 * 0.08) return "peak " + std::to_string(peak);
    return "";
}

// RecordDialog is answered with OK as it opens; the recording then ends by its length.
void CALLBACK acceptRecordDialog(HWND, UINT, UINT_PTR, DWORD) {
    GDialog* d = pendingModalDialog();
    if (!d || !d->hwnd || std::string(d->className()) != "RecordDialog") return;
    recordPanelShown = holdsMixerPanel(d->content ? d->content->asLayoutCell() : nullptr);
    saveWindowShot(d->hwnd, "record_dialog.bmp");
    PostMessageA(d->hwnd, WM_COMMAND, IDOK, 0);
}

// The play entry without fades (the bytes arrive as they are); the settings put back at the end.
struct TransportScope {
    DeviceSettings& entry = multimediaSettings().sound.play;
    const u32 switches = entry.choiceFlags;
    const AppSettings settings = appSettings;
    TransportScope() { entry.choiceFlags = 0; }
    ~TransportScope() {
        entry.choiceFlags = switches;
        appSettings = settings;
    }
};

}  // namespace

class EditorTransportTest : public MainWindowTest {
protected:
    // A stereo tone of the length made by sox, opened in the Editor tab of a new main window with
    // its peaks read; null when any step failed.
    EditorWindow* openTone(const char* seconds) {
        const std::string in = dir.file("tone.wav");
        if (runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(in) + "\" synth " + seconds + " sine 440 vol 0.8") != 0)
            return nullptr;
        samples = fileSamples(in);
        w = make(KindWelcome);
        auto* page = w ? static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, in.c_str())) : nullptr;
        if (!page || !pumpUntil([&] { return peaksReady(page->pane); })) return nullptr;
        return page;
    }

    TransportScope scope;
    TempDir dir;
    std::string samples;
    ProgramWindow* w = nullptr;
};

TEST_F(EditorTransportTest, PlayAndRecordFromTheMainWindow) {
    // Six seconds of play: the cursor is seen on its way even when a busy machine holds the loop a while.
    EditorWindow* page = openTone("8");
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    const u64 from = 4410, to = from + 6 * 44100;
    pane->setSelection(from, to);
    pane->setCursor(from);
    DeleteFileA(deviceOutputPath().c_str());

    // Playing: the cursor runs ahead of the selection's start and is drawn where it is.
    command(w, PlaySelection);
    ASSERT_TRUE(page->playing);
    ASSERT_TRUE(pumpUntil([&] { return pane->cursor > from + 11025; }));
    // The same pane (the level window now shows under it) with the line taken back to the start.
    const i64 x = pane->pixelOfFrame(pane->cursor);
    const std::string playing = windowPixels(pane->hwnd);
    pane->setCursor(from);
    const std::string without = windowPixels(pane->hwnd);
    RECT client;
    GetClientRect(pane->hwnd, &client);
    // The line is a pair of columns beside the cursor's pixel across the plot.
    for (i64 side : {x - 1, x + 1})
        EXPECT_GT(columnDifferences(without, playing, pane->hwnd, side), (u32)client.bottom / 2) << "cursor at " << x;
    saveWindowShot(w->hwnd, "main_window_playing.bmp");
    ASSERT_TRUE(pumpUntil([&] { return !page->playing; }));
    EXPECT_EQ(pane->drawMode, (u32)WaveNoDraw);
    const std::string played = audible(readWholeFile(deviceOutputPath()));
    EXPECT_NE(played.find(audible(samples.substr(from * fb, (to - from) * fb))), std::string::npos) << played.size();

    // Recording half a second of the device's tone over the sound's at the cursor.
    RecordSettings& r = appSettings.Editor.Record;
    r.writeMode = 2;
    r.positionMode = 0;
    r.begin.mode = 0;
    r.end.mode = 1;
    r.end.delay = {22050, 44100};
    pane->setSelection(0, 0);
    pane->setCursor(22050);
    pumpUntil([] { return false; }, 200);
    const std::string toneShown = windowPixels(pane->hwnd);
    UINT_PTR answer = SetTimer(nullptr, 0, 20, acceptRecordDialog);
    command(w, Record);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo(); }));
    KillTimer(nullptr, answer);
    EXPECT_TRUE(recordPanelShown);
    EXPECT_EQ(pane->selStart, 22050u);
    EXPECT_EQ(pane->selEnd, 44100u);
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(pane); }));
    saveWindowShot(w->hwnd, "main_window_recorded.bmp");
    pane->setSelection(0, 0);
    pane->setCursor(22050);
    pumpUntil([] { return false; }, 300);
    // The recorded stretch holds the device's tone and draws otherwise than the sound's did; the
    // sound before it is as it was.
    EXPECT_EQ("", recordedToneFault(storeBytes(page).substr(22050 * fb, 22050 * fb)));
    const std::string recordedShown = windowPixels(pane->hwnd);
    const i64 middle = pane->pixelOfFrame(33075), before = pane->pixelOfFrame(11025);
    EXPECT_GT(columnDifferences(toneShown, recordedShown, pane->hwnd, middle), 4u);
    EXPECT_EQ(columnDifferences(toneShown, recordedShown, pane->hwnd, before), 0u);
}

// AMPLIFY's Preview as a user presses it in the main window: the trial heard through the device and
// taken back before the dialog shows again, then OK records the one edit.
TEST_F(EditorTransportTest, AmplifyPreviewedFromTheMainWindow) {
    appSettings.Editor.ampData_mul = levelFactor(0.5);
    EditorWindow* page = openTone("1");
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    const u64 from = 4410, to = 17640;
    pane->setSelection(from, to);
    DeleteFileA(deviceOutputPath().c_str());

    int run = 0;
    std::string between;
    bool historyBetween = true;
    ModalScript script(TypeAmpDialog, {[&](GDialog& d) {
        if (++run == 2) {
            between = storeBytes(page);
            historyBetween = page->history.canUndo();
        }
        ModalScript::click(d, run == 1 ? 4 : IDOK);
    }});
    PostMessageA(w->hwnd, WM_COMMAND, EditorAmplify, 0);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo(); }));
    EXPECT_EQ(run, 2);
    EXPECT_TRUE(between == samples);
    EXPECT_FALSE(historyBetween);
    // The sound holds the range halved, and that is what played.
    const std::string now = storeBytes(page);
    ASSERT_EQ(now.size(), samples.size());
    for (size_t i = from * fb / 2; i < to * fb / 2; ++i)
        ASSERT_LE(std::abs(sampleAt(now, i) - sampleAt(samples, i) / 2), 1) << i;
    const std::string played = audible(readWholeFile(deviceOutputPath()));
    EXPECT_NE(played.find(audible(now.substr(from * fb, (to - from) * fb))), std::string::npos) << played.size();
}

// ECHO previewed from the main window: the trial is the edit OK then makes, it is what played, and
// it is taken back before the dialog shows again.
TEST_F(EditorTransportTest, EchoPreviewedFromTheMainWindow) {
    EditorWindow* page = openTone("1");
    ASSERT_NE(nullptr, page);
    const u64 from = 2205, to = 30870;
    page->pane->setSelection(from, to);
    DeleteFileA(deviceOutputPath().c_str());

    int run = 0;
    std::string between, played;
    bool historyBetween = true;
    ModalScript script(TypeEchoDialog, {[&](GDialog& d) {
        if (++run == 2) {
            between = storeBytes(page);
            historyBetween = page->history.canUndo();
            played = audible(readWholeFile(deviceOutputPath()));
        }
        ModalScript::click(d, run == 1 ? 4 : IDOK);
    }});
    PostMessageA(w->hwnd, WM_COMMAND, 503, 0);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->running(); }));
    EXPECT_EQ(run, 2);
    EXPECT_TRUE(between == samples);
    EXPECT_FALSE(historyBetween);
    const std::string now = storeBytes(page);
    ASSERT_EQ(now.size(), samples.size());
    EXPECT_TRUE(now != samples);
    EXPECT_TRUE(now.substr(0, from * fb) == samples.substr(0, from * fb));
    EXPECT_NE(played.find(audible(now.substr(from * fb, (to - from) * fb))), std::string::npos) << played.size();
}

// A 24-bit stereo sound at 8000 Hz, shown as raw bytes: the information strip counts its bytes in
// frames of six, and Play Selection takes the whole frames that the selection touches, so a
// selection inside one frame plays that frame instead of saying there is none; a compressed sound
// the same in its blocks.
TEST_F(EditorTransportTest, ARawSoundCountsAndPlaysWholeFrames) {
    const std::string wide = dir.file("wide.wav"), narrow = dir.file("narrow.raw");
    ASSERT_EQ(runSox("-r 8000 -c 2 -n -b 24 -e signed-integer '" + unixPath(wide) + "' synth 1 whitenoise vol 0.7"), 0);
    ASSERT_EQ(runSox("'" + unixPath(wide) + "' -b 16 -e signed-integer -t raw -D '" + unixPath(narrow) + "'"), 0);
    const std::string expected = readWholeFile(narrow);
    w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, wide.c_str()));
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    ASSERT_EQ(pane->dataKind, (u32)WaveRawBytes);
    ASSERT_EQ(pane->frameCount, 48000u);
    setMessageBoxSink(recordBox);
    boxes().clear();

    // Half a second in, on the fourth byte of its frame; a selection from the last byte of frame
    // 100 to the second byte of frame 200 covers 101 frames, 606 bytes.
    pane->setCursor(4000 * 6 + 3);
    pane->setSelection(100 * 6 + 5, 200 * 6 + 1);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(stripText(page, 1), "Cursor 0.500");
    EXPECT_EQ(stripText(page, 2), "Selection 0.012, 606");
    // The state line says how the sound is shown, true of PCM as of a compressed sound.
    EXPECT_TRUE(stateSays(page, "Shown as raw bytes"));

    // Two frames touched: both play, and nothing of the frames beside them.
    const u64 first = 3000, last = 3400;
    pane->setSelection(first * 6 + 5, last * 6 + 1);
    DeleteFileA(deviceOutputPath().c_str());
    command(w, PlaySelection);
    ASSERT_TRUE(page->playing);
    ASSERT_TRUE(pumpUntil([&] { return !page->playing; }));
    std::string played = audible(readWholeFile(deviceOutputPath()));
    EXPECT_NE(played.find(audible(expected.substr(first * fb, (last + 1 - first) * fb))), std::string::npos)
        << played.size();
    EXPECT_EQ(played.find(audible(expected.substr((first - 1) * fb, 2 * fb))), std::string::npos);
    EXPECT_EQ(played.find(audible(expected.substr(last * fb, 2 * fb))), std::string::npos);

    // Inside one frame: that frame plays.
    pane->setSelection(first * 6 + 1, first * 6 + 4);
    DeleteFileA(deviceOutputPath().c_str());
    command(w, PlaySelection);
    EXPECT_TRUE(page->playing);
    ASSERT_TRUE(pumpUntil([&] { return !page->playing; }));
    played = audible(readWholeFile(deviceOutputPath()));
    EXPECT_EQ(played, audible(expected.substr(first * fb, fb)));

    // A compressed sound (IMA ADPCM, stereo blocks of 512 bytes, 505 frames, 8111 bytes a second)
    // counts whole blocks, and a selection inside one block plays that block.
    const std::string packed = dir.file("packed.wav"), unpacked = dir.file("unpacked.raw");
    ASSERT_EQ(runSox("-r 8000 -c 2 -n -e ima-adpcm '" + unixPath(packed) + "' synth 1 whitenoise vol 0.7"), 0);
    ASSERT_EQ(runSox("'" + unixPath(packed) + "' -b 16 -e signed-integer -t raw '" + unixPath(unpacked) + "'"), 0);
    const std::string decoded = readWholeFile(unpacked);
    // Shown as it is: no offer to decompress it.
    appSettings.Editor.convertAuto = 0;
    auto* ima = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, packed.c_str()));
    ASSERT_NE(nullptr, ima);
    ASSERT_EQ(ima->pane->dataKind, (u32)WaveRawBytes);
    ASSERT_EQ(ima->store.frameSize, 512u);
    const u64 block = 3, blockFrames = 505;
    ima->pane->setCursor(8 * 512 + 100);
    ima->pane->setSelection(block * 512 + 10, block * 512 + 300);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(stripText(ima, 1), "Cursor 0.504");
    EXPECT_EQ(stripText(ima, 2), "Selection 0.063, 512");
    EXPECT_TRUE(stateSays(ima, "Shown as raw bytes"));
    DeleteFileA(deviceOutputPath().c_str());
    command(w, PlaySelection);
    EXPECT_TRUE(ima->playing);
    ASSERT_TRUE(pumpUntil([&] { return !ima->playing; }));
    played = audible(readWholeFile(deviceOutputPath()));
    EXPECT_EQ(played, audible(decoded.substr(block * blockFrames * fb, blockFrames * fb))) << played.size();
    setMessageBoxSink(nullptr);
    const std::string none = ravoText(RavoText::EditorNoSelection);
    EXPECT_EQ(std::find(boxes().begin(), boxes().end(), none), boxes().end());
}

// A bare MP3 made by lame and a bare Ogg Vorbis made by oggenc open in the Editor as the analyzer
// reads them: shown as raw bytes under their format's name, offered a decompression by the system's
// codecs that play them (declined here), and played whole through those codecs.
TEST_F(EditorTransportTest, BareMp3AndOggOpenShownAndPlayed) {
    const std::string wave = dir.file("tone.wav"), mp3 = dir.file("tone.mp3"), ogg = dir.file("tone.ogg");
    ASSERT_EQ(runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(wave) + "\" synth 1 sine 440 vol 0.8"), 0);
    ASSERT_EQ(runUnixTool("lame --quiet -b 128 \"" + unixPath(wave) + "\" \"" + unixPath(mp3) + "\""), 0);
    ASSERT_EQ(runUnixTool("oggenc -Q -o \"" + unixPath(ogg) + "\" \"" + unixPath(wave) + "\""), 0);
    appSettings.Editor.convertAuto = 1;
    appSettings.Editor.convertWarning = 1;
    w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    setMessageBoxSink(answerNo);
    struct Case {
        const std::string& path;
        const char* format;
        const char* shot;
    } cases[] = {{mp3, "MP3", "main_window_mp3.bmp"}, {ogg, "Ogg", "main_window_ogg.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        boxes().clear();
        auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, c.path.c_str()));
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(page->hasDocument);
        // The offer, declined.
        ASSERT_TRUE(pumpUntil([&] { return boxes().size() >= 1; })) << boxes().size();
        EXPECT_EQ(boxes()[0], ravoText(RavoText::EditorOfferDecompress));
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(boxes().size(), 1u);

        // Shown as the bytes of its stream, the whole file, under the format's name.
        EXPECT_EQ(page->pane->dataKind, (u32)WaveRawBytes);
        EXPECT_EQ(page->dataLength, (u64)readWholeFile(c.path).size());
        EXPECT_FALSE(page->samplesPresent);
        pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(stateSays(page, ravoText(RavoText::EditorStatusNoSamples)));
        EXPECT_EQ(stripText(page, 0).rfind(c.format, 0), 0u) << stripText(page, 0);
        saveWindowShot(w->hwnd, c.shot);

        // Played from its start to its end: the tone.
        DeleteFileA(deviceOutputPath().c_str());
        command(w, PlayStop);
        ASSERT_TRUE(page->playing);
        ASSERT_TRUE(pumpUntil([&] { return !page->playing; }));
        EXPECT_EQ("", toneFault(readWholeFile(deviceOutputPath()), 440, 1.0, 0.8));
        EXPECT_EQ(boxes().size(), 1u);
    }
    setMessageBoxSink(nullptr);
}
