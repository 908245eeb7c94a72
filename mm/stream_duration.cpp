#include "mm/stream_duration.h"

#include <windows.h>
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/gfile.h"
#include "mm/header_window.h"
#include "mm/mpeg_frame.h"
#include "mm/sound_format.h"

namespace {

// The reader's failures are its own: nothing reported, the file's error state kept.
class QuietReads {
public:
    explicit QuietReads(GFile& file) : file(file), kept(file.flags & mask) { file.flags |= FileFlag::Quiet; }
    ~QuietReads() { file.flags = (file.flags & ~mask) | kept; }
    QuietReads(const QuietReads&) = delete;
    QuietReads& operator=(const QuietReads&) = delete;

private:
    static constexpr u32 mask = FileFlag::Quiet | FileFlag::Error | FileFlag::Eof;
    GFile& file;
    u32 kept;
};

u32 bigEndian32(const u8* b) { return (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3]; }

// Bits per second of bytes over frames at the rate, to whole kbit/s; 0 (none) at a rate beyond the
// program's range or for a mean beyond what 32 bits hold.
u32 meanBitRate(u64 bytes, u64 frames, u32 rate) {
    if (!frames || !rate || rate > maxSampleRate) return 0;
    const f64 kbits = (f64)bytes * 8.0 * rate / (f64)frames / 1000.0 + 0.5;
    return kbits < 0xFFFFFFFFu / 1000 ? (u32)kbits * 1000 : 0;
}

// ---- MPEG ----

// Bytes of the start searched for the first frame.
const u32 mpegSearchBytes = 0x10000;

// A header of the stream that the first frame begins: the same version, layer and rate.
bool sameStream(const u8* first, const u8* h) {
    return h[0] == 0xFF && (h[1] & 0xFE) == (first[1] & 0xFE) && (h[2] & 0x0C) == (first[2] & 0x0C) &&
           mpegFrameBytes(h) != 0;
}

u32 layerOfFormat(const WAVEFORMATEX* format) {
    if (format->wFormatTag == WAVE_FORMAT_MPEGLAYER3) return 3;
    if (format->cbSize >= 22 && reinterpret_cast<const MPEG1WAVEFORMAT*>(format)->fwHeadLayer == ACM_MPEG_LAYER1) return 1;
    return 2;
}

// The frame count of a "Xing" or "Info" frame (after the side information) or of a "VBRI" frame
// (32 bytes after the header), and the bytes it counts from its own start (0: not said); a count of
// 0 when the frame is none or holds no count, or when the bytes it counts are more than the stream's
// streamBytes (a stream cut short).
u32 informationFrameCount(const u8* frame, u32 bytes, u64 streamBytes, u64* countedBytes) {
    const bool mono = (frame[3] >> 6) == 3, mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const u32 sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const u32 xing = 4 + ((frame[1] & 1) ? 0 : 2) + sideInfo;
    u32 count = 0, counted = 0;
    if (xing + 16 <= bytes && (!memcmp(frame + xing, "Xing", 4) || !memcmp(frame + xing, "Info", 4))) {
        const u8 flags = frame[xing + 7];
        const u8* field = frame + xing + 8;
        if (flags & 1) {
            count = bigEndian32(field);
            field += 4;
        }
        if (flags & 2) counted = bigEndian32(field);
    } else if (36 + 18 <= bytes && !memcmp(frame + 36, "VBRI", 4)) {
        counted = bigEndian32(frame + 36 + 10);
        count = bigEndian32(frame + 36 + 14);
    }
    *countedBytes = counted;
    return counted > streamBytes ? 0 : count;
}

// The header h at position begins a frame of the stream: a frame of the stream follows it, or the
// stream ends with it.
bool frameFollows(GFile& file, HeaderWindow& window, u64 position, u64 end, const u8* first, const u8* h) {
    const u64 next = position + mpegFrameBytes(h);
    u8 after[4];
    return next == end || (next + 4 <= end && window.read(file, next, end, after, 4) && sameStream(first, after));
}

// The next header of the stream at or after position that a frame of the stream follows (or the
// stream's end); end when none.
u64 resynchronise(GFile& file, HeaderWindow& window, u64 position, u64 end, const u8* first) {
    for (u8 h[4]; position + 4 <= end && window.read(file, position, end, h, 4); ++position)
        if (sameStream(first, h) && frameFollows(file, window, position, end, first, h)) return position;
    return end;
}

// Counts the frames of the stream from at to end and their bytes, every header read; a frame cut by
// the stream's end is not one. False when a read fails.
bool walkFrames(GFile& file, HeaderWindow& window, u64 at, u64 end, const u8* first, u64* frames, u64* bytes) {
    while (at + 4 <= end) {
        u8 h[4];
        if (!window.read(file, at, end, h, 4)) return false;
        const u32 n = sameStream(first, h) ? mpegFrameBytes(h) : 0;
        if (n && n <= end - at) {
            ++*frames;
            *bytes += n;
            at += n;
        } else if (n) {
            break;
        } else {
            at = resynchronise(file, window, at + 1, end, first);
        }
    }
    return true;
}

bool mpegDuration(GFile& file, const WAVEFORMATEX* format, u64 offset, u64 size, StreamDuration* out) {
    const u64 end = offset + size;
    HeaderWindow window;
    const u32 layer = layerOfFormat(format);
    // The first header that a frame of its stream follows: a stray header of another stream before
    // it is none.
    u8 first[4] = {};
    u64 start = offset;
    for (const u64 last = std::min(end, offset + mpegSearchBytes);; ++start) {
        if (start + 4 > last || !window.read(file, start, end, first, 4)) return false;
        if (isMpegFrameHeader(first, layer) && mpegFrameBytes(first) &&
            frameFollows(file, window, start, end, first, first))
            break;
    }
    const u32 rate = mpegSampleRate((first[1] >> 3) & 3, (first[2] >> 2) & 3);
    const u32 samples = mpegFrameSamples(first);

    // Parts that begin with an information frame go by its count (streams joined end to end have
    // one each); the frames after the last part it counts are walked.
    u64 frames = 0, bytes = 0, at = start;
    for (u8 frame[64]; at < end;) {
        const u32 head = (u32)std::min<u64>(sizeof frame, end - at);
        u64 counted = 0;
        u32 count = 0, n = 0;
        if (head >= 4 && window.read(file, at, end, frame, head) && sameStream(first, frame)) {
            n = mpegFrameBytes(frame);
            if (n <= end - at) count = informationFrameCount(frame, std::min(head, n), end - at, &counted);
        }
        if (!count) break;
        frames += count;
        if (counted <= n) {
            // The frame does not say where its part ends: the rest of the stream is its.
            bytes += end - at - n;
            at = end;
        } else {
            bytes += counted - n;
            at += counted;
        }
    }
    if (!walkFrames(file, window, at, end, first, &frames, &bytes) || !frames || !rate) return false;
    out->frames = frames * samples;
    out->rate = rate;
    out->bitRate = meanBitRate(bytes, out->frames, rate);
    return true;
}

// ---- Ogg ----

const u32 pageHeaderBytes = 27;
// Pages of a link read for its start before its start offset is taken as 0.
const u32 oggHeadPages = 64;
// Bytes read back from a link's end at a time when looking for its last page.
const u32 oggTailChunk = 0x10000;
// Bytes of the setup header's end kept for its modes (64 modes of 41 bits and their count).
const u32 setupTailBytes = 512;

struct OggPage {
    u8 type = 0;
    u64 granule = 0;
    u32 serial = 0;
    u32 segments = 0;
    u8 lacing[255] = {};
    u64 bodyBytes = 0;

