/*
 * Blocks that produce their bytes only when the tree is written: copied ranges, "fact" counts, and
 * audio that is converted, widened or mixed. Their write methods put data at the target's current
 * position, so the order of the children is the order in the file. Most then record their start
 * and size through wrote. A false result stops the containers above and with them the whole write.
 */
#include "tools/conversion_blocks.h"

#include <windows.h>
#include <mmreg.h>

#include <memory>
#include <vector>

#include "core/gfile.h"
#include "core/progress.h"
#include "mm/acm_file_writer.h"
#include "mm/format_validation.h"
#include "mm/ogg_range_source.h"
#include "mm/riff_block.h"
#include "mm/store_range_source.h"

namespace {
// Bytes moved per step of the sample loops.
const u32 stepBytes = 1 << 20;

bool oggTag(u16 tag) { return tag >= 0x674F && tag <= 0x6771; }

bool writeChunkHeader(GFile& target, u32 chunkId, u64 bytes) {
    // The length field holds 32 bits, so callers compare sizes with maxChunkContent themselves.
    u32 head[2] = {chunkId, (u32)bytes};
    return fileWrite(target, head, sizeof head);
}

// Records where the block went; the block size is what was written.
bool wrote(BlockBase* b, GFile& target, i64 at, bool ok) {
    i64 end;
    if (!ok || !fileTell(target, &end)) return false;
    b->start = (u64)at;
    b->size = (u64)(end - at);
    return true;
}
}  // namespace

bool ContainerBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    // A container adds no bytes of its own, which lets one slot of a tree hold several blocks.
    for (u32 i = 0; i < childCount(); ++i)
        if (!child(i)->write(source, target, progress)) return false;
    return true;
}

RangeCopyBlock::RangeCopyBlock(BlockBase* parent, u32 chunkId, u64 offset, u64 size)
    : BlockBase(parent, chunkId, 0, size + (chunkId ? 8 : 0)), offset(offset), bytes(size) {}

bool RangeCopyBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    i64 at;
    if (!source || !fileTell(target, &at)) return false;
    // The limit comes from the chunk's length field, so a copy without a header (id 0) isn't bound
    // by it.
    if (id && bytes > maxChunkContent) return reportBlockError(target, MmText::WaveTooLarge);
    bool ok = (!id || writeChunkHeader(target, id, bytes)) &&
              (bytes == 0 || fileCopyRange(*source, (i64)offset, target, (i64)bytes, progress));
    return wrote(this, target, at, ok);
}

FactBlock::FactBlock(BlockBase* parent, u32 frames) : BlockBase(parent, ChunkId::Fact, 0, 12), frames(frames) {}

bool FactBlock::write(GFile*, GFile& target, JobProgress*) {
    i64 at;
    if (!fileTell(target, &at)) return false;
    return wrote(this, target, at, writeChunkHeader(target, id, 4) && fileWrite(target, &frames, 4));
}

bool formatHasFact(const WAVEFORMATEX* format) { return format && waveFormatTagOf(format) != WAVE_FORMAT_PCM; }

AcmConvertBlock::AcmConvertBlock(BlockBase* parent, bool asChunk, const StreamRange& range, const WAVEFORMATEX* from,
                                 const WAVEFORMATEX* to, void* driver, ErrorHandler* errors)
    : BlockBase(parent, asChunk ? ChunkId::Data : 0, 0, asChunk ? 8 : 0),
      range(range),
      from(copyAcmFormat(from)),
      to(copyAcmFormat(to)),
      driver(driver),
      errors(errors) {}

bool AcmConvertBlock::write(GFile*, GFile& target, JobProgress* progress) {
    i64 at;
    if (!fileTell(target, &at)) return false;
    auto* file = new FileRangeSource(0, range.size, errors, range.offset);
    // chain owns the source from here on, so the early returns below free it.
    std::unique_ptr<SoundSource> chain(file);
    if (!file->open(range.fileName)) return false;
    u64 count = range.size;
    // An Ogg stream is read with its header in front. With a header of 4,000 bytes and a range of
    // 100,000, count is 104,000 and leadBytes 4,000.
    if (oggTag(asFormat(from)->wFormatTag)) {
        auto* ogg = new OggRangeSource(0, range.oggHeaderLength, 0, range.size);
        ogg->setInner(chain.release());
        chain.reset(ogg);
        count += range.oggHeaderLength;
    }
    AcmStream stream;
    stream.errorSink = errors;
    stringAssignText(stream.sourceName, range.fileName ? range.fileName : "");
    stream.leadBytes = (u32)(count - range.size);
    if (!stream.open(chain.release(), asFormat(from), count, asFormat(to), driver)) return false;
    // With an id the output becomes a "data" chunk; without one the converted bytes are written
    // bare.
    bool ok = id ? writeAcmDataBlock(stream, target, progress) : acmConvertLoop(stream, target, progress);
    return wrote(this, target, at, ok);
}

