/*
 * Runs sound format blocks, built or altered for each case, through the format checks and compares
 * verdicts and refusal texts. The blocks are byte vectors that the checks read in place as a
 * WAVEFORMATEX or a longer header. Refusals are seen in two ways: the validating and assigning
 * calls show a message box, which a shared recorder keeps, while the last test turns the returned
 * problem into text itself. The recorder outlives a single test, so the tests that read it empty
 * it before their first check.
 */
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mm/format_validation.h"
#include "tests/mm/format_blocks.h"
#include "tests/support/test_support.h"
#include "tests/gui/box_recorder.h"

namespace {
// Text of the only box shown since the last clear, or "" when none was shown.
std::string onlyBoxShown() {
    std::vector<RecordedBox>& boxes = recordedBoxes();
    // An EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
    // in a function returning a string. With two boxes the test fails here, and the text of the
    // later one is returned.
    EXPECT_LE(boxes.size(), 1u);
    std::string text = boxes.empty() ? "" : boxes.back().text;
    // The list is shared, so leaving the box in it would make the next case count two.
    boxes.clear();
    return text;
}

// One row of the table test: which block to start from, how to alter it, and what should come out.
// The message doubles as the expected verdict, since a block that passes shows no box. A null
// change leaves the block as built.
struct BlockCase {
    const char* what;
    u32 tracks;                                    // 0: a 16-bit stereo PCM block
    std::function<void(std::vector<u8>&)> change;
    u64 dataSize;
    const char* message;                           // "" when the block passes
};

// Sets the layers of the first tracks in order; tracks beyond the list keep theirs. The list must
// not be longer than the block's tracks, as trackOf does not check its index.
void setLayers(std::vector<u8>& b, std::initializer_list<u32> layers) {
    u32 i = 0;
    for (u32 layer : layers) trackOf(b, i++)->layer = layer;
}
}  // namespace

