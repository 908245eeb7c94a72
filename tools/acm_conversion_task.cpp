/*
 * Converts a sound file by editing its parsed block tree and then writing that tree out as the
 * target. run parses the source unless a structure was given, finds the stream, and puts
 * placeholders where the strip flags leave blocks out. It then swaps the stream's blocks for ones
 * that produce converted or copied bytes when they are written. No converted audio exists before
 * structure->write, so the driver and the source file have to stay usable until then. Replaced
 * blocks leave the tree but live to the end of run, because stream still points at them.
 */
#include "tools/acm_conversion_task.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <memory>

#include "core/exceptions.h"
#include "mm/acm_drivers.h"
#include "mm/format_validation.h"
#include "mm/mm_texts.h"
#include "mm/riff_block.h"
#include "tools/conversion_blocks.h"
#include "tools/file_structure.h"
#include "tools/id3_blocks.h"
#include "tools/mpeg_block.h"
#include "tools/ogg_blocks.h"

namespace {
// Tells whether the flags alone drop the block, going by its id; stripBlocks asks holdsStream
// first. With flags 16 a "fact" chunk stays, while a chunk whose id has no case here goes.
bool leftOut(const BlockBase* b, u32 flags) {
    const u32 id = b->id;
    if (id == BlockId::Id3v1) return flags & stripId3v1;
    if (id == BlockId::Id3v2) return flags & stripId3v2;
    if (id == BlockId::Unknown) return flags & stripUnknown;
    if (id == ChunkId::List) {
        // A list is judged by its form type, and a WAVE form stays under any flags. A block with
        // the list id but another class gets form 0 and so falls under stripOther.
        const RiffListBlock* list = dynamic_cast<const RiffListBlock*>(b);
        const u32 form = list ? list->formType : 0;
        if (form == ChunkId::Info) return flags & stripInfoLists;
        return (flags & stripOther) && form != ChunkId::Wave && form != ChunkId::WaveLower;
    }
    static const u32 kept[] = {ChunkId::Riff, BlockId::Mp3, BlockId::Ogg, BlockId::OggPage, BlockId::OggAudio,
                               ChunkId::Fact, ChunkId::Data, ChunkId::Format, fourCC("/Aud")};
    for (u32 k : kept)
        if (id == k) return false;
    return flags & stripOther;
}

// True when the block is one of the stream's own or holds one.
bool holdsStream(const BlockBase* b, const SoundStreamInfo* stream) {
    if (!stream) return false;
    // Climbs from each of the three blocks to the root, so their ancestors count too: taking out
    // the form above "data" would take the stream with it. A null block ends its climb at once.
    for (const BlockBase* s : {stream->topBlock, stream->formatBlock, stream->dataBlock})
        for (; s; s = s->parent)
            if (s == b) return true;
    return false;
}

// Puts the block in place of the child at index; the old child is detached and returned.
BlockBase* replaceChild(BlockBase* parent, u32 index, BlockBase* with) {
    BlockBase* old = parent->child(index);
    // The new block goes into the same slot, so the child count and the siblings' indexes stay as
    // they were. run relies on this for the indexes it took earlier.
    parent->children.data[index] = with;
    with->parent = parent;
    with->start = old->start;
    old->parent = nullptr;
    return old;
}

// Keeps the first text reported to it.
struct FirstText : ErrorHandler {
    GString text;
    bool report(const char* t, int) override {
        // Later texts are dropped, so the first reason from the decoder search is the one run puts
        // in its error.
        if (text.empty()) stringAssignText(text, t);
        return false;
    }
};

// Deletes the blocks taken out of the tree when the run ends, however it ends.
struct RemovedBlocks {
    std::vector<BlockBase*> blocks;
    ~RemovedBlocks() {
        for (BlockBase* b : blocks) delete b;
    }
};

// A new "RIFF" "WAVE" list with a "fmt " of the format, as the child of parent.
RiffListBlock* newWaveForm(BlockBase* parent, const WAVEFORMATEX* format) {
    ChunkHeader header;
    header.id = ChunkId::Riff;
    header.formType = ChunkId::Wave;
    RiffListBlock* form = new RiffListBlock(parent, header);
    new WaveFormatBlock(form, 0, 0, format);
    return form;
}

// The "fact" chunk beside the stream's data, and its index; null when there is none.
WaveFactBlock* factOf(const SoundStreamInfo& stream, u32* index) {
    BlockBase* list = stream.dataBlock ? stream.dataBlock->parent : nullptr;
    // Only direct children of the data's parent are searched. *index is left alone when nothing is
    // found, so it counts only beside a non-null result.
    for (u32 i = 0; list && i < list->childCount(); ++i) {
        if (auto* fact = dynamic_cast<WaveFactBlock*>(list->child(i))) {
            *index = i;
            return fact;
        }
    }
    return nullptr;
}

// The stream's frames: whole frames of PCM, else its "fact" count, else its length at its byte rate.
u32 sourceFrames(const SoundStreamInfo& stream) {
    const WAVEFORMATEX* f = stream.format;
    const u32 tag = waveFormatTagOf(f);
    u64 frames = 0;
    u32 index;
    // For PCM, 1,000,000 bytes at a block align of 4 are 250,000 frames. For a codec without
    // "fact", 160,000 bytes at 16,000 bytes a second and 44,100 Hz give 441,000.
    if ((tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) && f->nBlockAlign)
        frames = stream.dataSize / f->nBlockAlign;
    else if (WaveFactBlock* fact = factOf(stream, &index)) frames = fact->sampleCount;
    else if (f->nAvgBytesPerSec) frames = stream.dataSize * f->nSamplesPerSec / f->nAvgBytesPerSec;
    return (u32)std::min<u64>(frames, 0xFFFFFFFFu);
}

// The frames of the same length at the target's rate.
u32 framesAtRate(u32 frames, const WAVEFORMATEX* from, const WAVEFORMATEX* to) {
    if (!from->nSamplesPerSec || from->nSamplesPerSec == to->nSamplesPerSec) return frames;
    // Adding half the divisor rounds to the nearest frame: 1001 frames from 44,100 to 22,050 Hz
    // are 500.5 and become 501. The product can pass 32 bits, hence the u64.
    const u64 scaled = ((u64)frames * to->nSamplesPerSec + from->nSamplesPerSec / 2) / from->nSamplesPerSec;
    return (u32)std::min<u64>(scaled, 0xFFFFFFFFu);
}
}  // namespace