    u64 bytes() const { return pageHeaderBytes + segments + bodyBytes; }
};

bool readPage(GFile& file, HeaderWindow& window, u64 at, u64 end, OggPage* page) {
    u8 h[pageHeaderBytes];
    if (!window.read(file, at, end, h, pageHeaderBytes) || memcmp(h, "OggS", 4) || h[4] != 0) return false;
    page->type = h[5];
    memcpy(&page->granule, h + 6, 8);
    memcpy(&page->serial, h + 14, 4);
    page->segments = h[26];
    if (!window.read(file, at + pageHeaderBytes, end, page->lacing, page->segments)) return false;
    page->bodyBytes = 0;
    for (u32 i = 0; i < page->segments; ++i) page->bodyBytes += page->lacing[i];
    return page->bytes() <= end - at;
}

// Bit i of bytes, counted from bit 0 of the first byte.
u32 bitAt(const std::vector<u8>& bytes, u64 i) { return (bytes[(size_t)(i >> 3)] >> (i & 7)) & 1; }
u32 bitsAt(const std::vector<u8>& bytes, u64 i, u32 n) {
    u32 v = 0;
    for (u32 k = 0; k < n; ++k) v |= bitAt(bytes, i + k) << k;
    return v;
}

// The block flags of the modes that end a Vorbis setup header, read back from its framing bit:
// each mode is a block flag, a window type and a transform type of 16 bits that are 0, and a
// mapping; before them stands their count less one in 6 bits. Empty when none can be read.
std::vector<u8> setupModes(const std::vector<u8>& tail) {
    std::vector<u8> flags;
    u64 framing = tail.size() * 8;
    while (framing > 0 && !bitAt(tail, framing - 1)) --framing;
    if (!framing) return flags;
    --framing;
    u32 count = 0;
    for (u32 m = 1; m <= 64 && framing >= 41 * m + 6; ++m) {
        const u64 mode = framing - 41 * m;
        if (bitsAt(tail, mode + 1, 16) || bitsAt(tail, mode + 17, 16) || bitsAt(tail, mode + 33, 8) > 63) break;
        if (bitsAt(tail, mode - 6, 6) + 1 == m) count = m;
    }
    for (u32 j = 0; j < count; ++j) flags.push_back((u8)bitAt(tail, framing - 41 * (count - j)));
    return flags;
}

u32 bitsFor(u32 value) {
    u32 n = 0;
    for (; value; value >>= 1) ++n;
    return n;
}

// The start of a Vorbis link read from its first pages: its identification header, the modes of
// its setup header, and the samples its packets give up to the first page with a granule position.
struct VorbisHead {
    u32 serial = 0;
    u32 rate = 0;
    i32 nominal = 0;
    u64 startOffset = 0;  // granule position of the link's first sample
};

class VorbisHeadReader {
public:
    VorbisHeadReader(GFile& file, HeaderWindow& window, u64 end) : file(file), window(window), end(end) {}

