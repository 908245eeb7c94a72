// The program settings record: defaults, deep copies, the stored form and the tolerant reader.
#include "app/app_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/pane_color_groups.h"
#include "core/exceptions.h"
#include "core/tagged_record.h"
#include "tests/app/pane_colors_kept.h"

namespace {

// Stored bytes composed by hand, without the record's writer.
struct Bytes {
    std::vector<u8> b;
    // Appends the bytes as they lie in memory, so numbers are stored in the byte order of the
    // machine, which on Windows is little-endian.
    void raw(const void* p, size_t n) { b.insert(b.end(), (const u8*)p, (const u8*)p + n); }
    void u32v(u32 v) { raw(&v, 4); }
    void f64v(f64 v) { raw(&v, 8); }
    void u8v(u8 v) { b.push_back(v); }
    // The terminating zero is stored too; it marks where a name ends, as no length is written for
    // names.
    void text(const char* s) { raw(s, strlen(s) + 1); }
    // A field is its kind, the size of its value, the name with its zero, then the value. The size
    // leaves out the header: chorusCount with a u32 stores size 4 and takes 4 + 4 + 12 + 4 = 24
    // bytes.
    void field(u32 kind, const char* name, const Bytes& value) {
        u32v(kind);
        u32v((u32)value.b.size());
        text(name);
        raw(value.b.data(), value.b.size());
    }
    // A section opens with 0xFFFFFFFF and closes with 0xFFFFFFFE. Its size covers the content and
    // the 4-byte end mark, but not the name. In the default record Analyzer holds one field of 22
    // bytes, so its size is 26 and the whole section takes 43 bytes.
    void section(const char* name, const Bytes& content) {
        u32v(0xFFFFFFFFu);
        u32v((u32)content.b.size() + 4);
        text(name);
        raw(content.b.data(), content.b.size());
        u32v(0xFFFFFFFEu);
    }
};
Bytes u8f(u8 v) { Bytes x; x.u8v(v); return x; }
Bytes u32f(u32 v) { Bytes x; x.u32v(v); return x; }
Bytes f64f(f64 v) { Bytes x; x.f64v(v); return x; }
Bytes periodf(u32 count, u32 rate) { Bytes x; x.u32v(count); x.u32v(rate); return x; }
// Three f64 values, the unit and a zero word make 32 bytes. The Echo block copies exactly that
// many, so the two must change together.
Bytes levelf(f64 sample, f64 factor, f64 db, u32 unit) {
    Bytes x;
    x.f64v(sample); x.f64v(factor); x.f64v(db); x.u32v(unit); x.u32v(0);
    return x;
}

std::vector<u8> written(const AppSettings& s) {
    GBag bag;
    writeAppSettings(s, bag);
    return std::vector<u8>(bag.data, bag.data + bag.size);
}

void readInto(AppSettings& s, const Bytes& stored) {
    GBag bag;
    bagWriteBytes(bag, stored.b.data(), (u32)stored.b.size());
    // Writing and reading share one position, so it goes back to the start before the reader runs.
    bag.pos = 0;
    readAppSettings(s, bag);
}

// Values as the tables give them.
Bytes full(u32 unit) { return levelf(32767.0, 1.0, 0.0, unit); }
// LevelValue derives the sample and decibel values, so this part of the expected bytes follows the
// program's own conversion and does not check it independently. The unit written is the literal 1.
Bytes factorf(f64 f) {
    LevelValue v;
    v.set(LevelUnit::Factor, f);
    return levelf(v.sampleValue, v.factor, v.decibels, 1);
}
Bytes percentf(f64 p) {
    LevelValue v;
    v.set(LevelUnit::Percent, p);
    return levelf(v.sampleValue, v.factor, v.decibels, 2);
}
// The value counts semitones whatever the unit word says: 12 gives the ratio 2, and 0.2 gives
// about 1.0116. The trailing zero word brings the block to 24 bytes.
Bytes intervalf(f64 value, u32 unit) {
    Bytes x;
    x.f64v(std::pow(2.0, value / 12.0)); x.f64v(value); x.u32v(unit); x.u32v(0);
    return x;
}
// A string value has a length in front and no terminating zero, unlike the names written by
// text(). An empty string is just four zero bytes.
Bytes textf(const char* s) {
    Bytes x;
    x.u32v((u32)strlen(s));
    x.raw(s, strlen(s));
    return x;
}
// The count 9 is followed by nine colours, 40 bytes in all.
Bytes colorsf(const CommandRange& r) {
    Bytes x;
    x.u32v(9);
    for (u32 i = 0; i < 9; ++i) x.u32v(r.values[i]);
    return x;
}

// The whole default record, section by section, from the tables.
Bytes defaultRecord() {
    Bytes all, g;
    g.field(0, "openInNewTab", u8f(1));
    all.section("Analyzer", g);

    Bytes format, common;
    format.field(0, "channels", u32f(2));
    format.field(0, "encoding", u32f(2));
    format.field(0, "rate", u32f(44100));
    format.field(0, "tag", u32f(1));
    common.section("SoundFormat", format);
    all.section("Common", common);

    Bytes conv;
    conv.field(0, "openInNewTab", u8f(1));
    all.section("Converter", conv);

    Bytes e;
    e.field(0, "ampData_add", full(2));
    e.field(0, "ampData_assign", full(2));
    e.field(0, "ampData_cre", full(2));
    e.field(0, "ampData_defect", factorf(0.1));
    e.field(0, "ampData_dim", factorf(-1.0));
    e.field(0, "ampData_fading", factorf(-1.0));
    e.field(0, "ampData_mul", full(3));
    e.field(0, "ampData_pulse0", full(2));
    e.field(0, "ampData_pulse1", percentf(50));
    e.field(0, "ampData_pulse2", percentf(20));
    e.field(0, "ampData_set_maximum", factorf(0.9));
    e.field(0, "ampData_silence_sound", factorf(0.001));
    e.field(0, "chorusAmpPulseAmp", factorf(0.3));
    e.field(0, "chorusAmpPulsePeriod", periodf(22050, 44100));
    e.field(0, "chorusCount", u32f(5));
    e.field(0, "chorusDetuning", intervalf(0.2, 4));
    e.field(0, "chorusFadeCoeff", factorf(-0.382));
    e.field(0, "chorusMaxAmpDiff", factorf(0.3));
    e.field(0, "chorusMaxDelay", periodf(2205, 44100));
    for (const char* k : {"chorusUseAmpDiff", "chorusUseAmpPulse", "chorusUseDelay", "chorusUseDetuning", "chorusUseFade"})
        e.field(0, k, u8f(1));
    e.field(0, "chorusUsePhaser", u8f(0));
    for (const char* k : {"convertAuto", "convertOverwriteWarning", "convertWarning"}) e.field(0, k, u8f(1));
    e.field(0, "defect_period", periodf(10, 44100));
    e.field(0, "equalizer_bandwidth", intervalf(12.0, 0));
    Bytes eq;
    // From 55 Hz, doubling eight times reaches 14080; a ninth doubling gives 28160, past the limit
    // of 22050. That makes nine bands, all zero by default.
    eq.f64v(55.0); eq.f64v(22050.0); eq.f64v(2.0); eq.u32v(9);
    for (int i = 0; i < 9; ++i) eq.u32v(0);
    e.field(0, "equalizer_data", eq);
    e.field(0, "equalizer_maxFreq", f64f(22050.0));
    e.field(0, "equalizer_minFreq", f64f(55.0));
    for (const char* k : {"extractAuto", "extractOverwriteWarning", "extractWarning"}) e.field(0, k, u8f(1));
    Bytes find;
    // Four flag bytes and a 32-bit -1, an 8-byte value stored as a single field.
    find.u8v(0); find.u8v(1); find.u8v(1); find.u8v(1); find.u32v(0xFFFFFFFFu);
    e.field(0, "find", find);
    e.field(0, "insWavePeriod", periodf(44100, 44100));
    e.field(0, "newFilePeriod", periodf(44100, 44100));
    e.field(0, "newTempo", f64f(1.0));
    e.field(0, "oldTempo", f64f(1.0));
    e.field(0, "openInNewTab", u8f(1));
    e.field(0, "pitchData_pitch", intervalf(12.0, 1));
    e.field(0, "pitchData_vibration", intervalf(0.2, 4));
    e.field(0, "pulsationFade", u32f(1));
    e.field(0, "pulsationPeriod", periodf(8820, 44100));
    e.field(0, "silence_period", periodf(2205, 44100));
    e.field(0, "smoothTime", f64f(0.05));
    e.field(0, "smoothing", u8f(0));
    // This line has kind 1, while the Instrument, Spectrum Pane and Table status lines have kind
    // 0. The "status line kinds" case shows that a line stored under the other kind is not taken.
    e.field(1, "statusLine", textf(""));
    e.field(0, "switchToConverterWarning", u8f(1));
    e.field(0, "undoDiskLimitWarning", u8f(1));
    e.field(0, "vibrationPeriod", periodf(8820, 44100));
    Bytes limit;
    // The limit is 2 to the power 30 and is stored in 8 bytes, so it needs raw() instead of
    // u32v().
    u64 bytes = 1073741824;
    limit.raw(&bytes, 8);
    e.field(0, "workFileLimit", limit);

    Bytes echo, echoData;
    // The block has two halves of 48 bytes: a level of 32, a period of 8 and two words. They
    // differ only in those last words, 10 and 0 against 0 and 500.
    echoData.raw(factorf(0.4).b.data(), 32);
    echoData.raw(periodf(8820, 44100).b.data(), 8);
    echoData.u32v(10); echoData.u32v(0);
    echoData.raw(factorf(0.4).b.data(), 32);
    echoData.raw(periodf(8820, 44100).b.data(), 8);
    echoData.u32v(0); echoData.u32v(500);
    echo.field(4, "data", echoData);
    e.section("Echo", echo);
    Bytes fourier;
    fourier.field(0, "ampLimit", f64f(5.0));
    fourier.field(0, "autoFit", u8f(1));
    fourier.field(0, "defaultSize", u32f(8192));
    fourier.field(0, "defaultSizeIndex", u32f(2));
    fourier.field(0, "multiChannelMode", u32f(0));
    fourier.field(0, "newTabMode", u32f(1));
    fourier.field(0, "restoreTrueFrequencies", u8f(0));
    fourier.field(0, "selection", u32f(1));
    fourier.field(0, "windowFunction", u32f(0));
    e.section("Fourier", fourier);
    Bytes pane;
    // The colours come from the global table, not from AppSettings. The expected bytes therefore
    // follow whatever the table holds when this runs.
    pane.field(0, "colors", colorsf(wavePaneColors.colours));
    pane.field(0, "drawFlags", u32f(253));
    pane.field(0, "funcFlags", u32f(128));
    e.section("Pane", pane);
    Bytes perf;
    perf.field(0, "cache2Level", u8f(1));
    perf.field(0, "cacheScaleLimit", f64f(0.001));
    perf.field(0, "visibleTrackLimit", u32f(50));
    e.section("Performance", perf);
    Bytes pitch;
    pitch.field(0, "fftSize", u32f(2048));
    pitch.field(0, "fftSizeIndex", u32f(2));
    pitch.field(0, "overlapFactor", u32f(4));
    pitch.field(0, "windowFunction", u32f(1));
    e.section("Pitch", pitch);
    Bytes begin, end, record;
    // Periods are a sample count and a rate: 132300 at 44100 is 3 seconds, and the 441000 below is
    // 10 seconds.
    begin.field(0, "delay", periodf(132300, 44100));
    begin.field(0, "level", factorf(0.1));
    begin.field(0, "mode", u32f(1));
    end.field(0, "delay", periodf(441000, 44100));
    end.field(0, "level", factorf(0.1));
    end.field(0, "mode", u32f(0));
    end.field(0, "silenceTime", periodf(132300, 44100));
    record.field(0, "positionMode", u32f(0));
    record.field(0, "writeMode", u32f(2));
    record.section("Begin", begin);
    record.section("End", end);
    e.section("Record", record);
    Bytes reverb;
    // An empty table is stored as its count, 0, with no rows behind it.
    reverb.field(4, "data", u32f(0));
    reverb.field(0, "scaleX", f64f(100.0));
    reverb.field(0, "scaleY", f64f(220.0));
    // The stored name has this spelling. It must stay, since the reader ignores a section spelt
    // Reverberation, as a case below shows.
    e.section("Reverberaiton", reverb);
    all.section("Editor", e);

    Bytes ins;
    ins.field(0, "drum", u8f(0));
    ins.field(0, "frequencyPrecision", f64f(10.0));
    ins.field(0, "openInNewTab", u8f(1));
    ins.field(0, "statusLine", textf(""));
    ins.field(0, "volumePrecision", f64f(0.01));
    all.section("Instrument", ins);

    Bytes md, font;
    // Sixty bytes are the size of a LOGFONTA: five 4-byte numbers, eight single bytes and 32
    // characters for the face name.
    font.b.assign(60, 0);
    md.field(0, "logFont", font);
    // With no steps the macro is only its count; the text and number arrays add nothing.
    md.field(0, "macro", u32f(0));
    md.field(0, "openInNewTab", u8f(1));
    all.section("MDEditor", md);

    Bytes sp, gen, rand;
    sp.field(0, "ampLimit", f64f(5.0));
    EnvelopeParams env = initDefaultEnvelope(2.0);
    // The nine members are written one at a time in this order, 72 bytes, so the expected layout
    // does not depend on how EnvelopeParams lies in memory.
    for (f64 v : {env.attackTime, env.attackLevel, env.decayTime, env.decayLevel, env.holdTime, env.holdEndLevel,
                  env.releaseTime, env.tremoloPeriod, env.tremoloDepth})
        gen.f64v(v);
    sp.field(0, "gen", gen);
    sp.field(0, "openInNewTab", u8f(1));
    sp.field(0, "overtoneDeviation", f64f(0.01));
    sp.field(0, "overtoneLowLimit", f64f(50.0));
    sp.field(0, "overtoneMax", u32f(40));
    sp.field(0, "phantomLevel", u32f(0));
    sp.field(0, "pitchData_duplicates", intervalf(0.01, 4));
    sp.field(0, "pitchData_normalize", intervalf(1.0, 1));
    sp.field(0, "pitchData_smooth", intervalf(1.0, 1));
    // Three f64 values, four flag bytes and a word, 32 bytes together.
    rand.f64v(1.0); rand.f64v(5.0); rand.f64v(100.0);
    rand.u8v(0); rand.u8v(0); rand.u8v(1); rand.u8v(1); rand.u32v(0);
    sp.field(0, "randData", rand);
    Bytes spane, table;
    spane.field(0, "colors", colorsf(spectrumPaneColors.colours));
    spane.field(0, "drawFlags", u32f(0x55));
    spane.field(0, "funcFlagsAmp", u32f(0x40));
    spane.field(0, "funcFlagsPhase", u32f(0x20));
    spane.field(0, "statusLine", textf(""));
    sp.section("Pane", spane);
    table.field(0, "statusLine", textf(""));
    sp.section("Table", table);
    all.section("Spectrum", sp);
    return all;
}

}  // namespace

