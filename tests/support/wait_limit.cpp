#include "tests/support/wait_limit.h"

#include <windows.h>

#include <atomic>

namespace {
const u32 StuckWaitDefaultMs = 60000;
// Read by the test's own threads too.
std::atomic<u32> g_limit{StuckWaitDefaultMs};
}  // namespace

u32 stuckWaitMs() { return g_limit.load(); }

StuckWaitOverride::StuckWaitOverride(u32 milliseconds) : before(g_limit.exchange(milliseconds)) {}

StuckWaitOverride::~StuckWaitOverride() { g_limit.store(before); }

bool pollUntil(const std::function<bool()>& condition, u32 timeoutMs) {
    const DWORD end = GetTickCount() + timeoutMs;
    while (!condition()) {
        if ((i32)(end - GetTickCount()) <= 0) return condition();
        Sleep(1);
    }
    return true;
}
