/*
 * Splits an Ogg range into nested blocks and copies them back byte for byte. The stream's read
 * steps from page to page through one HeaderWindow, and each page's parse works out its length
 * from the segment table, then looks at the packet that starts its payload. Header packets become
 * child blocks while the budget allows, whereas the wave format and the first granule page are
 * stored in the stream even when no block is made. A page needs its start set before parse, and a
 * comment block needs the file placed 9 bytes into its packet.
 */
#include "tools/ogg_blocks.h"

#include <cstring>

#include "core/gfile.h"
#include "mm/field_tables.h"
#include "mm/header_window.h"

namespace {
const u32 pageHeaderBytes = 27;

bool seekTo(GFile& file, u64 position) { return fileSeek(file, (i64)position, SEEK_SET); }

// Offsets count from the packet's type byte. The last field ends at 49 + 4 = 53, the headerBytes
// that packetKinds gives for a video packet, so the two have to change together.
const FieldDescriptor videoHeaderFields[] = {
    {"Type", 0, 1, FieldType::Byte, nullptr},
    {"Signature", 1, 8, FieldType::Asciiz, nullptr},
    {"Codec", 9, 4, FieldType::Asciiz, nullptr},
    {"Size", 13, 4, FieldType::DWord, nullptr},
    {"Unit Time", 17, 8, FieldType::QWord, nullptr},
    {"Samples / Unit", 25, 8, FieldType::QWord, nullptr},
    {"Default Length", 33, 4, FieldType::DWord, nullptr},
    {"Buffer Size", 37, 4, FieldType::DWord, nullptr},
    {"Bits / Sample", 41, 4, FieldType::DWord, nullptr},
    {"Width", 45, 4, FieldType::DWord, nullptr},
    {"Height", 49, 4, FieldType::DWord, nullptr},
    {nullptr, 0, 0, FieldType::None, nullptr},
};

struct PacketKind {
    u32 id;
    const char* name;
    const char* reportName;
    const char* xmlTag;
    u32 headerBytes;
};
const PacketKind packetKinds[] = {
    {BlockId::OggComment, "Ogg Comment", "Ogg Comment", "OggComment", 11},
    {BlockId::OggAudio, "Ogg Audio Data", "Ogg Audio Data", "OggAudioData", 30},
    {BlockId::OggVideo, "Ogg Video Data", "Ogg Video Data", "OggVideoData", 53},
    {BlockId::OggText, "OGG Text Data", "Ogg Text Data", "OggTextData", 57},
};
const PacketKind& kindOf(u32 id) {
    for (const PacketKind& k : packetKinds)
        if (k.id == id) return k;
    return packetKinds[0];
}

// The 26-byte format of a Vorbis identification header (30 bytes).
void buildVorbisFormat(SoundFormatBlock& record, const u8* packet) {
    u32 channels = packet[11], rate, maximum;
    i32 nominal;
    memcpy(&rate, packet + 12, 4);
    memcpy(&maximum, packet + 16, 4);
    memcpy(&nominal, packet + 20, 4);
    SoundFormatBlock::allocate(&record, 26);
    WAVEFORMATEX* f = record.format();
    f->wFormatTag = maximum != 0xFFFFFFFFu ? 0x676F : 0x674F;
    f->nChannels = (u16)channels;
    f->nSamplesPerSec = rate;
    // No channels: no rate per channel rather than a division by zero; a nominal rate unset or
    // negative gives none either.
    f->nAvgBytesPerSec = channels && nominal > 0 ? (u32)((nominal / (i32)channels) / 4) : 0;
    f->nBlockAlign = (u16)(2 * channels);
    f->wBitsPerSample = 16;
    f->cbSize = 8;
    static const u16 extra[4] = {0x0913, 0x2001, 0x0910, 0x2001};
    memcpy(record.data + 18, extra, sizeof extra);
}
}  // namespace

// ---- stream ----

OggStreamBlock::OggStreamBlock(BlockBase* parent) : BlockBase(parent, BlockId::Ogg, 0, 0) {}

void OggStreamBlock::displayName(GString& out) const { stringAssignText(out, "Ogg"); }

u32 OggStreamBlock::formatLength() const {
    const WAVEFORMATEX* f = format();
    if (!f) return 0;
    return f->wFormatTag == pcmFormatTag ? 16 : 18 + f->cbSize;
}