TEST(AppSettings, DefaultRecordStoresTheTablesBytes) {
    AppSettings s;
    EXPECT_EQ(s.Editor.chorusMaxDelay.count, 2205u);
    EXPECT_EQ(s.Editor.workFileLimit, 1073741824u);
    EXPECT_EQ(s.Editor.Pitch.fftSize, 2048u);
    EXPECT_EQ(s.Spectrum.overtoneMax, 40u);
    ASSERT_EQ(s.Editor.equalizer_data.count(), 9u);  // 55 .. 14080 Hz, never a 10th band
    EXPECT_DOUBLE_EQ(s.Editor.pitchData_pitch.ratio, 2.0);
    EXPECT_DOUBLE_EQ(s.Editor.chorusDetuning.ratio, std::pow(2.0, 0.2 / 12));
    EXPECT_EQ(s.Spectrum.period.rate, 44100u);
    EXPECT_EQ(s.Spectrum.words[3], 44100u);

    const std::vector<u8> expected = defaultRecord().b;
    const std::vector<u8> all = written(s);
    // The sizes are compared first and end the test on a difference, because std::mismatch below
    // takes no end for the second range and would run past a shorter one.
    ASSERT_EQ(all.size(), expected.size());
    // The first differing byte, to name the field.
    size_t at = std::mismatch(all.begin(), all.end(), expected.begin()).first - all.begin();
    EXPECT_EQ(at, all.size()) << "first difference at byte " << at;
    // A tenth of 32767 is 3276.7, so the sample value is rounded to a whole number.
    EXPECT_DOUBLE_EQ(levelFactor(0.1).sampleValue, 3277.0);
}

