/*
 * Turns the chunks of an instrument file into typed blocks and writes them back from memory. The
 * id or form type, in places together with the number of children the parent already has, picks
 * the class; what fits no rule goes to RiffListBlock. Reading fills fixed bytes or a text, and
 * writing goes through writeOwnChunk, which also sets the block's start and size to the place just
 * written. A text cut on reading is the exception: its chunk is copied from the source, so write
 * then needs one.
 */
#include "tools/instrument_blocks.h"

#include <cstring>
#include <vector>

#include "core/gfile.h"

namespace {
bool writeHead(GFile& target, u32 id, u32 contentSize) {
    u32 head[2] = {id, contentSize};
    return fileWrite(target, head, sizeof head);
}

// Writes a chunk the block made itself; afterwards the block describes it.
template <class Body>
bool writeOwnChunk(RiffBlock* block, GFile& target, u32 contentSize, Body body) {
    // The position is taken before the header goes out, since start means the chunk's first byte.
    // start and size change only after the body is written, so a failed write leaves the old ones.
    // A 16-byte body gives a size of 24.
    i64 at;
    if (!fileTell(target, &at) || !writeHead(target, block->id, contentSize) || !body()) return false;
    block->start = (u64)at;
    block->size = 8 + (u64)contentSize;
    return true;
}

// The content of a chunk up to n bytes; false on a failed read.
bool readContent(GFile& file, RiffBlock* block, void* out, u64 n) {
    // Clipping to the chunk keeps the read out of the next one; the part of out beyond it is not
    // touched.
    u64 have = block->contentSize();
    if (n > have) n = have;
    return n == 0 || fileRead(file, out, (u32)n);
}
}  // namespace

// ---- form ----

bool InstrumentFormBlock::read(BlockSink* sink, GFile& file, u64 limit) {
    if (size > maxInstrumentFileBytes) return failBlockFile(file, MmText::InstrumentFileTooLarge);
    return RiffListBlock::read(sink, file, limit);
}

BlockBase* InstrumentFormBlock::createListChild(const ChunkHeader& header) {
    // The count is taken before the new child exists, so 1 means the second place.
    // FixedChunkBlock::write relies on this order when it takes child 1 of the form as the
    // instrument list.
    const u32 position = childCount();
    if (position == 1 && header.formType == ChunkId::InstrumentList) return new InstrumentListBlock(this, header);
    if (position == 2 && header.formType == ChunkId::Info) return new InstrumentInfoBlock(this, header);
    return RiffListBlock::createListChild(header);
}

BlockBase* InstrumentFormBlock::createChild(const ChunkHeader& header) {
    if (childCount() == 0 && header.id == ChunkId::InstrumentMain)
        return new FixedChunkBlock(this, header.id, header.contentSize + 8, 16);
    return RiffListBlock::createChild(header);
}

InstrumentFormBlock* readInstrumentFile(GFile& file, BlockSink* sink) {
    i64 bytes = fileSize(file);
    // An unknown size becomes the largest u64, so the limit below refuses it too.
    u64 size = bytes < 0 ? ~0ull : (u64)bytes;
    if (size > maxInstrumentFileBytes) {
        failBlockFile(file, MmText::InstrumentFileTooLarge);
        return nullptr;
    }
    u32 head[3];
    // At least 12 bytes are needed for the three header words, and this also keeps size - 8 below
    // from wrapping.
    if (size < 12 || !fileRewind(file) || !fileRead(file, head, sizeof head) || head[0] != ChunkId::Riff ||
        head[2] != ChunkId::InstrumentForm) {
        // A read error already noted in the file is kept rather than replaced by the format
        // message.
        if (!file.failed()) failBlockFile(file, MmText::NotInstrumentFile);
        return nullptr;
    }
    ChunkHeader header;
    header.id = ChunkId::Riff;
    // The length comes from the file, not from the stored head[1]: a file of 1000 bytes gives 992.
    header.contentSize = size - 8;
    header.formType = ChunkId::InstrumentForm;
    // The form has no parent, so the caller owns it. A non-null result says only that the header
    // matched.
    InstrumentFormBlock* form = new InstrumentFormBlock(nullptr, header);
    form->read(sink, file, size);
    return form;
}

// ---- fixed chunks ----

FixedChunkBlock::FixedChunkBlock(BlockBase* parent, u32 id, u64 size, u32 bytes)
    : RiffBlock(parent, id, 0, size), bytes(new u8[bytes]()), byteCount(bytes) {}

