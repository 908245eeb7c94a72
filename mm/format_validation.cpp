/*
 * Checks whether a format block, in some checks together with the size of its sound data, is
 * consistent enough to be used. Each check returns a FormatProblem naming the first rule broken,
 * or an empty one, and the checks are chained so that later ones can rely on what earlier ones
 * established. checkFormatBlock picks the chain by the format tag. The check functions only
 * report; the validate functions also show the problem in a message box and turn it into a yes or
 * no.
 */
#include "mm/format_validation.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <vector>

#include "core/error.h"
#include "gui/kernel/message_box.h"

// The extension is read right behind this structure, so padding at its end would shift every field
// that follows.
static_assert(sizeof(WAVEFORMATEX) == waveFormatBytes, "WAVEFORMATEX is 18 bytes");

namespace {
FormatProblem problem(MmText message, i64 value = 0) {
    FormatProblem p;
    p.message = message;
    p.value = (i32)value;
    return p;
}

const OwnFormatHeader* ownHeader(const WAVEFORMATEX* block) {
    return reinterpret_cast<const OwnFormatHeader*>(block);
}

// Comes first in both chains for this format, because the block size and the layer walk are worked
// out from the track count.
FormatProblem ownChannelProblem(const OwnFormatHeader* h) {
    if (h->nChannels == 0 || h->nChannels > maxTrackCount) return problem(MmText::OwnWrongChannelCount, h->nChannels);
    if (h->nChannels > maxStoredTrackCount) return problem(MmText::OwnTooManyTracks, h->nChannels);
    return {};
}

// Ties cbSize to the track count. ownLayerProblem steps through that many records and relies on
// this having passed.
FormatProblem ownBlockSizeProblem(const OwnFormatHeader* h) {
    if ((u32)h->cbSize + waveFormatBytes != ownFormatBlockBytes(h->nChannels))
        return problem(MmText::OwnWrongBlockSize, h->cbSize);
    return {};
}

// The layers must be a permutation of 0..tracks-1. Visits are marked aside, so the block is only
// read; the records need not be aligned.
FormatProblem ownLayerProblem(const OwnFormatHeader* h) {
    const u8* record = reinterpret_cast<const u8*>(h) + sizeof(OwnFormatHeader);
    std::vector<u8> visited(h->nChannels, 0);
    for (u32 i = 0; i < h->nChannels; ++i, record += sizeof(TrackRecord)) {
        u32 layer;
        memcpy(&layer, record + offsetof(TrackRecord, layer), sizeof layer);
        // As many layers as tracks, all below the count and none repeated, can only be a
        // permutation: 0, 2, 1 passes, while 0, 0, 1 fails at the second record. The range test
        // must come first, as it guards the index.
        if (layer >= h->nChannels || visited[layer]) return problem(MmText::OwnWrongLayers);
        visited[layer] = 1;
    }
    return {};
}

FormatProblem ownEncodingProblem(const OwnFormatHeader* h) {
    if (h->encoding < encodingInt16 || h->encoding > encodingDouble) return problem(MmText::OwnWrongEncoding, h->encoding);
    return {};
}

// A gain that is not a number is refused as well: it would turn every mixed sample into noise.
FormatProblem ownGainProblem(const OwnFormatHeader* h) {
    f64 gain = h->coef;
    // Written as a negation because a NaN fails every comparison; a test for gain < 0 would let it
    // through.
    if (!(gain >= 0.0)) {
        FormatProblem p = problem(MmText::OwnWrongGain);
        p.gain = gain;
        return p;
    }
    return {};
}

// The messages of the size checks of one kind of block.
struct SizeTexts {
    MmText channels, bits, rate, align, byteRate;
};
const SizeTexts pcmTexts = {MmText::PcmWrongChannelCount, MmText::PcmWrongBitsPerSample, MmText::PcmWrongSampleRate,
                            MmText::PcmWrongBlockAlign, MmText::PcmWrongByteRate};
const SizeTexts floatTexts = {MmText::FloatWrongChannelCount, MmText::FloatWrongBitsPerSample,
                              MmText::FloatWrongSampleRate, MmText::FloatWrongBlockAlign, MmText::FloatWrongByteRate};
const SizeTexts ownTexts = {MmText::OwnWrongChannelCount, MmText::OwnWrongBitsPerSample, MmText::OwnWrongSampleRate,
                            MmText::OwnWrongBlockAlign, MmText::OwnWrongByteRate};

// Tracks, bits and rate not 0, block align = whole bytes per sample x tracks, byte rate = block
// align x rate, in that order.
FormatProblem sizesProblem(const WAVEFORMATEX* b, const SizeTexts& t, WideByteRate wide) {
    if (b->nChannels == 0) return problem(t.channels, 0);
    if (b->wBitsPerSample == 0) return problem(t.bits, 0);
    if (b->nSamplesPerSec == 0) return problem(t.rate, 0);
    // Bits are rounded up to whole bytes for each track: 20 bits on two tracks give 3 x 2 = 6.
    const u32 frame = (b->wBitsPerSample + 7u) / 8 * b->nChannels;
    if (b->nBlockAlign != frame) return problem(t.align, b->nBlockAlign);
    const u64 byteRate = (u64)frame * b->nSamplesPerSec;
    // The header field has only 32 bits. A frame of 8192 bytes at 768000 Hz makes 6291456000 bytes
    // a second; wrapped accepts its low 32 bits, 1996488704, while the full comparison can never
    // match such a rate.
    if (b->nAvgBytesPerSec != (wide == WideByteRate::wrapped ? (u32)byteRate : byteRate))
        return problem(t.byteRate, b->nAvgBytesPerSec);
    return {};
}

// The blocks of the ADPCM tags a system codec decodes: a header of headerBytes a track, holding
// headerSamples samples, then 4 bits a sample.
struct AdpcmLayout {
    u16 tag;
    u32 headerBytes, headerSamples;
};
const AdpcmLayout adpcmLayouts[] = {{0x11, 4, 1}, {2, 7, 2}};

// Tracks not 0, the extension holding samples per block, the block holding its headers, and samples
// per block neither 0 nor more than the block holds.
FormatProblem adpcmProblem(const WAVEFORMATEX* b, const AdpcmLayout& l) {
    if (b->nChannels == 0) return problem(MmText::AdpcmWrongChannelCount, 0);
    // The samples per block are the first two bytes of the extension, so it must be known to hold
    // them before they are read.
    if (b->cbSize < 2) return problem(MmText::AdpcmShortExtension, b->cbSize);
    const u32 headers = l.headerBytes * b->nChannels;
    // Also keeps the unsigned subtraction below from wrapping.
    if (b->nBlockAlign < headers) return problem(MmText::AdpcmWrongBlockAlign, b->nBlockAlign);
    u16 samples;
    memcpy(&samples, reinterpret_cast<const u8*>(b) + sizeof(WAVEFORMATEX), sizeof samples);
    // For tag 0x11 with one track and blocks of 256 bytes, (256 - 4) x 8 / 4 + 1 = 505 samples. A
    // smaller count is accepted, as a block need not be full.
    const u32 held = (b->nBlockAlign - headers) * 8 / (4 * b->nChannels) + l.headerSamples;
    if (samples == 0 || samples > held) return problem(MmText::AdpcmWrongSamplesPerBlock, samples);
    return {};
}

// The block align must not be 0, so callers run sizesProblem first. The limit itself is still
// allowed, and so is a size of 0.
FormatProblem dataSizeProblem(u64 dataSize, u64 limit, u32 blockAlign, MmText tooBig, MmText notAligned) {
    if (dataSize > limit) return problem(tooBig);
    if (dataSize % blockAlign) return problem(notAligned);
    return {};
}

FormatProblem pcmProblem(const WAVEFORMATEX* b, u64 dataSize) {
    // More tracks, or 24 or 32-bit samples, are taken when their sizes agree.
    const u32 samples = waveSampleEncoding(b);
    // Only blocks that neither test recognises are held to one or two tracks of 8 or 16 bits.
    if (!samples && !isPcm24(b)) {
        if (b->nChannels < 1 || b->nChannels > 2) return problem(MmText::PcmWrongChannelCount, b->nChannels);
        if (b->wBitsPerSample != 8 && b->wBitsPerSample != 16)
            return problem(MmText::PcmWrongBitsPerSample, b->wBitsPerSample);
    }
    if (b->nSamplesPerSec > maxSampleRate) return problem(MmText::PcmWrongSampleRate, b->nSamplesPerSec);
    if (FormatProblem p = sizesProblem(b, pcmTexts, WideByteRate::wrapped)) return p;
    // Samples of more tracks or 32 bits are taken as they are, a cut last frame too.
    if (samples) return {};
    return dataSizeProblem(dataSize, 0x80000000ull, b->nBlockAlign, MmText::PcmTooBigData, MmText::PcmDataNotAligned);
}

// The order matters: the sizes are checked before the data size is divided by the block align, and
// the block size before the layers are walked.
FormatProblem ownProblem(const WAVEFORMATEX* b, u64 dataSize) {
    const OwnFormatHeader* h = ownHeader(b);
    if (FormatProblem p = ownChannelProblem(h)) return p;
    if (h->wBitsPerSample != 16 && h->wBitsPerSample != 32 && h->wBitsPerSample != 64)
        return problem(MmText::OwnWrongBitsPerSample, h->wBitsPerSample);
    if (h->nSamplesPerSec > maxSampleRate) return problem(MmText::OwnWrongSampleRate, h->nSamplesPerSec);
    if (FormatProblem p = sizesProblem(b, ownTexts, WideByteRate::wrapped)) return p;
    if (FormatProblem p = ownBlockSizeProblem(h)) return p;
    if (FormatProblem p = dataSizeProblem(dataSize, 1000000000000ull, h->nBlockAlign, MmText::OwnTooBigData,
                                          MmText::OwnDataNotAligned))
        return p;
    if (FormatProblem p = ownLayerProblem(h)) return p;
    if (FormatProblem p = ownEncodingProblem(h)) return p;
    return ownGainProblem(h);
}
}  // namespace

