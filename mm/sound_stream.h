#pragma once
// A sound stream of a file: where its data lie, its format and, from the file analyzer's walk of a
// file's blocks, the blocks it is made of.
#include <windows.h>
#include <mmreg.h>

#include "core/block_base.h"
#include "core/gstring.h"

// Where a sound's data lies in a file.
struct SoundStreamInfo {
    const char* fileName = nullptr;
    const WAVEFORMATEX* format = nullptr;
    u64 dataOffset = 0;       // file position of the first data byte
    u64 dataSize = 0;
    u32 oggHeaderLength = 0;  // Ogg formats: bytes of header pages at the start of the data
    // Filled by the file analyzer's stream walk: the title ("INAM" texts or the codec library's),
    // the blocks of the data, the format and the stream's top level (each with its index in its
    // parent) and the WAVE form's "mif " chunk (null when none). The blocks are the tree's.
    GString title;
    BlockBase* dataBlock = nullptr;
    u32 dataIndex = 0;
    BlockBase* formatBlock = nullptr;
    u32 formatIndex = 0;
    BlockBase* topBlock = nullptr;
    u32 topIndex = 0;
    BlockBase* instrumentBlock = nullptr;
};
