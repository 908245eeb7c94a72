#pragma once
// HTTP transfers over the system's Internet interface: a session per check and a request reused for
// each file. Every call that waits on the network runs on a thread of its own while the caller
// waits for it or for the session's stop event: a stop leaves the call behind to end on its own
// (a closed handle does not wake a blocked read everywhere). The update worker owns one session and
// one request; failures go as texts to their handler.
#include <memory>
#include <mutex>
#include <vector>

#include "core/error.h"
#include "core/gstring.h"
#include "core/types.h"

typedef void* InternetHandle;

// One network call, shared by its caller and the thread that makes it; whichever lets go last
// frees it. A transfer keeps its request handle and counters here.
struct HttpCall {
    HttpCall();
    ~HttpCall();
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;

    std::mutex lock;  // guards handle, received, announced and left
    InternetHandle handle = nullptr;
    u64 received = 0;
    u64 announced = 0;
    bool left = false;  // the caller stopped waiting
    // Written by the call's thread, read by the caller after the end.
    bool ok = false;
    std::vector<GString> reports;
    void* done;  // set when the call has ended
};

struct InternetSession {
    ErrorHandler* handler = nullptr;
    InternetHandle handle = nullptr;
    std::mutex lock;
    // Not owned. While set, calls in progress are left behind and new ones fail at once.
    void* stopEvent = nullptr;

    ~InternetSession();
};

struct HttpRequest {
    ErrorHandler* handler = nullptr;
    std::mutex lock;  // guards current
    std::shared_ptr<HttpCall> current;  // the last transfer

    ~HttpRequest();
};

// Opens the session with the system's proxy settings; failures report text 7.
bool openInternet(InternetSession& session);
void closeSession(InternetSession& session);
// A forced connection test of the address.
bool checkConnection(InternetSession& session, const char* address);
// Requests the address; status 200 and a length are required. Without a file name only the
// announced length is learnt; else the body is copied to the file, which must be exactly that long
// and at most limit bytes (a longer announced length is refused before the file is made).
// A transfer left behind by a stop deletes its file when it ends.
bool downloadUrlToFile(HttpRequest& request, InternetSession& session, const char* address, const char* fileName,
                       u64 limit = ~0ULL);
void closeRequest(HttpRequest& request);
u32 downloadPercent(HttpRequest& request);
u64 announcedLength(HttpRequest& request);
// Text 8 with the address and the thread's last error, or text 7 without an address.
GString internetErrorText(const char* address);
bool reportInternetError(ErrorHandler* handler, const char* address);
