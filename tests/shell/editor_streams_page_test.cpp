// Sound streams of other containers in the Editor of the real main window: bare MPEG and Ogg Vorbis
// files decompressed through the system's codecs after a Yes in the offer's real box, edited and
// saved, the samples compared with another program's decoding; an Ogg whose decoder is disabled,
// neither offered nor decompressed nor played; the links of a chained Ogg extracted and split into
// WAVE files that reopen and play as those links; cut G.711 sounds decompressed to whole frames, a cut
// IMA ADPCM form to nothing; an own sound inside a file extracted and split as its samples; WAVEs
// and own sounds cut inside a frame converted, split and extracted to whole frames.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "app/work_folder.h"
#include "editor/editor_window.h"
#include "editor/file_rows.h"
#include "editor/wave_pane.h"
#include "gui/controls/combo.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/progress_state.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "mm/acm_drivers.h"
#include "mm/mm_settings.h"
#include "mm/mm_texts.h"
#include "mm/riff_block.h"
#include "tests/editor/own_sound.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/decoded_streams.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tools/converter_page.h"
#include "tools/converter_window.h"
#include "tools/file_structure.h"

namespace {

enum : u32 { PlayStop = 314 };

// The boxes and the block choice answered in their real windows: each box's text is logged and
// its question answered by `yes`; the block choice takes its first entry.
struct RealAnswers {
    RealAnswers() {
        setMessageBoxSink(nullptr);
        setMessageBoxRunner(nullptr);
    }
    ~RealAnswers() { setMessageBoxRunner(recordMessageBox); }
    void act(GDialog& d) {
        if (d.isKindOf(TypeSelectDialog)) {
            ModalScript::post(d, 1);
            return;
        }
        if (!d.isKindOf(TypeMessageBox)) return;
        auto& box = static_cast<GMessageBox&>(d);
        texts.push_back(box.message.c_str());
        ModalScript::click(d, box.description->count > 1 ? (yes ? IDYES : IDNO) : IDOK);
    }
    bool yes = true;
    std::vector<std::string> texts;
    ModalScript script{TypeDialog, {[this](GDialog& d) { act(d); }}};
};

class EditorStreamsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        play.choiceFlags = 0;  // played as it is, without fades
        appSettings.Editor.convertAuto = 1;
        appSettings.Editor.convertWarning = 1;
        loadWorkDirectory(keptFolder);
        ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
        setWorkDirectory(work.c_str());
        w = make(KindWelcome);
        ASSERT_NE(nullptr, w);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        setWorkDirectory(keptFolder.c_str());
        appSettings = keptSettings;
        play.choiceFlags = keptSwitches;
    }
    EditorWindow* open(const std::string& path) {
        return static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    }
    // The WAVE files the two streams of the file extract to: the stream's record as the analyzer reads
    // it around its bytes, whose count the analyzer gives.
    static void wavesOfStreams(const std::string& path, const std::string (&bytes)[2], std::string (&out)[2]) {
        std::unique_ptr<FileStructure> structure(parseFileStructure(path.c_str(), nullptr, nullptr));
        ASSERT_TRUE(structure);
        SoundStreamWalker walker(structure.get());
        for (int i = 0; i < 2; ++i) {
            SoundStreamInfo stream;
            ASSERT_TRUE(walker.next(stream));
            ASSERT_EQ(stream.dataSize, bytes[i].size());
            out[i] = waveAround(stream.format, bytes[i]);
        }
    }
    // SPLIT_FILE of the file into the folder "parts": two WAVE files of the expected bytes.
    void expectSplit(const std::string& path, const std::string (&expected)[2]) {
        scriptedFileDialogs();
        const std::string parts = dir.file("parts");
        scriptedFileChoice() = parts;
        EditorWindow* page = open(path);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(page->hasDocument);
        command(w, (u32)actionIdByName("SPLIT_FILE"));
        const bool ended = pumpUntil([&] { return !page->job; });
        fileDialogSystem = fileDialogSystemDefaults;
        ASSERT_TRUE(ended);
        for (int i = 0; i < 2; ++i) {
            const std::string part = parts + "\\unnamed.00" + std::to_string(i) + ".wav";
            EXPECT_TRUE(readWholeFile(part) == expected[i]) << part;
        }
    }
    // What the device received of the page's Play from start to end.
    std::string played(EditorWindow* page) {
        DeleteFileA(deviceOutputPath().c_str());
        command(w, PlayStop);
        EXPECT_TRUE(page->playing);
        EXPECT_TRUE(pumpUntil([&] { return !page->playing; }));
        return audible(readWholeFile(deviceOutputPath()));
    }

    TempDir dir;
    const std::string work = dir.file("work");
    GString keptFolder;
    const AppSettings keptSettings = appSettings;
    DeviceSettings& play = multimediaSettings().sound.play;
    const u32 keptSwitches = play.choiceFlags;
    ProgramWindow* w = nullptr;
};

