/*
 * Keeps the one limit for stuck waits in an atomic and polls conditions against it.
 */
#include "tests/support/wait_limit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {
// Read by the test's own threads too.
std::atomic<u32> g_limit{StuckWaitDefaultMs};
}  // namespace

u32 stuckWaitMs() { return g_limit.load(); }

// The exchange hands back the old limit as it sets the new one, so nested overrides restore in
// turn.
StuckWaitOverride::StuckWaitOverride(u32 milliseconds) : before(g_limit.exchange(milliseconds)) {}

StuckWaitOverride::~StuckWaitOverride() { g_limit.store(before); }

bool pollUntil(const std::function<bool()>& condition, u32 timeoutMs, u32 stepMs) {
    const DWORD end = GetTickCount() + timeoutMs;
    while (!condition()) {
        // The signed difference stays right when the tick count wraps. The condition is asked once
        // more, as it may have come true during the last sleep.
        if ((i32)(end - GetTickCount()) <= 0) return condition();
        Sleep(stepMs);
    }
    return true;
}

bool waitUntilShown(const std::string& what, const std::function<bool()>& condition, u32 stepMs) {
    const u32 limit = stuckWaitMs();
    if (pollUntil(condition, limit, stepMs)) return true;
    ADD_FAILURE() << "stuck wait: " << what << " did not come within " << limit << " ms, the limit of a stuck wait";
    return false;
}