void stripBlocks(BlockBase* root, u32 flags, std::vector<BlockBase*>& removed, const SoundStreamInfo* stream) {
    for (u32 i = 0; i < root->childCount(); ++i) {
        BlockBase* b = root->child(i);
        // A block taken out goes with everything below it, so the search goes deeper only into
        // blocks that stay.
        if (!holdsStream(b, stream) && leftOut(b, flags)) removed.push_back(replaceChild(root, i, new PlaceholderBlock));
        else stripBlocks(b, flags, removed, stream);
    }
}

u32 containerOfTag(u16 tag) {
    // In mmreg.h 0x55 is the MP3 tag and 0x50 the general MPEG audio tag; both are written without
    // a RIFF form.
    if (tag == 0x55 || tag == 0x50) return BlockId::Mp3;
    if (tag == 0x674F || tag == 0x676F) return BlockId::Ogg;
    return ChunkId::Riff;
}

// Without a given structure the pointer starts null and run fills it; ownsStructure then makes the
// destructor delete that parse.
AcmConversionTask::AcmConversionTask(const char* source, const char* target, u32 stripFlags, void* driverId,
                                     const WAVEFORMATEX* targetFormat, FileStructure* given,
                                     const SoundStreamInfo* givenStream)
    : ConversionTask(source, target),
      stripFlags(stripFlags),
      driverId(driverId),
      structure(given),
      ownsStructure(!given),
      streamGiven(givenStream != nullptr) {
    if (targetFormat) {
        format = copyAcmFormat(targetFormat);
        // A plain PCM format may be 16 bytes long and end before cbSize. Growing it to 18 lets
        // code that reads a whole WAVEFORMATEX find a cbSize of 0.
        if (format.size() < 18) {
            format.resize(18);
            mutableFormat(format)->cbSize = 0;
        }
    }
    if (givenStream) {
        stream = *givenStream;
    }
}

AcmConversionTask::~AcmConversionTask() {
    if (ownsStructure) delete structure;
}

