// Harmonic records, the spectrum file, and harmonics read out of a spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/harmonics.h"
#include "gui/controls/notes.h"
#include "tests/support/bag_hex.h"
#include "tests/support/test_support.h"

namespace {
// Checks harmonic records in three settings: their note fields, their storage in spectrum files,
// and their passage into and out of complex spectra. Reference spectra come from a direct
// transform written here, so the engine's results are measured against an independent calculation.
// A record's phase is that of a sine, which is why a cosine's phase appears shifted by pi/2
// throughout. The file tests feed byte strings through a temporary directory, and the synthesis
// tests place guard values around the bins to catch writes outside them.
const f64 pi = 3.141592653589793;

// The n-point transform of a sum of cosines a cos(2 pi b t / n + q), computed bin by bin.
std::vector<Complex> cosineSpectrum(i32 n, const std::vector<std::vector<f64>>& cosines) {
    // Each cosine is given as {amplitude, bin, phase}, and the bin may be fractional. The sums are
    // not scaled: on a whole bin b between 0 and n/2, amplitude a gives magnitude a n / 2 at b and
    // again at n - b, while at bin 0 it gives a n. The time grows with n squared, so n must stay
    // small.
    std::vector<Complex> x((size_t)n, Complex{0, 0});
    for (i32 t = 0; t < n; ++t) {
        f64 v = 0;
        for (const auto& c : cosines) v += c[0] * std::cos(2 * pi * c[1] * t / n + c[2]);
        for (i32 j = 0; j < n; ++j) {
            x[(size_t)j].re += v * std::cos(2 * pi * j * t / n);
            x[(size_t)j].im -= v * std::sin(2 * pi * j * t / n);
        }
    }
    return x;
}

// The count and the records follow directly after headerSize bytes, so a longer header moves them
// along. A positive sizeDelta adds bytes at the end and a negative one cuts them off, while the
// stored count stays the same.
std::string spectrumBytes(u32 magic, u32 headerSize, u32 version, u32 flags, const std::vector<HarmonicRecord>& records,
                          i32 sizeDelta = 0) {
    std::string b(headerSize, '\0');
    const u32 head[6] = {magic, headerSize, version, flags, 8000, 1024};
    memcpy(&b[0], head, 24);
    const u32 count = (u32)records.size();
    b.append((const char*)&count, 4);
    if (count) b.append((const char*)records.data(), 56 * count);
    if (sizeDelta > 0) b.append((size_t)sizeDelta, 'x');
    if (sizeDelta < 0) b.resize(b.size() + sizeDelta);
    return b;
}
}  // namespace

TEST(HarmonicRecord, NotesFollowTheFrequency) {
    // Frequencies too low for the table, negative ones and NaN give note 0 of octave 0; very large
    // ones, infinity included, stop at note 11 of octave 15.
    struct Case {
        f64 frequency;
        u32 note, octave;
    } cases[] = {{440, 9, 4},  {261.63, 0, 4}, {27.5, 9, 0}, {16.35, 0, 0}, {8, 0, 0}, {0, 0, 0},
                 {NAN, 0, 0}, {-440, 0, 0}, {1e30, 11, 15}, {INFINITY, 11, 15}};
    for (const Case& c : cases) {
        HarmonicRecord r = HarmonicRecord{1, c.frequency, 0};
        HarmonicRecord::updateNote(&r);
        EXPECT_EQ(r.note, c.note) << c.frequency;
        EXPECT_EQ(r.octave, c.octave) << c.frequency;
    }
    // The toolkit's note names and the records' notes are one table in one program.
    HarmonicRecord a = HarmonicRecord{1, 440, 0};
    HarmonicRecord::updateNote(&a);
    EXPECT_STREQ(noteName((i32)a.note), noteName(frequencyToNote(440).note));
    // Note numbers count semitones from note 0 of octave 0: 12 * 4 + 9 = 57 is 440 Hz.
    EXPECT_EQ(noteToFrequency((i32)(12 * a.octave + a.note)), 440.0);
    HarmonicRecord r = HarmonicRecord{1, 440 * std::pow(2.0, 0.3 / 12), 0};
    HarmonicRecord::updateNote(&r);
    // The result is in semitones, despite the function's name: a frequency 0.3 / 12 of an octave
    // above the note gives 0.3, not 30.
    EXPECT_NEAR(harmonicCentsOffNote(r), 0.3, 1e-9);
    // Records go to the file as raw 56-byte blocks, so moving a field would change the file
    // format.
    EXPECT_EQ(offsetof(HarmonicRecord, overtone), 28u);
    EXPECT_EQ(offsetof(HarmonicRecord, baseFrequency), 40u);
}

