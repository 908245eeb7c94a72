// The length of MPEG audio and Ogg Vorbis streams read from the streams: files made by lame, oggenc
// and sox against what their encoders say, and small fixtures of what those tools do not make (a
// VBRI frame, a count over a stream cut short, junk between frames, a stray header in front, streams
// joined end to end, a link whose granule positions do not start at 0, damaged Vorbis headers).
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gfile.h"
#include "mm/stream_duration.h"
#include "tests/mm/sox_tool.h"
#include "tests/support/test_support.h"

namespace {

MPEGLAYER3WAVEFORMAT layer3Format() {
    MPEGLAYER3WAVEFORMAT f = {};
    f.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.wfx.cbSize = 12;
    return f;
}

WAVEFORMATEX taggedFormat(u16 tag) {
    WAVEFORMATEX f = {};
    f.wFormatTag = tag;
    return f;
}

// The duration of the stream at [offset, offset + size) of the file; size 0: to the file's end.
StreamDuration durationOf(const std::string& path, const WAVEFORMATEX* format, u64 offset = 0, u64 size = 0,
                          bool* read = nullptr) {
    GFile file;
    StreamDuration d;
    EXPECT_TRUE(fileOpen(file, path.c_str(), FileMode::Read)) << path;
    if (!size) size = (u64)fileSize(file) - offset;
    const bool ok = readStreamDuration(file, format, offset, size, &d);
    if (read) *read = ok;
    fileClose(file);
    return d;
}

u32 le32(const std::string& bytes, size_t at) {
    u32 v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

// MPEG-1 layer III frames of 128 kbit/s at 44100 Hz (417 bytes), silent; the first begins with
// firstBody after its header.
const char kHeader[] = "\xFF\xFB\x90\x64";
const u32 kFrameBytes = 417;
std::string mpegFrames(u32 count, const std::string& firstBody = "") {
    std::string out;
    for (u32 i = 0; i < count; ++i) {
        std::string frame = std::string(kHeader, 4) + (i ? "" : firstBody);
        frame.resize(kFrameBytes, '\0');
        out += frame;
    }
    return out;
}

std::string be32(u32 v) {
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// The pages of an Ogg file: offset, granule position.
std::vector<std::pair<size_t, u64>> oggPages(const std::string& bytes) {
    std::vector<std::pair<size_t, u64>> pages;
    for (size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        u64 granule;
        memcpy(&granule, bytes.data() + at + 6, 8);
        pages.push_back({at, granule});
        const u8 segments = (u8)bytes[at + 26];
        size_t body = 0;
        for (u32 i = 0; i < segments; ++i) body += (u8)bytes[at + 27 + i];
        at += 27 + segments + body;
    }
    return pages;
}

class StreamDurationTest : public ::testing::Test {
protected:
    // A tone of the seconds made by sox into a WAVE of the folder.
    std::string tone(const std::string& name, const std::string& shape, const char* seconds) {
        const std::string path = dir.file(name);
        EXPECT_EQ(makeSoxTone(path, shape, seconds), 0);
        return path;
    }
    TempDir dir;
};

}  // namespace

// lame's streams at both MPEG versions, constant and variable rate, with and without an information
// frame: as many frames as lame says it wrote, at the rate of the frames; the bit rate is a
// constant one's own, else the mean of the stream's bytes.
TEST_F(StreamDurationTest, MpegStreamsFromLameLastTheFramesLameWrote) {
    struct Case {
        const char* what;
        const char* shape;
        const char* options;
        u32 rate, samplesPerFrame, bitRate;  // 0: the mean
    } cases[] = {
        {"CBR with an Info frame", "-r 44100 -c 2", "-b 128", 44100, 1152, 128000},
        {"VBR with a Xing frame", "-r 44100 -c 2", "-V 2", 44100, 1152, 0},
        {"CBR without an information frame", "-r 44100 -c 2", "-t -b 128", 44100, 1152, 128000},
        {"mono", "-r 44100 -c 1", "-b 64", 44100, 1152, 64000},
        {"MPEG-2 mono at 22050 Hz, frames too short for a tag", "-r 22050 -c 1", "", 22050, 576, 32000},
        {"MPEG-2 stereo VBR at 22050 Hz", "-r 22050 -c 2", "-V 5", 22050, 576, 0},
        {"MPEG-2.5 at 8000 Hz", "-r 8000 -c 1", "-b 16", 8000, 576, 16000},
    };
    const MPEGLAYER3WAVEFORMAT format = layer3Format();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wave = tone("in.wav", c.shape, "10"), mp3 = dir.file("out.mp3");
        const u64 frames = runLame(c.options, wave, mp3);
        ASSERT_GT(frames, 100u);
        bool read = false;
        const StreamDuration d = durationOf(mp3, &format.wfx, 0, 0, &read);
        ASSERT_TRUE(read);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.frames, frames * c.samplesPerFrame);
        // Ten seconds and lame's delay and padding, under three frames.
        EXPECT_GE(d.frames, 10u * c.rate);
        EXPECT_LT(d.frames, 10u * c.rate + 3 * c.samplesPerFrame);
        const f64 mean = readWholeFile(mp3).size() * 8.0 / d.seconds();
        if (c.bitRate) EXPECT_EQ(d.bitRate, c.bitRate);
        else EXPECT_NEAR(d.bitRate, mean, 1000.0);
        EXPECT_EQ(d.bitRate % 1000, 0u);
    }
}

