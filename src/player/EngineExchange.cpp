// Broadcast and receive: a broadcasting player shares the playing file's folder and answers
// "getfilename" on port 8888 with the file's UNC path; a receiving player asks by address and
// takes the answer on port 8889.
//
// A receive's request goes out on a thread of its own (ExchangeLink::startRequest), so that a
// slow name server or a host that drops the handshake never holds the window.
//
// TcpSAccept runs on a connection thread of the server. It answers requests there, and posts
// the effect of an answer to the GUI thread, one per line, in order of arrival. A line counts as
// an answer only while a request of ours to the address it came from is pending, and only when it
// is "NoneFile" or a UNC path: otherwise any host on the LAN could wipe the user's playlist and
// make the player open a path of its choosing, a local device included.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "net/Sockets.h"
#include "platform/system/ComputerName.h"
#include "player/EngineChanges.h"
#include "player/ExchangeRules.h"
#include "player/Logging.h"
#include "player/PlayerEngine.h"
#include "share/GuestAccess.h"
#include "share/ShareService.h"

namespace {

// How long the answer to a request may try to reach the asker: a host whose port drops the
// handshake holds its connection thread for no longer.
constexpr auto kAnswerBudget = std::chrono::seconds(3);

}  // namespace

void PlayerEngine::buildNetwork() {
    exchange_ = std::make_shared<ExchangeLink>();
    // Answers reach the engine on the GUI thread, in the order they arrived.
    exchange_->attach([this](std::function<void()> effect) {
        QMetaObject::invokeMethod(this, std::move(effect), Qt::QueuedConnection);
    });
    tcpC_ = std::make_unique<TTcpClient>();
    tcpS_ = std::make_unique<TTcpServer>();
    tcpS_->SetMaxConnectionsPerHost(kConnectionsPerPeer);
    tcpS_->SetMaxWaitingForLine(kConnectionsWaitingForLine);
    tcpS_->SetLineTimeout(kLineIdleLimit);
    tcpC_->BeginLoading();
    tcpS_->BeginLoading();
    tcpC_->SetRemotePort("8888");
    tcpC_->SetActive(true);
    tcpS_->SetLocalPort("8889");
    tcpS_->OnAccept = [this](TTcpServer& sender, TCustomIpClient& client) {
        TcpSAccept(sender, client);
    };
    tcpS_->SetActive(true);
    tcpC_->Loaded();
    tcpS_->Loaded();
}

// The share is made off the GUI thread: the service runs a program and the old share needs a
// moment to go before its name is reused, and the window would stand still meanwhile. The mark
// and the port move at once; a click while the share is being made waits for nothing and does
// nothing.
void PlayerEngine::toggleBroadcast(Changes& changes) {
    if (MP.FileName.empty() || sharing_) return;
    if (broadcasting_) {
        setBroadcastMark(false);
        netpath_.clear();
        exchange_->setOffered(netpath_);
        shareCalls_.start([this] { removeShare(); });
        return;
    }
    // Checked first, so that a folder no guest can read is never offered at all.
    if (auto problem = guestAccessProblem(folderPart(MP.FileName), fileNamePart(MP.FileName))) {
        changes.notices.push_back(
            {problem->need.empty() ? Notice::Kind::GuestCannotReach : Notice::Kind::GuestCannotRead,
             problem->path, problem->need, 0});
        return;
    }
    setBroadcastMark(true);
    sharing_ = true;
    shareCalls_.start([this, file = MP.FileName] {
        const std::string folder = folderPart(file);
        removeShare();
        QThread::msleep(500);  // lets the server drop the old share before the name is reused
        const uint32_t status =
            services_.share.AddShare(nullptr, folder.c_str(), kShareName, kShareRemark,
                                     STYPE_DISKTREE, SHI50F_RDONLY | SHI50F_SYSTEM, "", "");
        const std::string netpath =
            status == NERR_Success
                ? "\\\\" + computerName() + "\\" + kShareName + "\\" + fileNamePart(file)
                : std::string();
        QMetaObject::invokeMethod(
            this, [this, file, status, netpath] { folderShared(file, status, netpath); },
            Qt::QueuedConnection);
    });
}

void PlayerEngine::removeLeftoverShare() {
    shareCalls_.start([this] { ::removeLeftoverShare(services_.share); });
}

void PlayerEngine::settleShareCalls() {
    do {
        shareCalls_.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    } while (sharing_ || shareCalls_.activeThreadCount() > 0);
}

void PlayerEngine::folderShared(const std::string& file, uint32_t status,
                                const std::string& netpath) {
    sharing_ = false;
    apply([&](Changes& changes) {
        netpath_ = netpath;
        if (status != NERR_Success) {
            setBroadcastMark(false);
            changes.notices.push_back({Notice::Kind::ShareFailed, folderPart(file), {}, status});
            shareCalls_.start([this] { removeShare(); });
        }
        exchange_->setOffered(netpath_);
    });
}

// The mark and the port that goes with it: 8888 answers requests, 8889 takes answers.
void PlayerEngine::setBroadcastMark(bool on) {
    broadcasting_ = on;
    emit broadcastChanged(on);
    tcpS_->SetActive(false);
    tcpS_->SetLocalPort(on ? "8888" : "8889");
    tcpS_->SetActive(true);
}

void PlayerEngine::receiveFrom(const std::string& host) {
    if (host.empty()) return;
    // A name server or a host that never answers must not freeze the window: the look-up, the
    // two attempts and the request go on off this thread, within the one budget, and the answer
    // arrives on the server as ever.
    exchange_->startRequest(host, tcpC_->ConnectTimeout());
}

// On a connection thread. It touches only the shared exchange link and its own client, never
// the engine's state or TcpC: the GUI thread and other connections never wait for it.
void PlayerEngine::TcpSAccept(TTcpServer&, TCustomIpClient& ClientSocket) {
    const std::string line = ClientSocket.ReadLine("\r\n");
    if (!ClientSocket.LineComplete()) return;  // nothing, too much, or too slow: no effect
    const std::string peer = ClientSocket.RemoteHost();
    if (line == kRequestLine) {
        exchange_->sendAnswer(peer, exchange_->answer(), kAnswerBudget);
        return;
    }
    if (!isAcceptableAnswer(line)) return;
    exchange_->takeAnswer(peer, [this, line, peer] { receiveAnswer(line, peer); });
}

void PlayerEngine::receiveAnswer(const std::string& line, const std::string& peer) {
    apply([&](Changes& changes) {
        if (line == kNoFileLine) {
            changes.notices.push_back({Notice::Kind::NoRemoteFile, {}, {}, 0});
            return;
        }
        // The broadcaster names itself by its computer name, which this machine may not
        // resolve; the address it answered from reaches the same share.
        services_.media.setUncPathSource(line, peer);
        openFiles({line}, changes);  // the new title comes when the path opens
        playing_ = true;
    });
}

// Nothing to remove is the usual case; anything else is worth a line. On the share calls' thread,
// or at the end once that thread is done.
void PlayerEngine::removeShare() {
    const uint32_t status = services_.share.DelShare(nullptr, kShareName);
    if (status != NERR_Success && status != NERR_NetNameNotFound) {
        qCInfo(lcPlayer, "share %s not removed: status %u", kShareName, status);
    }
}
