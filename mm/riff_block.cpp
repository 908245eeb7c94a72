/*
 * Builds a tree of blocks from a RIFF file, writes such a tree back, reports it as text, XML or
 * HTML, and lays out new WAVE trees. Reading starts by working out how long the outer form is; a
 * list then walks its chunk headers, makes a child for each chunk and lets it read what it needs,
 * while samples stay in the file. A data block picks its encoding or analyzer from a format block
 * before it, so the order of chunks matters. In writing, a list leaves room for its header, has
 * its children write themselves, and fills the header in last.
 */
#include "mm/riff_block.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "core/gfile.h"
#include "mm/format_validation.h"
#include "mm/header_window.h"
#include "mm/sound_format.h"
#include "mm/sound_store.h"

namespace {
// The largest format block: cbSize is a u16.
const u32 maxFormatBytes = 0xFFFF + waveFormatBytes;
// Bytes of an Ogg "fmt " chunk kept as the format block when the rest goes to the analyzer.
const u32 oggFormatBytes = 26;

// The eight bytes before a chunk's content as stored; size counts the content alone, without these
// bytes or the pad byte.
struct ChunkHead {
    u32 id;
    u32 size;
};

// The size is cut to 32 bits here, so limits have to be checked beforehand, as the list and data
// writers do.
bool writeChunkHead(GFile& target, u32 id, u64 contentSize) {
    ChunkHead head = {id, (u32)contentSize};
    return fileWrite(target, &head, sizeof head);
}

bool seekTo(GFile& file, u64 position) { return fileSeek(file, (i64)position, SEEK_SET); }

// After a write a block describes the file it was written to.
bool movedTo(BlockBase* block, i64 at, bool written) {
    // After a failed write start still points at the old place.
    if (written) block->start = (u64)at;
    return written;
}

// Reads the block made by one of the analyzer's makers over [start, start + size).
bool readMadeBlock(BlockBase* made, BlockSink* sink, GFile& file, u64 start, u64 size) {
    // A maker that returns null has nothing to describe, which counts as success.
    if (!made) return true;
    return seekTo(file, start) && made->read(sink, file, size);
}

// The size a block will have once written (lists as their children come out).
u64 writtenSize(BlockBase* block) {
    if (RiffListBlock* list = dynamic_cast<RiffListBlock*>(block)) {
        u64 total = list->headerLength();
        for (u32 i = 0; i < list->childCount(); ++i) {
            u64 n = writtenSize(list->child(i));
            // The pad byte of an odd child belongs to the list but not to the child's own size, so
            // 13 bytes count as 14.
            total += n + (n & 1);
        }
        return total;
    }
    // Taken from the format itself, because a PCM chunk read with 18 bytes of content is written
    // with 16.
    if (WaveFormatBlock* format = dynamic_cast<WaveFormatBlock*>(block)) return 8 + (u64)format->storedBytes();
    return block->size;
}
}  // namespace

AnalyzerBlockClasses& analyzerBlockClasses() {
    // One set of makers shared by the whole program and created at first use. A maker may be
    // unset, so callers test it before the call.
    static AnalyzerBlockClasses classes;
    return classes;
}

// The result is false in every case, so a caller can report and give up in one return statement.
bool reportBlockError(GFile& file, MmText message) {
    reportFileError(file, mmText(message), nullptr, 0);
    return false;
}

// Ends the reading for good. Lists recognise this by the state of the file, not by the false
// result, since a child may also fail without harming the file.
bool failBlockFile(GFile& file, MmText message) {
    // A lent stream goes back to its owner whole: it is only marked failed.
    if (!(file.flags & FileFlag::Lent)) fileCloseQuietly(file);
    return reportBlockError(file, message);
}

