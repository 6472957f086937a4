/*
 * Exercises the file layer of the profile functions: reading, writing and deleting keys in INI
 * files on disk. Each test gets a fresh folder under /tmp. TearDown adds back owner permissions
 * before removing the folder, so a test that made it read-only can still be cleaned up. Writes
 * must create missing folders, keep every other line and the file's mode, pass through symbolic
 * links and leave no temporary file. A write must fail without touching the file when the folder
 * cannot be written, a path component is a file, or a name or value holds a line break. Reads are
 * cached, and a counter shows when the file is actually read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile/ProfileFile.h"

namespace fs = std::filesystem;
using namespace profile;

namespace {

class ProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vuro-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // An empty name gives the folder itself with a trailing slash, which one test uses as a write
    // target.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const std::string& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(ProfileFile, CreatesFileAndFolders) {
    const std::string ini = path("sub/dir/win.ini");
    // Lookups ignore the case of section and key, and a new file gets plain \n line ends.
    ASSERT_TRUE(writeProfileString(ini, "mci extensions", "mp3", "MPEGVideo"));
    EXPECT_EQ(contents(ini), "[mci extensions]\nmp3=MPEGVideo\n");
    EXPECT_EQ(readProfileString(ini, "MCI EXTENSIONS", "MP3"), "MPEGVideo");
}

TEST_F(ProfileFile, KeepsEveryOtherLine) {
    const std::string ini = path("system.ini");
    // The file uses CRLF line ends. After the writes, the comment, the blank line and every CRLF
    // remain. The existing cdaudio line is matched regardless of case and is rewritten with the
    // new spelling CDAudio. The new MPEGVideo key is appended after the section's last entry.
    const std::string before = "; keep me\r\n[boot]\r\nshell=x\r\n\r\n[mci]\r\ncdaudio=old\r\n";
    put(ini, before);
    ASSERT_TRUE(writeProfileString(ini, "mci", "CDAudio", "mcicda.drv"));
    ASSERT_TRUE(writeProfileString(ini, "mci", "MPEGVideo", "mciqtz.drv"));
    EXPECT_EQ(contents(ini),
              "; keep me\r\n[boot]\r\nshell=x\r\n\r\n[mci]\r\nCDAudio=mcicda.drv\r\n"
              "MPEGVideo=mciqtz.drv\r\n");
}

TEST_F(ProfileFile, KeepsFileModeAndLeavesNoTemporaryFile) {
    const std::string ini = path("win.ini");
    put(ini, "[a]\n");
    ::chmod(ini.c_str(), 0640);
    // 0640 differs from the mode a fresh file gets under the usual umask, so keeping it can be
    // told apart from re-creating the file.
    ASSERT_TRUE(writeProfileString(ini, "a", "k", "v"));
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A single entry in the folder means the write left nothing beside the profile.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ProfileFile, WritesThroughASymbolicLink) {
    const std::string real = path("real.ini");
    const std::string link = path("win.ini");
    put(real, "[a]\nk=1\n");
    // The write must reach the link's target, and the link itself must stay a link instead of
    // being replaced by a regular file.
    fs::create_symlink(real, link);
    ASSERT_TRUE(writeProfileString(link, "a", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "[a]\nk=2\n");
}

TEST_F(ProfileFile, ReportsAnUnwritableFolderAndLeavesTheFile) {
    // Root ignores the folder's missing write bit, so this way of failing a write cannot be
    // produced as root.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    const std::string ini = path("win.ini");
    put(ini, "[a]\nk=1\n");
    // Read and execute only: the file stays readable, but nothing can be created or renamed in the
    // folder, so the write is expected to fail with the old content intact.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(writeProfileString(ini, "a", "k", "2"));
    EXPECT_EQ(contents(ini), "[a]\nk=1\n");
}

TEST_F(ProfileFile, ReportsAFolderInTheWay) {
    // Works as root too: a path whose folder is a regular file cannot be written.
    const std::string blocker = path("blocker");
    put(blocker, "not a folder");
    EXPECT_FALSE(writeProfileString(blocker + "/win.ini", "a", "k", "v"));
    EXPECT_EQ(contents(blocker), "not a folder");
    // The trailing slash makes this path name the folder, which cannot be written as a profile.
    EXPECT_FALSE(writeProfileString(path(""), "a", "k", "v"));  // the folder itself
}

TEST_F(ProfileFile, RefusesLineBreaksAndLeavesTheFile) {
    const std::string ini = path("win.ini");
    put(ini, "[a]\nk=1\n");
    // A newline in a value would inject a new section line, and an '=' in a key would split the
    // line elsewhere when read back; both writes are refused before anything reaches the file.
    EXPECT_FALSE(writeProfileString(ini, "a", "k", "2\n[evil]"));
    EXPECT_FALSE(writeProfileString(ini, "a", "x=y", "2"));
    EXPECT_EQ(contents(ini), "[a]\nk=1\n");
}

TEST_F(ProfileFile, ReadsNothingFromAMissingFile) {
    EXPECT_EQ(readProfileString(path("none.ini"), "a", "k"), std::nullopt);
}

TEST_F(ProfileFile, DeletesKeysAndSections) {
    const std::string ini = path("win.ini");
    put(ini, "[a]\nk=1\nj=2\n[b]\nk=3\n");
    ASSERT_TRUE(deleteProfileKey(ini, "a", "K"));
    EXPECT_EQ(contents(ini), "[a]\nj=2\n[b]\nk=3\n");
    ASSERT_TRUE(deleteProfileSection(ini, "B"));
    EXPECT_EQ(contents(ini), "[a]\nj=2\n");
    // Deleting from a missing file counts as success and must not create the file.
    EXPECT_TRUE(deleteProfileKey(path("none.ini"), "a", "k"));
    EXPECT_FALSE(fs::exists(path("none.ini")));
}

namespace {

// Files that are not profiles, made at test time: each is refused at once, never waited on or
// read through, and never replaced by a write.
TEST_F(ProfileFile, WhatIsNotARegularFileOfProfileSizeIsRefusedAtOnce) {
    // A FIFO with no writer: opening it for reading would block, so the under-one-second check
    // below catches any read that waits.
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    put(path("huge.ini"), "[mci extensions]\nmp3=MPEGVideo\n");
    // A 1 GiB file whose head still holds a valid section, so only its size can cause the refusal.
    ASSERT_EQ(::truncate(path("huge.ini").c_str(), off_t{1} << 30), 0);
    fs::create_directory(path("folder.ini"));
    // For each object both the read and the write must be refused, and together they must finish
    // within a second.
    for (const std::string name : {"fifo.ini", "huge.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(readProfileString(path(name), "mci extensions", "mp3"));
        EXPECT_FALSE(writeProfileString(path(name), "mci extensions", "flac", "MPEGVideo"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    // The objects stay as they were: the FIFO is not replaced and the huge file keeps its size.
    EXPECT_TRUE(fs::is_fifo(path("fifo.ini")));
    EXPECT_EQ(fs::file_size(path("huge.ini")), std::uintmax_t{1} << 30);
}

TEST_F(ProfileFile, ReadOnceAndAgainOnlyWhenChanged) {
    const std::string ini = path("win.ini");
    put(ini, "[mci extensions]\nmp3=MPEGVideo\nmid=Sequencer\n");
    // The counter is shared by the whole process, so only its difference across this test is
    // checked.
    const unsigned long before = profileFileReads();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(readProfileString(ini, "mci extensions", "mp3"), "MPEGVideo");
        EXPECT_EQ(readProfileString(ini, "mci extensions", "mid"), "Sequencer");
    }
    // Ten lookups over two keys must cause a single read of the file.
    EXPECT_EQ(profileFileReads() - before, 1u);

    // Changed in place to the same size with its old modification time put back: the change
    // time still tells.
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    put(ini, "[mci extensions]\nmp3=WaveAudio\nmid=Sequencer\n");
    // MPEGVideo and WaveAudio are both 9 bytes, so the size matches. utimensat restores the access
    // and modification times, but the call itself sets the change time to now, so the change time
    // is the only thing that differs.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, ini.c_str(), times, 0), 0);
    EXPECT_EQ(readProfileString(ini, "mci extensions", "mp3"), "WaveAudio");
    EXPECT_EQ(profileFileReads() - before, 2u);

    // Our own write replaces the file: the next read sees it.
    ASSERT_TRUE(writeProfileString(ini, "mci extensions", "mp3", "MPEGVideo"));
    EXPECT_EQ(readProfileString(ini, "mci extensions", "mp3"), "MPEGVideo");
}

}  // namespace
