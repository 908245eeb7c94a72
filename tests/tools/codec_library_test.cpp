// The program's own codec library, loaded for real: its parse gives the analyzer's kind-12 blocks,
// its enumerations, and conversions through the busy byte with progress, stop, and (in the tests'
// build) forced results and a message that fills its buffer; the shipped library deaf to those
// switches; stand-in streams of whole frames and their false claims; crafted WAVE files walked as
// the program parses them, a stop inside that walk, each kind of sample the library decodes, and
// sources past 2 GB up to what a target holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "core/paths.h"
#include "core/progress.h"
#include "mm/codec_plugin.h"
#include "mm/riff_block.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/mm/switched_codec.h"
#include "tests/tools/analyzer_bytes.h"
#include "tools/codec_calls.h"

namespace {
// A stand-in stream file of the streams given as {rate, channels, bytes, title}.
std::string standInFile(std::initializer_list<CodecStandInStream> streams) {
    std::string s = le32(codecStandInMagic) + le32((u32)streams.size());
    for (const CodecStandInStream& h : streams) s += std::string(reinterpret_cast<const char*>(&h), sizeof h);
    for (const CodecStandInStream& h : streams)
        for (u32 i = 0; i < h.bytes; ++i) s += (char)(i * 7);
    return s;
}

// A 16-byte "fmt " content of the tag given.
std::string fmtOf(u16 tag, u16 channels, u32 rate, u16 bits) {
    std::string f = pcmFmt(channels, rate, bits);
    f[0] = (char)tag;
    f[1] = (char)(tag >> 8);
    return f;
}

// An extensible "fmt " content: cbSize 22, valid bits, mask, the sub-format of the tag given.
std::string extensibleFmt(u16 tag, u16 channels, u32 rate, u16 bits) {
    return fmtOf(0xFFFE, channels, rate, bits) + std::string("\x16\0", 2) + (char)bits + '\0' + le32(3) +
           (char)tag + (char)(tag >> 8) + std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
}

// The outcome and message of converting the file at path into out.
CodecOutcome convertFile(const std::string& path, const std::string& out, GString& message) {
    CodecSourceDescriptor source{path.c_str(), "wav"};
    CodecTargetDescriptor target{out.c_str(), "wav"};
    return runCodecConvert(codecPlugin().convert, source, target, fileSizeByName(path.c_str()), nullptr, message);
}

// The library beside the test program, for the test's length.
struct Library {
    Library() { loaded = loadCodecPlugin(); }
    ~Library() { unloadCodecPlugin(); }
    bool loaded;
};

struct Recorder : JobProgress {
    bool report(u64 done, const char*) override {
        reports.push_back(done);
        if (nestedCall) nested = runCodecConvert(codecPlugin().convert, *source, *target, 0, nullptr, nestedText);
        if (heard) heard(done);
        return stopAt && done >= stopAt;
    }
    std::vector<u64> reports;
    std::function<void(u64)> heard;
    u64 stopAt = 0;
    bool nestedCall = false;
    const CodecSourceDescriptor* source = nullptr;
    const CodecTargetDescriptor* target = nullptr;
    CodecOutcome nested = CodecOutcome::Done;
    GString nestedText;
};
}  // namespace

TEST(CodecLibrary, ParseGivesPluginStreams) {
    Library library;
    ASSERT_TRUE(library.loaded);
    // The structure asks the loaded library.
    Parsed p("two.dzs", standInFile({{22050, 1, 1000, "Voice"}, {44100, 2, 4000, "Music"}}));
    Parsed other("a.xyz", std::string(500, 'q'));
    EXPECT_EQ(p.layout(), "Stream 1: Voice@0+5096 Stream 2: Music@0+5096 [EOF]@5096+0");
    EXPECT_EQ(p.root->fileKind, BlockId::PluginStream);
    PointerArray streams;
    collectSoundStreams(p.root.get(), streams);
    ASSERT_EQ(streams.count, 2u);
    const SoundStreamInfo* second = streams.at<SoundStreamInfo>(1);
    EXPECT_STREQ(second->title.c_str(), "Music");
    EXPECT_EQ(second->format->nSamplesPerSec, 44100u);
    EXPECT_EQ(second->format->nChannels, 2);
    EXPECT_EQ(second->format->nAvgBytesPerSec, 44100u * 2 * 2);
    freeSoundStreams(streams);
    // A file the library does not know is one unknown range.
    EXPECT_EQ(other.layout(), "[Unknown]@0+500 [EOF]@500+0");
}