FormatProblem checkOwnBlockStructure(const WAVEFORMATEX* block) {
    const OwnFormatHeader* h = ownHeader(block);
    if (FormatProblem p = ownChannelProblem(h)) return p;
    if (FormatProblem p = ownBlockSizeProblem(h)) return p;
    if (FormatProblem p = ownLayerProblem(h)) return p;
    if (FormatProblem p = ownEncodingProblem(h)) return p;
    // Zero is tested here because this chain does not run sizesProblem. Bits, block align, byte
    // rate and data size are not looked at.
    if (h->nSamplesPerSec == 0 || h->nSamplesPerSec > maxSampleRate)
        return problem(MmText::OwnWrongSampleRate, h->nSamplesPerSec);
    return ownGainProblem(h);
}

void formatProblemText(GString& out, const FormatProblem& p) {
    if (!p)
        stringClear(out);
    else if (p.message == MmText::OwnWrongGain)
        stringFormat(out, mmText(p.message), p.gain);
    else
        stringFormat(out, mmText(p.message), p.value);
}

namespace {
// The failure's line, then the file's when one is named.
void showFailure(const char* failure, GWindow* window, const char* fileName) {
    GString text;
    if (fileName)
        errorText(text, failure, nullptr, fileName, 0);
    else
        stringAssignText(text, failure);
    showMessageBox(&mbError, window, text.c_str());
}
}  // namespace