// What lame made, with what it does not make in front or behind: one stray header of another rate
// (a 48 kHz frame of 384 bytes) before a 44100 Hz stream is not its first frame; streams joined end
// to end last all their frames, by the counts of their information frames and the frames after the
// last one counted, at the mean bit rate of the whole.
TEST_F(StreamDurationTest, StrayHeadersAndJoinedMpegStreamsLastWhatLameWrote) {
    const std::string stray = std::string("\xFF\xFB\x94\x00", 4) + std::string(380, '\0');
    struct Case {
        const char* what;
        std::string front;
        const char* seconds;
        std::vector<const char*> parts;  // lame's options of each stream joined
        u32 bitRate;                     // 0: the mean
    } cases[] = {
        {"a stray header before an Info frame", stray, "1.306", {"-b 128"}, 128000},
        {"a stray header before frames without one", stray, "1.306", {"-t -b 128"}, 128000},
        {"two CBR streams with Info frames", "", "10", {"-b 128", "-b 128"}, 128000},
        {"two VBR streams with Xing frames", "", "10", {"-V 2", "-V 2"}, 0},
        {"frames without an information frame behind a counted stream", "", "10", {"-b 128", "-t -b 128"}, 128000},
    };
    const MPEGLAYER3WAVEFORMAT format = layer3Format();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wave = tone("in.wav", "-r 44100 -c 2", c.seconds);
        std::string joined = c.front;
        u64 frames = 0;
        for (const char* options : c.parts) {
            const std::string mp3 = dir.file("part.mp3");
            const u64 written = runLame(options, wave, mp3);
            ASSERT_GT(written, 40u);
            frames += written;
            joined += readWholeFile(mp3);
        }
        dir.write("joined.mp3", joined);
        bool read = false;
        const StreamDuration d = durationOf(dir.file("joined.mp3"), &format.wfx, 0, 0, &read);
        ASSERT_TRUE(read);
        EXPECT_EQ(d.rate, 44100u);
        EXPECT_EQ(d.frames, frames * 1152);
        EXPECT_GE(d.seconds(), atof(c.seconds) * c.parts.size());
        if (c.bitRate) EXPECT_EQ(d.bitRate, c.bitRate);
        else EXPECT_NEAR(d.bitRate, joined.size() * 8.0 / d.seconds(), 1000.0);
    }
}

