// The lengths the Editor shows of MP3 and Ogg Vorbis files opened in the main window, against what
// their encoders made: the information strip's length and bit rate, the cursor and selection
// times, and the duration of each sound in the dialog that offers a file's sounds.
#include <windows.h>
#include <mmreg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "core/format.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/status_line.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/frame/file_placer.h"
#include "gui/views/box.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {

enum : u32 { SelectAll = 322, SelectPrevious = 317 };

std::string stripText(EditorWindow* page, u32 field) {
    auto* f = field < page->infoStrip->fields.count ? static_cast<StatusField*>(page->infoStrip->fields.data[field])
                                                    : nullptr;
    return f && f->text ? f->text : "";
}

std::string timeText(u64 frames, u32 rate) {
    char buffer[64];
    formatTime(buffer, sizeof buffer, frames * 1000 / rate);
    return buffer;
}

// The seconds of a time text of under a minute.
f64 secondsOf(const std::string& text) { return std::atof(text.c_str()); }

// The bit rate the strip names, in kbit/s; -1 when it names none.
f64 namedBitRate(const std::string& text) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("; ([0-9.e+]+) kbit/s")) ? std::atof(m[1].str().c_str()) : -1;
}

std::string previewText(GDialog& d) { return static_cast<GSelectDialog&>(d).previewLabel->text.c_str(); }

// The Editor's offers switched off, the settings put back at the end.
struct NoOffers {
    const AppSettings settings = appSettings;
    NoOffers() { appSettings.Editor.convertAuto = appSettings.Editor.extractAuto = 0; }
    ~NoOffers() { appSettings = settings; }
};

}  // namespace

class EditorStreamLengthTest : public MainWindowTest {
protected:
    // A tone of the seconds made by sox into a WAVE of the folder.
    std::string tone(const std::string& name, const std::string& shape, const char* seconds) {
        const std::string path = dir.file(name);
        EXPECT_EQ(makeSoxTone(path, shape, seconds), 0);
        return path;
    }
    EditorWindow* open(const std::string& path) {
        if (!w) w = make(KindWelcome);
        return w ? static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str())) : nullptr;
    }

    NoOffers offers;
    TempDir dir;
    ProgramWindow* w = nullptr;
};

