#pragma once
// The sample bytes of a sound file or store as the program reads them, one 16-bit sample of them,
// and 16-bit samples widened to an own encoding.
#include <cstring>
#include <string>

#include "mm/sound_file.h"
#include "mm/sound_store.h"
#include "tests/support/test_support.h"

inline std::string storeSamples(SoundStore& store, ErrorHandler* handler = nullptr) {
    std::string bytes(store.length, '\0');
    store.lock(handler);
    store.readRange(store.findSegment(store.dataOffset), store.length, reinterpret_cast<u8*>(&bytes[0]));
    store.unlock();
    return bytes;
}

// "" when the file cannot be opened.
inline std::string fileSamples(const std::string& path) {
    SoundFormat format;
    SoundStore store;
    RecordingHandler handler;
    if (!openSoundFile(path.c_str(), &format, &store, &handler, nullptr)) return "";
    return storeSamples(store, &handler);
}

inline i16 sampleAt(const std::string& bytes, size_t i) {
    i16 v;
    std::memcpy(&v, bytes.data() + i * 2, 2);
    return v;
}

// 16-bit samples as samples of an own encoding, on the same scale.
inline std::string widened(const std::string& samples, u32 encoding) {
    std::string out;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        const i16 v = sampleAt(samples, i / 2);
        const i32 i32v = v;
        const f32 f = v;
        const f64 d = v;
        if (encoding == encodingInt16) out.append(reinterpret_cast<const char*>(&v), 2);
        if (encoding == encodingInt32) out.append(reinterpret_cast<const char*>(&i32v), 4);
        if (encoding == encodingFloat) out.append(reinterpret_cast<const char*>(&f), 4);
        if (encoding == encodingDouble) out.append(reinterpret_cast<const char*>(&d), 8);
    }
    return out;
}
