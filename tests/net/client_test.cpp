// The client endpoint: Active, host and port texts, Connect and Disconnect, as the player drives
// them, and the ways a connection attempt must fail.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/Sockets.h"

using namespace nettest;

namespace {

struct Recorder {
    int created = 0, destroyed = 0, connected = 0, disconnected = 0;
    std::vector<int> errors;
    void Attach(TTcpClient& client) {
        client.OnCreateHandle = [this](TBaseSocket&) { ++created; };
        client.OnDestroyHandle = [this](TBaseSocket&) { ++destroyed; };
        client.OnConnect = [this](TBaseSocket&) { ++connected; };
        client.OnDisconnect = [this](TBaseSocket&) { ++disconnected; };
        client.OnError = [this](TBaseSocket&, int code) { errors.push_back(code); };
    }
};

TEST(Client, ActiveIsIdempotentBothWays) {
    RawListener listener;
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetActive(false);
    EXPECT_EQ(r.destroyed, 0);

    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(listener.port()));
    client.SetActive(true);
    ASSERT_TRUE(client.Connected());
    const int handle = client.SocketHandle();
    client.SetActive(true);
    EXPECT_EQ(client.SocketHandle(), handle);
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.connected, 1);
    EXPECT_GE(listener.Accept(), 0);
    EXPECT_FALSE(listener.Pending(50ms));

    client.SetActive(false);
    client.SetActive(false);
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(client.SocketHandle(), INVALID_SOCKET);
    EXPECT_EQ(r.destroyed, 1);
    EXPECT_EQ(r.disconnected, 1);
}

struct TextChange {
    const char* name;
    void (TIpSocket::*set)(const std::string&);
    bool samePortText;  // else: the same host text
    bool closes;
};

TEST(Client, HostAndPortChangesCloseOnlyWhenTheTextChanges) {
    RawListener listener;
    const std::string port = std::to_string(listener.port());
    const TextChange changes[] = {
        {"same host", &TIpSocket::SetRemoteHost, false, false},
        {"same port", &TIpSocket::SetRemotePort, true, false},
        {"other host", &TIpSocket::SetRemoteHost, false, true},
        {"other port", &TIpSocket::SetRemotePort, true, true},
    };
    for (const auto& change : changes) {
        TTcpClient client;
        client.SetRemoteHost("127.0.0.1");
        client.SetRemotePort(port);
        ASSERT_TRUE(client.Connect()) << change.name;
        Peer accepted;
        accepted.Adopt(listener.Accept());
        std::string text = change.samePortText ? port : "127.0.0.1";
        if (change.closes) text = change.samePortText ? "8888" : "127.0.0.2";
        (client.*change.set)(text);
        EXPECT_EQ(client.Active(), !change.closes) << change.name;
        EXPECT_EQ(client.Connected(), !change.closes) << change.name;
        // A change leaves the endpoint closed: it is not reopened with the new text.
        EXPECT_EQ(accepted.SeesClose(change.closes ? 5000ms : 20ms), change.closes) << change.name;
    }
}

TEST(Client, ConnectOnAConnectedClientMakesNoNewConnection) {
    RawListener listener;
    TTcpClient client;
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(listener.port()));
    ASSERT_TRUE(client.Connect());
    EXPECT_GE(listener.Accept(), 0);
    EXPECT_TRUE(client.Connect());
    EXPECT_FALSE(listener.Pending(50ms));
}

TEST(Client, DisconnectOfANeverConnectedClientOnlyClosesTheSocket) {
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetRemotePort(std::to_string(FreePort()));
    client.SetActive(true);
    ASSERT_TRUE(client.Active());
    ASSERT_FALSE(client.Connected());
    client.Disconnect();
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(r.disconnected, 0);
    EXPECT_EQ(r.destroyed, 1);
}

TEST(Client, EmptyHostReachesNobody) {
    // Linux would take 0.0.0.0 as this host; a listener there must see nothing.
    RawListener listener;
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetRemotePort(std::to_string(listener.port()));
    EXPECT_FALSE(client.Connect());
    EXPECT_TRUE(client.Active());
    EXPECT_EQ(r.errors, std::vector<int>{EADDRNOTAVAIL});
    EXPECT_FALSE(listener.Pending(50ms));
}

TEST(Client, LoadingStoresAndLoadedMakesOneSilentAttempt) {
    RawListener listener;
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.BeginLoading();
    client.SetActive(true);
    client.SetRemotePort(std::to_string(listener.port()));
    EXPECT_EQ(client.SocketHandle(), INVALID_SOCKET);
    client.Loaded();
    EXPECT_TRUE(client.Active());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_FALSE(listener.Pending(50ms));
}

TEST(Client, SecondAttemptUsesTheSameSocket) {
    const int port = FreePort();
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(port));
    client.SetActive(true);
    ASSERT_FALSE(client.Connected());
    EXPECT_EQ(r.errors, std::vector<int>{ECONNREFUSED});
    const int handle = client.SocketHandle();

    RawListener listener(16, port);
    ASSERT_TRUE(listener.ok());
    EXPECT_TRUE(client.Connect());
    EXPECT_EQ(client.SocketHandle(), handle);
    EXPECT_GE(listener.Accept(), 0);
}

