// The program's own codec library: it parses and decodes a small stream file of its own (16-bit
// PCM streams, see mm/codec_interface.h) and WAVE files of 8-, 16-, 24- and 32-bit PCM and 32- and
// 64-bit float samples, plain or extensible, of any rate and track count that a 16-bit PCM WAVE
// holds (up to 32767 tracks and 4 GB a second), and writes 16-bit PCM WAVE files of up to 4 GB.
// What the tests' build of it may force is in forced_outcome.h.
#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mm/codec_interface.h"
#include "plugins/darodeza/forced_outcome.h"
#include "plugins/darodeza/samples16.h"
#include "plugins/darodeza/wave_walk.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {
const uint32_t maxStreams = 16;
const uint32_t progressStep = 65536;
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

// The stream a conversion decodes: its 16-bit form (bytes: of whole frames) and where its samples lie.
struct Source {
    CodecStandInStream stream = {};
    SampleKind kind = SampleKind::Pcm16;
    int64_t dataStart = 0;
    uint64_t inBytes = 0;
    uint64_t targetBytes = 0;  // of its 16-bit form
    // Where the progress counts from: a WAVE's data, or 0 (the bytes of a stand-in stream).
    int64_t progressFrom = 0;
};

// The failure's text in message (unless it is null); 1.
int32_t failWith(char* message, const char* format, ...) {
    if (message) {
        va_list args;
        va_start(args, format);
        vsnprintf(message, codecMessageBytes, format, args);
        va_end(args);
    }
    return 1;
}

// The failure of a source too wide for the target.
int32_t failTooWide(const CodecStandInStream& s, char* message) {
    if (s.channels > maxTracks)
        return failWith(message, "The file has %u tracks; the library writes WAVE files of at most %u tracks",
                        s.channels, maxTracks);
    return failWith(message,
                    "The file's %u tracks at %u Hz take more than 4 GB a second as 16-bit samples; the library "
                    "writes WAVE files of at most 4 GB a second",
                    s.channels, s.rate);
}

// What the library reads.
const char* const reads =
    "8-, 16-, 24- and 32-bit PCM and 32- and 64-bit floating-point WAVE files and its own stream files";

// The failure of a WAVE walk that found no stream.
int32_t failWalk(Walk walk, const WaveSource& wave, char* message) {
    if (walk == Walk::Stopped) return 2;
    if (walk == Walk::TooWide) return failTooWide(wave.stream, message);
    if (walk == Walk::Damaged) return failWith(message, "A chunk of the file is damaged");
    if (walk == Walk::NotWave) return failWith(message, "The library reads only %s", reads);
    if (wave.tag == 1)
        return failWith(message, "The file holds %u-bit PCM samples; the library reads only %s", wave.bits, reads);
    if (wave.tag == 3)
        return failWith(message, "The file holds %u-bit floating-point samples; the library reads only %s",
                        wave.bits, reads);
    return failWith(message, "The file holds compressed samples (format %u); the library reads only %s", wave.tag,
                    reads);
}

// The first stream of a stand-in file or the stream of a WAVE, found in the file from: 0, or the
// conversion's result. A stream whose 16-bit form a target cannot hold fails.
int32_t findSource(FILE* in, const char* from, CodecProgress progress, Source* source, char* message) {
    CodecStandInStream streams[maxStreams];
    if (uint32_t n = readHeaders(in, streams)) {
        CodecStandInStream& s = streams[0];
        if (targetByteRate(s.rate, s.channels) > 0xFFFFFFFFu) return failTooWide(s, message);
        source->stream = s;
        source->dataStart = (int64_t)(sizeof(StandInHeader) + n * sizeof(CodecStandInStream));
        if (_fseeki64(in, 0, SEEK_END)) return failWith(message, "%s could not be read: %s", from, strerror(errno));
        const int64_t held = _ftelli64(in) - source->dataStart;
        if ((int64_t)s.bytes > held)
            return failWith(message, "The stream in %s claims %u bytes of samples; the file holds only %lld", from,
                            s.bytes, (long long)held);
        // Whole frames only.
        source->inBytes = source->targetBytes = source->stream.bytes = s.bytes - s.bytes % (s.channels * 2);
    } else {
        WaveSource wave;
        const Walk walk = walkWave(in, &wave, progress);
        if (walk != Walk::Found && walk != Walk::TooLong) return failWalk(walk, wave, message);
        source->stream = wave.stream;
        source->kind = wave.kind;
        source->dataStart = source->progressFrom = wave.dataStart;
        source->inBytes = wave.inBytes;
        source->targetBytes = wave.targetBytes;
    }
    if (source->targetBytes > maxTargetBytes)
        return failWith(message, "The sound of %s takes more than 4 GB as 16-bit samples; the library writes WAVE "
                                 "files of at most 4 GB", from);
    return 0;
}

