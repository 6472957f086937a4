// The server's pool of connection threads: ten at most, serving at the same time, woken in
// rotating order, and reused rather than replaced.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/Sockets.h"

using namespace nettest;

namespace {

// Handlers read their line, then hold their thread until the test lets them go.
struct HeldServer {
    std::mutex m;
    std::condition_variable released;
    int permits = 0;
    int running = 0;
    std::vector<std::string> lines;
    std::vector<long> threads;  // the system thread that served each line
    int threadRequests = 0;
    std::unique_ptr<TTcpServer> server = std::make_unique<TTcpServer>();

    HeldServer() {
        server->OnAccept = [this](TTcpServer&, TCustomIpClient& client) {
            const std::string line = client.ReadLine();
            std::unique_lock<std::mutex> lock(m);
            lines.push_back(line);
            threads.push_back(syscall(SYS_gettid));
            ++running;
            released.wait_for(lock, 5s, [&] { return permits > 0; });
            if (permits > 0) --permits;
            --running;
        };
        server->OnGetThread = [this](TTcpServer&, TClientSocketThread*&) {
            std::lock_guard<std::mutex> lock(m);
            ++threadRequests;
        };
        server->SetLocalPort("0");
        server->SetActive(true);
    }
    ~HeldServer() { Release(1000); }
    void Release(int n) {
        std::lock_guard<std::mutex> lock(m);
        permits += n;
        released.notify_all();
    }
    template <class F>
    auto With(F&& f) {
        std::lock_guard<std::mutex> lock(m);
        return f();
    }
    int port() const { return PortOf(*server); }
    TServerSocketThread& acceptThread() const { return *server->AcceptThread(); }
};

TEST(Pool, ElevenPeersTenServedAtOnceTheEleventhWhenOneParks) {
    const int before = BaselineThreadCount();
    HeldServer s;
    std::vector<Peer> peers(11);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(peers[i].Connect(s.port()));
        ASSERT_TRUE(peers[i].Send("peer" + std::to_string(i) + "\r\n"));
        ASSERT_TRUE(WaitFor([&] { return s.With([&] { return s.running == i + 1; }); })) << i;
    }
    EXPECT_EQ(s.acceptThread().PoolCount(), 10);
    EXPECT_EQ(s.acceptThread().ParkedCount(), 0);
    EXPECT_EQ(ThreadCount(), before + 11);

    ASSERT_TRUE(peers[10].Connect(s.port()));  // completes in the listen queue
    ASSERT_TRUE(peers[10].Send("peer10\r\n"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(s.With([&] { return s.lines.size(); }), 10u);

    s.Release(1);
    ASSERT_TRUE(WaitFor([&] { return s.With([&] { return s.lines.size() == 11; }); }));
    const std::set<long> firstTen =
        s.With([&] { return std::set<long>(s.threads.begin(), s.threads.begin() + 10); });
    EXPECT_EQ(firstTen.size(), 10u);
    EXPECT_EQ(s.With([&] { return s.lines.back(); }), "peer10");
    EXPECT_EQ(firstTen.count(s.With([&] { return s.threads.back(); })), 1u);
    EXPECT_EQ(s.With([&] { return s.threadRequests; }), 10);

    s.Release(10);
    EXPECT_TRUE(WaitFor([&] { return s.acceptThread().ParkedCount() == 10; }));
    EXPECT_EQ(ThreadCount(), before + 11);
}

TEST(Pool, ParkedThreadsAreReusedInRotatingOrder) {
    HeldServer s;
    // Fill the pool: ten peers held at once, then let go.
    std::vector<Peer> peers(10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(peers[i].Connect(s.port()) && peers[i].Send("x\r\n"));
        ASSERT_TRUE(WaitFor([&] { return s.With([&] { return s.running == i + 1; }); })) << i;
    }
    s.Release(1000);
    const int pool = 10;
    ASSERT_TRUE(WaitFor([&] { return s.acceptThread().ParkedCount() == pool; }));
    const std::set<long> poolThreads =
        s.With([&] { return std::set<long>(s.threads.begin(), s.threads.end()); });

    // One connection at a time, each after the last has parked: every one goes to the next
    // thread in the pool, so a full round touches each thread once.
    std::vector<long> order;
    for (int i = 0; i < 2 * pool; ++i) {
        Peer p(s.port());
        ASSERT_TRUE(p.Send("again\r\n"));
        ASSERT_TRUE(WaitFor([&] { return s.With([&] { return s.lines.size() == 11u + i; }); }));
        ASSERT_TRUE(WaitFor([&] { return s.acceptThread().ParkedCount() == pool; }));
        order.push_back(s.With([&] { return s.threads.back(); }));
    }
    for (int i = 0; i < pool; ++i) EXPECT_EQ(order[i], order[i + pool]) << i;
    EXPECT_EQ(std::set<long>(order.begin(), order.begin() + pool).size(), size_t(pool));
    for (long t : order) EXPECT_EQ(poolThreads.count(t), 1u);
    EXPECT_EQ(s.acceptThread().PoolCount(), pool);
    EXPECT_EQ(s.With([&] { return s.threadRequests; }), pool);
}

}  // namespace
