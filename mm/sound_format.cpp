/*
 * Turns a wave format block into a SoundFormat and back, and mixes a sound's tracks down to 16-bit
 * output. assignFromWaveFormat sorts a block into sample layouts with track records or into
 * compressed data with just the block kept; buildFormatBlock goes the other way, led by flags,
 * encoding and track count. The track flags feed two caches: the selection mask, refreshed by
 * rebuildSelectionMask, and the mix matrix, which that call drops and mixTracks builds again. The
 * matrix has gain and track coefficients folded in, so changing those after a mix takes effect
 * only once it is dropped.
 */
#include "mm/sound_format.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/kernel/message_box.h"
#include "mm/format_validation.h"
#include "mm/mm_texts.h"

// Encodings without a case of their own count as one byte, so a frame size worked out from this is
// not zero as long as there is a track.
u32 bytesPerSampleOf(u32 encoding) {
    switch (encoding) {
    case encodingInt16: return 2;
    case encodingInt32:
    case encodingFloat: return 4;
    case encodingDouble: return 8;
    default: return 1;
    }
}

u32 bitsPerSampleOf(u32 encoding) { return bytesPerSampleOf(encoding) * 8; }

// ---- format block ----

void SoundFormatBlock::allocate(SoundFormatBlock* block, u32 size) {
    // A block is at least the bare header. The buffer grows but does not shrink, so capacity may
    // exceed the current block, whose length is read from cbSize instead.
    size = std::max(size, waveFormatBytes);
    if (size > block->capacity) {
        delete[] block->data;
        block->data = new u8[size];
        block->capacity = size;
    }
    // Clearing the whole block matters when the buffer is reused: fields that buildFormatBlock
    // leaves unset, such as the speaker mask, then read as zero.
    memset(block->data, 0, size);
    block->format()->cbSize = (u16)(size - waveFormatBytes);
}

u32 SoundFormatBlock::blockBytes() const { return data ? format()->cbSize + waveFormatBytes : 0; }

// ---- SoundFormat ----

static void dropKeptBlock(SoundFormat& f) {
    delete[] f.keptBlock;
    f.keptBlock = nullptr;
}

// The length comes from the block itself, header plus cbSize, so the caller must have that many
// readable bytes behind the pointer. The caller owns the returned array.
static u8* copyBlockBytes(const WAVEFORMATEX* block) {
    u32 n = block->cbSize + waveFormatBytes;
    u8* bytes = new u8[n];
    memcpy(bytes, block, n);
    return bytes;
}

// Resets everything that describes samples: any kept block is dropped, and the tracks are replaced
// by default ones, which also frees the order and the mix matrix. Callers that need another gain,
// flag set or kept block must set it after this call.
void SoundFormat::setPlain(u32 channels, u32 rate, u32 newEncoding) {
    dropKeptBlock(*this);
    defined = 1;
    encoding = newEncoding;
    sampleRate = rate;
    bytesPerFrame = bytesPerSampleOf(newEncoding) * channels;
    bytesPerSecond = bytesPerFrame * rate;
    gain = 1.0;
    flags = formatOwn;
    setTrackNames(channels);
}

void SoundFormat::setPcm(u32 channels, u32 rate, u32 newEncoding) {
    setPlain(channels, rate, newEncoding);
    flags = formatPcm;
}

static void copyTracks(TrackRecordArray& to, const TrackRecord* from, u32 n) {
    to.count = 0;
    if (n) memcpy(static_cast<void*>(to.append(n)), from, sizeof(TrackRecord) * n);
}