// The machine's driver of the short name disabled, as the codec page's Enabled box leaves it, and
// enabled again at the end.
struct DisabledDriver {
    explicit DisabledDriver(const char* shortName) {
        std::vector<AcmDriverInfo> drivers;
        enumAcmDrivers(drivers, true, nullptr);
        for (const AcmDriverInfo& d : drivers)
            if (std::strcmp(d.shortName, shortName) == 0) id = d.id;
        disabled = id && setAcmDriverPriority(id, 0, ACM_DRIVERPRIORITYF_DISABLE, nullptr);
    }
    ~DisabledDriver() {
        if (disabled) setAcmDriverPriority(id, 0, ACM_DRIVERPRIORITYF_ENABLE, nullptr);
    }
    void* id = nullptr;
    bool disabled = false;
};

// The bytes of the own file of 8000 Hz stereo samples of the encoding, as the program writes it.
std::string ownFileOf(TempDir& dir, const std::string& samples, u32 encoding) {
    const std::string path = dir.file("expected.ravo");
    EXPECT_TRUE(writeOwnSamples(samples, 2, 8000, encoding, path));
    return readWholeFile(path);
}

}  // namespace

// A CBR, a VBR, a mono and a 22 kHz (MPEG-2) MP3 made by lame and an Ogg Vorbis made by oggenc: the
// offer's Yes decodes each through the system's codec into a 16-bit WAVE of its tracks and rate in
// the work folder, which opens held as samples and holds what lame or oggdec decode, moved by at
// most the codec's delay; cropped and saved, the file holds the decoded frames of the selection.
TEST_F(EditorStreamsTest, MpegAndOggDecompressedEditedAndSaved) {
    RealAnswers answers;
    struct Case {
        const char* name;
        const char* sox;      // the source's format
        const char* encoder;  // the command that encodes "in.wav" into the file
        const char* decoder;  // another program's decoding of the file into "ref.wav"
        u32 tracks, rate;
        i64 delay;  // frames the two decodings may lie apart (an MPEG decoder's delay and info frame)
    } cases[] = {
        {"cbr.mp3", "-r 44100 -c 2", "lame --quiet -b 128", "lame --quiet --decode", 2, 44100, 2 * 1152},
        {"vbr.mp3", "-r 44100 -c 2", "lame --quiet -V 2", "lame --quiet --decode", 2, 44100, 3 * 1152},
        {"mono.mp3", "-r 44100 -c 1", "lame --quiet -m m -b 64", "lame --quiet --decode", 1, 44100, 2 * 1152},
        {"mpeg2.mp3", "-r 22050 -c 2", "lame --quiet -b 48", "lame --quiet --decode", 2, 22050, 3 * 576},
        {"tone.ogg", "-r 44100 -c 2", "oggenc -Q -o", "oggdec -Q -o", 2, 44100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file(c.name), in = dir.file("in.wav"), ref = dir.file("ref.wav");
        // A sweep: the decodings line up in one place only.
        ASSERT_EQ(0, runSox("-n " + std::string(c.sox) + " -b 16 '" + unixPath(in) +
                            "' synth 3 sine 200-3000 sine 300-500 vol 0.7"));
        const bool ogg = std::strstr(c.name, ".ogg") != nullptr;
        const std::string encode = ogg ? std::string(c.encoder) + " '" + unixPath(source) + "' '" + unixPath(in) + "'"
                                       : std::string(c.encoder) + " '" + unixPath(in) + "' '" + unixPath(source) + "'";
        ASSERT_EQ(0, runUnixTool(encode));
        const std::string decode = ogg ? std::string(c.decoder) + " '" + unixPath(ref) + "' '" + unixPath(source) + "'"
                                       : std::string(c.decoder) + " '" + unixPath(source) + "' '" + unixPath(ref) + "'";
        ASSERT_EQ(0, runUnixTool(decode));
        const std::string theirs = fileSamples(ref);
        ASSERT_FALSE(theirs.empty());

        answers.texts.clear();
        EditorWindow* page = open(source);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(pumpUntil([&] { return !page->job && page->samplesPresent; }));
        EXPECT_EQ(answers.texts, std::vector<std::string>{ravoText(RavoText::EditorOfferDecompress)});
        const std::string target = page->documentPath();
        EXPECT_EQ(_stricmp(target.c_str(), decompressTargetPath(work.c_str(), source.c_str()).c_str()), 0) << target;
        EXPECT_EQ(page->format.trackCount(), c.tracks);
        EXPECT_EQ(page->format.sampleRate, c.rate);
        EXPECT_EQ(page->format.bytesPerFrame, 2 * c.tracks);
        const std::string ours = storeSamples(page->store);
        const Alignment a = align(ours, theirs, c.tracks, c.delay);
        EXPECT_LE(std::abs(a.offset), c.delay);
        // Decoders of one stream differ in their rounding only.
        EXPECT_LE(a.mean, 1.0) << a.offset;
        EXPECT_LE(a.largest, 8) << a.offset;
        // The whole sound, less at most the delay at either end.
        EXPECT_NEAR((double)ours.size(), (double)theirs.size(), (double)(2 * c.delay * c.tracks * 2));

        // One second from frame 1000 kept, and saved.
        const u64 from = 1000, to = from + c.rate, frame = 2 * c.tracks;
        page->pane->setSelection(from, to);
        command(w, EditorCrop);
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
        command(w, FileCommandSave);
        ASSERT_TRUE(pumpUntil([&] { return !page->job && !page->modified; }));
        EXPECT_TRUE(fileSamples(target) == ours.substr(from * frame, (to - from) * frame));
        EXPECT_EQ(answers.texts.size(), 1u);
    }
}

namespace {
// The files of a folder.
u32 filesIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    u32 files = 0;
    do files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return files;
}

// Stops the job once its progress has passed a quarter of its total (on the job's thread).
struct StopAtAQuarter {
    StopAtAQuarter() {
        stopped = 0;
        progressReportHook = stop;
    }
    ~StopAtAQuarter() { progressReportHook = nullptr; }
    static void stop(ProgressState* state) {
        if (state->current * 4 < state->total || state->stopRequested()) return;
        state->requestStop();
        ++stopped;
    }
    static inline std::atomic<int> stopped{0};
};
}  // namespace