// Reads n bytes into a block that holds at least a whole WAVEFORMATEX. The temporary buffer is
// zeroed and never smaller than that structure, so a 16-byte PCM format comes out with a cbSize of
// 0.
bool readFormatBytes(GFile& file, SoundFormatBlock* block, u32 n) {
    u8* bytes = new u8[std::max(n, waveFormatBytes)]();
    bool ok = fileRead(file, bytes, n);
    WAVEFORMATEX* head = reinterpret_cast<WAVEFORMATEX*>(bytes);
    // With 17 bytes only half of cbSize was read, so it counts as absent.
    if (n < waveFormatBytes) head->cbSize = 0;
    u32 claimed = head->cbSize + waveFormatBytes;
    // The block has room for what cbSize claims even when the chunk is shorter: 20 bytes read with
    // a cbSize of 22 allocate 40. Longer chunks keep their extra bytes.
    SoundFormatBlock::allocate(block, std::max(n, claimed));
    memcpy(block->data, bytes, std::max(n, waveFormatBytes));
    delete[] bytes;
    return ok;
}

// ---- data sources ----

bool writeDataSource(const DataSource& data, GFile* source, i64 sourcePos, GFile& target, u64 count,
                     JobProgress* progress) {
    // Whatever the kind, success leaves the target just behind the count bytes, where the caller
    // writes its pad byte or next block.
    switch (data.kind) {
    case dataSourceKeep:
        // Nothing is written; the position only moves past the space of the samples.
        return fileSeek(target, (i64)count, SEEK_CUR);
    case dataSourceFile:
        if (!source) return false;
        // A negative position means that the source is read from where it stands.
        return sourcePos < 0 ? fileCopyRange(*source, target, (i64)count, progress)
                             : fileCopyRange(*source, sourcePos, target, (i64)count, progress);
    case dataSourceZeros:
        return fileFillZero(target, (i64)count, progress);
    case dataSourceMemory:
        for (const u8* p = data.memory; count > 0;) {
            // The count is 64-bit but one write takes 32 bits, so memory goes out in pieces of at
            // most 1 GiB: 2.5 GiB takes three writes.
            u32 n = (u32)std::min<u64>(count, 0x40000000);
            if (!fileWrite(target, p, n)) return false;
            p += n;
            count -= n;
        }
        return true;
    case dataSourceStore: {
        i64 at;
        // The store's copy gets its target offset as an argument, so the final seek is what puts
        // the position behind the data.
        return data.store && fileTell(target, &at) &&
               data.store->copyRangeToFile(data.store->findSegment(data.storeStart), count, target, (u64)at, progress) &&
               fileSeek(target, at + (i64)count, SEEK_SET);
    }
    }
    return false;
}

// ---- leaf ----

RiffBlock::RiffBlock(BlockBase* parent, u32 id, u64 start, u64 size) : BlockBase(parent, id, start, size) {}

i64 RiffBlock::beginRead(BlockSink*, GFile& file) {
    i64 position;
    if (!fileTell(file, &position)) position = -1;
    // The file must stand just after the block's header: at position 20 with an 8-byte header the
    // block starts at 12.
    start = (u64)(position - headerLength());
    // size includes the 8 header bytes. The failure shows only in the file's state, so callers
    // test file.failed() after this call.
    if (size < 8) failBlockFile(file, MmText::BadChunk);
    return (i64)start;
}

bool RiffBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    return !file.failed();
}

void RiffBlock::displayName(GString& out) const { stringFormat(out, "RIFF Block: %s", fourCCText(id).c_str()); }

// start must still refer to the source here, because the content is taken from start + 8. It moves
// to the target only after the copy, so a later write needs that target as its source.
bool copyBlockContent(RiffBlock* block, GFile* source, GFile& target, JobProgress* progress) {
    DataSource copy;
    copy.kind = dataSourceFile;
    i64 at;
    return fileTell(target, &at) &&
           movedTo(block, at,
                   writeChunkHead(target, block->id, block->contentSize()) &&
                       writeDataSource(copy, source, (i64)block->start + 8, target, block->contentSize(), progress));
}

bool RiffBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    return copyBlockContent(this, source, target, progress);
}

