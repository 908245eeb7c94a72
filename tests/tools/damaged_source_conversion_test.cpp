// Damaged sources through the converter's batch, one batch a source as the converter page runs it:
// a format block the reader refuses, or a sound the conversion cannot decode, fails with the
// reader's text (or the cannot-convert text) naming the source, and leaves neither target nor
// temporary file; the sources beside them that convert are done and their targets reopen as the
// source's whole frames.
#include <windows.h>
#include <mmreg.h>

#include <algorithm>

#include "core/progress.h"
#include "mm/mm_texts.h"
#include "tests/mm/format_blocks.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/tools/conversion_fixture.h"
#include "tools/acm_conversion_task.h"
#include "tools/native_conversion_task.h"

using namespace conversion_fixture;

namespace {
// The "fmt " content of a block: a block without extension as its first 16 bytes.
std::string fmtOf(const std::vector<u8>& b) {
    return std::string(b.begin(), b.begin() + (b.size() == 18 ? 16 : b.size()));
}
std::string waveOf(const std::vector<u8>& block, const std::string& data) {
    return riffList("RIFF", "WAVE", chunk("fmt ", fmtOf(block)) + chunk("data", data));
}
std::string ownFileHolding(const std::vector<u8>& block, const std::string& data) {
    const std::string fmt = fmtOf(block);
    return ravoHeader(fmt.size(), data.size()) + fmt + data;
}

// count 16-bit samples that differ from each other.
std::string samples(u32 count) {
    std::string s;
    for (u32 i = 0; i < count; ++i) {
        const i16 v = (i16)(i * 613 - 9000);
        s.append(reinterpret_cast<const char*>(&v), 2);
    }
    return s;
}

const std::vector<u8> mono = sampleBlock(WAVE_FORMAT_PCM, 1, 16);
const auto rate = &WAVEFORMATEX::nSamplesPerSec;
const auto channels = &WAVEFORMATEX::nChannels;

// One source and what its conversion ends in.
struct Row {
    const char* name;
    std::string source;
    bool own;                       // the source is an own file, converted to WAVE
    u32 encoding;                   // of an own target
    const WAVEFORMATEX* acmTarget;  // the ACM task's target, given as the page gives it
    MmText refusal;                 // MmText::Count: done
    i32 value;                      // shown in the refusal
    std::string reopened;           // the target's samples as the reader opens them
};

Row refused(const char* name, std::string source, bool own, MmText refusal, i32 value = 0) {
    return {name, std::move(source), own, encodingFloat, nullptr, refusal, value, ""};
}
Row done(const char* name, std::string source, bool own, u32 encoding, std::string reopened) {
    return {name, std::move(source), own, encoding, nullptr, MmText::Count, 0, std::move(reopened)};
}

// Runs the task alone as the converter page runs its batch (overwrite asked, progress given).
bool runAsThePage(ConversionTask* task) {
    JobProgress progress;
    return runOne(task, &progress, true);
}
}  // namespace