TEST(CodecLibrary, Enumerations) {
    Library library;
    ASSERT_TRUE(library.loaded);
    std::vector<CodecEncoderInfo> encoders;
    listCodecEncoders(codecPlugin().enumerateEncoders, encoders);
    ASSERT_EQ(encoders.size(), 1u);
    EXPECT_EQ(encoders[0].family, (u32)CodecFamilyPcm);
    std::vector<CodecDecoderInfo> decoders;
    listCodecDecoders(codecPlugin().enumerateDecoders, "x.dzs", decoders);
    ASSERT_EQ(decoders.size(), 2u);
    EXPECT_EQ(decoders[0].flag, 1);
    EXPECT_EQ(decoders[1].flag, 0);
}

TEST(CodecLibrary, Conversions) {
    SwitchedCodecLibrary library;
    ASSERT_TRUE(library.loaded);
    TempDir dir;
    const u32 bytes = 3 * 1048576 + 1000;
    dir.write("in.dzs", standInFile({{8000, 2, bytes, "Long"}}));
    const std::string in = dir.file("in.dzs"), out = dir.file("out.wav");
    CodecSourceDescriptor source{in.c_str(), "dzs"};
    CodecTargetDescriptor target{out.c_str(), "wav"};
    GString message;

    // Done: a 16-bit PCM WAVE of the stream's bytes, progress at every whole MiB, a second call
    // refused while it runs.
    Recorder progress;
    progress.nestedCall = true;
    progress.source = &source;
    progress.target = &target;
    EXPECT_EQ(runCodecConvert(codecPlugin().convert, source, target, bytes, &progress, message), CodecOutcome::Done);
    EXPECT_EQ(progress.reports, (std::vector<u64>{1048576, 2 * 1048576, 3 * 1048576}));
    EXPECT_EQ(progress.nested, CodecOutcome::Busy);
    {
        RecordingHandler handler;
        GFile file(&handler);
        ASSERT_TRUE(fileOpen(file, out.c_str(), FileMode::Read));
        std::unique_ptr<RiffListBlock> root(readRiffFile(file, nullptr));
        ASSERT_NE(root, nullptr);
        ASSERT_NE(waveDataBlock(root.get()), nullptr);
        EXPECT_EQ(waveDataBlock(root.get())->contentSize(), bytes);
        fileCloseQuietly(file);
    }

    // The stop: result 2 and no output.
    Recorder stopping;
    stopping.stopAt = 1048576;
    EXPECT_EQ(runCodecConvert(codecPlugin().convert, source, target, bytes, &stopping, message), CodecOutcome::Failed);
    EXPECT_FALSE(dir.exists("out.wav"));

    // Results and messages the tests choose.
    struct Case {
        const char* result;
        const char* text;
        CodecOutcome outcome;
        size_t length;
    } cases[] = {
        {"1", "*", CodecOutcome::FailedWithText, codecMessageBytes - 1},
        {"1", "bad input", CodecOutcome::FailedWithText, 9},
        {"2", "", CodecOutcome::Failed, 0},
        {"3", "", CodecOutcome::Done, 0},
        {"0", "", CodecOutcome::Done, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        SetEnvironmentVariableA("DARODEZA_RESULT", c.result);
        SetEnvironmentVariableA("DARODEZA_MESSAGE", *c.text ? c.text : nullptr);
        EXPECT_EQ(runCodecConvert(codecPlugin().convert, source, target, bytes, nullptr, message), c.outcome);
        EXPECT_EQ(message.length, c.length);
    }
    SetEnvironmentVariableA("DARODEZA_RESULT", nullptr);
    SetEnvironmentVariableA("DARODEZA_MESSAGE", nullptr);
}

// A stand-in stream is decoded in whole frames, its header counting what is written; one wider
// than 4 GB a second, one that claims more bytes than its file holds, or one whose target's disk
// fills, fails with a text that names the cause (and the file) and leaves no target.
TEST(CodecLibrary, StandInStreamsOfWholeFramesOnly) {
    SwitchedCodecLibrary library;
    ASSERT_TRUE(library.loaded);
    struct Case {
        const char* what;
        CodecStandInStream head;
        u32 held;     // bytes of samples in the file
        u32 written;  // bytes of the target's data; 0: the conversion fails
        std::string message;
    } cases[] = {
        {"a partial last frame", {8000, 3, 1001, "Odd"}, 1001, 996, ""},
        {"whole frames", {8000, 3, 996, "Even"}, 996, 996, ""},
        {"wider than 4 GB a second", {0x80000000u, 2, 1000, "Wide"}, 1000, 0,
         "The file's 2 tracks at 2147483648 Hz take more than 4 GB a second as 16-bit samples; the library writes "
         "WAVE files of at most 4 GB a second"},
        {"claiming more than the file holds", {8000, 2, 5000, "Short"}, 1000, 0,
         "The stream in %s claims 5000 bytes of samples; the file holds only 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = standInFile({c.head});
        dir.write("in.dzs", file.substr(0, file.size() - c.head.bytes + c.held));
        const std::string in = dir.file("in.dzs"), out = dir.file("out.wav");
        GString message, expected;
        stringFormat(expected, c.message.c_str(), in.c_str());
        EXPECT_EQ(convertFile(in, out, message), c.written ? CodecOutcome::Done : CodecOutcome::FailedWithText);
        EXPECT_STREQ(message.c_str(), expected.c_str());
        if (!c.written) {
            EXPECT_FALSE(dir.exists("out.wav"));
            continue;
        }
        const std::string written = dir.read("out.wav");
        ASSERT_EQ(written.size(), 44u + c.written);
        EXPECT_EQ(written.substr(0, 8), "RIFF" + le32(36 + c.written));
        EXPECT_EQ(written.substr(36, 8), "data" + le32(c.written));
        EXPECT_EQ(written.substr(44), file.substr(file.size() - c.head.bytes, c.written));
    }
    // A disk that fills during the write (the tests' build): a text naming the source and the cause,
    // no target.
    TempDir dir;
    dir.write("in.dzs", standInFile({{8000, 2, 300000, "Long"}}));
    const std::string in = dir.file("in.dzs"), out = dir.file("out.wav");
    SetEnvironmentVariableA("DARODEZA_DISK_BYTES", "100000");
    GString message;
    EXPECT_EQ(convertFile(in, out, message), CodecOutcome::FailedWithText);
    SetEnvironmentVariableA("DARODEZA_DISK_BYTES", nullptr);
    EXPECT_EQ(std::string(message.c_str()),
              "The sound of " + in + " could not be written to " + out + ": No space left on device");
    EXPECT_FALSE(dir.exists("out.wav"));
}

namespace {
// What a conversion of a file ended with.
struct Conversion {
    CodecOutcome outcome;
    std::string message, target;
};

Conversion convertIn(const TempDir& dir, const char* name) {
    const std::string out = dir.file("out.wav");
    GString message;
    Conversion c;
    c.outcome = convertFile(dir.file(name), out, message);
    c.message = message.c_str();
    c.target = dir.exists("out.wav") ? dir.read("out.wav") : "";
    DeleteFileA(out.c_str());
    return c;
}

bool operator==(const Conversion& a, const Conversion& b) {
    return a.outcome == b.outcome && a.message == b.message && a.target == b.target;
}
}  // namespace

// The shipped library reads no environment: with each switch of the tests' build set, a conversion
// that succeeds and one that fails end exactly as without it, while the tests' build heeds the same
// setting; no switch's name is in the shipped library.
TEST(CodecLibrary, TheShippedLibraryIgnoresTheTestSwitches) {
    TempDir dir;
    dir.write("good.dzs", standInFile({{8000, 2, 300000, "Long"}}));
    const std::string claiming = standInFile({{8000, 2, 5000, "Short"}});
    dir.write("bad.dzs", claiming.substr(0, claiming.size() - 4000));
    Conversion good, bad;
    {
        Library library;
        ASSERT_TRUE(library.loaded);
        good = convertIn(dir, "good.dzs");
        bad = convertIn(dir, "bad.dzs");
    }
    ASSERT_EQ(good.outcome, CodecOutcome::Done);
    ASSERT_EQ(good.target.size(), 44u + 300000);
    ASSERT_EQ(bad.outcome, CodecOutcome::FailedWithText);
    const struct {
        const char* name;
        const char* value;
    } switches[] = {
        {"DARODEZA_DISK_BYTES", "100000"}, {"DARODEZA_DISK_BYTES", "none"}, {"DARODEZA_RESULT", "0"},
        {"DARODEZA_RESULT", "1"},          {"DARODEZA_RESULT", "2"},         {"DARODEZA_RESULT", "3"},
        {"DARODEZA_MESSAGE", "no decoder"}, {"DARODEZA_MESSAGE", "*"},
    };
    for (const auto& with : switches) {
        SCOPED_TRACE(std::string(with.name) + "=" + with.value);
        SetEnvironmentVariableA(with.name, with.value);
        {
            Library library;
            ASSERT_TRUE(library.loaded);
            EXPECT_TRUE(convertIn(dir, "good.dzs") == good);
            EXPECT_TRUE(convertIn(dir, "bad.dzs") == bad);
        }
        {
            SwitchedCodecLibrary switched;
            ASSERT_TRUE(switched.loaded);
            EXPECT_FALSE(convertIn(dir, "good.dzs") == good && convertIn(dir, "bad.dzs") == bad)
                << "the tests' build does not heed the switch";
        }
        SetEnvironmentVariableA(with.name, nullptr);
    }
    GString folder = programFolder();
    const std::string image = readWholeFile(std::string(folder.c_str()) + "\\darodeza.dll");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.find("DARODEZA"), std::string::npos);
}

// WAVE sources of more than 2^31 - 1 bytes of samples are one stream as long as their 16-bit form
// fits a target (its size counted in 64 bits before the target's header is written); a longer one
// is refused with that cause before a target is made. Sparse files; a conversion is stopped at its
// first progress report, when the target's header and first samples are checked.
TEST(CodecLibrary, SourcesPastTwoGigabytesUpToTheTargetLimit) {
    Library library;
    ASSERT_TRUE(library.loaded);
    std::string deep, deepDecoded, small;
    deepSamples(3000, deep, deepDecoded);
    for (int i = 0; i < 3000; ++i) small += (char)(i * 7);
    const std::string smallDecoded = widenedSamples(small);
    struct Case {
        const char* what;
        std::string fmt;
        u32 rate;
        u32 dataBytes;
        const std::string* head;
        const std::string* decoded;
        u64 target;  // bytes of the 16-bit form; 0: refused
    } cases[] = {
        {"24-bit stereo, 3,000,000,000 bytes", fmtOf(1, 2, 48000, 24), 48000, 3000000000u, &deep, &deepDecoded, 2000000000u},
        {"8-bit mono, as long as a target holds", fmtOf(1, 1, 8000, 8), 8000, 2147483629u, &small, &smallDecoded,
         4294967258u},
        {"8-bit mono, 2^31 + 2 bytes", fmtOf(1, 1, 8000, 8), 8000, 2147483650u, &small, &smallDecoded, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
        ASSERT_TRUE(writeSparseWave(in, c.fmt, c.dataBytes, *c.head));
        const CodecStreamEntry* entries = nullptr;
        ASSERT_EQ(codecPlugin().parseFile(in.c_str(), &entries), 1);
        EXPECT_EQ(entries[0].words[28], c.rate);

        CodecSourceDescriptor source{in.c_str(), "wav"};
        CodecTargetDescriptor target{out.c_str(), "wav"};
        GString message;
        Recorder first;
        first.stopAt = 1;
        std::string written;
        first.heard = [&](u64) { written = dir.read("out.wav"); };
        const CodecOutcome outcome =
            runCodecConvert(codecPlugin().convert, source, target, fileSizeByName(in.c_str()), &first, message);
        EXPECT_FALSE(dir.exists("out.wav"));
        if (!c.target) {
            EXPECT_EQ(outcome, CodecOutcome::FailedWithText);
            EXPECT_EQ(std::string(message.c_str()), "The sound of " + in +
                                                        " takes more than 4 GB as 16-bit samples; the library writes "
                                                        "WAVE files of at most 4 GB");
            EXPECT_TRUE(first.reports.empty());
            continue;
        }
        EXPECT_EQ(outcome, CodecOutcome::Failed) << message.c_str();
        ASSERT_EQ(first.reports.size(), 1u);
        EXPECT_GE(first.reports[0], codecProgressStep);
        ASSERT_GE(written.size(), 44 + c.decoded->size());
        EXPECT_EQ(written.substr(0, 8), "RIFF" + le32((u32)(c.target + 36)));
        EXPECT_EQ(written.substr(36, 8), "data" + le32((u32)c.target));
        EXPECT_TRUE(written.substr(44, c.decoded->size()) == *c.decoded);
    }
}

// Crafted WAVE files: the library walks the chunks as the program's parse does (a pad byte skipped
// only when it is zero, every step forward, 64-bit positions), so both find the same stream, and a
// chunk size of 0xFFFFFFF8 ends the walk instead of leading back to its own header.
TEST(CodecLibrary, CraftedWavesParseAsTheProgramParses) {
    Library library;
    ASSERT_TRUE(library.loaded);
    std::string samples(3001, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (char)(i * 13);
    const std::string fmt = chunk("fmt ", pcmFmt(1, 8000, 8));
    struct Case {
        const char* what;
        std::string bytes;
        u64 dataOffset;  // where the program finds the samples; 0: no stream
        CodecOutcome outcome;
        const char* message;
    } cases[] = {
        {"an odd chunk without its pad byte", unpaddedWave(samples), 77, CodecOutcome::Done, ""},
        {"an odd chunk with its zero pad byte", riffList("RIFF", "WAVE", fmt + chunk("junk", "x") + chunk("data", samples)),
         54, CodecOutcome::Done, ""},
        {"a chunk of 0xFFFFFFF8 bytes", riffList("RIFF", "WAVE", fmt + chunkClaiming("evil", 0xFFFFFFF8, "") + chunk("data", samples)),
         0, CodecOutcome::FailedWithText, "A chunk of the file is damaged"},
        {"a form of 0xFFFFFFF8 bytes", "RIFF" + le32(0xFFFFFFF8) + "WAVE" + chunkClaiming("evil", 0xFFFFFFF8, fmt),
         0, CodecOutcome::FailedWithText, "A chunk of the file is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p("in.wav", c.bytes);
        ASSERT_TRUE(p.root);
        SoundStreamWalker walker(p.root.get());
        SoundStreamInfo stream = {};
        const bool found = findFirstSoundStream(walker, stream);
        EXPECT_EQ(found, c.dataOffset != 0);
        if (found) {
            EXPECT_EQ(stream.dataOffset, c.dataOffset);
            EXPECT_EQ(stream.dataSize, samples.size());
        }
        const CodecStreamEntry* entries = nullptr;
        const i32 streams = codecPlugin().parseFile(p.path.c_str(), &entries);
        ASSERT_EQ(streams, found ? 1 : 0);
        if (found) {
            EXPECT_EQ(entries[0].words[28], 8000u);
            EXPECT_EQ(entries[0].words[30], 1u);
        }
        const std::string out = p.dir.file("out.wav");
        CodecSourceDescriptor source{p.path.c_str(), "wav"};
        CodecTargetDescriptor target{out.c_str(), "wav"};
        GString message;
        EXPECT_EQ(runCodecConvert(codecPlugin().convert, source, target, c.bytes.size(), nullptr, message), c.outcome);
        EXPECT_STREQ(message.c_str(), c.message);
        // The samples written are the ones the program's parse found.
        const std::string written = p.dir.exists("out.wav") ? p.dir.read("out.wav") : "";
        const std::string wide = widenedSamples(samples);
        EXPECT_EQ(written.size() > wide.size() ? written.substr(written.size() - wide.size()) : "", found ? wide : "");
    }
}

// A stop asked while the library walks the chunks ends the conversion at that step: the progress
// object hears the walk's position, and nothing is written.
TEST(CodecLibrary, StopInsideTheChunkWalk) {
    Library library;
    ASSERT_TRUE(library.loaded);
    TempDir dir;
    const std::string samples(1000, 'a');
    const std::string big = chunk("junk", std::string(3 * 1048576, 'j'));
    dir.write("in.wav", unpaddedWave(samples, big));
    const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
    const u64 size = fileSizeByName(in.c_str());
    CodecSourceDescriptor source{in.c_str(), "wav"};
    CodecTargetDescriptor target{out.c_str(), "wav"};
    GString message;
    // The walk's first step past 1 MiB is the header after the big chunk.
    const u64 afterBig = 12 + 24 + big.size();
    Recorder stopping;
    stopping.stopAt = 1;
    EXPECT_EQ(runCodecConvert(codecPlugin().convert, source, target, size, &stopping, message), CodecOutcome::Failed);
    EXPECT_EQ(stopping.reports, std::vector<u64>{afterBig});
    EXPECT_FALSE(dir.exists("out.wav"));
    // Not stopped, the same walk goes on to the data.
    Recorder going;
    EXPECT_EQ(runCodecConvert(codecPlugin().convert, source, target, size, &going, message), CodecOutcome::Done);
    EXPECT_EQ(going.reports, std::vector<u64>{afterBig});
    EXPECT_EQ(dir.read("out.wav").substr(44), widenedSamples(samples));
}

// WAVE sources at any rate and track count a 16-bit WAVE holds become 16-bit PCM WAVE of the same
// rate, tracks and samples (whole frames; from 128 tracks the block size and from 256 the track
// count take both bytes of their fields); other samples fail with what the library reads, and wider
// sources with what it writes.
TEST(CodecLibrary, WaveSourcesByTheirSamples) {
    Library library;
    ASSERT_TRUE(library.loaded);
    std::string bytes(1201, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (char)(i * 29 + 3);
    const char* reads = "the library reads only 8-, 16-, 24- and 32-bit PCM and 32- and 64-bit floating-point WAVE "
                        "files and its own stream files";
    struct Case {
        const char* what;
        std::string fmt;
        u32 rate, channels;
        std::string samples;  // the target's data; empty: the conversion fails
        std::string message;
    } cases[] = {
        {"8-bit stereo at 11025 Hz", fmtOf(1, 2, 11025, 8), 11025, 2, widenedSamples(bytes.substr(0, 1200)), ""},
        {"16-bit mono at 8000 Hz", fmtOf(1, 1, 8000, 16), 8000, 1, bytes.substr(0, 1200), ""},
        {"16-bit, six tracks at 48000 Hz", fmtOf(1, 6, 48000, 16), 48000, 6, bytes.substr(0, 1200), ""},
        {"16-bit stereo, extensible", extensibleFmt(1, 2, 44100, 16), 44100, 2, bytes.substr(0, 1200), ""},
        {"16-bit, 12 tracks at 44100 Hz", fmtOf(1, 12, 44100, 16), 44100, 12, bytes.substr(0, 1200), ""},
        {"8-bit, 200 tracks at 8000 Hz", fmtOf(1, 200, 8000, 8), 8000, 200, widenedSamples(bytes.substr(0, 1200)), ""},
        {"16-bit, 300 tracks at 22050 Hz", fmtOf(1, 300, 22050, 16), 22050, 300, bytes.substr(0, 1200), ""},
        {"8-bit, 40000 tracks", fmtOf(1, 40000, 8000, 8), 0, 0, "",
         "The file has 40000 tracks; the library writes WAVE files of at most 32767 tracks"},
        {"16-bit, 32767 tracks at 96000 Hz", fmtOf(1, 32767, 96000, 16), 0, 0, "",
         "The file's 32767 tracks at 96000 Hz take more than 4 GB a second as 16-bit samples; the library writes "
         "WAVE files of at most 4 GB a second"},
        {"12-bit PCM", fmtOf(1, 2, 44100, 12), 0, 0, "", std::string("The file holds 12-bit PCM samples; ") + reads},
        {"16-bit float, extensible", extensibleFmt(3, 1, 8000, 16), 0, 0, "",
         std::string("The file holds 16-bit floating-point samples; ") + reads},
        {"IMA ADPCM", fmtOf(0x11, 1, 8000, 4), 0, 0, "",
         std::string("The file holds compressed samples (format 17); ") + reads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.wav", riffList("RIFF", "WAVE", chunk("fmt ", c.fmt) + chunk("data", bytes)));
        const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
        CodecSourceDescriptor source{in.c_str(), "wav"};
        CodecTargetDescriptor target{out.c_str(), "wav"};
        GString message;
        const CodecOutcome outcome = runCodecConvert(codecPlugin().convert, source, target, bytes.size(), nullptr, message);
        EXPECT_EQ(outcome, c.samples.empty() ? CodecOutcome::FailedWithText : CodecOutcome::Done);
        EXPECT_EQ(message.c_str(), c.message);
        if (c.samples.empty()) {
            EXPECT_FALSE(dir.exists("out.wav"));
            continue;
        }
        const std::string written = dir.read("out.wav");
        EXPECT_EQ(written.substr(0, 36), riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt((u16)c.channels, c.rate, 16)))
                                             .replace(4, 4, le32(36 + (u32)c.samples.size())));
        EXPECT_EQ(written.substr(36, 8), "data" + le32((u32)c.samples.size()));
        EXPECT_EQ(written.substr(44), c.samples);
    }
}

namespace {
// Little-endian bytes of each value, `width` bytes each.
std::string integerBytes(const std::vector<i64>& values, u32 width) {
    std::string s;
    for (i64 v : values)
        for (u32 b = 0; b < width; ++b) s += (char)(u8)((u64)v >> (8 * b));
    return s;
}
template <class F>
std::string floatBytes(const std::vector<double>& values) {
    std::string s;
    for (double v : values) {
        const F f = (F)v;
        s.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
    return s;
}
// The values at the edges of the nearest 16-bit value (halves, the ends, the clip point) of samples
// of the given bits, then a sweep over the whole range.
std::vector<i64> integerEdges(u32 bits) {
    const i64 unit = (i64)1 << (bits - 16), top = ((i64)1 << (bits - 1)) - 1;
    std::vector<i64> v = {0, unit / 2 - 1, unit / 2, unit / 2 + 1, -unit / 2, -unit / 2 - 1, -unit / 2 + 1,
                          top, top - unit / 2, top - unit / 2 + 1, -top - 1, -top, 5 * unit + unit / 2,
                          -5 * unit - unit / 2};
    for (i64 i = 0; i < 2000; ++i) v.push_back((i * 2654435761LL) % (2 * top) - top);
    if (v.size() & 1) v.push_back(1);
    return v;
}
const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
// Float samples and their 16-bit values: 1.0 is 32767, rounded, clipped at +-32767.
const std::vector<double> floats = {1.0, -1.0, 0.5, -0.5, 0.25, 1.5, -1.5, 0.0, 1.0 / 32767, 0.4 / 32767,
                                    -0.6 / 32767, 0.999999, -0.999999, nan, inf, -inf, 100.0, -100.0};
const std::vector<i64> floatValues = {32767, -32767, 16384, -16383, 8192, 32767, -32767, 0, 1, 0,
                                      -1, 32767, -32767, 0, 32767, -32767, 32767, -32767};
}  // namespace

// Each kind of WAVE sample the library reads, plain or extensible, gives one parse entry (number and
// name, rate, bits a second of the source, tracks) and decodes into 16-bit samples: integers as
// sox gives them at 16 bits without dither, floats full at 1.0 = 32767; an unknown tag gives no
// entry and fails with what the library reads.
TEST(CodecLibrary, EachSampleKindParsedAndDecoded) {
    Library library;
    ASSERT_TRUE(library.loaded);
    std::vector<i64> bytes8;
    for (i64 i = 0; i < 256; ++i) bytes8.push_back(i);
    struct Case {
        const char* what;
        std::string fmt;
        std::string samples;
        const char* title;    // the entry's name; null: no entry, the conversion fails
        u32 bits;             // of a source sample
        bool bySox;           // the 16-bit samples as sox decodes them, else the float values
    } cases[] = {
        {"8-bit PCM", fmtOf(1, 2, 11025, 8), integerBytes(bytes8, 1), "8-bit PCM", 8, true},
        {"16-bit PCM", fmtOf(1, 2, 11025, 16), integerBytes(integerEdges(16), 2), "16-bit PCM", 16, true},
        {"24-bit PCM", fmtOf(1, 2, 11025, 24), integerBytes(integerEdges(24), 3), "24-bit PCM", 24, true},
        {"32-bit PCM", fmtOf(1, 2, 11025, 32), integerBytes(integerEdges(32), 4), "32-bit PCM", 32, true},
        {"24-bit PCM, extensible", extensibleFmt(1, 2, 11025, 24), integerBytes(integerEdges(24), 3), "24-bit PCM",
         24, true},
        {"32-bit float", fmtOf(3, 2, 11025, 32), floatBytes<float>(floats), "32-bit float", 32, false},
        {"64-bit float", fmtOf(3, 2, 11025, 64), floatBytes<double>(floats), "64-bit float", 64, false},
        {"64-bit float, extensible", extensibleFmt(3, 2, 11025, 64), floatBytes<double>(floats), "64-bit float", 64,
         false},
        {"an unknown tag", fmtOf(0x1234, 2, 11025, 16), integerBytes(integerEdges(16), 2), nullptr, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.wav", riffList("RIFF", "WAVE", chunk("fmt ", c.fmt) + chunk("data", c.samples)));
        const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
        const CodecStreamEntry* entries = nullptr;
        const i32 streams = codecPlugin().parseFile(in.c_str(), &entries);
        GString message;
        const CodecOutcome outcome = convertFile(in, out, message);
        if (!c.title) {
            EXPECT_EQ(streams, 0);
            EXPECT_EQ(outcome, CodecOutcome::FailedWithText);
            EXPECT_STREQ(message.c_str(), "The file holds compressed samples (format 4660); the library reads only 8-, "
                                          "16-, 24- and 32-bit PCM and 32- and 64-bit floating-point WAVE files and its "
                                          "own stream files");
            EXPECT_FALSE(dir.exists("out.wav"));
            continue;
        }
        ASSERT_EQ(streams, 1);
        const u32* w = entries[0].words;
        EXPECT_EQ(w[2], 1u);
        EXPECT_STREQ(reinterpret_cast<const char*>(w + 3), c.title);
        EXPECT_EQ(w[28], 11025u);
        EXPECT_EQ(w[29], 11025u * 2 * c.bits);
        EXPECT_EQ(w[30], 2u);

        ASSERT_EQ(outcome, CodecOutcome::Done) << message.c_str();
        std::string expected;
        if (c.bySox) {
            const std::string raw = dir.file("sox.raw");
            ASSERT_EQ(runSox("-D '" + unixPath(in) + "' -t raw -e signed-integer -b 16 '" + unixPath(raw) + "'"), 0);
            expected = dir.read("sox.raw");
            EXPECT_EQ(expected.size(), c.samples.size() / (c.bits / 8) * 2);
        } else {
            expected = integerBytes(floatValues, 2);
        }
        const std::string written = dir.read("out.wav");
        EXPECT_EQ(written.substr(0, 44), riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(2, 11025, 16)) +
                                                                      chunk("data", std::string(expected.size(), '\0')))
                                             .substr(0, 44));
        EXPECT_TRUE(written.substr(44) == expected);
        for (size_t i = 0; i * 2 < expected.size() && i * 2 + 44 < written.size(); ++i)
            if (sampleAt(written.substr(44), i) != sampleAt(expected, i)) {
                ADD_FAILURE() << "sample " << i << ": " << sampleAt(written.substr(44), i) << ", expected "
                              << sampleAt(expected, i);
                break;
            }
    }
}
