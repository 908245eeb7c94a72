/*
 * Turns a worker's counts into a percent and a text another thread may poll, and carries a stop
 * the other way. Percent and flags are atomic and textLock guards the text, while the counts are
 * plain values that belong to the worker.
 */
#include "core/progress.h"

#include "core/error.h"
#include "core/gstring.h"
#include "core/texts.h"

JobProgress::~JobProgress() { delete[] text; }

void JobProgress::begin(u64 newTotal) {
    setTotal(newTotal);
    cancelled = 0;
}

void JobProgress::setTotal(u64 newTotal) {
    total = newTotal ? newTotal : 1;
    reset();
}

void JobProgress::reset() {
    committed = current = 0;
    percent = 0;
    reporting = 1;
}

void JobProgress::disable() { reporting = 0; }

bool JobProgress::report(u64 done, const char* newText) {
    current = committed + done;
    if (reporting) {
        // With total 1000, 300 committed and done 200, this gives 50; an unchanged percent without
        // a text needs no update.
        u32 p = (u32)(current * 100 / total);
        if (newText || p != percent) setProgress(p, newText);
    }
    // Looked at even with reporting off, so a disabled job can still be stopped.
    if (!cancelled) return false;
    if (listener) listener->report(coreText(CoreText::OperationCanceled), 0);
    return true;
}

bool JobProgress::getProgress(u32* outPercent, char** outText) {
    if (!reporting) return false;
    *outPercent = percent;
    std::lock_guard<std::mutex> hold(textLock);
    *outText = copyHeapText(text);
    return true;
}

bool JobProgress::setProgress(u32 newPercent, const char* newText) {
    if (!reporting) return false;
    percent = newPercent;
    if (newText) {
        std::lock_guard<std::mutex> hold(textLock);
        assignHeapText(&text, newText);
    }
    return true;
}