// A long decompression runs as the page's background job; Stop ends it with no target written and
// the stream still shown.
TEST_F(EditorStreamsTest, AStoppedDecompressionWritesNothing) {
    const std::string in = dir.file("in.wav"), mp3 = dir.file("long.mp3");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 '" + unixPath(in) + "' synth 30 sine 200-3000 vol 0.7"));
    ASSERT_EQ(0, runUnixTool("lame --quiet -b 128 '" + unixPath(in) + "' '" + unixPath(mp3) + "'"));
    RealAnswers answers;
    answers.yes = false;
    EditorWindow* page = open(mp3);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    StopAtAQuarter stop;
    command(w, EditorDecompressAuto);
    EXPECT_TRUE(page->job != nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
    EXPECT_EQ(StopAtAQuarter::stopped, 1);
    EXPECT_STREQ(page->documentPath(), mp3.c_str());
    EXPECT_EQ(dir.list().size(), 3u) << "the source, its MPEG, the work folder";
    // Nothing in the work folder, not even a part of the target.
    EXPECT_EQ(filesIn(work), 0u);
}

// With the machine's Vorbis decoder disabled an Ogg is shown but not offered a decompression;
// DECOMPRESS says that no codec decodes it and writes nothing, and Play says the same of playing.
TEST_F(EditorStreamsTest, AnOggWithoutADecoderIsNeitherOfferedNorDecompressed) {
    const std::string in = dir.file("in.wav"), ogg = dir.file("tone.ogg");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 '" + unixPath(in) + "' synth 1 sine 440 vol 0.8"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(ogg) + "' '" + unixPath(in) + "'"));
    DisabledDriver vorbis("Vorbis decoder");
    ASSERT_TRUE(vorbis.disabled) << "the tests' Vorbis decoder is installed";
    RealAnswers answers;
    EditorWindow* page = open(ogg);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_FALSE(page->samplesPresent);
    EXPECT_EQ(soundDecoderOf(page), SoundDecoder::None);

    command(w, EditorDecompress);
    ASSERT_TRUE(pumpUntil([&] { return !answers.texts.empty() && !page->job; }));
    GString why;
    stringFormat(why, ravoText(RavoText::FileRowNothingToDecode), ogg.c_str());
    EXPECT_EQ(answers.texts, std::vector<std::string>{why.c_str()});
    EXPECT_STREQ(page->documentPath(), ogg.c_str());
    EXPECT_FALSE(dir.exists("work\\tone.wav"));

    // The player's error box (the plain box of the test program).
    recordedBoxes().clear();
    command(w, PlayStop);
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, std::string(mmText(MmText::NoCodec)) + ".");
    EXPECT_FALSE(page->playing);
}

