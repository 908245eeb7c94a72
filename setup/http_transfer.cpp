/*
 * Runs the WinINet calls that wait on the network on detached threads, so that a stop event can
 * free the caller early. checkConnection and downloadUrlToFile make an HttpCall, give runCall a
 * body that holds copies of its arguments, and let finishCall replay the thread's reports to the
 * caller's handler. The call's lock joins both sides: the thread stores its handle and counts
 * bytes under it, and the caller closes the handle or marks the call as left under it. A download
 * needs openInternet first; downloadPercent and announcedLength read its HttpCall through the
 * request.
 */
#include "setup/http_transfer.h"

#include <windows.h>
#include <wininet.h>

#include <functional>
#include <string>
#include <thread>

#include "app/net_texts.h"
#include "core/gfile.h"
#include "core/guard.h"
#include "core/paths.h"
#include "core/processor_fault.h"
#include "core/system.h"

HttpCall::HttpCall() : done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

// Runs when the last shared pointer goes, so nobody else can be using the handle and no lock is
// taken. The handle a failed transfer kept is closed here at the latest.
HttpCall::~HttpCall() {
    if (handle) InternetCloseHandle(handle);
    if (done) CloseHandle(done);
}

namespace {
// The reports of a call's thread, kept in the call for its caller.
class CallLog : public ErrorHandler {
public:
    explicit CallLog(HttpCall& call) : call(call) {}
    // The result is false so that a failing step can report and return in one statement. The
    // number is dropped; finishCall replays the texts with 0.
    bool report(const char* text, int) override {
        call.reports.emplace_back(text);
        return false;
    }
    // Text 8 with the address and this thread's last error; false.
    bool failed(const std::string& address) { return report(internetErrorText(address.c_str()).c_str(), 0); }

