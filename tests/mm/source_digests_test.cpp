// What a page read of its file, block by block: a rewrite is found where its bytes lie, whole
// blocks or the pieces an edit cut, and a block never known counts as changed unless it may be taken.
// Built for the test program under Wine and, with the machine's own compiler, under the sanitizers
// (tests/native/sanitized.sh): it includes nothing of the platform.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "mm/source_digests.h"

namespace {

const u64 B = SourceDigests::kBlock;

std::vector<u8> patternBytes(u64 n, u32 seed) {
    std::vector<u8> v((size_t)n);
    for (u64 i = 0; i < n; ++i) v[(size_t)i] = (u8)((i * 131 + (i >> 9) * 7 + seed * 97 + 11) & 0xFF);
    return v;
}

// The digests of a file as read, every block known.
struct Known {
    explicit Known(u64 size) : bytes(patternBytes(size, 3)), digests(size) {
        for (size_t b = 0; b < digests.blocks(); ++b) EXPECT_TRUE(digests.take(b, block(b)));
    }
    const u8* block(size_t b) const { return bytes.data() + b * B; }
    // Judges every block as the file is now.
    void judgeAll(bool mayTake = false) {
        for (size_t b = 0; b < digests.blocks(); ++b) digests.judge(b, block(b), mayTake);
    }
    std::vector<u8> bytes;
    SourceDigests digests;
};

}  // namespace

TEST(SourceDigests, ARewriteIsFoundWhereItsBytesLie) {
    struct Case {
        const char* what;
        std::vector<u64> cuts;  // file positions an edit cut
        u64 written;            // the byte rewritten
        std::vector<std::pair<u64, u64>> changed, same;
    };
    const u64 size = 3 * B + 500;  // a short last block
    const Case cases[] = {
        {"uncut: the whole block", {}, B + 10, {{B, B + 1}, {2 * B - 1, 2 * B}}, {{0, B}, {2 * B, size}}},
        {"the short last block", {}, size - 1, {{3 * B, 3 * B + 1}}, {{0, 3 * B}}},
        {"cut after the byte: only the piece before", {B + 100}, B + 10, {{B + 10, B + 11}, {B, B + 100}},
         {{B + 100, 2 * B}, {0, B}}},
        {"cut before the byte: only the piece after", {B + 100}, B + 200, {{B + 150, B + 160}}, {{B, B + 100}}},
        {"cut twice, the middle piece", {B + 100, B + 300}, B + 200, {{B + 250, B + 251}},
         {{B, B + 100}, {B + 300, 2 * B}}},
        {"cut twice in any order", {B + 300, B + 100}, B + 200, {{B + 150, B + 151}}, {{B, B + 100}, {B + 300, 2 * B}}},
        {"cut at a block's start: nothing", {B}, B + 10, {{B, B + 1}}, {{0, B}}},
        {"the byte at the cut starts the second piece", {B + 100}, B + 100, {{B + 100, B + 101}}, {{B, B + 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Known k(size);
        for (u64 cut : c.cuts) k.digests.cut(cut, k.block((size_t)(cut / B)), false);
        k.bytes[(size_t)c.written] ^= 0x5A;
        k.judgeAll();
        EXPECT_TRUE(k.digests.anyChanged());
        for (const auto& r : c.changed) EXPECT_TRUE(k.digests.changed(r.first, r.second)) << r.first << ".." << r.second;
        for (const auto& r : c.same) EXPECT_FALSE(k.digests.changed(r.first, r.second)) << r.first << ".." << r.second;
        // A second look at the same bytes changes nothing; the bytes put back are still changed.
        k.judgeAll();
        k.bytes[(size_t)c.written] ^= 0x5A;
        k.judgeAll();
        for (const auto& r : c.changed) EXPECT_TRUE(k.digests.changed(r.first, r.second)) << r.first << ".." << r.second;
        for (const auto& r : c.same) EXPECT_FALSE(k.digests.changed(r.first, r.second)) << r.first << ".." << r.second;
    }
}

// A cut judges the block first: a block rewritten before the edit cut it is changed whole, and a
// piece already changed stays changed in both its halves.
TEST(SourceDigests, ACutOfABlockAlreadyRewrittenKeepsItChanged) {
    Known k(2 * B);
    k.bytes[(size_t)(B + 10)] ^= 1;
    k.digests.cut(B + 100, k.block(1), false);
    EXPECT_TRUE(k.digests.changed(B + 200, B + 201));
    EXPECT_FALSE(k.digests.changed(0, B));

    Known p(2 * B);
    p.digests.cut(B + 100, p.block(1), false);
    p.bytes[(size_t)(B + 10)] ^= 1;
    p.judgeAll();
    p.digests.cut(B + 50, p.block(1), false);
    EXPECT_TRUE(p.digests.changed(B + 60, B + 61));
    EXPECT_TRUE(p.digests.changed(B + 10, B + 11));
    EXPECT_FALSE(p.digests.changed(B + 100, 2 * B));
    EXPECT_TRUE(p.digests.cutAt(B + 50));
    EXPECT_TRUE(p.digests.cutAt(B + 100));
    EXPECT_FALSE(p.digests.cutAt(B + 70));
}

// A block never known is taken as read only when it may be; otherwise (the stamp moved before it was
// ever read) it is changed. Another size changes every block.
TEST(SourceDigests, ABlockNeverKnownIsTakenOnlyWhenItMayBe) {
    const std::vector<u8> bytes = patternBytes(3 * B, 4);
    SourceDigests d(3 * B);
    EXPECT_FALSE(d.complete());
    d.judge(0, bytes.data(), true);
    d.judge(1, bytes.data() + B, false);
    EXPECT_TRUE(d.known(0));
    EXPECT_FALSE(d.changed(0, B));
    EXPECT_TRUE(d.changed(B, B + 1));
    EXPECT_FALSE(d.complete());
    EXPECT_FALSE(d.take(0, bytes.data()));
    EXPECT_FALSE(d.take(1, bytes.data() + B)) << "a changed block is never taken";
    // A cut of a block not known takes its pieces when it may.
    d.cut(2 * B + 7, bytes.data() + 2 * B, true);
    EXPECT_TRUE(d.complete());
    EXPECT_FALSE(d.changed(2 * B, 3 * B));
    d.markResized();
    EXPECT_TRUE(d.resized());
    EXPECT_TRUE(d.changed(0, 1));
    EXPECT_TRUE(d.changed(2 * B + 10, 2 * B + 11));
}

// Readers judge, cut and ask on several threads at once while a rewrite is found: every answer is one
// the table could give, and what changed stays changed.
TEST(SourceDigests, ThreadsJudgingCuttingAndAskingAtOnce) {
    const u64 size = 16 * B + 123;
    Known k(size);
    std::vector<u8> rewritten = k.bytes;
    rewritten[(size_t)(5 * B + 10)] ^= 1;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const size_t b = (size_t)((t * 7 + round) % k.digests.blocks());
                const u8* bytes = (round % 3 == 0 ? rewritten.data() : k.bytes.data()) + b * B;
                if (round % 5 == 0)
                    k.digests.cut((u64)b * B + 1 + (u64)(round % 1000), k.bytes.data() + b * B, true);
                else
                    k.digests.judge(b, bytes, false);
                (void)k.digests.changed((u64)b * B, (u64)b * B + 100);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    k.digests.judge(5, rewritten.data() + 5 * B, false);
    EXPECT_TRUE(k.digests.changed(5 * B + 10, 5 * B + 11));
    EXPECT_FALSE(k.digests.changed(0, 5 * B));
}
