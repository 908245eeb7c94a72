#include "tests/support/bounded_call.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "tests/support/wait_limit.h"

BoundedCall::BoundedCall(std::function<void()> call, std::function<void()> release)
    : call(std::move(call)), release(std::move(release)), returned(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread = std::thread([this] {
        try {
            this->call();
        } catch (...) {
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
        ADD_FAILURE() << "the call had not returned within the tests' limit of " << stuckWaitMs()
                      << " ms; it was released";
        if (release) release();
        if (!returnedWithin(stuckWaitMs())) {
            const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
            fprintf(stderr, "%s.%s: the call had not returned within the tests' limit of its release either\n",
                    test ? test->test_suite_name() : "?", test ? test->name() : "?");
            fflush(stdout);
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
    thread.join();
    EXPECT_FALSE(threw) << "the call threw";
    return byItself;
}