namespace {
// The subformat of an extensible block: a format tag in the standard name's first word.
const u8 kSubformatSuffix[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const u32 kExtensibleBytes = 22;

// Behind the header lie two bytes of valid bits, four of speaker mask and the 16-byte subformat
// name, 22 in all. The name's first four bytes, at offset 6, are the tag, and the other twelve, at
// offset 10, must match the standard suffix. A block too short or with another suffix gives 0.
u32 extensibleSubformat(const WAVEFORMATEX* block) {
    if (block->cbSize < kExtensibleBytes) return 0;
    const u8* extra = reinterpret_cast<const u8*>(block) + waveFormatBytes;
    if (memcmp(extra + 10, kSubformatSuffix, sizeof kSubformatSuffix) != 0) return 0;
    u32 tag;
    memcpy(&tag, extra + 6, 4);
    return tag;
}
}  // namespace

// Tells which blocks are handled as raw samples with track records. Callers test the result as a
// truth value, so encodingCompressed has to stay zero; it is the answer for whatever does not
// qualify.
u32 waveSampleEncoding(const WAVEFORMATEX* block) {
    if (!block) return encodingCompressed;
    const u32 bits = block->wBitsPerSample, channels = block->nChannels;
    // The frame size must be exactly whole bytes per sample times channels. 32-bit stereo needs 8;
    // 12-bit stereo stored in 4-byte frames fails, since 12 / 8 * 2 is 2.
    if (channels < 1 || channels > maxTrackCount || block->nSamplesPerSec < 1 || block->nSamplesPerSec > maxSampleRate ||
        block->nBlockAlign != bits / 8 * channels)
        return encodingCompressed;
    const bool plainPcm = block->wFormatTag == pcmFormatTag;
    // One or two tracks of 8 or 16 bits are the PCM block's own.
    if (plainPcm && (bits == 8 || (bits == 16 && channels <= 2))) return encodingCompressed;
    // From here an extensible block is judged by its subformat, so extensible 16-bit stereo yields
    // encodingInt16, while the same samples in a plain PCM block were turned away above and end up
    // in setPcm.
    const u32 tag = waveFormatTagOf(block);
    if (tag == floatFormatTag) return bits == 32 ? encodingFloat : bits == 64 ? encodingDouble : encodingCompressed;
    if (tag == pcmFormatTag) return bits == 16 ? encodingInt16 : bits == 32 ? encodingInt32 : encodingCompressed;
    return encodingCompressed;
}

u32 waveFormatTagOf(const WAVEFORMATEX* block) {
    return block->wFormatTag == extensibleFormatTag ? extensibleSubformat(block) : block->wFormatTag;
}

// The unit in which sample data can be cut: a whole frame for raw samples, one byte for anything
// else. A zero nBlockAlign also gives 1, so the result can be used as a divisor.
u32 sampleFrameBytes(const WAVEFORMATEX* block) {
    if (!block || !block->nBlockAlign) return 1;
    const u32 tag = waveFormatTagOf(block);
    return tag == pcmFormatTag || tag == floatFormatTag || tag == ownFormatTag ? block->nBlockAlign : 1;
}

bool isPcm24(const WAVEFORMATEX* b) {
    return b && waveFormatTagOf(b) == pcmFormatTag && b->wBitsPerSample == 24 && b->nChannels >= 1 &&
           b->nChannels <= maxTrackCount && b->nBlockAlign == 3u * b->nChannels;
}

// The tests run from narrow to general and their order counts: the plain PCM case takes whatever
// block with that tag the two tests above it let through. False comes back just for an own block
// with a broken structure, and the format is then unchanged.
bool SoundFormat::assignFromWaveFormat(const WAVEFORMATEX* block, GWindow* owner) {
    if (!block) {
        destroy();
        defined = 0;
        gain = 0.0;
        encoding = sampleRate = bytesPerSecond = 0;
        bytesPerFrame = 1;
        flags = 0;
        return true;
    }
    if (u32 samples = waveSampleEncoding(block)) {
        u8* kept = copyBlockBytes(block);  // before setPlain: the block may be this format's own
        setPlain(block->nChannels, block->nSamplesPerSec, samples);
        // Kept to be written back as it came (its speaker mask and valid bits with it).
        keptBlock = kept;
        flags = formatWave;
        // Heard at the level of 16-bit samples: floats are full at 1.0, 32-bit integers at 2^31.
        gain = samples == encodingInt16 ? 1.0 : samples == encodingInt32 ? 32767.0 / 2147483648.0 : 32767.0;
        return true;
    }
    if (isPcm24(block)) {
        // Tracks of whole frames over the bytes, the block kept as it came.
        u8* kept = copyBlockBytes(block);
        // With encodingCompressed, setPlain counts one byte per track, so both sizes are replaced
        // below. For stereo at 48000 the frame goes from 2 to 6 bytes, giving 288000 bytes per
        // second.
        setPlain(block->nChannels, block->nSamplesPerSec, encodingCompressed);
        keptBlock = kept;
        // Without format flags buildFormatBlock writes the kept block back as it is.
        flags = 0;
        bytesPerFrame = block->nBlockAlign;
        bytesPerSecond = bytesPerFrame * sampleRate;
        return true;
    }
    // Plain PCM such as 16-bit stereo keeps no block; formatPcm is enough for buildFormatBlock to
    // make a new one.
    if (block->wFormatTag == pcmFormatTag) {
        setPcm(block->nChannels, block->nSamplesPerSec, block->wBitsPerSample == 16 ? encodingInt16 : encodingPcm8);
        return true;
    }
    if (block->wFormatTag == ownFormatTag) {
        // The structure is checked before destroy, so a refused block costs the format nothing,
        // and the header and track records are read only after it passed.
        if (FormatProblem p = checkOwnBlockStructure(block)) {
            showFormatProblem(p, owner);
            return false;
        }
        const OwnFormatHeader* h = reinterpret_cast<const OwnFormatHeader*>(block);
        destroy();
        defined = 1;
        flags = formatOwn;
        encoding = h->encoding;
        gain = h->coef;
        sampleRate = h->nSamplesPerSec;
        bytesPerFrame = bytesPerSampleOf(encoding) * h->nChannels;
        bytesPerSecond = sampleRate * bytesPerFrame;
        copyTracks(tracks, reinterpret_cast<const TrackRecord*>(reinterpret_cast<const u8*>(block) + sizeof *h),
                   h->nChannels);
        // The records come with whatever flags were stored. The visited mark is cleared, while the
        // selection is taken over and needs the mask rebuilt from it.
        for (u32 i = 0; i < tracks.count; ++i) tracks[i].flags &= ~trackVisited;
        rebuildSelectionMask();
        return true;
    }
    u8* kept = copyBlockBytes(block);  // before destroy: the block may be this format's own
    destroy();
    keptBlock = kept;
    defined = 1;
    encoding = encodingCompressed;
    sampleRate = block->nSamplesPerSec;
    // Compressed data has no frame size to derive this from, so the block's own average is used.
    // The format has no tracks, and one byte stands as its frame.
    bytesPerSecond = block->nAvgBytesPerSec;
    bytesPerFrame = 1;
    flags = 0;
    gain = 0.0;
    return true;
}

// Output is 16-bit whatever the encoding. A formatPcm sound keeps its channel count; others are
// mixed to two, so six float tracks at 48000 give 4-byte frames and 192000 bytes per second.
void SoundFormat::playbackFormat(WAVEFORMATEX* out) const {
    out->wFormatTag = WAVE_FORMAT_PCM;
    out->nSamplesPerSec = sampleRate;
    out->wBitsPerSample = 16;
    out->cbSize = 0;
    out->nChannels = (flags & formatPcm) ? (u16)tracks.count : 2;
    out->nBlockAlign = (u16)(out->nChannels * 2);
    out->nAvgBytesPerSec = out->nBlockAlign * sampleRate;
}

template <class T>
static T* copyArray(const T* from, u32 n) {
    if (!from) return nullptr;
    T* to = new T[n ? n : 1];
    if (n) memcpy(to, from, sizeof(T) * n);
    return to;
}

// assign begins with destroy, which deletes these pointers, so in an object still being built they
// must be null first.
void SoundFormat::copyConstruct(const SoundFormat& other) {
    mixMatrix = nullptr;
    selectionMask = nullptr;
    trackOrder = nullptr;
    keptBlock = nullptr;
    assign(other);
}

void SoundFormat::assign(const SoundFormat& other) {
    // Assigning to itself would free the arrays before they are copied.
    if (&other == this) return;
    destroy();
    flags = other.flags;
    defined = other.defined;
    encoding = other.encoding;
    sampleRate = other.sampleRate;
    bytesPerSecond = other.bytesPerSecond;
    bytesPerFrame = other.bytesPerFrame;
    gain = other.gain;
    // The mix matrix is not copied; it stays null after destroy, and mixTracks builds one when
    // needed.
    copyTracks(tracks, other.tracks.data, other.tracks.count);
    selectionMask = copyArray(other.selectionMask, other.tracks.count);
    trackOrder = copyArray(other.trackOrder, other.tracks.count);
    if (other.keptBlock) keptBlock = copyBlockBytes(reinterpret_cast<const WAVEFORMATEX*>(other.keptBlock));
}

// Makes the destination hold just the selected tracks, in layer order, with trackOrder giving the
// source index of each. With four tracks on layers 2, 0, 3, 1 and the third unselected, trackOrder
// becomes 1, 3, 0 and the new layers are 0, 1, 2. When nothing is left out or moved, the format is
// copied whole, kept block included; otherwise the kept block stays behind.
void SoundFormat::copyTo(const SoundFormat* source, SoundFormat* destination) {
    if (source == destination) return;
    if (source->isIdentitySelection()) {
        destination->assign(*source);
        u32 n = source->tracks.count;
        delete[] destination->trackOrder;
        destination->trackOrder = new i32[n ? n : 1];
        for (u32 i = 0; i < n; ++i) destination->trackOrder[i] = (i32)i;
        return;
    }
    destination->destroy();
    destination->defined = source->defined;
    destination->encoding = source->encoding;
    destination->sampleRate = source->sampleRate;
    destination->flags = source->flags;
    destination->gain = source->gain;

    // Selected tracks in ascending layer order (ties by index).
    u32 total = source->tracks.count;
    std::vector<u32> order;
    for (u32 i = 0; i < total; ++i)
        if (source->tracks[i].flags & trackSelected) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [source](u32 a, u32 b) { return source->tracks[a].layer < source->tracks[b].layer; });
    u32 n = (u32)order.size();
    destination->trackOrder = new i32[n ? n : 1];
    if (n) destination->tracks.append(n);
    for (u32 k = 0; k < n; ++k) {
        destination->trackOrder[k] = (i32)order[k];
        destination->tracks[k] = source->tracks[order[k]];
        destination->tracks[k].layer = k;
    }
    // The frame shrinks in proportion: three of four 32-bit tracks take 16 * 3 / 4 = 12 bytes. The
    // total cannot be zero here, because a format without tracks counts as an identity selection
    // and returned above.
    destination->bytesPerFrame = (u32)((u64)source->bytesPerFrame * n / total);
    destination->bytesPerSecond = destination->bytesPerFrame * destination->sampleRate;
    destination->rebuildSelectionMask();
}

