/*
 * Tests runProgram against real programs: both outputs and the exit status are captured, arguments
 * pass unchanged with no shell, a program past its time limit is killed, a missing one is reported
 * as not started, and a child inherits only descriptors 0 to 2.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "share/RunProgram.h"

using namespace std::chrono_literals;

TEST(RunProgram, CapturesBothOutputsAndTheExitStatus) {
    auto r = runProgram({"sh", "-c", "printf out; printf err >&2; exit 3"}, 10s);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.out, "out");
    EXPECT_EQ(r.err, "err");
    EXPECT_FALSE(r.ok());
}

TEST(RunProgram, ArgumentsReachTheProgramVerbatim) {
    std::vector<std::string> args{"printf", "%s|", "$(id) ; rm -rf x", "'quoted' \"twice\"",
                                  "新 歌",  "-n"};
    auto r = runProgram(args, 10s);
    ASSERT_TRUE(r.ok());
    // printf repeats its format for each argument, so every argument is followed by one "|".
    EXPECT_EQ(r.out, "$(id) ; rm -rf x|'quoted' \"twice\"|新 歌|-n|");
}

TEST(RunProgram, AProgramThatOverrunsItsLimitIsKilled) {
    auto started = std::chrono::steady_clock::now();
    auto r = runProgram({"sleep", "30"}, 200ms);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(RunProgram, AMissingProgramIsNotStarted) {
    auto r = runProgram({"vuro-no-such-program"}, 10s);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.ok());
}

TEST(RunProgram, OnlyTheStandardDescriptorsAreInherited) {
    // Without O_CLOEXEC, as code elsewhere in a process may leave a descriptor.
    int opened = open("/dev/null", O_RDONLY);
    // F_DUPFD gives the lowest free number from 50 up, without close-on-exec, so the child would
    // see it unless runProgram closes it.
    int fd = fcntl(opened, F_DUPFD, 50);
    close(opened);
    ASSERT_GE(fd, 50);
    auto r = runProgram({"ls", "/proc/self/fd"}, 10s);
    close(fd);
    ASSERT_TRUE(r.ok());
    EXPECT_NE(r.out.find("0\n1\n2\n"), std::string::npos) << r.out;
    EXPECT_EQ(("\n" + r.out).find("\n" + std::to_string(fd) + "\n"), std::string::npos) << r.out;
}
