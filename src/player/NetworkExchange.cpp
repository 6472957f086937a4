// Broadcast and receive, and the media folder share. Being built.
#include "player/TVP2.h"

void TVP2::buildNetwork() {}
void TVP2::N_SendClick() {}
void TVP2::N_ReceiveClick() {}
void TVP2::N_netfileClick() {}
void TVP2::TcpSAccept(TTcpServer&, TCustomIpClient&) {}
void TVP2::receiveLine(const std::string&, const std::string&) {}
bool TVP2::takePendingAnswer(const std::string&) { return false; }
std::string TVP2::ReadComputerName() { return {}; }
void TVP2::ShareMediaFolder() {}