// Pairs of rows pin down a limit from both sides. PCM data of 0x80000000 bytes passes and one
// 4-byte frame more is refused. Three int16 tracks make 6-byte frames, so 999999999996 bytes pass
// as 166666666666 frames and the next frame, ending at 1000000000002, is refused. A rate of
// 1000000 passes and 1000001 does not.
TEST(ValidateFormatBlock, EachCheckAtItsBoundary) {
    // The rows also fix which check speaks first when several would object. Setting the rate to 0
    // alone makes the byte rate wrong too, yet the rate is named. An own block of 10001 tracks has
    // a wrong channel count, while 10000 gets as far as the storage limit of 1023.
    auto pcm = [](std::vector<u8>& b) { return wave(b); };
    // Where a row is about the rate limit, setRate moves the byte rate along with it, so that no
    // mismatch between the two can be the cause of a refusal.
    auto own = [](std::vector<u8>& b) { return header(b); };
    // Alignment is judged by the frame: 6 bytes are no whole number of 4-byte frames, 7 bytes suit
    // 8-bit mono, and 8 bytes do not suit 24-bit stereo with its 6. Layers must be a permutation
    // of 0 to tracks - 1, so 2 0 1 passes while 1 1 0 repeats one and 0 3 1 leaves the range. Tags
    // 0x55 and 0x11 pass even with a channel count or extension size that makes no sense.
    const BlockCase cases[] = {
        {"pcm ok", 0, nullptr, 0x80000000ull, ""},
        {"pcm one frame too big", 0, nullptr, 0x80000004ull, "Bad PCM sound block: Too big data size"},
        {"pcm 3 channels", 0, [&](auto& b) { pcm(b)->nChannels = 3; }, 0, "Bad PCM sound block: Wrong channel count: 3"},
        {"pcm 0 channels", 0, [&](auto& b) { pcm(b)->nChannels = 0; }, 0, "Bad PCM sound block: Wrong channel count: 0"},
        {"pcm 24 bits", 0, [&](auto& b) { pcm(b)->wBitsPerSample = 24; }, 0,
         "Bad PCM sound block: Wrong bits per sample value: 24"},
        {"pcm rate 0", 0, [&](auto& b) { pcm(b)->nSamplesPerSec = 0; }, 0,
         "Bad PCM sound block: Wrong samples per second value: 0"},
        {"pcm rate 1000000", 0, [&](auto& b) { setRate(pcm(b), 1000000); }, 0, ""},
        {"pcm rate 1000001", 0, [&](auto& b) { setRate(pcm(b), 1000001); }, 0,
         "Bad PCM sound block: Wrong samples per second value: 1000001"},
        {"pcm block align", 0, [&](auto& b) { pcm(b)->nBlockAlign = 2; }, 0,
         "Bad PCM sound block: Wrong block align value: 2"},
        {"pcm byte rate", 0, [&](auto& b) { pcm(b)->nAvgBytesPerSec += 1; }, 0,
         "Bad PCM sound block: Wrong average bytes per second value: 176401"},
        {"pcm unaligned data", 0, nullptr, 6, "Bad PCM sound block: Data size is not aligned"},
        {"8-bit mono pcm", 0, [&](auto& b) { *pcm(b) = pcmFormat(1, 8000, 8); }, 7, ""},
        {"24-bit pcm of 6 tracks", 0, [&](auto& b) { *pcm(b) = pcmFormat(6, 48000, 24); }, 18 * 5, ""},
        {"24-bit pcm unaligned data", 0, [&](auto& b) { *pcm(b) = pcmFormat(2, 48000, 24); }, 8,
         "Bad PCM sound block: Data size is not aligned"},
        {"24-bit pcm byte rate", 0, [&](auto& b) { *pcm(b) = pcmFormat(2, 48000, 24); pcm(b)->nAvgBytesPerSec = 1; }, 0,
         "Bad PCM sound block: Wrong average bytes per second value: 1"},

        {"own ok", 3, nullptr, 6 * 1000, ""},
        {"own 0 tracks", 3, [&](auto& b) { own(b)->nChannels = 0; }, 0, "Bad Ravo sound block: Wrong channel count: 0"},
        {"own 10001 tracks", 3, [&](auto& b) { own(b)->nChannels = 10001; }, 0,
         "Bad Ravo sound block: Wrong channel count: 10001"},
        {"own 10000 tracks", 3, [&](auto& b) { own(b)->nChannels = 10000; }, 0,
         "Bad Ravo sound block: Too many tracks: 10000 (at most 1023 can be stored)"},
        {"own 1024 tracks", 3, [&](auto& b) { own(b)->nChannels = 1024; }, 0,
         "Bad Ravo sound block: Too many tracks: 1024 (at most 1023 can be stored)"},
        {"own 1023 tracks", 1023, nullptr, 2046, ""},
        {"own 24 bits", 3, [&](auto& b) { own(b)->wBitsPerSample = 24; }, 0,
         "Bad Ravo sound block: Wrong bits per sample value: 24"},
        {"own rate 0", 3, [&](auto& b) { setRate(wave(b), 0); }, 0,
         "Bad Ravo sound block: Wrong samples per second value: 0"},
        {"own rate 1000000", 3, [&](auto& b) { setRate(wave(b), 1000000); }, 0, ""},
        {"own rate 1000001", 3, [&](auto& b) { setRate(wave(b), 1000001); }, 0,
         "Bad Ravo sound block: Wrong samples per second value: 1000001"},
        {"own block align", 3, [&](auto& b) { own(b)->nBlockAlign = 4; }, 0,
         "Bad Ravo sound block: Wrong block align value: 4"},
        {"own byte rate", 3, [&](auto& b) { own(b)->nAvgBytesPerSec = 7; }, 0,
         "Bad Ravo sound block: Wrong average bytes per second value: 7"},
        {"own cbSize 216", 3, [&](auto& b) { own(b)->cbSize = 216; }, 0, "Bad Ravo sound block: Wrong block size value: 216"},
        {"own largest data", 3, nullptr, 999999999996ull, ""},
        {"own one frame too big", 3, nullptr, 1000000000002ull, "Bad Ravo sound block: Too big data size"},
        {"own unaligned data", 3, nullptr, 8, "Bad Ravo sound block: Data size is not aligned"},
        {"own layers 1 1 0", 3, [](auto& b) { setLayers(b, {1, 1, 0}); }, 0, "Bad Ravo sound block: Wrong track Z-order"},
        {"own layer out of range", 3, [](auto& b) { setLayers(b, {0, 3, 1}); }, 0,
         "Bad Ravo sound block: Wrong track Z-order"},
        {"own layers permuted", 3, [](auto& b) { setLayers(b, {2, 0, 1}); }, 0, ""},
        {"own encoding 1", 3, [&](auto& b) { own(b)->encoding = 1; }, 0, "Bad Ravo sound block: Wrong encoding: 1"},
        {"own encoding 6", 3, [&](auto& b) { own(b)->encoding = 6; }, 0, "Bad Ravo sound block: Wrong encoding: 6"},
        {"own gain 0", 3, [&](auto& b) { own(b)->coef = 0.0; }, 0, ""},
        {"own gain -0.5", 3, [&](auto& b) { own(b)->coef = -0.5; }, 0, "Bad Ravo sound block: Wrong gain multiplier: -0.5"},

        {"mp3 unchecked", 0, [&](auto& b) { pcm(b)->wFormatTag = 0x55; pcm(b)->nChannels = 0; }, 5, ""},
        {"tag 0x11 unchecked", 3, [&](auto& b) { own(b)->wFormatTag = 0x11; own(b)->cbSize = 1; }, 5, ""},
    };
    recordedBoxes().clear();
    for (const BlockCase& c : cases) {
        // Each row gets a fresh block, so no change leaks into the next row.
        std::vector<u8> block = c.tracks ? ownBlockBytes(c.tracks) : pcmBlockBytes(pcmFormat(2, 44100, 16));
        if (c.change) c.change(block);
        // The check gets a writable block, so a copy is kept to show that it leaves every byte
        // alone, also when it refuses.
        std::vector<u8> before = block;
        bool passed = validateFormatBlock(wave(block), nullptr, c.dataSize);
        EXPECT_EQ(passed, !*c.message) << c.what;
        // Reading the box also clears it, so this must run for passing rows as well; there it
        // proves that nothing was shown.
        EXPECT_EQ(onlyBoxShown(), c.message) << c.what;
        EXPECT_EQ(block, before) << c.what << ": the block was changed";
    }
}

