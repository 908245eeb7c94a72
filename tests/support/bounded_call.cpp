/*
 * An event carries the one fact both classes wait on: that the call is over. BoundedCall's worker
 * sets it and finish() waits; WatchedCall turns this round, with finish() setting it and the
 * watcher waiting. Flags written by the second thread are read only after its join, so they need
 * no lock.
 */
#include "tests/support/bounded_call.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "tests/support/wait_limit.h"

namespace {
void failReleased() {
    ADD_FAILURE() << "the call had not returned within the tests' limit of " << stuckWaitMs() << " ms; it was released";
}

// A call that may hold anything of the test cannot be left running.
[[noreturn]] void endStuckRun() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "%s.%s: the call had not returned within the tests' limit of its release either\n",
            test ? test->test_suite_name() : "?", test ? test->name() : "?");
    fflush(stdout);
    fflush(stderr);
    // Ends without running destructors or flushing streams, hence the flushes before it.
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(INFINITE);
}
}  // namespace

// The event is manual-reset: once set it stays set, so returnedWithin() may be asked repeatedly
// and finish() still sees the return.
BoundedCall::BoundedCall(std::function<void()> call, std::function<void()> release)
    : call(std::move(call)), release(std::move(release)), returned(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread = std::thread([this] {
        try {
            this->call();
        } catch (...) {
            // An exception leaving a thread's function would terminate the program; the flag
            // carries it to finish(), and the event is still set.
            threw = true;
        }
        SetEvent(returned);
    });
}

BoundedCall::~BoundedCall() {
    finish();
    CloseHandle(returned);
}

bool BoundedCall::returnedWithin(u32 milliseconds) { return WaitForSingleObject(returned, milliseconds) == WAIT_OBJECT_0; }

bool BoundedCall::finish() {
    if (finished) return byItself;
    finished = true;
    byItself = returnedWithin(stuckWaitMs());
    if (!byItself) {
        failReleased();
        if (release) release();
        if (!returnedWithin(stuckWaitMs())) endStuckRun();
    }
    thread.join();
    EXPECT_FALSE(threw) << "the call threw";
    return byItself;
}

WatchedCall::WatchedCall(std::function<void()> release)
    : release(std::move(release)), returned(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    watch = std::thread([this] {
        if (WaitForSingleObject(returned, stuckWaitMs()) == WAIT_OBJECT_0) return;
        released = true;
        if (this->release) this->release();
        if (WaitForSingleObject(returned, stuckWaitMs()) != WAIT_OBJECT_0) endStuckRun();
    });
}

WatchedCall::~WatchedCall() {
    finish();
    CloseHandle(returned);
}

bool WatchedCall::finish() {
    if (finished) return !released;
    finished = true;
    // Set before the join, or the watcher would sleep out its limit and release a call that had
    // returned.
    SetEvent(returned);
    watch.join();
    if (released) failReleased();
    return !released;
}