TEST(SpectrumFile, ReadsWhatWasWrittenAndRefusesBrokenFiles) {
    TempDir dir;
    RecordingHandler handler;
    std::vector<HarmonicRecord> records = {HarmonicRecord{100, 440, 0.5}, HarmonicRecord{50, 880, -1}};
    // Note 3 is wrong for 880 Hz, whose note is 9, so it shows whether the reader kept the stored
    // note or worked it out anew.
    records[1].note = 3;  // kept when the file says its notes are valid
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // null: read
        u32 count;
    };
    // A count of 9 in the refused cases is the length the list has before reading. In the last
    // case the count becomes 0x20000000, and times 56 that is 0x700000000, whose low 32 bits are
    // 0: a size computed in 32 bits would seem to match the empty list. The replacement passes its
    // length, 4, because the bytes contain zeros.
    const Case cases[] = {
        {"empty list", spectrumBytes(spectrumMagic, 24, 768, 0, {}), nullptr, 0},
        {"header of 32 bytes", spectrumBytes(spectrumMagic, 32, 768, 0, records), nullptr, 2},
        {"notes valid", spectrumBytes(spectrumMagic, 24, 768, 2, records), nullptr, 2},
        {"bad magic", spectrumBytes(0x2454564F, 24, 768, 0, records), "not a spectrum file", 9},
        {"version 769", spectrumBytes(spectrumMagic, 24, 769, 0, records), "version", 9},
        {"header too short", spectrumBytes(spectrumMagic, 20, 768, 0, records), "not a spectrum file", 9},
        {"one byte more", spectrumBytes(spectrumMagic, 24, 768, 0, records, 1), "does not match", 9},
        {"one byte less", spectrumBytes(spectrumMagic, 24, 768, 0, records, -1), "does not match", 9},
        {"an amplitude not a number", spectrumBytes(spectrumMagic, 24, 768, 0, {HarmonicRecord{NAN, 440, 0}}),
         "not a spectrum file", 9},
        {"an infinite frequency", spectrumBytes(spectrumMagic, 24, 768, 0, {HarmonicRecord{1, INFINITY, 0}}),
         "not a spectrum file", 9},
        {"a phase not a number", spectrumBytes(spectrumMagic, 24, 768, 0, {records[0], HarmonicRecord{1, 2, NAN}}),
         "not a spectrum file", 9},
        {"a count that wraps the size", spectrumBytes(spectrumMagic, 24, 768, 0, {}).replace(24, 4, "\0\0\0\x20", 4),
         "does not match", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("s.ovt", c.bytes);
        // The handler serves all the cases, so old reports must go before exactly one can be
        // expected.
        handler.reports.clear();
        GFile file(&handler);
        ASSERT_TRUE(fileOpen(file, dir.file("s.ovt").c_str(), FileMode::Read));
        SpectrumHeader header;
        initSpectrumHeader(&header);
        HarmonicArray array;
        // Nine records are put in first: a successful read must replace them, and a refused one
        // must leave them.
        array.append(9);
        const bool ok = readSpectrumFile(&header, array, file);
        EXPECT_EQ(ok, c.message == nullptr);
        EXPECT_EQ(array.count, c.count) << "a refused file leaves the list as it was";
        if (!ok) {
            EXPECT_FALSE(file.isOpen());
            ASSERT_EQ(handler.reports.size(), 1u);
            EXPECT_NE(handler.lastText().find(c.message), std::string::npos) << handler.lastText();
            // These are the values initSpectrumHeader sets. The test files hold 1024 and 8000, so
            // a header filled in before the refusal would be noticed.
            EXPECT_EQ(header.fftSize, 16384u) << "a refused file leaves the header as it was";
            EXPECT_EQ(header.sampleRate, 44100u);
            continue;
        }
        EXPECT_EQ(header.fftSize, 1024u);
        if (c.count == 0) continue;
        EXPECT_EQ(array[1].frequency, 880.0);
        // Byte 12 is the low byte of the flags, and the value 2 marks the notes as valid. The
        // reader then leaves baseFrequency at the stored 0 as well; otherwise it sets it to the
        // frequency.
        EXPECT_EQ(array[1].note, c.bytes[12] == 2 ? 3u : 9u) << "recomputed unless valid";
        EXPECT_EQ(array[0].baseFrequency, c.bytes[12] == 2 ? 0.0 : 440.0);

        // Written back: header size 24, bit 0 cleared, the records as held.
        header.flags |= 1;
        GFile out(&handler);
        ASSERT_TRUE(fileOpen(out, dir.file("w.ovt").c_str(), FileMode::Write));
        ASSERT_TRUE(writeSpectrumFile(&header, array, out));
        ASSERT_TRUE(fileClose(out));
        std::string written = dir.read("w.ovt");
        // The written header has 24 bytes even when the one read had 32, so the records start at
        // 24 + 4 = 28.
        ASSERT_EQ(written.size(), 24u + 4 + 56 * 2);
        u32 head[6];
        memcpy(head, written.data(), 24);
        EXPECT_EQ(head[1], 24u);
        EXPECT_EQ(head[3] & 1, 0u);
        EXPECT_EQ(memcmp(written.data() + 28, array.data, 112), 0);
    }
}

