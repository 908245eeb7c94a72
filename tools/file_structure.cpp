/*
 * Parses a file into a tree of top-level blocks, reports or writes that tree, and walks it for
 * sound streams. FileStructure::read tries the known identifiers first, then MPEG frames, then the
 * codec library, and marks what remains as unknown; position and remaining carry the progress from
 * one step to the next. A sink makes the read strict, which lets the file's error handler refuse
 * questionable data. SoundStreamWalker visits the finished tree with its own stack and fills
 * SoundStreamInfo records that point into the blocks, so the tree must outlive them.
 */
#include "tools/file_structure.h"

#include <cstring>

#include "core/gfile.h"
#include "core/paths.h"
#include "mm/codec_plugin.h"
#include "mm/ravo_file.h"
#include "mm/sound_format.h"
#include "tools/dls_blocks.h"
#include "tools/id3_blocks.h"
#include "tools/instrument_blocks.h"
#include "tools/mpeg_block.h"
#include "tools/ogg_blocks.h"

CodecParseEntry codecParseFile = nullptr;

namespace {
const u64 minimumStrictBytes = 16;

bool seekTo(GFile& file, u64 position) { return fileSeek(file, (i64)position, SEEK_SET); }

// The name's extension begins "mp2" or "mp3", in either case.
bool hasMpegExtension(const char* name) {
    if (!name) return false;
    const char* dot = nullptr;
    for (const char* p = name; *p; ++p) {
        // A separator discards the dot seen so far, so a folder such as "a.mp3/" gives its files
        // no extension.
        if (*p == '\\' || *p == '/' || *p == ':') dot = nullptr;
        else if (*p == '.') dot = p;
    }
    if (!dot) return false;
    return (dot[1] == 'm' || dot[1] == 'M') && (dot[2] == 'p' || dot[2] == 'P') && (dot[3] == '2' || dot[3] == '3');
}

// Eleven set sync bits and a nonzero layer field are required. FF FB passes, since its layer bits
// are 01; FF E0 has the sync but layer bits 00 and fails.
bool looksLikeFrame(const u8* b) { return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 1) & 3) != 0; }

// A file error whose handler decides whether the parse goes on.
bool goOn(GFile& file, MmText message) { return reportFileError(file, mmText(message), nullptr, 0); }

// Data that does not begin with a frame sync holds no MPEG block.
BlockBase* makeMpegFrames(BlockBase* parent, u32 firstBytes, u64, u64) {
    u8 b[4];
    // The four bytes are taken back out of the integer in memory order, the same way read packs
    // them before calling createMp3Source.
    memcpy(b, &firstBytes, 4);
    return looksLikeFrame(b) ? new Mp3Source(parent, firstBytes) : nullptr;
}
BlockBase* makeOggStream(BlockBase* parent, u64, u64) { return new OggStreamBlock(parent); }
BlockBase* makeInstrument(BlockBase* parent, const ChunkHeader& header) {
    // The block's size counts the 8 bytes of chunk id and size that contentSize leaves out.
    return new WaveInstrumentBlock(parent, header.contentSize + 8);
}
}  // namespace

// Runs from each FileStructure constructor; a repeated call stores the same function pointers
// again, so it changes nothing.
void installAnalyzerBlockClasses() {
    AnalyzerBlockClasses& classes = analyzerBlockClasses();
    classes.mpegFrames = makeMpegFrames;
    classes.oggHeader = makeOggStream;
    classes.oggPage = makeOggStream;
    classes.instrument = makeInstrument;
}

// ---- leaves of the root ----

MarkerBlock::MarkerBlock(BlockBase* parent, u32 kind, u64 start, u64 size) : BlockBase(parent, kind, start, size) {}

void MarkerBlock::displayName(GString& out) const {
    stringAssignText(out, id == BlockId::Unknown ? "[Unknown]" : "[EOF]");
}

bool MarkerBlock::report(GFile& out, u32 kind) {
    if (id == BlockId::Unknown) return writeBlockReport(out, kind, this, "Unknown Data", "Unknown Data", "UNKNOWN");
    return writeBlockReport(out, kind, this, "[EOF]", "[EOF]", "EOF");
}

