#pragma once
// Taking a lock that its holders keep for a moment (a few microseconds): a thread that finds it held
// tries again for a few microseconds before it sleeps. Under Wine a sleeper is woken through the
// server, and with every core busy the wake-up can take milliseconds: a player's small read must not
// pay that behind a peak lane that held the lock for a microsecond.
#include <emmintrin.h>

// Tries for a few microseconds; whether an attempt succeeded.
template <class Attempt>
bool tryFor(Attempt attempt) {
    for (int i = 0; i < 256; ++i) {
        if (attempt()) return true;
        _mm_pause();
    }
    return false;
}

// Tries the lock for a few microseconds; whether it was taken.
template <class Mutex>
bool tryBriefly(Mutex& m) {
    return tryFor([&] { return m.try_lock(); });
}

// The same for a reader's share of the lock.
template <class Mutex>
bool tryBrieflyShared(Mutex& m) {
    return tryFor([&] { return m.try_lock_shared(); });
}

// Takes the lock, sleeping only when it stays held.
template <class Mutex>
void lockBriefly(Mutex& m) {
    if (!tryBriefly(m)) m.lock();
}
