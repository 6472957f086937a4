// The server endpoint: listening, its properties, the accept-and-serve path, and what it does
// with peers that misbehave, each bounded in time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "net/Sockets.h"

using namespace nettest;

namespace {

struct Served {
    std::string line;
    bool complete;
    std::string host;
};

// A listening server on a port of the system's choice that records every line it is handed.
struct Server {
    // Declared first so that they outlive the server, whose handlers write into them.
    std::mutex m;
    std::vector<Served> served;
    std::atomic<int> entered{0};
    std::unique_ptr<TTcpServer> owned = std::make_unique<TTcpServer>();
    TTcpServer& server = *owned;

    explicit Server(std::chrono::milliseconds lineTimeout = 10s) {
        server.SetLineTimeout(lineTimeout);
        server.OnAccept = [this](TTcpServer&, TCustomIpClient& client) {
            ++entered;
            std::string line = client.ReadLine();
            std::lock_guard<std::mutex> lock(m);
            served.push_back({line, client.LineComplete(), client.RemoteHost()});
        };
        server.SetLocalPort("0");
        server.SetActive(true);
    }
    int port() const { return PortOf(server); }
    size_t count() {
        std::lock_guard<std::mutex> lock(m);
        return served.size();
    }
    Served at(size_t i) {
        std::lock_guard<std::mutex> lock(m);
        return served.at(i);
    }
    bool AllParked() {
        TServerSocketThread* thread = server.AcceptThread();
        return thread && thread->ParkedCount() == thread->PoolCount();
    }
};

bool SendLine(int port, const std::string& text) {
    TTcpClient client;
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(port));
    const bool sent = client.Connect() && client.WriteLine(text) > 0;
    client.Disconnect();
    return sent;
}

TEST(Server, ServesALineWithThePeersAddress) {
    Server s;
    ASSERT_TRUE(s.server.IsListening());
    ASSERT_TRUE(SendLine(s.port(), "getfilename"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 1; }));
    EXPECT_EQ(s.at(0).line, "getfilename");
    EXPECT_TRUE(s.at(0).complete);
    EXPECT_EQ(s.at(0).host, "127.0.0.1");
}

TEST(Server, ActiveIsIdempotentBothWays) {
    Server s;
    TServerSocketThread* thread = s.server.AcceptThread();
    const int handle = s.server.SocketHandle();
    ASSERT_NE(thread, nullptr);
    s.server.SetActive(true);
    EXPECT_EQ(s.server.AcceptThread(), thread);
    EXPECT_EQ(s.server.SocketHandle(), handle);
    s.server.SetActive(false);
    s.server.SetActive(false);
    EXPECT_FALSE(s.server.Active());
    EXPECT_FALSE(s.server.IsListening());
    EXPECT_EQ(s.server.AcceptThread(), nullptr);
}

TEST(Server, NewLocalPortClosesAndActiveListensThere) {
    Server s;
    const int oldPort = s.port();
    const int newPort = FreePort();
    s.server.SetLocalPort(std::to_string(newPort));
    EXPECT_FALSE(s.server.Active());
    EXPECT_FALSE(s.server.IsListening());
    EXPECT_EQ(s.server.AcceptThread(), nullptr);
    EXPECT_FALSE(Peer().Connect(oldPort));

    s.server.SetActive(true);
    ASSERT_TRUE(s.server.IsListening());
    EXPECT_NE(s.server.AcceptThread(), nullptr);
    ASSERT_TRUE(SendLine(newPort, "NoneFile"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 1; }));
    EXPECT_EQ(s.at(0).line, "NoneFile");
}

TEST(Server, SamePortAgainAfterServingCanListenAtOnce) {
    // Switching away from a port and back (the broadcast mark toggled twice) must listen again
    // even though connections served there are still winding down.
    Server s;
    const std::string first = std::to_string(s.port());
    ASSERT_TRUE(SendLine(s.port(), "a"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 1; }));
    s.server.SetActive(false);
    s.server.SetLocalPort(std::to_string(FreePort()));
    s.server.SetActive(true);
    s.server.SetActive(false);
    s.server.SetLocalPort(first);
    s.server.SetActive(true);
    EXPECT_TRUE(s.server.IsListening());
}

TEST(Server, TakenPortLeavesASecondServerOpenNotListeningSilently) {
    Server first;
    TTcpServer second;
    second.SetLocalPort(std::to_string(first.port()));
    EXPECT_NO_THROW(second.SetActive(true));
    EXPECT_TRUE(second.Active());
    EXPECT_FALSE(second.IsListening());
    EXPECT_EQ(second.AcceptThread(), nullptr);

    std::vector<int> errors;
    second.OnError = [&](TBaseSocket&, int code) { errors.push_back(code); };
    second.SetActive(false);
    second.SetActive(true);
    EXPECT_EQ(errors, std::vector<int>{EADDRINUSE});
    EXPECT_TRUE(first.server.IsListening());
}

