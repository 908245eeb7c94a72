/*
 * Finds the first MPEG audio frame in a file and presents the file as a sound source with a
 * Windows wave format. The search yields the frame's position and its four header bytes; a source
 * is constructed with these bytes and derives the format from them when it is read. Reading does
 * not decode audio or fetch the header again. Reports, the field table and copying work from the
 * stored start and size.
 */
#include "tools/mpeg_block.h"

#include <windows.h>
#include <mmreg.h>

#include <cstring>

#include "core/gfile.h"
#include "mm/field_tables.h"
#include "mm/riff_block.h"

// buildWaveFormat casts its record to these types and sets cbSize to 12 and 22, which are these
// sizes less the 18 bytes of WAVEFORMATEX.
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30, "the layer III record is 30 bytes");
static_assert(sizeof(MPEG1WAVEFORMAT) == 40, "the layer I/II record is 40 bytes");

namespace {
const FieldDescriptor headerRecord[] = {mpegHeaderElement, {nullptr, 0, 0, FieldType::None, nullptr}};

// The layer the file's name asks for: its last character as a digit, 0 when not 1 to 3.
u32 layerOfName(const char* name) {
    if (!name || !*name) return 0;
    // "song.mp3" gives 3 and "song.mp2" gives 2, while "song.wav" gives 0, which makes
    // findMp3FrameSync refuse the file.
    char last = name[strlen(name) - 1];
    return last >= '1' && last <= '3' ? (u32)(last - '0') : 0;
}
}  // namespace

// Searches from position for a header of the layer the name asks for. On success position and
// header are set; on failure both keep their values.
bool findMp3FrameSync(GFile& file, u64& position, u32& header) {
    u32 layer = layerOfName(file.name);
    if (!layer || !fileSeek(file, (i64)position, SEEK_SET)) return false;
    u8 piece[mpegSearchPiece];
    u8 last[4] = {};
    u32 kept = 0;  // bytes held in last
    for (u32 done = 0; done < mpegSearchWindow;) {
        u32 n = mpegSearchWindow - done < mpegSearchPiece ? mpegSearchWindow - done : mpegSearchPiece;
        if (!fileRead(file, piece, n)) return false;
        for (u32 i = 0; i < n; ++i) {
            // The last four bytes slide along and outlive the piece, so a header split between two
            // pieces is found as well.
            last[0] = last[1];
            last[1] = last[2];
            last[2] = last[3];
            last[3] = piece[i];
            if (++kept >= 4 && isMpegFrameHeader(last, layer)) {
                // The header began three bytes before the current one. With done 0 and i 3
                // position stays as it was; a header whose last byte is the second of the next
                // piece gives done - 2. As four bytes have been seen, the sum cannot fall below
                // zero.
                position += done + i - 3;
                // Copied as bytes, so header keeps the file's order; buildWaveFormat copies it
                // back the same way and does not depend on the byte order of the machine.
                memcpy(&header, last, 4);
                return true;
            }
        }
        done += n;
    }
    return false;
}

Mp3Source::Mp3Source(BlockBase* parent, u32 header) : BlockBase(parent, BlockId::Mp3, 0, 0), header(header) {}

void Mp3Source::displayName(GString& out) const { stringAssignText(out, "MP3"); }

bool Mp3Source::read(BlockSink* sink, GFile& file, u64 limit) {
    i64 at;
    // All bits set marks a start that could not be determined. The size is taken to be the whole
    // limit.
    start = fileTell(file, &at) ? (u64)at : ~0ull;
    size = limit;
    // Errors in the header are reported only when a sink is given; the result is false either way.
    return buildWaveFormat(file, sink != nullptr);
}

bool Mp3Source::report(GFile& out, u32 kind) {
    return writeBlockReport(out, kind, this, "MP3", "MP3", "MP3") && reportChildren(this, out, kind);
}

bool Mp3Source::write(GFile* source, GFile& target, JobProgress* progress) {
    return source && copyBlockBytes(this, *source, target, progress);
}

const FieldDescriptor* Mp3Source::secondRecord(u64* offset, u64* bytes) {
    table.pointAt(headerRecord);
    // A block shorter than a header has no second record, and offset and bytes are then left
    // unset.
    if (size < 4) return nullptr;
    *offset = start;
    *bytes = 4;
    return table.rows;
}

