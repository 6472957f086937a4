// The guest check against real folders, files and links. Mode bits are read, not tried, so the
// answers are the same when the test runs as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "share/GuestAccess.h"

namespace fs = std::filesystem;

namespace {

class GuestAccessTest : public testing::Test {
  protected:
    // mkdtemp creates the root as 0700, so it is opened to 0755; otherwise the root itself would
    // block every case. Only "closed" is 0700, while its music folder and file are open, so
    // "closed" is the one place that can block them.
    void SetUp() override {
        char name[] = "/tmp/vuro-guest-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        fs::permissions(root_, fs::perms(0755));
        makeFolder("open", 0755);
        makeFolder("closed", 0700);
        makeFolder("closed/music", 0755);
        makeFile("open/a.mp3", 0644);
        makeFile("open/secret.mp3", 0600);
        makeFile("closed/music/b.mp3", 0644);
    }
    void TearDown() override { fs::remove_all(root_); }

    void makeFolder(const std::string& name, unsigned mode) {
        fs::create_directory(root_ / name);
        fs::permissions(root_ / name, fs::perms(mode));
    }
    void makeFile(const std::string& name, unsigned mode) {
        std::ofstream(root_ / name) << "x";
        fs::permissions(root_ / name, fs::perms(mode));
    }
    void link(const std::string& name, const std::string& target) {
        fs::create_symlink(root_ / target, root_ / name);
    }

    fs::path root_;
};

}  // namespace

TEST_F(GuestAccessTest, LinksAreJudgedByWhereTheyLead) {
    link("open/into-closed", "closed/music");
    link("open/b-link.mp3", "closed/music/b.mp3");
    link("open/secret-link.mp3", "open/secret.mp3");
    link("open/a-link.mp3", "open/a.mp3");
    link("open/nowhere.mp3", "open/missing.mp3");
    link("open-link", "open");
    const struct {
        const char* what;
        std::string folder, file;
        std::optional<std::string> blocker, need;  // nothing: no problem
    } cases[] = {
        {"plain readable file", "open", "a.mp3", {}, {}},
        {"link to a readable file beside it", "open", "a-link.mp3", {}, {}},
        {"folder link to a readable folder", "open-link", "a.mp3", {}, {}},
        {"folder link into a 0700 folder", "open/into-closed", "b.mp3", "closed", "o+x"},
        {"folder link into a 0700 folder, no file", "open/into-closed", "", "closed", "o+x"},
        {"file link into a 0700 folder", "open", "b-link.mp3", "closed", "o+x"},
        {"file link to an unreadable file", "open", "secret-link.mp3", "open/secret-link.mp3",
         "o+r"},
        {"unreadable file", "open", "secret.mp3", "open/secret.mp3", "o+r"},
        {"dangling link", "open", "nowhere.mp3", "open/nowhere.mp3", ""},
        {"0700 folder itself", "closed/music", "b.mp3", "closed", "o+x"},
    };
    // The cases show that a link into "closed", for a folder or a file, reports the real folder
    // "closed" and not the link; an unreadable file behind a link reports the link's own path; a
    // dangling link reports itself with an empty need.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problem = guestAccessProblem((root_ / c.folder).string(), c.file);
        // ASSERT ends the loop at the first disagreement, because the checks below dereference
        // blocker and need.
        ASSERT_EQ(problem.has_value(), c.blocker.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->path, (root_ / *c.blocker).string());
        EXPECT_EQ(problem->need, *c.need);
    }
}
