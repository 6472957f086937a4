// Lines and bytes over a connected client: ReadLine's peeking reader, WriteLine, resolution.
#include <gtest/gtest.h>
#include <netdb.h>

#include <cctype>
#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/Sockets.h"

using namespace nettest;

namespace {

// A TTcpClient connected to a raw peer that the test writes into.
struct Connection {
    // Every code OnError reports, in order; the silent-peer test expects exactly one ETIMEDOUT
    // here.
    std::vector<int> errors;  // outlives the client, which may report while it closes
    // Members are built in declaration order, so the listener exists and has its port before the
    // constructor connects to it.
    RawListener listener;
    TTcpClient client;
    Peer peer;

    // Connects the client to the listener over loopback, and hands the accepted socket to the peer
    // only if Connect succeeded; tests check Connected() before relying on the peer.
    Connection() {
        // Installed before Connect so that a failed connect is recorded too.
        client.OnError = [this](TBaseSocket&, int code) { errors.push_back(code); };
        client.SetRemoteHost("127.0.0.1");
        client.SetRemotePort(std::to_string(listener.port()));
        if (client.Connect()) peer.Adopt(listener.Accept());
    }
    // Sends each segment only once the reader has taken everything sent before it, so that
    // every segment reaches a separate peek.
    void Feed(const std::vector<std::string>& segments) {
        for (size_t i = 0; i < segments.size(); ++i) {
            if (i > 0) {
                // Unread counts bytes in the client's socket that the reader has not taken yet; if
                // it never drains, the assertion returns from Feed and later segments are never
                // sent.
                ASSERT_TRUE(WaitFor([&] { return Unread(client.SocketHandle()) == 0; }));
            }
            ASSERT_TRUE(peer.Send(segments[i]));
        }
    }
};

// One ReadLine scenario: peerCloses ends the peer's writing after all segments, line is the
// expected ReadLine result and complete the expected LineComplete().
struct LineCase {
    const char* name;
    std::vector<std::string> segments;
    bool peerCloses;
    std::string line;
    bool complete;
    // For example, "\nb\r\n" as the last segment leaves "b\r\n", 3 bytes, after the CR LF that
    // ends the line is taken.
    int left;  // bytes still in the socket afterwards
};

const std::string k1200(1200, 'x');
const std::string k510(510, 'a');

const LineCase kLineCases[] = {
    {"whole line", {"getfilename\r\n"}, false, "getfilename", true, 0},
    {"delimiter in a later segment", {"getfile", "name\r\n"}, false, "getfilename", true, 0},
    {"1200 bytes, then what follows stays", {k1200 + "\r\ntail"}, false, k1200, true, 4},
    // Real networks cut lines anywhere: the reader gathers them across segments.
    {"CR and LF in two segments", {"getfilename\r", "\n"}, false, "getfilename", true, 0},
    {"a long line in three segments, CR LF split",
     {k1200, k510 + "\r", "\nb\r\n"},
     false,
     k1200 + k510,
     true,
     3},
    {"one byte at a time",
     {"N", "o", "n", "e", "F", "i", "l", "e", "\r", "\n"},
     false,
     "NoneFile",
     true,
     0},
    {"a lone CR is part of the line", {"a\rb", "\r\n"}, false, "a\rb", true, 0},
    {"zero byte is an ordinary byte",
     {std::string("ab\0cd\r\n", 7), "gh\r\n"},
     false,
     std::string("ab\0cd", 5),
     true,
     4},
    {"peer closes without sending", {}, true, "", false, 0},
    {"peer closes before the delimiter", {"getfilename"}, true, "", false, 0},
};

class ReadLineCases : public ::testing::TestWithParam<LineCase> {};

// ReadLine runs on another thread so that Feed can wait between segments while the reader is
// blocked in its peek.
TEST_P(ReadLineCases, ReadsExactlyTheLine) {
    const LineCase& c = GetParam();
    Connection connection;
    ASSERT_TRUE(connection.client.Connected());
    auto result = std::async(std::launch::async, [&] { return connection.client.ReadLine(); });
    connection.Feed(c.segments);
    if (c.peerCloses) {
        if (!c.segments.empty()) {
            // The close comes only after the last segment has been taken, so end of stream reaches
            // its own peek.
            ASSERT_TRUE(WaitFor([&] { return Unread(connection.client.SocketHandle()) == 0; }));
        }
        connection.peer.EndWriting();
    }
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), c.line);
    EXPECT_EQ(connection.client.LineComplete(), c.complete);
    EXPECT_EQ(Unread(connection.client.SocketHandle()), c.left);
}

// Test names may hold only letters, digits and underscores, so "CR and LF in two segments" becomes
// "CR_and_LF_in_two_segments"; the unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Net, ReadLineCases, ::testing::ValuesIn(kLineCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The count includes the delimiter: 11 + 2 = 13 after the first line, then 8 + 2 more gives 23, so
// each ReadLine took only its own line.
TEST(ReadLine, ConsumesOnlyTheLineAndCountsIt) {
    Connection connection;
    ASSERT_TRUE(connection.peer.Send("getfilename\r\nNoneFile\r\n"));
    EXPECT_EQ(connection.client.ReadLine(), "getfilename");
    EXPECT_EQ(connection.client.ReceivedCount(), 13);
    EXPECT_EQ(connection.client.ReadLine(), "NoneFile");
    EXPECT_EQ(connection.client.ReceivedCount(), 23);
}

