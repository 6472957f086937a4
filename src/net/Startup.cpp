#include <csignal>

#include "net/Sockets.h"

void StartSockets() {
    // Sends already pass MSG_NOSIGNAL; this also covers any other write to a socket the process
    // makes: a peer that goes away is an error to handle, never a reason to end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0) throw ESocketError("WSAStartup");
}

void StopSockets() {}