void AcmConversionTask::run(GWindow* owner, JobProgress* progress) {
    window = owner;
    errors.window = owner;
    RemovedBlocks removed;
    if (!structure) {
        if (!openSource()) throw GException();
        structure = parseSourceStrict(sourceFile);
        if (!structure) throw GException();
    }
    if (!streamGiven && !selectSoundStream(structure, sourceFile, stream)) throw GException();
    if (!stream.fileName) stream.fileName = sourceName.c_str();
    // The decoder found here overwrites driverId and format, so from this point the run is an
    // ordinary conversion to that PCM format.
    if (decodeToPcm) {
        AcmConversion decoder;
        FirstText why;
        if (!findPcmDecoder(stream.format, &decoder, &why)) {
            reportFileError(sourceFile, why.text.c_str(), nullptr, 0);
            throw GException();
        }
        driverId = decoder.driverId;
        format = std::move(decoder.format);
    }
    // The stream's own blocks stay in the tree whatever the flags.
    BlockBase* top = stream.topBlock;
    // replaceChild needs a parent to work on, so a stream whose top block is missing or is itself
    // the root ends the run here.
    BlockBase* topParent = top ? top->parent : nullptr;
    if (!topParent) {
        reportFileError(sourceFile, mmText(MmText::NoSoundStream), nullptr, 0);
        throw GException();
    }
    const u32 topIndex = stream.topIndex;
    const u32 frames = sourceFrames(stream);
    u32 factIndex = 0;
    WaveFactBlock* sourceFact = factOf(stream, &factIndex);
    stripBlocks(structure, stripFlags, removed.blocks, &stream);

    // An empty format means a re-wrap, so the target's format is the source's own and framesAtRate
    // returns the count unchanged.
    const WAVEFORMATEX* to = format.empty() ? stream.format : asFormat(format);
    // The target's "fact" counts its own frames.
    const u32 targetFrames = framesAtRate(frames, stream.format, to);
    const u32 container = this->container ? this->container : containerOfTag(to->wFormatTag);
    const bool sourceRiff = top->id == ChunkId::Riff;
    StreamRange range;
    range.fileName = stream.fileName;
    range.offset = stream.dataOffset;
    range.size = stream.dataSize;
    range.oggHeaderLength = stream.oggHeaderLength;

    void* driver = nullptr;
    // Closes the driver on every way out, exceptions included. It must stay open through
    // structure->write, because AcmConvertBlock keeps the handle and opens its codec stream only
    // when written.
    struct DriverScope {
        void*& driver;
        ~DriverScope() {
            if (driver) closeAcmDriver(driver, nullptr);
        }
    } driverScope{driver};
    if (!format.empty()) {
        // A source whose sizes disagree reaches no codec, not even a query; nor does a target the
        // reader would refuse.
        failOnProblem(checkCodecBlockSizes(stream.format, WideByteRate::refused));
        failOnProblem(checkFormatBlock(to, 0));
        // With a null driverId, driver stays null and ACM itself looks for an installed driver
        // that can do the conversion.
        if (driverId && !openAcmDriver(&driver, driverId, &errors)) throw GException();
        AcmFormatBytes from = copyAcmFormat(stream.format);
        HACMSTREAM query = nullptr;
        // The query flag only asks whether the conversion is possible. No stream is opened, so
        // query needs no close.
        MMRESULT r = acmStreamOpen(&query, (HACMDRIVER)driver, (WAVEFORMATEX*)asFormat(from),
                                   (WAVEFORMATEX*)to, nullptr, 0, 0, ACM_STREAMOPENF_QUERY);
        if (r != 0) {
            GString text;
            stringFormat(text, mmText(MmText::ConvertCannot), sourceName.c_str());
            fail(text.c_str());
        }
        if (container != ChunkId::Riff) {
            // Outside RIFF the converted bytes stand alone: false leaves off the "data" header,
            // and the box takes the place of the whole old top block.
            ContainerBlock* box = new ContainerBlock;
            new AcmConvertBlock(box, false, range, stream.format, to, driver, &errors);
            removed.blocks.push_back(replaceChild(topParent, topIndex, box));
        } else if (!sourceRiff) {
            // The order of construction is the order in the file: "fmt ", then "fact" where the
            // format has one, then "data".
            ContainerBlock* box = new ContainerBlock;
            RiffListBlock* form = newWaveForm(box, to);
            if (formatHasFact(to)) new FactBlock(form, targetFrames);
            new AcmConvertBlock(form, true, range, stream.format, to, driver, &errors);
            removed.blocks.push_back(replaceChild(topParent, topIndex, box));
        } else {
            // RIFF to RIFF keeps the source's form and swaps only the blocks of the stream, so
            // other chunks keep their places. Both parents are read first because replaceChild
            // clears the parent of a block it takes out.
            BlockBase* fmtParent = stream.formatBlock->parent;
            BlockBase* dataParent = stream.dataBlock->parent;
            ContainerBlock* fmtBox = new ContainerBlock;
            new WaveFormatBlock(fmtBox, 0, 0, to);
            // The source's count goes; the target's own comes where its format has one.
            if (formatHasFact(to)) new FactBlock(fmtBox, targetFrames);
            // Emptying the slot instead of removing it keeps dataIndex right: with "fmt ", "fact"
            // and "data" at 0, 1 and 2, "data" must still be at 2 when its turn comes.
            if (sourceFact && sourceFact->parent == dataParent)
                removed.blocks.push_back(replaceChild(dataParent, factIndex, new PlaceholderBlock));
            ContainerBlock* dataBox = new ContainerBlock;
            new AcmConvertBlock(dataBox, true, range, stream.format, to, driver, &errors);
            removed.blocks.push_back(replaceChild(fmtParent, stream.formatIndex, fmtBox));
            removed.blocks.push_back(replaceChild(dataParent, stream.dataIndex, dataBox));
        }
    } else if (container != ChunkId::Riff && sourceRiff) {
        // The RIFF form goes and the stream's bytes are copied as they are; chunk id 0 means no
        // header is written.
        ContainerBlock* box = new ContainerBlock;
        new RangeCopyBlock(box, 0, range.offset, range.size);
        removed.blocks.push_back(replaceChild(topParent, topIndex, box));
    } else if (container == ChunkId::Riff && !sourceRiff) {
        // A fresh "data" header: the 8 bytes before the stream are not the source's to copy.
        ContainerBlock* box = new ContainerBlock;
        RiffListBlock* form = newWaveForm(box, stream.format);
        new RangeCopyBlock(form, ChunkId::Data, range.offset, range.size);
        removed.blocks.push_back(replaceChild(topParent, topIndex, box));
    }

    if (!structure->write(&sourceFile, targetFile, progress) || targetFile.failed()) {
        // The failing part has reported; the partial output goes with the target's temporary file.
        throw GException();
    }
    // Reached only when the whole tree was written, so a failed run never commits its target.
    endSource();
    commitTarget();
}
