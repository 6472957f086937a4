/*
 * Defines the player's log category; below warnings, messages stay hidden unless enabled.
 */
#include "player/Logging.h"

Q_LOGGING_CATEGORY(lcPlayer, "vuro.player", QtWarningMsg)