// Two Ogg Vorbis files put end to end: the offer to extract, answered Yes, writes the first link into
// the work folder as a WAVE whose "fmt " chunk is the link's format record and whose "data" chunk is
// the link's bytes, which opens in the page and plays as the link's own file plays; SPLIT_FILE writes
// each link so.
TEST_F(EditorStreamsTest, ChainedOggLinksExtractedAndSplitAsWaves) {
    appSettings.Editor.extractAuto = 1;
    appSettings.Editor.extractWarning = 1;
    appSettings.Editor.convertAuto = 0;
    const std::string in = dir.file("in.wav"), first = dir.file("first.ogg"), second = dir.file("second.ogg");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 '" + unixPath(in) + "' synth 1 sine 440 vol 0.8"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(first) + "' '" + unixPath(in) + "'"));
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 '" + unixPath(in) + "' synth 0.5 sine 880 vol 0.6"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(second) + "' '" + unixPath(in) + "'"));
    const std::string links[] = {readWholeFile(first), readWholeFile(second)};
    dir.write("chain.ogg", links[0] + links[1]);
    const std::string chain = dir.file("chain.ogg");
    std::string expected[2];
    ASSERT_NO_FATAL_FAILURE(wavesOfStreams(chain, links, expected));

    RealAnswers answers;
    EditorWindow* page = open(chain);
    ASSERT_NE(nullptr, page);
    const std::string target = work + "\\chain.unnamed.wav";
    ASSERT_TRUE(pumpUntil([&] { return !page->job && page->documentPath() && target == page->documentPath(); }));
    EXPECT_EQ(answers.texts, std::vector<std::string>{ravoText(RavoText::EditorOfferExtract)});
    EXPECT_TRUE(readWholeFile(target) == expected[0]);
    // Reopened as the one stream of a WAVE, shown as its bytes, and played as the link.
    EXPECT_EQ(page->blockNames.size(), 1u);
    EXPECT_EQ(page->dataLength, links[0].size());
    EXPECT_FALSE(page->samplesPresent);
    EXPECT_EQ(soundDecoderOf(page), SoundDecoder::SystemCodec);
    const std::string extracted = played(page);
    EditorWindow* own = open(first);
    ASSERT_NE(nullptr, own);
    const std::string link = played(own);
    EXPECT_GT(link.size(), 44100u * 4 * 9 / 10);
    EXPECT_TRUE(extracted == link) << extracted.size() << " " << link.size();

    appSettings.Editor.extractAuto = 0;
    expectSplit(chain, expected);
}

// The offer's Yes on a stereo u-law or A-law WAVE whose data ends inside a frame decodes it through
// the system's codec into a WAVE of whole frames, the partial frame dropped, which reopens in the
// page as samples. On an IMA ADPCM WAVE whose form ends inside its "data" chunk, the rest of the
// chunk after the form, the decompression fails with a box naming the cause and the file, writes
// nothing, and the page stays on the file.
TEST_F(EditorStreamsTest, DecompressionsWriteWholeFramesOrNothing) {
    RealAnswers answers;
    for (const CutSound& c : cutSounds()) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.bytes);
        const std::string source = dir.file(c.name);
        answers.texts.clear();
        recordedBoxes().clear();
        EditorWindow* page = open(source);
        ASSERT_NE(nullptr, page);
        if (c.frames) {
            ASSERT_TRUE(pumpUntil([&] { return !page->job && page->samplesPresent; }));
            EXPECT_EQ(answers.texts, std::vector<std::string>{ravoText(RavoText::EditorOfferDecompress)});
            EXPECT_EQ(_stricmp(page->documentPath(), decompressTargetPath(work.c_str(), source.c_str()).c_str()), 0);
            EXPECT_EQ(page->format.trackCount(), 2u);
            EXPECT_EQ(page->dataLength, c.frames * 4);
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return !page->job && answers.texts.size() + recordedBoxes().size() >= 2; }));
        std::string shown;
        for (const std::string& t : answers.texts) shown += t + "\n";
        for (const RecordedBox& b : recordedBoxes()) shown += b.text + "\n";
        EXPECT_EQ(shown, std::string(ravoText(RavoText::EditorOfferDecompress)) + "\n" +
                             mmText(MmText::AcmErrNotPossible) + ".\n" + source + ".\n");
        EXPECT_STREQ(page->documentPath(), source.c_str());
        EXPECT_FALSE(dir.exists("work\\cut form.-.wav"));
    }
}