TEST(AppSettings, DeepCopyAndRoundTrip) {
    // Reading settings also writes the pane colour table, which lives outside AppSettings and so
    // outlasts the objects of this test.
    PaneColorsKept kept;
    AppSettings a;
    a.Editor.chorusCount = 9;
    a.Editor.statusLine = "4,1,2";
    a.Instrument.statusLine = "x";
    a.Editor.equalizer_data.set(100.0, 1000.0, 2.0);
    a.Editor.equalizer_data.values.data[1] = 77;
    // The table is enlarged before row 2 is filled; the default table has no rows.
    a.Editor.Reverberation.data.resize(3);
    memset(a.Editor.Reverberation.data[2].bytes, 0xAB, 64);
    a.Editor.Echo.feedback = 321;
    a.Editor.find[0] = 2;
    a.MDEditor.macro.count = 2;
    a.MDEditor.macro.text[1] = 'q';
    a.MDEditor.macro.second[1] = 5;
    strcpy(a.MDEditor.logFont.lfFaceName, "Face");
    a.Spectrum.randData.mode = 3;
    a.Spectrum.gen.releaseTime = 4.5;
    a.Spectrum.Table.statusLine = "t";
    a.Common.SoundFormat.tag = 0xBA0D;

    // After the copy, changes to the source must not show in it. A shared buffer would give 1 and
    // 0 below instead of 77 and 0xAB. The assignment back then checks the other way of copying.
    AppSettings copy = a;
    a.Editor.equalizer_data.values.data[1] = 1;
    a.Editor.Reverberation.data[2].bytes[0] = 0;
    EXPECT_EQ(copy.Editor.equalizer_data.values.data[1], 77u);
    EXPECT_EQ(copy.Editor.Reverberation.data[2].bytes[0], 0xAB);
    a = copy;
    EXPECT_EQ(a.Editor.equalizer_data.values.data[1], 77u);

    std::vector<u8> bytes = written(a);
    AppSettings b;
    GBag bag;
    bagWriteBytes(bag, bytes.data(), (u32)bytes.size());
    bag.pos = 0;
    readAppSettings(b, bag);
    // Comparing the stored forms covers all the stored fields at once. The two checks below
    // confirm values that a writer and reader failing alike could lose unnoticed.
    EXPECT_EQ(written(b), bytes);
    EXPECT_EQ(b.Editor.Reverberation.data.size(), 3u);
    EXPECT_STREQ(b.MDEditor.logFont.lfFaceName, "Face");

    // A default record read into a default record, and an empty bag, change nothing.
    AppSettings fresh, target;
    std::vector<u8> defaults = written(fresh);
    GBag d;
    bagWriteBytes(d, defaults.data(), (u32)defaults.size());
    d.pos = 0;
    readAppSettings(target, d);
    // Reading an empty bag must neither throw nor change a value: no handler stands around the
    // call, so an exception would fail the test.
    GBag empty;
    readAppSettings(target, empty);
    EXPECT_EQ(written(target), defaults);
}