bool MarkerBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    // The end marker has no bytes and succeeds even without a source. An unknown range can only be
    // copied, so it fails when source is null.
    return id != BlockId::Unknown || (source && copyBlockBytes(this, *source, target, progress));
}

PluginStreamBlock::PluginStreamBlock(BlockBase* parent, const u8* bytes)
    : BlockBase(parent, BlockId::PluginStream, 0, 0) {
    // The entry is copied, so the block does not depend on the library's memory afterwards. The
    // title runs from byte 12 to the terminator at byte 111, just before word 28 at byte 112,
    // which leaves it at most 99 characters.
    memcpy(entry, bytes, sizeof entry);
    // The library's text is used as a C string: it ends with the entry.
    entry[sizeof entry - 13] = 0;
    // Word 29 is divided by 8 to turn bits into bytes: 128000 becomes 16000 bytes per second.
    waveFormat.nSamplesPerSec = word(28);
    waveFormat.nAvgBytesPerSec = word(29) / 8;
    waveFormat.nChannels = (u16)word(30);
}

// Copying avoids any alignment demand on the byte array. The index must stay below 31, as word 30
// ends at byte 124.
u32 PluginStreamBlock::word(u32 i) const {
    u32 w;
    memcpy(&w, entry + 4 * i, 4);
    return w;
}

void PluginStreamBlock::displayName(GString& out) const { stringFormat(out, "Stream %u: %s", word(2), title()); }

// Reads no data: it only records the current position and takes the whole limit as its size.
bool PluginStreamBlock::read(BlockSink*, GFile& file, u64 limit) {
    i64 at;
    if (!fileTell(file, &at)) return false;
    start = (u64)at;
    size = limit;
    return true;
}

bool PluginStreamBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    return source && copyBlockBytes(this, *source, target, progress);
}

// ---- root ----

FileStructure::FileStructure() : BlockBase(nullptr, 0, 0, 0) { installAnalyzerBlockClasses(); }

void FileStructure::displayName(GString& out) const { stringAssignText(out, mmText(MmText::FileStructureName)); }

// The form type picks the class; a form that is neither of the two special kinds, WAVE included,
// becomes a plain RiffListBlock.
BlockBase* FileStructure::createRiff(const ChunkHeader& header) {
    if (header.formType == ChunkId::Dls) return new DlsListBlock(this, header);
    if (header.formType == ChunkId::InstrumentForm) return new InstrumentFormBlock(this, header);
    return new RiffListBlock(this, header);
}
BlockBase* FileStructure::createId3v1Tag() { return new Id3v1TagBlock(this); }
BlockBase* FileStructure::createId3v2Tag() { return new Id3v2TagBlock(this); }
BlockBase* FileStructure::createUnknownRange(u64 position, u64 bytes) {
    return new MarkerBlock(this, BlockId::Unknown, position, bytes);
}
BlockBase* FileStructure::createEndMarker() { return new MarkerBlock(this, BlockId::EndOfFile, size, 0); }
BlockBase* FileStructure::createMp3Source(u32 header) { return new Mp3Source(this, header); }
BlockBase* FileStructure::createOggStream() { return new OggStreamBlock(this); }
BlockBase* FileStructure::createRavoForm() { return new RavoFormBlock(this); }
BlockBase* FileStructure::createPluginStream(const u8* entry) { return new PluginStreamBlock(this, entry); }