bool RiffBlock::report(GFile& out, u32 kind) {
    FourCCText idText = fourCCText(id);
    GString markup;
    const char* name = kind == ReportKind::Text ? idText.c_str() : markupText(markup, idText.c_str());
    // Arguments of a printf call are not converted to the format's types, so the values are
    // brought to the long long that %llX and %lld expect.
    unsigned long long from = start, to = start + size, content = start + 8;
    long long blockSize = (long long)size, contentBytes = (long long)size - 8;
    if (kind == ReportKind::Xml)
        return reportPrintf(out,
                            "<%s Offset=\"%08llXH..%08llXH\" BlockSize=\"%lld\" ContentSize=\"%lld\" "
                            "ContentFromAddress=\"%08llXH\"/>\r\n",
                            name, from, to, blockSize, contentBytes, content);
    if (kind == ReportKind::Html) {
        // The root stands outside any HTML list and gets no item tag.
        if (parent && !reportPrintf(out, "<li>")) return false;
        return reportPrintf(out,
                            "%08llXH: RIFF Block: '%-4s' Block size: %lld, Content size: %lld, Content from "
                            "address: %08llXH\r\n",
                            from, name, blockSize, contentBytes, content);
    }
    return reportAddress(out, from, depth()) &&
           reportPrintf(out,
                        "RIFF Block: '%-4s'      Block size: %lld, Content size: %lld, Content from address: "
                        "%08llXH\r\n",
                        name, blockSize, contentBytes, content);
}

// ---- list ----

RiffListBlock::RiffListBlock(BlockBase* parent, const ChunkHeader& header)
    : RiffBlock(parent, header.id, 0, header.contentSize + 8), formType(header.formType) {}

void RiffListBlock::displayName(GString& out) const {
    stringFormat(out, "RIFF Block: %s.%s", fourCCText(id).c_str(), fourCCText(formType).c_str());
}

BlockBase* RiffListBlock::createListChild(const ChunkHeader& header) {
    // The form type decides the class, because the entries of an INFO list become text blocks.
    if (header.formType == ChunkId::Info) return new RiffInfoListBlock(this, header);
    return new RiffListBlock(this, header);
}

BlockBase* RiffListBlock::createChild(const ChunkHeader& header) {
    u64 size = header.contentSize + 8;
    // These ids have their special meaning only inside a WAVE form; elsewhere they become plain
    // leaves. The start is passed as 0 and filled in when the child is read.
    if (isWaveForm()) {
        switch (header.id) {
        case ChunkId::Format: return new WaveFormatBlock(this, 0, size);
        case ChunkId::Fact: return new WaveFactBlock(this, header.id, 0, size);
        case ChunkId::Data: return new WaveDataBlock(this, 0, size);
        case ChunkId::Instrument:
            // The maker may be unset or may return null; either way the chunk becomes a plain
            // leaf.
            if (BlockBase* made = analyzerBlockClasses().instrument ? analyzerBlockClasses().instrument(this, header)
                                                                    : nullptr)
                return made;
            break;
        }
    }
    return new RiffBlock(this, header.id, 0, size);
}

// Reads a child whose header lies at position. Plain leaves and data blocks, the bulk of large
// files, are read without the file standing at them.
static bool readChildAt(BlockBase* child, BlockSink* sink, GFile& file, u64 position, u64 headerEnd) {
    // The exact type is compared, so classes derived from these two still go through their own
    // read.
    const std::type_info& type = typeid(*child);
    if (type == typeid(RiffBlock) || type == typeid(WaveDataBlock)) {
        // beginRead is skipped on this path, so the start has to be set here, before readContent
        // uses it.
        child->start = position;
        return type == typeid(RiffBlock) || static_cast<WaveDataBlock*>(child)->readContent(sink, file);
    }
    // Other children read from just after their header.
    return seekTo(file, headerEnd) && child->read(sink, file, 0);
}

// The outermost list of the tree, which counts its chunks.
static RiffListBlock* outermostList(RiffListBlock* list) {
    // The walk goes on past parents that are not lists, and the last list found wins.
    for (BlockBase* b = list->parent; b; b = b->parent)
        if (RiffListBlock* outer = dynamic_cast<RiffListBlock*>(b)) list = outer;
    return list;
}