// A file laid down by hand reads into the record it holds and is written back byte for byte.
TEST(SpectrumFile, AStoredFileWritesBackUnchanged) {
    // The notes are marked valid here, so the base frequency of 1320 Hz survives although the
    // frequency is 440 Hz; recomputing would overwrite it and break the byte comparison.
    const std::string stored = bytesFromHex(
        "4F 56 54 23 18 00 00 00 00 03 00 00 02 00 00 00 44 AC 00 00 00 40 00 00 "  // header, notes valid
        "01 00 00 00 "                                                              // one record:
        "00 00 00 00 00 00 59 40 00 00 00 00 00 80 7B 40 00 00 00 00 00 00 E0 BF "  // 100, 440 Hz, -0.5
        "03 00 07 00 FE FF FF FF 09 00 00 00 04 00 00 00 "                          // marks, pad, -2, A, 4
        "00 00 00 00 00 A0 94 40 00 00 00 00 00 00 D0 3F");                         // 1320 Hz, 0.25
    TempDir dir;
    dir.write("s.ovt", stored);
    GFile in;
    ASSERT_TRUE(fileOpen(in, dir.file("s.ovt").c_str(), FileMode::Read));
    SpectrumHeader header;
    HarmonicArray array;
    ASSERT_TRUE(readSpectrumFile(&header, array, in));
    ASSERT_TRUE(fileClose(in));
    EXPECT_EQ(header.sampleRate, 44100u);
    EXPECT_EQ(header.fftSize, 16384u);
    ASSERT_EQ(array.count, 1u);
    const HarmonicRecord& r = array[0];
    EXPECT_EQ(r.amplitude, 100.0);
    EXPECT_EQ(r.frequency, 440.0);
    EXPECT_EQ(r.phase, -0.5);
    EXPECT_EQ(r.reserved16, 3u);
    // Even the padding has to come back, since the records are stored whole and the files are
    // compared byte for byte.
    EXPECT_EQ(r.padding, 7u);
    EXPECT_EQ(r.overtone, -2);
    EXPECT_EQ(r.note, 9u);
    EXPECT_EQ(r.octave, 4u);
    EXPECT_EQ(r.baseFrequency, 1320.0);
    EXPECT_EQ(r.reserved64, 0.25);

    GFile out;
    ASSERT_TRUE(fileOpen(out, dir.file("w.ovt").c_str(), FileMode::Write));
    ASSERT_TRUE(writeSpectrumFile(&header, array, out));
    ASSERT_TRUE(fileClose(out));
    EXPECT_EQ(bytesHex(dir.read("w.ovt")), bytesHex(stored));
}

