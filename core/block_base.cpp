/*
 * Keeps a tree of blocks, each a byte range with an id, and finds the block at an offset,
 * describes blocks in reports and columns, and adjusts the ranges when one changes size.
 * Constructing a block with a parent appends it to that parent, which deletes it later. Lookups
 * search the children by halves, so these must stand in ascending order without overlap. A parent
 * with many children also has an array of their starts; it may go stale, as each lookup checks its
 * proposal against the children and rebuilds the array when they disagree. Reports write a block's
 * line before those of its children.
 */
#include "core/block_base.h"

#include <cstdarg>

#include "core/gfile.h"

// The lowest byte is the first character: 0x20746D66 gives "fmt " with its space, or "fmt" when
// cut.
FourCCText fourCCText(u32 id, bool cutAtSpace) {
    FourCCText t;
    for (u32 i = 0; i < 4; ++i) t.text[i] = (char)(id >> (8 * i));
    t.text[4] = 0;
    if (cutAtSpace) {
        for (u32 i = 0; i < 4; ++i) {
            if (t.text[i] == ' ') {
                t.text[i] = 0;
                break;
            }
        }
    }
    return t;
}

namespace {
// Below this many children a search over the children themselves is as quick.
const u32 indexedChildren = 64;

// Fills the array made earlier or makes it on first use. Its count equal to childCount is what
// lets indexedChildAt search it without a rebuild.
void rebuildChildStarts(BlockBase* block) {
    if (!block->childStarts) block->childStarts = new RecordArray<u64>;
    RecordArray<u64>& starts = *block->childStarts;
    starts.count = 0;
    starts.reserveFor(block->childCount());
    for (u32 i = 0; i < block->childCount(); ++i) starts.data[i] = block->child(i)->start;
    starts.count = block->childCount();
}

// findChildAt by the starts beside the children: the index only proposes, the children confirm.
// An index that does not match them is rebuilt and the children searched.
i64 indexedChildAt(BlockBase* block, u64 position) {
    const u32 n = block->childCount();
    if (n < indexedChildren) return findChildAt(block->children, position);
    if (!block->childStarts || block->childStarts->count != n) rebuildChildStarts(block);
    // The last start at or below the position, branch-free, the next two probes fetched ahead.
    const u64* starts = block->childStarts->data;
    const u64* at = starts;
    // The answer stays within length entries from at. With starts 0, 10, 20, 30 and position 25,
    // half 2 moves at to 20, then half 1 finds 30 too high and stays, leaving index 2.
    for (u32 length = n; length > 1;) {
        const u32 half = length / 2;
        __builtin_prefetch(at + half / 2);
        __builtin_prefetch(at + half + half / 2);
        at = at[half] <= position ? at + half : at;
        length -= half;
    }
    // The halving never tests the first start, so a position below it is sorted out here.
    const i64 i = *at <= position ? at - starts : -1;
    // The child's own start and size decide, since the array holds no sizes and its starts may be
    // old.
    if (i >= 0) {
        const BlockBase* c = block->child((u32)i);
        if (c->start <= position && position - c->start < c->size) return i;
    }
    // None holds it when the one before ends at or below it and the next begins above it.
    const bool endsBefore = i < 0 || (block->child((u32)i)->start <= position);
    // Past the last child there is no next one to contradict the gap.
    const bool nextAbove = i + 1 >= (i64)n || block->child((u32)(i + 1))->start > position;
    if (endsBefore && nextAbove) return -1;
    // Reached when starts have changed under an unchanged count, as shiftBlockOffsets does. The
    // plain search answers this time and later lookups get the fresh array.
    rebuildChildStarts(block);
    return findChildAt(block->children, position);
}
}  // namespace

BlockBase::BlockBase(BlockBase* parent, u32 id, u64 start, u64 size) : parent(parent), id(id), start(start), size(size) {
    if (!parent) return;
    // The member start is already set here, so a rebuild further down can read it from this block
    // as well.
    appendSlot(parent->children, this);
    // Kept up while children are added in turn; indexedChildAt rebuilds it otherwise.
    RecordArray<u64>* starts = parent->childStarts;
    // A count one short of childCount means that only this start is missing. The array is first
    // made when the 64th child arrives.
    if (starts && starts->count + 1 == parent->childCount()) *starts->append(1) = start;
    else if (!starts && parent->childCount() == indexedChildren) rebuildChildStarts(parent);
}