    HttpCall& call;
};

InternetHandle callHandle(HttpCall& call) {
    std::lock_guard<std::mutex> hold(call.lock);
    // A handle closed by a stop or by closeRequest sets no error of its own, so one is set here
    // for failed() to put into its text.
    if (!call.handle) SetLastError(ERROR_INVALID_HANDLE);
    return call.handle;
}

void closeCallHandle(HttpCall& call) {
    // Closed under the lock, so that the call's thread never sees a handle being closed.
    std::lock_guard<std::mutex> hold(call.lock);
    if (call.handle) InternetCloseHandle(call.handle);
    call.handle = nullptr;
}

// The returned copy keeps the call alive for its reader, even when a new download replaces
// request.current meanwhile.
std::shared_ptr<HttpCall> currentCall(HttpRequest& request) {
    std::lock_guard<std::mutex> hold(request.lock);
    return request.current;
}

bool isSet(void* event) { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Runs the body on a thread of its own and waits for its end or for the stop event. A stopped call
// is left behind with its handle closed; its thread holds the call and copies of what it was given,
// nothing of the caller's. True when the call ended by itself.
bool runCall(const std::shared_ptr<HttpCall>& call, void* stopEvent, const std::string& address,
             std::function<void(HttpCall&)> body) {
    if (isSet(stopEvent)) return false;
    auto run = [call, body, address] {
        WatchedThread watch("an HTTP transfer's thread");
        try {
            body(*call);
        } catch (...) {
            call->ok = false;
            // Set on this thread just before the report, because the text is built from the
            // thread's last error.
            SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
            callGuarded(nullptr, [&] { CallLog(*call).failed(address); });
        }
        // Comes last: the caller reads ok and reports without the lock once this event is set.
        SetEvent(call->done);
    };
    try {
        std::thread(run).detach();
    } catch (...) {
        // Here the stop event goes unnoticed until the body has ended; the wait below then returns
        // at once.
        run();  // no thread to be had: the call runs here
    }
    HANDLE waits[2] = {call->done, stopEvent};
    // When both events are set the lower index wins, so a call that has ended counts as ended even
    // if a stop came too.
    if (WaitForMultipleObjects(stopEvent ? 2 : 1, waits, FALSE, INFINITE) == WAIT_OBJECT_0) return true;
    std::lock_guard<std::mutex> hold(call->lock);
    // Set under the same lock under which transfer() stores its handle. Either the handle is
    // already there and is closed here, or transfer() finds left set and closes it itself.
    call->left = true;
    if (call->handle) InternetCloseHandle(call->handle);
    call->handle = nullptr;
    return false;
}

// The end of a call for its caller: what its thread reported, or the cancellation of a stopped one.
bool finishCall(HttpCall& call, bool ended, ErrorHandler* handler, const char* address) {
    // The reports of a stopped call are not touched, since its thread may still be adding to them.
    if (!ended) {
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return reportInternetError(handler, address);
    }
    if (handler)
        for (const GString& text : call.reports) handler->report(text.c_str(), 0);
    return call.ok;
}

// The body into the open file; false after a report.
bool copyBody(HttpCall& call, GFile& file, const std::string& address, CallLog& log) {
    std::vector<u8> buffer;  // grows to the largest block the server made ready at once
    for (;;) {
        DWORD ready = 0;
        InternetHandle handle = callHandle(call);
        if (!handle || !InternetQueryDataAvailable(handle, &ready, 0, 0)) return log.failed(address);
        // One byte more than needed: a first block of 4096 makes the buffer 4097, and later blocks
        // up to that size fit without growing it.
        if (ready > buffer.size()) buffer.resize((size_t)ready + 1);
        DWORD read = 0;
        handle = callHandle(call);
        if (!handle || !InternetReadFile(handle, buffer.data(), ready, &read)) return log.failed(address);
        // Nothing read means the end of the body. With 1000 bytes announced and 900 received, the
        // file is reported as too short.
        if (read == 0) {
            bool complete;
            {
                std::lock_guard<std::mutex> hold(call.lock);
                complete = call.received == call.announced;
            }
            if (!complete) return reportFileError(file, netText(NetText::TooShort), nullptr, 0), false;
            return true;
        }
        if (!fileWrite(file, buffer.data(), read)) return false;
        bool over;
        {
            std::lock_guard<std::mutex> hold(call.lock);
            call.received += read;
            // The block is already written when it is counted: 900 received plus a block of 200
            // makes 1100 of 1000 announced, and the copy ends there.
            over = call.received > call.announced;
        }
        if (over) return reportFileError(file, netText(NetText::TooLong), nullptr, 0), false;
    }
}

// One transfer on the call's thread. A failed transfer keeps its handle until it is closed.
void transfer(HttpCall& call, InternetHandle session, const std::string& address, const std::string& fileName,
              u64 limit) {
    CallLog log(call);
    InternetHandle opened = InternetOpenUrlA(session, address.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!opened) {
        log.failed(address);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(call.lock);
        // The stop came while the address was being opened, when the call had no handle yet that
        // runCall could close.
        if (call.left) {
            InternetCloseHandle(opened);
            return;
        }
        call.handle = opened;
    }
    DWORD status = 0, size = sizeof status;
    InternetHandle handle = callHandle(call);
    if (!handle || !HttpQueryInfoA(handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        log.failed(address);
        return;
    }
    if (status != 200) {
        GString text;
        stringFormat(text, netText(NetText::BadStatus), address.c_str(), (unsigned)status);
        log.report(text.c_str(), 0);
        return;
    }
    DWORD length = 0;
    // HttpQueryInfoA overwrites the size with what it returned, so it is set again for each query.
    size = sizeof length;
    handle = callHandle(call);
    // A reply without a Content-Length header fails here, before a file is made.
    if (!handle || !HttpQueryInfoA(handle, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr)) {
        log.failed(address);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(call.lock);
        // Stored before the limit is checked, so announcedLength also answers for a file refused
        // as too large.
        call.announced = length;
    }
    if (fileName.empty()) {
        closeCallHandle(call);
        call.ok = true;
        return;
    }
    if (length > limit) {
        GString text;
        stringFormat(text, netText(NetText::TooLarge), (unsigned)length, address.c_str(), (unsigned)limit);
        log.report(text.c_str(), 0);
        return;
    }
    GFile file(&log);
    if (!fileOpen(file, fileName.c_str(), FileMode::Write)) return;
    bool copied = copyBody(call, file, address, log);
    // A failed close fails the transfer too, even when the whole body was copied.
    call.ok = copied && fileClose(file);
    if (file.isOpen()) fileCloseQuietly(file);
    if (call.ok) closeCallHandle(call);
    bool left;
    {
        std::lock_guard<std::mutex> hold(call.lock);
        left = call.left;
    }
    // Nobody waits for the file any more.
    if (left) deleteFile(fileName.c_str());
}
}  // namespace

InternetSession::~InternetSession() { closeSession(*this); }

HttpRequest::~HttpRequest() { closeRequest(*this); }

GString internetErrorText(const char* address) {
    // Read first, before another call can change it; this must run on the thread whose call
    // failed.
    DWORD code = GetLastError();
    GString system = systemErrorText(code, "wininet.dll");
    GString text;
    if (address)
        stringFormat(text, netText(NetText::AddressFailed), address, system.c_str());
    else
        stringFormat(text, netText(NetText::SessionFailed), system.c_str());
    return text;
}

bool reportInternetError(ErrorHandler* handler, const char* address) {
    if (handler) handler->report(internetErrorText(address).c_str(), 0);
    return false;
}

// A session that is already open has to go through closeSession first, as the handle is
// overwritten. A failure is reported with the lock held, so the handler must not open or close
// this session.
bool openInternet(InternetSession& session) {
    GString agent = productName();
    std::lock_guard<std::mutex> hold(session.lock);
    session.handle = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session.handle) return true;
    reportInternetError(session.handler, nullptr);
    return false;
}

void closeSession(InternetSession& session) {
    std::lock_guard<std::mutex> hold(session.lock);
    if (session.handle) InternetCloseHandle(session.handle);
    session.handle = nullptr;
}

// Uses the session's stop event and handler but not its handle, so it also works before
// openInternet.
bool checkConnection(InternetSession& session, const char* address) {
    auto call = std::make_shared<HttpCall>();
    std::string url(address);
    bool ended = runCall(call, session.stopEvent, url, [url](HttpCall& c) {
        if (InternetCheckConnectionA(url.c_str(), FLAG_ICC_FORCE_CONNECTION, 0))
            c.ok = true;
        else
            CallLog(c).failed(url);
    });
    return finishCall(*call, ended, session.handler, address);
}

// The call stays in the request, so its percentage and length can still be read. A transfer still
// running fails when it next asks for its handle.
void closeRequest(HttpRequest& request) {
    if (std::shared_ptr<HttpCall> call = currentCall(request)) closeCallHandle(*call);
}

u32 downloadPercent(HttpRequest& request) {
    std::shared_ptr<HttpCall> call = currentCall(request);
    if (!call) return 0;
    std::lock_guard<std::mutex> hold(call->lock);
    // Multiplied first, in 64 bits: 750 of 1000 bytes give 75, and 2 of 3 give 66. It is 0 while
    // no length is known.
    return call->announced ? (u32)(call->received * 100 / call->announced) : 0;
}

u64 announcedLength(HttpRequest& request) {
    std::shared_ptr<HttpCall> call = currentCall(request);
    if (!call) return 0;
    std::lock_guard<std::mutex> hold(call->lock);
    return call->announced;
}

bool downloadUrlToFile(HttpRequest& request, InternetSession& session, const char* address, const char* fileName,
                       u64 limit) {
    // A new call for each download, so a thread left behind by an earlier stop goes on counting in
    // its own.
    auto call = std::make_shared<HttpCall>();
    {
        std::lock_guard<std::mutex> hold(request.lock);
        request.current = call;
    }
    InternetHandle sessionHandle;
    {
        std::lock_guard<std::mutex> hold(session.lock);
        // The thread gets the handle's value and no reference to the session, which may be gone
        // before a left call ends.
        sessionHandle = session.handle;
    }
    std::string url(address), name(fileName ? fileName : "");
    bool ended = runCall(call, session.stopEvent, url, [sessionHandle, url, name, limit](HttpCall& c) {
        transfer(c, sessionHandle, url, name, limit);
    });
    return finishCall(*call, ended, request.handler, address);
}
