// The program's own codec library: it parses and decodes a small stream file of its own (16-bit
// PCM streams, see mm/codec_interface.h) and 8- and 16-bit PCM WAVE files of any rate and track
// count that a 16-bit PCM WAVE holds (up to 32767 tracks and 4 GB a second), and writes 16-bit PCM
// WAVE files. For tests the result of
// a conversion and its message may be forced through DARODEZA_RESULT and DARODEZA_MESSAGE.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mm/codec_interface.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {
const uint32_t maxStreams = 16;
const uint32_t progressStep = 65536;
// A 16-bit frame of the target fills a 16-bit block size.
const uint32_t maxTracks = 32767;
CodecStreamEntry parsed[maxStreams];

struct StandInHeader {
    uint32_t magic;
    uint32_t count;
};

// The stream headers of a stand-in file; 0 when it is none.
uint32_t readHeaders(FILE* f, CodecStandInStream* streams) {
    StandInHeader head;
    if (fread(&head, sizeof head, 1, f) != 1 || head.magic != codecStandInMagic || head.count == 0 ||
        head.count > maxStreams)
        return 0;
    if (fread(streams, sizeof *streams, head.count, f) != head.count) return 0;
    for (uint32_t i = 0; i < head.count; ++i)
        if (streams[i].channels == 0 || streams[i].channels > 8 || streams[i].rate == 0) return 0;
    return head.count;
}