bool FileStructure::read(BlockSink* sink, GFile& file, u64) {
    const bool strict = sink != nullptr;
    // A structure can be read again: the blocks of the previous read are freed, so pointers and
    // stream records taken from it become invalid.
    for (u32 i = 0; i < childCount(); ++i) delete child(i);
    children.count = 0;
    delete childStarts;
    childStarts = nullptr;
    fileKind = 0;
    i64 end;
    start = 0;
    size = fileSeek(file, 0, SEEK_END) && fileTell(file, &end) ? (u64)end : ~0ull;
    budget = BlockBudget(size);
    strictRead = strict;
    if (!seekTo(file, 0)) return false;
    // A short file is not refused outright in a strict read; the handler behind goOn has the last
    // word.
    if (strict && size < minimumStrictBytes && !goOn(file, MmText::FileTooShort)) return false;

    u64 remaining = size, position = start;
    bool tail = false;
    // A trailing ID3v1 tag is held back from remaining, so no earlier block can swallow it. In a
    // 1000-byte file with "TAG" at 872, the steps below see 872 bytes until holdTail returns the
    // other 128.
    if (size >= 128) {
        char tag[3];
        if (seekTo(file, size - 128) && fileRead(file, tag, 3) && memcmp(tag, "TAG", 3) == 0) {
            remaining -= 128;
            tail = true;
        }
    }
    auto holdTail = [&] {
        tail = false;
        remaining += 128;
    };
    // A RIFF form whose declared size reaches into the last 128 bytes holds them: they are its own
    // (samples, say), not a tag after it.
    auto formHoldsTail = [&](u64 declared) {
        // While the tail is held back, position never passes size - 128, so the subtraction cannot
        // wrap. With 1000 bytes and a form at 0, a declared total of 872 leaves the tag alone and
        // 873 claims it.
        if (tail && declared > size - 128 - position) holdTail();
    };
    bool riffSeen = false, id3v2Seen = false, broken = false, leftOut = false;
    // Leaving this loop by break is not a failure in itself: the bytes not yet covered go on to
    // the steps below. Only broken makes the read return false.
    for (u32 pieces = 0; remaining > 0 && !broken; ++pieces) {
        // With fewer than 4 bytes left the identifier stays 0, matches no known piece and ends the
        // loop.
        u32 ident = 0;
        if (!seekTo(file, position) || (remaining >= 4 && !fileRead(file, &ident, 4))) break;
        const bool known = ident == ChunkId::Riff || ident == BlockId::Ogg || ident == ChunkId::Ravo ||
                           (ident & 0xFFFFFF) == (BlockId::Id3v2 & 0xFFFFFF);
        // Only recognised pieces are held to the limits, because anything else ends the loop
        // anyway. The test of strict comes first, so a strict read takes nothing from the budget
        // here.
        if (known && (pieces == maxTopLevelPieces || (!strict && !budget.take()))) {
            leftOut = true;
            break;
        }
        BlockBase* made = nullptr;
        bool ok = true;
        if (ident == ChunkId::Riff) {
            u32 head[2];
            if (remaining < 12 || !fileRead(file, head, sizeof head)) break;
            // Strict reads accept only DLS and WAVE forms. Leaving before a block is made keeps
            // the bytes available to the later steps.
            if (strict && head[1] != ChunkId::Dls && head[1] != ChunkId::Wave) break;
            if (strict && riffSeen && !goOn(file, MmText::SecondRiffForm)) break;
            riffSeen = true;
            // Must run before contentSize is worked out, because it can enlarge remaining. In a
            // 1000-byte file with a tag at 872, a form declaring 992 has a total of 1000, so the
            // tail is returned and the content stays 992; in the other order it would be cut to
            // 864.
            formHoldsTail((u64)head[0] + 8);
            ChunkHeader header;
            header.id = ident;
            header.formType = head[1];
            // 64-bit sizes: the form is cut to what remains.
            header.contentSize = (u64)head[0] + 8 > remaining ? remaining - 8 : (u64)head[0];
            made = createRiff(header);
            ok = made->read(sink, file, 0);
        } else if (ident == BlockId::Ogg) {
            made = createOggStream();
            // The identifier has already been consumed, so the file goes back to the start of the
            // piece for this reader. The RIFF and ID3v2 readers instead continue after the bytes
            // read here.
            ok = seekTo(file, position) && made->read(sink, file, remaining);
        } else if (ident == ChunkId::Ravo) {
            // A sound own form is read to the end of the file, whatever its data size says: the last
            // 128 bytes are its samples, as the Editor shows them.
            RavoFileHeader head;
            // The header is checked against remaining + 128, the length up to the real end of the
            // file, because the tail is still held back at this point.
            if (tail && seekTo(file, position) && fileRead(file, &head, sizeof head) && ravoSizesFit(head, remaining + 128))
                holdTail();
            made = createRavoForm();
            ok = seekTo(file, position) && made->read(sink, file, remaining);
        } else if ((ident & 0xFFFFFF) == (BlockId::Id3v2 & 0xFFFFFF)) {
            made = createId3v2Tag();
            ok = made->read(sink, file, remaining);
            id3v2Seen = true;
        } else {
            break;
        }
        // Every block lies inside what remains and takes a step.
        if (made->start != position) made->start = position;
        if (made->size > remaining) made->size = remaining;
        // A reader's failure alone does not stop the parse: the block is kept and the next piece
        // is tried. Only a failed or closed file ends it.
        if (!ok && (file.failed() || !file.isOpen())) broken = true;
        // A block of size zero would leave position unchanged, and the loop would meet the same
        // piece again.
        if (made->size == 0) break;
        remaining -= made->size;
        position += made->size;
    }

    if (leftOut) {
        // This block covers all that remains, so the MPEG and codec library steps are skipped. A
        // tag still held back is read as usual.
        new LeftOutBlock(this, position, remaining);
        position += remaining;
        remaining = 0;
    }

    // Bytes after a RIFF form are not tried as MPEG data. Otherwise a frame sync right at position
    // is enough, and a search is made only when an ID3v2 tag or the file name suggests MPEG.
    if (!broken && remaining >= 16 && !riffSeen) {
        u8 first[4] = {};
        u32 header = 0;
        u64 frame = position;
        bool found = false;
        if (seekTo(file, position) && fileRead(file, first, 4) && looksLikeFrame(first)) {
            memcpy(&header, first, 4);
            found = true;
        } else if (id3v2Seen || hasMpegExtension(file.name)) {
            found = findMp3FrameSync(file, frame, header);
            // Past the window or with no layer in the name: the search starts where it stands.
            if (!found && goOn(file, MmText::NoMpegFrame)) {
                // The handler chose to go on, so the stream is taken to begin at position, with
                // whatever four bytes stand there as its header.
                frame = position;
                memcpy(&header, first, 4);
                found = true;
            }
            // A refusal skips the remaining data steps and makes the read return false, though a
            // held tag and the lenient end marker are still added.
            if (!found) broken = true;
            if (found && frame < position + remaining) {
                // The bytes skipped by the search become a block of their own. With position 100,
                // 5000 bytes remaining and a frame at 150, the unknown range takes 50 and the
                // stream is offered 4950.
                createUnknownRange(position, frame - position);
                remaining -= frame - position;
                position = frame;
            }
        }
        if (found && !broken) {
            BlockBase* mp3 = createMp3Source(header);
            // A failed MPEG read is tolerated as long as the file is still open; the block stays,
            // with its size cut to what remains.
            if (!seekTo(file, position) || (!mp3->read(sink, file, remaining) && !file.isOpen())) broken = true;
            mp3->start = position;
            if (mp3->size > remaining) mp3->size = remaining;
            remaining -= mp3->size;
            position += mp3->size;
        }
    }

    if (!broken && remaining > 0) {
        i32 streams = 0;
        CodecParseEntry parse = codecParseFile ? codecParseFile : codecPlugin().parseFile;
        // The codec library is asked only when nothing has been recognised, so its streams never
        // stand beside other kinds of data blocks.
        if (childCount() == 0 && parse && seekTo(file, position)) {
            const CodecStreamEntry* entries = nullptr;
            streams = parse(file.name, &entries);
            if (!entries) streams = 0;
            i32 made = 0;
            for (; made < streams && budget.take(); ++made) {
                BlockBase* stream = createPluginStream(reinterpret_cast<const u8*>(entries + made));
                // The streams are not laid end to end: each covers the same whole range, so the
                // file returns to position for every one.
                seekTo(file, position);
                stream->read(sink, file, remaining);
                stream->start = position;
                stream->size = remaining;
            }
            // Only the streams really made count. If the budget allowed none, the range is still
            // recorded as unknown below.
            streams = made;
        }
        if (streams <= 0) createUnknownRange(position, remaining);
    }
    // Read after the data steps so that the tag follows the other pieces in the tree, as it does
    // in the file.
    if (tail) {
        BlockBase* tag = createId3v1Tag();
        tag->read(sink, file, size);
    }
    if (!strict) createEndMarker();

    // What the file is: the last block made (not the end marker, what was left out, nor an ID3v1
    // tail behind other blocks), a RIFF by its form and a WAVE by its first stream.
    BlockBase* last = nullptr;
    for (u32 i = childCount(); i-- > 0 && !last;) {
        u32 kind = child(i)->id;
        // An ID3v1 tag names the file's kind only as the first child, which means that nothing
        // came before it.
        if (kind == BlockId::EndOfFile || kind == LeftOutBlock::Id || (kind == BlockId::Id3v1 && i > 0)) continue;
        last = child(i);
    }
    if (last) {
        fileKind = last->id;
        if (RiffListBlock* form = last->id == ChunkId::Riff ? dynamic_cast<RiffListBlock*>(last) : nullptr) {
            fileKind = form->formType;
            if (form->isWaveForm()) {
                fileKind = ChunkId::Wave;
                SoundStreamWalker walker(this);
                SoundStreamInfo stream = {};
                // The walker needs the finished tree, so this runs after all blocks are made. A
                // WAVE whose first stream has an MPEG tag is reported as Mp3, and one with an Ogg
                // tag as Ogg; without a usable stream it stays Wave.
                if (findFirstSoundStream(walker, stream) && stream.format) {
                    u32 tag = stream.format->wFormatTag;
                    if (tag == 0x55 || tag == 0x50) fileKind = BlockId::Mp3;
                    else if (isOggTag(tag)) fileKind = BlockId::Ogg;
                }
            }
        }
    }
    return !broken;
}

