// The media folder share against the private smbd, checked with smbclient as a LAN guest would.
#include <unistd.h>

#include "SmbTestSupport.h"
#include "share/ShareService.h"

using namespace smbtest;

namespace {

constexpr const char* kName = "MYMPGFILE$";
constexpr uint16_t kReadOnlyHidden = 0x0201;

class UsershareServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test needs the private server's configuration; without it the test stops here.
        ASSERT_FALSE(env("VURO_SMB_CONF").empty()) << "runs against the private smbd";
        // The result is ignored: usually there is nothing to delete.
        share.DelShare(nullptr, kName);  // left over from an interrupted run
        scratch = freshFolder("share-test-scratch");
    }
    void TearDown() override { share.DelShare(nullptr, kName); }

    // Shares a folder under kName on this computer as type 0 with the kReadOnlyHidden flags and no
    // passwords.
    uint32_t add(const fs::path& folder, const char* remark = "MyShareInfo") {
        return share.AddShare(nullptr, folder.c_str(), kName, remark, 0, kReadOnlyHidden, "", "");
    }

    UsershareService share;
    fs::path scratch;
};

TEST_F(UsershareServiceTest, ServesTheFolderToGuestsReadOnlyUntilDeleted) {
    fs::path folder = freshFolder("share-test-music");
    std::string bytes = pattern(100000, 1);
    writeFile(folder / "a.mp3", bytes);

    ASSERT_EQ(add(folder), NERR_Success) << share.lastMessage();

    // 100000 bytes of the varying pattern must come back exactly as written, so a block served at
    // the wrong offset would fail.
    ASSERT_TRUE(fetch(kName, "a.mp3", scratch / "got.mp3"));
    EXPECT_EQ(readFile(scratch / "got.mp3"), bytes);
    EXPECT_NE(shareList().find("Disk|MYMPGFILE$|MyShareInfo"), std::string::npos) << shareList();

    writeFile(scratch / "new.mp3", "x");
    // A guest upload must fail, and the folder must stay without the file, because the share is
    // read-only.
    auto put = smbclient(
        {"//127.0.0.1/MYMPGFILE$", "-c", "put \"" + (scratch / "new.mp3").string() + "\" new.mp3"});
    EXPECT_FALSE(put.ok());
    EXPECT_FALSE(fs::exists(folder / "new.mp3"));

    EXPECT_EQ(share.DelShare(nullptr, kName), NERR_Success) << share.lastMessage();
    // After deletion the name neither serves the file nor appears in the share list.
    EXPECT_FALSE(fetch(kName, "a.mp3", scratch / "gone.mp3"));
    EXPECT_EQ(shareList().find("MYMPGFILE$"), std::string::npos);
}

// Turning the broadcast off and on again while another folder's file plays.
TEST_F(UsershareServiceTest, AfterDeletionTheNameServesAnotherFolder) {
    fs::path first = freshFolder("share-test-first");
    fs::path second = freshFolder("share-test-second");
    writeFile(first / "one.mp3", "first");
    writeFile(second / "two.mp3", "second");

    ASSERT_EQ(add(first), NERR_Success) << share.lastMessage();
    ASSERT_TRUE(fetch(kName, "one.mp3", scratch / "one.mp3"));
    ASSERT_EQ(share.DelShare(nullptr, kName), NERR_Success);
    ASSERT_EQ(add(second), NERR_Success) << share.lastMessage();

    ASSERT_TRUE(fetch(kName, "two.mp3", scratch / "two.mp3"));
    EXPECT_EQ(readFile(scratch / "two.mp3"), "second");
    // The old folder's file is no longer reachable under the reused name.
    EXPECT_FALSE(fetch(kName, "one.mp3", scratch / "one-again.mp3"));
}

TEST_F(UsershareServiceTest, FolderWithBlanksAndChineseCharactersIsSharedAsItIs) {
    // "歌" is E6 AD 8C in UTF-8: upper-casing bytes would have changed it.
    fs::path folder = freshFolder("share-test 新 歌 Music");
    writeFile(folder / "Mixed Case 曲.mp3", "song");

    // A trailing slash on the folder is accepted, and a file name with blanks, mixed case and a
    // Chinese character must be fetched unchanged.
    ASSERT_EQ(add(folder.string() + "/"), NERR_Success) << share.lastMessage();
    ASSERT_TRUE(fetch(kName, "Mixed Case 曲.mp3", scratch / "song.mp3"));
    EXPECT_EQ(readFile(scratch / "song.mp3"), "song");
}

// Texts reach net as arguments of their own: a remark that looks like an option stays a remark.
TEST_F(UsershareServiceTest, RemarkThatLooksLikeAnOptionIsKept) {
    fs::path folder = freshFolder("share-test-remark");
    ASSERT_EQ(add(folder, "-d 10 $(id)"), NERR_Success) << share.lastMessage();
    // The remark comes back from the share list exactly as given.
    EXPECT_NE(shareList().find("Disk|MYMPGFILE$|-d 10 $(id)"), std::string::npos) << shareList();
}

