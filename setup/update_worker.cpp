/*
 * Looks for a newer program version at intervals on a low-priority thread, downloads it with its
 * signature, checks it and hands it to runUpdate. The states are 0 no worker, 1 stopping, 2
 * waiting, 3 asking how to check, 4 checking, 5 asking to download, 6 downloading and 7 asking to
 * install. stateLock guards them; the worker holds it except around slow calls and questions, and
 * looks for state 1 whenever it has it back. A stop sets state 1 and stopEvent, then waits for
 * doneEvent, after which the thread no longer uses the object.
 */
#include "setup/update_worker.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/net_texts.h"
#include "core/bag_file.h"
#include "core/format.h"
#include "core/gfile.h"
#include "core/guard.h"
#include "core/paths.h"
#include "core/processor_fault.h"
#include "setup/update_signature.h"

namespace {
// Transfer files are "kx_updater_<process>_<number>.tmp" (and ".sig" after a download's name).
const char kTransferPrefix[] = "kx_updater_";
// Atomic because the workers of two downloaders in one process may draw a number at the same time.
std::atomic<u32> transferNumber{0};

i64 systemClock() { return (i64)time(nullptr); }

// Bytes from 128 up count as letters, so that a log entry ending in an accented letter gets its
// full stop too.
bool isLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 128;
}

// Holds stateLock for a scope and lets the worker release it around outside calls.
struct StateHold {
    std::recursive_mutex& lock;
    explicit StateHold(std::recursive_mutex& lock) : lock(lock) { lock.lock(); }
    ~StateHold() { lock.unlock(); }
};
}  // namespace

i64 (*updateClock)() = systemClock;
bool (*checkDownloadSignature)(const char*, const char*, const char*, const u8*, u32, void*) = verifyUpdateFile;
// Called with (0, 0) when the thread begins and with (1, code) before each question, both times
// without stateLock.
void (*updateWorkerPause)(u32, u32) = nullptr;

// Anything under an hour becomes a day: 3599 gives 86400, while 3600 stays.
u32 effectiveInterval(u32 interval) { return interval < 3600 ? 86400 : interval; }

// The later of the delay's end and the due time. With now 1000000, delay 300 and interval 86400, a
// last check at 990000 gives 1076400; one at 900000 is overdue at 986400, yet still waits until
// 1000300.
i64 nextCheckTime(i64 now, u32 delay, i64 last, u32 interval) {
    i64 soon = now + (i64)delay;
    if (last == 0) return soon;
    i64 due = last + (i64)effectiveInterval(interval);
    return due > soon ? due : soon;
}

// A template without $v comes back unchanged.
GString versionAddress(const char* addressTemplate, const char* version) {
    GString address(addressTemplate);
    stringReplaceAll(address, "$v", version);
    return address;
}

// ---- the log ----

void HttpWorker::postMessage(const char* text) {
    // The caller holds logLock. A full log loses its oldest entry.
    if (entries.size() >= capacity) entries.erase(entries.begin());
    entries.push_back(Entry{updateClock(), GString(text)});
}

// Text beyond the buffer is cut off. The formatting is done before the lock is taken, which keeps
// the lock short.
void HttpWorker::notify(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::recursive_mutex> hold(logLock);
    postMessage(buffer);
}

bool HttpWorker::report(const char* text, int) {
    std::lock_guard<std::recursive_mutex> hold(logLock);
    postMessage(text);
    return false;
}

// The caller holds logLock, since the entries are walked in place. An entry "Done" under its time
// comes out as "Done." and a line break, while "Done!" stays as it is.
void HttpWorker::formatLog(GString& out) {
    stringClear(out);
    for (const Entry& entry : entries) {
        GString line;
        formatDateTime(line, entry.time);
        if (!line.empty()) stringAppend(line, ":\r\n");
        stringAppend(line, entry.text.c_str());
        // Composed error texts may span lines; the entry's end is what counts.
        while (line.length && (line.c_str()[line.length - 1] == '\n' || line.c_str()[line.length - 1] == '\r'))
            stringTruncate(line, 1);
        if (line.length && isLetterOrDigit((unsigned char)line.c_str()[line.length - 1])) stringAppendChar(line, '.');
        stringAppend(out, line.c_str());
        stringAppend(out, "\r\n");
    }
}

