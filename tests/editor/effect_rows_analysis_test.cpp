// The analysis, generation and search rows in a real Editor: the ranges and requests they leave in
// the processor (seen through the handler seam), and real runs of FIND, FINDNEXT, FFT and SINE_GEN
// on sox sounds with their dialogs confirmed by clicks.
#include "editor/effect_rows_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_settings.h"
#include "app/fft_dialog.h"
#include "app/find_dialog.h"
#include "app/harmonic_dialog.h"
#include "editor/editor_window.h"
#include "editor/effect_command.h"
#include "editor/wave_pane.h"
#include "engine/analysis_requests.h"
#include "engine/fft.h"
#include "core/gfile.h"
#include "engine/find_params.h"
#include "engine/processor.h"
#include "tests/editor/editor_fixture.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"

namespace {

// What the handler left in the processor; the run goes on only when `run` is set.
struct Seen {
    // No test expects -2, so a fresh record that the handler never filled cannot pass for an
    // answer of 0 or 1.
    i32 result = -2;
    u64 rangeStart = 0, rangeEnd = 0, rangeLength = 0;
    u32 mode = 0;
    bool fft = false, find = false;
    f64 threshold = 0.0;
    u32 window = 0;
    u8 singlePeak = 0, sumChannels = 0, phaseRefine = 0;
    FindParams search;
};
// Kept outside the tests because the handler is a free function: it fills this record during a
// command and the test reads it afterwards.
Seen seen;
bool run = false;

// Lets the real row do its work first, then copies what it set on the processor. The order
// matters: before runEffectCommand the ranges and the request are not yet those of this command.
i32 seeing(EditorWindow* editor, u32 id, SoundBlockProcessor* p) {
    seen = Seen();
    seen.result = runEffectCommand(editor, id, p);
    seen.rangeStart = p->rangeStart;
    seen.rangeEnd = p->rangeEnd;
    seen.rangeLength = p->rangeLength;
    seen.mode = p->paramInt;
    // The type of the attached object tells which request the row made. A null or unrelated object
    // fails both casts, so `fft` and `find` stay false and a test can tell that no such request
    // was left.
    if (auto* a = dynamic_cast<FftAnalysis*>(p->auxObject)) {
        seen.fft = true;
        seen.threshold = a->peakThreshold;
        seen.window = a->windowType;
        seen.singlePeak = a->singlePeak;
        seen.sumChannels = a->sumChannels;
        seen.phaseRefine = a->phaseRefine;
    }
    if (auto* f = dynamic_cast<FindParams*>(p->auxObject)) {
        seen.find = true;
        // Values are copied, not the pointer, so a test can check them after the command without
        // needing the request to be alive still.
        seen.search.inSelection = f->inSelection;
        seen.search.forward = f->forward;
        seen.search.jumps = f->jumps;
        seen.search.clipping = f->clipping;
        seen.search.mode = f->mode;
        seen.search.period = f->period;
        seen.search.level = f->level;
    }
    // With `run` off the caller is told 0 whatever the row answered, while `seen.result` keeps the
    // true answer. This lets range tests check an accepted request without the processing behind
    // it.
    return run ? seen.result : 0;
}

// Installs the handler seam and keeps the global settings from leaking between tests. The copies
// are taken before the constructor body runs and put back in the destructor, so a test may alter
// appSettings and the sine defaults freely. A test that wants real processing must set `run` after
// building the fixture, since the constructor clears it.
struct RowsFixture : EditorFixture {
    AppSettings saved = appSettings;
    HarmonicRecord savedSine = sineDefaults();
    RowsFixture() {
        effectCommandHandler = seeing;
        run = false;
    }
    ~RowsFixture() {
        appSettings = saved;
        sineDefaults() = savedSine;
    }
    // Frame numbers of the sound's store.
    u64 frame(u64 byte) const { return (byte - page->dataStart) / page->format.bytesPerFrame; }
};

// Stores the kind of search behind the four flags at the start of `find`: 0 for defects, 1 for
// silence, 2 for the peak. The memcpy writes the whole i32 without asking for alignment.
void setKind(i32 kind) { std::memcpy(appSettings.Editor.find + 4, &kind, 4); }

// Overwrites 16-bit mono samples of a WAVE file from frame `at` on.
void plant(const std::string& path, size_t at, std::initializer_list<i16> values) {
    // Opening for both reading and writing keeps the existing contents; output mode alone would
    // empty the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Stream buffer iterators read to the end without setting the stream's fail state, so the seek
    // and the writes below still work on the same stream.
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // Skips the four letters of the chunk name and its four-byte size, then two bytes per frame.
    // With "data" at byte 36, frame 3000 starts at 36 + 8 + 6000 = 6044. The seek is also what
    // allows a switch from reading to writing.
    f.seekp((std::streamoff)(data + 8 + at * 2));
    // Samples go out in the machine's own byte order, which must be little-endian to match a WAVE
    // file.
    for (i16 v : values) f.write(reinterpret_cast<const char*>(&v), 2);
}

void confirm(GDialog& d) { ModalScript::click(d, IDOK); }

const u32 fftGen = 449, fftGenMix = 450, sineGen = 451;

// A spectrum file of one 500 Hz harmonic over a period of `frames` at 8000 Hz.
void writeOneHarmonic(const std::string& path, u32 frames) {
    // The file is built with the engine's own writer, so the tests follow its format without
    // spelling it out. With 8000 frames at 8000 Hz the spectrum lines are 1 Hz apart and 500 Hz
    // falls exactly on one of them.
    SpectrumHeader header;
    initSpectrumHeader(&header);
    header.sampleRate = 8000;
    header.fftSize = frames;
    HarmonicArray harmonics;
    resizeHarmonicArray(harmonics, 1);
    harmonics.count = 1;
    harmonics[0] = HarmonicRecord{};
    harmonics[0].amplitude = 8000.0;
    harmonics[0].frequency = harmonics[0].baseFrequency = 500.0;
    GFile file;
    ASSERT_TRUE(fileOpen(file, path.c_str(), FileFlag::Write | FileFlag::Create | FileFlag::Truncate));
    ASSERT_TRUE(writeSpectrumFile(&header, harmonics, file));
    // Closed before returning, because the callers read the file back at once.
    fileClose(file);
    arrayFree(harmonics);
}

}  // namespace

