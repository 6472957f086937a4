// The playlist panel: its hot regions, hints, and list editing. Being built.
#include "player/TVP2.h"

void TVP2::playlistMouseMove(int, int) {}
void TVP2::playlistMouseDown(Qt::MouseButton, int, int) {}