    bool read(u64 offset, VorbisHead* head) {
        OggPage page;
        u64 at = offset;
        for (u32 pages = 0; pages < oggHeadPages && at < end && readPage(file, window, at, end, &page); ++pages) {
            const u64 body = at + pageHeaderBytes + page.segments;
            at += page.bytes();
            if (!serialKnown) {
                u8 id[30];
                if (!(page.type & 2) || page.bodyBytes < sizeof id || !window.read(file, body, end, id, sizeof id) ||
                    id[0] != 1 || memcmp(id + 1, "vorbis", 6))
                    continue;
                serialKnown = true;
                head->serial = page.serial;
                memcpy(&head->rate, id + 12, 4);
                memcpy(&head->nominal, id + 20, 4);
                blockSizes[0] = 1u << (id[28] & 15);
                blockSizes[1] = 1u << (id[28] >> 4);
            }
            if (page.serial != head->serial) continue;
            if (!takePackets(page, body)) return head->rate != 0;
            // The first page that ends audio packets tells where the link starts.
            if (audioEnded && page.granule != ~0ull) {
                head->startOffset = page.granule > samples ? page.granule - samples : 0;
                return head->rate != 0;
            }
        }
        return head->rate != 0;
    }

private:
    // Follows the page's packets; false when the setup header's modes cannot be read.
    bool takePackets(const OggPage& page, u64 body) {
        u64 at = body;
        for (u32 i = 0; i < page.segments; ++i) {
            const u32 length = page.lacing[i];
            if (!open) {
                open = true;
                packetStart = at;
                packetBytes = 0;
            }
            if (packet == 2) setupPieces.push_back({at, length});
            packetBytes += length;
            at += length;
            if (length == 255) continue;
            open = false;
            if (packet == 2 && !readModes()) return false;
            if (packet > 2 && packetBytes) takeAudioPacket();
            ++packet;
        }
        return true;
    }

    bool readModes() {
        std::vector<u8> tail;
        for (size_t i = setupPieces.size(); i-- > 0 && tail.size() < setupTailBytes;) {
            const Piece& p = setupPieces[i];
            const u32 n = (u32)std::min<u64>(p.bytes, setupTailBytes - tail.size());
            std::vector<u8> part(n);
            if (n && !window.read(file, p.at + p.bytes - n, end, part.data(), n)) return false;
            tail.insert(tail.begin(), part.begin(), part.end());
        }
        modeFlags = setupModes(tail);
        modeBits = modeFlags.empty() ? 0 : bitsFor((u32)modeFlags.size() - 1);
        return !modeFlags.empty();
    }