TEST(SpectrumPeaks, StrongestBinAndTheHarmonicList) {
    const i32 n = 64;
    // DC 3, a cosine of 100 on bin 10 and one of 40 on bin 20 with phase 1.
    std::vector<Complex> x = cosineSpectrum(n, {{3, 0, 0}, {100, 10, 0}, {40, 20, 1}});
    // The last argument is a least amplitude, not a raw magnitude: the cosine of 100 passes at 99
    // and fails at 101, which gives -1. Three bins are too few for any answer.
    EXPECT_EQ(findStrongestBin(x.data(), n, 99.0), 10);
    EXPECT_EQ(findStrongestBin(x.data(), n, 101.0), -1);
    EXPECT_EQ(findStrongestBin(x.data(), 3, 0.0), -1);
    std::vector<Complex> twin = cosineSpectrum(n, {{50, 7, 0}, {50, 12, 0}});
    EXPECT_EQ(findStrongestBin(twin.data(), n, 1.0), 7) << "of equal peaks the lowest";

    HarmonicArray list;
    // Bins are 6400 / 64 = 100 Hz apart, so bin 10 becomes 1000 Hz. The 0 Hz bin comes first, with
    // its amplitude taken as magnitude / n, and the others use 2 * magnitude / n. The mirror
    // images above n/2 are not listed, which leaves three records.
    harmonicsFromFft(x.data(), n, list, 6400, true, 1.0);
    ASSERT_EQ(list.count, 3u);
    EXPECT_NEAR(list[0].amplitude, 3.0, 1e-9);
    EXPECT_EQ(list[0].frequency, 0.0);
    EXPECT_NEAR(list[1].amplitude, 100.0, 1e-9);
    EXPECT_EQ(list[1].frequency, 1000.0);
    EXPECT_NEAR(list[1].phase, pi / 2, 1e-9) << "a cosine is a sine a quarter turn on";
    EXPECT_EQ(list[1].baseFrequency, 1000.0);
    EXPECT_EQ(list[2].octave * 12 + list[2].note, 12u * 6 + 11) << "2000 Hz is nearest B6";
    EXPECT_NEAR(list[2].phase, 1 + pi / 2, 1e-9);
    HarmonicArray none;
    harmonicsFromFft(x.data(), n, none, 6400, false, 1000.0);
    EXPECT_EQ(none.count, 0u);

    // Samples NaN, 1, 2, 3 (or an infinity) give bins that are not numbers: no record, not a NaN one.
    for (f64 bad : {(f64)NAN, (f64)INFINITY}) {
        std::vector<Complex> frames = {{bad, 0}, {1, 0}, {2, 0}, {3, 0}};
        // The transform itself succeeds on such input, so it falls to harmonicsFromFft to drop the
        // bins.
        ASSERT_TRUE(fft(frames.data(), 4, false));
        HarmonicArray list4;
        harmonicsFromFft(frames.data(), 4, list4, 8000, false, 10.0);
        EXPECT_EQ(list4.count, 0u) << bad;
    }
}

