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
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

#include "net/Sockets.h"
#include "platform/system/ComputerName.h"
#include "player/ExchangeRules.h"
#include "player/FileNames.h"
#include "player/Logging.h"
#include "player/TVP2.h"
#include "player/Texts.h"
#include "player/VuroApplication.h"
#include "share/GuestAccess.h"
#include "share/ShareService.h"

namespace {

// How long the answer to a request may try to reach the asker: a host whose port drops the
// handshake holds its connection thread for no longer.
constexpr auto kAnswerBudget = std::chrono::seconds(3);

}  // namespace

void TVP2::buildNetwork() {
    exchange_ = std::make_shared<ExchangeLink>();
    // Answers reach the core on the GUI thread, in the order they arrived.
    exchange_->attach([this](std::function<void()> effect) {
        QMetaObject::invokeMethod(&core_, std::move(effect), Qt::QueuedConnection);
    });
    TcpC = std::make_unique<TTcpClient>();
    TcpS = std::make_unique<TTcpServer>();
    TcpS->SetMaxConnectionsPerHost(kConnectionsPerPeer);
    TcpS->SetMaxWaitingForLine(kConnectionsWaitingForLine);
    TcpS->SetLineTimeout(kLineIdleLimit);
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
    if (!N_Send->isChecked()) {
        // Checked first, so that a folder no guest can read is never offered at all.
        if (auto problem = guestAccessProblem(folderPart(MP.FileName), fileNamePart(MP.FileName))) {
            const QString text =
                problem->need.empty()
                    ? shownText(kGuestCannotReachMessage).arg(displayName(problem->path))
                    : shownText(kGuestCannotReadMessage)
                          .arg(displayName(problem->path), problem->need.c_str());
            dialogs().messageDialog(text);
            return;
        }
    }
    setBroadcastMark(!N_Send->isChecked());
    if (N_Send->isChecked() && !ShareMediaFolder()) setBroadcastMark(false);
    if (!N_Send->isChecked()) {
        removeShare();
        core_.setNetPath({});
    }
    exchange_->setOffered(core_.netPath());
}

// The mark and the port that goes with it: 8888 answers requests, 8889 takes answers.
void TVP2::setBroadcastMark(bool on) {
    N_Send->setChecked(on);
    TcpS->SetActive(false);
    TcpS->SetLocalPort(on ? "8888" : "8889");
    TcpS->SetActive(true);
}

void TVP2::N_ReceiveClick() {
    const std::string host =
        dialogs().inputBox(tr("请输入对方IP地址"), tr("IP地址:"), "").toStdString();
    if (host.empty()) return;
    // A name server or a host that never answers must not freeze the window: the look-up, the
    // two attempts and the request go on off this thread, within the one budget, and the answer
    // arrives on the server as ever.
    exchange_->startRequest(host, TcpC->ConnectTimeout());
}

void TVP2::N_netfileClick() {
    const QString text = dialogs().inputBox(tr("请输入网络媒体地址"), tr("媒体地址:"), "");
    if (text.isEmpty()) return;
    ask([&](PlayerCore& core) { return core.openNetworkPath(text.toStdString()); });
}

// On a connection thread. It touches only the shared exchange link and its own client, never
// the window or TcpC: the GUI thread and other connections never wait for it.
void TVP2::TcpSAccept(TTcpServer&, TCustomIpClient& ClientSocket) {
    const std::string line = ClientSocket.ReadLine("\r\n");
    if (!ClientSocket.LineComplete()) return;  // nothing, too much, or too slow: no effect
    const std::string peer = ClientSocket.RemoteHost();
    if (line == kRequestLine) {
        exchange_->sendAnswer(peer, exchange_->answer(), kAnswerBudget);
        return;
    }
    if (!isAcceptableAnswer(line)) return;
    exchange_->takeAnswer(peer, [this, line, peer] { core_.answerArrived(line, peer); });
}

// Nothing to remove is the usual case; anything else is worth a line.
void TVP2::removeShare() {
    const uint32_t status = services_.share.DelShare(nullptr, kShareName);
    if (status != NERR_Success && status != NERR_NetNameNotFound) {
        qCInfo(lcPlayer, "share %s not removed: status %u", kShareName, status);
    }
}

std::string TVP2::ReadComputerName() { return computerName(); }

bool TVP2::ShareMediaFolder() {
    const std::string folder = folderPart(MP.FileName);
    removeShare();
    QThread::msleep(500);  // lets the server drop the old share before the name is reused
    const uint32_t status =
        services_.share.AddShare(nullptr, folder.c_str(), kShareName, kShareRemark, STYPE_DISKTREE,
                                 SHI50F_RDONLY | SHI50F_SYSTEM, "", "");
    if (status != NERR_Success) {
        core_.setNetPath({});
        dialogs().messageDialog(
            shownText(kShareFailedMessage).arg(displayName(folder)).arg(status));
        return false;
    }
    core_.setNetPath("\\\\" + ReadComputerName() + "\\" + kShareName + "\\" +
                     fileNamePart(MP.FileName));
    return true;
}