bool FileStructure::report(GFile& out, u32 kind) {
    long long bytes = (long long)size;
    bool ok = true;
    if (kind == ReportKind::Text) ok = reportPrintf(out, "File Size: %lld\r\n", bytes);
    else if (kind == ReportKind::Html)
        ok = reportPrintf(out, "<html><head></head><body>File Size: %lld\r\n<UL>", bytes);
    else if (kind == ReportKind::Xml) ok = reportPrintf(out, "<?xml version=\"1.0\"?><FILE Size=\"%lld\">\r\n", bytes);
    // A child's failure ends the report at once, leaving the HTML or XML without its closing tags.
    ok = ok && reportChildren(this, out, kind);
    if (!ok) return false;
    if (kind == ReportKind::Html) return reportPrintf(out, "</UL></body></html>\r\n");
    if (kind == ReportKind::Xml) return reportPrintf(out, "</FILE>\r\n");
    return true;
}

bool FileStructure::write(GFile* source, GFile& target, JobProgress* progress) {
    for (u32 i = 0; i < childCount(); ++i)
        if (!child(i)->write(source, target, progress)) return false;
    return true;
}

// ---- streams ----

SoundStreamWalker::SoundStreamWalker(BlockBase* root) {
    // The root takes the first level. The array never grows; next checks the capacity before it
    // enters another list.
    capacity = maxRiffListDepth + 2;
    levels = new Level[capacity];
    // The child count is taken when a level is entered, so the tree must not change during a walk.
    if (root) levels[depth++] = {root, 0, root->childCount()};
}

