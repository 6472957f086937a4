// The player state shared by the main window's handlers. Program-wide on purpose: the panel, the
// sequencer, the playlist and the network exchange co-operate through these and nothing else.
// Truth values are 0 (false) and -1 (true); any non-zero value reads as true.
// Touched on the GUI thread only (network effects are posted there first).
#pragma once

#include <cstdint>
#include <string>

class TVP2;

extern int32_t moving;     // a window drag is in progress
extern int32_t downX;      // where in the main picture the drag began
extern int32_t downY;
extern int32_t trackopen;  // track `trackno` is open and has not been seen at its end
extern int32_t looping;    // after the last track comes the first
extern int32_t trackno;    // the open track, or the one the next tick opens
extern int32_t stepdir;    // +1 or -1: added to trackno at the end of a track
extern std::string netpath;  // UNC path offered to peers, empty when not broadcasting
extern std::string apppath;  // the program's folder, ending in the separator

extern TVP2* VP2;  // the one main window

// Back to the values at program load (for tests that build several windows in one process).
void resetPlayerState();