// A list of more than 65536 records is written in parts on threads: every record at its place, in
// rising frequency, after the records the list held.
TEST(SpectrumPeaks, ALongHarmonicListKeepsItsOrder) {
    // With the rate equal to n, bin j is exactly j Hz, so a record's frequency tells which bin it
    // came from.
    const i32 n = 1 << 18, rate = 1 << 18;
    std::vector<Complex> x((size_t)n, Complex{0, 0});
    x[0] = {5.0 * n, 0};
    // Every third bin stays empty and is left out of the list, so a record's place cannot be had
    // from its bin number alone; each part has to know how many records come before it.
    for (i32 j = 1; j < n / 2; ++j)
        if (j % 3 != 0) x[(size_t)j] = {0, (f64)n * (1 + j % 7)};  // amplitude 2, 4, .. 14
    HarmonicArray list;
    // The record already in the list must stay in front, so the new ones start at index 1.
    list.append(1)->amplitude = 77;
    harmonicsFromFft(x.data(), n, list, rate, true, 1.0);
    // There are 131071 bins from 1 to n/2 - 1, and 43690 of them are multiples of 3. That leaves
    // 87381 records plus the old one and the 0 Hz one, above the 65536 at which threads come in.
    ASSERT_EQ(list.count, 2u + (u32)(n / 2 - 1) - (u32)((n / 2 - 1) / 3));
    EXPECT_EQ(list[0].amplitude, 77.0);
    EXPECT_EQ(list[1].amplitude, 5.0);
    u32 i = 2;
    for (i32 j = 1; j < n / 2 && i < list.count; ++j) {
        if (j % 3 == 0) continue;
        const HarmonicRecord& r = list[i++];
        ASSERT_EQ(r.frequency, (f64)j) << j;
        ASSERT_EQ(r.amplitude, 2.0 * (1 + j % 7)) << j;
        HarmonicRecord want = r;
        HarmonicRecord::updateNote(&want);
        ASSERT_EQ(r.baseFrequency, r.frequency) << j;
        // Note and octave are packed into one number so that one check covers both; octaves stay
        // far below 100, so no two pairs coincide.
        ASSERT_EQ(r.note * 100 + r.octave, want.note * 100 + want.octave) << j;
    }
    EXPECT_EQ(i, list.count);
}

TEST(SpectrumPeaks, RefineFindsTheSinusoidBetweenTwoBins) {
    // Bins are 100 Hz apart, so 10.3 bins is 1030 Hz. The call names bin 10, the lower of the two
    // around the peak. Adding pi/2 to 0.7 and -2.5 gives 2.27 and -0.93, both within a half turn,
    // so the phases can be compared without wrapping.
    const i32 n = 256;
    for (f64 phase : {0.7, -2.5}) {
        std::vector<Complex> x = cosineSpectrum(n, {{250, 10.3, phase}});
        HarmonicRecord r = {};
        refineHarmonic(x.data(), &r, 10, n, 25600);
        EXPECT_NEAR(r.frequency, 1030.0, 1e-6) << phase;
        EXPECT_NEAR(r.amplitude, 250.0, 1e-6) << phase;
        EXPECT_NEAR(r.phase, phase + pi / 2, 1e-6) << phase;
    }
}