TEST(DamagedSourceConversion, RefusedWithTheReadersWordsOrDoneAndReopened) {
    const std::string eight = samples(4), stereo = samples(200), adpcm(512, '\x11');
    const auto byteRate = &WAVEFORMATEX::nAvgBytesPerSec;
    const std::vector<u8> tag0 = withField(withField(mono, &WAVEFORMATEX::wFormatTag, 0), rate, 0);
    const std::vector<u8> ima = adpcmBlock(0x11, 1, 256, 505);
    const WAVEFORMATEX pcmOfRate0 = pcmFormat(1, 0, 16);
    std::vector<Row> rows = {
        // WAVE to the own format: the source's block is the reader's.
        refused("WAVE of rate 0", waveOf(withField(mono, rate, 0), eight), false, MmText::PcmWrongSampleRate, 0),
        refused("WAVE of rate 1000001", waveOf(withField(mono, rate, 1000001), eight), false,
                MmText::PcmWrongSampleRate, 1000001),
        refused("WAVE of rate 4294967295", waveOf(withField(mono, rate, 0xFFFFFFFFu), eight), false,
                MmText::PcmWrongSampleRate, -1),
        refused("WAVE of no channels", waveOf(withField(mono, channels, 0), eight), false,
                MmText::PcmWrongChannelCount, 0),
        refused("WAVE whose byte rate disagrees", waveOf(withField(mono, byteRate, 16002), eight), false,
                MmText::PcmWrongByteRate, 16002),
        refused("WAVE of 10001 channels", waveOf(sampleBlock(WAVE_FORMAT_PCM, 10001, 16), samples(10001)), false,
                MmText::PcmWrongChannelCount, 10001),
        done("WAVE of rate 1000000", waveOf(withField(withField(mono, rate, 1000000), byteRate, 2000000), eight), false,
             encodingInt16, eight),
        // The own format to WAVE: the block inside the own form is the reader's, and one that the
        // conversion cannot mix down is refused.
        refused("own file of a PCM block of rate 2000000", ownFileHolding(withField(mono, rate, 2000000), eight), true,
                MmText::PcmWrongSampleRate, 2000000),
        // Its playback format has no frame size to divide by.
        refused("own file of a PCM block of no channels", ownFileHolding(withField(mono, channels, 0), eight), true,
                MmText::PcmWrongChannelCount, 0),
        refused("own file of a tag-0 block of rate 0", ownFileHolding(tag0, eight), true, MmText::ConvertCannot),
        refused("own file of an IMA ADPCM block", ownFileHolding(ima, adpcm), true,
                MmText::ConvertCannot),
        refused("own file of a 24-bit PCM block", ownFileHolding(sampleBlock(WAVE_FORMAT_PCM, 1, 24), samples(6)), true,
                MmText::ConvertCannot),
        done("own file of a PCM block as saved", ownFileHolding(sampleBlock(WAVE_FORMAT_PCM, 2, 16), stereo), true, 0,
             stereo),
    };
    // An ACM decode to PCM of the rate the source names.
    Row decode = refused("IMA ADPCM WAVE of rate 0 decoded", waveOf(withField(ima, rate, 0), adpcm), false,
                         MmText::PcmWrongSampleRate, 0);
    decode.acmTarget = &pcmOfRate0;
    rows.push_back(decode);
    // A 16-bit stereo WAVE whose last bytes are cut: the own file of its whole frames.
    const std::string stereoWave = waveOf(sampleBlock(WAVE_FORMAT_PCM, 2, 16), stereo);
    for (u32 cut : {0u, 1u, 2u})
        for (u32 encoding : {encodingInt16, encodingDouble})
            rows.push_back(done("cut WAVE", stereoWave.substr(0, stereoWave.size() - cut), false, encoding,
                                widened(stereo.substr(0, (stereo.size() - cut) / 4 * 4), encoding)));

    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ", " << row.source.size() << " bytes, encoding "
                                        << row.encoding);
        TempDir dir;
        const std::string in = row.own ? "in.ravo" : "in.wav", out = row.own || row.acmTarget ? "out.wav" : "out.ravo";
        dir.write(in, row.source);
        const std::string source = dir.file(in), target = dir.file(out);
        ConversionTask* task;
        if (row.acmTarget) task = new AcmConversionTask(source.c_str(), target.c_str(), 0, nullptr, row.acmTarget);
        else task = new NativeConversionTask(source.c_str(), target.c_str(), row.encoding);
        BoxScope boxes;
        const bool ok = runAsThePage(task);
        std::vector<std::string> left = dir.list();
        std::sort(left.begin(), left.end());
        if (row.refusal == MmText::Count) {
            ASSERT_TRUE(ok) << boxes.all();
            EXPECT_EQ(boxes.all(), "");
            EXPECT_EQ(left, (std::vector<std::string>{in, out}));
            EXPECT_TRUE(fileSamples(target) == row.reopened) << fileSamples(target).size() << " bytes reopened";
            continue;
        }
        GString text;
        if (row.refusal == MmText::ConvertCannot) stringFormat(text, mmText(row.refusal), source.c_str());
        else stringFormat(text, mmText(row.refusal), row.value);
        EXPECT_FALSE(ok);
        EXPECT_NE(boxes.all().find(text.c_str()), std::string::npos) << boxes.all();
        EXPECT_NE(boxes.all().find(source), std::string::npos) << boxes.all();
        EXPECT_EQ(left, std::vector<std::string>{in});
    }
}