// Frees the arrays and nulls the pointers, so a second call does no harm. Scalar fields such as
// encoding, gain and flags keep their old values, and callers that reuse the format must set them.
void SoundFormat::destroy() {
    arrayFree(tracks);
    delete[] trackOrder;
    trackOrder = nullptr;
    delete[] selectionMask;
    selectionMask = nullptr;
    delete[] mixMatrix;
    mixMatrix = nullptr;
    dropKeptBlock(*this);
}

// To be called after tracks were added or removed, since frame size, byte rate, mask and mix
// matrix all depend on the count.
void SoundFormat::recomputeSizes() {
    flags |= formatTracksChanged;
    bytesPerFrame = bytesPerSampleOf(encoding) * tracks.count;
    bytesPerSecond = sampleRate * bytesPerFrame;
    rebuildSelectionMask();
}

void SoundFormat::defaultTracks(u32 n) {
    delete[] trackOrder;  // it described the tracks being replaced
    trackOrder = nullptr;
    tracks.count = 0;
    TrackRecord* t = n ? tracks.append(n) : nullptr;
    for (u32 i = 0; i < n; ++i) {
        t[i].color = 0xFFFFFFFF;
        t[i].flags = trackSelected;
        t[i].layer = i;
        // Both coefficients at 1.0 send the track to the left and right output at full level.
        t[i].coef[0] = t[i].coef[1] = 1.0;
    }
    rebuildSelectionMask();
}