// ---- the downloader ----

HttpDownloader::HttpDownloader() {
    // The events are manual-reset: a stop stays visible to every later wait until launchThread
    // resets it.
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    wakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Starts set, so that stopWorker returns at once when no thread was ever launched.
    doneEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    session.handler = &log;
    session.stopEvent = stopEvent;
    request.handler = &log;
    key = releasePublicKey;
    keySize = releasePublicKeySize;
    workFolder = tempFolder();
    tasks.singleThread = 0;
}

HttpDownloader::~HttpDownloader() {
    stopWorker();
    // doneEvent comes shortly before the thread's real end, so the thread itself is awaited before
    // the events it uses are closed.
    joinThread();
    TaskQueue::clear(handOver);
    CloseHandle(stopEvent);
    CloseHandle(wakeEvent);
    CloseHandle(doneEvent);
}

void HttpDownloader::joinThread() {
    if (!thread) return;
    // After its done event the thread touches nothing of the object.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

// Takes no lock, so it is for the time before the worker runs. The time of the last check stays.
void HttpDownloader::resetSchedule() {
    checkInterval = 86400;
    startDelay = 300;
    mode = 1;
}

bool HttpDownloader::loadState(const char* path) {
    GBag bag;
    if (!loadBagFile(path, bag, bagFileTag("UPDT"), 3)) return false;
    // Read into locals first, so that a file ending early changes none of the members. The order
    // must match saveState.
    u32 interval, delay, newMode;
    u64 last;
    u8 pending;
    try {
        bagReadU32(bag, &interval);
        bagReadU32(bag, &delay);
        bagReadU64(bag, &last);
        bagReadU32(bag, &newMode);
        bagReadU8(bag, &pending);
    } catch (const GBagException&) {
        // A body that ends early keeps every default.
        return false;
    }
    StateHold hold(stateLock);
    checkInterval = interval;
    startDelay = delay;
    lastCheck = (i64)last;
    // A mode above 3 becomes 1, which makes the worker ask the user again.
    mode = newMode > 3 ? 1 : newMode;
    firstCheckPending = pending;
    return true;
}

bool HttpDownloader::saveState(const char* path) {
    GBag bag;
    {
        // Held only for the copying; the file is written without it, so a slow disk does not hold
        // up the worker.
        StateHold hold(stateLock);
        bagWriteU32(bag, checkInterval);
        bagWriteU32(bag, startDelay);
        bagWriteU64(bag, (u64)lastCheck);
        bagWriteU32(bag, mode);
        bagWriteU8(bag, firstCheckPending);
    }
    return saveBagFile(path, bag, bagFileTag("UPDT"), 3);
}

namespace {
// Whether the transfer file's name carries the id of another process that still runs: another
// copy of the program, whose download may wait for its user's answer. One this process may not
// open runs (an elevated copy).
bool heldByOtherProcess(const char* name) {
    // sizeof counts the ending zero, hence the 1. The id is hexadecimal, as newTransferFile writes
    // it: "kx_updater_1a2c_3.tmp" belongs to process 6700. This process's own id gives false.
    const char* p = name + sizeof kTransferPrefix - 1;
    char* end = nullptr;
    unsigned long id = strtoul(p, &end, 16);
    if (end == p || *end != '_' || id == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)id);
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // A zero wait times out only while the process runs; an ended one is signalled.
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}
}  // namespace