// Vorbis streams of oggenc and sox, mono and stereo, and a file chaining them: each link lasts its
// input to the sample, and its bit rate is the nominal one of its identification header.
TEST_F(StreamDurationTest, OggLinksLastTheirInputToTheSample) {
    struct Case {
        const char* what;
        const char* shape;
        const char* seconds;
        u64 frames;
        u32 rate;
        bool bySox;
    } cases[] = {
        {"mono at 22050 Hz", "-r 22050 -c 1", "10", 220500, 22050, false},
        {"stereo at 44100 Hz", "-r 44100 -c 2", "10", 441000, 44100, false},
        {"4 s stereo", "-r 44100 -c 2", "4", 176400, 44100, false},
        {"written by sox", "-r 48000 -c 2", "3.5", 168000, 48000, true},
    };
    const WAVEFORMATEX format = taggedFormat(0x674F);
    std::string chain;
    std::vector<size_t> starts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wave = tone("in.wav", c.shape, c.seconds), ogg = dir.file("out.ogg");
        if (c.bySox) ASSERT_EQ(runSox(soxPath(wave) + " -t vorbis " + soxPath(ogg)), 0);
        else ASSERT_EQ(runUnixTool("oggenc -Q -o " + soxPath(ogg) + " " + soxPath(wave)), 0);
        const std::string bytes = readWholeFile(ogg);
        // The identification header is the first page's one packet.
        ASSERT_EQ(bytes.compare(28, 7, "\x01vorbis"), 0);
        const u32 nominal = le32(bytes, 28 + 20);
        bool read = false;
        const StreamDuration d = durationOf(ogg, &format, 0, 0, &read);
        ASSERT_TRUE(read);
        EXPECT_EQ(d.frames, c.frames);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.bitRate, nominal);
        starts.push_back(chain.size());
        chain += bytes;
    }
    dir.write("chain.ogg", chain);
    starts.push_back(chain.size());
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const StreamDuration d = durationOf(dir.file("chain.ogg"), &format, starts[i], starts[i + 1] - starts[i]);
        EXPECT_EQ(d.frames, cases[i].frames);
        EXPECT_EQ(d.rate, cases[i].rate);
    }
}

// A link whose granule positions begin later (a stream cut out of a longer one) lasts from its first
// sample to its last; one whose first page ends before its packets' samples (the start trimmed)
// lasts to its last granule position.
TEST_F(StreamDurationTest, AnOggLinkLastsFromItsFirstGranuleOffset) {
    const std::string wave = tone("in.wav", "-r 44100 -c 2", "6"), ogg = dir.file("out.ogg");
    ASSERT_EQ(runUnixTool("oggenc -Q -o " + soxPath(ogg) + " " + soxPath(wave)), 0);
    const std::string bytes = readWholeFile(ogg);
    const WAVEFORMATEX format = taggedFormat(0x676F);
    struct Case {
        const char* what;
        i64 shift;
        u64 frames;
    } cases[] = {{"begins later", 5000000, 264600}, {"start trimmed", -700, 264600 - 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shifted = bytes;
        u32 audioPages = 0;
        for (const auto& page : oggPages(bytes)) {
            if (page.second == 0 || page.second == ~0ull) continue;
            const u64 granule = page.second + c.shift;
            memcpy(&shifted[page.first + 6], &granule, 8);
            ++audioPages;
        }
        ASSERT_GT(audioPages, 2u);
        dir.write("shifted.ogg", shifted);
        const StreamDuration d = durationOf(dir.file("shifted.ogg"), &format);
        EXPECT_EQ(d.frames, c.frames);
    }
}

// An identification header's rate beyond any sound's (4294967295) without a nominal bit rate gives
// no bit rate, a rate in range the stream's mean; a damaged last granule position gives its length
// and a bit rate that stays in range.
TEST_F(StreamDurationTest, OggFiguresOfDamagedHeadersStayInRange) {
    const std::string wave = tone("in.wav", "-r 44100 -c 2", "2"), ogg = dir.file("out.ogg");
    ASSERT_EQ(runUnixTool("oggenc -Q -o " + soxPath(ogg) + " " + soxPath(wave)), 0);
    const std::string bytes = readWholeFile(ogg);
    const size_t lastPage = oggPages(bytes).back().first;
    const WAVEFORMATEX format = taggedFormat(0x674F);
    struct Case {
        const char* what;
        u32 rate;
        u64 lastGranule;  // 0: as made
        u64 frames;
        u32 bitRate;  // 1: the mean
    } cases[] = {
        {"rate out of range", 0xFFFFFFFFu, 0, 88200, 0},
        {"rate in range", 44100, 0, 88200, 1},
        {"damaged last granule", 44100, ~0ull - 1, ~0ull - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        memcpy(&damaged[28 + 12], &c.rate, 4);
        memset(&damaged[28 + 20], 0, 4);
        if (c.lastGranule) memcpy(&damaged[lastPage + 6], &c.lastGranule, 8);
        dir.write("damaged.ogg", damaged);
        const StreamDuration d = durationOf(dir.file("damaged.ogg"), &format);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.frames, c.frames);
        if (c.bitRate == 1) EXPECT_NEAR(d.bitRate, bytes.size() * 8.0 / 2, 1000.0);
        else EXPECT_EQ(d.bitRate, c.bitRate);
    }
}

// Streams that lame does not write: the frame count of a VBRI frame; a Xing count over more bytes
// than the stream holds (a file cut short), where the frames are counted; junk between frames and
// after them, a false header in it, skipped.
TEST_F(StreamDurationTest, MpegCountsOfOtherEncodersCutStreamsAndJunk) {
    // Version 1, delay 0, quality 50, then the bytes and the frames.
    const std::string vbri = "VBRI" + std::string("\x00\x01\x00\x00\x00\x32", 6) + be32(30 * kFrameBytes) + be32(25);
    std::string xing(32, '\0');
    xing += std::string("Xing") + be32(3) + be32(1000) + be32(1000 * kFrameBytes);
    const std::string junk = std::string(700, '\x11') + kHeader + std::string(300, '\x22');
    struct Case {
        const char* what;
        std::string stream;
        u64 frames;
    } cases[] = {
        {"VBRI", mpegFrames(30, std::string(32, '\0') + vbri), 25},
        {"Xing count of a stream cut short", mpegFrames(31, xing), 31},
        {"junk between and after frames", mpegFrames(20) + junk + mpegFrames(20) + "APETAGEX" + junk, 40},
        {"a frame cut by the end", mpegFrames(12) + std::string(kHeader, 4) + std::string(100, '\0'), 12},
    };
    const MPEGLAYER3WAVEFORMAT format = layer3Format();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Behind 50 bytes of something else, as in a file with a tag in front.
        dir.write("made.mp3", std::string(50, 'T') + c.stream);
        const StreamDuration d = durationOf(dir.file("made.mp3"), &format.wfx, 50);
        EXPECT_EQ(d.frames, c.frames * 1152);
        EXPECT_EQ(d.rate, 44100u);
    }
}

