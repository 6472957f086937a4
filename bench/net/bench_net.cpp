// Accepted connections per second on loopback, and whether the server's threads and memory
// stay flat over many connections. Ten client threads each connect, send one line and
// disconnect, over and over, as peers of the player do; the server reads each line in OnAccept.
//
//   bench_net [connections]      (default 100000)
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/Sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

int ProcessThreads() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One peer: connect, send the line, wait until the server has closed, then reset. A client that
// closed first would leave its port in TIME_WAIT, and 100,000 connections from one address would
// soon be reusing such ports, each reuse costing a one-second SYN retry that measures the kernel,
// not the server.
bool SendOneLine(const sockaddr_in& server) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
              send(s, "getfilename\r\n", 13, MSG_NOSIGNAL) == 13;
    char c;
    ok = ok && recv(s, &c, 1, 0) == 0;
    const linger reset{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 100000;
    constexpr int kClients = 10;
    StartSockets();

    std::atomic<long> served{0};
    std::atomic<long> incomplete{0};
    TTcpServer server;
    server.OnAccept = [&](TTcpServer&, TCustomIpClient& client) {
        const std::string line = client.ReadLine();
        if (!client.LineComplete() || line != "getfilename") ++incomplete;
        ++served;
    };
    server.SetLocalPort("0");
    server.SetActive(true);
    if (!server.IsListening()) {
        std::fprintf(stderr, "server does not listen\n");
        return 1;
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(server.SocketHandle(), reinterpret_cast<sockaddr*>(&address), &length);

    std::atomic<long> started{0};
    std::atomic<long> failed{0};
    std::vector<std::thread> clients;
    const auto begin = Clock::now();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            while (started.fetch_add(1) < total)
                if (!SendOneLine(address)) ++failed;
        });
    }

    std::printf("%10s %10s %12s %14s %12s %10s\n", "served", "seconds", "conn_per_s",
                "server_threads", "proc_threads", "rss_kib");
    long next = 1000;
    long lastServed = 0;
    auto lastTime = begin;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const long now = served.load();
        if (now < next && now + failed.load() < total) continue;
        const auto t = Clock::now();
        const double interval = std::chrono::duration<double>(t - lastTime).count();
        TServerSocketThread* accept = server.AcceptThread();
        std::printf("%10ld %10.2f %12.0f %14d %12d %10ld\n", now,
                    std::chrono::duration<double>(t - begin).count(), (now - lastServed) / interval,
                    accept ? accept->PoolCount() + 1 : 0, ProcessThreads(), ResidentKiB());
        std::fflush(stdout);
        lastServed = now;
        lastTime = t;
        if (now + failed.load() >= total) break;
        next = next < 10000 ? next * 10 : next + 10000;
    }
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf(
        "connections %ld in %.2f s: %.0f per second; client failures %ld; lines not "
        "whole %ld\n",
        served.load(), seconds, served.load() / seconds, failed.load(), incomplete.load());
    server.SetActive(false);
    StopSockets();
    return failed.load() == 0 && incomplete.load() == 0 ? 0 : 1;
}
