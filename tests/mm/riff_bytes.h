#pragma once
// Byte-exact RIFF and own sound files for the tests, built in strings.
#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "core/types.h"

inline std::string le32(u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string le64(u64 v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// A chunk with its content; an odd content gets its zero pad byte unless pad is false.
inline std::string chunk(const char* id, const std::string& content, bool pad = true) {
    std::string bytes = std::string(id, 4) + le32((u32)content.size()) + content;
    if (pad && (content.size() & 1)) bytes += '\0';
    return bytes;
}
// A chunk whose size field says declared whatever follows.
inline std::string chunkClaiming(const char* id, u32 declared, const std::string& content) {
    return std::string(id, 4) + le32(declared) + content;
}
inline std::string riffList(const char* id, const char* form, const std::string& children) {
    return std::string(id, 4) + le32((u32)(4 + children.size())) + std::string(form, 4) + children;
}

inline std::string formatBytes(const WAVEFORMATEX& w, u32 n) {
    return std::string(reinterpret_cast<const char*>(&w), n);
}
// A 16-byte PCM "fmt " content.
inline std::string pcmFmt(u16 channels, u32 rate, u16 bits) {
    WAVEFORMATEX w = {};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    w.nBlockAlign = (u16)(channels * bits / 8);
    w.nAvgBytesPerSec = w.nBlockAlign * rate;
    return formatBytes(w, 16);
}

// A WAVE of count 8-bit G.711 samples (tag 7 u-law, 6 A-law) at 8000 Hz: an odd count of two tracks
// ends inside a frame.
inline std::string g711Wave(u16 tag, u16 channels, u32 count) {
    const WAVEFORMATEX w = {tag, channels, 8000, 8000u * channels, channels, 8, 0};
    std::string samples;
    for (u32 i = 0; i < count; ++i) samples += (char)(0x90 + i * 7 % 96);
    return riffList("RIFF", "WAVE", chunk("fmt ", formatBytes(w, 18)) + chunk("data", samples));
}
// The WAVE with its form's size cut to end the form the bytes into its "data" chunk's content: the
// rest of the chunk follows the form.
inline std::string formEndingInsideItsData(std::string wave, u32 bytes) {
    wave.replace(4, 4, le32((u32)wave.find("data") + 8 + bytes - 8));
    return wave;
}

// Stereo sounds cut short, as a decoder to 16-bit samples meets them: u-law and A-law whose data
// ends inside a frame (decoded to whole frames), and an IMA ADPCM form that ends 4 bytes into its
// data, the rest of the chunk after it (decoded to nothing: no codec converts 4 bytes of a block).
struct CutSound {
    const char* name;
    std::string bytes;
    u32 frames;  // of the decoded sound; 0: none
};
inline std::vector<CutSound> cutSounds() {
    const WAVEFORMATEX ima = {0x11, 2, 8000, 8110, 512, 4, 2};
    const std::string fmt = formatBytes(ima, 18) + std::string("\xF9\x01", 2);  // 505 samples a block
    const std::string imaWave =
        riffList("RIFF", "WAVE", chunk("fmt ", fmt) + chunk("data", std::string(1024, '\x11')));
    return {
        {"cut u-law.wav", g711Wave(7, 2, 395), 197},
        {"cut a-law.wav", g711Wave(6, 2, 395), 197},
        {"cut form.wav", formEndingInsideItsData(imaWave, 4), 0},
    };
}

// A WAVE whose "data" chunk claims dataBytes: the first of them head, the rest a hole of the file
// that takes no room on the disk. False when it could not be made.
inline bool writeSparseWave(const std::string& path, const std::string& fmt, u32 dataBytes, const std::string& head) {
    const std::string start = riffList("RIFF", "WAVE", chunk("fmt ", fmt)) + "data" + le32(dataBytes);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string bytes = start + head;
    // The form's size counts the data too.
    bytes.replace(4, 4, le32((u32)start.size() - 8 + dataBytes));
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = (LONGLONG)start.size() + dataBytes;
    const bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size() &&
                    SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

// count 24-bit samples whose low byte is 0, and the 16-bit samples they decode to exactly.
inline void deepSamples(u32 count, std::string& deep, std::string& decoded) {
    for (u32 i = 0; i < count; ++i) {
        const i16 v = (i16)(i * 37 - 20000);
        deep += '\0';
        deep.append(reinterpret_cast<const char*>(&v), 2);
        decoded.append(reinterpret_cast<const char*>(&v), 2);
    }
}

// The own file header.
inline std::string ravoHeader(u64 formatSize, u64 dataSize, u32 headerSize = 32) {
    return std::string("RAVO", 4) + le32(0) + le32(headerSize) + le32(0) + le64(formatSize) + le64(dataSize);
}

// A file of tests/mm/fixtures, reached through the drive that maps the Unix root.
inline std::string fixturePath(const char* name) {
    std::string source = __FILE__;
    return "Z:" + source.substr(0, source.find_last_of("/\\")) + "/fixtures/" + name;
}

// The samples of the fixture WAVE files: ramps that wrap, so that every bit pattern matters.
inline i16 rampSample(u32 frame, u32 channel) {
    return channel == 0 ? (i16)(u16)((frame * 377) % 65536 - 32768) : (i16)(u16)(32767 - (frame * 1013) % 65536);
}
inline float rampFloat(u32 frame, u32 channel) {
    return channel == 0 ? (float)((i32)(frame % 200) - 100) / 256.0f : (float)((i32)(frame % 77) - 38) / 512.0f;
}