TEST(AppSettings, TolerantReader) {
    PaneColorsKept kept;
    // Each case gives the stored bytes and a check of the settings read from them. The check is a
    // plain function pointer, so its lambda can capture nothing and must build whatever it
    // compares with.
    struct Case {
        const char* what;
        Bytes stored;
        bool (*check)(const AppSettings&);
    };
    std::vector<Case> cases;
    {
        Bytes ed, top;
        ed.field(0, "chorusCount", u32f(7));
        top.section("Editor", ed);
        cases.push_back({"only chorusCount", top, [](const AppSettings& s) {
                             // The expected settings get the same one row and two macro steps as
                             // the loop below gives to s. Equal stored forms then show that
                             // chorusCount is the only stored value that changed.
                             AppSettings d;
                             d.Editor.chorusCount = 7;
                             d.Editor.Reverberation.data.resize(1);
                             d.MDEditor.macro.count = 2;
                             return written(s) == written(d);
                         }});
    }
    {
        Bytes ed, top;  // out of order: chorusCount sorts before convertAuto and is not seen
        ed.field(0, "convertAuto", u8f(0));
        ed.field(0, "chorusCount", u32f(7));
        top.section("Editor", ed);
        cases.push_back({"out of order", top, [](const AppSettings& s) {
                             return s.Editor.convertAuto == 0 && s.Editor.chorusCount == 5;
                         }});
    }
    {
        Bytes ed, top, value;  // stored size 2, read at the group's width of 4
        value.u32v(0x00030002);
        // The header is written by hand, because field() would store the true size of 4. Reading
        // just two bytes would give 2 instead of 0x00030002.
        ed.u32v(0);
        ed.u32v(2);
        ed.text("chorusCount");
        ed.raw(value.b.data(), 4);
        top.section("Editor", ed);
        cases.push_back({"other size", top, [](const AppSettings& s) { return s.Editor.chorusCount == 0x00030002u; }});
    }
    {
        Bytes rev, ed, top;
        rev.field(0, "scaleX", f64f(7.0));
        ed.section("Reverberation", rev);
        top.section("Editor", ed);
        cases.push_back({"only the misspelt name", top,
                         [](const AppSettings& s) { return s.Editor.Reverberation.scaleX == 100.0; }});
    }
    {
        Bytes rev, ed, top;
        rev.field(0, "scaleX", f64f(7.0));
        ed.section("Reverberaiton", rev);
        top.section("Editor", ed);
        cases.push_back({"misspelt name read", top,
                         [](const AppSettings& s) { return s.Editor.Reverberation.scaleX == 7.0; }});
    }
    {
        Bytes ed, ins, top, line;
        // The line is well formed, a length of 1 and one character. Only the kinds are swapped, 0
        // for Editor and 1 for Instrument, and both lines stay empty.
        line.u32v(1);
        line.u8v('z');
        ed.field(0, "statusLine", line);
        ins.field(1, "statusLine", line);
        top.section("Editor", ed);
        top.section("Instrument", ins);
        cases.push_back({"status line kinds", top, [](const AppSettings& s) {
                             return s.Editor.statusLine.empty() && s.Instrument.statusLine.empty();
                         }});
    }
    {
        Bytes an, extra, top, spec;
        an.field(0, "openInNewTab", u8f(0));
        // Analyzer lies inside an unknown section that follows Spectrum, and its value is still
        // taken for the Analyzer settings.
        extra.section("Analyzer", an);
        spec.field(0, "overtoneMax", u32f(12));
        top.section("Spectrum", spec);
        top.section("Zzz", extra);
        cases.push_back({"one following section", top, [](const AppSettings& s) {
                             return s.Analyzer.openInNewTab == 0 && s.Spectrum.overtoneMax == 12;
                         }});
    }
    {
        Bytes rev, ed, top, huge;  // a count whose rows are not there keeps the table
        // With rows of 64 bytes this count wraps in 32 bits to a product of 64, which would look
        // like a single row. The scaleY stored behind it must still be read.
        huge.u32v(0x04000001);
        rev.field(4, "data", huge);
        rev.field(0, "scaleY", f64f(3.0));
        ed.section("Reverberaiton", rev);
        top.section("Editor", ed);
        cases.push_back({"huge reflection count", top, [](const AppSettings& s) {
                             return s.Editor.Reverberation.data.size() == 1 && s.Editor.Reverberation.scaleY == 3.0;
                         }});
    }
    {
        Bytes md, top, block;  // 1001 steps: the first 1000 are kept
        block.u32v(1001);
        for (u32 i = 0; i < 1001; ++i) block.u8v((u8)(i % 200 + 1));
        // The first 1001 numbers belong to one array and the next 1001 to the other. Keeping 1000
        // steps still means stepping over the last entry of each array: second[0] must be 1001,
        // not 1000. The text check works out as 999 % 200 + 1 = 200.
        for (u32 i = 0; i < 2002; ++i) block.u32v(i);
        md.field(0, "macro", block);
        md.field(0, "openInNewTab", u8f(0));
        top.section("MDEditor", md);
        cases.push_back({"macro capacity", top, [](const AppSettings& s) {
                             const MacroBlock& m = s.MDEditor.macro;
                             return m.count == 1000 && m.text[999] == 200 && m.first[999] == 999 &&
                                    m.second[0] == 1001 && s.MDEditor.openInNewTab == 0;
                         }});
    }
    {
        Bytes ed, top, eq;  // an equalizer count past the bag keeps the bands; the read goes on
        // Four bytes times 0x40000001 wraps to 4 in 32 bits, so a size check made in 32 bits would
        // be misled. The field after it shows that reading resumes in the right place.
        eq.f64v(1.0); eq.f64v(2.0); eq.f64v(3.0); eq.u32v(0x40000001);
        ed.field(0, "equalizer_data", eq);
        ed.field(0, "equalizer_maxFreq", f64f(9.0));
        top.section("Editor", ed);
        cases.push_back({"huge equalizer count", top, [](const AppSettings& s) {
                             return s.Editor.equalizer_data.count() == 9 && s.Editor.equalizer_data.start == 55.0 &&
                                    s.Editor.equalizer_maxFreq == 9.0;
                         }});
    }
    {
        Bytes md, top;  // a macro count past the bag keeps the block
        // The product is 4294967301, which is 5 after wrapping. The 9 bytes of a step are one
        // character and two 4-byte numbers.
        md.field(0, "macro", u32f(0x1C71C71D));  // x 9 wraps a 32-bit product
        md.field(0, "openInNewTab", u8f(0));
        top.section("MDEditor", md);
        cases.push_back({"huge macro count", top, [](const AppSettings& s) {
                             return s.MDEditor.macro.count == 2 && s.MDEditor.openInNewTab == 0;
                         }});
    }
    {
        Bytes pane, ed, top;  // a colour count past the bag keeps the colours
        // At four bytes a colour this count wraps to 36, just the size of nine colours. The marker
        // colour set in the loop must survive.
        pane.field(0, "colors", u32f(0x40000009));
        pane.field(0, "drawFlags", u32f(7));
        ed.section("Pane", pane);
        top.section("Editor", ed);
        cases.push_back({"huge colour count", top, [](const AppSettings& s) {
                             return wavePaneColors.colours.values[0] == 0x123456 && s.Editor.Pane.drawFlags == 7;
                         }});
    }
    // The table is global, so its first colour is kept here and put back after the loop.
    const u32 colour = wavePaneColors.colours.values[0];
    for (const Case& c : cases) {
        AppSettings s;  // one reflection row and two macro steps, to see them kept
        s.Editor.Reverberation.data.resize(1);
        s.MDEditor.macro.count = 2;
        // Set anew for every case, so a colour changed by one case cannot affect the next.
        wavePaneColors.colours.values[0] = 0x123456;
        // Catching here lets a throwing case be reported by name while the remaining cases still
        // run.
        try {
            readInto(s, c.stored);
        } catch (const GBagException&) {
            ADD_FAILURE() << c.what << " threw";
        }
        EXPECT_TRUE(c.check(s)) << c.what;
    }
    wavePaneColors.colours.values[0] = colour;
}

TEST(AppSettings, TruncatedBagsThrowOnlyBagErrorsAndKeepEarlierValues) {
    PaneColorsKept kept;
    AppSettings source;
    source.Analyzer.openInNewTab = 0;
    source.Editor.chorusCount = 8;
    std::vector<u8> bytes = written(source);
    // Cuts the stored record at 0, 7, 14 and so on, so that it ends inside headers, names and
    // values alike.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        AppSettings s;
        GBag bag;
        bagWriteBytes(bag, bytes.data(), (u32)n);
        bag.pos = 0;
        try {
            // Only GBagException is swallowed. Another exception type leaves the loop and fails
            // the test.
            readAppSettings(s, bag);
        } catch (const GBagException&) {
        }
        // The Analyzer value is the byte at offset 38: 17 for the section header and name, then 21
        // for the field's. The first cut above 40 is 42, which includes it, so it must have been
        // read even if the reader threw later.
        if (n > 40) { EXPECT_EQ(s.Analyzer.openInNewTab, 0) << n; }
        // Depending on the cut, the count is still the default 5 or already the stored 8; a partly
        // read number would be neither.
        EXPECT_TRUE(s.Editor.chorusCount == 5 || s.Editor.chorusCount == 8) << n;
    }
}