static void setTrackText(TrackRecord& t, const char* text) {
    // strncpy does not terminate a text that fills its limit, so the last byte is set by hand and
    // longer names are cut.
    strncpy(t.info, text, sizeof t.info - 1);
    t.info[sizeof t.info - 1] = 0;
}

void SoundFormat::setTrackNames(u32 n) {
    defaultTracks(n);
    if (n == 1) {
        setTrackText(tracks[0], mmText(MmText::TrackMono));
    } else if (n == 2) {
        setTrackText(tracks[0], mmText(MmText::TrackLeft));
        // The first of two tracks is heard on the left only, the second on the right only. A
        // single track keeps both coefficients and is heard on both sides.
        tracks[0].coef[1] = 0.0;
        setTrackText(tracks[1], mmText(MmText::TrackRight));
        tracks[1].coef[0] = 0.0;
    }
}

// Every change of the tracks or their flags comes here; the mix matrix is rebuilt when next needed.
void SoundFormat::rebuildSelectionMask() {
    // The matrix is laid out for the old track count, so keeping it after tracks were added would
    // let the mixer read past its end.
    delete[] mixMatrix;
    mixMatrix = nullptr;
    delete[] selectionMask;
    u32 n = tracks.count;
    selectionMask = new u8[n ? n : 1];
    for (u32 i = 0; i < n; ++i) selectionMask[i] = (tracks[i].flags & trackSelected) ? 1 : 0;
}