TEST(Server, LoadingStoresAndLoadedListens) {
    TTcpServer server;
    server.BeginLoading();
    server.SetActive(true);
    server.SetLocalPort("0");
    EXPECT_FALSE(server.IsListening());
    server.Loaded();
    EXPECT_TRUE(server.IsListening());
    EXPECT_NE(server.AcceptThread(), nullptr);
}

TEST(Server, CloseEndsItsThreadsPromptly) {
    const int before = BaselineThreadCount();
    Server s;
    ASSERT_TRUE(SendLine(s.port(), "one"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 1 && s.AllParked(); }));
    EXPECT_EQ(ThreadCount(), before + 2);  // the accept thread and one parked connection thread
    const auto start = Clock::now();
    s.server.SetActive(false);
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == before; }, 2s));
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(Server, DestructionCutsASilentPeerAndDoesNotWait) {
    const int before = BaselineThreadCount();
    auto s = std::make_unique<Server>();  // ten seconds of patience
    Peer silent(s->port());
    ASSERT_TRUE(WaitFor([&] { return s->entered == 1; }));
    const auto start = Clock::now();
    s->owned.reset();
    const std::vector<Served> record = s->served;
    EXPECT_LT(Clock::now() - start, 2s);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].line, "");
    EXPECT_FALSE(record[0].complete);
    EXPECT_TRUE(silent.SeesClose(2s));
    s.reset();
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == before; }, 2s));
}

struct Hostile {
    const char* name;
    void (*act)(Peer&);
};

const Hostile kHostile[] = {
    {"silent", [](Peer& p) { p.Send("getfile"); }},
    {"closes before CR LF", [](Peer& p) { p.Send("getfilename"), p.EndWriting(); }},
    {"longer than 64 KiB", [](Peer& p) { p.Send(std::string(70 * 1024, 'z')); }},
    {"CR without LF, then closes", [](Peer& p) { p.Send("getfilename\r"), p.EndWriting(); }},
};

TEST(Server, HostilePeersGiveNoLineAndFreeTheThread) {
    Server s(200ms);
    for (const auto& h : kHostile) {
        const size_t before = s.count();
        Peer peer(s.port());
        h.act(peer);
        ASSERT_TRUE(WaitFor([&] { return s.count() == before + 1; }, 3s)) << h.name;
        EXPECT_EQ(s.at(before).line, "") << h.name;
        EXPECT_FALSE(s.at(before).complete) << h.name;
        EXPECT_TRUE(peer.SeesClose(2s)) << h.name;
        EXPECT_TRUE(WaitFor([&] { return s.AllParked(); }, 2s)) << h.name;
    }
    // The same thread then serves an honest peer.
    EXPECT_EQ(s.server.AcceptThread()->PoolCount(), 1);
    ASSERT_TRUE(SendLine(s.port(), "getfilename"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == std::size(kHostile) + 1; }));
    EXPECT_EQ(s.at(std::size(kHostile)).line, "getfilename");
}

// Connects from `from`, one of the loopback addresses, so that peers differ by address.
int ConnectFrom(const char* from, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in target = Loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(Server, OneHostThatFloodsHoldsOnlyItsShareOfTheThreads) {
    Server s;  // ten seconds of patience: a silent peer holds its thread
    s.server.SetMaxConnectionsPerHost(2);
    std::vector<Peer> flood;
    for (int i = 0; i < 12; ++i) {
        Peer p;
        p.Adopt(ConnectFrom("127.0.0.2", s.port()));
        flood.push_back(std::move(p));
    }
    ASSERT_TRUE(WaitFor([&] { return s.entered == 2; }, 2s));
    // The connections past the limit are closed at once, without a handler.
    int closed = 0;
    for (Peer& p : flood) closed += p.SeesClose(1s) ? 1 : 0;
    EXPECT_EQ(closed, 10);
    EXPECT_EQ(s.entered, 2);

    // Another host is served at once.
    const auto start = Clock::now();
    Peer honest;
    honest.Adopt(ConnectFrom("127.0.0.1", s.port()));
    ASSERT_TRUE(honest.Send("getfilename\r\n"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 1; }, 2s));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(s.at(0).line, "getfilename");
    EXPECT_EQ(s.at(0).host, "127.0.0.1");

    // When one of its connections ends, the host may open another.
    flood[0].Close();
    flood[1].Close();
    ASSERT_TRUE(WaitFor([&] { return s.count() == 3; }, 2s));
    Peer again;
    again.Adopt(ConnectFrom("127.0.0.2", s.port()));
    ASSERT_TRUE(again.Send("NoneFile\r\n"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 4; }, 2s));
    EXPECT_EQ(s.at(3).line, "NoneFile");
}

