/*
 * Finds the samples of a WAVE by stepping from chunk to chunk until the data chunk. A format chunk
 * must come first: it sets the rate, tracks and sample kind from which the data's whole frames and
 * 16-bit size are worked out. Chunk sizes are cut to what the form and the file hold, so a data
 * chunk that claims too much still yields the samples present. The result tells a found stream
 * from the reasons for refusing one.
 */
#include "plugins/darodeza/wave_walk.h"

#include <cstring>

namespace {
const uint16_t extensibleTag = 0xFFFE;
// An extensible format's sub-format after its first four bytes (the tag).
const uint8_t subformatSuffix[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t half(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// The tag of a format chunk's first bytes (n of them); an extensible one names its samples by its
// sub-format, and one the library does not know keeps the extensible tag.
uint16_t formatTag(const uint8_t* w, size_t n) {
    const uint16_t tag = half(w);
    // The length test comes first because only 16 bytes of w are filled when n is below 40.
    if (tag != extensibleTag || n < 40 || half(w + 16) < 22 || memcmp(w + 28, subformatSuffix, 12)) return tag;
    uint32_t sub;
    memcpy(&sub, w + 24, 4);
    return sub <= 0xFFFF ? (uint16_t)sub : tag;
}
}  // namespace

bool seekTo(FILE* f, int64_t position) { return _fseeki64(f, position, SEEK_SET) == 0; }

Walk walkWave(FILE* f, WaveSource* s, CodecProgress progress) {
    uint8_t head[12];
    if (!seekTo(f, 0) || fread(head, 1, 12, f) != 12 || memcmp(head, "RIFF", 4) || memcmp(head + 8, "WAVE", 4))
        return Walk::NotWave;
    if (_fseeki64(f, 0, SEEK_END)) return Walk::Damaged;
    const int64_t fileEnd = _ftelli64(f);
    uint32_t formSize;
    memcpy(&formSize, head + 4, 4);
    // The sum is made in 64 bits, so a form size near 4 GB does not wrap.
    const int64_t end = 8 + (int64_t)formSize < fileEnd ? 8 + (int64_t)formSize : fileEnd;
    bool format = false;
    for (int64_t position = 12; end - position >= 8;) {
        if (progress && progress((uint64_t)position)) return Walk::Stopped;
        uint8_t h[8];
        if (!seekTo(f, position) || fread(h, 1, 8, f) != 8) return Walk::Damaged;
        uint32_t stored;
        memcpy(&stored, h + 4, 4);
        // With end at 1044, a chunk at 36 that claims 4 GB is cut to 1000 bytes.
        const int64_t n = (int64_t)stored < end - position - 8 ? (int64_t)stored : end - position - 8;
        if (!memcmp(h, "fmt ", 4) && n >= 16) {
            uint8_t w[40];
            const size_t want = n >= 40 ? 40 : 16;
            if (fread(w, 1, want, f) != want) return Walk::Damaged;
            CodecStandInStream& stream = s->stream;
            memset(&stream, 0, sizeof stream);
            memcpy(&stream.rate, w + 4, 4);
            stream.channels = half(w + 2);
            s->tag = formatTag(w, want);
            s->bits = half(w + 14);
            s->kind = sampleKindOf(s->tag, s->bits);
            if (stream.channels == 0 || stream.rate == 0) return Walk::NotWave;
            if (s->kind == SampleKind::None) return Walk::Unsupported;
            // Must pass before the data chunk is handled: with at most 32767 tracks of 8 bytes,
            // the frame size there fits 32 bits.
            if (stream.channels > maxTracks || targetByteRate(stream.rate, stream.channels) > 0xFFFFFFFFu)
                return Walk::TooWide;
            snprintf(stream.title, sizeof stream.title, s->tag == 3 ? "%u-bit float" : "%u-bit PCM", s->bits);
            format = true;
        } else if (!memcmp(h, "data", 4)) {
            if (!format) return Walk::NotWave;
            // Whole frames only.
            const uint32_t frame = s->stream.channels * sampleBytes(s->kind);
            // For 16-bit stereo, 1003 bytes are cut to 1000.
            s->inBytes = (uint64_t)(n - n % frame);
            s->targetBytes = s->inBytes / sampleBytes(s->kind) * 2;
            s->dataStart = position + 8;
            // The size can outgrow the source's, as 8-bit samples double. Here stream.bytes stays
            // 0, while targetBytes holds the full size.
            if (s->targetBytes > maxTargetBytes) return Walk::TooLong;
            s->stream.bytes = (uint32_t)s->targetBytes;
            return Walk::Found;
        }
        position += 8 + n;
        // Only a zero byte counts as padding; any other is taken as the start of the next chunk,
        // so files written without padding can still be walked.
        if ((position & 1) && position < end) {
            uint8_t pad = 1;
            if (!seekTo(f, position) || fread(&pad, 1, 1, f) != 1) return Walk::Damaged;
            if (pad == 0) ++position;
        }
    }
    // A form whose chunks end without data.
    return Walk::Damaged;
}
