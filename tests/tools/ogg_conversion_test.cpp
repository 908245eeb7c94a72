// Ogg Vorbis through the Vorbis decoder that the test set-up installs as a user would: a file made by
// oggenc plays through the Ogg range chain and converts to WAVE, both matching oggdec's output within
// the decoders' rounding; in a chained file each link plays at its own format.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <algorithm>
#include <memory>

#include "mm/acm_stream.h"
#include "mm/mm_texts.h"
#include "mm/ogg_range_source.h"
#include "tests/mm/format_blocks.h"
#include "tests/mm/memory_source.h"
#include "tests/tools/conversion_fixture.h"
#include "tools/acm_conversion_task.h"
#include "tools/file_structure.h"
#include "tools/ogg_blocks.h"

using namespace conversion_fixture;

namespace {
// The largest difference over the common length.
i32 largestDifference(const std::vector<i16>& a, const std::vector<i16>& b) {
    i32 worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// A stream made by oggenc from sox's tone of the given channels, rate and synth arguments.
struct OggFile {
    TempDir dir;
    std::string ogg = dir.file("in.ogg");
    std::vector<i16> reference;  // oggdec's samples
    explicit OggFile(const std::string& tone = "-c 2 -r 44100", const std::string& synth = "1.5 sine 440 sine 1000",
                     u32 serial = 1) {
        std::string wav = dir.file("in.wav"), decoded = dir.file("ref.wav");
        EXPECT_EQ(runSox("-n " + tone + " -b 16 " + soxPath(wav) + " synth " + synth + " vol 0.6"), 0);
        EXPECT_EQ(runUnixTool("oggenc -Q -q 4 --serial " + std::to_string(serial) + " -o " + soxPath(ogg) + " " +
                              soxPath(wav)), 0);
        EXPECT_EQ(runUnixTool("oggdec -Q -o " + soxPath(decoded) + " " + soxPath(ogg)), 0);
        reference = waveSamples(decoded);
    }
};

// The stream played as a player plays it: the file's range, the Ogg filter, the conversion to PCM.
// Empty when the chain cannot be opened; played holds the PCM format.
std::vector<i16> playStream(const SoundStreamInfo& stream, const char* file, AcmStream& acm, RecordingHandler& sink) {
    auto* range = new FileRangeSource(0, stream.dataSize, &sink, stream.dataOffset);
    if (!range->open(file)) {
        delete range;
        return {};
    }
    auto* ogg = new OggRangeSource(0, 0, 0, stream.dataSize);
    ogg->setInner(range);
    acm.errorSink = &sink;
    if (!acm.openToPcm(ogg, stream.format, stream.dataSize)) return {};
    return samplesOf(readAll(acm, 8192));
}
}  // namespace

TEST(OggVorbis, PlaysThroughTheRangeChainAndConverts) {
    OggFile f;
    ASSERT_EQ(f.reference.size(), 2u * 66150);

    std::unique_ptr<FileStructure> s(parseFileStructure(f.ogg.c_str(), nullptr, nullptr));
    SoundStreamWalker walker(s.get());
    SoundStreamInfo stream = {};
    ASSERT_TRUE(findFirstSoundStream(walker, stream));
    ASSERT_TRUE(stream.format->wFormatTag == 0x674F || stream.format->wFormatTag == 0x676F);
    RecordingHandler sink;
    AcmStream acm;
    std::vector<i16> played = playStream(stream, f.ogg.c_str(), acm, sink);
    ASSERT_FALSE(played.empty()) << (sink.reports.empty() ? "" : sink.lastText());
    EXPECT_EQ(acm.format()->nChannels, 2);
    EXPECT_EQ(acm.format()->nSamplesPerSec, 44100u);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_NEAR((double)played.size(), (double)f.reference.size(), 2 * 2048.0);
    EXPECT_LE(largestDifference(played, f.reference), 2);

    // Converted to WAVE by the ACM task, read back by sox.
    BoxScope boxes;
    WAVEFORMATEX pcm = pcmFormat(2, 44100, 16);
    std::string out = f.dir.file("out.wav");
    ASSERT_TRUE(runOne(new AcmConversionTask(f.ogg.c_str(), out.c_str(), 0, nullptr, &pcm))) << boxes.all();
    std::vector<i16> converted = soxSamples(out);
    EXPECT_EQ(converted, played);
}

// A chained file, two streams made by oggenc laid end to end: a stereo 44.1 kHz one, then a mono
// 22.05 kHz one. Each link is a stream of its own with its own format, and plays as oggdec decodes
// it; the file's first stream, which the converter describes, is the first link; and a conversion,
// which takes one stream, refuses the file before anything is written.
TEST(OggVorbis, ChainedFileKeepsEachLinksFormat) {
    OggFile first, second("-c 1 -r 22050", "0.8 sine 660", 2);
    TempDir dir;
    const std::string a = readWholeFile(first.ogg), b = readWholeFile(second.ogg);
    dir.write("chained.ogg", a + b);
    const std::string path = dir.file("chained.ogg");

    std::unique_ptr<FileStructure> s(parseFileStructure(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(s->childCount(), 3u);
    PointerArray streams;
    collectSoundStreams(s.get(), streams);
    ASSERT_EQ(streams.count, 2u);
    const struct {
        u16 channels;
        u32 rate;
        u64 offset, size;
        const std::vector<i16>& reference;
    } links[2] = {{2, 44100, 0, a.size(), first.reference}, {1, 22050, a.size(), b.size(), second.reference}};
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SoundStreamInfo& stream = *streams.at<SoundStreamInfo>(i);
        EXPECT_EQ(s->child(i)->id, BlockId::Ogg);
        EXPECT_EQ(stream.dataOffset, links[i].offset);
        EXPECT_EQ(stream.dataSize, links[i].size);
        EXPECT_EQ(stream.format->nChannels, links[i].channels);
        EXPECT_EQ(stream.format->nSamplesPerSec, links[i].rate);
        RecordingHandler sink;
        AcmStream acm;
        std::vector<i16> played = playStream(stream, path.c_str(), acm, sink);
        ASSERT_FALSE(played.empty()) << (sink.reports.empty() ? "" : sink.lastText());
        EXPECT_EQ(acm.format()->nChannels, links[i].channels);
        EXPECT_EQ(acm.format()->nSamplesPerSec, links[i].rate);
        EXPECT_NEAR((double)played.size(), (double)links[i].reference.size(), 2 * 2048.0);
        EXPECT_LE(largestDifference(played, links[i].reference), 2);
    }
    freeSoundStreams(streams);

    // The strict parse's first stream is the first link.
    {
        GFile file;
        ASSERT_TRUE(fileOpen(file, path.c_str(), FileMode::Read));
        std::unique_ptr<FileStructure> strict(parseSourceStrict(file));
        fileCloseQuietly(file);
        ASSERT_TRUE(strict);
        SoundStreamWalker walker(strict.get());
        SoundStreamInfo stream = {};
        ASSERT_TRUE(findFirstSoundStream(walker, stream));
        EXPECT_EQ(stream.format->nChannels, 2);
        EXPECT_EQ(stream.format->nSamplesPerSec, 44100u);
    }

    BoxScope boxes;
    WAVEFORMATEX pcm = pcmFormat(2, 44100, 16);
    EXPECT_FALSE(runOne(new AcmConversionTask(path.c_str(), dir.file("out.wav").c_str(), 0, nullptr, &pcm)));
    EXPECT_NE(boxes.all().find(mmText(MmText::ConvertSeveralStreams)), std::string::npos) << boxes.all();
    EXPECT_FALSE(dir.exists("out.wav"));
}