bool OggStreamBlock::read(BlockSink* sink, GFile& file, u64 limit) {
    i64 at;
    if (!fileTell(file, &at)) return false;
    start = (u64)at;
    size = limit;
    // Pages become blocks while the parse's budget lasts, never in a strict read; one page object
    // walks the others, and the pages past the budget are left to one block.
    BlockBudget own(limit);
    // Without a budget the walker takes every page, and parse still fills in the stream's format.
    // A lenient read draws on the budget of the running parse, or on its own when there is none.
    BlockBudget* budget = sink ? nullptr : blockBudget() ? blockBudget() : &own;
    OggPageBlock walker(nullptr, this);
    bool leftOut = false;
    u64 leftOutFrom = 0;
    const u64 end = start + limit;
    u64 remaining = limit, position = start;
    HeaderWindow window;
    u32 signature = 0;
    bool ok = remaining >= pageHeaderBytes && window.read(file, position, end, &signature, 4);
    bool dataPages = false;
    while (ok && signature == BlockId::Ogg) {
        // A page that begins a stream after pages that began none starts the next link of a
        // chained file: a stream block of its own.
        u8 type = 0;
        ok = window.read(file, position + 5, end, &type, 1);
        if (!ok || ((type & 2) && dataPages)) break;
        // Several streams may open a link together, so pages with flag 2 are accepted until one
        // without it is seen: with flags 2, 2, 0, 0, 2 the fifth page ends this block and is left
        // for the next.
        dataPages = dataPages || !(type & 2);
        OggPageBlock* page = &walker;
        if (budget && !leftOut) {
            if (budget->take()) {
                page = new OggPageBlock(this, this);
            } else {
                leftOut = true;
                leftOutFrom = position;
            }
        }
        // A page cut short covers the rest of the stream.
        page->start = position;
        page->size = remaining;
        ok = page->parse(sink, file, window, end, page == &walker ? nullptr : budget);
        // A page is never longer than what remains, and always takes a step.
        u64 pageSize = page->size < remaining && page->size >= pageHeaderBytes ? page->size : remaining;
        page->size = pageSize;
        remaining -= pageSize;
        position += pageSize;
        if (!ok || remaining < pageHeaderBytes) break;
        ok = window.read(file, position, end, &signature, 4);
    }
    size = limit - remaining;
    if (leftOut) new LeftOutBlock(this, leftOutFrom, start + size - leftOutFrom);
    // Damaged or short content is no failure here: the pages walked so far are kept, and the
    // result is false only when the file itself reports an error.
    return ok || !file.failed();
}

bool OggStreamBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    return source && copyBlockBytes(this, *source, target, progress);
}

// ---- page ----

OggPageBlock::OggPageBlock(BlockBase* parent, OggStreamBlock* stream)
    : BlockBase(parent, BlockId::OggPage, 0, 0), stream(stream) {}

void OggPageBlock::displayName(GString& out) const { stringAssignText(out, "Ogg Packet"); }

bool OggPageBlock::read(BlockSink* sink, GFile& file, u64 limit) {
    i64 at;
    if (!fileTell(file, &at) || at < 4) return false;
    start = (u64)at - 4;
    HeaderWindow window;
    BlockBudget own(limit);
    return parse(sink, file, window, start + limit, sink ? nullptr : blockBudget() ? blockBudget() : &own);
}

// Needs start set by the caller. Fills header with the 23 bytes after the signature, so header[1]
// is the flag byte at page offset 5 and header[22] the segment count at offset 26. A page without
// a known header packet is a success; false means that bytes could not be reached or read.
bool OggPageBlock::parse(BlockSink* sink, GFile& file, HeaderWindow& window, u64 end, BlockBudget* children) {
    if (!window.read(file, start + 4, end, header, sizeof header)) return false;
    const u32 count = header[22];
    // A segment table cut by the end of the stream is not read.
    u8 segments[255];
    if (!window.read(file, start + pageHeaderBytes, end, segments, count)) return false;
    u64 granule;
    memcpy(&granule, header + 2, 8);
    if (granule != 0 && stream && stream->firstGranulePage == 0) stream->firstGranulePage = start;
    u64 payload = 0;
    for (u32 i = 0; i < count; ++i) payload += segments[i];
    // Segments of 255, 255 and 40 bytes give a payload of 550 and a size of 27 + 3 + 550 = 580.
    size = pageHeaderBytes + count + payload;
    const u64 packetStart = start + pageHeaderBytes + count;
    // The packet ends with the page, and the page with the stream.
    const u64 pageEnd = start + size < end ? start + size : end;
    // If only 400 of those 580 bytes lie before end, the payload is 400 - 30 = 370. size keeps 580
    // here; the stream's read shortens it.
    payload = pageEnd > packetStart ? pageEnd - packetStart : 0;
    u8 packet[30];
    // Nine bytes are needed to tell the packets apart, and flag 1 marks a page that goes on with a
    // packet from the page before, so its payload does not begin with a packet's type byte.
    if (payload < 9 || (header[1] & 1)) return true;
    if (!window.read(file, packetStart, end, packet, 9)) return false;
    const bool vorbis = memcmp(packet + 1, "vorbis", 6) == 0;
    // A packet block is made only when the budget gives one.
    auto child = [&] { return children && children->take(); };
    if (packet[0] == 3 && vorbis) {
        if (!child()) return true;
        // The comment block gets only this page's share of the packet, as payload ends with the
        // page. Its read steps back 9 bytes to find its start, hence the seek.
        OggCommentBlock* comment = new OggCommentBlock(this, packetStart, payload);
        return fileSeek(file, (i64)(packetStart + 9), SEEK_SET) && comment->read(sink, file, payload);
    }
    if (packet[0] != 1) return true;
    if (vorbis) {
        // A refused block does not end the work: the format is still taken from the packet,
        // provided all 30 bytes of it are in the page.
        if (child()) new OggPacketBlock(this, BlockId::OggAudio, packetStart, payload);
        if (payload < sizeof packet) return true;
        if (!window.read(file, packetStart, end, packet, sizeof packet)) return false;
        // The link's first identification header gives its format.
        if (stream && !stream->format()) buildVorbisFormat(stream->formatRecord, packet);
        return true;
    }
    const bool video = memcmp(packet + 1, "video", 5) == 0, text = memcmp(packet + 1, "text", 4) == 0;
    if ((video || text) && child())
        new OggPacketBlock(this, video ? BlockId::OggVideo : BlockId::OggText, packetStart, payload);
    return true;
}

