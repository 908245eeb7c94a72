/*
 * Keeps one atomic 64-bit value per block, a mark or a digest, and compares later bytes with it.
 * An unknown block gets its digest through take, may be split into pieces by cut, and may end as
 * changed, which nothing here undoes. judge drives these moves, and changed answers from their
 * results for a byte range. Marks are read without a lock, while the piece lists and the count of
 * changed blocks are guarded by cutLock.
 */
#include "mm/source_digests.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Each xor-shift and odd multiplication can be inverted, so two different inputs never mix to the
// same value.
u64 mix(u64 h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

}  // namespace

// Eight 64-bit lanes (four SSE2 registers) over 64-byte stripes: each word, xored with a key that
// moves on every stripe, adds the product of its halves and itself.
u64 blockDigestOf(const u8* p, size_t n) {
    __m128i acc[4], key[4];
    for (int j = 0; j < 4; ++j) {
        acc[j] = _mm_set_epi32(0, j + 1, 0, j + 5);
        key[j] = _mm_set_epi32((int)0x9e3779b9, 0x7f4a7c15 + j, (int)0x85ebca6b, (int)0xc2b2ae35 + j);
    }
    const __m128i step = _mm_set_epi32(0x165667b1, 0x27d4eb2f, 0x61c88647, 0x2545f491);
    auto stripe = [&](const u8* q) {
        for (int j = 0; j < 4; ++j) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * j));
            const __m128i x = _mm_xor_si128(d, key[j]);
            acc[j] = _mm_add_epi64(acc[j], _mm_mul_epu32(x, _mm_srli_epi64(x, 32)));
            // The shuffle swaps the register's two words, so each raw word is added to its
            // neighbour's lane and still counts where a keyed half of zero makes its product zero.
            acc[j] = _mm_add_epi64(acc[j], _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2)));
            key[j] = _mm_add_epi64(key[j], step);
        }
    };
    size_t i = 0;
    for (; i + 64 <= n; i += 64) stripe(p + i);
    // The rest is padded with zeros: 100 bytes make one full stripe and one of 36 bytes and 28
    // zeros. Mixing in n below tells such a tail from real zeros.
    if (i < n) {
        alignas(16) u8 tail[64] = {};
        memcpy(tail, p + i, n - i);
        stripe(tail);
    }
    alignas(16) u64 lanes[8];
    for (int j = 0; j < 4; ++j) _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2 * j), acc[j]);
    u64 d = mix(n);
    for (int l = 0; l < 8; ++l) d ^= mix(lanes[l] + 0x9e3779b97f4a7c15ULL * (u64)(l + 1));
    // Results 0, 1 and 2 become 3, 4 and 5, so that no digest reads as a mark.
    return d < SourceDigests::kFirstDigest ? d + SourceDigests::kFirstDigest : d;
}

// The block count rounds up: 65537 bytes give two blocks, an empty file none.
SourceDigests::SourceDigests(u64 size)
    : fileSize(size), count((size_t)((size + kBlock - 1) / kBlock)), marks(new std::atomic<u64>[count]), counted(count) {
    for (size_t i = 0; i < count; ++i) marks[i].store(kUnknown, std::memory_order_relaxed);
    unknown = count;
}

u64 SourceDigests::blockEnd(size_t block) const { return std::min<u64>((u64)(block + 1) * kBlock, fileSize); }

// The caller holds cutLock. A block counts once, however many of its pieces change and even if it
// is wholly changed later.
void SourceDigests::countChanged(size_t block) {
    if (counted[block]) return;
    counted[block] = true;
    ++changedBlocks;
}

void SourceDigests::markChanged(size_t block) {
    std::lock_guard<std::mutex> held(cutLock);
    // take works without cutLock, so the exchange decides which thread moved the block out of
    // unknown and lowers that count.
    const u64 was = marks[block].exchange(kChanged);
    if (was == kChanged) return;
    if (was == kUnknown) --unknown;
    pieces.erase(block);
    countChanged(block);
}

void SourceDigests::markResized() {
    // Set before the loop, so changed() says true while blocks are still being marked, and for a
    // file without blocks.
    sizeChanged = true;
    for (size_t b = 0; b < count; ++b) markChanged(b);
}

bool SourceDigests::take(size_t block, const u8* bytes) {
    const u64 d = blockDigestOf(bytes, (size_t)(blockEnd(block) - (u64)block * kBlock));
    u64 expected = kUnknown;
    // Of several threads reading the same unknown block, one stores its digest; the others get
    // false and leave the stored value alone.
    if (!marks[block].compare_exchange_strong(expected, d)) return false;
    --unknown;
    return true;
}