// ---- selection ----

void SoundFormat::selectAllTracks() {
    for (u32 i = 0; i < tracks.count; ++i) tracks[i].flags |= trackSelected;
    rebuildSelectionMask();
}

void SoundFormat::selectOnlyTrack(u32 index) {
    for (u32 i = 0; i < tracks.count; ++i) {
        if (i == index)
            tracks[i].flags |= trackSelected;
        else
            tracks[i].flags &= ~trackSelected;
    }
    rebuildSelectionMask();
}

// Tracks that share the layer are selected together; if no track has it, nothing remains selected.
static void selectLayer(SoundFormat& f, u32 layer) {
    for (u32 i = 0; i < f.tracks.count; ++i) {
        if (f.tracks[i].layer == layer)
            f.tracks[i].flags |= trackSelected;
        else
            f.tracks[i].flags &= ~trackSelected;
    }
    f.rebuildSelectionMask();
}

// Steps on from the selected track with the highest index to the layer above it, and from the last
// layer back to 0. With nothing selected it starts at layer 0.
void SoundFormat::selectNextTrack() {
    u32 n = tracks.count;
    u32 target = 0;
    for (u32 i = n; i-- > 0;) {
        if (tracks[i].flags & trackSelected) {
            target = tracks[i].layer + 1;
            if (target >= n) target = 0;
            break;
        }
    }
    selectLayer(*this, target);
}

// The mirror of selectNextTrack, starting from the selected track with the lowest index. The
// target is signed so that going below layer 0 shows as -1 and wraps to the last layer; without
// tracks it stays -1 and nothing is done.
void SoundFormat::selectPreviousTrack() {
    u32 n = tracks.count;
    i64 target = (i64)n - 1;
    for (u32 i = 0; i < n; ++i) {
        if (tracks[i].flags & trackSelected) {
            target = (i64)tracks[i].layer - 1;
            if (target < 0) target = (i64)n - 1;
            break;
        }
    }
    if (target >= 0) selectLayer(*this, (u32)target);
}

// Counts from the mask, not from the flags, so the result is current only after
// rebuildSelectionMask. Without a mask it is 0.
i32 SoundFormat::selectedTrackCount() const {
    i32 count = 0;
    if (selectionMask)
        for (u32 i = 0; i < tracks.count; ++i) count += selectionMask[i] != 0;
    return count;
}

// True also for a format without tracks, which copyTo relies on.
bool SoundFormat::isIdentitySelection() const {
    for (u32 i = 0; i < tracks.count; ++i)
        if (!(tracks[i].flags & trackSelected) || tracks[i].layer != i) return false;
    return true;
}

bool SoundFormat::hasPermutedLayers() const {
    for (u32 i = 0; i < tracks.count; ++i)
        if (tracks[i].layer != i) return true;
    return false;
}

