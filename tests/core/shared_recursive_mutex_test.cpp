/*
 * Checks which holds of a shared recursive lock can exist side by side, how repeated holds by one
 * thread are counted, and that a waiting writer gets in once the readers have gone. The holding
 * thread is the test's own; a short-lived second thread tries the lock and reports whether it got
 * it. Holds and releases have to balance, since the lock is free for others only after the last
 * release.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/shared_recursive_mutex.h"
#include "tests/support/wait_limit.h"

namespace {

// What another thread can take while this one holds the lock as `hold` leaves it.
struct HoldCase {
    const char* name;
    std::function<void(SharedRecursiveMutex&)> hold, release;
    bool otherWhole, otherShared;
};

// The attempt needs a thread of its own, because the lock lets its holder in again and a try from
// the holding thread would say nothing about others. A hold that was gained is given back before
// the thread ends, so one call leaves nothing behind for the next.
bool tryOnOtherThread(SharedRecursiveMutex& m, bool whole) {
    bool got = false;
    std::thread other([&] {
        got = whole ? m.try_lock() : m.try_lock_shared();
        if (got) whole ? m.unlock() : m.unlock_shared();
    });
    // Joining first makes the plain bool readable here without further synchronisation.
    other.join();
    return got;
}

}  // namespace

TEST(SharedRecursiveMutex, ReadersShareItAndAWholeHoldKeepsEveryoneElseOut) {
    const HoldCase cases[] = {
        {"nothing", [](SharedRecursiveMutex&) {}, [](SharedRecursiveMutex&) {}, true, true},
        {"whole", [](SharedRecursiveMutex& m) { m.lock(); }, [](SharedRecursiveMutex& m) { m.unlock(); }, false,
         false},
        {"shared", [](SharedRecursiveMutex& m) { m.lock_shared(); }, [](SharedRecursiveMutex& m) { m.unlock_shared(); },
         false, true},
        {"two readers",
         [](SharedRecursiveMutex& m) {
             m.lock_shared();
             m.lock_shared();
         },
         [](SharedRecursiveMutex& m) {
             m.unlock_shared();
             m.unlock_shared();
         },
         false, true},
        // The holder takes it again, whole and shared: one more hold of the whole each.
        {"whole, again and shared",
         [](SharedRecursiveMutex& m) {
             m.lock();
             EXPECT_TRUE(m.try_lock());
             m.lock_shared();
             EXPECT_TRUE(m.try_lock_shared());
         },
         [](SharedRecursiveMutex& m) {
             // Four holds need four releases, but their order need not mirror the taking: shared
             // and whole releases both take one off the same count.
             m.unlock_shared();
             m.unlock();
             m.unlock_shared();
             m.unlock();
         },
         false, false},
    };
    for (const HoldCase& c : cases) {
        SharedRecursiveMutex m;
        c.hold(m);
        EXPECT_EQ(tryOnOtherThread(m, true), c.otherWhole) << c.name;
        EXPECT_EQ(tryOnOtherThread(m, false), c.otherShared) << c.name;
        c.release(m);
        EXPECT_TRUE(tryOnOtherThread(m, true)) << c.name << ": still held after its release";
        EXPECT_TRUE(tryOnOtherThread(m, false)) << c.name << ": still held after its release";
    }
}

TEST(SharedRecursiveMutex, AWholeHoldOnlyPartlyReleasedStaysWhole) {
    SharedRecursiveMutex m;
    m.lock();
    m.lock();
    m.lock_shared();
    m.unlock_shared();
    m.unlock();
    // Three holds less two releases leaves one, and it still shuts out even readers.
    EXPECT_FALSE(tryOnOtherThread(m, false)) << "one hold of the whole is left";
    m.unlock();
    EXPECT_TRUE(tryOnOtherThread(m, false));
}

TEST(SharedRecursiveMutex, AWaiterForTheWholeGetsItWhenTheReadersLeave) {
    // Left to a waiter that never gets it: the test gives its verdict and the program ends.
    auto* m = new SharedRecursiveMutex;
    auto* got = new std::atomic<bool>(false);
    m->lock_shared();
    std::thread writer([m, got] {
        m->lock();
        *got = true;
        m->unlock();
    });
    EXPECT_FALSE(pollUntil([&] { return got->load(); }, 50)) << "the whole lock was taken while a reader held it";
    m->unlock_shared();
    const bool ended = pollUntil([&] { return got->load(); });
    EXPECT_TRUE(ended) << "the waiter never got the lock";
    if (!ended) {
        writer.detach();
        return;
    }
    // The flag is set before the writer unlocks, so it may still be using the mutex when the poll
    // succeeds; both objects can be deleted only after the join.
    writer.join();
    delete got;
    delete m;
}