void putWord(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void putHalf(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Free bytes on the volume of the file at path; -1 when it cannot be told.
int64_t roomBeside(const char* path) {
    char folder[MAX_PATH];
    const char* slash = nullptr;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') slash = c;
    const size_t n = slash ? (size_t)(slash - path + 1) : 0;
    if (n >= sizeof folder) return -1;
    memcpy(folder, path, n);
    folder[n] = 0;
    ULARGE_INTEGER available;
    return GetDiskFreeSpaceExA(n ? folder : nullptr, &available, nullptr, nullptr) ? (int64_t)available.QuadPart : -1;
}

// The file written, unbuffered so that a failure is the write's own, on a disk that takes room bytes.
struct Target {
    Target(FILE* file, const char* path, uint64_t room) : file(file), path(path), room(room) {
        setvbuf(file, nullptr, _IONBF, 0);
    }
    // False, errno telling why, unless all n bytes were written.
    bool put(const void* data, size_t n) {
        const size_t fits = n < room ? n : (size_t)room;
        room -= fits;
        errno = 0;
        SetLastError(0);
        if (fwrite(data, 1, fits, file) != fits) {
            errno = cause(fits);
            return false;
        }
        if (fits == n) return true;
        errno = ENOSPC;
        return false;
    }
    // Why a write of n bytes failed. A write cut short by a full disk may leave no last error, and
    // the runtime then says "invalid argument": the room left on the volume tells.
    int cause(size_t n) const {
        const DWORD lastError = GetLastError();
        const int e = errno;
        if (lastError == ERROR_DISK_FULL || lastError == ERROR_HANDLE_DISK_FULL || e == ENOSPC) return ENOSPC;
        if (lastError == 0) {
            const int64_t available = roomBeside(path);
            if (available >= 0 && (uint64_t)available < n) return ENOSPC;
        }
        return e ? e : EIO;
    }
    FILE* file;
    const char* path;
    uint64_t room;
};

// The header of the stream's 16-bit form, whose size fits.
bool writeWaveHeader(Target& out, const CodecStandInStream& s) {
    uint8_t h[waveHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    putWord(h + 4, waveHeaderBytes - 8 + s.bytes);
    putHalf(h + 22, s.channels);
    putWord(h + 24, s.rate);
    putWord(h + 28, (uint32_t)targetByteRate(s.rate, s.channels));
    putHalf(h + 32, s.channels * 2);
    h[34] = 16;
    memcpy(h + 36, "data", 4);
    putWord(h + 40, s.bytes);
    return out.put(h, sizeof h);
}

// Decodes the source's samples from in into a 16-bit PCM WAVE at to, telling the progress callback
// every 64 KiB: 0, or the conversion's result. A failed target is removed.
int32_t writeTarget(FILE* in, const char* from, const char* to, const Source& source, CodecProgress progress,
                    uint64_t diskRoom, char* message) {
    if (!seekTo(in, source.dataStart)) return failWith(message, "%s could not be read: %s", from, strerror(errno));
    FILE* file = fopen(to, "wb");
    if (!file) return failWith(message, "The file %s could not be made: %s", to, strerror(errno));
    Target out(file, to, diskRoom);
    static uint8_t buffer[progressStep];
    static int16_t samples[progressStep];
    const uint32_t bytes = sampleBytes(source.kind);
    const uint32_t step = progressStep - progressStep % bytes;
    int32_t result = 0;
    bool written = writeWaveHeader(out, source.stream);
    int cause = written ? 0 : errno;
    for (uint64_t done = 0; written && done < source.inBytes;) {
        const uint32_t want = source.inBytes - done < step ? (uint32_t)(source.inBytes - done) : step;
        if (fread(buffer, 1, want, in) != want) {
            result = failWith(message, "%s could not be read: %s", from,
                              feof(in) ? "it ends before its samples" : strerror(errno));
            break;
        }
        decodeSamples(source.kind, buffer, want / bytes, samples);
        written = out.put(samples, want / bytes * 2);
        if (!written) cause = errno;
        done += want;
        if (written && progress && progress((uint64_t)source.progressFrom + done)) result = 2;
        if (result) break;
    }
    if (fclose(file) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written && !result)
        result = failWith(message, "The sound of %s could not be written to %s: %s", from, to, strerror(cause));
    if (result) DeleteFileA(to);
    return result;
}

// Converts the first stream of from into a 16-bit PCM WAVE at to; message is null when the text is
// forced.
int32_t convert(const char* from, const char* to, CodecProgress progress, uint64_t diskRoom, char* message) {
    FILE* in = fopen(from, "rb");
    if (!in) return failWith(message, "%s could not be opened: %s", from, strerror(errno));
    Source source;
    int32_t result = findSource(in, from, progress, &source, message);
    if (result == 0) result = writeTarget(in, from, to, source, progress, diskRoom, message);
    fclose(in);
    return result;
}
}  // namespace

EXPORT void __cdecl ffmpeg_init() {}

EXPORT int32_t __cdecl ffmpeg_parseFile(const char* fileName, const CodecStreamEntry** entries) {
    *entries = parsed;
    FILE* f = fileName ? fopen(fileName, "rb") : nullptr;
    if (!f) return 0;
    CodecStandInStream streams[maxStreams];
    // The bits of a sample of each stream.
    uint32_t bits = 16;
    uint32_t n = readHeaders(f, streams);
    WaveSource wave;
    // A stream too long for a target is listed: its conversion says why it fails.
    const Walk walk = n ? Walk::NotWave : walkWave(f, &wave);
    if (walk == Walk::Found || walk == Walk::TooLong) {
        n = 1;
        streams[0] = wave.stream;
        bits = wave.bits;
    }
    fclose(f);
    memset(parsed, 0, sizeof parsed);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t* w = parsed[i].words;
        w[2] = i + 1;
        char* text = reinterpret_cast<char*>(w + 3);
        memcpy(text, streams[i].title, sizeof streams[i].title);
        text[sizeof streams[i].title - 1] = 0;
        w[28] = streams[i].rate;
        const uint64_t perSecond = (uint64_t)streams[i].rate * streams[i].channels * bits;
        w[29] = perSecond > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)perSecond;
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

// Decodes the first stream of a stand-in file (or a WAVE's) into a 16-bit PCM WAVE file, telling the
// progress callback every 64 KiB and at every chunk of a WAVE; its stop ends the conversion with 2.
// A failure leaves no target and, with 1, a text that names the source or target and the cause.
EXPORT int32_t __cdecl ffmpeg_convert(const CodecSourceDescriptor* source, const CodecTargetDescriptor* target,
                                      char* message) {
    CodecProgress progress = reinterpret_cast<const CodecProgress*>(target)[-1];
    const ForcedOutcome forced = forcedOutcome();
    if (forced.hasText) {
        if (strcmp(forced.text, "*") == 0) memset(message, 'x', codecMessageBytes);
        else snprintf(message, codecMessageBytes, "%s", forced.text);
    }
    const int32_t result =
        convert(source->fileName, target->fileName, progress, forced.diskRoom, forced.hasText ? nullptr : message);
    return forced.result >= 0 ? forced.result : result;
}