// Two rows of one factor per track, the left output first. Float stereo with default coefficients
// and a gain of 32767 gives 32767, 0 and then 0, 32767. Unselected tracks get 0 and so drop out of
// the sum.
void SoundFormat::buildMixMatrix() {
    delete[] mixMatrix;
    u32 n = tracks.count;
    mixMatrix = new f64[2 * n + 1];
    for (u32 row = 0; row < 2; ++row)
        for (u32 t = 0; t < n; ++t)
            mixMatrix[row * n + t] = (tracks[t].flags & trackSelected) ? tracks[t].coef[row] * gain : 0.0;
}

// ---- stored block ----

bool checkStoredTrackCount(u32 tracks, GWindow* owner) {
    if (tracks <= maxStoredTrackCount) return true;
    showErrorF(owner, mmText(MmText::TooManyTracksToStore), (int)tracks);
    return false;
}

// Leaves the output empty on failure, so blockBytes reports 0 rather than the size of an earlier
// block.
static bool refuseFormatBlock(SoundFormatBlock* out) {
    delete[] out->data;
    out->data = nullptr;
    out->capacity = 0;
    return false;
}

static bool writeKeptBlock(SoundFormatBlock* out, const WAVEFORMATEX* kept) {
    u32 bytes = kept->cbSize + waveFormatBytes;
    SoundFormatBlock::allocate(out, bytes);
    memcpy(out->data, kept, bytes);
    return true;
}

// The cases go from the most faithful to the most general: a block kept for data without format
// flags, a kept sample block that still fits, a new float or extensible block, plain 16-bit PCM,
// and last the own block with its track records. False means a message was shown and the output
// emptied.
bool buildFormatBlock(SoundFormatBlock* out, const SoundFormat* format, GWindow* owner) {
    u32 n = format->tracks.count;
    if (!(format->flags & (formatPcm | formatOwn | formatWave))) {
        if (!format->keptBlock) {
            showMessageBox(&mbError, owner, mmText(MmText::FormatNotStorable));
            return refuseFormatBlock(out);
        }
        return writeKeptBlock(out, reinterpret_cast<const WAVEFORMATEX*>(format->keptBlock));
    }
    if ((format->flags & formatWave) && format->keptBlock) {
        // The file's own block (speaker mask, valid bits) at the sound's rate.
        const WAVEFORMATEX* kept = reinterpret_cast<const WAVEFORMATEX*>(format->keptBlock);
        // The kept block is used only while encoding and track count still agree with it; after a
        // track was removed, a new block is built below. The rate may differ and is patched in:
        // 24-byte frames at 48000 give 1152000 bytes per second.
        if (waveSampleEncoding(kept) == format->encoding && kept->nChannels == n) {
            writeKeptBlock(out, kept);
            WAVEFORMATEX* b = out->format();
            b->nSamplesPerSec = format->sampleRate;
            b->nAvgBytesPerSec = b->nBlockAlign * format->sampleRate;
            return true;
        }
    }
    if ((format->flags & formatWave) && !(format->encoding == encodingInt16 && n <= 2)) {
        // Floats of one or two tracks in a float block, anything else in an extensible one.
        const bool floats = format->encoding == encodingFloat || format->encoding == encodingDouble;
        const bool extensible = !floats || n > 2;
        // allocate also sets cbSize, here 22 for an extensible block and 0 for a plain float one.
        // Six tracks of 32-bit integers become an extensible block with 24-byte frames.
        SoundFormatBlock::allocate(out, waveFormatBytes + (extensible ? kExtensibleBytes : 0));
        WAVEFORMATEX* b = out->format();
        const u32 bits = bitsPerSampleOf(format->encoding);
        b->wFormatTag = extensible ? extensibleFormatTag : floatFormatTag;
        b->nChannels = (u16)n;
        b->nSamplesPerSec = format->sampleRate;
        b->wBitsPerSample = (u16)bits;
        b->nBlockAlign = (u16)(n * bits / 8);
        b->nAvgBytesPerSec = b->nBlockAlign * format->sampleRate;
        if (extensible) {
            u8* extra = out->data + waveFormatBytes;
            const u16 valid = (u16)bits;
            const u32 subformat = floats ? floatFormatTag : pcmFormatTag;
            // The same offsets as in extensibleSubformat. The four bytes between, the speaker
            // mask, stay zero from allocate and so name no positions.
            memcpy(extra, &valid, 2);
            memcpy(extra + 6, &subformat, 4);
            memcpy(extra + 10, kSubformatSuffix, sizeof kSubformatSuffix);
        }
        return true;
    }
    if (format->flags & (formatPcm | formatWave)) {
        SoundFormatBlock::allocate(out, waveFormatBytes);
        WAVEFORMATEX* b = out->format();
        b->wFormatTag = WAVE_FORMAT_PCM;
        b->nChannels = (u16)n;
        b->nSamplesPerSec = format->sampleRate;
        b->wBitsPerSample = 16;
        b->nBlockAlign = (u16)(n * 16 / 8);
        b->nAvgBytesPerSec = b->nBlockAlign * format->sampleRate;
        return true;
    }
    // What is left is formatOwn. The limit is checked before anything is sized from the track
    // count.
    if (!checkStoredTrackCount(n, owner)) return refuseFormatBlock(out);
    SoundFormatBlock::allocate(out, ownFormatBlockBytes(n));
    OwnFormatHeader* h = reinterpret_cast<OwnFormatHeader*>(out->data);
    u32 bits = bitsPerSampleOf(format->encoding);
    h->wFormatTag = ownFormatTag;
    h->nChannels = (u16)n;
    h->nSamplesPerSec = format->sampleRate;
    h->nBlockAlign = (u16)(bits * n / 8);
    h->nAvgBytesPerSec = h->nBlockAlign * format->sampleRate;
    h->wBitsPerSample = (u16)bits;
    h->encoding = format->encoding;
    h->coef = format->gain;
    // The records follow the header directly, where assignFromWaveFormat reads them, so layers,
    // names, coefficients and selection survive a round trip.
    if (n) memcpy(out->data + sizeof *h, format->tracks.data, sizeof(TrackRecord) * n);
    return true;
}

