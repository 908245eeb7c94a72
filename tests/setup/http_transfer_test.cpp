#include "setup/http_transfer.h"

#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/net_texts.h"
#include "gui/kernel/message_box.h"
#include "core/paths.h"
#include "setup/update_checker.h"
#include "setup/update_signature.h"
#include "setup/update_worker.h"
#include "tests/setup/http_test_server.h"
#include "tests/support/bounded_call.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
struct Transfer : ::testing::Test {
    void SetUp() override {
        // The system's proxy settings come from these; the server is local.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy"}) SetEnvironmentVariableA(name, nullptr);
        session.handler = &log;
        request.handler = &log;
        ASSERT_TRUE(openInternet(session));
    }
    // What the test left ends before the request and the server go; closing the request does not
    // wait for its call.
    void TearDown() override {
        endLeftTransfer(server, request, [&] { closeRequest(request); });
    }
    bool fetch(const std::string& path) {
        return downloadUrlToFile(request, session, server.url(path).c_str(), dir.file("out").c_str());
    }
    bool logged(NetText id) {
        std::string text = netText(id);
        text = text.substr(0, text.find('%'));
        for (auto& report : log.reports)
            if (report.first.find(text) != std::string::npos) return true;
        return false;
    }
    HttpTestServer server;
    TempDir dir;
    RecordingHandler log;
    InternetSession session;
    HttpRequest request;
};
}  // namespace

