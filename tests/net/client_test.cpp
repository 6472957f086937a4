// The client endpoint: Active, host and port texts, Connect and Disconnect, as the player drives
// them, and the ways a connection attempt must fail.
#include <gtest/gtest.h>

#include <cerrno>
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

TEST(Client, ConnectGivesUpOnAHostThatDoesNotAnswer) {
    // A listener whose queue is full drops new handshakes: the attempt gets no answer at all.
    RawListener listener(0);
    Peer filler(listener.port());
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetConnectTimeout(300ms);
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(listener.port()));
    const auto start = Clock::now();
    EXPECT_FALSE(client.Connect());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(r.errors, std::vector<int>{ETIMEDOUT});

    // The abandoned attempt leaves the socket ready for a fresh one.
    Peer drained;
    drained.Adopt(listener.Accept());
    EXPECT_TRUE(client.Connect());
    EXPECT_TRUE(client.WriteLine("getfilename") == 13);
}

TEST(Client, OpenThenConnectOnAHostThatDropsTheHandshakeTakesOneBudget) {
    RawListener listener(0);
    Peer filler(listener.port());
    Recorder r;  // outlives the client, which reports while it closes
    TTcpClient client;
    r.Attach(client);
    client.SetConnectTimeout(400ms);
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(listener.port()));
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
    Peer drained;
    drained.Adopt(listener.Accept());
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

TEST(Client, DefaultConnectTimeoutIsAFewSeconds) {
    TTcpClient client;
    EXPECT_GE(client.ConnectTimeout(), 1s);
    EXPECT_LE(client.ConnectTimeout(), 5s);
}

}  // namespace