u32 encodingOf(const WAVEFORMATEX* block) {
    if (!block) return encodingCompressed;
    if (block->wFormatTag == ownFormatTag) {
        // The block must reach past the encoding field before that field is read; a shorter one is
        // reported as compressed.
        if ((u32)block->cbSize + waveFormatBytes < offsetof(OwnFormatHeader, encoding) + 4) return encodingCompressed;
        return reinterpret_cast<const OwnFormatHeader*>(block)->encoding;
    }
    if (u32 samples = waveSampleEncoding(block)) return samples;
    if (block->wFormatTag == pcmFormatTag && block->wBitsPerSample == 8) return encodingPcm8;
    // Needed because waveSampleEncoding turns away plain 16-bit blocks of one or two tracks.
    if (block->wFormatTag == pcmFormatTag && block->wBitsPerSample == 16) return encodingInt16;
    return encodingCompressed;
}

// ---- mix-down ----

namespace {
inline f64 sampleValue(const i16* p) { return *p; }
inline f64 sampleValue(const i32* p) { return *p; }
inline f64 sampleValue(const f32* p) { return *p; }
inline f64 sampleValue(const f64* p) { return *p; }

template <class S>
void mixFrames(const f64* matrix, u32 tracks, u16* out, u32 frames, u32 outChannels, const S* in, bool* clipped) {
    u32 rows = std::min(outChannels, 2u);
    bool clip = false;
    for (u32 f = 0; f < frames; ++f, in += tracks) {
        for (u32 c = 0; c < rows; ++c) {
            const f64* row = matrix + c * tracks;
            f64 sum = 0.0;
            for (u32 t = 0; t < tracks; ++t) sum += sampleValue(in + t) * row[t];
            i16 v;
            if (sum > 32767.0) {
                v = 32767;
                clip = true;
            } else if (sum < -32767.0) {
                v = -32767;
                clip = true;
            } else if (sum == sum) {
                v = (i16)(i32)sum;
            } else {
                v = 0;
            }
            *out++ = (u16)v;
        }
        // Channels beyond the two rows of the matrix stay silent.
        for (u32 c = rows; c < outChannels; ++c) *out++ = 0;
    }
    // The flag is raised but not cleared here, so a caller can collect it over several calls and
    // must reset it itself.
    if (clip && clipped) *clipped = true;
}
}  // namespace