// The repeated layer makes the check fail partway through the tracks, where marks set on the way
// could be left behind. Every track starts with trackSelected alone, so comparing the whole flags
// value catches a leftover mark as well as a lost selection.
TEST(ValidateFormatBlock, LayerCheckLeavesNoVisitedMarks) {
    std::vector<u8> block = ownBlockBytes(3);
    setLayers(block, {1, 1, 0});
    for (u32 i = 0; i < 3; ++i) trackOf(block, i)->flags = trackSelected;
    recordedBoxes().clear();
    EXPECT_FALSE(validateFormatBlock(wave(block), nullptr, 0));
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(trackOf(block, i)->flags, (u32)trackSelected) << i;
    recordedBoxes().clear();
}

// Each of the first three rows supplies one part more than the row before, so the message shows
// which missing part is reported first: data, then format, then root. With all parts there but no
// block the check passes, and only the last row reaches the format itself.
TEST(ValidateSoundBlock, MissingPartsInOrderThenTheFormat) {
    std::vector<u8> bad = ownBlockBytes(3);
    header(bad)->encoding = 9;
    struct Case {
        u32 data, format, root;
        // Points into the storage of bad, which must stay alive and keep its size until the loop
        // is done.
        WAVEFORMATEX* block;
        const char* message;
    } cases[] = {
        {0, 0, 0, nullptr, "Bad sound block: Sound data not found"},
        {1, 0, 0, nullptr, "Bad sound block: Format information not found"},
        {1, 1, 0, nullptr, "Bad sound block: Root block not found"},
        {1, 1, 1, nullptr, ""},
        {1, 1, 1, wave(bad), "Bad Ravo sound block: Wrong encoding: 9"},
    };
    recordedBoxes().clear();
    for (const Case& c : cases) {
        // Filled by position, with the block ahead of the three part values, unlike the order in
        // Case.
        SoundFileParts parts = {12, c.block, c.data, c.format, c.root};
        EXPECT_EQ(validateSoundBlock(&parts, nullptr), !*c.message) << c.message;
        EXPECT_EQ(onlyBoxShown(), c.message);
    }
}

