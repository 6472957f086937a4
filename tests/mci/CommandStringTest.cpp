#include "MciTestSupport.h"