SoundStreamWalker::~SoundStreamWalker() { delete[] levels; }

namespace {
void setPair(BlockBase*& block, u32& index, BlockBase* b, u32 i) {
    block = b;
    index = i;
}

// A block without a parent, or not found in it, also gives 0, the same as a first child.
u32 indexInParent(const BlockBase* b) {
    if (!b->parent) return 0;
    for (u32 i = 0; i < b->parent->childCount(); ++i)
        if (b->parent->child(i) == b) return i;
    return 0;
}

void clearStream(SoundStreamInfo& s) {
    // Records are reused from one call of next to the following one, so nothing of the earlier
    // stream may stay behind.
    s.fileName = nullptr;
    s.format = nullptr;
    s.dataOffset = s.dataSize = 0;
    s.oggHeaderLength = 0;
    stringClear(s.title);
    s.dataBlock = s.formatBlock = s.topBlock = s.instrumentBlock = nullptr;
    s.dataIndex = s.formatIndex = s.topIndex = 0;
}

// For streams without separate format and data chunks, one block serves as data, format and
// top-level block alike.
void wholeBlockStream(SoundStreamInfo& s, BlockBase* b, u32 index, const WAVEFORMATEX* format) {
    clearStream(s);
    s.dataOffset = b->start;
    s.dataSize = b->size;
    s.format = format;
    setPair(s.dataBlock, s.dataIndex, b, index);
    setPair(s.formatBlock, s.formatIndex, b, index);
    setPair(s.topBlock, s.topIndex, b, index);
}

// The INAM texts of an INFO list, appended to the title.
void appendTitles(BlockBase* list, GString& title) {
    for (u32 i = 0; i < list->childCount(); ++i) {
        RiffTextBlock* text = dynamic_cast<RiffTextBlock*>(list->child(i));
        if (!text || text->id != ChunkId::Name || !text->text) continue;
        // Several names are joined with single spaces: "A" and "B" give "A B".
        if (!title.empty()) stringAppend(title, " ");
        stringAppend(title, text->text);
    }
}
}  // namespace

