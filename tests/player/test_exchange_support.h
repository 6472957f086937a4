// Loopback peers for the exchange tests: a raw line server and sender standing in for another
// player, and a second real player in a process of its own (exchange_peer).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "PlayerHarness.h"
#include "net/Sockets.h"

namespace exchangetest {

using namespace std::chrono_literals;

inline sockaddr_in address(const std::string& host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    return a;
}

inline bool readable(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

// Connects from `from` (any source address when empty) to host:port, sends `bytes`, ends its
// side, and waits (bounded) until the other side closes: by then an accepting player's handler
// has returned. False when the connection is refused.
inline bool deliver(const std::string& host, int port, const std::string& bytes,
                    const std::string& from = "") {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!from.empty()) {
        const sockaddr_in source = address(from, 0);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
    }
    const sockaddr_in target = address(host, port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // a player that stops reading an overlong line resets the connection
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char sink[256];
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (readable(fd, 100ms) && ::recv(fd, sink, sizeof sink, 0) <= 0) break;
    }
    ::close(fd);
    return true;
}

// Listens on host:port like a player's server, and hands over what each connection sent.
class LineServer {
  public:
    LineServer(const std::string& host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in a = address(host, port);
        listening_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                     ::listen(fd_, 8) == 0;
    }
    ~LineServer() { ::close(fd_); }
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    bool listening() const { return listening_; }

    // Everything the next connection sent until it closed; nullopt when none came within `wait`.
    std::optional<std::string> next(std::chrono::milliseconds wait) {
        if (!readable(fd_, wait)) return std::nullopt;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return std::nullopt;
        std::string bytes;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline && readable(c, 100ms)) {
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        ::close(c);
        return bytes;
    }

  private:
    int fd_ = -1;
    bool listening_ = false;
};

// Runs the event loop until done() or the limit.
template <class Done>
bool runUntil(Done done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) QTest::qWait(20);
    return done();
}

inline std::string clip(const char* name) {
    const char* dir = std::getenv("VURO_TEST_MEDIA");
    return std::string(dir ? dir : ".") + "/" + name;
}

// A copy of a clip in a fresh folder that the share's guest account may read.
inline std::string guestReadableCopy(const char* clipName, const std::string& folderName,
                                     const std::string& fileName) {
    namespace fs = std::filesystem;
    const char* runtime = std::getenv("VURO_TEST_RUNTIME");
    const fs::path dir =
        fs::path(runtime ? runtime : fs::temp_directory_path().string()) / folderName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    const fs::path copy = dir / fileName;
    fs::copy_file(clip(clipName), copy);
    ::chmod(copy.c_str(), 0644);
    return copy.string();
}

// A second player (exchange_peer) on the real services, driven by lines on its standard input.
class Peer {
  public:
    Peer(const std::string& clipPath, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(VURO_EXCHANGE_PEER, {QString::fromStdString(clipPath)});
    }
    ~Peer() {
        if (process_.state() == QProcess::NotRunning) return;
        command("quit");
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    void command(const std::string& line) {
        process_.write(QByteArray::fromStdString(line + "\n"));
        process_.waitForBytesWritten(1000);
    }

    // The text after "<key> " of the next line starting with it, while the event loop runs;
    // nullopt when none came within the limit. Earlier lines of other keys are passed over.
    std::optional<std::string> await(const std::string& key, std::chrono::milliseconds limit) {
        std::optional<std::string> found;
        runUntil(
            [&] {
                while (!found && process_.canReadLine()) {
                    std::string line = process_.readLine().toStdString();
                    if (!line.empty() && line.back() == '\n') line.pop_back();
                    seen_ += line + "\n";
                    if (line.rfind(key + " ", 0) == 0) found = line.substr(key.size() + 1);
                }
                return found.has_value() || process_.state() == QProcess::NotRunning;
            },
            limit);
        return found;
    }

    // Every line the peer wrote so far.
    const std::string& seen() const { return seen_; }
    bool running() const { return process_.state() == QProcess::Running; }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    // Ended by returning from main, not by a signal's default action.
    bool exitedNormally() const {
        return process_.state() == QProcess::NotRunning &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

  private:
    QProcess process_;
    std::string seen_;
};

}  // namespace exchangetest

namespace exchangetest {

// The test's own window as the receiving player: the real MCI library (null outputs), fakes for
// what the exchange does not touch.
class ReceiverTest : public ::testing::Test {
  protected:
    const std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
    FakeVolume volume;
    FakeShare share;
    FakeDialogs dialogs;
    std::unique_ptr<TVP2> window;

    void SetUp() override {
        auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
        app->errorReporter = [this](const QString& text) { dialogs.errorBox(text); };
        window = std::make_unique<TVP2>(
            TVP2Services{*media, volume, share, dialogs, "/opt/vuro/vuro", {}});
        window->show();
        ASSERT_TRUE(window->TcpS->IsListening()) << "port 8889 is held by another program";
    }
    void TearDown() override { window.reset(); }

    void ask(const std::string& typed) {
        dialogs.inputAnswers.push_back(QString::fromStdString(typed));
        window->N_ReceiveClick();
    }
    bool listIs(const std::string& only) const {
        return window->ListBox->Count() == 1 && window->ListBox->Entry(0) == only;
    }
};

}  // namespace exchangetest
