#pragma once
// What an operation may throw, with the boxes that say why it failed (reportFailure): none for a
// GException, which the handler that threw it has said; a failed verification's own text, or the
// unknown failure's when it has none.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.h"

struct ThrownFailure {
    const char* name;
    void (*thrower)();
    std::vector<std::string> boxes;
};

inline const std::vector<ThrownFailure>& thrownFailures() {
    static const std::vector<ThrownFailure> failures = {
        {"GException", [] { throw GException(); }, {}},
        {"GVerifyException",
         [] {
             GVerifyException e;
             stringAssignText(e.text, "Bad PCM sound block: Data size is not aligned");
             throw e;
         },
         {"Bad PCM sound block: Data size is not aligned"}},
        {"GVerifyException without a text", [] { throw GVerifyException(); },
         {"The operation failed. It was not done."}},
        {"bad_alloc", [] { throw std::bad_alloc(); },
         {"There was not enough memory for the operation. It was not done."}},
        {"runtime_error", [] { throw std::runtime_error("disk on fire"); },
         {"The operation failed (disk on fire). It was not done."}},
        {"an int", [] { throw 7; }, {"The operation failed. It was not done."}},
    };
    return failures;
}