// Takes the first format, data and instrument chunks and gathers the titles in one pass over the
// children. A false result can leave titles in the record, so its content counts only after true.
bool SoundStreamWalker::waveStream(BlockBase* form, SoundStreamInfo& s) {
    clearStream(s);
    WaveFormatBlock* fmt = nullptr;
    WaveDataBlock* data = nullptr;
    u32 fmtIndex = 0, dataIndex = 0;
    for (u32 i = 0; i < form->childCount(); ++i) {
        BlockBase* c = form->child(i);
        RiffListBlock* list = dynamic_cast<RiffListBlock*>(c);
        if (list && list->id == ChunkId::List && list->formType == ChunkId::Info) appendTitles(list, s.title);
        else if (!fmt && c->id == ChunkId::Format && (fmt = dynamic_cast<WaveFormatBlock*>(c))) fmtIndex = i;
        else if (!data && c->id == ChunkId::Data && (data = dynamic_cast<WaveDataBlock*>(c))) dataIndex = i;
        else if (!s.instrumentBlock && c->id == ChunkId::Instrument) s.instrumentBlock = c;
    }
    // The data chunk must come after the format chunk and be large enough for its own 8-byte
    // header, or the subtraction below would wrap.
    if (!fmt || !data || data->start <= fmt->start || data->size < 8) return false;
    const WAVEFORMATEX* format = fmt->format();
    // For MPEG data the format comes from the parsed frames, not from the format chunk. Without an
    // Mp3 block inside the data chunk the form yields no stream.
    if (format && (format->wFormatTag == 0x55 || format->wFormatTag == 0x50)) {
        Mp3Source* mp3 = dynamic_cast<Mp3Source*>(data->findChild(BlockId::Mp3));
        format = mp3 ? mp3->format() : nullptr;
    }
    if (!format) return false;
    s.format = format;
    // The 8 bytes of chunk id and size are skipped: a data block at 36 with size 1008 gives offset
    // 44 and 1000 bytes.
    s.dataOffset = data->start + 8;
    s.dataSize = data->size - 8;
    setPair(s.dataBlock, s.dataIndex, data, dataIndex);
    setPair(s.formatBlock, s.formatIndex, fmt, fmtIndex);
    // A wave nested in a collection reports the enclosing RIFF form as its top block, not the
    // inner list.
    BlockBase* topLevel = top ? top : form;
    setPair(s.topBlock, s.topIndex, topLevel, top ? topIndex : indexInParent(form));
    return true;
}

