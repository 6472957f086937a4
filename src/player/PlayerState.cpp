/*
 * Defines the shared player state at zero, empty or null; resetPlayerState returns each to that
 * except VP2.
 */
#include "player/PlayerState.h"

int32_t moving = 0;
int32_t downX = 0;
int32_t downY = 0;
int32_t trackopen = 0;
int32_t looping = 0;
int32_t trackno = 0;
int32_t stepdir = 0;
std::string netpath;
std::string apppath;
TVP2* VP2 = nullptr;

void resetPlayerState() {
    moving = downX = downY = trackopen = looping = trackno = stepdir = 0;
    netpath.clear();
    apppath.clear();
}
