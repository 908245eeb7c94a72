#pragma once
// Own-format sound files made by the program's writer: of given sample bytes in an encoding, or of
// the 16-bit sample bytes of a WAVE file (made by sox).
#include <string>

#include "core/gfile.h"
#include "mm/ravo_file.h"
#include "mm/sound_format.h"
#include "tests/mm/sound_bytes.h"

inline bool writeOwnSamples(const std::string& samples, u32 tracks, u32 rate, u32 encoding, const std::string& path) {
    SoundFormat format;
    format.setPlain(tracks, rate, encoding);
    SoundFormatBlock block;
    if (samples.empty() || !buildFormatBlock(&block, &format)) return false;
    RavoFormBlock root;
    buildRavoLayout(&root, block.format(), samples.size());
    root.dataBlock()->source.kind = dataSourceMemory;
    root.dataBlock()->source.memory = reinterpret_cast<const u8*>(samples.data());
    GFile out;
    if (!fileOpen(out, path.c_str(), FileMode::Write)) return false;
    const bool written = root.write(nullptr, out, nullptr);
    return fileClose(out) && written;
}

inline bool writeOwnSound(const std::string& wave, u32 tracks, u32 rate, const std::string& path) {
    return writeOwnSamples(fileSamples(wave), tracks, rate, encodingInt16, path);
}