// An own sound behind an ID3v2 tag and an Ogg link: EXTRACT of it writes a WAVE whose "fmt " chunk
// is its format record and whose "data" chunk its samples (not its form), which reopens in the page
// as those samples; SPLIT_FILE writes the link as it is and the own sound so.
TEST_F(EditorStreamsTest, AnOwnSoundInsideAFileExtractedAsItsSamples) {
    const std::string in = dir.file("in.wav"), link = dir.file("link.ogg"), own = dir.file("own.ravo");
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 '" + unixPath(in) + "' synth 0.5 sine 880 vol 0.6"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(link) + "' '" + unixPath(in) + "'"));
    ASSERT_EQ(0, runSox("-n -r 8000 -c 2 -b 16 '" + unixPath(in) + "' synth 0.2 sine 300 sine 500 vol 0.7"));
    ASSERT_TRUE(writeOwnSound(in, 2, 8000, own));
    const std::string samples = fileSamples(in);
    const std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
    dir.write("tagged.snd", tag + readWholeFile(link) + readWholeFile(own));
    const std::string tagged = dir.file("tagged.snd");
    const std::string bytes[2] = {readWholeFile(link), samples};
    std::string expected[2];
    ASSERT_NO_FATAL_FAILURE(wavesOfStreams(tagged, bytes, expected));

    appSettings.Editor.extractAuto = 0;
    appSettings.Editor.convertAuto = 0;
    RealAnswers answers;
    scriptedFileDialogs();
    EditorWindow* page = open(tagged);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    ASSERT_EQ(page->blockNames.size(), 2u);
    command(w, (u32)actionIdByName("SELECT_NEXT"));
    ASSERT_EQ(page->currentBlock, 1);
    const std::string target = dir.file("own.wav");
    scriptedFileChoice() = target;
    command(w, EditorExtract);
    ASSERT_TRUE(pumpUntil([&] { return !page->job && page->documentPath() && target == page->documentPath(); }));
    EXPECT_TRUE(readWholeFile(target) == expected[1]);
    EXPECT_TRUE(page->samplesPresent);
    EXPECT_TRUE(storeSamples(page->store) == samples);
    fileDialogSystem = fileDialogSystemDefaults;
    expectSplit(tagged, expected);
}

// A 16-bit stereo WAVE whose last 0, 1 or 2 bytes are cut, converted to each own encoding on the
// converter page: done, and the target is the own file of the source's whole frames (the partial
// last frame dropped), which the Editor opens as those samples.
TEST_F(EditorStreamsTest, CutWavesConvertToOwnFilesOfWholeFrames) {
    const std::string in = dir.file("in.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 2 -b 16 '" + unixPath(in) + "' synth 0.05 sine 300 sine 500 vol 0.7"));
    const std::string wave = readWholeFile(in), samples = fileSamples(in);
    ASSERT_EQ(samples.size(), 1600u);
    RealAnswers answers;
    for (u32 cut : {0u, 1u, 2u}) {
        const std::string name = "cut" + std::to_string(cut) + ".wav";
        dir.write(name, wave.substr(0, wave.size() - cut));
        const std::string whole = samples.substr(0, (samples.size() - cut) / 4 * 4);
        for (u32 e = 0; e < 4; ++e) {
            const u32 encoding = converterEncodings[e];
            SCOPED_TRACE(testing::Message() << "cut " << cut << ", encoding " << encoding);
            const std::string target = dir.file("cut" + std::to_string(cut) + "." + std::to_string(e) + ".ravo");
            GAudioConverterPlacer* converter = openConverterFor(w, dir.file(name).c_str(), target.c_str());
            ASSERT_NE(nullptr, converter);
            converter->encodingCombo->select((i32)e);
            answers.texts.clear();
            converter->onCommand(ConverterConvert, nullptr);
            ASSERT_TRUE(pumpUntil([&] { return !converter->busy() && !answers.texts.empty(); }));
            EXPECT_EQ(answers.texts, std::vector<std::string>{"The conversion has finished"});
            const std::string data = widened(whole, encoding);
            EXPECT_TRUE(readWholeFile(target) == ownFileOf(dir, data, encoding));
            answers.texts.clear();
            EditorWindow* page = open(target);
            ASSERT_NE(nullptr, page);
            EXPECT_TRUE(page->samplesPresent);
            EXPECT_TRUE(storeSamples(page->store) == data);
            EXPECT_EQ(answers.texts, std::vector<std::string>{});
        }
    }
}