// A refused own block is refused by both forms of the check, with the same message; a block that
// validates is also taken.
TEST(AssignFromWaveFormat, AgreesWithValidation) {
    // Every row goes through assignFromWaveFormat and then validateFormatBlock, which must agree
    // on verdict and text.
    struct Case {
        const char* what;
        std::function<void(std::vector<u8>&)> change;
        const char* message;
    } cases[] = {
        {"rate 1000000", [](auto& b) { setRate(wave(b), 1000000); }, ""},
        {"rate 1000001", [](auto& b) { setRate(wave(b), 1000001); },
         "Bad Ravo sound block: Wrong samples per second value: 1000001"},
        {"rate 0", [](auto& b) { setRate(wave(b), 0); }, "Bad Ravo sound block: Wrong samples per second value: 0"},
        {"1024 tracks", [](auto& b) { header(b)->nChannels = 1024; },
         "Bad Ravo sound block: Too many tracks: 1024 (at most 1023 can be stored)"},
        {"cbSize", [](auto& b) { header(b)->cbSize = 216; }, "Bad Ravo sound block: Wrong block size value: 216"},
        {"layers", [](auto& b) { setLayers(b, {1, 1, 0}); }, "Bad Ravo sound block: Wrong track Z-order"},
        {"encoding", [](auto& b) { header(b)->encoding = 6; }, "Bad Ravo sound block: Wrong encoding: 6"},
        {"gain", [](auto& b) { header(b)->coef = -0.5; }, "Bad Ravo sound block: Wrong gain multiplier: -0.5"},
    };
    recordedBoxes().clear();
    for (const Case& c : cases) {
        std::vector<u8> block = ownBlockBytes(3);
        c.change(block);
        SoundFormat f;
        // The starting format differs from the block in track count, rate and encoding (1, 8000
        // and double against 3, 44100 and int16), so a refused block that was taken over in part
        // would show below.
        f.setPlain(1, 8000, encodingDouble);
        bool taken = f.assignFromWaveFormat(wave(block));
        EXPECT_EQ(taken, !*c.message) << c.what;
        // Clears the first call's box; otherwise the second call's box would make two.
        EXPECT_EQ(onlyBoxShown(), c.message) << c.what;
        // A data size of 0 keeps the size and alignment checks out of the comparison, since
        // assignFromWaveFormat is given no data size.
        EXPECT_EQ(validateFormatBlock(wave(block), nullptr, 0), taken) << c.what;
        EXPECT_EQ(onlyBoxShown(), c.message) << c.what;
        if (!taken) {
            EXPECT_EQ(f.trackCount(), 1u) << c.what << ": a refused block changed the format";
            EXPECT_EQ(f.sampleRate, 8000u);
            EXPECT_EQ(f.encoding, (u32)encodingDouble);
        }
    }
}

// Checks that only the reporting form makes: the format is rebuilt from the encoding and tracks. A
// stray visited mark in a stored track does not reach the format.
TEST(AssignFromWaveFormat, TakesTracksWithoutMarksOrSizes) {
    std::vector<u8> block = ownBlockBytes(3);
    // The visited mark should be dropped and the selection kept, which the exact comparison of
    // flags at the end shows.
    trackOf(block, 1)->flags = trackSelected | trackVisited;
    // These three sizes contradict the int16 encoding on purpose. If any were copied, the results
    // below would differ: 3 tracks of 2 bytes give 6 bytes a frame, and 6 * 44100 gives 264600
    // bytes a second.
    header(block)->wBitsPerSample = 24;
    header(block)->nBlockAlign = 1;
    header(block)->nAvgBytesPerSec = 1;
    recordedBoxes().clear();
    SoundFormat f;
    // Asserted, because the lines below index the format's tracks, which are only there once the
    // block was taken.
    ASSERT_TRUE(f.assignFromWaveFormat(wave(block)));
    EXPECT_TRUE(recordedBoxes().empty());
    EXPECT_EQ(f.bytesPerFrame, 6u);
    EXPECT_EQ(f.bytesPerSecond, 6u * 44100);
    EXPECT_EQ(f.tracks[1].flags, (u32)trackSelected);
}

// Every ordered comparison with a NaN is false, so a test for a gain below 0 would let it pass; it
// needs a refusal of its own in both forms of the check.
TEST(ValidateFormatBlock, GainThatIsNotANumberIsRefused) {
    std::vector<u8> block = ownBlockBytes(2);
    header(block)->coef = std::nan("");
    recordedBoxes().clear();
    EXPECT_FALSE(validateFormatBlock(wave(block), nullptr, 0));
    SoundFormat f;
    EXPECT_FALSE(f.assignFromWaveFormat(wave(block)));
    // One box from each of the two calls, left to pile up here instead of being read one at a
    // time.
    ASSERT_EQ(recordedBoxes().size(), 2u);
    // Only the start of the text is compared, since C runtimes print a NaN differently. Searching
    // backwards from position 0 matches at the very beginning or not at all.
    for (const RecordedBox& box : recordedBoxes())
        EXPECT_EQ(box.text.rfind("Bad Ravo sound block: Wrong gain multiplier: ", 0), 0u) << box.text;
    recordedBoxes().clear();
}