TEST_F(Transfer, LengthAndStatusDecide) {
    struct Case {
        const char* name;
        std::string response;
        bool ok;
        NetText text;
    } cases[] = {
        {"exact", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", true, NetText::Count},
        {"one more", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nhello", false, NetText::TooLong},
        {"one less", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nhello", false, NetText::TooShort},
        {"no length", "HTTP/1.0 200 OK\r\n\r\nhello", false, NetText::AddressFailed},
        {"404 with length", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", false,
         NetText::BadStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.reports.clear();
        server.set("/f", c.response);
        EXPECT_EQ(c.ok, fetch("/f"));
        if (c.ok) {
            EXPECT_EQ("hello", dir.read("out"));
            EXPECT_EQ(5u, announcedLength(request));
            EXPECT_EQ(100u, downloadPercent(request));
            EXPECT_TRUE(log.reports.empty());
        } else {
            EXPECT_TRUE(logged(c.text)) << (log.reports.empty() ? "" : log.lastText());
        }
        closeRequest(request);
    }
}

TEST_F(Transfer, NoFileNameOnlyLearnsTheLength) {
    server.setFile("/big", std::string(3000, 'x'));
    EXPECT_TRUE(downloadUrlToFile(request, session, server.url("/big").c_str(), nullptr));
    EXPECT_EQ(3000u, announcedLength(request));
    EXPECT_TRUE(downloadUrlToFile(request, session, server.url("/big").c_str(), ""));
    EXPECT_FALSE(dir.exists("out"));
    EXPECT_EQ(nullptr, request.current->handle);
}

// While the session's stop event is set nothing is requested; a stop that comes while a request
// waits for a server that never answers returns at once and leaves the request behind.
TEST_F(Transfer, AStopEndsTheWaitForTheServer) {
    HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    session.stopEvent = stop;
    server.setFile("/file", "version\r\n");
    EXPECT_FALSE(fetch("/file"));
    EXPECT_EQ(0, server.requests("/file"));
    EXPECT_TRUE(logged(NetText::AddressFailed));
    ResetEvent(stop);
    EXPECT_TRUE(fetch("/file"));
    EXPECT_EQ("version\r\n", dir.read("out"));

    server.set("/silent", "", true);
    bool result = true;
    {
        // The server answers only when released, which the test does only for a call still waiting at
        // the limit.
        BoundedCall caller([&] { result = fetch("/silent"); }, [&] { server.release(); });
        pollUntil([&] { return server.requests("/silent") != 0; });
        ASSERT_EQ(1, server.requests("/silent"));
        ASSERT_EQ(1, server.holding());
        SetEvent(stop);
        EXPECT_TRUE(caller.finish());
    }
    // What the call did not wait for.
    EXPECT_EQ(1, server.holding()) << "the server answered";
    EXPECT_TRUE(transferRuns(request)) << "the transfer ended before the call returned";
    EXPECT_FALSE(result);
    session.stopEvent = nullptr;
    CloseHandle(stop);
}

TEST_F(Transfer, CloseFromAnotherThreadFailsTheTransfer) {
    server.set("/slow", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
                            std::string(100000, 'y'), true);
    bool result = true;
    std::thread worker([&] { result = fetch("/slow"); });
    // Wait until the transfer has some bytes.
    pollUntil([&] { return downloadPercent(request) != 0; });
    EXPECT_TRUE(BoundedCall([&] { closeRequest(request); }, [&] { server.release(); }).finish());
    // Wine's close does not wake a receive already blocked on the socket (Windows' does): the rest
    // of the body lets such a read return, and the closed handle then ends the transfer.
    server.release();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_LT(downloadPercent(request), 100u);
    EXPECT_TRUE(logged(NetText::AddressFailed));
}

// A release or an opened gate lets go the held replies of its case only: the next case's reply is
// held again at its pause and at half its body, until a gate and a release of its own. The last
// request's client gets no more than the gate let go before the server ends.
TEST(HttpTestServer, EachCaseStartsWithNothingReleasedAndNoGateOpen) {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    auto server = std::make_unique<HttpTestServer>();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n";
    std::string body(1000, 'b');
    for (size_t i = 0; i < body.size(); ++i) body[i] = (char)('a' + i % 26);
    server->set("/held", head + body, true, 100);
    auto ask = [&] {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const DWORD limit = stuckWaitMs();
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&limit, sizeof limit);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(server->port);
        connect(s, (sockaddr*)&address, sizeof address);
        const char request[] = "GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(s, request, sizeof request - 1, 0);
        return s;
    };
    // What the client has once it holds the count (or the reply ended); no count: to the reply's end.
    auto readTo = [](SOCKET s, std::string& got, size_t count) {
        char chunk[4096];
        while (got.size() < count) {
            int n = recv(s, chunk, (int)std::min(sizeof chunk, count - got.size()), 0);
            if (n <= 0) break;
            got.append(chunk, n);
        }
    };
    const size_t paused = head.size() + 100, half = head.size() + 500, all = (size_t)-1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("request " + std::to_string(round + 1));
        const bool last = round == 2;
        SOCKET client = ask();
        EXPECT_TRUE(pollUntil([&] { return server->holding() == 1; }));
        std::string got;
        readTo(client, got, paused);
        EXPECT_EQ(paused, got.size());
        server->openGate();
        readTo(client, got, half);
        EXPECT_EQ(1, server->holding());
        if (last)
            server.reset();
        else
            server->release();
        readTo(client, got, all);
        closesocket(client);
        EXPECT_EQ(last ? (head + body).substr(0, half) : head + body, got) << "got " << got.size() << " bytes";
        if (!last) { EXPECT_TRUE(pollUntil([&] { return server->holding() == 0; })); }
    }
    WSACleanup();
}

TEST(UpdateVersions, CompareAsNumbers) {
    struct Case {
        const char* current;
        const char* server;
        int expected;  // of compareVersions(current, server)
    } cases[] = {
        {"0.1.7", "0.1.7", 0}, {"0.1.9", "0.1.10", -1}, {"0.1.7", "0.1.8", -1}, {"1.2", "1.2.0", 0},
        {"0.1.7", "", 1},      {"1.02", "1.2", 0},      {"2", "1.99.99", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " vs " + c.server);
        EXPECT_EQ(c.expected, compareVersions(c.current, c.server));
    }
}

TEST(UpdateSchedule, NextCheckRule) {
    const i64 now = 1000000;
    EXPECT_EQ(now + 30, nextCheckTime(now, 30, 0, 86400));
    EXPECT_EQ(now + 300, nextCheckTime(now, 300, 0, 86400));
    EXPECT_EQ(now - 100 + 86400, nextCheckTime(now, 30, now - 100, 86400));
    EXPECT_EQ(now + 30, nextCheckTime(now, 30, now - 200000, 86400));
    // An interval below an hour reads as a day.
    EXPECT_EQ(now - 100 + 86400, nextCheckTime(now, 30, now - 100, 0));
    EXPECT_EQ(now + 7200 - 100, nextCheckTime(now, 30, now - 100, 7200));
}

TEST(UpdateApply, PatcherArguments) {
    const char* expected = "\"C:\\Apps\\Ravo\" += \"C:\\t\\p.exe\" -wait \"C:\\Apps\\Ravo\\ravo.exe\" -run "
                           "\"C:\\Apps\\Ravo\\ravo.exe\"";
    EXPECT_STREQ(expected, patcherParameters("C:\\Apps\\Ravo", "C:\\t\\p.exe").c_str());
    EXPECT_STREQ(expected, patcherParameters("C:\\Apps\\Ravo\\", "C:\\t\\p.exe").c_str());
}

TEST(UpdateLog, KeepsTheLastTen) {
    HttpWorker log;
    for (int i = 0; i < 12; ++i) log.notify("entry %d", i);
    ASSERT_EQ(10u, log.entries.size());
    EXPECT_STREQ("entry 2", log.entries.front().text.c_str());
    GString text;
    log.formatLog(text);
    EXPECT_NE(nullptr, strstr(text.c_str(), "entry 11.\r\n"));
}

TEST(UpdateApply, UnsignedFilesStartNothing) {
    static int starts;
    static int quits;
    starts = quits = 0;
    UpdateLauncher savedLauncher = updateLauncher;
    void (*savedQuit)() = updateQuit;
    updateLauncher = [](const char*, const char*, const char*, bool) { return ++starts > 0; };
    updateQuit = [] { ++quits; };
    static int boxes;
    boxes = 0;
    setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char*) { return ++boxes, 0; });
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string signature;  // empty: none
    } cases[] = {
        {"installer, no signature", "MZ rest", ""},
        {"patch, garbage signature", "PT rest", std::string(256, '\x11')},
        {"other bytes", "XY rest", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("kx_updater_17h3634.tmp", c.bytes);
        if (!c.signature.empty()) dir.write("kx_updater_17h3634.tmp.sig", c.signature);
        EXPECT_FALSE(runDownloadedUpdate(dir.file("kx_updater_17h3634.tmp").c_str(), "0.2", releasePublicKey,
                                         releasePublicKeySize));
    }
    EXPECT_EQ(0, starts);
    EXPECT_EQ(0, quits);
    EXPECT_FALSE(dir.exists("ravo_patcher_tmp_1.exe"));
    EXPECT_EQ(3, boxes);
    setMessageBoxSink(nullptr);
    updateLauncher = savedLauncher;
    updateQuit = savedQuit;
}