// A client of a host that drops every handshake: the listener's queue is full, so an attempt
// gets no answer at all.
class UnansweredHost : public ::testing::Test {
  protected:
    void SetUp() override {
        r.Attach(client);
        client.SetRemoteHost("127.0.0.1");
        client.SetRemotePort(std::to_string(listener.port()));
    }
    // Takes the connection that fills the queue, so that the next handshake is answered.
    void drain() { drained.Adopt(listener.Accept()); }

    RawListener listener{0};
    Peer filler{listener.port()};
    Peer drained;
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
};

TEST_F(UnansweredHost, ConnectGivesUp) {
    client.SetConnectTimeout(300ms);
    const auto start = Clock::now();
    EXPECT_FALSE(client.Connect());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(r.errors, std::vector<int>{ETIMEDOUT});

    // The abandoned attempt leaves the socket ready for a fresh one.
    drain();
    EXPECT_TRUE(client.Connect());
    EXPECT_TRUE(client.WriteLine("getfilename") == 13);
}

TEST_F(UnansweredHost, OpenThenConnectTakesOneBudget) {
    client.SetConnectTimeout(400ms);
    const auto start = Clock::now();
    client.SetConnectDeadline(start + 400ms);
    client.SetActive(true);
    EXPECT_FALSE(client.Connect());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 390ms);
    EXPECT_LT(took, 700ms) << "the second attempt waited again";
    EXPECT_EQ(r.errors, (std::vector<int>{ETIMEDOUT, ETIMEDOUT}));

    // Closing forgets the deadline: the next period has a budget of its own.
    client.Disconnect();
    drain();
    EXPECT_TRUE(client.Connect());
}

TEST(Client, UnresolvedHostFailsWithoutAnAttempt) {
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetRemoteHost("999.1.1.1");
    client.SetRemotePort("8888");
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(r.errors, std::vector<int>{EHOSTUNREACH});
}

// The look-up of a host name counts against the connection's budget: a name server that never
// answers (the resolver waits for it through all its retries) holds the caller no longer. Run
// in a child with a mount namespace of its own, whose /etc/resolv.conf names a silent server on
// loopback (the test runs in a network namespace of its own).
TEST(Client, ANameServerThatNeverAnswersHoldsTheConnectForOneBudget) {
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(result[0]);
        const auto report = [&](const std::string& text) {
            [[maybe_unused]] const ssize_t n = ::write(result[1], text.data(), text.size());
            ::_exit(0);
        };
        char folder[] = "/tmp/vuro-resolv-XXXXXX";
        if (!::mkdtemp(folder)) report("skip: no folder");
        const std::string conf = std::string(folder) + "/resolv.conf";
        if (FILE* f = std::fopen(conf.c_str(), "w")) {
            std::fputs("nameserver 127.0.0.1\noptions timeout:2 attempts:2\n", f);
            std::fclose(f);
        }
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            report("skip: no mount namespace or no /etc/resolv.conf here");
        const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in dns{};
        dns.sin_family = AF_INET;
        dns.sin_port = htons(53);
        dns.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(silent, reinterpret_cast<sockaddr*>(&dns), sizeof dns) != 0)
            report("skip: port 53 taken");

        Recorder r;
        TTcpClient client;
        r.Attach(client);
        client.SetConnectTimeout(400ms);
        client.SetRemoteHost("peer.vuro-test.example");
        client.SetRemotePort("8888");
        const auto start = Clock::now();
        client.SetConnectDeadline(start + 400ms);
        client.SetActive(true);
        const bool connected = client.Connect();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        char query[512];
        const bool asked = ::recv(silent, query, sizeof query, MSG_DONTWAIT) > 0;
        std::string errors;
        for (int e : r.errors) errors += std::to_string(e) + " ";
        report(std::string(connected ? "connected" : "failed") + " " +
               std::to_string(took.count()) + " " + (asked ? "asked" : "not-asked") + " " + errors);
    }
    ::close(result[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    if (text.rfind("skip", 0) == 0) GTEST_SKIP() << text;
    std::istringstream words(text);
    std::string outcome, asked;
    long long ms = 0;
    int firstError = 0;
    words >> outcome >> ms >> asked >> firstError;
    EXPECT_EQ(outcome, "failed") << text;
    EXPECT_EQ(asked, "asked") << "the look-up never reached the silent server: " << text;
    EXPECT_GE(ms, 390) << text;
    EXPECT_LT(ms, 1500) << "the look-up outlived the budget: " << text;
    EXPECT_EQ(firstError, ETIMEDOUT) << text;
}

TEST(Client, DefaultConnectTimeoutIsAFewSeconds) {
    TTcpClient client;
    EXPECT_GE(client.ConnectTimeout(), 1s);
    EXPECT_LE(client.ConnectTimeout(), 5s);
}

}  // namespace
