#pragma once
// The one limit of every wait of the tests for what they expect (a condition, an event, a thread's
// or a dialog's end): a wait that reaches it is taken for stuck and fails. It is there to end a hung
// run, not to judge speed, so it leaves room for a machine several times slower than a quiet one and
// busy besides. A wait that checks that something does not happen keeps its own short window.
#include <functional>
#include <string>

#include "core/types.h"

// A minute. ./dev waits for the prefix's desktop within it too, read from this line.
constexpr u32 StuckWaitDefaultMs = 60000;

// The limit in milliseconds: StuckWaitDefaultMs, unless a StuckWaitOverride holds another.
u32 stuckWaitMs();

// Another limit for its scope: a test of what a wait does when it reaches the limit.
class StuckWaitOverride {
public:
    explicit StuckWaitOverride(u32 milliseconds);
    ~StuckWaitOverride();
    StuckWaitOverride(const StuckWaitOverride&) = delete;
    StuckWaitOverride& operator=(const StuckWaitOverride&) = delete;

private:
    u32 before;
};

// Sleeps in steps of stepMs until the condition holds or the time is up; answers the condition. For
// a thread that has no message loop to run meanwhile.
bool pollUntil(const std::function<bool()>& condition, u32 timeoutMs = stuckWaitMs(), u32 stepMs = 1);

// The wait for what a test then reads (a window laid out, painted, a picture or a text shown): polls
// as pollUntil until the limit of a stuck wait; there, fails the test naming what never came and
// answers false.
bool waitUntilShown(const std::string& what, const std::function<bool()>& condition, u32 stepMs = 20);