bool RiffListBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    if (file.failed()) return false;
    // The form type must fit; an empty list (the form type alone) is fine.
    if (size < 12) return failBlockFile(file, MmText::BadChunk);
    // With a sink an AVI form is stepped over without any children.
    if (sink && formType == ChunkId::Avi) return seekTo(file, start + size);

    const u64 end = start + size;
    // The children begin after the id, the size and the form type.
    u64 position = start + 12;
    const bool listsNest = depth() + 1 < maxRiffListDepth;
    // A reference, so that nested lists all draw on the same count and the limit holds for the
    // whole tree.
    u32& chunksLeft = outermostList(this)->chunksLeft;
    BlockBudget* budget = blockBudget();
    HeaderWindow window;
    // Set before the loop, because a data block asks for its format while the list is still being
    // read. This spares it a search through all earlier children.
    formatKnown = true;
    firstFormat = nullptr;
    // The order of the tests matters: the difference is unsigned and would wrap if position were
    // past end. A tail of fewer than 8 bytes cannot hold a header and gets no block.
    while (end > position && end - position >= 8) {
        if (chunksLeft == 0) return failBlockFile(file, MmText::TooManyChunks);
        --chunksLeft;
        // When the budget is used up, one block stands for the rest of the list.
        if (budget && !budget->take()) {
            new LeftOutBlock(this, position, end - position);
            break;
        }
        ChunkHead head;
        if (!window.read(file, position, end, &head, sizeof head)) return false;
        ChunkHeader header;
        header.id = head.id;
        // A chunk cannot reach past its list: a declared size of 100 with 60 bytes left, header
        // included, becomes 52.
        header.contentSize = std::min<u64>(head.size, end - position - 8);
        // Finds the chunk whose size lost the same multiple of 4 GiB as the form: its end, pad
        // included, falls exactly wrappedBytes short of the list's end. With end at 2^32 + 1044, a
        // chunk at 36 of size 1000 ends at 1044, so its content becomes 2^32 + 1000.
        if (wrappedBytes && position + 8 + head.size + (head.size & 1) == end - wrappedBytes)
            header.contentSize = std::min<u64>(head.size + wrappedBytes, end - position - 8);

        bool printable = true;
        // Each byte of the id must be 32 or more, so "dat" followed by a zero byte counts as
        // broken. The cast to u8 lets bytes from 128 up pass.
        for (u32 i = 0; i < 4; ++i) printable = printable && (u8)(head.id >> (8 * i)) >= 32;
        if (!printable) {
            // A broken header: the rest of the list is one block of unknown bytes.
            new RiffBlock(this, ChunkId::Unknown, position, end - position);
            break;
        }

        BlockBase* child;
        u64 headerEnd = position + 8;
        const bool isList = header.id == ChunkId::Riff || header.id == ChunkId::List;
        if (isList && !listsNest) {
            // Too deep: the list with everything in it stays in the file as one leaf.
            child = new RiffBlock(this, header.id, 0, header.contentSize + 8);
        } else if (isList) {
            // A list reads from behind its form type, so headerEnd moves along. One with less than
            // 4 bytes of content has no form type and fails the 12-byte check in its own read.
            if (header.contentSize >= 4) {
                if (!window.read(file, headerEnd, end, &header.formType, 4)) return false;
                headerEnd += 4;
            }
            child = createListChild(header);
            // Null means the chunk was refused. Without a sink a plain list takes its place; with
            // one the refusal ends in the UnknownChunk error below.
            if (!child && !sink) child = new RiffListBlock(this, header);
        } else {
            child = createChild(header);
            if (!child && !sink) child = new RiffBlock(this, header.id, 0, header.contentSize + 8);
        }
        if (!child) return failBlockFile(file, MmText::UnknownChunk);
        // The cast gives null for a plain leaf that merely carries the id, so a real format block
        // can still be found later.
        if (!firstFormat && child->id == ChunkId::Format) firstFormat = dynamic_cast<WaveFormatBlock*>(child);
        // A child that fails while the file is still usable stays in the tree, and the walk goes
        // on with the next chunk.
        if (!readChildAt(child, sink, file, position, headerEnd) && (file.failed() || !file.isOpen())) return false;

        // At least the header is passed, so the loop always moves forward.
        position += std::max<u64>(child->size, 8);
        // Chunks are padded to even positions, but some files lack the pad byte. Only a zero
        // counts as padding: after a chunk ending at 25 the next begins at 26 if byte 25 is zero,
        // otherwise at 25.
        if ((position & 1) && position < end) {
            u8 pad = 1;
            if (!window.read(file, position, end, &pad, 1)) return false;
            if (pad == 0) ++position;
        }
    }
    // Children may leave the file anywhere, so it is put at the list's end.
    if (!seekTo(file, end)) return false;
    if (sink && !checkList()) return failBlockFile(file, MmText::ListCheckFailed);
    return true;
}