void showFormatProblem(const FormatProblem& p, GWindow* window, const char* fileName) {
    if (!p) return;
    GString text;
    formatProblemText(text, p);
    showFailure(text.c_str(), window, fileName);
}

FormatProblem checkSampleBlockSizes(const WAVEFORMATEX* block, WideByteRate wide) {
    // A null block gets tag 0, matches neither kind and so yields no problem, like a block of any
    // other tag.
    const u32 tag = block ? waveFormatTagOf(block) : 0;
    if (tag == pcmFormatTag) return sizesProblem(block, pcmTexts, wide);
    if (tag == floatFormatTag) return sizesProblem(block, floatTexts, wide);
    return {};
}

// An empty result also covers tags that none of these checks know.
FormatProblem checkCodecBlockSizes(const WAVEFORMATEX* block, WideByteRate wide) {
    if (FormatProblem p = checkSampleBlockSizes(block, wide)) return p;
    for (const AdpcmLayout& layout : adpcmLayouts)
        if (block && block->wFormatTag == layout.tag) return adpcmProblem(block, layout);
    return {};
}

// Compares the tag as stored. A block that only waveFormatTagOf resolves to PCM or float gets the
// size checks alone, and its data size is ignored.
FormatProblem checkFormatBlock(const WAVEFORMATEX* block, u64 dataSize) {
    if (block && block->wFormatTag == pcmFormatTag) return pcmProblem(block, dataSize);
    if (block && block->wFormatTag == ownFormatTag) return ownProblem(block, dataSize);
    return checkSampleBlockSizes(block, WideByteRate::wrapped);
}

bool validateFormatBlock(const WAVEFORMATEX* block, GWindow* window, u64 dataSize, const char* fileName) {
    FormatProblem p = checkFormatBlock(block, dataSize);
    showFormatProblem(p, window, fileName);
    return !p;
}

// Reports one missing part at most, the data before the format and the format before the root.
// When all are found but there is no format block to check, the sound is accepted.
bool validateSoundBlock(const SoundFileParts* parts, GWindow* window, const char* fileName) {
    const char* missing = nullptr;
    if (!parts->dataFound)
        missing = mmText(MmText::SoundDataNotFound);
    else if (!parts->formatFound)
        missing = mmText(MmText::FormatInfoNotFound);
    else if (!parts->rootFound)
        missing = mmText(MmText::RootBlockNotFound);
    if (missing) {
        showFailure(missing, window, fileName);
        return false;
    }
    return parts->format ? validateFormatBlock(parts->format, window, parts->dataSize, fileName) : true;
}
