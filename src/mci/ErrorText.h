// The table of error texts (for tests that walk it).
#pragma once

#include <span>

#include "mci/mci.h"

namespace mci {

struct ErrorText {
    MCIERROR code;
    const char* text;
};

std::span<const ErrorText> errorTexts();

}  // namespace mci
