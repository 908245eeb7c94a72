#pragma once
// Taking a lock that its holders keep for a moment (a few microseconds): a thread that finds it held
// tries again for a few microseconds before it sleeps. Under Wine a sleeper is woken through the
// server, and with every core busy the wake-up can take milliseconds: a player's small read must not
// pay that behind a peak lane that held the lock for a microsecond.
#include <emmintrin.h>

// Tries the lock for a few microseconds; whether it was taken.
template <class Mutex>
bool tryBriefly(Mutex& m) {
    for (int i = 0; i < 256; ++i) {
        if (m.try_lock()) return true;
        _mm_pause();
    }
    return false;
}

// Takes the lock, sleeping only when it stays held.
template <class Mutex>
void lockBriefly(Mutex& m) {
    if (!tryBriefly(m)) m.lock();
}