// Values keep their integer scale: 16384 becomes 16384.0, not 0.5. out must have room for n
// samples of the target width and be aligned for them.
void widenSamples(const i16* in, u32 n, u32 encoding, u8* out) {
    switch (encoding) {
    case encodingInt32: {
        i32* o = reinterpret_cast<i32*>(out);
        for (u32 i = 0; i < n; ++i) o[i] = in[i];
        break;
    }
    case encodingFloat: {
        f32* o = reinterpret_cast<f32*>(out);
        for (u32 i = 0; i < n; ++i) o[i] = in[i];
        break;
    }
    case encodingDouble: {
        f64* o = reinterpret_cast<f64*>(out);
        for (u32 i = 0; i < n; ++i) o[i] = in[i];
        break;
    }
    default: memcpy(out, in, (size_t)n * 2); break;
    }
}

WidenedDataBlock::WidenedDataBlock(BlockBase* parent, u32 encoding, u32 tracks, u64 offset, u64 sourceBytes)
    : RavoDataBlock(parent, encoding), offset(offset) {
    // Cuts the source to whole 16-bit frames, counting 0 tracks as 1. With 2 tracks, 1003 bytes
    // become 1000, and at 4 bytes a sample the block's size is 2000.
    const u64 frame = 2 * (u64)(tracks ? tracks : 1);
    this->sourceBytes = sourceBytes - sourceBytes % frame;
    size = this->sourceBytes / 2 * bytesPerSampleOf(encoding);
}

bool WidenedDataBlock::write(GFile* source, GFile& target, JobProgress* progress) {
    i64 at;
    if (!source || !fileTell(target, &at) || !fileSeek(*source, (i64)offset, SEEK_SET)) return false;
    const u32 width = bytesPerSampleOf(encoding);
    std::vector<i16> in(stepBytes / 2);
    std::vector<u8> out((size_t)in.size() * width);
    u64 done = 0;
    while (done < sourceBytes) {
        // sourceBytes and stepBytes are both even, so no step splits a sample and n / 2 loses
        // nothing.
        u32 n = (u32)std::min<u64>(sourceBytes - done, stepBytes);
        if (!fileRead(*source, in.data(), n)) return false;
        widenSamples(in.data(), n / 2, encoding, out.data());
        if (!fileWrite(target, out.data(), n / 2 * width)) return false;
        done += n;
        if (progress && progress->report(done, nullptr)) return false;
    }
    start = (u64)at;
    return true;
}

MixedDataBlock::MixedDataBlock(BlockBase* parent, const StreamRange& range, const WAVEFORMATEX* own,
                               ErrorHandler* errors)
    : BlockBase(parent, ChunkId::Data, 0, 8), range(range), ownFormat(copyAcmFormat(own)), errors(errors) {}

bool MixedDataBlock::write(GFile*, GFile& target, JobProgress* progress) {
    i64 at;
    // The length isn't known before the mixing ends, so 0 holds its place until it is patched
    // below.
    if (!fileTell(target, &at) || !writeChunkHeader(target, id, 0)) return false;
    OwnFileRangeSource mixed(asFormat(ownFormat), 0, range.size, errors, range.offset);
    if (!mixed.open(range.fileName)) return false;
    // A playback format of no frame size would divide by zero: refused with the reader's words.
    if (FormatProblem p = checkFormatBlock(mixed.format(), 0)) {
        GString text;
        formatProblemText(text, p);
        reportToHandler(errors, text.c_str(), nullptr, range.fileName, 0);
        return false;
    }
    const u32 align = mixed.format()->nBlockAlign;
    // Rounded down to whole frames: with an align of 6 the buffer has 1,048,572 bytes instead of
    // 1,048,576.
    std::vector<u8> buffer(stepBytes / align * align);
    u64 written = 0;
    while (!mixed.atEnd()) {
        u32 n = (u32)buffer.size();
        if (!mixed.read(buffer.data(), &n)) return false;
        if (n == 0) break;
        if (!fileWrite(target, buffer.data(), n)) return false;
        written += n;
        // Progress follows the position in the mixed source, not the bytes written.
        if (progress && progress->report(mixed.position(), nullptr)) return false;
    }
    if (written > maxChunkContent) return reportBlockError(target, MmText::WaveTooLarge);
    u32 length = (u32)written;
    // With the chunk at 36 and 1000 bytes written, the length goes to 40 and the target moves to
    // 1044. The seek is needed because wrote takes the current position as the block's end, giving
    // a size of 1008, and the next block starts there.
    if (!fileWriteAtPosition(target, at + 4, &length, 4) || !fileSeek(target, at + 8 + (i64)written, SEEK_SET))
        return false;
    return wrote(this, target, at, true);
}