// Silent connections from many addresses, each within any per-address limit: at most the bound
// wait for their line at once. Each newcomer cuts the one that has waited longest, so a peer that
// sends its line is served at once, and nothing waits behind the silent ones.
TEST(Server, SilentConnectionsFromManyAddressesWaitOnlyUpToTheBound) {
    Server s;  // ten seconds of patience: without the bound a silent peer holds its thread
    s.server.SetMaxWaitingForLine(3);
    std::vector<Peer> silent;
    for (int i = 0; i < 12; ++i) {
        Peer p;
        p.Adopt(ConnectFrom(("127.0.0." + std::to_string(10 + i)).c_str(), s.port()));
        silent.push_back(std::move(p));
        ASSERT_TRUE(WaitFor([&] { return s.entered == i + 1; }, 2s)) << i;
        std::this_thread::sleep_for(60ms);  // longer than a line takes to follow its connection
    }
    // The first nine were cut, oldest first, each leaving its handler an incomplete line.
    ASSERT_TRUE(WaitFor([&] { return s.count() == 9; }, 2s));
    for (size_t i = 0; i < 9; ++i) EXPECT_FALSE(s.at(i).complete);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(silent[i].SeesClose(i < 9 ? 1000ms : 50ms), i < 9) << i;

    Peer honest;
    honest.Adopt(ConnectFrom("127.0.0.1", s.port()));
    ASSERT_TRUE(honest.Send("getfilename\r\n"));
    ASSERT_TRUE(WaitFor([&] { return s.count() == 11; }, 2s));  // and one more silent one cut
    bool served = false;
    for (size_t i = 9; i < 11; ++i)
        served = served || (s.at(i).complete && s.at(i).line == "getfilename");
    EXPECT_TRUE(served);
    EXPECT_TRUE(silent[9].SeesClose(1000ms));
}

TEST(Server, DestructionWaitsForAHandlerThatOutlastsItsConnection) {
    std::atomic<bool> started{false}, returned{false};
    auto server = std::make_unique<TTcpServer>();
    server->OnAccept = [&](TTcpServer&, TCustomIpClient& client) {
        started = true;
        client.ReadLine();
        // Still busy after the cut, as a handler answering a slow host would be.
        std::this_thread::sleep_for(5300ms);
        returned = true;
    };
    server->SetLocalPort("0");
    server->SetActive(true);
    Peer silent(PortOf(*server));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    server.reset();
    EXPECT_TRUE(returned) << "the server was destroyed under a running handler";
}

TEST(Server, HandlerExceptionClosesTheConnectionAndEndsOnlyItsThread) {
    TTcpServer server;
    std::atomic<int> calls{0};
    server.OnAccept = [&](TTcpServer&, TCustomIpClient& client) {
        if (++calls == 1) throw std::runtime_error("handler failed");
        client.WriteLine("ok");
    };
    server.SetLocalPort("0");
    server.SetActive(true);
    Peer first(PortOf(server));
    EXPECT_TRUE(first.SeesClose());
    ASSERT_TRUE(WaitFor([&] { return server.AcceptThread()->PoolCount() == 0; }));
    Peer second(PortOf(server));
    EXPECT_EQ(second.ReadAll(), "ok\r\n");
    EXPECT_EQ(calls, 2);
}

TEST(Server, SuppliedConnectionThreadServesTheConnection) {
    TTcpServer server;
    std::atomic<TClientSocketThread*> supplied{nullptr};
    std::atomic<bool> servedBySupplied{false};
    server.OnGetThread = [&](TTcpServer&, TClientSocketThread*& thread) {
        thread = new TClientSocketThread(*TServerSocketThread::Current());
        supplied = thread;
    };
    server.OnAccept = [&](TTcpServer&, TCustomIpClient& client) {
        servedBySupplied = supplied.load() && supplied.load()->ClientSocket() == &client;
        client.WriteLine(client.ReadLine());
    };
    server.SetLocalPort("0");
    server.SetActive(true);
    EXPECT_EQ(TServerSocketThread::Current(), nullptr);
    Peer peer(PortOf(server));
    peer.Send("echo\r\n");
    EXPECT_EQ(peer.ReadAll(), "echo\r\n");
    EXPECT_TRUE(servedBySupplied);
    EXPECT_EQ(server.AcceptThread()->PoolCount(), 1);
}

TEST(Server, BlockingModeAcceptsOnTheCallingThread) {
    TTcpServer server;
    server.SetBlockMode(TServerSocketBlockMode::bmBlocking);
    const long me = syscall(SYS_gettid);
    long handlerThread = 0;
    std::string line;
    server.OnAccept = [&](TTcpServer&, TCustomIpClient& client) {
        handlerThread = syscall(SYS_gettid);
        line = client.ReadLine();
    };
    server.SetLocalPort("0");
    server.SetActive(true);
    ASSERT_TRUE(server.IsListening());
    EXPECT_EQ(server.AcceptThread(), nullptr);
    Peer peer(PortOf(server));
    peer.Send("getfilename\r\n");
    ASSERT_TRUE(server.WaitForClient());
    TCustomIpClient client;
    ASSERT_TRUE(server.AcceptClient(client));
    EXPECT_EQ(handlerThread, me);
    EXPECT_EQ(line, "getfilename");
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.RemoteHost(), "127.0.0.1");
}

}  // namespace