// An own sound of each encoding behind an ID3v2 tag and an Ogg link, the file's last 0, 1 or 2
// bytes cut: SPLIT_FILE writes the WAVE of the sound's whole frames (the partial last frame
// dropped), which the Editor opens as those samples; EXTRACT of the whole sound writes the same.
TEST_F(EditorStreamsTest, ACutOwnSoundSplitsToWholeFrames) {
    const std::string in = dir.file("in.wav"), link = dir.file("link.ogg");
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 '" + unixPath(in) + "' synth 0.5 sine 880 vol 0.6"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(link) + "' '" + unixPath(in) + "'"));
    ASSERT_EQ(0, runSox("-n -r 8000 -c 2 -b 16 '" + unixPath(in) + "' synth 0.05 sine 300 sine 500 vol 0.7"));
    const std::string samples = fileSamples(in);
    const std::string head = std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0') +
                             readWholeFile(link);
    appSettings.Editor.extractAuto = 0;
    appSettings.Editor.convertAuto = 0;
    RealAnswers answers;
    scriptedFileDialogs();
    const std::string splitDone = "2 parts have been written.";
    for (u32 encoding : {encodingInt16, encodingInt32, encodingFloat, encodingDouble}) {
        SoundFormat sound;
        sound.setPlain(2, 8000, encoding);
        SoundFormatBlock record;
        ASSERT_TRUE(buildFormatBlock(&record, &sound));
        const std::string data = widened(samples, encoding), own = ownFileOf(dir, data, encoding);
        const u32 frame = record.format()->nBlockAlign;
        for (u32 cut : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "encoding " << encoding << ", cut " << cut);
            const std::string row = std::to_string(encoding) + "." + std::to_string(cut);
            dir.write("tagged" + row + ".snd", head + own.substr(0, own.size() - cut));
            const std::string tagged = dir.file("tagged" + row + ".snd");
            const std::string whole = data.substr(0, (data.size() - cut) / frame * frame);
            const std::string expected = waveAround(record.format(), whole);
            answers.texts.clear();

            const std::string parts = dir.file("parts" + row);
            ASSERT_TRUE(CreateDirectoryA(parts.c_str(), nullptr));
            scriptedFileChoice() = parts;
            EditorWindow* page = open(tagged);
            ASSERT_NE(nullptr, page);
            ASSERT_EQ(page->blockNames.size(), 2u);
            command(w, (u32)actionIdByName("SPLIT_FILE"));
            ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
            EXPECT_EQ(answers.texts, std::vector<std::string>{splitDone});
            const std::string part = parts + "\\unnamed.001.wav";
            EXPECT_TRUE(readWholeFile(part) == expected);
            answers.texts.clear();
            page = open(part);
            ASSERT_NE(nullptr, page);
            EXPECT_TRUE(page->samplesPresent);
            EXPECT_TRUE(storeSamples(page->store) == whole);
            EXPECT_EQ(answers.texts, std::vector<std::string>{});
            if (cut) continue;

            // The page takes the whole sound as its block (not one cut inside a frame), and extracts it.
            page = open(tagged);
            ASSERT_NE(nullptr, page);
            command(w, (u32)actionIdByName("SELECT_NEXT"));
            ASSERT_EQ(page->currentBlock, 1);
            const std::string extract = dir.file("own" + row + ".wav");
            scriptedFileChoice() = extract;
            command(w, EditorExtract);
            ASSERT_TRUE(pumpUntil(
                [&] { return !page->job && page->documentPath() && extract == page->documentPath(); }));
            EXPECT_TRUE(readWholeFile(extract) == expected);
            EXPECT_TRUE(storeSamples(page->store) == whole);
            EXPECT_EQ(answers.texts, std::vector<std::string>{});
        }
    }
    fileDialogSystem = fileDialogSystemDefaults;
}
