/*
 * Checks the sound format object and the blocks that store it. Formats are set up with setPlain or
 * read from a block with assignFromWaveFormat, then written with buildFormatBlock, and the tests
 * compare exact bytes, sizes, flags and tracks in both directions. Other tests choose, reorder and
 * copy tracks, mix their samples down to 16-bit stereo, and describe a block as a name or as a
 * table of fields. The message boxes recorded by the test support outlast a single call, so a test
 * clears them just before the call whose messages it counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mm/sound_format.h"
#include "tests/mm/format_blocks.h"
#include "tests/support/test_support.h"

namespace {
// Copies blockBytes() bytes, not capacity: a buffer kept from a larger request has stale bytes
// behind the block, and they must not take part in a comparison.
std::vector<u8> bytesOf(const SoundFormatBlock& b) { return std::vector<u8>(b.data, b.data + b.blockBytes()); }

// Lists the selected tracks by index and checks on the way that selectionMask agrees with the
// flags, so a test that calls this also finds a mask that was not brought up to date.
std::vector<u32> selectedTracks(const SoundFormat& f) {
    std::vector<u32> out;
    for (u32 i = 0; i < f.trackCount(); ++i) {
        EXPECT_EQ(f.selectionMask[i], (f.tracks[i].flags & trackSelected) ? 1 : 0) << "mask of track " << i;
        if (f.tracks[i].flags & trackSelected) out.push_back(i);
    }
    return out;
}

// Gives the layers to the tracks from track 0 on. The list must not be longer than the track
// count, as nothing here checks it; tracks past its end keep their layer.
void setLayers(SoundFormat& f, std::initializer_list<u32> layers) {
    u32 i = 0;
    for (u32 layer : layers) f.tracks[i++].layer = layer;
}

// A sound whose tracks differ in every field: colours, texts, coefficients, reversed layers and
// every third track unselected.
SoundFormat variedSound(u32 tracks) {
    SoundFormat f;
    f.setPlain(tracks, 44100, encodingFloat);
    f.gain = 0.75;
    for (u32 i = 0; i < tracks; ++i) {
        TrackRecord& t = f.tracks[i];
        t.color = 0x00102030 + i;
        // Leaves out tracks 2, 5, 8 and so on, so a sound of one or two tracks has all of them
        // selected and one of four has three.
        t.flags = i % 3 == 2 ? 0u : (u32)trackSelected;
        t.layer = tracks - 1 - i;
        t.coef[0] = 0.5 + i;
        t.coef[1] = -0.25 * i;
        snprintf(t.info, sizeof t.info, "track number %u", i);
    }
    // The loop wrote the flags directly, which leaves the mask behind; it has to be rebuilt before
    // anything reads the selection.
    f.rebuildSelectionMask();
    return f;
}
}  // namespace

TEST(SoundFormat, PlainFormatHasNamedTracks) {
    SoundFormat f;
    // Two tracks of 8-byte doubles make a frame of 16 bytes, and 44100 such frames a second make
    // 705600 bytes. With two tracks each one feeds its own side, hence the coefficients 1, 0 and
    // 0, 1.
    f.setPlain(2, 44100, encodingDouble);
    EXPECT_EQ(f.defined, 1);
    EXPECT_EQ(f.flags, (u32)formatOwn);
    EXPECT_EQ(f.bytesPerFrame, 16u);
    EXPECT_EQ(f.bytesPerSecond, 705600u);
    EXPECT_EQ(f.gain, 1.0);
    ASSERT_EQ(f.trackCount(), 2u);
    EXPECT_STREQ(f.tracks[0].info, "Left");
    EXPECT_STREQ(f.tracks[1].info, "Right");
    EXPECT_EQ(f.tracks[0].coef[0], 1.0);
    EXPECT_EQ(f.tracks[0].coef[1], 0.0);
    EXPECT_EQ(f.tracks[1].coef[0], 0.0);
    EXPECT_EQ(f.tracks[1].coef[1], 1.0);
    EXPECT_EQ(selectedTracks(f), (std::vector<u32>{0, 1}));

    f.setPlain(1, 8000, encodingInt32);
    EXPECT_STREQ(f.tracks[0].info, "Mono");
    EXPECT_EQ(f.bytesPerFrame, 4u);

    // Three tracks have no left or right of their own: each goes to both sides at full weight and
    // has no name. The object is reused, so the texts of the earlier calls must be gone as well.
    f.setPlain(3, 8000, encodingInt16);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(f.tracks[i].color, 0xFFFFFFFFu);
        EXPECT_EQ(f.tracks[i].layer, i);
        EXPECT_EQ(f.tracks[i].coef[0], 1.0);
        EXPECT_EQ(f.tracks[i].coef[1], 1.0);
        EXPECT_STREQ(f.tracks[i].info, "");
    }
}

// The exact bytes of a two-track block, its header and first track record.
TEST(FormatBlock, OwnBlockLayout) {
    SoundFormat f;
    f.setPlain(2, 44100, encodingFloat);
    f.gain = 0.75;
    SoundFormatBlock block;
    ASSERT_TRUE(buildFormatBlock(&block, &f));
    // Numbers are stored low byte first: 44 AC 00 00 is 44100, and 20 62 05 00 is 352800, which is
    // 44100 frames of 8 bytes. cbSize counts what follows the first 18 bytes, so 40 + 2 * 64 - 18
    // = 150.
    const u8 expected[] = {
        0x0D, 0xBA, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00,  // tag, tracks, rate
        0x20, 0x62, 0x05, 0x00, 0x08, 0x00, 0x20, 0x00,  // byte rate, block align, bits
        0x96, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // cbSize 150, reserved
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // encoding, reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x3F,  // gain 0.75
        0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00,  // colour, flags
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // layer, reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // left 1.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // right 0.0
        'L', 'e', 'f', 't', 0,
    };
    std::vector<u8> bytes = bytesOf(block);
    ASSERT_EQ(bytes.size(), 2u * 64 + 40);
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + sizeof expected),
              std::vector<u8>(expected, expected + sizeof expected));
    // The listed bytes end at 77, just after the name "Left"; the first track record ends at 40 +
    // 64 = 104. The 27 bytes between are the unused end of the text and must be zero, not
    // leftovers from memory.
    EXPECT_EQ(std::vector<u8>(bytes.begin() + sizeof expected, bytes.begin() + 104), std::vector<u8>(104 - sizeof expected));
    // The second record is compared with the track in memory, so a stored track has to be the
    // plain image of a 64-byte TrackRecord.
    EXPECT_EQ(memcmp(bytes.data() + 104, &f.tracks[1], 64), 0);
}

TEST(FormatBlock, RoundTripsByteExact) {
    // 1023 is the largest count whose cbSize fits 16 bits: 1023 * 64 + 22 = 65494, while 1024
    // tracks would need 65558.
    for (u32 tracks : {1u, 2u, 1023u}) {
        SoundFormat f = variedSound(tracks);
        SoundFormatBlock first;
        ASSERT_TRUE(buildFormatBlock(&first, &f));
        std::vector<u8> bytes = bytesOf(first);
        ASSERT_EQ(bytes.size(), tracks * 64 + 40) << tracks;
        EXPECT_EQ(header(bytes)->cbSize, tracks * 64 + 22) << tracks;
        EXPECT_EQ(header(bytes)->nBlockAlign, tracks * 4) << tracks;

        // Emptied first, so that a box found below can only come from this read.
        recordedBoxes().clear();
        SoundFormat read;
        ASSERT_TRUE(read.assignFromWaveFormat(wave(bytes))) << tracks;
        EXPECT_TRUE(recordedBoxes().empty());
        EXPECT_EQ(read.flags, (u32)formatOwn);
        EXPECT_EQ(read.gain, 0.75);
        EXPECT_EQ(read.bytesPerFrame, tracks * 4);
        EXPECT_EQ(selectedTracks(read), selectedTracks(f));
        // Building again from what was read shows that nothing is lost on the way in, including
        // colours, texts and coefficients that are not compared one by one above.
        SoundFormatBlock second;
        ASSERT_TRUE(buildFormatBlock(&second, &read));
        EXPECT_EQ(bytesOf(second), bytes) << tracks;
    }
}

TEST(FormatBlock, MoreTracksThanCanBeStoredAreRefused) {
    SoundFormat f;
    f.setPlain(1024, 44100, encodingDouble);
    SoundFormatBlock block;
    // The block holds 100 bytes before the call, so the null data afterwards shows that a refused
    // build also drops the old contents and does not leave an outdated format behind.
    SoundFormatBlock::allocate(&block, 100);
    recordedBoxes().clear();
    EXPECT_FALSE(buildFormatBlock(&block, &f));
    EXPECT_EQ(block.data, nullptr);
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, "A Ravo sound can hold at most 1023 tracks; 1024 tracks cannot be stored");
    recordedBoxes().clear();
    // The limit itself is still allowed, and no box appears for it.
    EXPECT_TRUE(checkStoredTrackCount(1023, nullptr));
    EXPECT_TRUE(recordedBoxes().empty());
}

TEST(FormatBlock, PcmComesInAsItsWidthAndGoesOutAs16Bits) {
    std::vector<u8> in = pcmBlockBytes(pcmFormat(2, 22050, 8));
    SoundFormat f;
    ASSERT_TRUE(f.assignFromWaveFormat(wave(in)));
    EXPECT_EQ(f.encoding, (u32)encodingPcm8);
    EXPECT_EQ(f.bytesPerFrame, 2u);
    EXPECT_EQ(f.flags, (u32)formatPcm);
    EXPECT_EQ(f.trackCount(), 2u);

    // The format remembers 8-bit samples, but the block written from it announces 16 bits, with
    // the block align and byte rate that belong to them.
    SoundFormatBlock out;
    ASSERT_TRUE(buildFormatBlock(&out, &f));
    EXPECT_EQ(bytesOf(out), pcmBlockBytes(pcmFormat(2, 22050, 16)));

    std::vector<u8> in16 = pcmBlockBytes(pcmFormat(1, 8000, 16));
    // Read into the same object: the 8-bit encoding of the first block must be replaced, not kept.
    ASSERT_TRUE(f.assignFromWaveFormat(wave(in16)));
    EXPECT_EQ(f.encoding, (u32)encodingInt16);
    EXPECT_EQ(f.bytesPerFrame, 2u);
}

TEST(FormatBlock, NullAndForeignBlocks) {
    SoundFormat f;
    f.setPlain(2, 44100, encodingInt16);
    // A null block is accepted and means no format: defined and the other numbers become 0, the
    // tracks go, and just bytesPerFrame is 1 instead of 0.
    ASSERT_TRUE(f.assignFromWaveFormat(nullptr));
    EXPECT_EQ(f.defined, 0);
    EXPECT_EQ(f.gain, 0.0);
    EXPECT_EQ(f.encoding + f.sampleRate + f.bytesPerSecond + f.flags, 0u);
    EXPECT_EQ(f.bytesPerFrame, 1u);
    EXPECT_EQ(f.trackCount(), 0u);

    WAVEFORMATEX foreign = pcmFormat(2, 48000, 0);
    foreign.wFormatTag = 0x11;
    foreign.nAvgBytesPerSec = 24000;
    // Filled with a two-track format again, so the empty track list and the zero flags below must
    // come from reading the foreign block.
    f.setPlain(2, 44100, encodingInt16);
    ASSERT_TRUE(f.assignFromWaveFormat(&foreign));
    EXPECT_EQ(f.defined, 1);
    EXPECT_EQ(f.encoding, (u32)encodingCompressed);
    EXPECT_EQ(f.sampleRate, 48000u);
    // The byte rate is the block's own. It can't be worked out as rate times frame size here,
    // since bytesPerFrame is 1 for such data and that would give 48000.
    EXPECT_EQ(f.bytesPerSecond, 24000u);
    EXPECT_EQ(f.bytesPerFrame, 1u);
    EXPECT_EQ(f.flags, 0u);
    EXPECT_EQ(f.trackCount(), 0u);
}

TEST(FormatBlock, AllocateZeroesAndKeepsLargerBuffers) {
    SoundFormatBlock b;
    // A request below 18 bytes is raised to 18, the size of a WAVEFORMATEX without extra data.
    SoundFormatBlock::allocate(&b, 4);
    EXPECT_EQ(b.capacity, 18u);
    EXPECT_EQ(b.blockBytes(), 18u);
    SoundFormatBlock::allocate(&b, 200);
    u8* buffer = b.data;
    memset(b.data, 0xAB, 200);
    // A smaller request keeps the buffer and its capacity of 200. It clears the 100 bytes asked
    // for and sets cbSize to 100 - 18 = 82; byte 100 keeps its 0xAB, so whoever reads the block
    // has to stop at blockBytes().
    SoundFormatBlock::allocate(&b, 100);
    EXPECT_EQ(b.data, buffer);
    EXPECT_EQ(b.capacity, 200u);
    EXPECT_EQ(b.format()->cbSize, 82);
    EXPECT_EQ(b.data[2], 0);
    EXPECT_EQ(b.data[99], 0);
    EXPECT_EQ(b.data[100], 0xAB);
}

TEST(FormatBlock, EncodingOf) {
    std::vector<u8> own = ownBlockBytes(2, encodingInt32);
    WAVEFORMATEX mp3 = pcmFormat(2, 44100, 0);
    mp3.wFormatTag = 0x55;
    WAVEFORMATEX pcm8 = pcmFormat(1, 8000, 8), pcm16 = pcmFormat(1, 8000, 16);
    // For a block of the program's own tag the encoding is read from the part behind the first 18
    // bytes; for PCM it follows from the bits per sample.
    EXPECT_EQ(encodingOf(wave(own)), (u32)encodingInt32);
    EXPECT_EQ(encodingOf(&pcm8), (u32)encodingPcm8);
    EXPECT_EQ(encodingOf(&pcm16), (u32)encodingInt16);
    EXPECT_EQ(encodingOf(&mp3), (u32)encodingCompressed);
    header(own)->cbSize = 0;  // too short to hold an encoding
    EXPECT_EQ(encodingOf(wave(own)), (u32)encodingCompressed);
}

TEST(FormatBlock, WaveSampleKindsComeInAsTracksAndGoOutAsTheirKind) {
    const struct Case {
        const char* what;
        std::vector<u8> block;
        u32 encoding;  // 0: not such a block
        // The factor that brings samples to the level of 16-bit ones. A float of 1.0 times 32767
        // is full scale, and a 32-bit integer of 1073741824, half of its range, times 32767 /
        // 2147483648 is 16383.5.
        f64 gain;
        // The tag written when no block of the file is kept. In these cases one or two float
        // tracks keep the float tag and 16-bit stereo becomes plain PCM even if it came in as
        // extensible, while more than two tracks, or 32-bit integers, need the extensible form.
        u16 savedTag;
    } cases[] = {
        {"float stereo", sampleBlock(floatFormatTag, 2, 32), encodingFloat, 32767.0, floatFormatTag},
        {"double mono", sampleBlock(floatFormatTag, 1, 64), encodingDouble, 32767.0, floatFormatTag},
        {"float of 3 tracks", sampleBlock(floatFormatTag, 3, 32), encodingFloat, 32767.0, extensibleFormatTag},
        {"16-bit PCM of 3 tracks", sampleBlock(pcmFormatTag, 3, 16), encodingInt16, 1.0, extensibleFormatTag},
        {"32-bit PCM", sampleBlock(pcmFormatTag, 2, 32), encodingInt32, 32767.0 / 2147483648.0, extensibleFormatTag},
        {"extensible 16-bit of 8", sampleBlock(extensibleFormatTag, 8, 16, 1), encodingInt16, 1.0, extensibleFormatTag},
        {"extensible 16-bit stereo", sampleBlock(extensibleFormatTag, 2, 16, 1), encodingInt16, 1.0, pcmFormatTag},
        {"extensible float of 4", sampleBlock(extensibleFormatTag, 4, 32, 3), encodingFloat, 32767.0, extensibleFormatTag},
        {"PCM 16-bit stereo is PCM", sampleBlock(pcmFormatTag, 2, 16), 0, 0, 0},
        {"PCM 8-bit of 3 tracks", sampleBlock(pcmFormatTag, 3, 8), 0, 0, 0},
        {"extensible 24-bit", sampleBlock(extensibleFormatTag, 2, 24, 1), 0, 0, 0},
        {"extensible of another subformat", sampleBlock(extensibleFormatTag, 2, 16, 2), 0, 0, 0},
        {"float of 16 bits", sampleBlock(floatFormatTag, 2, 16), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> block = c.block;
        EXPECT_EQ(waveSampleEncoding(wave(block)), c.encoding);
        // The rows with encoding 0 end here: they only show that a block isn't taken for one of
        // these sample kinds, so their gain and savedTag are not used.
        if (!c.encoding) continue;
        SoundFormat f;
        ASSERT_TRUE(f.assignFromWaveFormat(wave(block)));
        EXPECT_EQ(f.flags, (u32)formatWave);
        EXPECT_EQ(f.encoding, c.encoding);
        EXPECT_EQ(f.trackCount(), (u32)wave(block)->nChannels);
        EXPECT_EQ(f.bytesPerFrame, (u32)wave(block)->nBlockAlign);
        EXPECT_EQ(f.gain, c.gain);
        // At a new rate the file's own block is saved with the rate and its byte rate changed.
        f.sampleRate = 22050;
        SoundFormatBlock kept;
        ASSERT_TRUE(buildFormatBlock(&kept, &f));
        // Starts from the original bytes and changes two fields, so any other difference in the
        // saved block fails. For float stereo the new byte rate is 22050 * 8 = 176400.
        std::vector<u8> expected = block;
        wave(expected)->nSamplesPerSec = 22050;
        wave(expected)->nAvgBytesPerSec = 22050u * wave(block)->nBlockAlign;
        EXPECT_EQ(bytesOf(kept), expected);
        // Without it (a sound the program made), saved in its kind; the saved block comes in as
        // the same sound.
        delete[] f.keptBlock;
        // The format must not be left with the freed pointer: buildFormatBlock is called on it
        // next, and now has to make up a block from the fields alone.
        f.keptBlock = nullptr;
        SoundFormatBlock out;
        ASSERT_TRUE(buildFormatBlock(&out, &f));
        EXPECT_EQ(out.format()->wFormatTag, c.savedTag);
        EXPECT_EQ(out.format()->nSamplesPerSec, 22050u);
        EXPECT_EQ(out.format()->nAvgBytesPerSec, 22050u * wave(block)->nBlockAlign);
        SoundFormat again;
        ASSERT_TRUE(again.assignFromWaveFormat(out.format()));
        EXPECT_EQ(again.encoding, c.encoding);
        EXPECT_EQ(again.trackCount(), f.trackCount());
        EXPECT_EQ(again.sampleRate, 22050u);
    }
    // A block whose sizes disagree stays a block of its own.
    std::vector<u8> odd = sampleBlock(floatFormatTag, 2, 32);
    // Two channels of 32 bits need 8 bytes a frame, so 6 contradicts the rest of the block and it
    // must not be read as samples.
    wave(odd)->nBlockAlign = 6;
    EXPECT_EQ(waveSampleEncoding(wave(odd)), (u32)encodingCompressed);
}

// 24-bit PCM, plain or extensible, comes in as tracks over its bytes, not as samples, and is saved
// with the block it came with.
TEST(FormatBlock, Pcm24ComesInAsTracksOverItsBytes) {
    for (u16 tag : {pcmFormatTag, extensibleFormatTag}) {
        SCOPED_TRACE(tag);
        std::vector<u8> block = sampleBlock(tag, 2, 24, pcmFormatTag);
        EXPECT_TRUE(isPcm24(wave(block)));
        // The encoding is still the compressed one, so code that has to tell 24-bit PCM from other
        // such data must ask isPcm24.
        EXPECT_EQ(encodingOf(wave(block)), (u32)encodingCompressed);
        SoundFormat f;
        f.setPlain(1, 44100, encodingInt16);
        ASSERT_TRUE(f.assignFromWaveFormat(wave(block)));
        EXPECT_EQ(f.flags, 0u);
        EXPECT_EQ(f.encoding, (u32)encodingCompressed);
        EXPECT_FALSE(f.editableScale());
        EXPECT_EQ(f.trackCount(), 2u);
        // Two tracks of 3 bytes each make a frame of 6 bytes, which gives 48000 bytes a second at
        // the block's rate of 8000.
        EXPECT_EQ(f.bytesPerFrame, 6u);
        EXPECT_EQ(f.bytesPerSecond, 6u * 8000);
        SoundFormatBlock out;
        ASSERT_TRUE(buildFormatBlock(&out, &f));
        EXPECT_EQ(std::vector<u8>(out.data, out.data + out.blockBytes()), block);
    }
    std::vector<u8> odd = sampleBlock(pcmFormatTag, 2, 24);
    // The same sizes that make a block 24-bit PCM must agree: 2 channels of 3 bytes need 6 bytes a
    // frame, not 8.
    wave(odd)->nBlockAlign = 8;
    EXPECT_FALSE(isPcm24(wave(odd)));
    // 24 bits alone are not enough either; an extensible block must also name PCM as its
    // subformat.
    std::vector<u8> floats = sampleBlock(extensibleFormatTag, 2, 24, floatFormatTag);
    EXPECT_FALSE(isPcm24(wave(floats)));
}

TEST(MixTracks, FloatsOfWaveFilesPlayAtTheLevelOf16BitSamples) {
    std::vector<u8> block = sampleBlock(floatFormatTag, 1, 32);
    SoundFormat f;
    ASSERT_TRUE(f.assignFromWaveFormat(wave(block)));
    const f32 in[3] = {0.5f, -1.0f, 0.25f};
    u16 out[6] = {};
    bool clipped = false;
    // The length is given in bytes: 12 bytes of output hold three stereo frames, one for each
    // input sample. The gain of 32767 set on reading turns 0.5 into 16383.5 and 0.25 into 8191.75,
    // both cut to the whole number below, and -1.0 lands on -32767 without counting as clipped.
    mixTracks(&f, out, sizeof out, 2, in, &clipped);
    EXPECT_EQ((i16)out[0], 16383);
    EXPECT_EQ((i16)out[2], -32767);
    EXPECT_EQ((i16)out[4], 8191);
    EXPECT_FALSE(clipped);
}

TEST(SoundFormat, PlaybackFormat) {
    SoundFormat own;
    own.setPlain(5, 32000, encodingDouble);
    WAVEFORMATEX w;
    // Five tracks of doubles are played as 16-bit stereo. The mono 8-bit sound below keeps its
    // single channel but is widened to 16 bits too.
    own.playbackFormat(&w);
    EXPECT_EQ(pcmBlockBytes(w), pcmBlockBytes(pcmFormat(2, 32000, 16)));
    SoundFormat pcm;
    pcm.setPcm(1, 11025, encodingPcm8);
    pcm.playbackFormat(&w);
    EXPECT_EQ(pcmBlockBytes(w), pcmBlockBytes(pcmFormat(1, 11025, 16)));
}

TEST(SoundFormat, CopiesAreDeep) {
    SoundFormat a = variedSound(4);
    // Built before the copy on purpose: the copy must start without a matrix, not share the
    // pointer with its source.
    a.buildMixMatrix();
    SoundFormat b(a);
    EXPECT_EQ(b.mixMatrix, nullptr);
    ASSERT_EQ(b.trackCount(), 4u);
    EXPECT_NE(b.tracks.data, a.tracks.data);
    EXPECT_NE(b.selectionMask, a.selectionMask);
    EXPECT_EQ(memcmp(b.tracks.data, a.tracks.data, 4 * 64), 0);
    // Changes the copy alone. The source was made with track 2 unselected and must still count 3
    // of its 4 tracks.
    b.selectAllTracks();
    EXPECT_EQ(a.selectedTrackCount(), 3);
    EXPECT_EQ(b.selectedTrackCount(), 4);
    a = b;
    EXPECT_EQ(a.selectedTrackCount(), 4);
    // Assigning a format to itself must not free the tracks before they are copied.
    a = a;
    EXPECT_EQ(a.trackCount(), 4u);
}

TEST(SoundFormat, CopyToKeepsSelectedTracksInLayerOrder) {
    SoundFormat source;
    source.setPlain(4, 48000, encodingInt16);
    // Track 3, on layer 1, is unselected next. The others sorted by layer are track 1 (layer 0),
    // track 2 (layer 2) and track 0 (layer 3), which gives the order 1, 2, 0.
    setLayers(source, {3, 0, 2, 1});
    source.tracks[3].flags = 0;
    source.rebuildSelectionMask();
    SoundFormat part;
    SoundFormat::copyTo(&source, &part);
    ASSERT_EQ(part.trackCount(), 3u);
    // trackOrder leads from a track of the copy to its track in the source. The gap left by the
    // dropped layer is closed, so the layers of the copy are numbered 0, 1, 2.
    EXPECT_EQ(std::vector<i32>(part.trackOrder, part.trackOrder + 3), (std::vector<i32>{1, 2, 0}));
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(part.tracks[k].layer, k);
        EXPECT_EQ(part.tracks[k].color, source.tracks[part.trackOrder[k]].color);
    }
    EXPECT_EQ(part.bytesPerFrame, 6u);
    EXPECT_EQ(part.bytesPerSecond, 6u * 48000);
    EXPECT_EQ(part.selectedTrackCount(), 3);
    EXPECT_FALSE(part.hasPermutedLayers());
    EXPECT_TRUE(source.hasPermutedLayers());

    source.selectAllTracks();
    setLayers(source, {0, 1, 2, 3});
    ASSERT_TRUE(source.isIdentitySelection());
    // The target still holds three tracks from the copy before; its tracks, order and sizes must
    // all be replaced.
    SoundFormat::copyTo(&source, &part);
    ASSERT_EQ(part.trackCount(), 4u);
    EXPECT_EQ(std::vector<i32>(part.trackOrder, part.trackOrder + 4), (std::vector<i32>{0, 1, 2, 3}));
    EXPECT_EQ(part.bytesPerFrame, 8u);

    // Source and target are the same object here, and its tracks must survive that.
    SoundFormat::copyTo(&part, &part);
    EXPECT_EQ(part.trackCount(), 4u);
}

TEST(SoundFormat, NextAndPreviousTrackFollowTheLayers) {
    struct Case {
        std::vector<u32> selected;
        bool next;
        std::vector<u32> expected;
    } cases[] = {
        {{0}, true, {1}},      // layer 2 wraps to layer 0
        {{1}, false, {0}},     // layer 0 wraps to layer 2
        {{1}, true, {2}},
        {{2}, false, {1}},
        {{}, true, {1}},       // nothing selected: the first layer
        {{}, false, {0}},      // nothing selected: the last layer
        {{0, 2}, true, {0}},   // the last selected track (layer 1) leads forward
        {{0, 2}, false, {2}},  // the first selected track (layer 2) leads back
    };
    for (const Case& c : cases) {
        SoundFormat f;
        f.setPlain(3, 44100, encodingInt16);
        // Sorted by layer the tracks are 1, 2, 0. Next moves along that order and previous against
        // it, both wrapping at the ends.
        setLayers(f, {2, 0, 1});
        for (u32 i = 0; i < 3; ++i) f.tracks[i].flags = 0;
        // Where several tracks are selected, first and last go by index, not by layer. From tracks
        // 0 and 2, next starts at track 2 on layer 1 and reaches layer 2, track 0; previous starts
        // at track 0 on layer 2 and reaches layer 1, track 2.
        for (u32 i : c.selected) f.tracks[i].flags = trackSelected;
        if (c.next)
            f.selectNextTrack();
        else
            f.selectPreviousTrack();
        // The flags were set by hand without rebuilding the mask, so the check inside
        // selectedTracks shows that the select methods leave the two in step.
        EXPECT_EQ(selectedTracks(f), c.expected) << (c.next ? "next" : "previous") << " from " << c.selected.size();
    }
    SoundFormat f;
    f.setPlain(3, 44100, encodingInt16);
    f.selectOnlyTrack(2);
    EXPECT_EQ(selectedTracks(f), (std::vector<u32>{2}));
    EXPECT_EQ(f.selectedTrackCount(), 1);
    // One track out of three is not the whole sound in its own order.
    EXPECT_FALSE(f.isIdentitySelection());
}

TEST(MixTracks, ClipsBeyondFullScaleAndTruncates) {
    struct Case {
        // With setPlain's two tracks and gain of 1, the left sample reaches just the left output
        // and the right one just the right. The values are exact in 32-bit floats as well, so one
        // table serves both encodings.
        f64 left, right;  // the two track samples
        i16 outLeft, outRight;
        // Clipping is judged before the fraction is cut: 32767.5 would end as 32767 anyway but
        // still sets the flag. The lower limit is -32767, not -32768, and fractions are cut toward
        // zero, so -2.75 becomes -2.
        bool clipped;
    } cases[] = {
        {-32767.0, 32767.0, -32767, 32767, false},
        {-32767.5, 32767.5, -32767, 32767, true},
        {2.75, -2.75, 2, -2, false},
        {-40000.0, 0.0, -32767, 0, true},
    };
    for (u32 encoding : {encodingFloat, encodingDouble}) {
        for (const Case& c : cases) {
            SoundFormat f;
            f.setPlain(2, 44100, encoding);
            u16 out[2] = {};
            bool clipped = false;
            if (encoding == encodingFloat) {
                f32 in[2] = {(f32)c.left, (f32)c.right};
                mixTracks(&f, out, sizeof out, 2, in, &clipped);
            } else {
                f64 in[2] = {c.left, c.right};
                mixTracks(&f, out, sizeof out, 2, in, &clipped);
            }
            EXPECT_EQ((i16)out[0], c.outLeft) << encoding << " " << c.left;
            EXPECT_EQ((i16)out[1], c.outRight) << encoding << " " << c.right;
            EXPECT_EQ(clipped, c.clipped) << encoding << " " << c.left;
        }
    }
}

// Tracks added after a mix: the sizes follow the new count and the next mix weighs every track.
TEST(MixTracks, FollowsChangedTracks) {
    SoundFormat f;
    f.setPlain(1, 8000, encodingInt16);
    i16 one[1] = {10};
    u16 out[2];
    // The first mix runs with one track, so weights worked out for it must not be reused once
    // tracks are added. The clipped flag is optional and may be null.
    mixTracks(&f, out, sizeof out, 2, one, nullptr);
    EXPECT_EQ((i16)out[0], 10);

    TrackRecord* added = f.tracks.append(2);
    for (u32 i = 0; i < 2; ++i) added[i] = f.tracks[0];
    // Has to follow a change of the track list: 3 tracks of 2 bytes give frames of 6 bytes and, at
    // 8000 a second, 48000 bytes. The count of selected tracks checked below includes the two new
    // ones.
    f.recomputeSizes();
    EXPECT_EQ(f.flags, (u32)(formatOwn | formatTracksChanged));
    EXPECT_EQ(f.bytesPerFrame, 6u);
    EXPECT_EQ(f.bytesPerSecond, 48000u);
    EXPECT_EQ(f.selectedTrackCount(), 3);
    // The new tracks are copies of the mono track, which goes to both sides at full weight, so
    // each side gets 10 + 20 + 30 = 60.
    i16 three[3] = {10, 20, 30};
    mixTracks(&f, out, sizeof out, 2, three, nullptr);
    EXPECT_EQ((i16)out[0], 60);
    EXPECT_EQ((i16)out[1], 60);
}

// Three tracks, the third unselected, with coefficients and gain; every input encoding.
TEST(MixTracks, WeighsSelectedTracksFramesAtATime) {
    const f64 samples[2][3] = {{100, -200, 30000}, {1000, 3000, -7}};
    for (u32 encoding : {encodingInt16, encodingInt32, encodingFloat, encodingDouble}) {
        SoundFormat f;
        f.setPlain(3, 44100, encoding);
        f.gain = 0.5;
        f.tracks[0].coef[1] = 0.25;
        f.tracks[1].coef[0] = 0.5;
        // The large 30000 in this track would show at once in the output if the selection were
        // ignored.
        f.tracks[2].flags = 0;
        f.rebuildSelectionMask();
        std::vector<u8> in(2 * 3 * bytesPerSampleOf(encoding));
        for (u32 i = 0; i < 6; ++i) {
            // Samples are stored frame by frame: i / 3 is the frame and i % 3 the track within it.
            f64 v = samples[i / 3][i % 3];
            switch (encoding) {
            case encodingInt16: reinterpret_cast<i16*>(in.data())[i] = (i16)v; break;
            case encodingInt32: reinterpret_cast<i32*>(in.data())[i] = (i32)v; break;
            case encodingFloat: reinterpret_cast<f32*>(in.data())[i] = (f32)v; break;
            default: reinterpret_cast<f64*>(in.data())[i] = v; break;
            }
        }
        u16 out[4] = {};
        bool clipped = true;
        mixTracks(&f, out, sizeof out, 2, in.data(), &clipped);
        // The -87 is -87.5 cut toward zero. The second frame gives (1000 + 1500) / 2 = 1250 on the
        // left and (250 + 3000) / 2 = 1625 on the right.
        const i16 expected[4] = {0, -87, 1250, 1625};  // (100 - 100) / 2, (25 - 200) / 2, ...
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ((i16)out[i], expected[i]) << encoding << " sample " << i;
        EXPECT_TRUE(clipped) << "the flag is never cleared";
    }
}

TEST(FormatName, ByTagWithRateBitsAndChannels) {
    std::vector<u8> ownFloat = ownBlockBytes(3, encodingFloat, 48000);
    std::vector<u8> ownInt = ownBlockBytes(1, encodingInt32, 8000);
    std::vector<u8> ownWide = ownBlockBytes(100, encodingDouble, 1000000);
    WAVEFORMATEX ogg = pcmFormat(2, 44100, 0);
    ogg.wFormatTag = 0x6771;
    ogg.nAvgBytesPerSec = 16000;
    WAVEFORMATEX pcm = pcmFormat(2, 44100, 16);
    WAVEFORMATEX unknown = pcmFormat(6, 22050, 1);
    unknown.wFormatTag = 0x11;
    unknown.nAvgBytesPerSec = 0;
    struct Case {
        const WAVEFORMATEX* block;
        const char* name;
        // The return value of formatName. For an unknown tag it is false, but the name is still
        // filled in, with the tag as a number.
        bool known;
        // 0 means the caller knows no bit rate: the block's byte rate times 8 is shown then, or no
        // rate at all if that is 0 too. Stereo PCM has 44100 * 4 * 8 = 1411200 bits, shown as
        // 1411.2 kbit/s.
        u32 bitsPerSecond;
    } cases[] = {
        {&pcm, "PCM; 44.1 kHz; 1411.2 kbit/s; 16 bits; Stereo", true, 0},
        {wave(ownFloat), "Ravo; Float; 48 kHz; 4608 kbit/s; 32 bits; 3 channels", true, 0},
        {wave(ownInt), "Ravo; Integer; 8 kHz; 256 kbit/s; 32 bits; Mono", true, 0},
        {&ogg, "Ogg; mode 3+; 44.1 kHz; 128 kbit/s; Stereo", true, 0},
        // The stream's own bit rate where the caller knows it, also where the block has none.
        {&ogg, "Ogg; mode 3+; 44.1 kHz; 80 kbit/s; Stereo", true, 80000},
        {&unknown, "Tag 17; 22.05 kHz; 64 kbit/s; 6 channels", false, 64000},
        {&unknown, "Tag 17; 22.05 kHz; 6 channels", false, 0},
        // A byte rate whose bit count passes 32 bits.
        {wave(ownWide), "Ravo; Float; 1000 kHz; 6.4e+06 kbit/s; 64 bits; 100 channels", true, 0},
    };
    for (const Case& c : cases) {
        GString name;
        EXPECT_EQ(formatName(&name, c.block, c.bitsPerSecond), c.known) << c.name;
        EXPECT_STREQ(name.c_str(), c.name);
    }
}

TEST(FormatFields, TablesByTag) {
    // The block holds 18 + cbSize bytes; "extra" shows what lies past the members of the structure.
    struct Case {
        u16 tag;
        u16 cbSize;
        u32 fields;
        const char* last;
        // What cbSize leaves after the tag's own members. Tag 0x55 has 12 bytes of them, so 342
        // leaves 330, and a cbSize of 0 gives 0 and doesn't wrap below zero. For 0xBA0D only whole
        // tracks count: 18 + 149 = 167 bytes are one short of a second track.
        u64 lastSize;
    } cases[] = {
        {1, 342, 7, "cbSize", 2},         {0x55, 342, 13, "extra", 330},   {0x55, 12, 13, "extra", 0},
        {0x55, 0, 13, "extra", 0},        {0x50, 342, 16, "extra", 320},   {0x6750, 342, 10, "extra", 334},
        {0xFFFE, 22, 11, "extra", 0},     {0xFFFE, 30, 11, "extra", 8},    {0xBA0D, 342, 13, "track", 5 * 64},
        // The tracks the block holds, whole: none in a bare 40-byte block, one of five in 104 bytes.
        {0xBA0D, 22, 13, "track", 0},     {0xBA0D, 86, 13, "track", 64},   {0xBA0D, 149, 13, "track", 64},
    };
    for (const Case& c : cases) {
        // A five-track block has 40 + 5 * 64 = 360 bytes, room for the largest cbSize in the
        // table, 342, so changing the tag and cbSize never claims memory past the vector.
        std::vector<u8> block = ownBlockBytes(5);
        header(block)->wFormatTag = c.tag;
        wave(block)->cbSize = c.cbSize;
        FormatFieldList list = formatBlockFields(wave(block));
        // The table has no stored length; an entry with a null name ends it.
        u32 n = 0;
        while (list.fields[n].name) ++n;
        EXPECT_EQ(n, c.fields) << c.tag;
        EXPECT_STREQ(list.fields[n - 1].name, c.last) << c.tag;
        EXPECT_EQ(list.fields[n - 1].size, c.lastSize) << c.tag << " " << c.cbSize;
        EXPECT_STREQ(list.fields[6].name, "cbSize") << c.tag;
        // Each field must begin where the one before it ends, so the table has no gaps and
        // reserved bytes need an entry of their own.
        for (u32 i = 1; i < n; ++i)
            EXPECT_EQ(list.fields[i].offset, list.fields[i - 1].offset + list.fields[i - 1].size) << c.tag << " " << i;
    }
    // A track count far beyond what the block holds reads no further than the block.
    std::vector<u8> claimed = ownBlockBytes(5);
    wave(claimed)->nChannels = 1000;
    wave(claimed)->cbSize = 22;
    // 18 + 22 = 40 bytes are the header alone, so the track field is empty although the block
    // claims 1000 channels.
    EXPECT_EQ(formatBlockFields(wave(claimed)).fields[12].size, 0u);
    std::vector<u8> own = ownBlockBytes(5);
    FormatFieldList list = formatBlockFields(wave(own));
    const FieldDescriptor& track = list.fields[12];
    EXPECT_EQ(track.type, FieldType::Array);
    EXPECT_EQ(track.size, 5u * 64);
    // An assertion, since sub is followed right after it. It describes one 64-byte element of the
    // array, and that element's own sub lists the members of a track.
    ASSERT_NE(track.sub, nullptr);
    EXPECT_EQ(track.sub->size, 64u);
    const char* names[] = {"color", "flags", "layer", "reserved", "coef", "info"};
    u64 end = 0;
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_STREQ(track.sub->sub[i].name, names[i]);
        end = track.sub->sub[i].offset + track.sub->sub[i].size;
    }
    // After the loop end is where the last member, info, stops; it must fill the record exactly.
    EXPECT_EQ(end, 64u);
    EXPECT_EQ(track.sub->sub[6].name, nullptr);
}
