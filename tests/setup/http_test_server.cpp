/*
 * One thread accepts connections and gives each its own thread, which reads a single request,
 * looks up the scripted answer, sends it and closes. The tests' thread changes answers and
 * counters under the same lock the reply threads read them with. Held replies sleep on one
 * condition variable and compare the release and gate counters with the values they noted when
 * their request came in. The last two functions work on the client side, checking and ending a
 * request's transfer.
 */
#include "tests/setup/http_test_server.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include "tests/support/bounded_call.h"
#include "tests/support/wait_limit.h"

HttpTestServer::HttpTestServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left 0, so the system picks a free one; getsockname then tells which.
    bind(s, (sockaddr*)&address, sizeof address);
    int size = sizeof address;
    getsockname(s, (sockaddr*)&address, &size);
    port = ntohs(address.sin_port);
    listen(s, 16);
    // Must be set before the thread starts, since serve reads it without the lock.
    listener = s;
    thread = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock so that a reply between testing its condition and going to sleep
        // cannot miss the wake-up.
        stopping = true;
    }
    changed.notify_all();
    // Makes the blocked accept fail, which ends serve. That thread is joined first because it adds
    // to clients; afterwards the list no longer changes.
    closesocket((SOCKET)listener);
    thread.join();
    for (std::thread& client : clients) client.join();
    WSACleanup();
}

void HttpTestServer::release() {
    {
        std::lock_guard<std::mutex> guard(lock);
        // A count rather than a flag: a reply that noted 2 goes on when this becomes 3, while one
        // arriving later notes 3 and waits for the next release.
        ++releases;
    }
    changed.notify_all();
}

void HttpTestServer::openGate() {
    {
        std::lock_guard<std::mutex> guard(lock);
        ++gates;
    }
    changed.notify_all();
}

HttpTestServer::Woken HttpTestServer::waitAfter(unsigned releasesSeen, unsigned gatesSeen, bool gate) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return releases != releasesSeen || stopping || (gate && gates != gatesSeen); });
    // A release wins over a stop, and a stop over a gate, when several have happened by the time
    // the reply wakes.
    return releases != releasesSeen ? Released : stopping ? Stopped : GateOpened;
}

void HttpTestServer::set(const std::string& path, const std::string& response, bool hold, size_t pause) {
    std::lock_guard<std::mutex> guard(lock);
    answers[path] = Answer{response, hold, pause};
}

void HttpTestServer::setFile(const std::string& path, const std::string& body, int lengthDelta) {
    set(path, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string((long)body.size() + lengthDelta) +
                  "\r\nConnection: close\r\n\r\n" + body);
}

int HttpTestServer::requests(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock);
    // Indexing adds a zero entry for a path never asked for, so this needs the lock and cannot be
    // const.
    return asked[path];
}

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void HttpTestServer::serve() {
    for (;;) {
        SOCKET client = accept((SOCKET)listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        clients.emplace_back([this, client] { reply(client); });
    }
}

void HttpTestServer::reply(uintptr_t socket) {
    SOCKET client = (SOCKET)socket;
    {
        std::string request;
        char chunk[2048];
        // The head may arrive in several pieces, so reading goes on to the blank line, or until
        // the client closes or fails.
        while (request.find("\r\n\r\n") == std::string::npos) {
            int n = recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request.append(chunk, n);
        }
        std::string path;
        size_t space = request.find(' ');
        // The path lies between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and 6,
        // giving 6 - 3 - 1 = 2 characters.
        if (space != std::string::npos) path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
        Answer answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false, 0};
        unsigned releasesSeen = 0, gatesSeen = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            ++asked[path];
            auto found = answers.find(path);
            // Copied, so a later set for the path does not change a reply already under way.
            if (found != answers.end()) answer = found->second;
            // Counted with the request, so that a test that saw the request sees it held; what lets
            // it go is a release or gate after this.
            if (answer.hold) ++held;
            releasesSeen = releases;
            gatesSeen = gates;
        }
        if (request.compare(0, 4, "HEAD") == 0) {
            size_t end = answer.response.find("\r\n\r\n");
            answer.response = answer.response.substr(0, end + 4);
        }
        if (answer.hold) {
            // Head and half the body (paused where asked until the gate opens), then nothing until
            // released or the server ends.
            size_t sent = 0;
            auto sendUpTo = [&](size_t to) {
                if (to > sent) send(client, answer.response.data() + sent, (int)(to - sent), 0);
                sent = to;
            };
            size_t end = answer.response.empty() ? 0 : answer.response.find("\r\n\r\n") + 4;
            // With a 60-byte head and a 100-byte body, half is 110. A pause of 10 stops first at
            // 70; a pause of 50 or more would not come before the half and is skipped.
            size_t half = end + (answer.response.size() - end) / 2;
            Woken woken = GateOpened;
            if (answer.pause && end + answer.pause < half) {
                sendUpTo(end + answer.pause);
                woken = waitAfter(releasesSeen, gatesSeen, true);
            }
            if (woken != Stopped) {
                sendUpTo(half);
                // If a release already ended the pause, the counter still differs from the one
                // noted, so this returns at once and the rest follows.
                woken = waitAfter(releasesSeen, gatesSeen, false);
            }
            // Counted down before the rest is sent, so holding can reach 0 while the client is
            // still receiving. On a stop the rest is never sent and the body stays short.
            --held;
            if (woken == Released) sendUpTo(answer.response.size());
        } else {
            send(client, answer.response.data(), (int)answer.response.size(), 0);
        }
        shutdown(client, SD_SEND);
        closesocket(client);
    }
}

bool transferRuns(HttpRequest& request) {
    std::shared_ptr<HttpCall> call;
    {
        std::lock_guard<std::mutex> hold(request.lock);
        // The shared pointer keeps the call and its event alive for the check below, even if the
        // request moves on to another transfer once the lock is dropped.
        call = request.current;
    }
    // A zero timeout only looks at the event. A request with no call counts as not running.
    return call && WaitForSingleObject(call->done, 0) == WAIT_TIMEOUT;
}

void endLeftTransfer(HttpTestServer& server, HttpRequest& request, const std::function<void()>& stop) {
    EXPECT_TRUE(BoundedCall(stop, [&] { server.release(); }).finish())
        << "the close or stop waited for the transfer left";
    // Must come after the stop was tried: released earlier, the transfer could end by itself and a
    // stop that waits for it would go unnoticed.
    server.release();
    EXPECT_TRUE(pollUntil([&] { return !transferRuns(request); })) << "the transfer left did not end";
}
