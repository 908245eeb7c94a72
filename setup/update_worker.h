#pragma once
// The update check: one worker thread of lowest priority that reads the version file from the
// product's server on a schedule, downloads a newer version with its signature and hands the file
// to the interface thread. The start-up step owns the one HttpDownloader; the subclass on the
// interface side answers the four questions. HttpWorker is the message log the dialog shows.
#include <mutex>
#include <string>
#include <vector>

#include "core/task_queue.h"
#include "setup/http_transfer.h"

class HttpWorker : public ErrorHandler {
public:
    struct Entry {
        i64 time;
        GString text;
    };
    // The caller holds logLock.
    void postMessage(const char* text);
    void notify(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
    bool report(const char* text, int code) override;
    void formatLog(GString& out);

    std::vector<Entry> entries;  // oldest first
    u32 capacity = 10;
    std::recursive_mutex logLock;
};

// The seconds-since-1970 clock of the worker; tests replace it.
extern i64 (*updateClock)();
// The check of a download's signature (verifyUpdateFile), which a set stop event ends; tests
// replace it.
extern bool (*checkDownloadSignature)(const char* fileName, const char* version, const char* signatureFile,
                                      const u8* key, u32 keySize, void* stopEvent);
// Called on the worker thread at its start, before it first takes its lock (point 0), and just
// before it asks the interface thread anything (point 1, with the question's code); tests widen
// the gaps there.
extern void (*updateWorkerPause)(u32 point, u32 code);

// The bound of the version file: two lines of at most 100 and 512 bytes with their ends. (The
// bound of a download's signature file is longestUpdateSignature, update_signature.h.)
const u32 kVersionFileLimit = 100 + 512 + 4;

struct UpdateStatus {
    GString log;
    u32 state = 0;
    i32 percent = -1;
    i64 lastCheck = 0;
    i64 nextCheck = 0;
    u32 downloadLength = 0;
};

// A subclass stops the worker in its own destructor: the thread calls its overrides until the
// done event.
class HttpDownloader {
public:
    HttpDownloader();
    virtual ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // A question carried to the interface thread; a stop ends the wait (false).
    virtual bool askUser(u32 code, const char* text, u32 number) = 0;
    // Hands the accepted download to the interface thread without waiting for it.
    virtual void runUpdate(const char* fileName, const char* version) = 0;
    virtual void noticeFirstCheck() = 0;
    virtual bool isUserIdle(u32 code) = 0;

    void startWorker();
    // Stops the thread and waits for its done event. Nothing the thread waits for outlasts a stop:
    // a transfer in progress is left behind, a question is dropped or no longer waited for.
    void stopWorker();
    void checkNow();
    void setMode(u32 newMode);
    void getStatus(UpdateStatus& out);
    // The state file's five fields; load leaves the object as it was on any failure.
    bool loadState(const char* path);
    bool saveState(const char* path);
    // Step start's reset: interval, delay and mode back to their first values.
    void resetSchedule();
    // Deletes the transfer files that earlier runs left in the work folder; those of another
    // process that still runs stay.
    void deleteLeftovers();

    std::vector<std::string> addressTemplates;
    u32 checkInterval = 86400;
    u32 startDelay = 30;
    u32 mode = 1;
    std::recursive_mutex stateLock;
    i64 lastCheck = 0;
    i64 nextCheck = 0;
    u32 state = 0;
    HttpWorker log;
    u8 firstCheckPending = 1;
    InternetSession session;
    HttpRequest request;
    void* stopEvent;  // set by a stop only: it ends every wait and transfer of the thread
    void* wakeEvent;  // set by checkNow to end the wait for the next check
    void* doneEvent;
    void* thread = nullptr;
    TaskRing tasks;
    // The start of an accepted download, dropped only with the object.
    TaskRing handOver;
    // The key downloads are checked against (the release key unless a test sets another).
    const u8* key;
    u32 keySize;
    // The folder of the transfer files ("$t" unless a test sets another).
    GString workFolder;

    static unsigned __stdcall threadMain(void* self);

private:
    // The schedule loop; it returns with stateLock held, or throws. A result is the accepted download.
    void work(GString& result, GString& resultVersion);
    // The thread's end, lock held: its files but the kept download, state 0, the handles, the
    // done event.
    void finish(const GString& kept);
    // The worker's own taking and releasing of stateLock, known at every point of the thread.
    void hold();
    void release();
    // A new worker thread starting in startState (lock held), after the last one ended.
    void launchThread(u32 startState);
    // Waits for the last thread's very end and closes it.
    void joinThread();
    bool waitForIdle(u32 code);
    // The check of state 4 (lock held); false when a stop ends the thread.
    bool check(GString& result, GString& resultVersion);
    // askUser and noticeFirstCheck, past the pause point.
    bool ask(u32 code, const char* text, u32 number);
    // A new name in the work folder for one transfer, kept for deleteTransferFiles.
    GString newTransferFile();
    // Deletes the files of this thread's transfers except the kept one and its signature.
    void deleteTransferFiles(const GString& kept);

    bool workerHolds = false;  // the worker thread holds stateLock
    std::vector<GString> transferFiles;  // the worker thread's only
};

// The interval in force: below an hour reads as a day.
u32 effectiveInterval(u32 interval);
// The next check: the later of now + delay and last + interval (now + delay when never checked).
i64 nextCheckTime(i64 now, u32 delay, i64 last, u32 interval);
// The version file's address for a template ("$v" replaced by the version).
GString versionAddress(const char* addressTemplate, const char* version);
