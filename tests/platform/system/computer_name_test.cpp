/*
 * Checks that computerName is the host name cut at its first dot. Chosen host names are set in a
 * private UTS namespace inside a child process. The real machine's name is compared with what the
 * hostname command prints.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/system/ComputerName.h"

TEST(ComputerName, IsTheHostNameUpToTheFirstDot) {
    struct Case {
        std::string host, name;
    } cases[] = {
        {"PC1", "PC1"},
        {"PC1.example.org", "PC1"},
        {"studio-pc.lan.", "studio-pc"},
        {std::string(64, 'h'), std::string(64, 'h')},  // the longest host name there is
        {".odd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // A host name of its own, in a namespace that leaves the machine's name alone.
        const auto name = inChildProcess([&]() -> std::optional<std::string> {
            if (unshare(CLONE_NEWUTS) != 0 || sethostname(c.host.data(), c.host.size()) != 0)
                return std::nullopt;
            return computerName();
        });
        // A new UTS namespace needs privileges or user namespaces; without them the child reports
        // nothing and the test is skipped.
        if (!name) GTEST_SKIP() << "no UTS namespace here";
        EXPECT_EQ(*name, c.name);
    }
}

TEST(ComputerName, OfThisMachine) {
    const CommandResult host = runCommand("hostname");
    ASSERT_EQ(host.status, 0);
    // Cuts at the first dot or at the line end the command prints; with neither, npos keeps the
    // whole output.
    const std::string expected = host.output.substr(0, host.output.find_first_of(".\n"));
    EXPECT_EQ(computerName(), expected);
}
