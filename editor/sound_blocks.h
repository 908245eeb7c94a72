#pragma once
// The sounds of a file offered to the Editor: every WAVE form of a file's block tree (at any depth),
// its own sound form, or the sound streams of a file read as a structure, each with what was found
// of it, and the dialog that chooses one of several. The candidates point into the tree, which the
// caller keeps and deletes.
#include <vector>

#include "core/gstring.h"
#include "mm/format_validation.h"
#include "mm/stream_duration.h"

class BlockBase;
class GWindow;
struct GFile;
struct SoundFileLayout;

struct SoundCandidate {
    BlockBase* form = nullptr;  // the sound's form, or its stream's top-level block
    GString name;  // its "INAM" text, empty when none
    SoundFileParts parts = {};
    u64 dataOffset = 0;
    StreamDuration duration;  // of an MPEG or Ogg stream, read from the stream
};

// The candidates of a file read, in file order: its streams, else its sound forms. A tree holding
// no sound form gives the root as its only candidate (its checks then tell what is missing).
void collectSoundCandidates(const SoundFileLayout& layout, std::vector<SoundCandidate>& out);
// The durations of the candidates whose streams tell them, read from the open file.
void readCandidateDurations(GFile& file, std::vector<SoundCandidate>& candidates);

// A candidate that may be opened: its missing parts and its format block checked (failures shown,
// naming the file when it is given).
bool acceptSoundCandidate(const SoundCandidate& candidate, GWindow* owner, const char* fileName = nullptr);
// The same checks, quiet.
bool soundCandidateComplete(const SoundCandidate& candidate);
// The first complete candidate, -1 when none is.
i32 firstCompleteCandidate(const std::vector<SoundCandidate>& candidates);

// Offers the candidates by name, each described in the dialog's label while it is current; a
// refused choice shows why and offers them again. The chosen index, -1 on Cancel or none.
i32 chooseSoundBlock(std::vector<SoundCandidate>& candidates, GWindow* owner, i32 initial = 0);
