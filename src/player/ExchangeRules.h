// The exchange's rules that need no window: which lines count, what a connection thread shares
// with the window, and the share's life around the program's own. The window's handlers call
// these; so may any other owner of the exchange.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ShareService;
class TCustomIpClient;

inline constexpr const char* kShareName = "MYMPGFILE$";
inline constexpr const char* kShareRemark = "MyShareInfo";
inline constexpr const char* kRequestLine = "getfilename";
inline constexpr const char* kNoFileLine = "NoneFile";
inline constexpr int kBroadcastPort = 8888;
// Connections one peer address may have served at once: a receiver asks, a broadcaster answers,
// one at a time; a host that opens more is not a player of ours.
inline constexpr int kConnectionsPerPeer = 2;
// Connections from all peers together that may wait for their line at once; the server's other
// threads stay free for peers that send theirs. Many addresses with a few silent connections each
// then cannot hold every thread.
inline constexpr int kConnectionsWaitingForLine = 4;
// How long a connection may take to send its one line: a request is 13 bytes, an answer a path,
// each sent in one piece as the connection opens.
inline constexpr auto kLineIdleLimit = std::chrono::seconds(1);

// A line a receiver may take as an answer: "NoneFile", or a UNC path \\host\share\file. A local
// path, a device, a pipe or a URL is no answer of a player: a peer that was asked must not make
// the receiver open one.
bool isAcceptableAnswer(const std::string& line);

// What the server's connection threads share with the window, held by both so that it outlives
// either. The window attaches a poster that carries an effect to the GUI thread; once it has
// detached, no effect is posted and every answer still being sent is cut, so the window may go.
class ExchangeLink : public std::enable_shared_from_this<ExchangeLink> {
  public:
    using Poster = std::function<void(std::function<void()>)>;

    void attach(Poster post);
    void detach();

    // What a request is answered with: the offered path, or "NoneFile" while none is offered.
    void setOffered(const std::string& netpath);
    std::string answer() const;

    // A request of ours to `address`; an answer from there counts for kAnswerWindow.
    void requestSent(const std::string& address);
    void requestWithdrawn(const std::string& address);
    // When a request to `peer` is pending, takes it and posts `effect`, under one lock, so that
    // effects keep the order in which their lines arrived. false: not pending, or detached.
    bool takeAnswer(const std::string& peer, std::function<void()> effect);

    // Asks `host` (an address or a name, as the user typed it) for its file: looks it up,
    // connects to its port 8888 (two attempts) and sends the request, all within `budget`, on a
    // thread of its own. The caller goes on at once; the request is pending once it is sent, and
    // its answer arrives as any other. detach() cuts it short.
    void startRequest(const std::string& host, std::chrono::milliseconds budget);
    // The same on the calling thread.
    void sendRequest(const std::string& host, std::chrono::milliseconds budget);

    // Sends `line` to port 8889 of `peer` on a connection of its own, giving up after `budget`
    // in all. The GUI thread never waits for it, and detach() cuts it short.
    void sendAnswer(const std::string& peer, const std::string& line,
                    std::chrono::milliseconds budget);

    static constexpr auto kAnswerWindow = std::chrono::seconds(30);

  private:
    struct PendingRequest {
        std::string address;
        std::chrono::steady_clock::time_point sentAt;
    };
    bool track(int handle);
    void untrack(int handle);
    // A client whose handle detach() can cut; cut tells whether it was.
    static void trackClient(ExchangeLink& link, TCustomIpClient& client, bool& cut);

    mutable std::mutex m_;
    Poster post_;
    bool detached_ = false;
    std::string offered_;
    std::vector<PendingRequest> pending_;
    std::set<int> sending_;  // handles of answers being sent
};

// At start-up: removes the share this program leaves behind when it ends without turning the
// broadcast mark off (a crash, a killed session), unless a player of this computer is
// broadcasting now (listens on port 8888). Only a share of our name with our remark goes.
// Returns true when it removed one.
bool removeLeftoverShare(ShareService& share);
