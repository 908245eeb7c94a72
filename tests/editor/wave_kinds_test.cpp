// WAVE files of floats, 32-bit integers and more than two tracks, made by sox, in a real Editor:
// they open with their tracks and peaks; 16-bit samples of more tracks take edits and save as the
// same kind of WAVE (read back by sox), floats and 32-bit integers are shown and saved unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "editor/editor_window.h"
#include "editor/wave_data_source.h"
#include "editor/wave_pane.h"
#include "editor/wave_pane_items.h"
#include "mm/sound_format.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/peak_fixture.h"
#include "tests/mm/sox_tool.h"

namespace {
struct Kind {
    const char* what;
    u32 tracks, encoding;
    u16 savedTag;   // the saved block's tag
    bool editable;  // else shown and played only
};
const Kind kKinds[] = {
    {"float stereo", 2, encodingFloat, floatFormatTag, false},
    {"16-bit, four tracks", 4, encodingInt16, extensibleFormatTag, true},
    {"32-bit integers, three tracks", 3, encodingInt32, extensibleFormatTag, false},
    {"double mono", 1, encodingDouble, floatFormatTag, false},
};

// The tag and track count of a WAVE file's "fmt " chunk.
bool waveTag(const std::string& file, u16* tag, u16* channels) {
    for (size_t at = 12; at + 8 <= file.size();) {
        u32 size;
        memcpy(&size, &file[at + 4], 4);
        if (file.compare(at, 4, "fmt ") == 0 && at + 12 <= file.size()) {
            memcpy(tag, &file[at + 8], 2);
            memcpy(channels, &file[at + 10], 2);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The samples of a file as sox decodes them, as doubles in a raw file.
std::string soxDoubles(const std::string& path, const std::string& raw) {
    if (runSox("'" + unixPath(path) + "' -t raw -e floating-point -b 64 '" + unixPath(raw) + "'") != 0) return "";
    return readWholeFile(raw);
}
}  // namespace

TEST(WaveKinds, OpenWithTheirTracksAndPeaks) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        SoxSound sound(k.tracks, k.encoding, 240000);
        ASSERT_TRUE(sound.ok);
        EditorFixture fx;
        ASSERT_TRUE(fx.open(sound.path));
        EXPECT_EQ(fx.page->format.trackCount(), k.tracks);
        EXPECT_EQ(fx.page->format.encoding, k.encoding);
        EXPECT_EQ(fx.page->samplesPresent, k.editable ? 1 : 0);
        EXPECT_EQ(fx.page->pane->dataKind, WaveSamples);
        // The whole sound in view comes from the peak cache, which reads the samples as they are.
        WaveDataSource* source = fx.page->pane->source;
        ASSERT_TRUE(pumpUntil([&] { return source->handle && source->handle->isComplete(); }));
        ASSERT_NE(source->handle->entry, nullptr);
        EXPECT_EQ(source->handle->entry->tracks, k.tracks);
        EXPECT_EQ(source->handle->entry->encoding, k.encoding);
        expectPeaksMatch(*source->handle->entry, sound);
    }
}

TEST(WaveKinds, AnEditSavesTheSameKindOfWave) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        SoxSound sound(k.tracks, k.encoding, 8000);
        ASSERT_TRUE(sound.ok);
        EditorFixture fx;
        ASSERT_TRUE(fx.open(sound.path));
        fx.select(1000, 3000);
        gainFactor = 0.5;
        // Floats and 32-bit integers are not edited.
        EXPECT_EQ(fx.page->commandState(EditorAmplify), k.editable ? 0 : 1);
        if (!k.editable) continue;
        ASSERT_TRUE(fx.command(EditorAmplify));
        ASSERT_TRUE(fx.finished());
        const std::string out = fx.dir.file("saved.wav");
        fx.page->writeFile(out.c_str(), 0);
        ASSERT_TRUE(fx.finished());
        u16 tag = 0, channels = 0;
        ASSERT_TRUE(waveTag(readWholeFile(out), &tag, &channels));
        EXPECT_EQ(tag, k.savedTag);
        EXPECT_EQ(channels, k.tracks);
        // sox reads both: the range halved, the rest as it was.
        std::string before = soxDoubles(sound.path, fx.dir.file("before.raw"));
        std::string after = soxDoubles(out, fx.dir.file("after.raw"));
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(after.size(), before.size());
        const double* a = reinterpret_cast<const double*>(before.data());
        const double* b = reinterpret_cast<const double*>(after.data());
        const double step = k.encoding == encodingInt16 ? 1.0 / 32768 : k.encoding == encodingInt32 ? 1.0 / 2147483648.0 : 0.0;
        u32 wrong = 0;
        for (size_t i = 0; i < before.size() / 8; ++i) {
            const size_t frame = i / k.tracks;
            const double expected = frame >= 1000 && frame < 3000 ? a[i] * 0.5 : a[i];
            if (std::abs(b[i] - expected) > step && ++wrong < 4) ADD_FAILURE() << "sample " << i << ": " << b[i] << " for " << expected;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(WaveKinds, FloatsAreDrawnAndLabelledOnTheirOwnScale) {
    // Full scale 1.0 is drawn as full scale; the level axis names the sound's values.
    SoxSound sound(1, encodingFloat, 800);
    ASSERT_TRUE(sound.ok);
    EditorFixture fx;
    ASSERT_TRUE(fx.open(sound.path));
    WavePane* pane = fx.page->pane;
    EXPECT_EQ(pane->levelScale, 32767.0);
    ASSERT_TRUE(pumpUntil([&] { return pane->viewData.values != nullptr && !pane->source->filling(); }));
    auto* curve = dynamic_cast<WaveTrackCurve*>(pane->itemAt(pane->firstCurve));
    ASSERT_NE(curve, nullptr);
    double largest = 0;
    for (i32 i = 0; i < curve->columnCount; ++i) {
        float low = 0, high = 0;
        if (curve->flags & CurvePairs) curve->rangeAt(i, &low, &high);
        else low = high = (float)curve->valueAt(i);
        largest = std::max(largest, (double)std::max(std::fabs(low), std::fabs(high)));
    }
    EXPECT_GT(largest, 20000.0);
    EXPECT_LE(largest, 32767.0);
    // The level axis counts in the sound's own values: full scale is 1.0.
    WaveLevelAxis* axis = nullptr;
    for (u32 i = 0; i < pane->itemCount() && !axis; ++i) axis = dynamic_cast<WaveLevelAxis*>(pane->itemAt(i));
    ASSERT_NE(axis, nullptr);
    double low = 0, high = 0;
    axis->valueRangeY(&low, &high);
    EXPECT_EQ(axis->kind == LevelDecibels ? 32767.0 : 1.0, high);
    EXPECT_EQ(axis->kind == LevelDecibels ? -32767.0 : -1.0, low);
    // A point of the lane maps back to its value within a pixel.
    EXPECT_NEAR(pane->laneValueAt(0, pane->laneY(0, 0.25)), 0.25, 1.0 / (32767.0 * pane->scaleY));
}

TEST(WaveKinds, APlainPcmBlockOfThreeTracksOpensAsThreeTracks) {
    // Once refused as "Wrong channel count: 3".
    EditorFixture fx;
    const std::string made = fx.make("-r 8000 -c 3 -b 16 -t wavpcm", "synth 0.5 sine 440 sine 550 sine 660");
    ASSERT_TRUE(fx.open(made));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(fx.page->format.trackCount(), 3u);
    EXPECT_EQ(fx.page->format.encoding, encodingInt16);
    EXPECT_EQ(fx.page->samplesPresent, 1);
    EXPECT_EQ(fx.bytes(), readWholeFile(made).substr(44));
}