// Deletes the whole subtree but does not take itself out of the parent's list, so a child must not
// be deleted alone while its parent still lists it.
BlockBase::~BlockBase() {
    for (u32 i = 0; i < children.count; ++i) delete child(i);
    arrayFree(children);
    delete childStarts;
}

void BlockBase::displayName(GString& out) const { stringAssignText(out, fourCCText(id).c_str()); }

// The allowance gives even an empty input some blocks, and maxParseBlocks caps what a large one
// gets.
BlockBudget::BlockBudget(u64 bytes) {
    const u64 blocks = bytes / blockBudgetBytes + blockBudgetAllowance;
    left = blocks < maxParseBlocks ? blocks : maxParseBlocks;
}

void LeftOutBlock::displayName(GString& out) const { stringAssignText(out, "[Not Parsed]"); }

bool LeftOutBlock::report(GFile& out, u32 kind) {
    return writeBlockReport(out, kind, this, "Not Parsed (Too Many Blocks)", "Not Parsed (Too Many Blocks)", "NOTPARSED");
}

// The content was not parsed, so its bytes are copied as they stand; without a source the write
// fails.
bool LeftOutBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    return source && copyBlockBytes(this, *source, target, progress);
}

bool BlockBase::read(BlockSink*, GFile&, u64) { return true; }

bool BlockBase::write(GFile*, GFile&, JobProgress*) { return true; }

// Looks at direct children only; of several with the same id the first in the list is returned.
BlockBase* BlockBase::findChild(u32 childId) const {
    for (u32 i = 0; i < children.count; ++i)
        if (child(i)->id == childId) return child(i);
    return nullptr;
}

u32 BlockBase::depth() const {
    u32 n = 0;
    for (const BlockBase* b = parent; b; b = b->parent) ++n;
    return n;
}

// One pass over the source, so the ampersand of an inserted entity is not escaped again. The text
// must not lie in out, which is cleared first, and the result lasts until out changes.
const char* markupText(GString& out, const char* text) {
    stringClear(out);
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': stringAppend(out, "&amp;"); break;
        case '<': stringAppend(out, "&lt;"); break;
        case '>': stringAppend(out, "&gt;"); break;
        case '"': stringAppend(out, "&quot;"); break;
        case '\'': stringAppend(out, "&#39;"); break;
        default: stringAppendChar(out, *p); break;
        }
    }
    return out.c_str();
}

bool reportPrintf(GFile& out, const char* format, ...) {
    GString text;
    va_list args;
    va_start(args, format);
    stringFormatV(text, format, args);
    va_end(args);
    return fileWrite(out, text.data, text.length);
}

bool reportAddress(GFile& out, u64 position, u32 depth) {
    // The empty text padded to depth x 4 makes the indent: 8 spaces at depth 2, none at the root.
    return reportPrintf(out, "%08llXH: %*s", (unsigned long long)position, (int)(depth * 4), "");
}

// The common line of a block: its title and size; the children follow.
bool BlockBase::report(GFile& out, u32 kind) {
    GString name;
    displayName(name);
    return writeBlockReport(out, kind, this, name.c_str(), name.c_str(), fourCCText(id).c_str()) &&
           reportChildren(this, out, kind);
}

// A context that is not null must point to a BlockColumns; null means decimal numbers. The result
// may point into out, so it is good only until out changes.
const char* BlockBase::columnText(GString& out, i32 column, void* context) const {
    static const BlockColumns decimal;
    const BlockColumns& c = context ? *static_cast<const BlockColumns*>(context) : decimal;
    auto number = [&](i64 value, u32 hexBit) -> const char* {
        stringFormat(out, (c.viewFlags & hexBit) ? "%08llXH" : "%lld", (long long)value);
        return out.c_str();
    };
    // Columns 3 and 4 describe the content behind the header: with start 100, size 50, header 8
    // and origin 20, columns 1 to 5 show 80, 50, 88, 42 and 8.
    i64 header = (i64)headerLength();
    switch (column) {
    case 0: displayName(out); return out.c_str();
    case 1: return number((i64)start - c.origin, 1);
    case 2: return number((i64)size, 2);
    case 3: return number(header + (i64)start - c.origin, 1);
    case 4: return number((i64)size - header, 2);
    case 5: return number(header, 2);
    case 6:
        stringFormat(out, (c.viewFlags & 4) ? "%xH" : "%d", (int)children.count);
        return out.c_str();
    default: return "";
    }
}

