#pragma once
// A scripted HTTP server on 127.0.0.1 for the transfer and update tests: each path answers with the
// raw response set for it; a held path sends its head and part of its body (nothing, when its
// response is empty), then waits until the server ends or is released. A release or an opened gate
// lets go the replies held when it is made, never a later one: each case of a test starts on a
// server with nothing released and no gate open. Also what a test reads of a request's last
// transfer, and the end of what a test left.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "setup/http_transfer.h"

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    // The response to GET path: status line, headers and body as given. A held reply with a pause
    // stops after that many bytes of its body until the gate opens, then sends the rest of its part.
    void set(const std::string& path, const std::string& response, bool hold = false, size_t pause = 0);
    // "200 OK" with a Content-Length of the body (lengthDelta added).
    void setFile(const std::string& path, const std::string& body, int lengthDelta = 0);
    std::string url(const std::string& path) const;
    // The requests for the path so far.
    int requests(const std::string& path);
    // The replies held so far send the rest of their body.
    void release();
    // The replies paused so far send the rest of their part before the hold.
    void openGate();
    // The held replies not yet released or ended (a length-only request's among them, whose client
    // may have closed its end).
    int holding() const { return held.load(); }

    unsigned short port = 0;

private:
    void serve();
    void reply(uintptr_t client);
    enum Woken { Released, Stopped, GateOpened };
    // Waits until the server ends, or a release (or, when asked, a gate) follows those counted.
    Woken waitAfter(unsigned releasesSeen, unsigned gatesSeen, bool gate);
    struct Answer {
        std::string response;
        bool hold;
        size_t pause;
    };
    std::map<std::string, Answer> answers;
    std::map<std::string, int> asked;
    std::mutex lock;
    std::atomic<int> held{0};
    uintptr_t listener;
    // Guarded by the lock.
    std::condition_variable changed;
    bool stopping = false;
    unsigned releases = 0, gates = 0;
    std::thread thread;
    std::vector<std::thread> clients;  // one per connection, joined at the end
};

// Whether the request's last transfer still runs: its call has not ended (a stop leaves it behind).
bool transferRuns(HttpRequest& request);
// What a test left ends before its fixture goes, each wait bounded by the tests' limit: the stop (a
// close or the worker's stop) returns without waiting for the transfer, then the server lets its held
// replies go and the request's last transfer ends.
void endLeftTransfer(HttpTestServer& server, HttpRequest& request, const std::function<void()>& stop);
