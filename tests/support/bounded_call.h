#pragma once
// A call made on a thread of its own, whose return the test waits for up to the tests' one limit
// (tests/support/wait_limit.h): a call that waits for what it should leave fails its test there and is
// let go by its release, instead of hanging the run. WatchedCall does the same for a call the test
// makes on its own thread (one that runs its windows). The test's scope owns them.
#include <windows.h>

#include <functional>
#include <thread>

#include "core/types.h"

class BoundedCall {
public:
    // Starts the call. The release lets a call that waits go (the server answers, the question goes).
    BoundedCall(std::function<void()> call, std::function<void()> release);
    // Finishes it, unless that was done.
    ~BoundedCall();
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    // Whether the call returned within the time.
    bool returnedWithin(u32 milliseconds);
    // Waits up to the limit for the return (once); true when the call returned by itself. A call still
    // waiting then fails the test and is released; one that has not returned a limit after its
    // release ends the program with a message naming the test (it may hold anything of the test).
    bool finish();

private:
    std::function<void()> call, release;
    HANDLE returned;
    bool threw = false;
    bool finished = false, byItself = false;
    std::thread thread;
};

// A call the test makes on its own thread between the watch's start and finish(), watched from a
// thread of its own: still going at the tests' limit, it is released; still going a limit after
// that, it ends the program with a message naming the test.
class WatchedCall {
public:
    explicit WatchedCall(std::function<void()> release);
    // Finishes it, unless that was done.
    ~WatchedCall();
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

    // The call has returned (once): true when it did so by itself, else the test fails.
    bool finish();

private:
    std::function<void()> release;
    HANDLE returned;
    bool released = false;
    bool finished = false;
    std::thread watch;
};