bool OggPageBlock::report(GFile& out, u32 kind) {
    return writeBlockReport(out, kind, this, "Ogg Packet", "Ogg Packet", "OggPacket") && reportChildren(this, out, kind);
}

bool OggPageBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    return source && copyBlockBytes(this, *source, target, progress);
}

const FieldDescriptor* OggPageBlock::secondRecord(u64* offset, u64* bytes) {
    oggPageTable(table, header[22]);
    return wholeBlockRecord(this, table, offset, bytes);
}

// ---- packets ----

OggPacketBlock::OggPacketBlock(BlockBase* parent, u32 kind, u64 start, u64 size) : BlockBase(parent, kind, start, size) {}

void OggPacketBlock::displayName(GString& out) const { stringAssignText(out, kindOf(id).name); }

bool OggPacketBlock::report(GFile& out, u32 kind) {
    const PacketKind& k = kindOf(id);
    return writeBlockReport(out, kind, this, k.reportName, k.reportName, k.xmlTag);
}

bool OggPacketBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    return source && copyBlockBytes(this, *source, target, progress);
}

u32 OggPacketBlock::headerLength() const { return kindOf(id).headerBytes; }

void OggPacketBlock::describeFields(FieldTable& t) {
    switch (id) {
    case BlockId::OggAudio: t.pointAt(vorbisIdentificationFields); break;
    case BlockId::OggVideo: t.pointAt(videoHeaderFields); break;
    case BlockId::OggText: t.pointAt(oggAudioStreamFields); break;
    default: t.reset(); break;
    }
}

// The virtual describeFields fills the table on every call, so a comment block's table follows the
// lengths it has read.
const FieldDescriptor* OggPacketBlock::secondRecord(u64* offset, u64* bytes) {
    describeFields(table);
    return wholeBlockRecord(this, table, offset, bytes);
}

OggCommentBlock::OggCommentBlock(BlockBase* parent, u64 start, u64 size)
    : OggPacketBlock(parent, BlockId::OggComment, start, size) {}

OggCommentBlock::~OggCommentBlock() { delete[] lengths; }

// Start and size are set in strict reads too, but the texts are walked only in a lenient one. A
// packet under 11 bytes has no room for the first length and leaves the counts at 0.
bool OggCommentBlock::read(BlockSink* sink, GFile& file, u64 limit) {
    i64 at;
    if (!fileTell(file, &at) || at < 9) return false;
    start = (u64)at - 9;
    size = limit;
    if (sink || size < 11) return true;
    if (!seekTo(file, start) || !fileRead(file, head, sizeof head)) return false;
    memcpy(&captionBytes, head + 7, 4);
    // Every count and length is bounded by the packet.
    u64 position = 11 + (u64)captionBytes;
    if (position + 4 > size) {
        // A stored length of 200 in a 100-byte packet is cut to 100 - 11 = 89, and no comment
        // count is read.
        captionBytes = (u32)(size - 11);
        return true;
    }
    if (!seekTo(file, start + position) || !fileRead(file, &commentCount, 4)) return false;
    position += 4;
    // Every comment takes at least its 4-byte length, so the remaining space limits the array
    // whatever commentCount says: a 60-byte packet with position at 35 allows 25 / 4 = 6 entries.
    u64 fit = (size - position) / 4;
    u32 room = (u32)(commentCount < fit ? commentCount : fit);
    lengths = new u32[room ? room : 1];
    while (lengthCount < room && position + 4 <= size) {
        u32 length;
        if (!seekTo(file, start + position) || !fileRead(file, &length, 4)) return false;
        position += 4;
        // position never exceeds size here, so the subtraction cannot wrap. With 7 bytes left a
        // length of 12 ends the walk, and lengthCount stays below commentCount, which keeps the
        // stored value.
        if (length > size - position) break;
        lengths[lengthCount++] = length;
        position += length;
    }
    return true;
}

void OggCommentBlock::describeFields(FieldTable& t) { vorbisCommentTable(t, size, captionBytes, lengths, lengthCount); }