// Formats whose length their byte rate tells have none of their stream's; a stream that says
// nothing, or a range beyond the file's end, gives none either. Nothing is reported and the file's
// error state stays as it was.
TEST_F(StreamDurationTest, OtherFormatsAndUnreadableStreamsHaveNone) {
    dir.write("frames.mp3", mpegFrames(10));
    dir.write("noise.bin", std::string(5000, '\x5A'));
    const MPEGLAYER3WAVEFORMAT mp3 = layer3Format();
    const WAVEFORMATEX pcm = taggedFormat(WAVE_FORMAT_PCM), adpcm = taggedFormat(WAVE_FORMAT_ADPCM),
                       ogg = taggedFormat(0x674F);
    EXPECT_FALSE(hasStreamDuration(&pcm));
    EXPECT_FALSE(hasStreamDuration(&adpcm));
    EXPECT_FALSE(hasStreamDuration(nullptr));
    struct Case {
        const char* what;
        const char* file;
        const WAVEFORMATEX* format;
        u64 offset, size;
    } cases[] = {
        {"PCM", "frames.mp3", &pcm, 0, 4170},
        {"no frame", "noise.bin", &mp3.wfx, 0, 5000},
        {"no page", "noise.bin", &ogg, 0, 5000},
        {"frames' range past the end", "frames.mp3", &mp3.wfx, 5000, 100000},
        {"pages' range past the end", "noise.bin", &ogg, 4990, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHandler handler;
        GFile file(&handler);
        ASSERT_TRUE(fileOpen(file, dir.file(c.file).c_str(), FileMode::Read));
        StreamDuration d;
        d.rate = 1;
        EXPECT_FALSE(readStreamDuration(file, c.format, c.offset, c.size, &d));
        EXPECT_FALSE(d.known());
        EXPECT_TRUE(handler.reports.empty()) << handler.lastText();
        EXPECT_FALSE(file.failed());
        EXPECT_FALSE(file.flags & FileFlag::Quiet);
        fileClose(file);
    }
}
