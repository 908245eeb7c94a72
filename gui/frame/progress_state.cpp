/*
 * Guards a job's counts, percent and text with one lock for the worker that writes and the display
 * that reads, and leaves the arithmetic of a reset or a stored percent to JobProgress.
 */
#include "gui/frame/progress_state.h"

#include "core/error.h"
#include "core/gstring.h"
#include "core/texts.h"

void (*progressReportHook)(ProgressState* state) = nullptr;

ProgressState::Amounts ProgressState::amounts() {
    std::lock_guard<std::mutex> hold(lock);
    return Amounts{total, current, percent};
}

void ProgressState::setTotal(u64 newTotal) {
    std::lock_guard<std::mutex> hold(lock);
    total = newTotal ? newTotal : 1;
    JobProgress::reset();
}

void ProgressState::reset() {
    std::lock_guard<std::mutex> hold(lock);
    JobProgress::reset();
}

bool ProgressState::report(u64 done, const char* newText) {
    {
        std::lock_guard<std::mutex> hold(lock);
        current = committed + done;
        if (reporting) {
            u32 p = (u32)(current * 100 / total);
            // JobProgress's version is named outright: the override would take the lock again,
            // which a std::mutex does not allow. At 50 of 200 p is 25, stored only if it differs
            // or a text came along.
            if (newText || p != percent) JobProgress::setProgress(p, newText);
        }
    }
    // The listener may show a box or throw: never under the lock.
    if (progressReportHook) progressReportHook(this);
    if (!cancelled) return false;
    if (listener) listener->report(coreText(CoreText::OperationCanceled), 0);
    return true;
}

bool ProgressState::getProgress(u32* outPercent, char** outText) {
    std::lock_guard<std::mutex> hold(lock);
    *outPercent = percent;
    // The text lock is taken inside the state lock; code needing both must keep this order.
    std::lock_guard<std::mutex> holdText(textLock);
    *outText = copyHeapText(text);
    return active();
}

bool ProgressState::setProgress(u32 newPercent, const char* newText) {
    std::lock_guard<std::mutex> hold(lock);
    return JobProgress::setProgress(newPercent, newText);
}