u32 Mp3Source::formatLength() const {
    const WAVEFORMATEX* f = format();
    if (!f) return 0;
    // A PCM record ends before cbSize, so its length is fixed at 16. Other formats add their extra
    // bytes: 12 for layer III, which makes 30.
    return f->wFormatTag == pcmFormatTag ? 16 : waveFormatBytes + f->cbSize;
}

bool Mp3Source::buildWaveFormat(GFile& file, bool reportErrors) {
    u8 b[4];
    memcpy(b, &header, 4);
    // The bytes FF FB 90 00 give layerBits 1, version 3, bitrateIndex 9, rateIndex 0 and
    // channelMode 0.
    const u32 layerBits = (b[1] >> 1) & 3, version = (b[1] >> 3) & 3;
    const u32 bitrateIndex = b[2] >> 4, rateIndex = (b[2] >> 2) & 3;
    const u32 channelMode = b[3] >> 6, modeExtension = (b[3] >> 4) & 3;
    auto fail = [&](MmText message) {
        if (reportErrors) reportBlockError(file, message);
        return false;
    };
    if (layerBits == 0) {
        // Even a header that is refused leaves a record behind, here the bare one without layer
        // fields.
        SoundFormatBlock::allocate(&formatRecord, waveFormatBytes);
        return fail(MmText::MpegReservedLayer);
    }
    // The bits count downwards: 3 is layer I, 2 is layer II and 1 is layer III.
    const u32 layer = 4 - layerBits;
    const bool layer3 = layer == 3;
    SoundFormatBlock::allocate(&formatRecord, layer3 ? sizeof(MPEGLAYER3WAVEFORMAT) : sizeof(MPEG1WAVEFORMAT));
    WAVEFORMATEX* wave = formatRecord.format();
    wave->wFormatTag = layer3 ? WAVE_FORMAT_MPEGLAYER3 : WAVE_FORMAT_MPEG;
    wave->cbSize = layer3 ? 12 : 22;
    // Mode 3 is a single channel; stereo, joint stereo and dual channel all have two.
    wave->nChannels = channelMode == 3 ? 1 : 2;
    // Every check returns before the rate divides.
    if (version == 1) return fail(MmText::MpegReservedVersion);
    if (rateIndex == 3) return fail(MmText::MpegReservedRate);
    const u32 rate = mpegSampleRate(version, rateIndex);
    wave->nSamplesPerSec = rate;
    i32 bitrate = mpegBitrate(version, layer, bitrateIndex);
    if (bitrate <= 0) return fail(MmText::MpegBadBitrate);
    // From bits to bytes per second: 128000 becomes 16000.
    wave->nAvgBytesPerSec = (u32)bitrate / 8;
    wave->wBitsPerSample = 0;
    const u16 frameLength = (u16)mpegFrameBytes(b);
    // At 44100 Hz padding makes the frames differ in length, for layer III at 128 kbit/s 417 or
    // 418 bytes, so no one frame length fits as the alignment.
    wave->nBlockAlign = rate == 44100 ? 1 : frameLength;
    if (layer3) {
        MPEGLAYER3WAVEFORMAT* m = reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(wave);
        m->wID = 1;
        m->fdwFlags = 4;
        m->nBlockSize = frameLength;
        m->nFramesPerBlock = 1;
        m->nCodecDelay = 0;
    } else {
        MPEG1WAVEFORMAT* m = reinterpret_cast<MPEG1WAVEFORMAT*>(wave);
        m->fwHeadLayer = layer == 1 ? 1 : 2;
        m->dwHeadBitrate = (u32)bitrate;
        // The mode number becomes a single bit: 0 gives 1, joint stereo 1 gives 2, and 3 gives 8.
        m->fwHeadMode = (u16)(1u << channelMode);
        // The extension has a meaning in joint stereo alone and is 0 in the other modes.
        m->fwHeadModeExt = channelMode == 1 ? (u16)(1u << modeExtension) : 0;
        m->wHeadEmphasis = b[3] & 3;
        // Gathers single header bits into the record's flags. The bytes FF FD 90 04 give 16 for
        // version 3, 8 for the low bit of the second byte and 4 for the last byte, together 28.
        u16 flags = version == 3 ? 16 : 0;
        if (b[1] & 1) flags |= 8;
        if (b[2] & 1) flags |= 1;
        if (b[3] & 8) flags |= 2;
        if (b[3] & 4) flags |= 4;
        m->fwHeadFlags = flags;
        m->dwPTSLow = m->dwPTSHigh = 0;
    }
    return true;
}
