// Broadcast and receive: a broadcasting player shares the playing file's folder and answers
// "getfilename" on port 8888 with the file's UNC path; a receiving player asks by address and
// takes the answer on port 8889.
//
// TcpSAccept runs on a connection thread of the server. It only reads its line and, when the
// line has an effect on the player, posts that effect to the GUI thread, one per line, in order
// of arrival. A line counts as an answer only while a request of ours to that address is
// pending: a random host on the LAN must not replace the user's playlist.
#include <QFile>
#include <algorithm>
#include <QMetaObject>
#include <QThread>
#include <arpa/inet.h>
#include <netdb.h>

#include "mci/smb/SmbReader.h"
#include "net/Sockets.h"
#include "platform/system/ComputerName.h"
#include "player/PlayerState.h"
#include "player/TVP2.h"
#include "player/VuroApplication.h"
#include "share/ShareService.h"

namespace {

constexpr const char* kShareName = "MYMPGFILE$";
constexpr const char* kRequest = "getfilename";
constexpr const char* kNoFile = "NoneFile";
constexpr auto kAnswerWindow = std::chrono::seconds(30);

// The dotted IPv4 address a request to `host` goes to, or empty when it does not resolve.
std::string resolveIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
              sizeof text);
    freeaddrinfo(found);
    return text;
}

// "\\HOST\SHARE\..." -> "HOST".
std::string uncHost(const std::string& unc) {
    if (unc.rfind("\\\\", 0) != 0) return {};
    const auto end = unc.find('\\', 2);
    return unc.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

QString qbytes(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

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
        netpath.clear();
    }
    std::lock_guard lock(answerMutex_);
    answer_ = netpath;
}

void TVP2::N_ReceiveClick() {
    const std::string host = dialogs().inputBox("请输入对方IP地址", "IP地址:", "").toStdString();
    if (host.empty()) return;
    std::lock_guard lock(tcpcMutex_);
    TcpC->SetRemoteHost(host);
    TcpC->SetRemotePort("8888");
    TcpC->SetActive(true);
    if (TcpC->Connect()) {
        {
            std::lock_guard pendingLock(pendingMutex_);
            pending_.push_back({resolveIPv4(host), std::chrono::steady_clock::now()});
        }
        TcpC->WriteLine(kRequest, "\r\n");
    }
    TcpC->Disconnect();
}

void TVP2::N_netfileClick() {
    const QString text = dialogs().inputBox("请输入网络媒体地址", "媒体地址:", "");
    if (text.isEmpty()) return;
    ListBox->Clear();
    ListBox->Add(text.toStdString());
    trackno = 0;
    showname->setText("");
}

void TVP2::TcpSAccept(TTcpServer&, TCustomIpClient& ClientSocket) {
    const std::string line = ClientSocket.ReadLine("\r\n");
    if (!ClientSocket.LineComplete()) return;  // nothing arrived
    const std::string peer = ClientSocket.RemoteHost();
    const bool request = line == kRequest;
    if (!request && !takePendingAnswer(peer)) return;

    std::string answer;
    {
        std::lock_guard lock(answerMutex_);
        answer = answer_.empty() ? kNoFile : answer_;
    }
    {
        std::lock_guard lock(tcpcMutex_);
        TcpC->SetRemoteHost(peer);
        TcpC->SetRemotePort("8889");
        TcpC->SetActive(true);
        if (request) {
            if (TcpC->Connect()) TcpC->WriteLine(answer, "\r\n");
            TcpC->Disconnect();
        }
    }
    if (!request) {
        QMetaObject::invokeMethod(
            this, [this, line, peer] { receiveLine(line, peer); }, Qt::QueuedConnection);
    }
}

// The effect of an answer, on the GUI thread.
void TVP2::receiveLine(const std::string& line, const std::string& peer) {
    runHandler([&] {
        if (line == kNoFile) {
            dialogs().messageDialog("远程没有设置网络播放!");
            return;
        }
        // The broadcaster names itself by its computer name; where that name does not resolve
        // here, the address the answer came from reaches the same share.
        const std::string host = uncHost(line);
        if (!host.empty() && resolveIPv4(host).empty()) setUncHostFallback(host, peer);
        ListBox->Clear();
        ListBox->Add(line);
        trackno = 0;
        showname->setText(qbytes(MP.FileName));
        SetTm1Enabled(true);
    });
}

bool TVP2::takePendingAnswer(const std::string& peer) {
    std::lock_guard lock(pendingMutex_);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(pending_, [&](const PendingRequest& r) { return now - r.sentAt > kAnswerWindow; });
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
    services_.share.AddShare(nullptr, folderPart(MP.FileName).c_str(), kShareName, "MyShareInfo",
                             0, 513, "", "");
    netpath = "\\\\" + ReadComputerName() + "\\" + kShareName + "\\" + fileNamePart(MP.FileName);
}