FixedChunkBlock::~FixedChunkBlock() { delete[] bytes; }

bool FixedChunkBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    return !file.failed() && readContent(file, this, bytes, byteCount);
}

bool FixedChunkBlock::write(GFile*, GFile& target, JobProgress*) {
    // The count is refreshed at write time, so entries added or removed since the read are
    // included. It is the third 32-bit word, at byte 8: three entries store 3 there. With fewer
    // than two children the stored count stays.
    if (id == ChunkId::InstrumentMain && parent && parent->childCount() >= 2) {
        u32 entries = parent->child(1)->childCount();
        memcpy(bytes + 8, &entries, 4);
    }
    return writeOwnChunk(this, target, byteCount, [&] { return fileWrite(target, bytes, byteCount); });
}

// ---- lists ----

BlockBase* InstrumentListBlock::createListChild(const ChunkHeader& header) {
    if (header.formType == ChunkId::InstrumentEntry) return new InstrumentEntryBlock(this, header);
    return RiffListBlock::createListChild(header);
}

BlockBase* InstrumentEntryBlock::createChild(const ChunkHeader& header) {
    // Only a header in first place and a text in second get their own class; the same ids
    // elsewhere become generic children.
    const u32 position = childCount();
    const u64 size = header.contentSize + 8;
    if (position == 0 && header.id == ChunkId::InstrumentHeader) return new FixedChunkBlock(this, header.id, size, 56);
    if (position == 1 && header.id == ChunkId::InstrumentText) return new InstrumentTextBlock(this, header.id, size);
    return RiffListBlock::createChild(header);
}

BlockBase* InstrumentInfoBlock::createChild(const ChunkHeader& header) {
    if (header.id == ChunkId::Name || header.id == ChunkId::Subject)
        return new InstrumentTextBlock(this, header.id, header.contentSize + 8);
    return RiffListBlock::createChild(header);
}

// ---- texts ----

InstrumentTextBlock::InstrumentTextBlock(BlockBase* parent, u32 id, u64 size) : RiffBlock(parent, id, 0, size) {}

// The body less its stored terminator; of a body longer than maxChunkTextBytes only that many
// bytes, and cut is set.
static bool readText(GFile& file, GString& text, u64 bytes, bool& cut) {
    stringClear(text);
    cut = bytes > maxChunkTextBytes;
    if (bytes == 0) return true;
    const u32 n = cut ? maxChunkTextBytes : (u32)bytes;
    std::vector<char> buffer(n);
    if (!fileRead(file, buffer.data(), n)) return false;
    // The last byte of a whole body is dropped as the terminator without being looked at: 5 bytes
    // holding "Bass" and its zero give 4 characters. A cut body ends inside the text, so all n
    // bytes are kept.
    stringAssign(text, buffer.data(), cut ? n : n - 1);
    return true;
}

bool InstrumentTextBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    // A size below 8 has no room for the chunk header, so the body counts as empty.
    return !file.failed() && readText(file, text, size >= 8 ? contentSize() : 0, cut);
}

bool InstrumentTextBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    // Writing from memory would lose the part of the text that was not read.
    if (cut) return source && copyBlockContent(this, source, target, progress);
    const u32 n = text.length;
    return writeOwnChunk(this, target, n ? n + 1 : 0,
                         [&] { return n == 0 || fileWrite(target, text.c_str(), n + 1); });
}

WaveInstrumentBlock::WaveInstrumentBlock(BlockBase* parent, u64 size) : RiffBlock(parent, ChunkId::Instrument, 0, size) {}

bool WaveInstrumentBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    if (file.failed() || !readContent(file, this, fixed, sizeof fixed)) return false;
    // A body under 57 bytes holds no text.
    const u64 body = size >= 8 ? contentSize() : 0;
    // A body of 61 bytes leaves 5 for the text, which gives 4 characters.
    return body <= sizeof fixed || readText(file, text, body - sizeof fixed, cut);
}

bool WaveInstrumentBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    if (cut) return source && copyBlockContent(this, source, target, progress);
    const u32 n = text.length;
    // Unlike InstrumentTextBlock, an empty text still gets its zero here, so the content is at
    // least 57 bytes.
    return writeOwnChunk(this, target, 57 + n, [&] {
        static const char zero = 0;
        return fileWrite(target, fixed, sizeof fixed) && fileWrite(target, n ? text.c_str() : &zero, n + 1);
    });
}