TEST(SpectrumPeaks, NeighbourPeakByThePhaseTurning) {
    // Bins k - 1, k, k + 1 as (power, phase); the answer names the lower bin of the pair.
    struct Case {
        // Bin 10 is the one asked about, so 9 means the pair 9 and 10, and 10 means the pair 10
        // and 11. A phase difference of 2.0 counts as a turn, while 0.1 and 0.2 do not.
        const char* name;
        f64 pl, al, pk, ak, pr, ar;
        i32 expected;
    } cases[] = {
        {"turning toward k - 1", 50, 2.0, 100, 0.0, 10, 0.1, 9},
        {"turning toward k + 1", 40, 0.1, 100, 0.0, 30, 2.0, 10},
        {"no turn", 40, 0.1, 100, 0.0, 30, 0.2, -1},
        {"not a maximum", 120, 0.0, 100, 0.0, 30, 2.0, -1},
        {"k + 1 below the limit", 40, 0.1, 100, 0.0, 0.5, 2.0, -1},
    };
    for (const Case& c : cases) {
        std::vector<Complex> x(64, Complex{0, 0});
        // Builds the bin from its power and angle; the square root is needed because power is the
        // squared magnitude.
        auto set = [&](i32 j, f64 p, f64 a) {
            x[(size_t)j] = Complex{std::sqrt(p) * std::cos(a), std::sqrt(p) * std::sin(a)};
        };
        set(9, c.pl, c.al);
        set(10, c.pk, c.ak);
        set(11, c.pr, c.ar);
        // Limit: power 1 (amplitude 2/64).
        EXPECT_EQ(findNeighbourPeak(x.data(), 64, 10, 2.0 / 64), c.expected) << c.name;
    }
    std::vector<Complex> x(64, Complex{1, 0});
    // Bins 1 and 31 are the last ones before 0 Hz and n/2; on this flat spectrum neither yields a
    // pair, even with a limit of 0.
    EXPECT_EQ(findNeighbourPeak(x.data(), 64, 1, 0), -1);
    EXPECT_EQ(findNeighbourPeak(x.data(), 64, 31, 0), -1);
}

namespace {
// A spectrum of n bins between two guard values.
struct GuardedSpectrum {
    // The fill value goes into all n + 2 places first, and the guards then overwrite the two ends,
    // so the order matters.
    explicit GuardedSpectrum(i32 n, Complex fill = {0, 0}) : n(n), store((size_t)n + 2, fill) {
        store.front() = store.back() = Complex{12345, -54321};
    }
    // Bin j is store[j + 1]. Index -1 and index n reach the guards, so a write one past either end
    // is detected.
    Complex* bins() { return store.data() + 1; }
    bool guardsIntact() const {
        return store.front().re == 12345 && store.front().im == -54321 && store.back().re == 12345 &&
               store.back().im == -54321;
    }
    i32 n;
    std::vector<Complex> store;
};
f64 powerOf(const Complex& c) { return c.re * c.re + c.im * c.im; }
}  // namespace