bool writeBlockReport(GFile& out, u32 kind, const BlockBase* block, const char* textName, const char* htmlName,
                      const char* xmlTag) {
    unsigned long long from = block->start;
    long long size = (long long)block->size;
    GString markup;
    if (kind == ReportKind::Text)
        return reportAddress(out, from, block->depth()) && reportPrintf(out, "%s: Block size: %lld\r\n", textName, size);
    if (kind == ReportKind::Html)
        return (!block->parent || reportPrintf(out, "<li>")) &&
               reportPrintf(out, "%08llXH: %s: Block size: %lld\r\n", from, markupText(markup, htmlName), size);
    // The element closes itself, so children follow as siblings and not nested. The second offset
    // is the first byte behind the block: start 10H and size 20H give 10H..30H.
    if (kind == ReportKind::Xml)
        return reportPrintf(out, "<%s Offset=\"%08llXH..%08llXH\" BlockSize=\"%lld\"/>\r\n", markupText(markup, xmlTag),
                            from, from + (unsigned long long)size, size);
    // An unknown kind writes nothing and counts as success, so the walk over the children goes on.
    return true;
}

bool reportChildren(const BlockBase* block, GFile& out, u32 kind) {
    for (u32 i = 0; i < block->childCount(); ++i)
        if (!block->child(i)->report(out, kind)) return false;
    return true;
}

i64 findChildAt(const PointerArray& children, u64 position) {
    // Signed, so that hi can become -1 for an empty list or a position before the first child.
    i64 lo = 0, hi = (i64)children.count - 1;
    while (lo <= hi) {
        i64 mid = (lo + hi) / 2;
        const BlockBase* c = children.at<BlockBase>((u32)mid);
        // Once the position is known not to lie below start, the distance is compared with the
        // size, which avoids a start + size that could wrap. A child at 100 of size 20 holds 100
        // to 119, and one of size 0 holds nothing.
        if (position < c->start)
            hi = mid - 1;
        else if (position - c->start >= c->size)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

// Goes down one level per turn and returns the deepest block that holds the offset, or null when
// the given block does not hold it.
BlockBase* findBlockAt(BlockBase* block, u64 offset) {
    if (!block || offset < block->start) return nullptr;
    for (;;) {
        if (offset - block->start >= block->size) return nullptr;
        i64 i = indexedChildAt(block, offset);
        // An offset in no child, such as one in the header or in a gap, belongs to the block
        // itself.
        if (i < 0) return block;
        block = block->child((u32)i);
    }
}

namespace {
void moveTree(BlockBase* block, i64 delta) {
    // A negative delta works through unsigned wrap-around: adding -4 as a u64 lowers start by 4.
    block->start += (u64)delta;
    for (u32 i = 0; i < block->childCount(); ++i) moveTree(block->child(i), delta);
}
}  // namespace

// The block and its ancestors change size but keep their starts; at each level the later siblings
// move with their subtrees. For children at 10 (size 20) and 30 (size 10) in a parent of size 40,
// a delta of 4 on the first gives it size 24, moves the second to 34 and makes the parent 44. The
// block's own children are not moved.
void shiftBlockOffsets(BlockBase* block, i64 delta) {
    for (BlockBase* b = block; b; b = b->parent) {
        b->size += (u64)delta;
        if (!b->parent) break;
        bool after = false;
        for (u32 i = 0; i < b->parent->childCount(); ++i) {
            BlockBase* sibling = b->parent->child(i);
            // Tested before the flag is set, so that b itself stays in place.
            if (after) moveTree(sibling, delta);
            if (sibling == b) after = true;
        }
    }
}

bool copyBlockBytes(const BlockBase* block, GFile& source, GFile& target, JobProgress* progress) {
    if (block->size == 0) return true;
    i64 at;
    // The bytes go to the target's current position, which need not equal the block's start in the
    // source.
    if (!fileTell(target, &at) || at < 0) return false;
    return fileCopyRange(source, (i64)block->start, target, at, (i64)block->size, progress);
}
