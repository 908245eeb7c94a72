#pragma once
// SourceDigests: what a page read of its source file, block by block, to tell a later rewrite of its
// bytes from a mere touch. Per 64 KiB block: not yet known, changed for good, or the digest of its
// bytes as read; a block that an edit cut (a segment of the sound starts or ends inside it) keeps a
// digest per piece instead, so that only the pieces the sound still reads decide.
//
// Owned by the source's watch. Any thread may ask and judge; a block's bytes are given by the caller.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/types.h"

// The digest of n bytes; never below SourceDigests::kFirstDigest (the table's marks).
u64 blockDigestOf(const u8* p, size_t n);

class SourceDigests {
public:
    static const u64 kBlock = 1 << 16;
    // Marks of a block (or a piece); every other value is a digest.
    static const u64 kUnknown = 0, kChanged = 1, kCut = 2, kFirstDigest = 3;

    explicit SourceDigests(u64 size);
    SourceDigests(const SourceDigests&) = delete;
    SourceDigests& operator=(const SourceDigests&) = delete;

    u64 size() const { return fileSize; }
    size_t blocks() const { return count; }
    u64 blockEnd(size_t block) const;
    bool known(size_t block) const { return marks[block].load() != kUnknown; }
    // Every block known (or changed).
    bool complete() const { return unknown.load() == 0; }
    size_t unknownBlocks() const { return unknown.load(); }

    // Judges the whole block's bytes as they are now against what was read. A block not yet known
    // takes these bytes as what was read when `mayTake` (the file's stamp was the accepted one around
    // the read), else it is changed: nothing tells that its bytes are the page's.
    void judge(size_t block, const u8* bytes, bool mayTake);
    // Only takes a block not yet known (false when it was known already).
    bool take(size_t block, const u8* bytes);
    // Cuts the block holding file position pos there (nothing at a block's start): the pieces'
    // digests are taken from its bytes as they are now, once they are judged as they were read. A
    // block whose bytes cannot be given keeps its whole digest.
    void cut(u64 pos, const u8* bytes, bool mayTake);
    // The block holding pos is cut there already, or pos lies at a block's start or past the end.
    bool cutAt(u64 pos) const;
    void markChanged(size_t block);
    // The file has another size: every block changed.
    void markResized();

    bool resized() const { return sizeChanged.load(); }
    bool anyChanged() const { return changedBlocks.load() > 0; }
    // Whether a byte of [from, to) lies in a changed block or piece.
    bool changed(u64 from, u64 to) const;

private:
    struct Piece {
        u32 end;     // in the block, exclusive
        u64 digest;  // or kChanged
    };
    // Under cutLock: judges the pieces of a cut block; whether one changed for the first time.
    bool judgePieces(std::vector<Piece>& pieces, const u8* bytes);
    void countChanged(size_t block);

    u64 fileSize;
    size_t count;
    std::unique_ptr<std::atomic<u64>[]> marks;
    std::atomic<size_t> unknown{0};
    std::atomic<size_t> changedBlocks{0};  // blocks wholly changed or with a changed piece
    std::atomic<bool> sizeChanged{false};
    mutable std::mutex cutLock;
    std::map<size_t, std::vector<Piece>> pieces;  // of the cut blocks
    std::vector<bool> counted;                    // a block counted in changedBlocks (under cutLock)
};