// 65536 bytes followed by CR LF: the limit itself still yields the whole line, marked complete.
TEST(ReadLine, LineOfExactlyTheLimitIsWhole) {
    Connection connection;
    const std::string line(64 * 1024, 'p');
    auto result = std::async(std::launch::async, [&] { return connection.client.ReadLine(); });
    ASSERT_TRUE(connection.peer.Send(line + "\r\n"));
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), line);
    EXPECT_TRUE(connection.client.LineComplete());
}

// 65536 + 2000 bytes with no delimiter: the read returns an empty, incomplete line.
TEST(ReadLine, GivesUpOnALineLongerThan64KiB) {
    Connection connection;
    auto result = std::async(std::launch::async, [&] { return connection.client.ReadLine(); });
    // The peer keeps the connection open: only the length ends the read.
    ASSERT_TRUE(connection.peer.Send(std::string(64 * 1024 + 2000, 'a')));
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), "");
    EXPECT_FALSE(connection.client.LineComplete());
}

// "getfile" is sent before the read starts and nothing follows, so the read ends only after the
// 150 ms timeout, reporting ETIMEDOUT once.
TEST(ReadLine, GivesUpOnASilentPeer) {
    Connection connection;
    connection.client.SetLineTimeout(150ms);
    ASSERT_TRUE(connection.peer.Send("getfile"));
    const auto start = Clock::now();
    auto result = std::async(std::launch::async, [&] { return connection.client.ReadLine(); });
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_GE(Clock::now() - start, 150ms);
    EXPECT_EQ(result.get(), "");
    EXPECT_FALSE(connection.client.LineComplete());
    EXPECT_EQ(connection.errors, std::vector<int>{ETIMEDOUT});
}

TEST(ReadLine, DefaultsToTenSecondsOfPatience) {
    TTcpClient client;
    EXPECT_EQ(client.LineTimeout(), 10s);
}

// 11 + 2 bytes, then 1 + 1 with the "|" delimiter, 15 in all; Disconnect lets ReadAll see the end
// of stream.
TEST(WriteLine, SendsTextAndDelimiterAsOneBuffer) {
    Connection connection;
    EXPECT_EQ(connection.client.WriteLine("getfilename"), 13);
    EXPECT_EQ(connection.client.WriteLine("x", "|"), 2);
    EXPECT_EQ(connection.client.SentCount(), 15);
    connection.client.Disconnect();
    EXPECT_EQ(connection.peer.ReadAll(), "getfilename\r\nx|");
}

TEST(WriteLine, PeerThatHasGoneGivesAnErrorNotASignal) {
    // No StartSockets here: the send itself must not raise SIGPIPE.
    Connection connection;
    connection.peer.Close();
    int result = 0;
    // Early writes can still land in the kernel's buffer after the peer closed, so it retries up
    // to 200 times, 1 ms apart, until one fails.
    for (int i = 0; i < 200 && result != SOCKET_ERROR; ++i) {
        result = connection.client.WriteLine("getfilename");
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    ASSERT_FALSE(connection.errors.empty());
    // Which of the two codes appears depends on what the kernel reports first.
    EXPECT_TRUE(connection.errors.back() == EPIPE || connection.errors.back() == ECONNRESET);
}

TEST(WriteLine, OnClosedEndpointFailsAndReports) {
    TTcpClient client;
    int reported = 0;
    client.OnError = [&](TBaseSocket&, int) { ++reported; };
    // Without a connection, the write fails and OnError runs exactly once.
    EXPECT_EQ(client.WriteLine("x"), SOCKET_ERROR);
    EXPECT_EQ(reported, 1);
}

TEST(WriteLine, SendHandlerMayShortenButNotOverrun) {
    Connection connection;
    // The handler grows the length by 100, yet only "ab\r\n", 4 bytes, goes out; shrinking it to 1
    // sends just "c".
    connection.client.OnSend = [](TBaseSocket&, const void*, int& length) { length += 100; };
    EXPECT_EQ(connection.client.WriteLine("ab"), 4);
    connection.client.OnSend = [](TBaseSocket&, const void*, int& length) { length = 1; };
    EXPECT_EQ(connection.client.WriteLine("cd"), 1);
    connection.client.Disconnect();
    EXPECT_EQ(connection.peer.ReadAll(), "ab\r\nc");
}

struct HostCase {
    const char* host;
    const char* resolved;
};

TEST(Resolve, Hosts) {
    const HostCase cases[] = {
        {"", "0.0.0.0"},   {"127.0.0.1", "127.0.0.1"}, {"127.1", "127.1"},
        {"1.2.3.4.5", ""}, {"999.1.1.1", ""},          {"localhost", "127.0.0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(TIpSocket::ResolveHost(c.host), c.resolved) << c.host;
}

TEST(Resolve, Ports) {
    EXPECT_EQ(TIpSocket::ResolvePort(""), 0);
    EXPECT_EQ(TIpSocket::ResolvePort("8889"), 8889);
    EXPECT_EQ(TIpSocket::ResolvePort("65535"), 65535);
    // Out of range, negative or partly numeric ports throw ESocketError, while 65535 is accepted.
    for (const char* bad : {"abc", "70000", "-1", "88x"})
        EXPECT_THROW(TIpSocket::ResolvePort(bad), ESocketError) << bad;
}

TEST(Resolve, ServiceNames) {
    servent* http = getservbyname("http", nullptr);
    if (!http) GTEST_SKIP() << "no services database";
    // s_port is in network byte order, hence ntohs; the test is skipped when the services database
    // has no "http".
    EXPECT_EQ(TIpSocket::ResolvePort("http"), ntohs(static_cast<uint16_t>(http->s_port)));
}

}  // namespace