// Walks depth first with the levels array in place of recursion. A stream found ends the call, and
// the stack stays as it is for the next one.
bool SoundStreamWalker::next(SoundStreamInfo& s) {
    while (depth > 0) {
        Level& level = levels[depth - 1];
        if (level.next >= level.count) {
            --depth;
            continue;
        }
        // The level moves on before the child is looked at, so a later call resumes behind it even
        // when this one returns from the middle.
        const u32 index = level.next++;
        BlockBase* b = level.block->child(index);
        RiffListBlock* list = dynamic_cast<RiffListBlock*>(b);
        // Directly below the root, blocks of several kinds can be streams; deeper down only lists
        // are considered.
        if (depth == 1) {
            if (b->id == BlockId::Mp3) {
                const WAVEFORMATEX* f = static_cast<Mp3Source*>(b)->format();
                if (f) return wholeBlockStream(s, b, index, f), true;
            } else if (b->id == BlockId::Ogg) {
                const WAVEFORMATEX* f = static_cast<OggStreamBlock*>(b)->format();
                if (f) return wholeBlockStream(s, b, index, f), true;
            } else if (b->id == ChunkId::Ravo) {
                RavoFormBlock* form = dynamic_cast<RavoFormBlock*>(b);
                RavoFormatBlock* fmt = form ? form->formatBlock() : nullptr;
                RavoDataBlock* data = form ? form->dataBlock() : nullptr;
                if (fmt && data && fmt->format()) {
                    clearStream(s);
                    s.format = fmt->format();
                    // Here the block's full range is used, with no 8 header bytes taken off as for
                    // a WAVE data chunk.
                    s.dataOffset = data->start;
                    s.dataSize = data->size;
                    setPair(s.dataBlock, s.dataIndex, data, 1);
                    setPair(s.formatBlock, s.formatIndex, fmt, 0);
                    setPair(s.topBlock, s.topIndex, b, index);
                    return true;
                }
            } else if (b->id == BlockId::PluginStream) {
                PluginStreamBlock* p = static_cast<PluginStreamBlock*>(b);
                wholeBlockStream(s, b, index, p->format());
                stringAssignText(s.title, p->title());
                return true;
            } else if (list && b->id == ChunkId::Riff) {
                // Remembered for the waves found at deeper levels, whose records name this form as
                // their top block.
                top = b;
                topIndex = index;
                if (list->isWaveForm()) {
                    if (waveStream(b, s)) return true;
                    continue;
                }
                if (depth == capacity) continue;
                levels[depth++] = {b, 0, b->childCount()};
            }
            continue;
        }
        // Below the top level a wave list yields a stream, while any other list is entered as long
        // as a level is free.
        if (!list || b->id != ChunkId::List) continue;
        if (list->isWaveForm()) {
            if (waveStream(b, s)) return true;
        } else if (depth < capacity) {
            levels[depth++] = {b, 0, b->childCount()};
        }
    }
    return false;
}

bool findFirstSoundStream(SoundStreamWalker& walker, SoundStreamInfo& stream) { return walker.next(stream); }

void collectSoundStreams(BlockBase* structure, PointerArray& streams) {
    SoundStreamWalker walker(structure);
    // One record is always ready ahead of the walk. The list takes it over when a stream is found,
    // and the last, unused one is deleted.
    SoundStreamInfo* s = new SoundStreamInfo();
    while (walker.next(*s)) {
        appendSlot(streams, s);
        s = new SoundStreamInfo();
    }
    delete s;
}

void freeSoundStreams(PointerArray& streams) {
    // The list stores untyped pointers; the cast lets the destructor run and release the title.
    for (u32 i = 0; i < streams.count; ++i) delete static_cast<SoundStreamInfo*>(streams.data[i]);
    arrayFree(streams);
    streams.count = 0;
}

FileStructure* parseFileStructure(const char* path, BlockSink* sink, ErrorHandler* handler) {
    GFile file(handler);
    if (!fileOpen(file, path, FileMode::Read)) return nullptr;
    FileStructure* structure = new FileStructure;
    // The result of read is not checked: whatever was parsed before a failure is still returned,
    // and the caller owns it.
    structure->read(sink, file, 0);
    fileCloseQuietly(file);
    return structure;
}

FileStructure* parseSourceStrict(GFile& sourceFile) {
    // The sink ignores its notes; it is passed because a non-null sink is what makes the read
    // strict.
    struct QuietSink : BlockSink {
        void note(const BlockBase*, const char*) override {}
    } sink;
    FileStructure* structure = new FileStructure;
    // A failed read gives null only if the file itself has failed or is closed; otherwise the
    // partial tree is returned.
    if (!structure->read(&sink, sourceFile, 0) && (sourceFile.failed() || !sourceFile.isOpen())) {
        delete structure;
        return nullptr;
    }
    return structure;
}

// Streams are added to those already in the vector. They point into the returned tree, so the
// caller must keep it while using them and delete it afterwards.
BlockBase* readStructureStreams(GFile& file, u32* kind, std::vector<SoundStreamInfo>& streams) {
    FileStructure* structure = parseSourceStrict(file);
    if (!structure) return nullptr;
    *kind = structure->fileKind;
    SoundStreamWalker walker(structure);
    SoundStreamInfo stream;
    while (walker.next(stream)) streams.push_back(stream);
    return structure;
}