void mixTracks(SoundFormat* format, u16* out, u32 outBytes, u32 outChannels, const void* in, bool* clipped) {
    if (!outChannels) return;
    if (!format->mixMatrix) format->buildMixMatrix();
    // Whole frames only: 4099 bytes of stereo are 1024 frames, and the last 3 bytes are left
    // untouched. The input must hold that many frames of all the format's tracks, selected or not.
    u32 frames = outBytes / outChannels / 2;
    u32 n = format->tracks.count;
    const f64* m = format->mixMatrix;
    switch (format->encoding) {
    case encodingInt32: mixFrames(m, n, out, frames, outChannels, static_cast<const i32*>(in), clipped); break;
    case encodingFloat: mixFrames(m, n, out, frames, outChannels, static_cast<const f32*>(in), clipped); break;
    case encodingDouble: mixFrames(m, n, out, frames, outChannels, static_cast<const f64*>(in), clipped); break;
    default: mixFrames(m, n, out, frames, outChannels, static_cast<const i16*>(in), clipped); break;
    }
}

// ---- names ----

bool isOggTag(u32 tag) { return (tag >= 0x674F && tag <= 0x6751) || (tag >= 0x676F && tag <= 0x6771); }

// The return value tells whether the tag is a listed one; an unlisted tag still gets a full text
// starting with its number. Without a block the text is empty and the result false.
bool formatName(GString* out, const WAVEFORMATEX* block, u32 bitsPerSecond) {
    stringClear(*out);
    if (!block) return false;
    bool known = true;
    switch (block->wFormatTag) {
    case 1: stringAssignText(*out, "PCM"); break;
    case floatFormatTag: stringAssignText(*out, "Float"); break;
    case extensibleFormatTag: stringAssignText(*out, extensibleSubformat(block) == floatFormatTag ? "Float" : "PCM"); break;
    case 2: stringAssignText(*out, "ADPCM"); break;
    case 0x50: stringAssignText(*out, "MP2"); break;
    case 0x55: stringAssignText(*out, "MP3"); break;
    case 0x674F: stringAssignText(*out, "Ogg; mode 1"); break;
    case 0x6750: stringAssignText(*out, "Ogg; mode 2"); break;
    case 0x6751: stringAssignText(*out, "Ogg; mode 3"); break;
    case 0x676F: stringAssignText(*out, "Ogg; mode 1+"); break;
    case 0x6770: stringAssignText(*out, "Ogg; mode 2+"); break;
    case 0x6771: stringAssignText(*out, "Ogg; mode 3+"); break;
    case ownFormatTag: {
        u32 e = encodingOf(block);
        stringAssignText(*out, e == encodingFloat || e == encodingDouble ? "Ravo; Float" : "Ravo; Integer");
        break;
    }
    default:
        stringFormat(*out, "Tag %u", (unsigned)block->wFormatTag);
        known = false;
        break;
    }
    stringAppendFormat(*out, mmText(MmText::FormatNameRate), block->nSamplesPerSec / 1000.0);
    // A bit rate given by the caller wins over the block's average. The product is taken in
    // floating point so that large byte rates do not overflow; 176400 bytes per second show as
    // 1411.2. When both are zero the rate is left out.
    const f64 bits = bitsPerSecond ? (f64)bitsPerSecond : (f64)block->nAvgBytesPerSec * 8;
    if (bits > 0) stringAppendFormat(*out, mmText(MmText::FormatNameBitRate), bits / 1000.0);
    if (block->wBitsPerSample > 1) stringAppendFormat(*out, mmText(MmText::FormatNameBits), (int)block->wBitsPerSample);
    if (block->nChannels == 1)
        stringAppend(*out, mmText(MmText::FormatNameMono));
    else if (block->nChannels == 2)
        stringAppend(*out, mmText(MmText::FormatNameStereo));
    else
        stringAppendFormat(*out, mmText(MmText::FormatNameChannels), (int)block->nChannels);
    return known;
}