bool RiffListBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    // Checked before the first byte goes out. The 8 bytes are the list's own id and size, which
    // the size field does not count.
    if (writtenSize(this) - 8 > maxChunkContent) return reportBlockError(target, MmText::WaveTooLarge);
    i64 from, to;
    // Room for the header is skipped, because its size field is known only once the children are
    // written.
    if (!fileTell(target, &from) || !fileSeek(target, 12, SEEK_CUR)) return false;
    for (u32 i = 0; i < childCount(); ++i) {
        i64 position;
        if (!child(i)->write(source, target, progress) || !fileTell(target, &position)) return false;
        // The next child has to begin at an even position. The pad byte falls between from and to,
        // so it counts in this list's size.
        if (position & 1) {
            static const u8 pad = 0;
            if (!fileWrite(target, &pad, 1)) return false;
        }
    }
    if (!fileTell(target, &to) || !seekTo(target, (u64)from)) return false;
    // Other programs know a WAVE file only by its upper-case form.
    if (id == ChunkId::Riff && formType == ChunkId::WaveLower) formType = ChunkId::Wave;
    // The size covers the form type and the children: a list of 50 bytes stores 42.
    u32 head[3] = {id, (u32)(to - from - 8), formType};
    // The target goes back to the end, where an enclosing list writes its next child.
    if (!fileWrite(target, head, sizeof head) || !seekTo(target, (u64)to)) return false;
    start = (u64)from;
    size = (u64)(to - from);
    return true;
}

bool RiffListBlock::report(GFile& out, u32 kind) {
    FourCCText idText = fourCCText(id), formText = fourCCText(formType);
    GString idMarkup, formMarkup;
    const bool markup = kind != ReportKind::Text;
    const char* name = markup ? markupText(idMarkup, idText.c_str()) : idText.c_str();
    const char* form = markup ? markupText(formMarkup, formText.c_str()) : formText.c_str();
    unsigned long long from = start, to = start + size;
    long long blockSize = (long long)size, content = (long long)size - 12;
    int items = (int)childCount();
    bool ok;
    if (kind == ReportKind::Xml) {
        ok = reportPrintf(out,
                          "<%s.%s Offset=\"%08llXH..%08llXH\" BlockSize=\"%lld\" ContentSize=\"%lld\" Items=\"%d\">\r\n",
                          name, form, from, to, blockSize, content, items);
    } else if (kind == ReportKind::Html) {
        ok = (!parent || reportPrintf(out, "<li>")) &&
             reportPrintf(out, "%08llXH: RIFF Block: <b>%-4s.%-4s</b> Items: %d, Block size: %lld, Content size=%lld\r\n<UL>\r\n",
                          from, name, form, items, blockSize, content);
    } else {
        u32 level = depth();
        ok = reportAddress(out, from, level) &&
             reportPrintf(out, "RIFF Block: '%-4s.%-4s' Block size: %lld, Content size: %lld, Items: %d\r\n", name,
                          form, blockSize, content, items) &&
             reportAddress(out, from + 12, level) && reportPrintf(out, "{\r\n");
    }
    // The children print between the opening and closing lines, and the first failed write stops
    // the report.
    for (u32 i = 0; ok && i < childCount(); ++i) ok = child(i)->report(out, kind);
    if (!ok) return false;
    if (kind == ReportKind::Xml) return reportPrintf(out, "</%s.%s>\r\n", name, form);
    if (kind == ReportKind::Html) return reportPrintf(out, "</UL>\r\n%08llXH: End of <b>%s.%s</b>\r\n", to, name, form);
    return reportAddress(out, to, depth()) && reportPrintf(out, "}\r\n");
}

