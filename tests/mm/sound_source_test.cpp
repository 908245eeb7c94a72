#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mm/ogg_range_source.h"
#include "mm/store_range_source.h"
#include "tests/mm/format_blocks.h"
#include "tests/mm/memory_source.h"
#include "tests/mm/store_fixture.h"

namespace {
// An Ogg-like stream: 100 bytes of header pages, filler without a capture pattern, and a page whose
// pattern starts at `page`.
struct OggBytes {
    static constexpr u32 headerLength = 100;
    std::vector<u8> bytes;
    u64 page;

    OggBytes(u64 size, u64 page) : bytes(size, 'x'), page(page) {
        memcpy(bytes.data(), "OggS", 4);
        for (u32 i = 4; i < headerLength; ++i) bytes[i] = (u8)('A' + i % 26);
        memcpy(bytes.data() + page, "OggS", 4);
        for (u64 i = page + 4; i < size; ++i) bytes[i] = (u8)(i * 7);
    }
    std::vector<u8> slice(u64 from, u64 to) const { return std::vector<u8>(bytes.begin() + from, bytes.begin() + to); }
    std::vector<u8> headerThen(u64 from, u64 to) const {
        std::vector<u8> v = slice(0, headerLength);
        std::vector<u8> rest = slice(from, to);
        v.insert(v.end(), rest.begin(), rest.end());
        return v;
    }
};

OggRangeSource* oggOver(const OggBytes& ogg, u64 from, u64 to, u32 chunk = 0xFFFFFFFF) {
    OggRangeSource* s = new OggRangeSource(0, OggBytes::headerLength, from, to);
    s->setInner(new MemorySource(ogg.bytes, chunk));
    return s;
}
}  // namespace

TEST(OggRangeSource, HeadersFirstThenTheNextPage) {
    const u64 from = 200;
    // The pattern spans the end of the first 4096-byte chunk the search reads.
    OggBytes ogg(12000, from + OggRangeSource::searchChunk - 2);
    for (u32 chunk : {0xFFFFFFFFu, 1000u}) {
        SCOPED_TRACE(chunk);
        std::unique_ptr<OggRangeSource> s(oggOver(ogg, from, 9000, chunk));
        EXPECT_TRUE(s->atStart());
        std::vector<u8> first = readAll(*s, 777);
        EXPECT_EQ(first, ogg.headerThen(ogg.page, 9000));
        EXPECT_TRUE(s->atEnd());
        EXPECT_EQ(s->position(), 9000u);

        // A rewind delivers the header pages again before the data.
        ASSERT_TRUE(s->rewind());
        EXPECT_TRUE(s->atStart());
        EXPECT_EQ(readAll(*s, 64), first);
    }
}

