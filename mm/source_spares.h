#pragma once
// SourceSpares: more opens of a held source file, one for each read under way, each with its file
// position, so that a read never moves another's and a reader reading on finds its open where it
// left off. An open is made by the file's name (the system reopens what is at the name now): one that
// is not the held file, as after another program put a file at the name, is closed unread. After an
// open that failed or was of another file none is tried again: the reader reads through the held
// handle at a position.
//
// Owned by the source's watch, which closes them all as it goes; the held handle stays the watch's.
#include <atomic>
#include <mutex>
#include <vector>

#include "core/types.h"

class SourceSpares {
public:
    // held: a handle on the file; index: the file's index, which every open must have.
    SourceSpares(void* held, u64 index) : held(held), index(index) {}
    ~SourceSpares();
    SourceSpares(const SourceSpares&) = delete;
    SourceSpares& operator=(const SourceSpares&) = delete;

    struct Spare {
        void* handle = nullptr;  // null: none could be had
        u64 at = ~0ull;          // its file position, ~0 when not known
    };
    // An idle open at this position, else the last one given back, else a new open of the held file.
    Spare take(u64 pos);
    // Back to the idle ones, with the position its read left it at.
    void give(const Spare& spare);
    // No new open is tried any more.
    bool ended() const { return opensEnded.load(); }

private:
    void* held;
    u64 index;
    std::mutex lock;
    std::vector<Spare> idle;
    std::atomic<bool> opensEnded{false};
};