uint16_t half(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

bool seekTo(FILE* f, int64_t position) { return _fseeki64(f, position, SEEK_SET) == 0; }

// Why a walk of the chunks ended: a stream found, not a WAVE, a damaged chunk, a stop, a WAVE of
// samples the library cannot read, or one of more tracks or bytes a second than its target holds.
enum class Walk { Found, NotWave, Damaged, Stopped, Unsupported, TooWide };

// What a WAVE's format chunk says: its tag (the sub-format's of an extensible one) and sample bits.
struct WaveKind {
    uint16_t tag = 0;
    uint16_t bits = 0;
};

// The 16-bit target's bytes a second.
uint64_t targetByteRate(const CodecStandInStream& s) { return (uint64_t)s.rate * s.channels * 2; }

// The text of a source too wide for the target, in message.
void describeTooWide(const CodecStandInStream& s, char* message) {
    if (s.channels > maxTracks)
        snprintf(message, codecMessageBytes, "The file has %u tracks; the library writes WAVE files of at most %u tracks",
                 s.channels, maxTracks);
    else
        snprintf(message, codecMessageBytes,
                 "The file's %u tracks at %u Hz take more than 4 GB a second as 16-bit samples; the library writes "
                 "WAVE files of at most 4 GB a second",
                 s.channels, s.rate);
}

// The text of an unsupported source, in message.
void describeUnsupported(const WaveKind& kind, char* message) {
    char what[64];
    if (kind.tag == 1) snprintf(what, sizeof what, "%u-bit PCM samples", kind.bits);
    else if (kind.tag == 3) snprintf(what, sizeof what, "%u-bit floating-point samples", kind.bits);
    else snprintf(what, sizeof what, "compressed samples (format %u)", kind.tag);
    snprintf(message, codecMessageBytes,
             "The file holds %s; the library reads only 8- and 16-bit PCM WAVE files and its own stream files",
             what);
}

// An 8- or 16-bit PCM WAVE as one stream (bytes: of its 16-bit form); the file is left at its data,
// of which inBytes are read. Chunks are walked as the program does: 64-bit positions, each chunk
// cut to the form, a pad byte skipped only when it is zero, every step forward. The progress
// callback, when given, hears the position at every chunk; its stop ends the walk.
Walk readPcmWave(FILE* f, CodecStandInStream* s, uint32_t* inBytes, WaveKind* kind,
                 CodecProgress progress = nullptr) {
    uint8_t head[12];
    if (!seekTo(f, 0) || fread(head, 1, 12, f) != 12 || memcmp(head, "RIFF", 4) || memcmp(head + 8, "WAVE", 4))
        return Walk::NotWave;
    if (_fseeki64(f, 0, SEEK_END)) return Walk::Damaged;
    const int64_t fileEnd = _ftelli64(f);
    uint32_t formSize;
    memcpy(&formSize, head + 4, 4);
    const int64_t end = 8 + (int64_t)formSize < fileEnd ? 8 + (int64_t)formSize : fileEnd;
    bool format = false;
    for (int64_t position = 12; end - position >= 8;) {
        if (progress && progress((uint64_t)position)) return Walk::Stopped;
        uint8_t h[8];
        if (!seekTo(f, position) || fread(h, 1, 8, f) != 8) return Walk::Damaged;
        uint32_t stored;
        memcpy(&stored, h + 4, 4);
        const int64_t n = (int64_t)stored < end - position - 8 ? (int64_t)stored : end - position - 8;
        if (!memcmp(h, "fmt ", 4) && n >= 16) {
            uint8_t w[40];
            const size_t want = n >= 40 ? 40 : 16;
            if (fread(w, 1, want, f) != want) return Walk::Damaged;
            memset(s, 0, sizeof *s);
            memcpy(&s->rate, w + 4, 4);
            s->channels = half(w + 2);
            kind->tag = half(w);
            kind->bits = half(w + 14);
            // An extensible format names its samples by the first two bytes of its sub-format.
            if (kind->tag == 0xFFFE && want == 40) kind->tag = half(w + 24);
            if (s->channels == 0 || s->rate == 0) return Walk::NotWave;
            if (kind->tag != 1 || (kind->bits != 8 && kind->bits != 16))
                return Walk::Unsupported;
            if (s->channels > maxTracks || targetByteRate(*s) > 0xFFFFFFFFu) return Walk::TooWide;
            snprintf(s->title, sizeof s->title, "%u-bit PCM", kind->bits);
            format = true;
        } else if (!memcmp(h, "data", 4)) {
            if (!format || n > 0x7FFFFFFF) return Walk::NotWave;
            // Whole frames only.
            const uint32_t frame = s->channels * kind->bits / 8;
            *inBytes = (uint32_t)(n - n % frame);
            s->bytes = kind->bits == 8 ? *inBytes * 2 : *inBytes;
            return Walk::Found;
        }
        position += 8 + n;
        if ((position & 1) && position < end) {
            uint8_t pad = 1;
            if (!seekTo(f, position) || fread(&pad, 1, 1, f) != 1) return Walk::Damaged;
            if (pad == 0) ++position;
        }
    }
    // A form whose chunks end without data.
    return Walk::Damaged;
}

void putWord(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void putHalf(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

bool writeWaveHeader(FILE* out, const CodecStandInStream& s, uint32_t bytes) {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    putWord(h + 4, 36 + bytes);
    putHalf(h + 22, s.channels);
    putWord(h + 24, s.rate);
    putWord(h + 28, (uint32_t)targetByteRate(s));
    putHalf(h + 32, s.channels * 2);
    h[34] = 16;
    memcpy(h + 36, "data", 4);
    putWord(h + 40, bytes);
    return fwrite(h, sizeof h, 1, out) == 1;
}

// A variable of the process's environment; false when it is not set.
bool environment(const char* name, char* out, DWORD size) {
    DWORD n = GetEnvironmentVariableA(name, out, size);
    return n > 0 && n < size;
}

// The forced result, or -1.
int forcedResult() {
    char text[16];
    return environment("DARODEZA_RESULT", text, sizeof text) ? atoi(text) : -1;
}
}  // namespace

EXPORT void __cdecl ffmpeg_init() {}

EXPORT int32_t __cdecl ffmpeg_parseFile(const char* fileName, const CodecStreamEntry** entries) {
    *entries = parsed;
    FILE* f = fileName ? fopen(fileName, "rb") : nullptr;
    if (!f) return 0;
    CodecStandInStream streams[maxStreams];
    uint32_t n = readHeaders(f, streams);
    uint32_t inBytes = 0;
    WaveKind kind;
    if (!n && readPcmWave(f, streams, &inBytes, &kind) == Walk::Found) n = 1;
    fclose(f);
    memset(parsed, 0, sizeof parsed);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t* w = parsed[i].words;
        w[2] = i + 1;
        char* text = reinterpret_cast<char*>(w + 3);
        memcpy(text, streams[i].title, sizeof streams[i].title);
        text[sizeof streams[i].title - 1] = 0;
        w[28] = streams[i].rate;
        const uint64_t bits = targetByteRate(streams[i]) * 8;
        w[29] = bits > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)bits;
        w[30] = streams[i].channels;
    }
    return (int32_t)n;
}

