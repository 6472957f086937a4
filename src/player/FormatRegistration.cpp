// MCI format registration. Being built.
#include "player/TVP2.h"

void TVP2::N_setClick() {}
void TVP2::WriteMciConfig() {}