void HttpDownloader::deleteLeftovers() {
    GString pattern = workFolder;
    pathJoin(pattern, kTransferPrefix);
    stringAppend(pattern, "*");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // In a do loop, continue still goes through the condition, so the search moves on to the
        // next file.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (heldByOtherProcess(found.cFileName)) continue;
        GString path = workFolder;
        pathJoin(path, found.cFileName);
        deleteFile(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void HttpDownloader::startWorker() {
    // Called before the lock is taken, because the old worker needs the lock to end.
    stopWorker();
    StateHold hold(stateLock);
    nextCheck = nextCheckTime(updateClock(), startDelay, lastCheck, checkInterval);
    if (mode == 0 || addressTemplates.empty()) return;
    launchThread(2);
}

void HttpDownloader::launchThread(u32 startState) {
    // Callers hold stateLock. The join must come before the resets: the old thread may still be
    // about to set doneEvent, which would make the new one look finished. It cannot block on the
    // lock, since the old thread takes it no more once state is 0.
    joinThread();
    ResetEvent(doneEvent);
    ResetEvent(stopEvent);
    ResetEvent(wakeEvent);
    state = startState;
    thread = CreateThread(nullptr, 0, (LPTHREAD_START_ROUTINE)(void*)threadMain, this, 0, nullptr);
    if (!thread) {
        // Without a thread nobody else would set doneEvent, and the next stopWorker would wait for
        // ever.
        state = 0;
        SetEvent(doneEvent);
    }
}

void HttpDownloader::stopWorker() {
    {
        // The lock is given up before the wait below, as the worker needs it to see the stop. For
        // the same reason a caller must not hold it.
        StateHold hold(stateLock);
        if (state > 1) {
            // The worker leaves a transfer in progress behind at once; the closes end it where
            // the system lets them.
            state = 1;
            SetEvent(stopEvent);
            closeRequest(request);
            closeSession(session);
        }
    }
    // A question queued for the interface thread cannot run while it waits here: dropping it
    // releases the worker with a No. The worker stops waiting for one at the stop event anyway;
    // what it queued before it saw the event is dropped here until it ends, and once more after.
    while (WaitForSingleObject(doneEvent, 20) == WAIT_TIMEOUT) TaskQueue::clear(tasks);
    TaskQueue::clear(tasks);
}

void HttpDownloader::checkNow() {
    StateHold hold(stateLock);
    if (addressTemplates.empty()) return;
    // Works in mode 0 too: the thread does this one check and then ends. Starting in state 4 skips
    // question 3, which work asks only in state 2. In the states not handled here the call does
    // nothing.
    if (state == 0) {
        nextCheck = updateClock();
        launchThread(4);
    } else if (state == 2) {
        // The stop event is not used to wake it: the check would see a stop.
        nextCheck = updateClock();
        state = 4;
        SetEvent(wakeEvent);
    }
}

void HttpDownloader::setMode(u32 newMode) {
    // The decisions are made under the lock but carried out after it, because both calls may wait
    // for a worker that needs the lock.
    bool start = false, stop = false;
    {
        StateHold hold(stateLock);
        if (newMode == mode) return;
        mode = newMode;
        if (newMode > 0 && state == 0) start = true;
        if (newMode == 0) {
            nextCheck = 0;
            // Only a waiting worker is stopped. A check under way runs on, and work ends the
            // thread after it because the mode is 0.
            if (state == 2) stop = true;
        }
    }
    if (start) startWorker();
    if (stop) stopWorker();
}

void HttpDownloader::getStatus(UpdateStatus& out) {
    {
        // This lock is released before stateLock is taken. The worker writes to the log while
        // holding stateLock, so holding both here in the opposite order could block the two
        // threads on each other.
        std::lock_guard<std::recursive_mutex> hold(log.logLock);
        log.formatLog(out.log);
    }
    StateHold hold(stateLock);
    out.state = state;
    out.lastCheck = lastCheck;
    out.nextCheck = nextCheck;
    // -1 stands for no download; in state 7 the file is complete.
    out.percent = state < 6 ? -1 : state == 6 ? (i32)downloadPercent(request) : 100;
    out.downloadLength = state == 6 || state == 7 ? (u32)announcedLength(request) : 0;
}

unsigned __stdcall HttpDownloader::threadMain(void* self) {
    WatchedThread watch("the update check's worker");
    HttpDownloader* worker = static_cast<HttpDownloader*>(self);
    GString result, resultVersion;
    try {
        worker->work(result, resultVersion);
    } catch (...) {
        // The end below runs all the same: the thread must never leave its state or the done event.
        stringClear(result);
        callGuarded(nullptr, [&] {
            // The exception may have come while the lock was released, but finish below expects it
            // held.
            if (!worker->workerHolds) worker->hold();
            worker->log.notify("%s", netText(NetText::WorkerFailed));
        });
    }
    // The hand-over waits for nothing; it comes before the done event, after which a quit may
    // destroy the object.
    if (!result.empty()) {
        try {
            // work returns with stateLock held, so it is still held during this call. An override
            // that waited here for a thread wanting the lock would block both.
            worker->runUpdate(result.c_str(), resultVersion.c_str());
        } catch (...) {
        }
    }
    try {
        if (worker->workerHolds)
            worker->finish(result);
        else
            SetEvent(worker->doneEvent);  // the lock could not be had: only the done event is left
    } catch (...) {
        // finish may have thrown before or after its own release; workerHolds tells which, so the
        // lock is not unlocked twice.
        if (worker->workerHolds) worker->release();
        SetEvent(worker->doneEvent);
    }
    return 0;
}

// For the worker's thread only. workerHolds records whether it has the lock, which threadMain must
// know after an exception. It is written only while the lock is held.
void HttpDownloader::hold() {
    stateLock.lock();
    workerHolds = true;
}

void HttpDownloader::release() {
    workerHolds = false;
    stateLock.unlock();
}

void HttpDownloader::finish(const GString& kept) {
    // Set first, so that a later step that throws cannot leave the state of a running worker
    // behind.
    state = 0;
    deleteTransferFiles(kept);
    closeRequest(request);
    closeSession(session);
    log.notify("%s", netText(NetText::WorkerEnds));
    // The lock is released before the event is set, since the object may be destroyed as soon as
    // the event is seen.
    release();
    SetEvent(doneEvent);
}

GString HttpDownloader::newTransferFile() {
    GString name;
    stringFormat(name, "%s%lx_%u.tmp", kTransferPrefix, (unsigned long)GetCurrentProcessId(),
                 (unsigned)++transferNumber);
    GString path = workFolder;
    pathJoin(path, name.c_str());
    // Listed before the file exists, so that a download broken off halfway is deleted as well.
    transferFiles.push_back(path);
    return path;
}

// Deletes what this worker created, except the kept download and its ".sig" file; an empty name
// keeps nothing.
void HttpDownloader::deleteTransferFiles(const GString& kept) {
    GString keptSignature = kept;
    stringAppend(keptSignature, ".sig");
    for (const GString& file : transferFiles) {
        bool keep = !kept.empty() && (strcmp(file.c_str(), kept.c_str()) == 0 ||
                                      strcmp(file.c_str(), keptSignature.c_str()) == 0);
        if (keep) continue;
        // One a transfer left behind still holds is deleted by that transfer at its end.
        deleteFile(file.c_str());
    }
    transferFiles.clear();
}

// Called without stateLock, so that the interface thread can read the status or stop the worker
// while a question is open. Code 0 is a mere notice and has no answer.
bool HttpDownloader::ask(u32 code, const char* text, u32 number) {
    if (updateWorkerPause) updateWorkerPause(1, code);
    if (code == 0) {
        noticeFirstCheck();
        return false;
    }
    return askUser(code, text, number);
}

bool HttpDownloader::waitForIdle(u32 code) {
    while (!isUserIdle(code)) {
        // Asks again every ten seconds; a stop ends the wait at once and gives false.
        if (WaitForSingleObject(stopEvent, 10000) != WAIT_TIMEOUT) return false;
    }
    return true;
}

void HttpDownloader::work(GString& result, GString& resultVersion) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    if (updateWorkerPause) updateWorkerPause(0, 0);
    // A stop before this point has set state 1, which ends the thread below.
    hold();
    log.notify("%s", netText(NetText::WorkerStarts));
    while (state != 1) {
        i64 now = updateClock();
        if (now >= nextCheck) {
            // Both times are set before the check, so one that fails or is declined also waits a
            // whole interval instead of being repeated at once.
            lastCheck = now;
            nextCheck = now + (i64)effectiveInterval(checkInterval);
            bool go = false;
            // Only a scheduled check in mode 1 asks how to go on; one asked for by hand comes here
            // in state 4.
            if (state == 2 && mode == 1) {
                state = 3;
                log.notify("%s", netText(NetText::AskHowToCheck));
                release();
                bool idle = waitForIdle(3);
                bool answer = idle && ask(3, nullptr, 0);
                hold();
                // Tested before the answer, because a stop also drops the question with a No,
                // which should not be logged as the user's.
                if (!idle || state == 1) break;
                if (answer)
                    go = true;
                else
                    log.notify("%s", netText(NetText::CheckDeclined));
            } else if (state == 2 || state == 4) {
                go = true;
            }
            if (go) {
                state = 4;
                // False means a stop. True with a result means an accepted update, and true
                // without one leads back to waiting.
                if (!check(result, resultVersion)) break;
                if (!result.empty()) break;
            }
        }
        // Wait for the next due time.
        closeRequest(request);
        closeSession(session);
        deleteTransferFiles(GString());
        // Must come before state becomes 2, which would wipe out a stop made meanwhile.
        if (mode == 0 || state == 1) break;
        state = 2;
        // Reset while the lock is held: checkNow can set the event only after the release below,
        // so its wake is not lost.
        ResetEvent(wakeEvent);
        i64 wait = nextCheck - updateClock();
        // Long waits go in pieces of a day at most.
        if (wait > 86400) wait = 86400;
        release();
        HANDLE events[2] = {stopEvent, wakeEvent};
        if (wait > 0) WaitForMultipleObjects(2, events, FALSE, (DWORD)(wait * 1000));
        hold();
    }
}

// Entered and left with the lock held. In the loop, continue tries the next address, while break
// ends the check until the next due time.
bool HttpDownloader::check(GString& result, GString& resultVersion) {
    log.notify("%s", netText(NetText::CheckBegins));
    GString version = versionText();
    if (firstCheckPending) {
        // Cleared before the notice is given, so that a stop during it does not bring it up again.
        firstCheckPending = 0;
        release();
        ask(0, nullptr, 0);
        hold();
        if (state == 1) return false;
    }
    release();
    bool opened = openInternet(session);
    hold();
    if (state == 1) return false;
    // No connection is not a stop: true lets work wait for the next due time.
    if (!opened) return true;
    for (const std::string& addressTemplate : addressTemplates) {
        GString address = versionAddress(addressTemplate.c_str(), version.c_str());
        log.notify(netText(NetText::TryingAddress), address.c_str());
        release();
        bool connected = checkConnection(session, address.c_str());
        hold();
        if (state == 1) return false;
        if (!connected) continue;
        GString versionFile = newTransferFile();
        release();
        bool fetched = downloadUrlToFile(request, session, address.c_str(), versionFile.c_str(), kVersionFileLimit);
        hold();
        if (state == 1) return false;
        closeRequest(request);
        if (!fetched) continue;
        char line1[100], line2[512];
        {
            GFile file(&log);
            if (!fileOpen(file, versionFile.c_str(), FileMode::Read)) continue;
            if (!fileReadLine(file, line1, sizeof line1)) {
                fileCloseQuietly(file);
                continue;
            }
            // A server or proxy may answer with an HTML page in place of the version text.
            if (line1[0] == '<') {
                fileCloseQuietly(file);
                log.notify("%s", netText(NetText::PageNotVersion));
                continue;
            }
            // An empty line passes this test, but compareVersions takes it as 0, so it is never
            // newer.
            bool digits = true;
            for (const char* p = line1; *p; ++p)
                if (!((*p >= '0' && *p <= '9') || *p == '.')) digits = false;
            if (!digits) {
                fileCloseQuietly(file);
                log.notify("%s", netText(NetText::BadVersionText));
                continue;
            }
            // The numbers are compared part by part: an installed 1.9 is older than 1.10 and goes
            // on. A usable answer that is not newer ends the search, so no further address is
            // tried.
            if (compareVersions(version.c_str(), line1) >= 0) {
                fileCloseQuietly(file);
                log.notify(netText(NetText::NotNewer), line1, version.c_str());
                break;
            }
            bool read = fileReadLine(file, line2, sizeof line2);
            fileCloseQuietly(file);
            if (!read) continue;
        }
        if (strncmp(line2, "http://", 7) != 0) {
            log.notify("%s", netText(NetText::BadDownloadAddress));
            continue;
        }
        release();
        // Without a file name this serves to learn the length that question 5 shows.
        downloadUrlToFile(request, session, line2, nullptr);
        hold();
        if (state == 1) return false;
        closeRequest(request);
        // Kept in a local for question 7 as well, because the same request is used again for the
        // file and its signature.
        u32 length = (u32)announcedLength(request);
        // Mode 3 downloads without asking. A check by hand in mode 0 asks here, and question 7
        // comes in every mode.
        if (mode <= 2) {
            state = 5;
            log.notify("%s", netText(NetText::NewerFound));
            release();
            bool idle = waitForIdle(5);
            bool answer = idle && ask(5, line1, length);
            hold();
            if (!idle || state == 1) return false;
            if (!answer) {
                log.notify("%s", netText(NetText::DownloadDeclined));
                break;
            }
        }
        state = 6;
        log.notify("%s", netText(NetText::DownloadBegins));
        GString signatureAddress(line2);
        stringAppend(signatureAddress, ".sig");
        // The start finds the signature beside the download.
        GString downloadFile = newTransferFile();
        GString signatureFile = downloadFile;
        stringAppend(signatureFile, ".sig");
        // newTransferFile lists only the download's own name, so the signature is added here to be
        // cleaned up too.
        transferFiles.push_back(signatureFile);
        release();
        // The signature is fetched only after the file has arrived whole, and no more of it than a
        // signature may have.
        bool downloaded = downloadUrlToFile(request, session, line2, downloadFile.c_str()) &&
                          downloadUrlToFile(request, session, signatureAddress.c_str(), signatureFile.c_str(),
                                            longestUpdateSignature);
        // Runs without the lock, since hashing a large file takes time; the stop event ends it
        // early. The offered version is part of what was signed, so a file signed for another
        // version fails.
        bool signedWell = downloaded && checkDownloadSignature(downloadFile.c_str(), line1, signatureFile.c_str(),
                                                               key, keySize, stopEvent);
        hold();
        // Comes before the result is looked at: a stop also makes the signature check fail and
        // would be logged as a bad signature.
        if (state == 1) return false;
        closeRequest(request);
        if (!downloaded) break;
        if (!signedWell) {
            log.notify("%s", netText(NetText::SignatureBad));
            break;
        }
        state = 7;
        log.notify("%s", netText(NetText::DownloadComplete));
        release();
        bool idle = waitForIdle(7);
        bool answer = idle && ask(7, line1, length);
        hold();
        if (!idle || state == 1) return false;
        if (!answer) {
            log.notify("%s", netText(NetText::InstallDeclined));
            break;
        }
        // Naming the file here is what makes threadMain hand it over and finish keep it with its
        // signature. With state 1, a stopWorker from now on only waits for the end.
        result = downloadFile;
        resultVersion = line1;
        state = 1;
        return true;
    }
    return true;
}