EXPORT int32_t __cdecl ffmpeg_findBestConversion(void*, int32_t, void*) { return 0; }

EXPORT bool __cdecl ffmpeg_enumerateDecoders(uint32_t* cursor, const char*, CodecDecoderEntry* out) {
    static const CodecDecoderEntry decoders[] = {
        {"dzs", "Stand-in stream", "dzs stream", 1},
        {"raw", "Raw bytes", "raw", 0},
    };
    if (*cursor >= sizeof decoders / sizeof decoders[0]) return false;
    *out = decoders[(*cursor)++];
    return true;
}

EXPORT bool __cdecl ffmpeg_enumerateEncoders(uint32_t* cursor, CodecEncoderEntry* out) {
    if (*cursor >= 1) return false;
    *out = {CodecFamilyPcm, "wav", "PCM WAVE 16-bit"};
    ++*cursor;
    return true;
}

// Decodes the first stream of a stand-in file (or an 8- or 16-bit PCM WAVE) into a 16-bit PCM WAVE
// file, telling the progress callback every 64 KiB and at every chunk of a WAVE; its stop ends the
// conversion with 2.
EXPORT int32_t __cdecl ffmpeg_convert(const CodecSourceDescriptor* source, const CodecTargetDescriptor* target,
                                      char* message) {
    CodecProgress progress = reinterpret_cast<const CodecProgress*>(target)[-1];
    int forced = forcedResult();
    char text[256];
    const bool forcedText = environment("DARODEZA_MESSAGE", text, sizeof text);
    if (forcedText) {
        // "*" fills the whole buffer without an end.
        if (strcmp(text, "*") == 0) memset(message, 'x', codecMessageBytes);
        else snprintf(message, codecMessageBytes, "%s", text);
    }
    FILE* in = fopen(source->fileName, "rb");
    if (!in) return forced >= 0 ? forced : 1;
    CodecStandInStream streams[maxStreams];
    uint32_t n = readHeaders(in, streams);
    // Bytes of WAVE samples to read; 0 for a stand-in stream, copied as it is.
    uint32_t waveBytes = 0;
    WaveKind kind;
    int64_t dataStart = 0;
    Walk walk = Walk::NotWave;
    if (!n) {
        walk = readPcmWave(in, streams, &waveBytes, &kind, progress);
        if (walk == Walk::Found) {
            n = 1;
            dataStart = _ftelli64(in);
        }
    }
    FILE* out = n ? fopen(target->fileName, "wb") : nullptr;
    if (!out) {
        fclose(in);
        if (walk == Walk::Stopped) return forced >= 0 ? forced : 2;
        if (!n && !forcedText) {
            if (walk == Walk::Unsupported) describeUnsupported(kind, message);
            else if (walk == Walk::TooWide) describeTooWide(streams[0], message);
            else
                snprintf(message, codecMessageBytes,
                         walk == Walk::Damaged ? "A chunk of the file is damaged"
                                               : "The library reads only its own stream files and 8- and 16-bit PCM "
                                                 "WAVE files");
        }
        return forced >= 0 ? forced : 1;
    }
    int32_t result = writeWaveHeader(out, streams[0], streams[0].bytes) ? 0 : 1;
    static char buffer[progressStep];
    static uint8_t wide[progressStep * 2];
    const bool widen = walk == Walk::Found && kind.bits == 8;
    const uint32_t total = walk == Walk::Found ? waveBytes : streams[0].bytes;
    uint32_t done = 0;
    while (result == 0 && done < total) {
        uint32_t want = total - done < progressStep ? total - done : progressStep;
        size_t got = fread(buffer, 1, want, in);
        size_t written = 0;
        if (widen) {
            for (size_t i = 0; i < got; ++i) {
                wide[2 * i] = 0;
                wide[2 * i + 1] = (uint8_t)((uint8_t)buffer[i] ^ 0x80);
            }
            written = fwrite(wide, 2, got, out);
        } else
            written = fwrite(buffer, 1, got, out);
        if (got == 0 || written != got) result = 1;
        done += (uint32_t)got;
        if (progress && progress((uint64_t)dataStart + done)) result = 2;
    }
    fclose(in);
    fclose(out);
    if (result != 0) DeleteFileA(target->fileName);
    return forced >= 0 ? forced : result;
}