// A piece starts where the one before it ends. One already changed is not digested again, so
// matching bytes cannot bring it back.
bool SourceDigests::judgePieces(std::vector<Piece>& list, const u8* bytes) {
    bool newly = false;
    u32 from = 0;
    for (Piece& p : list) {
        if (p.digest != kChanged && blockDigestOf(bytes + from, p.end - from) != p.digest) {
            p.digest = kChanged;
            newly = true;
        }
        from = p.end;
    }
    return newly;
}

void SourceDigests::judge(size_t block, const u8* bytes, bool mayTake) {
    u64 mark = marks[block].load();
    if (mark == kUnknown) {
        if (mayTake && take(block, bytes)) return;
        mark = marks[block].load();
        if (mark == kUnknown) {
            markChanged(block);
            return;
        }
        // Taken or cut by another thread meanwhile: judged as any known block.
    }
    if (mark == kChanged) return;
    if (mark == kCut) {
        std::lock_guard<std::mutex> held(cutLock);
        auto it = pieces.find(block);
        // The list may be gone if markChanged ran after the mark was loaded; the block is then
        // counted already.
        if (it != pieces.end() && judgePieces(it->second, bytes)) countChanged(block);
        return;
    }
    if (blockDigestOf(bytes, (size_t)(blockEnd(block) - (u64)block * kBlock)) != mark) markChanged(block);
}

bool SourceDigests::cutAt(u64 pos) const {
    if (pos % kBlock == 0 || pos >= fileSize) return true;
    const size_t block = (size_t)(pos / kBlock);
    if (marks[block].load() != kCut) return false;
    std::lock_guard<std::mutex> held(cutLock);
    auto it = pieces.find(block);
    if (it == pieces.end()) return false;
    const u32 at = (u32)(pos % kBlock);
    for (const Piece& p : it->second)
        if (p.end == at) return true;
    return false;
}

void SourceDigests::cut(u64 pos, const u8* bytes, bool mayTake) {
    if (pos % kBlock == 0 || pos >= fileSize || !bytes) return;
    const size_t block = (size_t)(pos / kBlock);
    const u32 at = (u32)(pos % kBlock), length = (u32)(blockEnd(block) - (u64)block * kBlock);
    // First judged as any read of it is: a block rewritten before the cut is changed whole.
    judge(block, bytes, mayTake);
    std::lock_guard<std::mutex> held(cutLock);
    // Loaded again under the lock, since the judging above or another thread may have changed or
    // cut the block.
    const u64 mark = marks[block].load();
    if (mark == kChanged || mark == kUnknown) return;
    std::vector<Piece>& list = pieces[block];
    // A first cut starts from one piece spanning the block with its whole digest.
    if (mark != kCut) list.push_back(Piece{length, mark});
    u32 from = 0;
    // Finds the piece around the cut and splits it: with ends 1000 and 65536, a cut at 5000 gives
    // ends 1000, 5000 and 65536. Both halves of a changed piece stay changed.
    for (auto it = list.begin(); it != list.end(); from = it->end, ++it) {
        if (it->end == at) return;
        if (it->end < at) continue;
        const bool changedBefore = it->digest == kChanged;
        const Piece head{at, changedBefore ? kChanged : blockDigestOf(bytes + from, at - from)};
        it->digest = changedBefore ? kChanged : blockDigestOf(bytes + at, it->end - at);
        // Inserting invalidates the iterator, so the tail's digest is set before and the loop ends
        // right after.
        list.insert(it, head);
        break;
    }
    marks[block].store(kCut);
}

bool SourceDigests::changed(u64 from, u64 to) const {
    if (sizeChanged.load()) return true;
    // With nothing changed, the common case, this answers without taking the lock.
    if (changedBlocks.load() == 0 || to <= from || count == 0) return false;
    const size_t last = (size_t)std::min<u64>((to - 1) / kBlock, count - 1);
    for (size_t b = (size_t)(from / kBlock); b <= last; ++b) {
        const u64 mark = marks[b].load();
        if (mark == kChanged) return true;
        if (mark != kCut) continue;
        std::lock_guard<std::mutex> held(cutLock);
        auto it = pieces.find(b);
        if (it == pieces.end()) continue;
        const u64 base = (u64)b * kBlock;
        u64 start = base;
        for (const Piece& p : it->second) {
            const u64 end = base + p.end;
            // Both ranges exclude their end: a changed piece ending at 1000 does not touch a read
            // from 1000 on.
            if (p.digest == kChanged && start < to && end > from) return true;
            start = end;
        }
    }
    return false;
}