// ---- INFO list and its texts ----

BlockBase* RiffInfoListBlock::createChild(const ChunkHeader& header) {
    // Every entry becomes a text block, whatever its id.
    return new RiffTextBlock(this, header.id, 0, header.contentSize + 8);
}

RiffTextBlock::~RiffTextBlock() { freeHeapText(&text); }

bool RiffTextBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    if (file.failed()) return false;
    // The cap bounds the memory that a wrongly declared size can claim.
    u64 n = std::min<u64>(contentSize(), maxChunkTextBytes);
    // Only the name is loaded. Other entries keep no text here, yet are still copied from the
    // source when written.
    if (id != ChunkId::Name || n == 0) return true;
    char* buffer = new char[n + 1];
    bool ok = fileRead(file, buffer, (u32)n);
    // The text in the file need not end in a zero, hence the extra byte. A failed read leaves an
    // empty string, not half a text.
    buffer[ok ? n : 0] = 0;
    // The block owns its text, so a second read has to free the first.
    freeHeapText(&text);
    text = buffer;
    return ok;
}

// ---- "fmt " ----

u32 storedFormatBytes(const WAVEFORMATEX* format) {
    if (!format) return 0;
    // PCM is stored without its cbSize field, in 16 bytes. Other formats take the whole structure
    // and their extra bytes: a cbSize of 22 gives 40.
    return format->wFormatTag == pcmFormatTag ? 16 : format->cbSize + waveFormatBytes;
}

void copyFormatBlock(SoundFormatBlock* block, const WAVEFORMATEX* format) {
    u32 n = storedFormatBytes(format);
    SoundFormatBlock::allocate(block, n);
    memcpy(block->data, format, n);
}

WaveFormatBlock::WaveFormatBlock(BlockBase* parent, u64 start, u64 size, const WAVEFORMATEX* copyOf)
    : RiffBlock(parent, ChunkId::Format, start, size) {
    if (!copyOf) return;
    copyFormatBlock(&block, copyOf);
    // The copied format overrides the size passed in: 24 for PCM, which is 8 header bytes and 16
    // of format.
    this->size = 8 + storedBytes();
}

bool WaveFormatBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    if (file.failed()) return false;
    u64 content = contentSize();
    // A larger chunk is cut here, since cbSize could not describe the bytes beyond.
    u32 n = (u32)std::min<u64>(content, maxFormatBytes);
    u16 tag = 0;
    // The tag is only peeked at; the step back lets readFormatBytes read the block from its first
    // byte.
    if (n >= 2 && (!fileRead(file, &tag, 2) || !fileSeek(file, -2, SEEK_CUR))) return false;
    // The whole chunk is kept, so that writing the block gives the chunk back; the bytes past the
    // first 26 of these Ogg formats are also described by the analyzer's header block.
    bool oggRest = !sink && (tag == 0x6750 || tag == 0x6770) && content > oggFormatBytes;
    if (!readFormatBytes(file, &block, n)) return false;
    if (oggRest && analyzerBlockClasses().oggHeader) {
        // The header block starts 34 bytes into the chunk: 8 of chunk header and the 26 kept
        // bytes.
        u64 restStart = start + 8 + oggFormatBytes;
        return readMadeBlock(analyzerBlockClasses().oggHeader(this, restStart, content - oggFormatBytes), sink, file,
                             restStart, content - oggFormatBytes);
    }
    return true;
}

bool WaveFormatBlock::write(GFile*, GFile& target, JobProgress*) {
    u32 n = storedBytes();
    i64 at;
    if (!fileTell(target, &at) || !writeChunkHead(target, ChunkId::Format, n) || !fileWrite(target, block.data, n))
        return false;
    // The size follows what was written, which can be less than the chunk once read.
    size = 8 + (u64)n;
    return movedTo(this, at, true);
}

