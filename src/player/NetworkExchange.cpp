// The pop-up menu's side of the exchange: broadcast, receive, and a typed network path. What
// they do is the engine's; the window asks for the address or the path.
#include "player/TVP2.h"

void TVP2::N_SendClick() { engine_.run(PlayerCommand::ToggleBroadcast); }

void TVP2::N_ReceiveClick() {
    const std::string host =
        dialogs().inputBox(tr("请输入对方IP地址"), tr("IP地址:"), "").toStdString();
    engine_.receiveFrom(host);
}

void TVP2::N_netfileClick() {
    const QString text = dialogs().inputBox(tr("请输入网络媒体地址"), tr("媒体地址:"), "");
    if (text.isEmpty()) return;
    engine_.openNetworkPath(text.toStdString());
}