TEST(AnalysisRows, FftFrameLimits) {
    // Both ends are tried on each side: -1 means too few frames, 0 a size that fits, 1 too many.
    // The smallest size that fits is 3 and the largest is 2^26 = 67108864.
    const struct {
        u64 frames;
        i32 fit;
    } cases[] = {{0, -1}, {2, -1}, {3, 0}, {1ull << 26, 0}, {(1ull << 26) + 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.fit, fftFramesFit(c.frames)) << c.frames;
}

TEST(AnalysisRows, FftRangesAndRequest) {
    RowsFixture f;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 1 -b 16", "synth 1 sine 1000")));
    // A reference, so each change below is what the next command reads. The values differ from one
    // another where they can, so that a setting landing in the wrong field of the request shows
    // up.
    FourierSettings& s = appSettings.Editor.Fourier;
    s.ampLimit = 12.5;
    s.windowFunction = 3;
    s.newTabMode = 2;
    s.multiChannelMode = 1;
    s.restoreTrueFrequencies = 1;
    s.defaultSize = 4096;
    // Around a cursor the range reaches half of defaultSize, 2048 frames, to each side and is
    // clipped at the sound's ends, not shifted. Cursor 100 gives 0 to 2148, and cursor 7000 gives
    // 4952 to 8000 because 9048 lies past the end.
    const struct {
        const char* what;
        u32 selection;
        u64 selFrom, selTo, cursor;
        // 6 is Yes and 7 is No, the standard dialog answers.
        i32 answer;  // to the whole-sound question
        i32 result;
        u64 from, to;
        // RavoText::Count stands for a case in which no particular box is looked for.
        RavoText box;
    } cases[] = {
        {"around a cursor near the start", 0, 0, 0, 100, 6, 1, 0, 2148, RavoText::Count},
        {"around a cursor at half the size", 0, 0, 0, 2048, 6, 1, 0, 4096, RavoText::Count},
        {"around a cursor near the end", 0, 0, 0, 7000, 6, 1, 4952, 8000, RavoText::Count},
        {"a selection of 2 frames", 1, 10, 12, 0, 6, 0, 0, 0, RavoText::FftTooShort},
        {"a selection of 3 frames", 1, 10, 13, 0, 6, 1, 10, 13, RavoText::Count},
        {"no selection, whole sound declined", 1, 0, 0, 0, 7, 0, 0, 0, RavoText::EditorWholeSound},
        {"no selection, whole sound taken", 1, 0, 0, 0, 6, 1, 0, 8000, RavoText::EditorWholeSound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or a box from an earlier one would satisfy the check below.
        boxes.clear();
        boxAnswer = c.answer;
        s.selection = c.selection;
        f.select(c.selFrom, c.selTo);
        // Set after the selection, so that the command meets this cursor whatever selecting does
        // to it.
        f.page->pane->setCursor(c.cursor);
        f.command(EditorFftRepeat);
        EXPECT_EQ(seen.result, c.result);
        if (c.box != RavoText::Count) {
            EXPECT_TRUE(shown(c.box));
        }
        // A refused command has no range or request worth comparing.
        if (c.result != 1) continue;
        EXPECT_EQ(f.frame(seen.rangeStart), c.from);
        EXPECT_EQ(f.frame(seen.rangeEnd), c.to);
        EXPECT_EQ(seen.rangeLength, seen.rangeEnd - seen.rangeStart);
        EXPECT_EQ(seen.mode, 2u);
        ASSERT_TRUE(seen.fft);
        EXPECT_EQ(seen.threshold, 12.5);
        EXPECT_EQ(seen.window, 3u);
        EXPECT_EQ(seen.singlePeak, 1);
        EXPECT_EQ(seen.sumChannels, 1);
        EXPECT_EQ(seen.phaseRefine, 1);
    }
    // The whole sound taken is selected in the pane.
    EXPECT_EQ(f.page->pane->selStart, 0u);
    // This relies on the accepted whole-sound case being the last in the table; a case added after
    // it would leave another selection.
    EXPECT_EQ(f.page->pane->selEnd, 8000u);

    // A cursor moved while the pane's painting is held is told before the range around it is taken.
    s.selection = 0;
    boxAnswer = 6;
    {
        // While this scope lives, setCursor only leaves a pending move. The assertion below makes
        // sure that the situation really arises before the command is tried.
        RedrawLockScope hold(f.page->pane);
        f.page->pane->setCursor(100);
        ASSERT_TRUE(f.page->pane->pendingCursor);
        f.command(EditorFftRepeat);
        EXPECT_FALSE(f.page->pane->pendingCursor);
    }
    EXPECT_EQ(seen.result, 1);
    // 100 + 2048. A range taken around frame 0 instead of the pending cursor would end at 2048.
    EXPECT_EQ(f.frame(seen.rangeEnd), 2148u);
}

TEST(AnalysisRows, FftRefusesSeveralTracksInModeZeroAndNoTrack) {
    RowsFixture f;
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 2 -b 16", "synth 0.5 sine 1000")));
    FourierSettings& s = appSettings.Editor.Fourier;
    s.selection = 1;
    f.select(0, 1000);
    // Both tracks of the stereo sound are selected here, which mode 0 refuses with a box. Mode 2
    // takes the same selection and leaves the channels unsummed.
    s.multiChannelMode = 0;
    f.command(EditorFftRepeat);
    EXPECT_EQ(seen.result, 0);
    EXPECT_TRUE(shown(RavoText::FftSeveralTracks));
    s.multiChannelMode = 2;
    f.command(EditorFftRepeat);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(seen.sumChannels, 0);

    boxes.clear();
    // Clears only the selection bit, so the tracks keep their other flags.
    for (u32 t = 0; t < f.page->format.trackCount(); ++t) f.page->format.tracks[t].flags &= ~trackSelected;
    for (u32 id : {EditorFftRepeat, EditorFindNext}) {
        // Back to -2, so the 0 expected below must come from this command and not from the one
        // before.
        seen = Seen();
        f.page->lastFindKind = 0;
        f.command(id);
        EXPECT_EQ(seen.result, 0) << id;
    }
    // One box from each of the two commands.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(shown(RavoText::EditorNoTrack));
}

TEST(AnalysisRows, FindRangesAndRequest) {
    RowsFixture f;
    // At 22050 Hz the periods kept at 44100 Hz are halved.
    ASSERT_TRUE(f.open(f.make("-r 22050 -c 1 -b 16", "synth 1 sine 440")));
    EditorSettings& e = appSettings.Editor;
    // Each period is a count of frames with the rate it was counted at. At 22050 Hz, 10 becomes 5
    // and 2205 becomes 1102, the half frame being dropped.
    e.defect_period = {10, 44100};
    e.silence_period = {2205, 44100};
    e.ampData_defect = levelFactor(0.1);
    e.ampData_silence_sound = levelFactor(0.001);
    // Without a selection, defects are sought from the cursor to the end or from the start to the
    // cursor, while the peak search ignores the cursor. With a selection, a cursor inside splits
    // it: 300 in 200 to 600 leaves 300 to 600 forward and 200 to 300 backward. A cursor on the
    // edge where the search begins leaves the whole selection.
    const struct {
        const char* what;
        u8 inSelection, forward;
        i32 kind;
        u64 selFrom, selTo, cursor;
        u64 from, to;
    } cases[] = {
        {"defects forward from the cursor", 0, 1, 0, 0, 0, 1000, 1000, 22050},
        {"defects backward to the cursor", 0, 0, 0, 0, 0, 1000, 0, 1000},
        {"the peak of the whole sound", 0, 0, 2, 0, 0, 1000, 0, 22050},
        {"silence in the selection, cursor on its start", 1, 1, 1, 200, 600, 200, 200, 600},
        {"silence backward, cursor on the selection's end", 1, 0, 1, 200, 600, 600, 200, 600},
        {"forward from a cursor inside the selection", 1, 1, 0, 200, 600, 300, 300, 600},
        {"the peak backward up to a cursor inside", 1, 0, 2, 200, 600, 300, 200, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.find[0] = c.inSelection;
        e.find[1] = c.forward;
        setKind(c.kind);
        f.select(c.selFrom, c.selTo);
        f.page->pane->setCursor(c.cursor);
        f.page->lastFindKind = 0;
        f.command(EditorFindNext);
        ASSERT_EQ(seen.result, 1);
        ASSERT_TRUE(seen.find);
        EXPECT_EQ(f.frame(seen.rangeStart), c.from);
        EXPECT_EQ(f.frame(seen.rangeEnd), c.to);
        EXPECT_EQ(seen.rangeLength, seen.rangeEnd - seen.rangeStart);
        EXPECT_EQ(seen.search.mode, (u32)c.kind);
        // The peak search carries the silence period and level too; only kind 0 takes the defect
        // values.
        EXPECT_EQ(seen.search.period, c.kind == 0 ? 5u : 1102u);
        // Levels are in 16-bit sample steps, rounded to whole numbers: a tenth of full scale is
        // about 3276.7, giving 3277, and a thousandth about 32.8, giving 33.
        EXPECT_EQ(seen.search.level, c.kind == 0 ? 3277.0 : 33.0);
        EXPECT_EQ(seen.search.inSelection, c.inSelection);
        EXPECT_EQ(seen.search.forward, c.forward);
    }
    // The selection asked for but empty: the whole sound is offered.
    e.find[0] = 1;
    setKind(1);
    f.select(0, 0);
    f.page->pane->setCursor(0);
    boxes.clear();
    boxAnswer = 7;
    f.command(EditorFindNext);
    EXPECT_EQ(seen.result, 0);
    boxAnswer = 6;
    f.command(EditorFindNext);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(f.frame(seen.rangeStart), 0u);
    EXPECT_EQ(f.frame(seen.rangeEnd), 22050u);
    // The question came up both times, so the earlier No was not remembered.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(shown(RavoText::EditorWholeSound));
}

// A click, a silence and the peak planted in a quiet sine: FIND moves the cursor to each, FINDNEXT
// finds the next click with the stored answers, and the peak's value is told in a box.
TEST(AnalysisRows, FindMovesTheCursorToWhatWasPlanted) {
    RowsFixture f;
    run = true;
    std::string in = f.make("-r 8000 -c 1 -b 16", "synth 1 sine 440 vol 0.1");
    // All planting is done before the sound is opened, so the editor loads the altered samples.
    plant(in, 3000, {20000});
    plant(in, 6000, {-20000});
    {
        std::fstream file(in, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        file.seekp((std::streamoff)(bytes.find("data") + 8 + 6200 * 2));
        // Frames 6200 to 7199 become zero, at two bytes each.
        file.write(std::string(1000 * 2, '\0').data(), 1000 * 2);
    }
    // Lies beyond the silence, so it does not break that run, and is larger in magnitude than the
    // two clicks, so it alone is the peak.
    plant(in, 7600, {-30000});
    ASSERT_TRUE(f.open(in));
    EditorSettings& e = appSettings.Editor;
    e.ampData_defect = levelFactor(0.1);
    e.defect_period = {10, 44100};
    e.ampData_silence_sound = levelFactor(0.001);
    e.silence_period = {2205, 44100};  // 400 frames here
    e.find[0] = 0;
    e.find[1] = 1;
    e.find[2] = 1;
    e.find[3] = 1;

    setKind(0);
    f.page->pane->setCursor(100);
    // The script must exist before the command, which opens the dialog and needs the click to
    // close it.
    ModalScript defect(TypeFindDialog, {confirm});
    f.command(EditorFind);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(defect.runs, 1);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(f.page->pane->cursor, 3000u);
    EXPECT_FALSE(f.page->history.canUndo());  // a search changes nothing

    // Past the first click, so the forward search has to reach the one at 6000.
    f.page->pane->setCursor(3100);
    f.command(EditorFindNext);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.page->pane->cursor, 6000u);

    // The first frame of the first run of 400 quiet frames after the cursor.
    const std::string samples = f.bytes();
    u64 expected = 0;
    // Works out the answer independently from the samples. A quiet frame lengthens the run and the
    // first one marks its start; a loud frame resets the count. The sine's zero crossings make
    // short quiet runs that never reach 400.
    for (u64 start = 6100, count = 0, k = 6100; k < 8000; ++k) {
        if (std::abs(sampleAt(samples, k)) <= 33) {
            if (count++ == 0) start = k;
            if (count == 400) {
                expected = start;
                break;
            }
        } else {
            count = 0;
        }
    }
    // The run may begin a few frames before 6200, where the sine happens to be near zero. The
    // lower bound also catches a loop that found nothing and left 0.
    ASSERT_GE(expected, 6190u);
    ASSERT_LE(expected, 6200u);
    setKind(1);
    f.page->pane->setCursor(6100);
    ModalScript silence(TypeFindDialog, {confirm});
    f.command(EditorFind);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.page->pane->cursor, expected);

    boxes.clear();
    setKind(2);
    ModalScript peak(TypeFindDialog, {confirm});
    f.command(EditorFind);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.page->pane->cursor, 7600u);
    ASSERT_EQ(boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the opening
    // words and leaves the rest of the message free.
    EXPECT_EQ(boxes[0].rfind("Peak value -30000 ", 0), 0u) << boxes[0];
}

TEST(AnalysisRows, FftOfASoxSineFindsItsFrequency) {
    RowsFixture f;
    run = true;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 1 -b 16", "synth 1 sine 1000 vol 0.5")));
    FourierSettings& s = appSettings.Editor.Fourier;
    s.newTabMode = 2;
    s.selection = 1;
    s.multiChannelMode = 0;
    // With everything selected, the command has its range and need not ask about the whole sound.
    f.page->pane->selectAllPlain();
    ModalScript script(TypeFFTDialog, {confirm});
    f.command(EditorFft);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(script.runs, 1);
    ASSERT_EQ(boxes.size(), 1u);
    f64 hz = 0;
    ASSERT_EQ(1, std::sscanf(boxes[0].c_str(), "Peak at %lf Hz", &hz)) << boxes[0];
    // The tolerance is a tenth of 1 Hz, the line spacing of a transform over exactly one second.
    EXPECT_NEAR(hz, 1000.0, 0.1);
}

// A transform whose tables cannot be had (here: no array may exceed 4096 values): the run fails,
// the box says why in the engine's words, and the sound stays as it was.
TEST(AnalysisRows, AnFftWithoutItsMemorySaysSo) {
    RowsFixture f;
    run = true;
    ASSERT_TRUE(f.open(f.make("-r 44100 -c 1 -b 16", "synth 1 sine 1000 vol 0.5")));
    const std::string before = f.bytes();
    FourierSettings& s = appSettings.Editor.Fourier;
    s.newTabMode = 2;
    s.selection = 1;
    s.multiChannelMode = 0;
    f.page->pane->selectAllPlain();
    // Restores the limit on every way out of the test, a failed assertion included. It must be
    // declared before the limit is lowered, since it copies the current value.
    struct Limit {
        u64 kept = fftMostValues;
        ~Limit() { fftMostValues = kept; }
    } limit;
    // Tables left by an earlier transform could be reused without a new allocation, and the
    // lowered limit would then not be met.
    fftReleaseTables();
    fftMostValues = 4096;
    boxes.clear();
    ModalScript script(TypeFFTDialog, {confirm});
    f.command(EditorFft);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(script.runs, 1);
    // Comparing the whole list also proves that no result box followed the error.
    EXPECT_EQ(boxes, std::vector<std::string>{"There is not enough memory for an FFT of this size"});
    // Compared inside EXPECT_TRUE so that a failure does not print the raw sound data.
    EXPECT_TRUE(f.bytes() == before);
}

TEST(AnalysisRows, SineGeneratorMatchesSox) {
    RowsFixture f;
    run = true;
    std::string in = f.make("-r 44100 -c 1 -b 16", "trim 0 1");
    ASSERT_TRUE(f.open(in));
    f.page->pane->selectAllPlain();
    // A copy taken before the dialog runs, because confirming it may write to the defaults.
    HarmonicRecord start = sineDefaults();
    ModalScript script(TypeHarmonicOneDialog, {confirm});
    f.command(sineGen);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(sineDefaults().frequency, 440.0);
    EXPECT_EQ(sineDefaults().amplitude, start.amplitude);

    // For the reference, -D turns off sox's dithering, whose noise would blur a sample-by-sample
    // comparison, and the volume 10000/32767 makes the sine peak at 10000 in 16-bit steps.
    std::string sox = f.dir.file("sine.wav");
    // Made at its own rate (not resampled from sox's default).
    ASSERT_EQ(0, runSox("-D -r 44100 -n -r 44100 -c 1 -b 16 \"" + unixPath(sox) + "\" synth 1 sine 440 vol " +
                        std::to_string(10000.0 / 32767.0)));
    const std::string got = f.bytes(), expected = fileSamples(sox);
    // Must hold before the loop, which indexes both strings by the length of the first.
    ASSERT_EQ(got.size(), expected.size());
    i32 worst = 0;
    for (size_t i = 0; i < got.size() / 2; ++i) worst = std::max(worst, std::abs(sampleAt(got, i) - sampleAt(expected, i)));
    // One step is left for the two programs rounding differently.
    EXPECT_LE(worst, 1);
}

// FFT_GEN: the spectrum file chosen in the open dialog (one 500 Hz harmonic over a period of the
// sound's length) becomes that sine in the selection; a cancelled dialog changes nothing.
TEST(AnalysisRows, SpectrumFileGeneratesItsHarmonics) {
    RowsFixture f;
    run = true;
    scriptedFileDialogs();
    std::string in = f.make("-r 8000 -c 1 -b 16", "trim 0 1");
    ASSERT_TRUE(f.open(in));
    const u64 frames = f.page->dataLength / 2;
    ASSERT_EQ(frames, 8000u);
    std::string spectrum = f.dir.file("one.ovt");
    writeOneHarmonic(spectrum, (u32)frames);
    f.page->pane->selectAllPlain();
    // An empty choice plays the part of a cancelled dialog.
    scriptedFileChoice().clear();
    f.command(fftGen);
    EXPECT_EQ(seen.result, 0);
    EXPECT_FALSE(f.page->history.canUndo());

    scriptedFileChoice() = spectrum;
    f.command(fftGen);
    ASSERT_TRUE(f.finished());
    // The dialog system is global, so it is put back for the tests that follow.
    fileDialogSystem = fileDialogSystemDefaults;
    EXPECT_EQ(seen.result, 1);
    const std::string got = f.bytes();
    // Two measures identify the sine without fixing its phase: the root mean square gives its
    // amplitude, about 5657 for a peak of 8000, and the sign changes give its frequency, two per
    // period or 1000 in this second. Zero counts as positive, so a crossing through an exact zero
    // is counted once.
    f64 power = 0;
    u32 crossings = 0;
    for (size_t k = 0; k < frames; ++k) {
        power += (f64)sampleAt(got, k) * sampleAt(got, k);
        if (k && (sampleAt(got, k - 1) < 0) != (sampleAt(got, k) < 0)) ++crossings;
    }
    EXPECT_NEAR(std::sqrt(power / (f64)frames), 8000.0 / std::sqrt(2.0), 100.0);
    EXPECT_NEAR((f64)crossings, 2.0 * 500.0 * (f64)frames / 8000.0, 2.0);
}

// FFT_GEN and FFT_GEN_MIX of a spectrum file that cannot be read whole: the file's message, and the
// sound, its history and its modified mark as they were.
TEST(AnalysisRows, ASpectrumFileThatFailsToReadChangesNothing) {
    RowsFixture f;
    run = true;
    scriptedFileDialogs();
    ASSERT_TRUE(f.open(f.make("-r 8000 -c 1 -b 16", "synth 1 sine 300 vol 0.5")));
    const std::string before = f.bytes();
    std::string whole = f.dir.file("whole.ovt");
    writeOneHarmonic(whole, 8000);
    const std::string bytes = f.dir.read("whole.ovt");
    // Each damaged file fails in its own way: one loses its last 20 bytes, one keeps only the
    // first 30, and one has the right length but the wrong contents, so a check of size alone
    // would not refuse it. "missing.ovt" is deliberately never written.
    f.dir.write("truncated.ovt", bytes.substr(0, bytes.size() - 20));
    f.dir.write("header.ovt", bytes.substr(0, 30));
    f.dir.write("other.ovt", std::string(bytes.size(), 'x'));
    const struct {
        u32 action;
        const char* file;
    } cases[] = {
        {fftGen, "truncated.ovt"}, {fftGenMix, "truncated.ovt"}, {fftGen, "header.ovt"},
        {fftGenMix, "other.ovt"},  {fftGen, "missing.ovt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.action));
        f.page->pane->selectAllPlain();
        scriptedFileChoice() = f.dir.file(c.file);
        // Cleared for each case, so the count below means exactly one message for this file.
        recordedBoxes().clear();
        f.command(c.action);
        EXPECT_TRUE(f.finished());
        // The row itself refuses, so no processing starts and there is nothing to undo.
        EXPECT_EQ(seen.result, 0);
        EXPECT_EQ(recordedBoxes().size(), 1u);
        EXPECT_TRUE(f.bytes() == before);
        EXPECT_FALSE(f.page->history.canUndo());
        EXPECT_FALSE(f.page->modified);
    }
    fileDialogSystem = fileDialogSystemDefaults;
}