TEST_F(UsershareServiceTest, ThisComputerMayBeNamed) {
    char host[256] = {};
    // The buffer is zeroed and one byte less is passed, so the name stays terminated even if it is
    // cut short.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string name(host);
    // Keeps the part before the first dot and upper-cases it: myhost.lan becomes MYHOST, which is
    // given as \\MYHOST to AddShare but bare to DelShare.
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    fs::path folder = freshFolder("share-test-named");

    std::string unc = "\\\\" + name;
    EXPECT_EQ(share.AddShare(unc.c_str(), folder.c_str(), kName, "", 0, kReadOnlyHidden, "", ""),
              NERR_Success)
        << share.lastMessage();
    EXPECT_EQ(share.DelShare(name.c_str(), kName), NERR_Success);
}

TEST_F(UsershareServiceTest, ExistingAndMissingNamesAreReported) {
    fs::path folder = freshFolder("share-test-twice");
    ASSERT_EQ(add(folder), NERR_Success) << share.lastMessage();
    // A second add under the same name, even for another folder, is refused as a duplicate and
    // leaves the first folder in place.
    EXPECT_EQ(add(scratch), NERR_DuplicateShare);
    ASSERT_TRUE(fs::exists(folder));
    EXPECT_EQ(share.DelShare(nullptr, kName), NERR_Success);
    // Deleting twice reports the name as not found the second time.
    EXPECT_EQ(share.DelShare(nullptr, kName), NERR_NetNameNotFound);
}

// Each request differs from a valid one in one field: passwords or a printer type are unsupported,
// the flags 0x0200 and 0x0203 are invalid, a missing folder or a file is an unknown directory, and
// a relative or absent path, a bad name or a remark with a line break is invalid. MYMPGFILES12$
// has 13 characters against kName's 10.
TEST_F(UsershareServiceTest, RequestsAUsershareCannotHonourAreRefused) {
    std::string folder = freshFolder("share-test-refused").string();
    std::string missing = folder + "/no such folder";
    std::string file = folder + "/file";
    writeFile(file, "x");
    struct Case {
        const char* what;
        const char* server;
        const char* path;
        const char* name;
        const char* remark;
        uint8_t type;
        uint16_t flags;
        const char* rw;
        const char* ro;
        uint32_t status;
    } cases[] = {
        {"read-write password", nullptr, folder.c_str(), kName, "", 0, 0x0201, "pw", "",
         ERROR_NOT_SUPPORTED},
        {"read-only password", nullptr, folder.c_str(), kName, "", 0, 0x0201, "", "pw",
         ERROR_NOT_SUPPORTED},
        {"printer share", nullptr, folder.c_str(), kName, "", 1, 0x0201, "", "",
         ERROR_NOT_SUPPORTED},
        {"no access", nullptr, folder.c_str(), kName, "", 0, 0x0200, "", "",
         ERROR_INVALID_PARAMETER},
        {"access by password", nullptr, folder.c_str(), kName, "", 0, 0x0203, "", "",
         ERROR_INVALID_PARAMETER},
        {"missing folder", nullptr, missing.c_str(), kName, "", 0, 0x0201, "", "",
         NERR_UnknownDevDir},
        {"a file", nullptr, file.c_str(), kName, "", 0, 0x0201, "", "", NERR_UnknownDevDir},
        {"relative folder", nullptr, "music", kName, "", 0, 0x0201, "", "",
         ERROR_INVALID_PARAMETER},
        {"no folder", nullptr, nullptr, kName, "", 0, 0x0201, "", "", ERROR_INVALID_PARAMETER},
        {"name too long", nullptr, folder.c_str(), "MYMPGFILES12$", "", 0, 0x0201, "", "",
         ERROR_INVALID_PARAMETER},
        {"name with colon", nullptr, folder.c_str(), "MY:MPG", "", 0, 0x0201, "", "",
         ERROR_INVALID_PARAMETER},
        {"name with a wildcard", nullptr, folder.c_str(), "MY[MPG]", "", 0, 0x0201, "", "",
         ERROR_INVALID_PARAMETER},
        {"no name", nullptr, folder.c_str(), "", "", 0, 0x0201, "", "", ERROR_INVALID_PARAMETER},
        {"remark with a line break", nullptr, folder.c_str(), kName, "a\npath=/", 0, 0x0201, "", "",
         ERROR_INVALID_PARAMETER},
        {"another computer", "\\\\ELSEWHERE", folder.c_str(), kName, "", 0, 0x0201, "", "",
         ERROR_BAD_NETPATH},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(share.AddShare(c.server, c.path, c.name, c.remark, c.type, c.flags, c.rw, c.ro),
                  c.status)
            << c.what;
    }
    // None of the refused requests may have left a share behind.
    EXPECT_EQ(shareList().find("MYMPGFILE$"), std::string::npos);
    // Deleting on another computer is refused the same way as adding there.
    EXPECT_EQ(share.DelShare("\\\\ELSEWHERE", kName), ERROR_BAD_NETPATH);
}

}  // namespace
