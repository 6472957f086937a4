// Desktop file associations. Being built.
#include "player/TVP2.h"

void TVP2::N_filelinkClick() {}