// Blocks of PCM and float samples of every kind, track count and width: the Editor's check and the
// one before a system converter share the size checks; only a byte rate too wide for its field is
// taken wrapped by the Editor (as the program writes it) and refused before a converter. ADPCM
// blocks (IMA and tag 2) are checked only before a converter: block align and samples per block not
// 0, the extension holding samples per block, and no more samples per block than the block holds
// (the most, as the system's encoders write them, passes; Wine's codecs fault on a block align or,
// tag 2, samples per block of 0, and corrupt their heap on more samples than a block holds).
TEST(ValidateFormatBlock, SampleBlocksOfEveryKindShareTheSizeChecks) {
    // For extensible blocks the subformat decides the kind: 1 is checked as PCM, 3 as float, and 2
    // passes both checks even with a byte rate of 0. A sample takes whole bytes, so 20 bits need
    // 3: stereo frames of 6 bytes pass and frames of 4 are refused.
    const u16 pcm = pcmFormatTag, floats = floatFormatTag, ext = extensibleFormatTag;
    // A pointer to the member, which withField uses to set that one field in a copy of the block.
    const auto byteRate = &WAVEFORMATEX::nAvgBytesPerSec;
    const std::string pcmBlock = "Bad PCM sound block: ", floatBlock = "Bad float sound block: ";
    const std::string byteRate0 = "Wrong average bytes per second value: 0";
    // An IMA block starts with 4 bytes per track that hold one sample, and the rest holds two
    // samples a byte. Mono in 256 bytes gives 1 + 252 * 2 = 505, and stereo in 512 gives 1 + 504 *
    // 2 / 2 = 505, so 506 is refused for the mono block. Six tracks in 24 bytes have headers only,
    // hence 1 sample. Stereo needs 8 bytes for its headers, so 7 is too short.
    const u16 ima = 0x11;
    // A tag 2 block has 7 header bytes per track that hold two samples. Mono in 256 bytes gives 2
    // + 249 * 2 = 500, and stereo in 1024 gives 2 + 1010 * 2 / 2 = 1012. Fewer samples pass, one
    // more does not. The count takes the first 2 bytes of the extension, so a cbSize of 2 is
    // enough and 1 is not.
    const std::string adpcmBlockText = "Bad ADPCM sound block: ";
    struct Case {
        const char* what;
        std::vector<u8> block;
        // The two texts differ for the ADPCM refusals and for the byte rate that wraps. That one
        // is printed as a signed number: 2258632704 - 4294967296 = -2036334592.
        std::string editor, converter;  // "" when the block passes
    } cases[] = {
        {"16-bit pcm of 4 tracks", sampleBlock(pcm, 4, 16), "", ""},
        {"16-bit pcm of 4 tracks, byte rate 0", withField(sampleBlock(pcm, 4, 16), byteRate, 0),
         pcmBlock + byteRate0, pcmBlock + byteRate0},
        {"32-bit pcm, byte rate of 16 bits", withField(sampleBlock(pcm, 2, 32), byteRate, 32000),
         pcmBlock + "Wrong average bytes per second value: 32000",
         pcmBlock + "Wrong average bytes per second value: 32000"},
        {"16-bit stereo pcm, block align 0", withField(sampleBlock(pcm, 2, 16), &WAVEFORMATEX::nBlockAlign, 0),
         pcmBlock + "Wrong block align value: 0", pcmBlock + "Wrong block align value: 0"},
        {"float stereo, byte rate 0", withField(sampleBlock(floats, 2, 32), byteRate, 0), floatBlock + byteRate0,
         floatBlock + byteRate0},
        {"float, 0 bits", withField(sampleBlock(floats, 2, 32), &WAVEFORMATEX::wBitsPerSample, 0),
         floatBlock + "Wrong bits per sample value: 0", floatBlock + "Wrong bits per sample value: 0"},
        {"float, rate 0", withField(sampleBlock(floats, 1, 64), &WAVEFORMATEX::nSamplesPerSec, 0),
         floatBlock + "Wrong samples per second value: 0", floatBlock + "Wrong samples per second value: 0"},
        {"extensible pcm, byte rate 0", withField(sampleBlock(ext, 2, 16, 1), byteRate, 0), pcmBlock + byteRate0,
         pcmBlock + byteRate0},
        {"extensible 24-bit, byte rate 0", withField(sampleBlock(ext, 6, 24, 1), byteRate, 0), pcmBlock + byteRate0,
         pcmBlock + byteRate0},
        {"extensible float of 4, 0 tracks", withField(sampleBlock(ext, 4, 32, 3), &WAVEFORMATEX::nChannels, 0),
         floatBlock + "Wrong channel count: 0", floatBlock + "Wrong channel count: 0"},
        {"20 bits in 3 bytes", withField(sampleBlock(ext, 2, 24, 1), &WAVEFORMATEX::wBitsPerSample, 20), "", ""},
        {"20 bits in 2 bytes", withField(sampleBlock(ext, 2, 16, 1), &WAVEFORMATEX::wBitsPerSample, 20),
         pcmBlock + "Wrong block align value: 4", pcmBlock + "Wrong block align value: 4"},
        {"extensible of another subformat, byte rate 0", withField(sampleBlock(ext, 2, 16, 2), byteRate, 0), "", ""},
        // 32768 bytes a frame at 200 kHz: 6553600000 bytes a second, held as 2258632704.
        {"a byte rate wider than its field", sampleBlock(ext, 8192, 32, 3, 200000), "",
         floatBlock + "Wrong average bytes per second value: -2036334592"},
        {"IMA mono, 505 samples in 256 bytes", adpcmBlock(ima, 1, 256, 505), "", ""},
        {"IMA stereo, 505 samples in 512 bytes", adpcmBlock(ima, 2, 512, 505), "", ""},
        {"IMA of 6 tracks, 1 sample in its headers", adpcmBlock(ima, 6, 24, 1), "", ""},
        {"IMA mono, 506 samples in 256 bytes", adpcmBlock(ima, 1, 256, 506), "",
         adpcmBlockText + "Wrong samples per block value: 506"},
        {"IMA stereo, block align 0", adpcmBlock(ima, 2, 0, 505), "", adpcmBlockText + "Wrong block align value: 0"},
        {"IMA stereo, block align short of its headers", adpcmBlock(ima, 2, 7, 1), "",
         adpcmBlockText + "Wrong block align value: 7"},
        {"IMA, 0 samples per block", adpcmBlock(ima, 1, 256, 0), "",
         adpcmBlockText + "Wrong samples per block value: 0"},
        {"IMA without its extension", withField(adpcmBlock(ima, 1, 256, 505), &WAVEFORMATEX::cbSize, 0), "",
         adpcmBlockText + "Wrong extra size value: 0"},
        {"IMA of 0 tracks", adpcmBlock(ima, 0, 256, 505), "", adpcmBlockText + "Wrong channel count: 0"},
        {"tag 2 mono, 500 samples in 256 bytes", adpcmBlock(2, 1, 256, 500), "", ""},
        {"tag 2 stereo, 1012 samples in 1024 bytes", adpcmBlock(2, 2, 1024, 1012), "", ""},
        {"tag 2 mono, fewer samples than the block holds", adpcmBlock(2, 1, 256, 1), "", ""},
        {"tag 2 with samples per block alone", withField(adpcmBlock(2, 1, 256, 500), &WAVEFORMATEX::cbSize, 2), "",
         ""},
        {"tag 2 mono, 501 samples in 256 bytes", adpcmBlock(2, 1, 256, 501), "",
         adpcmBlockText + "Wrong samples per block value: 501"},
        {"tag 2, block align 0", adpcmBlock(2, 1, 0, 500), "", adpcmBlockText + "Wrong block align value: 0"},
        {"tag 2, 0 samples per block", adpcmBlock(2, 2, 1024, 0), "",
         adpcmBlockText + "Wrong samples per block value: 0"},
        {"tag 2 without samples per block", withField(adpcmBlock(2, 1, 256, 500), &WAVEFORMATEX::cbSize, 1), "",
         adpcmBlockText + "Wrong extra size value: 1"},
    };
    for (const Case& c : cases) {
        // Names the case in every failure below, so the single checks need not add it.
        SCOPED_TRACE(c.what);
        // The rows are const and wave needs a writable vector, hence the copy.
        std::vector<u8> block = c.block;
        GString text;
        // The data size of 0 leaves only the fields of the block to object to.
        formatProblemText(text, checkFormatBlock(wave(block), 0));
        EXPECT_EQ(text.c_str(), c.editor);
        // Here a byte rate too wide for its field counts as a problem, which the check above lets
        // through.
        formatProblemText(text, checkCodecBlockSizes(wave(block), WideByteRate::refused));
        EXPECT_EQ(text.c_str(), c.converter);
    }
}