const FieldDescriptor* WaveFormatBlock::fields() {
    fieldList = formatBlockFields(format());
    return fieldList.fields;
}

// ---- "fact" ----

bool WaveFactBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    if (file.failed()) return false;
    // A chunk too short for the count is accepted and leaves sampleCount alone; bytes after the
    // first four are ignored.
    return contentSize() < 4 || fileRead(file, &sampleCount, 4);
}

// ---- "data" ----

WaveDataBlock::WaveDataBlock(BlockBase* parent, u64 start, u64 size) : RiffBlock(parent, ChunkId::Data, start, size) {}

WaveFormatBlock* WaveDataBlock::formatBlock() const {
    if (!parent) return nullptr;
    // A list being read, or read, knows its first format block.
    RiffListBlock* list = dynamic_cast<RiffListBlock*>(parent);
    if (list && list->formatKnown)
        return list->firstFormat && list->firstFormat->start < start ? list->firstFormat : nullptr;
    // In a tree laid out by hand the starts are not set yet, so the order of the children decides
    // which format comes first.
    for (u32 i = 0; i < parent->childCount() && parent->child(i) != this; ++i)
        if (parent->child(i)->id == ChunkId::Format) return dynamic_cast<WaveFormatBlock*>(parent->child(i));
    return nullptr;
}

bool WaveDataBlock::read(BlockSink* sink, GFile& file, u64) {
    beginRead(sink, file);
    if (file.failed()) return false;
    return readContent(sink, file);
}

// Needs start to be set, but not the file's position: readChildAt calls it with the file standing
// anywhere, so each path that reads seeks first.
bool WaveDataBlock::readContent(BlockSink* sink, GFile& file) {
    // Written again, a block read from a file copies its samples from there.
    source.kind = dataSourceFile;
    WaveFormatBlock* formatLeaf = formatBlock();
    const WAVEFORMATEX* format = formatLeaf ? formatLeaf->format() : nullptr;
    if (!format) return true;
    u32 tag = format->wFormatTag;
    u64 content = contentSize();
    if (tag == pcmFormatTag || tag == ownFormatTag || waveSampleEncoding(format)) {
        if (sink && tag == pcmFormatTag) {
            // A problem in a PCM format is only noted to the sink; the block is still read as
            // samples.
            if (FormatProblem problem = checkFormatBlock(format, content)) {
                GString text;
                formatProblemText(text, problem);
                sink->note(this, text.c_str());
            }
        }
        encoding = encodingOf(format);
        return true;
    }
    AnalyzerBlockClasses& classes = analyzerBlockClasses();
    if ((tag == 0x50 || tag == 0x55) && classes.mpegFrames) {
        u32 firstBytes = 0;
        // The maker gets the first four bytes of the content, or 0 when there are fewer than four.
        if (content >= 4 && !(seekTo(file, start + 8) && fileRead(file, &firstBytes, 4))) return false;
        return readMadeBlock(classes.mpegFrames(this, firstBytes, start + 8, content), sink, file, start + 8, content);
    }
    if (isOggTag(tag) && classes.oggPage)
        return readMadeBlock(classes.oggPage(this, start + 8, content), sink, file, start + 8, content);
    // An unknown format is no error: the data stays a block without analysis and is still copied
    // when written.
    return true;
}

bool WaveDataBlock::write(GFile* from, GFile& target, JobProgress* progress) {
    u64 content = contentSize();
    // The data alone is checked here, since this block can be written without its list.
    if (content > maxChunkContent) return reportBlockError(target, MmText::WaveTooLarge);
    i64 at;
    return fileTell(target, &at) &&
           movedTo(this, at,
                   writeChunkHead(target, ChunkId::Data, content) &&
                       writeDataSource(source, from, (i64)start + 8, target, content, progress));
}

const FieldDescriptor* WaveDataBlock::fields() { return fieldList.build(encoding, contentSize()); }

