// Conversions through the machine's real ACM codecs, each result decoded by sox: PCM to IMA ADPCM
// and back, MS ADPCM and MPEG decoding, rate and channel changes; the last partial block of every
// target of several frames a block; a "fact" count at the target's rate (through the tests' codec);
// the strip flags; a refused conversion leaving the target as it was; a bare MPEG stream re-wrapped
// into RIFF; low-rate MPEG made by lame; a WAVE of many chunks; sources whose format blocks'
// sizes disagree and ADPCM sources whose blocks cannot be, refused before any codec.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <memory>

#include "core/gfile.h"
#include "mm/acm_drivers.h"
#include "mm/mm_texts.h"
#include "tests/engine/held_memory.h"
#include "tests/mm/format_blocks.h"
#include "tests/mm/memory_source.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/test_codec.h"
#include "tests/tools/conversion_fixture.h"
#include "tools/acm_conversion_task.h"
#include "tools/converter_tree.h"
#include "tools/file_structure.h"
#include "tools/mpeg_block.h"
#include "tools/native_conversion_task.h"

using namespace conversion_fixture;

namespace {
AcmFormatBytes offered(const WAVEFORMATEX& source, u16 tag, u16 channels, u32 rate) {
    AcmConversion found;
    RecordingHandler sink;
    AcmFormatWish required = {tag, channels, rate, 0}, none = {0, 0, 0, 0};
    EXPECT_TRUE(findAcmConversion(required, none, &source, &found, &sink)) << "tag " << tag;
    return found.format;
}

i32 largestDifference(const std::vector<i16>& a, const std::vector<i16>& b, size_t skip) {
    i32 worst = 0;
    for (size_t i = skip; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

bool convert(const std::string& from, const std::string& to, const WAVEFORMATEX* format, u32 strip = 0,
             BoxScope* boxes = nullptr, u32 container = 0) {
    auto* task = new AcmConversionTask(from.c_str(), to.c_str(), strip, nullptr, format);
    task->container = container;
    bool ok = runOne(task);
    if (!ok && boxes) ADD_FAILURE() << boxes->all();
    return ok;
}

// The ids of the top-level pieces and the chunks of the first RIFF form of a file.
std::string layout(const std::string& path) {
    std::unique_ptr<FileStructure> s(parseFileStructure(path.c_str(), nullptr, nullptr));
    std::string out;
    for (u32 i = 0; s && i < s->childCount(); ++i) {
        BlockBase* b = s->child(i);
        if (b->id == BlockId::EndOfFile) continue;
        out += b->id < 0x1000 ? std::to_string(b->id) : std::string(fourCCText(b->id, false).c_str());
        if (b->id == ChunkId::Riff) {
            out += "(";
            for (u32 k = 0; k < b->childCount(); ++k) out += std::string(fourCCText(b->child(k)->id, false).c_str()) + ";";
            out += ")";
        }
        out += " ";
    }
    return out;
}
}  // namespace

TEST(AcmConversion, ImaAdpcmBothWaysAndPcmChanges) {
    TempDir dir;
    std::string in = dir.file("in.wav");
    ASSERT_EQ(runSox("-n -r 22050 -c 2 -b 16 " + soxPath(in) + " synth 0.5 sine 441 sine 882 vol 0.5"), 0);
    std::string same = dir.file("same.wav");
    ASSERT_EQ(runSox("-n -r 22050 -c 2 -b 16 " + soxPath(same) + " synth 0.5 sine 441 vol 0.5"), 0);
    std::vector<i16> original = waveSamples(in);
    WAVEFORMATEX pcm = pcmFormat(2, 22050, 16);
    AcmFormatBytes ima = offered(pcm, WAVE_FORMAT_IMA_ADPCM, 2, 22050);
    ASSERT_FALSE(ima.empty());
    BoxScope boxes;

    std::string encoded = dir.file("ima.wav");
    ASSERT_TRUE(convert(in, encoded, asFormat(ima), 0, &boxes));
    EXPECT_EQ(layout(encoded), "RIFF(fmt ;fact;data;) ");
    std::vector<i16> bySox = soxSamples(encoded);
    ASSERT_GT(bySox.size(), original.size() * 9 / 10);
    EXPECT_LT(largestDifference(bySox, original, 200), 2000);

    // Back to PCM, the source's "fact" count goes with its format.
    std::string decoded = dir.file("back.wav");
    ASSERT_TRUE(convert(encoded, decoded, &pcm, 0, &boxes));
    EXPECT_EQ(layout(decoded), "RIFF(fmt ;data;) ");
    std::vector<i16> back = soxSamples(decoded);
    EXPECT_EQ(back.size(), bySox.size());
    EXPECT_LT(largestDifference(back, bySox, 0), 4);

    // Rate and channels through the PCM converter: still 441 Hz on the left track.
    struct Case {
        u16 channels;
        u32 rate;
    } cases[] = {{1, 22050}, {2, 11025}, {1, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " " << c.rate);
        WAVEFORMATEX to = pcmFormat(c.channels, c.rate, 16);
        std::string out = dir.file("changed.wav");
        ASSERT_TRUE(convert(same, out, &to, 0, &boxes));
        std::vector<i16> s = soxSamples(out);
        EXPECT_NEAR((double)s.size(), c.rate * 0.5 * c.channels, c.channels * 8.0);
        EXPECT_NEAR(risingCrossings(s, c.channels, 0, 500), 220, 3);
    }
}

namespace {
// Frames in a block of the format: its samples-per-block field where it has one.
u32 framesPerBlock(const WAVEFORMATEX* f) {
    u16 perBlock = 0;
    if (f->cbSize >= 2) memcpy(&perBlock, reinterpret_cast<const u8*>(f) + 18, 2);
    if (perBlock) return perBlock;
    return f->nAvgBytesPerSec ? (u32)((u64)f->nBlockAlign * f->nSamplesPerSec / f->nAvgBytesPerSec) : 1;
}

// The count of the file's "fact" chunk; -1 when it has none.
i64 factCount(const std::string& path) {
    const std::string b = readWholeFile(path);
    size_t at = b.find("fact");
    if (at == std::string::npos || at + 12 > b.size()) return -1;
    u32 n;
    memcpy(&n, b.data() + at + 8, 4);
    return n;
}

// The ACM targets the converter offers for a WAVE file whose blocks hold more than one frame, one
// format per tag, of the source's channels and rate; `offered` gets the tags of every channel count
// and rate.
std::map<u16, AcmFormatBytes> blockTargets(const std::string& source, u16 channels, u32 rate, std::set<u16>& offered) {
    std::map<u16, AcmFormatBytes> out;
    FormatTreeBuild build;
    EXPECT_TRUE(collectFormatGroups(source.c_str(), build, nullptr));
    for (ConverterFormatNode* group : build.groups)
        for (u32 i = 0; i < group->childCount(); ++i) {
            auto* node = static_cast<ConverterFormatNode*>(group->child(i));
            if (node->kind != FormatAcmNode) continue;
            for (const AcmFormatRecord& r : node->convertible) {
                const WAVEFORMATEX* f = asFormat(r.format);
                if (f->wFormatTag == WAVE_FORMAT_PCM || framesPerBlock(f) <= 1) continue;
                offered.insert(f->wFormatTag);
                if (f->nChannels == channels && f->nSamplesPerSec == rate && !out.count(f->wFormatTag))
                    out[f->wFormatTag] = r.format;
            }
        }
    return out;
}
}  // namespace

// A length whose last block is partial: the target decodes, by sox and by the machine's codec, to
// every source frame and less than a block more, the tail still sounding, and its "fact" chunk
// counts the source's frames. Every such target the converter offers is checked, and the test prints
// which (under Wine IMA ADPCM and, for mono, GSM 6.10; MS ADPCM is not offered as a target).
TEST(AcmConversion, APartialLastBlockIsKept) {
    struct Source {
        u16 channels;
        u32 rate;
        u32 frames;  // 0: two lengths by the target's block, one shorter than a block
    } sources[] = {{1, 8000, 0}, {2, 22050, 0}, {2, 44100, 132300}};
    std::map<u16, int> checked;
    std::set<u16> offered;
    for (const Source& source : sources) {
        TempDir dir;
        BoxScope boxes;
        const std::string probe = dir.file("probe.wav");
        const std::string shape = "-r " + std::to_string(source.rate) + " -c " + std::to_string(source.channels) + " ";
        ASSERT_EQ(runSox("-n -b 16 " + shape + soxPath(probe) + " synth 0.1 sine 300"), 0);
        for (const auto& target : blockTargets(probe, source.channels, source.rate, offered)) {
            const WAVEFORMATEX* to = asFormat(target.second);
            const u32 perBlock = framesPerBlock(to);
            std::vector<u32> lengths = {perBlock * 2 + perBlock / 3, perBlock / 2};
            if (source.frames) lengths = {source.frames};
            for (u32 frames : lengths) {
                SCOPED_TRACE(testing::Message() << "tag " << to->wFormatTag << ", " << source.channels << "ch "
                                                << source.rate << " Hz, " << frames << " frames");
                ASSERT_NE(frames % perBlock, 0u);
                const std::string in = dir.file("in.wav"), out = dir.file("out.wav"), back = dir.file("back.wav");
                ASSERT_EQ(runSox(shape + "-n -b 16 " + shape + soxPath(in) + " synth " + std::to_string(frames) + "s sine 300 vol 0.5"), 0);
                ASSERT_EQ(waveSamples(in).size(), (size_t)frames * source.channels);
                ASSERT_TRUE(convert(in, out, to, 0, &boxes));
                EXPECT_EQ(layout(out), "RIFF(fmt ;fact;data;) ");
                EXPECT_EQ(factCount(out), (i64)frames);

                WAVEFORMATEX pcm = pcmFormat(source.channels, source.rate, 16);
                ASSERT_TRUE(convert(out, back, &pcm, 0, &boxes));
                for (const std::vector<i16>& decoded : {soxSamples(out), waveSamples(back)}) {
                    const size_t got = decoded.size() / source.channels;
                    EXPECT_GE(got, frames);
                    EXPECT_LT(got, frames + perBlock);
                    // The tail's second half is sound, not padding.
                    const size_t tail = frames % perBlock;
                    i32 loudest = 0;
                    for (size_t i = (frames - tail / 2) * source.channels; i < (size_t)frames * source.channels && i < decoded.size(); ++i)
                        loudest = std::max<i32>(loudest, std::abs(decoded[i]));
                    EXPECT_GT(loudest, 8000);
                }
                ++checked[to->wFormatTag];
            }
        }
    }
    EXPECT_GT(checked[WAVE_FORMAT_IMA_ADPCM], 0) << "the machine offers IMA ADPCM";
    for (u16 tag : offered) EXPECT_GT(checked[tag], 0) << "tag " << tag << " is offered but was not checked";
    std::string ran;
    for (const auto& c : checked) ran += " " + std::to_string(c.first) + " (" + std::to_string(c.second) + " lengths)";
    printf("Checked block targets by tag:%s\n", ran.c_str());
}

// A target at another rate: its "fact" chunk counts its own frames, the source's scaled by the rates
// (the tests' codec copies 8000 Hz PCM into its own tag at the rate the target names).
TEST(AcmConversion, AFactChunkCountsTheTargetsFrames) {
    TestCodec codec;
    ASSERT_EQ(codec.added, MMSYSERR_NOERROR) << "the test codec could not be added";
    TempDir dir;
    BoxScope boxes;
    const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
    ASSERT_EQ(runSox("-r 8000 -n -r 8000 -c 1 -b 16 " + soxPath(in) + " synth 1001s sine 300"), 0);
    ASSERT_EQ(waveSamples(in).size(), 1001u);
    const struct {
        u32 rate;
        i64 frames;
    } cases[] = {{8000, 1001}, {16000, 2002}, {5000, 626}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        WAVEFORMATEX to = pcmFormat(1, c.rate, 16);
        to.wFormatTag = testCodecTag;
        ASSERT_TRUE(runOne(new AcmConversionTask(in.c_str(), out.c_str(), 0, codec.id, &to))) << boxes.all();
        EXPECT_EQ(layout(out), "RIFF(fmt ;fact;data;) ");
        EXPECT_EQ(factCount(out), c.frames);
    }
}

// A codec that faults while it converts: the fault is contained and the batch ends with a box that
// names the source; no target is left.
TEST(AcmConversion, ACodecFaultNamesTheSource) {
    TestCodec codec;
    ASSERT_EQ(codec.added, MMSYSERR_NOERROR) << "the test codec could not be added";
    TempDir dir;
    const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 " + soxPath(in) + " synth 0.2 sine 300"), 0);
    WAVEFORMATEX to = pcmFormat(1, 8000, 16);
    to.wFormatTag = testCodecTag;
    const int faultsBefore = codec.faults();
    codec.setMode(3);  // a fault in the conversion call
    BoxScope boxes;
    EXPECT_FALSE(runOne(new AcmConversionTask(in.c_str(), out.c_str(), 0, codec.id, &to)));
    codec.setMode(0);
    EXPECT_EQ(codec.faults() - faultsBefore, 1);
    EXPECT_NE(boxes.all().find("The codec failed during the conversion of " + in + "."), std::string::npos)
        << boxes.all();
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.wav"});
}

TEST(AcmConversion, MsAdpcmAndMpegDecode) {
    TempDir dir;
    BoxScope boxes;
    struct Case {
        const char* fixture;
        bool asSoxDecodes;  // sox reads the fixture too
        u32 crossings;
        double samples, slack;
    } cases[] = {
        {"ms_adpcm_500hz.wav", true, 125, 0, 0},
        {"sine1k_mono.mp3", false, 500, 22050, 2 * 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string in = dir.file(c.fixture);
        dir.write(c.fixture, readWholeFile(fixturePath(c.fixture)));
        std::unique_ptr<FileStructure> s(parseFileStructure(in.c_str(), nullptr, nullptr));
        SoundStreamWalker walker(s.get());
        SoundStreamInfo stream = {};
        ASSERT_TRUE(findFirstSoundStream(walker, stream));
        WAVEFORMATEX to = pcmFormat(stream.format->nChannels, stream.format->nSamplesPerSec, 16);
        std::string out = dir.file("out.wav");
        ASSERT_TRUE(convert(in, out, &to, 0, &boxes));
        std::vector<i16> pcm = soxSamples(out);
        if (c.samples) {
            EXPECT_NEAR((double)pcm.size(), c.samples, c.slack);
        }
        EXPECT_NEAR(risingCrossings(pcm, 1, 0, 1000), c.crossings, 3);
        if (c.asSoxDecodes) {
            EXPECT_LT(largestDifference(pcm, soxSamples(in), 0), 200);
        }
    }
}

// The decoding of the Editor's decompression: the machine's decoder of the stream to PCM, with the
// tags around a bare stream left out, gives a plain WAVE of 16-bit samples of the stream's tracks
// and rate; a stream that no codec decodes fails naming the source and the cause, the target as it
// was.
TEST(AcmConversion, DecodingToPcmTakesTheMachinesDecoder) {
    TempDir dir;
    BoxScope boxes;
    const std::string in = dir.file("in.wav"), mp3 = dir.file("tagged.mp3"), out = dir.file("out.wav");
    ASSERT_EQ(runSox("-n -r 22050 -c 2 -b 16 " + soxPath(in) + " synth 1 sine 500 vol 0.7"), 0);
    ASSERT_EQ(runUnixTool("lame --quiet -b 64 --add-id3v2 --tt Title " + soxPath(in) + " " + soxPath(mp3)), 0);
    ASSERT_NE(layout(mp3).find("TAG"), std::string::npos) << layout(mp3);
    const u32 strip = stripId3v1 | stripId3v2 | stripUnknown;
    auto* task = new AcmConversionTask(mp3.c_str(), out.c_str(), strip, nullptr, nullptr);
    task->decodeToPcm = true;
    ASSERT_TRUE(runOne(task)) << boxes.all();
    EXPECT_EQ(layout(out), "RIFF(fmt ;data;) ");
    std::unique_ptr<FileStructure> s(parseFileStructure(out.c_str(), nullptr, nullptr));
    SoundStreamWalker walker(s.get());
    SoundStreamInfo stream = {};
    ASSERT_TRUE(findFirstSoundStream(walker, stream));
    const WAVEFORMATEX& f = *stream.format;
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    const std::vector<i16> pcm = soxSamples(out);
    // One second, and the encoder's info frame, delay and padding: up to four frames of 576.
    EXPECT_NEAR(pcm.size() / 2.0, 22050 + 2 * 576, 2 * 576);
    EXPECT_NEAR(risingCrossings(pcm, 2, 0, 1000), 500, 3);

    dir.write("out.wav", "the old target");
    WAVEFORMATEX strange = pcmFormat(1, 8000, 16);
    strange.wFormatTag = 0x2222;
    dir.write("strange.wav", riffList("RIFF", "WAVE", chunk("fmt ", formatBytes(strange, 16)) +
                                                          chunk("data", std::string(400, '\x11'))));
    task = new AcmConversionTask(dir.file("strange.wav").c_str(), out.c_str(), strip, nullptr, nullptr);
    task->decodeToPcm = true;
    EXPECT_FALSE(runOne(task));
    EXPECT_NE(boxes.all().find(mmText(MmText::NoCodec)), std::string::npos) << boxes.all();
    EXPECT_NE(boxes.all().find(dir.file("strange.wav")), std::string::npos) << boxes.all();
    EXPECT_EQ(dir.read("out.wav"), "the old target");
}

// The strip flags on a WAVE converted to PCM, and on an own sound re-wrapped and decoded: its own
// blocks are never left out, so that "other blocks" leaves the target as it is without flags.
TEST(AcmConversion, StripFlags) {
    TempDir dir;
    std::string pcmSamples((size_t)4000, '\0');
    for (size_t i = 0; i < pcmSamples.size(); i += 2) pcmSamples[i + 1] = (char)(i / 64);
    std::string info = riffList("LIST", "INFO", chunk("INAM", std::string("name\0", 6)));
    std::string id3v2 = std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
    std::string tail = "TAG" + std::string(125, ' ');
    std::string riff = riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + info + chunk("junk", "abcd") + chunk("data", pcmSamples));
    dir.write("in.wav", id3v2 + riff + tail);
    std::string ownSamples;
    for (u32 i = 0; i < 80; ++i) ownSamples += le32(i * 0x01230457u).substr(0, 2);
    const std::string ownFmt = pcmFmt(2, 44100, 16);
    dir.write("own.ravo", ravoHeader(ownFmt.size(), ownSamples.size()) + ownFmt + ownSamples);
    ASSERT_EQ(dir.read("own.ravo").size(), 208u);
    std::vector<i16> ownExpected(ownSamples.size() / 2);
    memcpy(ownExpected.data(), ownSamples.data(), ownSamples.size());

    enum Way { toPcm, rewrap, decode };
    auto run = [&](const std::string& from, const std::string& to, u32 flags, Way way) {
        WAVEFORMATEX pcm = pcmFormat(1, 8000, 16);
        auto* task = new AcmConversionTask(from.c_str(), to.c_str(), flags, nullptr, way == toPcm ? &pcm : nullptr);
        task->decodeToPcm = way == decode;
        return runOne(task);
    };
    BoxScope boxes;
    struct Case {
        const char* source;
        u32 flags;
        Way way;
        const char* layout;
    } cases[] = {
        {"in.wav", 0, toPcm, "ID3\x03 RIFF(fmt ;LIST;junk;data;) TAG  "},
        {"in.wav", stripId3v1 | stripId3v2, toPcm, "RIFF(fmt ;LIST;junk;data;) "},
        {"in.wav", stripInfoLists, toPcm, "ID3\x03 RIFF(fmt ;junk;data;) TAG  "},
        {"in.wav", stripOther | stripId3v1, toPcm, "ID3\x03 RIFF(fmt ;LIST;data;) "},
        {"own.ravo", 0x1F, rewrap, "RIFF(fmt ;data;) "},
        {"own.ravo", stripOther, rewrap, "RIFF(fmt ;data;) "},
        {"own.ravo", 0x1F, decode, "RIFF(fmt ;data;) "},
        {"own.ravo", stripOther, decode, "RIFF(fmt ;data;) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.flags) + " " + std::to_string(c.way));
        const std::string in = dir.file(c.source), out = dir.file("out.wav"), plain = dir.file("plain.wav");
        ASSERT_TRUE(run(in, out, c.flags, c.way)) << boxes.all();
        EXPECT_EQ(layout(out), c.layout);
        const bool own = c.way != toPcm;
        EXPECT_EQ(waveSamples(out), own ? ownExpected : waveSamples(in));
        if (own) {
            // The own file holds no other block: the flags change nothing.
            ASSERT_TRUE(run(in, plain, 0, c.way)) << boxes.all();
            EXPECT_EQ(dir.read("out.wav"), dir.read("plain.wav"));
        }
    }
    EXPECT_EQ(boxes.all(), "");
}

// Samples at the end of a WAVE or own sound that begin with "TAG" are samples: every target of a
// re-wrap, a decode (whatever the strip flags) and, from an own sound, the conversion to WAVE holds
// what the Editor reads from the source. A WAVE form's declared size decides; an own form holds the
// file's last 128 bytes whatever its header declares, as the Editor reads them, so a real tag after
// it is sound too. A real tag after a RIFF form is one: kept without the flag, left out with it.
TEST(AcmConversion, SamplesThatBeginWithTagAreNoTag) {
    TempDir dir;
    auto samples = [](u32 frames, u32 frameBytes) {
        std::string data(frames * frameBytes, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = (char)(i * 7 + 3);
        data.replace(data.size() - 128, 3, "TAG");
        return data;
    };
    const std::string tag = "TAGa title" + std::string(118, ' ');
    struct Source {
        const char* name;
        std::string fmt, data, after;
        u32 frameBytes;
        u64 undeclared;  // of an own sound's bytes, those its header leaves out
    };
    std::vector<Source> sources = {
        {"sixteen.wav", pcmFmt(2, 8000, 16), samples(600, 4), "", 4, 0},
        {"twentyfour.wav", pcmFmt(2, 8000, 24), samples(600, 6), "", 6, 0},
        {"own.ravo", pcmFmt(2, 8000, 16), samples(600, 4), "", 4, 0},
        {"tagged.wav", pcmFmt(2, 8000, 16), samples(600, 4).replace(2400 - 128, 3, "tag"), tag, 4, 0},
        {"tagged.ravo", pcmFmt(2, 8000, 16), samples(600, 4).replace(2400 - 128, 3, "tag"), tag, 4, 0},
        {"short127.ravo", pcmFmt(2, 8000, 16), samples(600, 4), "", 4, 127},
        {"short128.ravo", pcmFmt(2, 8000, 16), samples(600, 4), "", 4, 128},
        {"short200.ravo", pcmFmt(2, 8000, 16), samples(600, 4), "", 4, 200},
    };
    auto isOwn = [](const Source& s) { return std::string(s.name).find(".ravo") != std::string::npos; };
    for (const Source& s : sources) {
        dir.write(s.name, (isOwn(s) ? ravoHeader(s.fmt.size(), s.data.size() - s.undeclared) + s.fmt + s.data
                                    : riffList("RIFF", "WAVE", chunk("fmt ", s.fmt) + chunk("data", s.data))) +
                              s.after);
    }
    BoxScope boxes;
    for (const Source& s : sources) {
        const bool own = isOwn(s);
        // What the Editor shows: of an own sound, every byte after the format block.
        const std::string shown = fileSamples(dir.file(s.name));
        ASSERT_EQ(shown, own ? s.data + s.after : s.data) << s.name;
        enum Way { rewrap, decode, toWave };
        for (const Way way : {rewrap, decode, toWave}) {
            if (way == toWave && !own) continue;
            for (const u32 flags : {0u, (u32)stripId3v1}) {
                if (way == toWave && flags) continue;
                SCOPED_TRACE(std::string(s.name) + (way == rewrap ? " re-wrapped" : way == decode ? " decoded" : " to WAVE") +
                             " flags " + std::to_string(flags));
                const std::string out = dir.file("out.wav");
                ConversionTask* task;
                if (way == toWave) {
                    task = new NativeConversionTask(dir.file(s.name).c_str(), out.c_str(), 0);
                } else {
                    auto* acm = new AcmConversionTask(dir.file(s.name).c_str(), out.c_str(), flags, nullptr, nullptr);
                    acm->decodeToPcm = way == decode;
                    task = acm;
                }
                if (!runOne(task)) {
                    ADD_FAILURE() << boxes.all();
                    continue;
                }
                EXPECT_EQ(layout(out), !own && !s.after.empty() && !flags ? "RIFF(fmt ;data;) TAG  " : "RIFF(fmt ;data;) ");
                const std::string read = fileSamples(out);
                if (read.empty()) {
                    ADD_FAILURE() << "the target does not open";
                    continue;
                }
                if (way == decode) {
                    EXPECT_EQ(read.size() / 4, shown.size() / s.frameBytes);
                } else {
                    EXPECT_TRUE(read == shown) << read.size() << " of " << shown.size() << " bytes";
                }
            }
        }
    }
    EXPECT_EQ(boxes.all(), "");
}

// A stream handed in that is not in the tree fails naming the source and why.
TEST(AcmConversion, AStreamOutsideTheTreeSaysWhy) {
    TempDir dir;
    dir.write("in.wav", riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", std::string(400, '\1'))));
    std::unique_ptr<FileStructure> s(parseFileStructure(dir.file("in.wav").c_str(), nullptr, nullptr));
    SoundStreamWalker walker(s.get());
    SoundStreamInfo stream = {};
    ASSERT_TRUE(findFirstSoundStream(walker, stream));
    stream.topBlock = nullptr;
    WAVEFORMATEX pcm = pcmFormat(1, 8000, 16);
    BoxScope boxes;
    dir.write("out.wav", "the old target");
    EXPECT_FALSE(runOne(new AcmConversionTask(dir.file("in.wav").c_str(), dir.file("out.wav").c_str(), 0, nullptr,
                                              &pcm, s.get(), &stream)));
    EXPECT_NE(boxes.all().find(mmText(MmText::NoSoundStream)), std::string::npos) << boxes.all();
    EXPECT_NE(boxes.all().find(dir.file("in.wav")), std::string::npos) << boxes.all();
    EXPECT_EQ(dir.read("out.wav"), "the old target");
}

TEST(AcmConversion, RefusedConversionLeavesTheTarget) {
    TempDir dir;
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 " + soxPath(dir.file("in.wav")) + " synth 0.1 sine 300"), 0);
    dir.write("out.wav", "the old target");
    WAVEFORMATEX strange = pcmFormat(1, 8000, 16);
    strange.wFormatTag = 0x2222;
    BoxScope boxes;
    EXPECT_FALSE(convert(dir.file("in.wav"), dir.file("out.wav"), &strange));
    EXPECT_NE(boxes.all().find("cannot be converted"), std::string::npos) << boxes.all();
    EXPECT_NE(boxes.all().find(dir.file("in.wav")), std::string::npos);
    EXPECT_EQ(dir.read("out.wav"), "the old target");
    EXPECT_EQ(dir.list().size(), 2u);
}

// A source whose format block's sizes disagree reaches no codec: the task fails with a box naming
// the source and the fault, writes no target and holds nothing large; the batch ends there.
TEST(AcmConversion, ASourceWhoseSizesDisagreeIsRefused) {
    // The "fmt " content: 16 bytes of a plain PCM block.
    auto fmt = [](const std::vector<u8>& b) {
        return std::string(b.begin(), b.begin() + (b.size() == 18 ? 16 : b.size()));
    };
    const auto byteRate = &WAVEFORMATEX::nAvgBytesPerSec;
    const std::vector<u8> mono = sampleBlock(WAVE_FORMAT_PCM, 1, 16, 0, 22050);
    const struct Case {
        const char* what;
        std::string fmt;
        const char* fault;
    } cases[] = {
        {"byte rate 0", fmt(withField(mono, byteRate, 0)), "Wrong average bytes per second value: 0"},
        {"block align 0", fmt(withField(mono, &WAVEFORMATEX::nBlockAlign, 0)), "Wrong block align value: 0"},
        {"16 bits of 4 tracks, byte rate 0", fmt(withField(sampleBlock(WAVE_FORMAT_PCM, 4, 16, 0, 22050), byteRate, 0)),
         "Wrong average bytes per second value: 0"},
        {"extensible pcm, byte rate 0", fmt(withField(sampleBlock(extensibleFormatTag, 2, 16, 1, 22050), byteRate, 0)),
         "Wrong average bytes per second value: 0"},
        {"a byte rate below its rate", fmt(withField(mono, byteRate, 1)), "Wrong average bytes per second value: 1"},
        {"a byte rate above its rate", fmt(withField(mono, byteRate, 0x40000000)),
         "Wrong average bytes per second value: 1073741824"},
    };
    WAVEFORMATEX target = pcmFormat(2, 44100, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.wav", riffList("RIFF", "WAVE", chunk("fmt ", c.fmt) + chunk("data", std::string(400, '\x11'))));
        BoxScope boxes;
        HeldMemory held;
        EXPECT_FALSE(convert(dir.file("in.wav"), dir.file("out.wav"), &target));
        // The parse of 444 bytes and the box; a codec's buffers for a byte rate of 1 held 350 KB.
        EXPECT_LT(held.peak(), 160u << 10);
        EXPECT_NE(boxes.all().find(c.fault), std::string::npos) << boxes.all();
        EXPECT_NE(boxes.all().find(dir.file("in.wav")), std::string::npos) << boxes.all();
        EXPECT_EQ(dir.list(), std::vector<std::string>{"in.wav"});
    }

    // The batch ends at the refused task: the next one does not run.
    TempDir dir;
    dir.write("bad.wav", riffList("RIFF", "WAVE", chunk("fmt ", cases[0].fmt) + chunk("data", std::string(400, 0))));
    ASSERT_EQ(runSox("-n -r 22050 -c 1 -b 16 " + soxPath(dir.file("good.wav")) + " synth 0.1 sine 300"), 0);
    BoxScope boxes;
    ConversionList list;
    for (const char* name : {"bad", "good"}) {
        const std::string from = dir.file(std::string(name) + ".wav"), to = dir.file(std::string(name) + " out.wav");
        list.tasks.push_back(new AcmConversionTask(from.c_str(), to.c_str(), 0, nullptr, &target));
    }
    EXPECT_THROW(runConversionBatch(list, nullptr, nullptr, false), GException);
    for (ConversionTask* t : list.tasks) delete t;
    EXPECT_EQ(dir.list().size(), 2u);
    EXPECT_FALSE(pathExists(dir.file("good out.wav").c_str()));
}

// ADPCM WAVE files made by sox (IMA and tag 2, one and two tracks, as many samples a block as it
// holds) convert to PCM as sox decodes them; the same files with a block align or samples per block
// of 0, or one sample a block more than it holds, reach no codec: the task fails with a box naming
// the source and the fault, and writes no target.
TEST(AcmConversion, AdpcmBlocksAreCheckedBeforeTheCodec) {
    // Offsets in the "fmt " content.
    const size_t alignAt = 12, samplesAt = 18;
    struct Change {
        const char* what;
        size_t at;
        int value;  // -1: one more than the file's own
        const char* fault;
    } changes[] = {
        {"as sox writes it", 0, 0, nullptr},
        {"block align 0", alignAt, 0, "Bad ADPCM sound block: Wrong block align value: 0"},
        {"0 samples per block", samplesAt, 0, "Bad ADPCM sound block: Wrong samples per block value: 0"},
        {"one sample a block too many", samplesAt, -1, "Bad ADPCM sound block: Wrong samples per block value: "},
    };
    for (const char* encoding : {"ima-adpcm", "ms-adpcm"})
        for (u16 channels : {1, 2}) {
            TempDir dir;
            const std::string made = dir.file("made.wav");
            ASSERT_EQ(runSox("-n -r 8000 -c " + std::to_string(channels) + " -e " + encoding + " " + soxPath(made) +
                             " synth 0.5 sine 440 vol 0.7"),
                      0);
            const std::string original = dir.read("made.wav");
            const size_t fmtAt = original.find("fmt ") + 8;
            u16 samples;
            memcpy(&samples, original.data() + fmtAt + samplesAt, 2);
            const std::vector<i16> bySox = soxSamples(made);
            ASSERT_FALSE(bySox.empty());
            WAVEFORMATEX target = pcmFormat(channels, 8000, 16);
            for (const Change& c : changes) {
                SCOPED_TRACE(testing::Message() << encoding << ", " << channels << " tracks, " << c.what);
                std::string bytes = original;
                const u16 value = (u16)(c.value < 0 ? samples + 1 : c.value);
                if (c.at) memcpy(&bytes[fmtAt + c.at], &value, 2);
                dir.write("in.wav", bytes);
                const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
                BoxScope boxes;
                if (!c.fault) {
                    ASSERT_TRUE(convert(in, out, &target, 0, &boxes));
                    const std::vector<i16> decoded = waveSamples(out);
                    EXPECT_GE(decoded.size(), bySox.size());
                    EXPECT_LT(largestDifference(decoded, bySox, 0), 200);
                    DeleteFileA(out.c_str());
                    continue;
                }
                EXPECT_FALSE(convert(in, out, &target));
                const std::string fault = c.fault + (c.value < 0 ? std::to_string(value) : std::string());
                EXPECT_NE(boxes.all().find(fault), std::string::npos) << boxes.all();
                EXPECT_NE(boxes.all().find(in), std::string::npos) << boxes.all();
                EXPECT_FALSE(dir.exists("out.wav"));
            }
        }
}

TEST(AcmConversion, BareMpegRewrappedIntoRiffAndBack) {
    TempDir dir;
    dir.write("in.mp3", readWholeFile(fixturePath("sine1k_mono.mp3")));
    BoxScope boxes;
    std::string wrapped = dir.file("wrapped.wav");
    ASSERT_TRUE(convert(dir.file("in.mp3"), wrapped, nullptr, 0, &boxes, ChunkId::Riff));
    std::string bytes = dir.read("wrapped.wav");
    std::string mp3 = dir.read("in.mp3");
    // A fresh "data" header right before the whole stream.
    size_t at = bytes.find("data");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 4, 4), u32le((u32)mp3.size()));
    EXPECT_EQ(bytes.substr(at + 8), mp3);
    EXPECT_EQ(layout(wrapped), "RIFF(fmt ;data;) ");

    // Wine's MPEG decoder reads it from inside the WAVE.
    std::string pcm = dir.file("pcm.wav");
    WAVEFORMATEX to = pcmFormat(1, 44100, 16);
    ASSERT_TRUE(convert(wrapped, pcm, &to, 0, &boxes));
    std::vector<i16> s = soxSamples(pcm);
    EXPECT_NEAR((double)s.size(), 22050.0, 2 * 1152.0);
    EXPECT_NEAR(risingCrossings(s, 1, 0, 1000), 500, 3);

    // And out again: the stream copied bare.
    std::string again = dir.file("again.mp3");
    ASSERT_TRUE(convert(wrapped, again, nullptr, 0, &boxes));
    EXPECT_EQ(dir.read("again.mp3"), mp3);
}

// Low-rate layer III made by lame: MPEG-2 at 22.05 kHz and MPEG-2.5 at 8 kHz, whose frames are
// 72 x bitrate / rate bytes. Stepping through the stream by the lengths the block gives lands on
// every frame header and ends with the file; the format's block size is the first frame's length,
// a WAVE written around the stream carries it, and Wine's decoder gets the tone's length and pitch.
TEST(AcmConversion, LowRateMpegFromLame) {
    struct Case {
        const char* what;
        u32 rate;
        const char* bitrate;
        u16 frame;
    } cases[] = {{"MPEG-2", 22050, "32", 104}, {"MPEG-2.5", 8000, "16", 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        BoxScope boxes;
        const std::string wav = dir.file("in.wav"), mp3 = dir.file("in.mp3");
        ASSERT_EQ(runSox("-n -r " + std::to_string(c.rate) + " -c 1 -b 16 " + soxPath(wav) + " synth 1 sine 200 vol 0.5"), 0);
        ASSERT_EQ(runUnixTool("lame --quiet -m m -b " + std::string(c.bitrate) + " " + soxPath(wav) + " " + soxPath(mp3)), 0);
        const std::string bytes = readWholeFile(mp3);

        std::unique_ptr<FileStructure> s(parseFileStructure(mp3.c_str(), nullptr, nullptr));
        SoundStreamWalker walker(s.get());
        SoundStreamInfo stream = {};
        ASSERT_TRUE(findFirstSoundStream(walker, stream));
        ASSERT_EQ(stream.format->wFormatTag, WAVE_FORMAT_MPEGLAYER3);
        EXPECT_EQ(stream.format->nSamplesPerSec, c.rate);
        EXPECT_EQ(stream.format->nBlockAlign, c.frame);
        EXPECT_EQ(reinterpret_cast<const MPEGLAYER3WAVEFORMAT*>(stream.format)->nBlockSize, c.frame);
        u64 at = stream.dataOffset;
        u32 frames = 0;
        while (at + 4 <= bytes.size()) {
            const u8* header = reinterpret_cast<const u8*>(bytes.data()) + at;
            ASSERT_TRUE(isMpegFrameHeader(header, 3)) << "frame " << frames << " at " << at;
            ASSERT_GT(mpegFrameBytes(header), 0u);
            at += mpegFrameBytes(header);
            ++frames;
        }
        EXPECT_EQ(at, bytes.size());
        EXPECT_GT(frames, 10u);

        const std::string wrapped = dir.file("wrapped.wav");
        ASSERT_TRUE(convert(mp3, wrapped, nullptr, 0, &boxes, ChunkId::Riff));
        const std::string written = readWholeFile(wrapped);
        const size_t fmt = written.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        MPEGLAYER3WAVEFORMAT header = {};
        ASSERT_GE(written.size(), fmt + 8 + sizeof header);
        memcpy(&header, written.data() + fmt + 8, sizeof header);
        EXPECT_EQ(header.wfx.nBlockAlign, c.frame);
        EXPECT_EQ(header.nBlockSize, c.frame);

        const std::string pcm = dir.file("pcm.wav");
        WAVEFORMATEX to = pcmFormat(1, c.rate, 16);
        ASSERT_TRUE(convert(wrapped, pcm, &to, 0, &boxes));
        std::vector<i16> decoded = soxSamples(pcm);
        EXPECT_NEAR((double)decoded.size(), (double)c.rate, 4 * 576.0);
        EXPECT_NEAR(risingCrossings(decoded, 1, 0, 1000), 200, 6);
    }
}

// More chunks before "data" than the analyzer lists (6000 labels, 88 KB): the conversion still
// finds the sound and keeps the labels.
TEST(AcmConversion, AWaveOfManyChunksBeforeItsData) {
    TempDir dir;
    std::string labels;
    for (u32 i = 0; i < 6000; ++i) labels += chunk("labl", le32(i) + "ab");
    std::string samples;
    for (u32 i = 0; i < 4000; ++i) samples += std::string(1, (char)(i * 7)) + std::string(1, (char)(i / 40));
    dir.write("in.wav", riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) +
                                                     riffList("LIST", "adtl", labels) + chunk("data", samples)));
    ASSERT_LT(readWholeFile(dir.file("in.wav")).size() / 256 + 4096, 6000u);
    BoxScope boxes;
    const std::string out = dir.file("out.wav");
    WAVEFORMATEX to = pcmFormat(1, 8000, 16);
    ASSERT_TRUE(convert(dir.file("in.wav"), out, &to, 0, &boxes));
    EXPECT_EQ(waveSamples(out), waveSamples(dir.file("in.wav")));
    EXPECT_EQ(soxSamples(out), waveSamples(dir.file("in.wav")));
    const std::string written = readWholeFile(out);
    EXPECT_NE(written.find(labels), std::string::npos);
}
