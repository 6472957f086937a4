// The media layer's services beside the component: where a UNC path's host is reached when its
// name does not resolve.
#include <gtest/gtest.h>

#include "mci/smb/SmbReader.h"
#include "media/MediaSystem.h"

namespace {

TEST(SystemMciLayer, TheAddressAPathCameFromReachesItsHost) {
    const std::unique_ptr<MediaSystem> layer = MediaSystem::openSystem();
    SmbOpenOptions noResolver;
    noResolver.lookup = [](const std::string&) { return std::optional<std::string>(); };
    layer->setUncPathSource("C:\\not\\unc.mp3", "10.1.1.1");  // not a UNC path: ignored
    layer->setUncPathSource("\\\\FARAWAY\\MYMPGFILE$\\a.mp3", "127.0.0.2");
    EXPECT_EQ(smbConnectHost("FARAWAY", noResolver), "127.0.0.2");
    EXPECT_EQ(smbConnectHost("ELSEWHERE", noResolver), "ELSEWHERE");
}

}  // namespace