// MP3s of constant and variable rate, mono and MPEG-2 at 22050 Hz, and Ogg Vorbis files mono and
// stereo, each in a tab of its own: the strip's length is the encoder's (lame's frames, the Ogg's
// input to the sample), its bit rate the stream's (the mean of a VBR stream, the nominal one of
// Vorbis); a selection of everything takes that length, and the cursor halfway and at the end the
// part of it before the cursor's bytes.
TEST_F(EditorStreamLengthTest, TheStripShowsTheEncodersLengthAndBitRate) {
    struct Case {
        const char* what;
        const char* shape;
        const char* lameOptions;  // null: Ogg Vorbis by oggenc
        u32 rate, samplesPerFrame;
        f64 kbits;  // 0: the stream's mean
    } cases[] = {
        {"CBR MP3", "-r 44100 -c 2", "-b 128", 44100, 1152, 128},
        {"VBR MP3", "-r 44100 -c 2", "-V 2", 44100, 1152, 0},
        {"mono MP3", "-r 44100 -c 1", "-b 64", 44100, 1152, 64},
        {"MPEG-2 MP3 at 22050 Hz", "-r 22050 -c 1", "", 22050, 576, 32},
        {"mono Ogg", "-r 22050 -c 1", nullptr, 22050, 1, 0},
        {"stereo Ogg", "-r 44100 -c 2", nullptr, 44100, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wave = tone("in" + std::to_string(n) + ".wav", c.shape, "10");
        const std::string file = dir.file("sound" + std::to_string(n++) + (c.lameOptions ? ".mp3" : ".ogg"));
        u64 frames = 10 * (u64)c.rate;
        f64 kbits = c.kbits;
        if (c.lameOptions) {
            frames = runLame(c.lameOptions, wave, file) * c.samplesPerFrame;
            ASSERT_GT(frames, 0u);
        } else {
            ASSERT_EQ(runUnixTool("oggenc -Q -o " + soxPath(file) + " " + soxPath(wave)), 0);
            u32 nominal;
            memcpy(&nominal, readWholeFile(file).data() + 28 + 20, 4);
            kbits = nominal / 1000.0;
        }
        const std::string length = timeText(frames, c.rate);
        EditorWindow* page = open(file);
        ASSERT_NE(nullptr, page);
        ASSERT_EQ(page->pane->dataKind, (u32)WaveRawBytes);
        const u64 bytes = page->dataLength;
        ASSERT_EQ(bytes, readWholeFile(file).size());

        const std::string sound = stripText(page, 0);
        EXPECT_EQ(sound.substr(sound.rfind(", ") + 2), length) << sound;
        const bool mean = !kbits;
        if (mean) kbits = std::round(bytes * 8.0 * c.rate / frames / 1000.0);
        EXPECT_NEAR(namedBitRate(sound), kbits, mean ? 1.0 : 0.0) << sound;

        command(w, SelectAll);
        EXPECT_EQ(stripText(page, 2).rfind("Selection " + length + ", ", 0), 0u) << stripText(page, 2);
        // A cursor in the raw bytes stands at the start of its block.
        const u64 block = std::max<u64>(page->store.frameSize, 1);
        for (const u64 at : {bytes / 2, bytes}) {
            page->pane->setCursor(at);
            pumpUntil([] { return false; }, 20);
            const std::string cursor = stripText(page, 1);
            EXPECT_NEAR(secondsOf(cursor.substr(7)), secondsOf(length) * (at - at % block) / bytes, 0.0015) << cursor;
        }
    }
}

// Streams their encoders did not make whole, each in a tab of its own: a stray header of another
// rate in front of an MP3 and two MP3s joined end to end show lame's length (the joined ones their
// bit rate); an Ogg whose identification rate is beyond any sound's and names no bit rate shows
// none, and one whose last granule position is damaged the length that position gives, in hours.
TEST_F(EditorStreamLengthTest, StrayJoinedAndDamagedStreamsShowTheirOwnFigures) {
    const std::string wave = tone("in.wav", "-r 44100 -c 2", "10"), mp3 = dir.file("one.mp3");
    const u64 lameFrames = runLame("-b 128", wave, mp3);
    ASSERT_GT(lameFrames, 0u);
    const std::string one = readWholeFile(mp3);
    const std::string ogg = dir.file("one.ogg");
    ASSERT_EQ(runUnixTool("oggenc -Q -o " + soxPath(ogg) + " " + soxPath(wave)), 0);
    const std::string vorbis = readWholeFile(ogg);
    // The rate and nominal bit rate of the identification header, the granule of the last page.
    auto damaged = [&](u32 rate, u64 lastGranule) {
        std::string bytes = vorbis;
        memcpy(&bytes[28 + 12], &rate, 4);
        memset(&bytes[28 + 20], 0, 4);
        size_t last = 0;
        for (size_t at = 0; (at = bytes.find("OggS", at)) != std::string::npos; ++at) last = at;
        if (lastGranule) memcpy(&bytes[last + 6], &lastGranule, 8);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* extension;
        std::string length;
        f64 kbits;  // -1: none named; 0: not checked
    } cases[] = {
        {"a stray header in front", std::string("\xFF\xFB\x94\x00", 4) + std::string(380, '\0') + one, ".mp3",
         timeText(lameFrames * 1152, 44100), 0},
        {"two MP3s joined", one + one, ".mp3", timeText(2 * lameFrames * 1152, 44100), 128},
        {"an Ogg rate out of range", damaged(0xFFFFFFFFu, 0), ".ogg", "0.000", -1},
        {"a damaged last granule", damaged(44100, ~0ull - 1), ".ogg", "116192643447:24:07.428", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "damaged" + std::to_string(n++) + c.extension;
        dir.write(name, c.bytes);
        EditorWindow* page = open(dir.file(name));
        ASSERT_NE(nullptr, page);
        const std::string sound = stripText(page, 0);
        EXPECT_EQ(sound.substr(sound.rfind(", ") + 2), c.length) << sound;
        if (c.kbits) {
            EXPECT_EQ(namedBitRate(sound), c.kbits) << sound;
        }
    }
}

// A chained Ogg of a 10 s mono link and a 4 s stereo one: the dialog that offers the links gives
// each its own duration; the chosen one and the one chosen next show theirs.
TEST_F(EditorStreamLengthTest, EachLinkOfAChainedOggShowsItsOwnLength) {
    std::string chain;
    const struct {
        const char* shape;
        const char* seconds;
    } links[] = {{"-r 22050 -c 1", "10"}, {"-r 44100 -c 2", "4"}};
    for (const auto& link : links) {
        const std::string wave = tone("in.wav", link.shape, link.seconds), ogg = dir.file("link.ogg");
        ASSERT_EQ(runUnixTool("oggenc -Q -o " + soxPath(ogg) + " " + soxPath(wave)), 0);
        chain += readWholeFile(ogg);
    }
    dir.write("chain.ogg", chain);
    std::vector<std::string> previews;
    ModalScript choice(TypeSelectDialog, {
        [&](GDialog& d) {
            previews.push_back(previewText(d));
            HWND list = static_cast<GSelectDialog&>(d).list->hwnd;
            PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageA(list, WM_KEYUP, VK_DOWN, 0xC0000000);
        },
        [&](GDialog& d) {
            previews.push_back(previewText(d));
            ModalScript::post(d, 1);
        },
    });
    EditorWindow* page = open(dir.file("chain.ogg"));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1, choice.runs);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_NE(previews[0].find("Duration: 0 min 10.000 s"), std::string::npos) << previews[0];
    EXPECT_NE(previews[1].find("Duration: 0 min 4.000 s"), std::string::npos) << previews[1];
    ASSERT_EQ(page->currentBlock, 1);
    std::string sound = stripText(page, 0);
    EXPECT_EQ(sound.substr(sound.rfind(", ") + 2), "4.000") << sound;

    command(w, SelectPrevious);
    ASSERT_EQ(page->currentBlock, 0);
    sound = stripText(page, 0);
    EXPECT_EQ(sound.substr(sound.rfind(", ") + 2), "10.000") << sound;
    EXPECT_NE(sound.find("; Mono"), std::string::npos) << sound;
}
