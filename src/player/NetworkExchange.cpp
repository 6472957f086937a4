// Broadcast and receive: a broadcasting player shares the playing file's folder and answers
// "getfilename" on port 8888 with the file's UNC path; a receiving player asks by address and
// takes the answer on port 8889.
//
// TcpSAccept runs on a connection thread of the server. It answers requests there, and posts
// the effect of an answer to the GUI thread, one per line, in order of arrival. A line counts as
// an answer only while a request of ours to the address it came from is pending: otherwise any
// host on the LAN could wipe the user's playlist and make the player open a path of its choosing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

#include "net/Sockets.h"
#include "platform/system/ComputerName.h"
#include "player/TVP2.h"
#include "player/Texts.h"
#include "player/VuroApplication.h"
#include "share/ShareService.h"

namespace {

constexpr const char* kShareName = "MYMPGFILE$";
constexpr const char* kRequest = "getfilename";
constexpr auto kAnswerWindow = std::chrono::seconds(30);

// The dotted address a connected socket reaches: what the peer's answer will come from, also
// when the user typed a host name or an address in a form of its own ("127.1").
std::string connectedAddress(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? text : std::string();
}

}  // namespace

void TVP2::buildNetwork() {
    TcpC = std::make_unique<TTcpClient>();
    TcpS = std::make_unique<TTcpServer>();
    TcpC->BeginLoading();
    TcpS->BeginLoading();
    TcpC->SetRemotePort("8888");
    TcpC->SetActive(true);
    TcpS->SetLocalPort("8889");
    TcpS->OnAccept = [this](TTcpServer& sender, TCustomIpClient& client) {
        TcpSAccept(sender, client);
    };
    TcpS->SetActive(true);
    TcpC->Loaded();
    TcpS->Loaded();
}

void TVP2::N_SendClick() {
    if (MP.FileName.empty()) return;
    N_Send->setChecked(!N_Send->isChecked());
    TcpS->SetActive(false);
    TcpS->SetLocalPort(N_Send->isChecked() ? "8888" : "8889");
    TcpS->SetActive(true);
    if (N_Send->isChecked()) {
        ShareMediaFolder();
    } else {
        services_.share.DelShare(nullptr, kShareName);
        core_.setNetPath({});
    }
    std::lock_guard lock(answerMutex_);
    answer_ = core_.netPath();
}

void TVP2::N_ReceiveClick() {
    const std::string host = dialogs().inputBox("请输入对方IP地址", "IP地址:", "").toStdString();
    if (host.empty()) return;
    std::lock_guard lock(tcpcMutex_);
    TcpC->SetRemoteHost(host);
    TcpC->SetRemotePort("8888");
    TcpC->SetActive(true);
    if (TcpC->Connect()) {
        // The answer can come back before the write returns, so the request is pending first.
        const std::string asked = connectedAddress(TcpC->SocketHandle());
        {
            std::lock_guard pendingLock(pendingMutex_);
            pending_.push_back({asked, std::chrono::steady_clock::now()});
        }
        if (TcpC->WriteLine(kRequest, "\r\n") < 0) {
            std::lock_guard pendingLock(pendingMutex_);
            takePendingAnswer(asked);  // never asked after all
        }
    }
    TcpC->Disconnect();
}

void TVP2::N_netfileClick() {
    const QString text = dialogs().inputBox("请输入网络媒体地址", "媒体地址:", "");
    if (text.isEmpty()) return;
    ask([&](PlayerCore& core) { return core.openNetworkPath(text.toStdString()); });
}

void TVP2::TcpSAccept(TTcpServer&, TCustomIpClient& ClientSocket) {
    const std::string line = ClientSocket.ReadLine("\r\n");
    if (!ClientSocket.LineComplete()) return;  // nothing, too much, or too slow: no effect
    const std::string peer = ClientSocket.RemoteHost();
    const bool request = line == kRequest;
    if (!request) {
        // Taken and posted under one lock, so that the effects keep the order of arrival.
        std::lock_guard lock(pendingMutex_);
        if (!takePendingAnswer(peer)) return;
        core_.postAnswer(line, peer);
    }

    std::string answer;
    if (request) {
        std::lock_guard lock(answerMutex_);
        answer = answer_.empty() ? kNoFileAnswer : answer_;
    }
    std::lock_guard lock(tcpcMutex_);
    TcpC->SetRemoteHost(peer);
    TcpC->SetRemotePort("8889");
    TcpC->SetActive(true);
    if (request) {
        if (TcpC->Connect()) TcpC->WriteLine(answer, "\r\n");
        TcpC->Disconnect();
    }
}

// Expects pendingMutex_ held.
bool TVP2::takePendingAnswer(const std::string& peer) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(pending_,
                  [&](const PendingRequest& r) { return now - r.sentAt > kAnswerWindow; });
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const PendingRequest& r) { return r.address == peer; });
    if (it == pending_.end()) return false;
    pending_.erase(it);
    return true;
}

std::string TVP2::ReadComputerName() { return computerName(); }

void TVP2::ShareMediaFolder() {
    services_.share.DelShare(nullptr, kShareName);
    QThread::msleep(500);  // lets the server drop the old share before the name is reused
    services_.share.AddShare(nullptr, folderPart(MP.FileName).c_str(), kShareName, "MyShareInfo", 0,
                             513, "", "");
    core_.setNetPath("\\\\" + ReadComputerName() + "\\" + kShareName + "\\" + fileNamePart(MP.FileName));
}
