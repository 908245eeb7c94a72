/*
 * Runs a device's entry function on a thread of its own and carries the signals between it and the
 * owner. Owners add request bits and signal the wake event, which releases one wait and resets
 * itself. The worker sleeps in waitWake with both locks left, so that callers can get in to post.
 */
#include "mm/device_worker.h"

#include <windows.h>

#include "core/processor_fault.h"

DeviceWorker::DeviceWorker() {
    wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    doneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

DeviceWorker::~DeviceWorker() {
    join();
    CloseHandle(wakeEvent);
    CloseHandle(doneEvent);
}

bool DeviceWorker::start(unsigned long(__stdcall* entry)(void*), void* argument, const char* what) {
    this->entry = entry;
    this->argument = argument;
    this->what = what;
    DWORD id = 0;
    thread = CreateThread(nullptr, 0, workerMain, this, 0, &id);
    threadId = thread ? id : 0;
    return thread != nullptr;
}

unsigned long __stdcall DeviceWorker::workerMain(void* self) {
    const DeviceWorker* worker = static_cast<DeviceWorker*>(self);
    WatchedThread watch(worker->what);
    return worker->entry(worker->argument);
}

void DeviceWorker::join() {
    // A thread that waited for itself would never return.
    if (!thread || onWorkerThread()) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    threadId = 0;
}

bool DeviceWorker::onWorkerThread() const { return thread && GetCurrentThreadId() == threadId; }

bool DeviceWorker::post(u32 bit) {
    if (requests & bit) return false;
    requests |= bit;
    SetEvent(wakeEvent);
    return true;
}

void DeviceWorker::requestEnd(u32 bit) {
    // Reset before the post, so that the done signal answering this request cannot be erased.
    ResetEvent(doneEvent);
    Hold request(requestLock);
    post(bit);
}

void DeviceWorker::waitDone() { WaitForSingleObject(doneEvent, INFINITE); }

void DeviceWorker::enterWorker() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    controlLock.lock();
}

void DeviceWorker::leaveWorker() {
    SetEvent(doneEvent);
    controlLock.unlock();
}

u32 DeviceWorker::waitWake(u32 milliseconds) {
    // The request lock is still held here, so no post can fall between the caller's look at the
    // bits and this reset.
    ResetEvent(wakeEvent);
    requestLock.unlock();
    controlLock.unlock();
    DWORD waited = WaitForSingleObject(wakeEvent, milliseconds);
    controlLock.lock();
    return waited;
}
