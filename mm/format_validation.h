#pragma once
// Checks of a sound's format block and data size before a sound read from a file is accepted. Each
// failure is shown in one line in an error box over the given window.
#include "mm/mm_texts.h"
#include "mm/sound_format.h"

// What reading a sound file found.
struct SoundFileParts {
    u64 dataSize;
    WAVEFORMATEX* format;  // may be null
    u32 dataFound;
    u32 formatFound;
    u32 rootFound;
};

// Checks a PCM or own block against the size of its sample data; other tags pass unchecked. The
// file's name, when given, is said in the box below the failure.
bool validateFormatBlock(const WAVEFORMATEX* block, GWindow* window, u64 dataSize, const char* fileName = nullptr);
// Checks that a sound's data, format and root block were found, then its format block.
bool validateSoundBlock(const SoundFileParts* parts, GWindow* window, const char* fileName = nullptr);

// The first failed check of a block: its message (MmText::Count when every check passed) and the
// value the message shows.
struct FormatProblem {
    MmText message = MmText::Count;
    i32 value = 0;
    f64 gain = 0.0;

    explicit operator bool() const { return message != MmText::Count; }
};
// The structural checks of an own block that every reader applies: track count, block size,
// layers, encoding, rate and gain. Sizes and data are not looked at.
FormatProblem checkOwnBlockStructure(const WAVEFORMATEX* block);
// The first failed check of validateFormatBlock, without showing it. Blocks of float samples, and
// extensible blocks of PCM or float samples, are checked as checkSampleBlockSizes does.
FormatProblem checkFormatBlock(const WAVEFORMATEX* block, u64 dataSize);

// How a byte rate that does not fit its 32 bits is taken: wrapped, as the program writes the blocks
// of very wide sounds, or refused (a system converter computes with the field as it stands).
enum class WideByteRate { wrapped, refused };
// The sizes of a block of PCM or float samples, plain or extensible, of any track count and sample
// width: tracks, bits and rate not 0, block align = whole bytes per sample x tracks, byte rate =
// block align x rate. Other blocks pass; the data size is not looked at.
FormatProblem checkSampleBlockSizes(const WAVEFORMATEX* block, WideByteRate wide);
// The sizes a system codec computes its buffers from, checked before any call into one: those of
// checkSampleBlockSizes, and of IMA (tag 0x11) and tag-2 ADPCM blocks: tracks, block align and samples
// per block not 0, an extension that holds samples per block, and no more samples per block than the
// block holds. Other blocks pass.
FormatProblem checkCodecBlockSizes(const WAVEFORMATEX* block, WideByteRate wide);
// The message of a problem with its value filled in ("" when there is none).
void formatProblemText(GString& out, const FormatProblem& problem);
// The problem in an error box (nothing when there is none), the file's name below it when given.
void showFormatProblem(const FormatProblem& problem, GWindow* window, const char* fileName = nullptr);
