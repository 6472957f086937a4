// A share of the private smbd holding two clips, for the tests of elements read from a share.
#pragma once

#include <filesystem>

#include "MciTestSupport.h"

namespace mcitest {

namespace fs = std::filesystem;

inline constexpr const char* kShare = "VUROMCI$";

// The share serves tone2s.mp3 and "sub dir/Short 05.MP3" while the suite runs.
class Unc : public MciTest {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static fs::path folder_;
};

}  // namespace mcitest