    // An audio packet gives the last quarter of the block before it and the first of its own.
    void takeAudioPacket() {
        u8 first;
        if (!window.read(file, packetStart, end, &first, 1) || (first & 1)) return;
        const u32 mode = (first >> 1) & ((1u << modeBits) - 1);
        const u32 block = mode < modeFlags.size() ? blockSizes[modeFlags[mode] ? 1 : 0] : blockSizes[0];
        if (previousBlock) samples += previousBlock / 4 + block / 4;
        previousBlock = block;
        audioEnded = true;
    }

    struct Piece {
        u64 at;
        u64 bytes;
    };
    GFile& file;
    HeaderWindow& window;
    u64 end;
    bool serialKnown = false;
    u32 blockSizes[2] = {};
    u32 packet = 0;  // packets ended so far
    bool open = false;
    u64 packetStart = 0, packetBytes = 0;
    std::vector<Piece> setupPieces;
    std::vector<u8> modeFlags;
    u32 modeBits = 0;
    u32 previousBlock = 0;
    u64 samples = 0;
    bool audioEnded = false;
};

// The granule position of the last page of the serial that has one, searched back from the end.
bool lastGranule(GFile& file, u64 offset, u64 end, u32 serial, u64* granule) {
    std::vector<u8> bytes;
    for (u64 chunkEnd = end; chunkEnd > offset;) {
        const u64 chunkStart = chunkEnd - std::min<u64>(oggTailChunk, chunkEnd - offset);
        // A page that begins in the chunk has its header within the next 27 + 255 bytes.
        const u64 readEnd = std::min<u64>(end, chunkEnd + pageHeaderBytes + 255);
        bytes.resize((size_t)(readEnd - chunkStart));
        if (!fileSeek(file, (i64)chunkStart, SEEK_SET) || !fileRead(file, bytes.data(), (u32)bytes.size())) return false;
        for (u64 i = chunkEnd - chunkStart; i-- > 0;) {
            const u8* h = bytes.data() + i;
            if (i + pageHeaderBytes > bytes.size() || memcmp(h, "OggS", 4) || h[4] != 0) continue;
            u32 pageSerial;
            u64 g;
            memcpy(&pageSerial, h + 14, 4);
            memcpy(&g, h + 6, 8);
            if (pageSerial != serial || g == ~0ull) continue;
            *granule = g;
            return true;
        }
        chunkEnd = chunkStart;
    }
    return false;
}

bool oggDuration(GFile& file, u64 offset, u64 size, StreamDuration* out) {
    const u64 end = offset + size;
    HeaderWindow window;
    VorbisHead head;
    if (!VorbisHeadReader(file, window, end).read(offset, &head)) return false;
    u64 last;
    if (!lastGranule(file, offset, end, head.serial, &last) || last < head.startOffset) return false;
    out->frames = last - head.startOffset;
    out->rate = head.rate;
    out->bitRate = head.nominal > 0 ? (u32)head.nominal : meanBitRate(size, out->frames, head.rate);
    return true;
}

}  // namespace

u64 StreamDuration::framesAt(u64 bytes, u64 streamBytes) const {
    if (!streamBytes || bytes >= streamBytes) return streamBytes ? frames : 0;
    return (u64)((long double)bytes * frames / streamBytes);
}

bool hasStreamDuration(const WAVEFORMATEX* format) {
    if (!format) return false;
    const u32 tag = format->wFormatTag;
    return tag == WAVE_FORMAT_MPEGLAYER3 || tag == WAVE_FORMAT_MPEG || isOggTag(tag);
}

bool readStreamDuration(GFile& file, const WAVEFORMATEX* format, u64 offset, u64 size, StreamDuration* out) {
    *out = StreamDuration();
    if (!hasStreamDuration(format) || !file.isOpen()) return false;
    QuietReads quiet(file);
    StreamDuration found;
    const bool ok = isOggTag(format->wFormatTag) ? oggDuration(file, offset, size, &found)
                                                 : mpegDuration(file, format, offset, size, &found);
    if (ok) *out = found;
    return ok;
}
