#pragma once
// What a conversion's outcome may be forced to. The shipped library forces nothing
// (forced_none.cpp); the tests' build of the same sources takes it from its environment
// (tests/plugins/codec_switches.cpp).
#include <cstdint>

struct ForcedOutcome {
    int result = -1;              // the entry's result; -1: the conversion's own
    bool hasText = false;         // the message replaced by text; "*" fills the buffer without an end
    char text[256] = {};
    uint64_t diskRoom = UINT64_MAX;  // bytes the target's disk takes
};

ForcedOutcome forcedOutcome();