const FieldDescriptor* SampleFieldList::build(u32 encoding, u64 bytes) {
    // Indexed by the encoding, so the order has to follow the encoding constants; the test below
    // keeps the index in range and returns null where there are no single samples to show.
    static const FieldType types[] = {FieldType::Binary, FieldType::Byte,  FieldType::Int16,
                                      FieldType::Int32,  FieldType::Float, FieldType::Double};
    if (encoding == encodingCompressed || encoding > encodingDouble) return nullptr;
    element = {"Sample", 0, bytesPerSampleOf(encoding), types[encoding], nullptr};
    // The array points at the member element, so the returned list is valid only as long as this
    // object and until the next build.
    fields[0] = {"Samples", 0, bytes, FieldType::Array, &element};
    fields[1] = {nullptr, 0, 0, FieldType::None, nullptr};
    return fields;
}

// ---- layouts ----

RiffListBlock* buildWaveLayout(const WAVEFORMATEX* format, u64 dataSize) {
    ChunkHeader header;
    header.id = ChunkId::Riff;
    header.formType = ChunkId::Wave;
    // For now the form type alone; the real size is set at the end, when the children exist.
    header.contentSize = 4;
    RiffListBlock* root = new RiffListBlock(nullptr, header);
    new WaveFormatBlock(root, 0, 8, format);
    new WaveDataBlock(root, 0, dataSize + 8);
    // For PCM and 5 bytes of samples: 12 for the list header, 24 for the format chunk and 13 plus
    // a pad byte for the data, together 50.
    root->size = writtenSize(root);
    return root;
}

WaveDataBlock* waveDataBlock(const RiffListBlock* root) {
    // Null also when the data chunk is a plain leaf, as in a form that is not WAVE.
    return root ? dynamic_cast<WaveDataBlock*>(root->findChild(ChunkId::Data)) : nullptr;
}

// Agrees with writtenSize less the 8 outer header bytes: 16 format bytes and 5 of data give 4 + 24
// + 14 = 42.
bool waveDataFits(u64 dataSize, u32 formatBytes) {
    // "WAVE", the "fmt " chunk and the "data" header, the data and its pad byte.
    u64 content = 4 + 8 + (u64)formatBytes + (formatBytes & 1) + 8 + dataSize + (dataSize & 1);
    return content <= maxChunkContent;
}

RiffListBlock* readRiffFile(GFile& file, BlockSink* sink) {
    i64 fileBytes = fileSize(file);
    u32 head[3];
    if (fileBytes < 0 || !fileRewind(file)) return nullptr;
    if (fileBytes < 12 || !fileRead(file, head, sizeof head) || head[0] != ChunkId::Riff) {
        // A read that has already marked the file failed gets no second message.
        if (!file.failed()) failBlockFile(file, MmText::WrongFileType);
        return nullptr;
    }
    ChunkHeader header;
    header.id = head[0];
    // Streaming writers leave the size 0 (or all ones) until they finish: the form runs to the end.
    u64 declared = head[1] ? head[1] : maxChunkContent;
    const u64 held = (u64)fileBytes - 8;
    // A writer that ignores the overflow leaves the sizes of a form past 4 GiB modulo 2^32: the
    // bytes after the form are a whole multiple of 4 GiB, and the form is the whole file.
    const u64 wrapped = head[1] && held > head[1] && (held - head[1]) % 0x100000000ull == 0 ? held - head[1] : 0;
    // A file of 4294968340 bytes holds 4294968332 after the first 8. A stored size of 1036 differs
    // from that by exactly 2^32, so the form is given all of it. Otherwise a stored size stands,
    // cut to what the file holds.
    header.contentSize = std::min<u64>(declared + wrapped, held);
    header.formType = head[2];
    RiffListBlock* root = new RiffListBlock(nullptr, header);
    // Has to be set before the read, whose loop uses it to find the chunk with the wrapped size.
    root->wrappedBytes = wrapped;
    // The result is not passed on: the caller gets the tree as far as it was read and has to look
    // at the file's state for a failure.
    root->read(sink, file, (u64)fileBytes);
    return root;
}