TEST(SpectrumSynthesis, OneHarmonicAddedIntoTheBins) {
    const i32 n = 1024, rate = 8192;  // 8 Hz per bin
    // This is the power of a bin whose amplitude is 1: magnitude n / 2 = 512, squared 262144.
    const f64 limit = (f64)n * n / 4;  // minAmplitude 1
    // A harmonic on a whole bin changes that bin alone. One between bins is spread by walking
    // outward both ways from its peak. Anything below 1e-5 Hz, negative values included, goes into
    // bin 0.
    struct Case {
        const char* name;
        f64 amplitude, frequency, phase;
        const char* changes;  // "bin", "walk", "dc" or "none"
    } cases[] = {
        {"on bin 10", 100, 80, pi / 2, "bin"},
        {"10.3 bins", 20, 82.4, 0.4, "walk"},
        {"0 Hz", 100, 0, 0, "dc"},
        {"negative, below 1e-5 Hz", 100, -80, 0, "dc"},
        {"below minAmplitude", 0.5, 80, 0, "none"},
        {"half the rate", 100, 4096, 0, "none"},
        {"above half the rate", 100, 6000.3, 0, "none"},
        {"frequency not a number", 100, NAN, 0, "none"},
        {"amplitude not a number", NAN, 80, 0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedSpectrum s(n);
        const HarmonicRecord r = {c.amplitude, c.frequency, c.phase};
        addHarmonicToSpectrum(r, s.bins(), n, rate, 1.0);
        EXPECT_TRUE(s.guardsIntact());
        const std::string kind = c.changes;
        i32 changed = 0;
        for (i32 j = 0; j < n; ++j) changed += powerOf(s.bins()[j]) != 0;
        if (kind == "none") { EXPECT_EQ(changed, 0); }
        if (kind == "dc") {
            EXPECT_EQ(changed, 1);
            // At 0 Hz the amplitude goes in as a n, whatever the sine would be at phase 0; there
            // is no division by 2 as on the other bins.
            EXPECT_EQ(s.bins()[0].re, n * 100.0);
        }
        if (kind == "bin") {
            EXPECT_EQ(changed, 1);
            // Half the amplitude times n goes to bin 10, and the mirror bin at n - 10 stays empty,
            // since only one bin changed.
            EXPECT_NEAR(s.bins()[10].re, n * 50.0, 1e-9);  // the cosine's phase: q = 0
            EXPECT_NEAR(s.bins()[10].im, 0, 1e-9);
        }
        if (kind != "walk") continue;
        // The changed bins are a run of the cosine's transform; each walk ends on its first bin
        // below the limit.
        std::vector<Complex> exact = cosineSpectrum(n, {{20, 10.3, c.phase - pi / 2}});
        i32 lo = n, hi = -1;
        for (i32 j = 0; j < n; ++j) {
            if (powerOf(s.bins()[j]) == 0) continue;
            lo = std::min(lo, j), hi = std::max(hi, j);
            EXPECT_NEAR(s.bins()[j].re, exact[(size_t)j].re, 1e-6) << j;
            EXPECT_NEAR(s.bins()[j].im, exact[(size_t)j].im, 1e-6) << j;
        }
        // The count equals the span only if there is no gap between the first and the last changed
        // bin.
        EXPECT_EQ(changed, hi - lo + 1);
        ASSERT_TRUE(lo >= 1 && lo < 10 && hi > 10 && hi < n / 2) << lo << " " << hi;
        // A walk writes a bin and then tests it, so the result includes one bin below the limit on
        // each side. Bin 0 and the bins from n/2 up are never reached.
        EXPECT_LT(powerOf(s.bins()[lo]), limit);
        EXPECT_LT(powerOf(s.bins()[hi]), limit);
        for (i32 j = lo + 1; j < hi; ++j) EXPECT_GE(powerOf(s.bins()[j]), limit) << j;
    }
}

TEST(SpectrumSynthesis, SubtractUndoesAdd) {
    const i32 n = 1024, rate = 8192;
    const f64 limit = (f64)n * n / 4;
    const HarmonicRecord off = {100, 802.4, 1.1};  // 100.3 bins
    // Over a strong background every bin below n/2 is walked both ways and comes back.
    GuardedSpectrum loud(n, Complex{1e6, -2e5});
    // The background keeps the bins far above the limit, so neither walk stops early and the range
    // reported is 1 to 511. The stop test therefore looks at the whole content of a bin, not just
    // at the harmonic's share.
    addHarmonicToSpectrum(off, loud.bins(), n, rate, 1.0);
    i32 first = 0, last = 0;
    subtractHarmonicFromSpectrum(off, loud.bins(), n, rate, &first, &last, 1.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, n / 2 - 1);
    EXPECT_TRUE(loud.guardsIntact());
    for (i32 j = 0; j < n; ++j) {
        ASSERT_NEAR(loud.bins()[j].re, 1e6, 1e-6) << j;
        ASSERT_NEAR(loud.bins()[j].im, -2e5, 1e-6) << j;
    }

    // Over silence the subtraction stops at the bins where the addition stopped: they stay as they
    // were (below the limit), every bin between comes back to 0.
    GuardedSpectrum quiet(n);
    addHarmonicToSpectrum(off, quiet.bins(), n, rate, 1.0);
    // This copy includes the guards, hence the + 1 in the indices used on it below.
    const std::vector<Complex> added = quiet.store;
    i32 lo = n, hi = -1;
    for (i32 j = 0; j < n; ++j)
        if (powerOf(quiet.bins()[j]) != 0) lo = std::min(lo, j), hi = std::max(hi, j);
    subtractHarmonicFromSpectrum(off, quiet.bins(), n, rate, &first, &last, 1.0);
    // Subtraction tests a bin before changing it, whereas addition writes first. The two outermost
    // bins the addition wrote are therefore left alone, and the reported range is one bin shorter
    // at each end.
    EXPECT_EQ(first, lo + 1);
    EXPECT_EQ(last, hi - 1);
    EXPECT_EQ(powerOf(quiet.bins()[lo]), powerOf(added[(size_t)lo + 1]));
    EXPECT_EQ(powerOf(quiet.bins()[hi]), powerOf(added[(size_t)hi + 1]));
    EXPECT_LT(powerOf(quiet.bins()[hi]), limit);
    for (i32 j = lo + 1; j < hi; ++j) ASSERT_NEAR(std::sqrt(powerOf(quiet.bins()[j])), 0, 1e-6) << j;

    // On a bin and at 0 Hz the one bin comes back and is reported; nothing changed reports -1.
    for (f64 f : {0.0, 800.0}) {
        // With 8 Hz per bin, 800 Hz is exactly bin 100, so one bin is changed and first equals
        // last.
        GuardedSpectrum s(n);
        const HarmonicRecord r = {100, f, 0.3};
        addHarmonicToSpectrum(r, s.bins(), n, rate, 1.0);
        subtractHarmonicFromSpectrum(r, s.bins(), n, rate, &first, &last, 1.0);
        EXPECT_EQ(first, f == 0 ? 0 : 100);
        EXPECT_EQ(last, first);
        EXPECT_NEAR(std::sqrt(powerOf(s.bins()[first])), 0, 1e-9);
    }
    GuardedSpectrum s(n);
    // 5000 Hz lies above half the rate, 4096 Hz. Both outputs still hold 100 from the loop, so
    // reading -1 shows that they are set even when nothing is changed.
    subtractHarmonicFromSpectrum(HarmonicRecord{100, 5000, 0}, s.bins(), n, rate, &first, &last, 1.0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST(SpectrumSynthesis, PlacingOnTheNearestBin) {
    // Bins are 100 Hz apart: 1004 Hz is 10.04 bins and 996 Hz is 9.96, and both round to 10. 3200
    // Hz is bin 32, which is n/2, so it is dropped like the NaN.
    const u32 n = 64, rate = 6400;
    std::vector<Complex> bins(n, Complex{0, 0});
    // 1004 Hz and 996 Hz both fall on bin 10 and add up; the bin n/2 and above is left out.
    placeHarmonicOnBin(HarmonicRecord{2, 1004, pi / 2}, bins.data(), n, rate);
    placeHarmonicOnBin(HarmonicRecord{3, 996, pi / 2}, bins.data(), n, rate);
    placeHarmonicOnBin(HarmonicRecord{3, 3200, 0}, bins.data(), n, rate);
    placeHarmonicOnBin(HarmonicRecord{3, NAN, 0}, bins.data(), n, rate);
    // The bin receives a n, here (2 + 3) * 64 = 320, which is twice what addHarmonicToSpectrum
    // puts on a whole bin. The two functions are not interchangeable.
    EXPECT_NEAR(bins[10].re, 5.0 * n, 1e-9);
    for (u32 j = 0; j < n; ++j)
        if (j != 10) { EXPECT_EQ(powerOf(bins[j]), 0) << j; }
    Complex c = {1, 1};
    // The second argument scales the amplitude, 2 * 10 = 20, and the result is added to what the
    // bin holds instead of replacing it, hence the 1 in both expected parts.
    addPolarToComplex(HarmonicRecord{2, 0, -3}, 10, c);  // q = -3 - pi/2 + 2 pi
    EXPECT_NEAR(c.re, 1 + 20 * std::cos(-3 - pi / 2 + 2 * pi), 1e-12);
    EXPECT_NEAR(c.im, 1 + 20 * std::sin(-3 - pi / 2 + 2 * pi), 1e-12);
}