TEST(OggRangeSource, WhereTheRangeStarts) {
    OggBytes ogg(6000, 3000);
    struct Case {
        u64 from;
        std::vector<u8> expected;
    } cases[] = {
        // Inside the header pages: on right after them, no search.
        {40, ogg.headerThen(OggBytes::headerLength, 6000)},
        {OggBytes::headerLength, ogg.headerThen(OggBytes::headerLength, 6000)},
        // On a page: from there.
        {3000, ogg.headerThen(3000, 6000)},
        // No page after the start: the headers and nothing else.
        {3001, ogg.headerThen(6000, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::unique_ptr<OggRangeSource> s(oggOver(ogg, c.from, 6000));
        EXPECT_EQ(readAll(*s, 4096), c.expected);
        // A seek starts the same way over a new range.
        ASSERT_TRUE(s->seek(c.from, 6000 - c.from));
        EXPECT_EQ(readAll(*s, 50), c.expected);
    }
}

TEST(OggRangeSource, HeaderLengthOfAStream) {
    // Pages: two header pages (granule 0), then one of sound.
    auto page = [](u64 granule, u32 body) {
        std::string p("OggS", 4);
        p += std::string(2, '\0');
        p.append(reinterpret_cast<const char*>(&granule), 8);
        p += std::string(12, '\0');
        p += (char)1;
        p += (char)body;
        p += std::string(body, 'b');
        return p;
    };
    std::string stream = page(0, 30) + page(0, 200) + page(4410, 100);
    TempDir dir;
    dir.write("s.ogg", "lead" + stream);
    GFile file;
    ASSERT_TRUE(fileOpen(file, dir.file("s.ogg").c_str(), FileMode::Read));
    EXPECT_EQ(oggHeaderLength(file, 4, 4 + stream.size()), 28u + 30 + 28 + 200);
    EXPECT_EQ(oggHeaderLength(file, 0, 4 + stream.size()), 0u);  // no page there
}

TEST(StoreRangeSource, DeliversThePlaybackFormat) {
    StoreFixture f(4000, 44, 4);
    std::vector<u8> data = f.sound();
    WAVEFORMATEX stereo16 = pcmFormat(2, 44100, 16), mono8 = pcmFormat(1, 8000, 8);
    std::vector<u8> own = ownBlockBytes(2);  // left and right tracks: a plain copy

    auto widened = [&](u64 from, u64 to) {
        std::vector<u8> v;
        for (u64 i = from; i < to; ++i) {
            i16 s = (i16)((data[i] - 128) << 8);
            v.insert(v.end(), reinterpret_cast<u8*>(&s), reinterpret_cast<u8*>(&s) + 2);
        }
        return v;
    };
    struct Case {
        const char* name;
        const WAVEFORMATEX* format;
        u64 from, to;
        std::vector<u8> expected;
        u64 endPosition;
    } cases[] = {
        {"pcm16", &stereo16, 400, 1200, std::vector<u8>(data.begin() + 400, data.begin() + 1200), 1200},
        {"partial frame", &stereo16, 400, 1203, std::vector<u8>(data.begin() + 400, data.begin() + 1200), 1203},
        {"pcm8", &mono8, 11, 2011, widened(11, 2011), 2011},
        {"own", wave(own), 0, 4000, data, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRangeSource s(&f.store, c.format, c.from, c.to, &f.handler);
        ASSERT_NE(s.format(), nullptr);
        EXPECT_EQ(s.format()->wBitsPerSample, 16);
        EXPECT_EQ(readAll(s, 1001), c.expected);
        EXPECT_TRUE(s.atEnd());
        EXPECT_EQ(s.position(), c.endPosition);
        ASSERT_TRUE(s.rewind());
        EXPECT_EQ(readAll(s, 4096), c.expected);
    }
    EXPECT_TRUE(f.handler.reports.empty());
}

namespace {
// A range of made-up samples: frame k holds pattern k % 7 (track 0 and the last track set, the
// others 0). It keeps every count it is asked for and refuses one of part of a frame or above the
// read budget, and the call failAt.
class PatternSource : public PlaybackRangeSource {
public:
    PatternSource(const std::vector<u8>& block, u64 size)
        : PlaybackRangeSource(reinterpret_cast<const WAVEFORMATEX*>(block.data()), 0, size) {
        const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(block.data());
        frame = w->nBlockAlign;
        const u32 bytes = w->wBitsPerSample / 8, last = frame - bytes;
        for (u32 p = 0; p < 7; ++p) {
            std::vector<u8> f(frame, bytes == 1 ? 128 : 0);
            const i32 a = (i32)(p + 1) * 1000, b = -(i32)(p + 1) * 500;
            auto put = [&](u32 at, i32 v) {
                if (w->wFormatTag == floatFormatTag && bytes == 8) {
                    const f64 d = v / 32768.0;
                    memcpy(&f[at], &d, 8);
                } else if (bytes == 4) {
                    const i32 x = v * 65536;
                    memcpy(&f[at], &x, 4);
                } else if (bytes == 2) {
                    const i16 x = (i16)v;
                    memcpy(&f[at], &x, 2);
                } else {
                    f[at] = (u8)(128 + v / 100);
                }
            };
            put(0, a);
            if (last) put(last, b);
            patterns.push_back(f);
        }
    }

    u32 frame;
    std::vector<std::vector<u8>> patterns;
    std::vector<u32> asked;
    u32 failAt = 0;  // the call, counted from 1, that fails

    bool close(u32) override { return true; }

protected:
    bool readRaw(u64 pos, u32 n, u8* to) override {
        asked.push_back(n);
        if (n % frame || n > readBudget || pos % frame || asked.size() == failAt) return false;
        for (u64 k = pos / frame; n; ++k, n -= frame, to += frame) memcpy(to, patterns[k % 7].data(), frame);
        return true;
    }
};
}  // namespace

// A read of 1 MB of playback frames from a wide sound of 5 GiB: every read of the source asks for
// whole frames within the budget, and the read delivers all the frames the 1 MB holds, each the mix of
// its own source frame.
TEST(PlaybackRangeSource, ReadsWideFramesInStepsWithinTheBudget) {
    const u64 size = 5ull << 30;
    const u32 wanted = 1u << 20;
    struct Case {
        const char* name;
        std::vector<u8> block;
    } cases[] = {
        {"10000 x 16 bits", sampleBlock(pcmFormatTag, 10000, 16)},
        {"4097 x 32 bits", sampleBlock(pcmFormatTag, 4097, 32)},
        {"1023 doubles", sampleBlock(floatFormatTag, 1023, 64)},
        {"2 x 16 bits", sampleBlock(pcmFormatTag, 2, 16)},
        {"1 x 8 bits", sampleBlock(pcmFormatTag, 1, 8)},
    };
    // Each row on its own: a row that fails leaves the others to run.
    auto check = [&](const Case& c) {
        // What each pattern plays as, read one frame a call.
        PatternSource one(c.block, 7ull * reinterpret_cast<const WAVEFORMATEX*>(c.block.data())->nBlockAlign);
        const u32 outFrame = one.format()->nBlockAlign;
        std::vector<std::vector<u8>> heard;
        for (u32 p = 0; p < 7; ++p) {
            std::vector<u8> f(outFrame);
            u32 n = outFrame;
            ASSERT_TRUE(one.read(f.data(), &n));
            ASSERT_EQ(n, outFrame);
            heard.push_back(f);
        }

        PatternSource s(c.block, size);
        std::vector<u8> out(wanted);
        u32 n = wanted;
        const bool read = s.read(out.data(), &n);
        u64 sum = 0;
        for (u32 a : s.asked) {
            EXPECT_EQ(a % s.frame, 0u) << "asked " << a;
            EXPECT_LE(a, PlaybackRangeSource::readBudget);
            sum += a;
        }
        ASSERT_TRUE(read);
        ASSERT_EQ(n, wanted);
        EXPECT_EQ(sum, (u64)n / outFrame * s.frame);
        EXPECT_EQ(s.position(), sum);
        u32 wrong = 0;
        for (u32 k = 0; k < n / outFrame; ++k)
            if (memcmp(&out[(size_t)k * outFrame], heard[k % 7].data(), outFrame) != 0) ++wrong;
        EXPECT_EQ(wrong, 0u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }

    // A step that fails ends the read with the frames of the steps before it.
    PatternSource broken(cases[0].block, size);
    broken.failAt = 3;
    std::vector<u8> out(wanted);
    u32 n = wanted;
    EXPECT_FALSE(broken.read(out.data(), &n));
    ASSERT_EQ(broken.asked.size(), 3u);
    const u64 before = (u64)broken.asked[0] + broken.asked[1];
    EXPECT_EQ(n, before / broken.frame * broken.format()->nBlockAlign);
    EXPECT_EQ(broken.position(), before);
}

// The three kinds of playback source over one window: a read asking past it delivers only the
// whole frames left and says how many; a rewind after the end makes the source readable again.
TEST(PlaybackSources, ReadsPastTheWindowAndRewindAfterTheEnd) {
    StoreFixture f(4000, 44);
    std::vector<u8> data = f.sound();
    std::vector<u8> own = ownBlockBytes(2, encodingFloat);  // 8-byte frames, mixed to 4-byte ones
    std::vector<u8> ownInt = ownBlockBytes(2);               // 4-byte frames
    struct Case {
        const char* name;
        std::function<SoundSource*()> make;
        u32 delivered;  // bytes a read of 4096 gives over the window [8, 811)
    } cases[] = {
        {"raw file window",
         [&] {
             auto* s = new FileRangeSource(8, 811, &f.handler, f.header);
             EXPECT_TRUE(s->open(f.sourcePath.c_str()));
             return s;
         },
         803},
        {"own file, float",
         [&] {
             auto* s = new OwnFileRangeSource(wave(own), 8, 811, &f.handler, f.header);
             EXPECT_TRUE(s->open(f.sourcePath.c_str()));
             return s;
         },
         100 * 4},
        {"own file, 16-bit",
         [&] {
             auto* s = new OwnFileRangeSource(wave(ownInt), 8, 811, &f.handler, f.header);
             EXPECT_TRUE(s->open(f.sourcePath.c_str()));
             return s;
         },
         200 * 4},
        {"store, float", [&] { return new StoreRangeSource(&f.store, wave(own), 8, 811, &f.handler); }, 100 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SoundSource> s(c.make());
        std::vector<u8> first(4096, 0xEE);
        u32 n = (u32)first.size();
        ASSERT_TRUE(s->read(first.data(), &n));
        EXPECT_EQ(n, c.delivered);
        // Nothing is left but a part of a frame: no bytes, the buffer stays as it was, and the end
        // is reached.
        std::vector<u8> more(64, 0xEE);
        u32 m = (u32)more.size();
        s->read(more.data(), &m);
        EXPECT_EQ(m, 0u);
        EXPECT_EQ(more, std::vector<u8>(64, 0xEE));
        EXPECT_TRUE(s->atEnd());

        ASSERT_TRUE(s->rewind());
        EXPECT_FALSE(s->atEnd());
        EXPECT_TRUE(s->atStart());
        std::vector<u8> again(4096, 0xEE);
        n = (u32)again.size();
        ASSERT_TRUE(s->read(again.data(), &n));
        EXPECT_EQ(n, c.delivered);
        EXPECT_EQ(again, first);
    }
    // The raw window is the file's bytes.
    FileRangeSource raw(8, 811, &f.handler, f.header);
    ASSERT_TRUE(raw.open(f.sourcePath.c_str()));
    EXPECT_EQ(readAll(raw, 100), std::vector<u8>(data.begin() + 8, data.begin() + 811));
    EXPECT_TRUE(f.handler.reports.empty());
}
