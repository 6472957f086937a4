// UNC elements read through libsmbclient from a share that the share service made on the private
// smbd, compared byte for byte with the files on disk.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "../../share/SmbTestSupport.h"
#include "mci/smb/SmbReader.h"
#include "share/ShareService.h"

using namespace smbtest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kShare = "VUROREAD$";
const std::string kUnc = std::string("\\\\127.0.0.1\\") + kShare + "\\";

fs::path folder;

class SmbReaderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Guard the suite: without VURO_SMB_CONF set there is no private smbd to share from, so
        // every test here would fail for the wrong reason.
        ASSERT_FALSE(env("VURO_SMB_CONF").empty()) << "runs against the private smbd";
        // Three files exercise the path handling: a plain name, a name with a percent sign, spaces
        // and non-ASCII letters, and a 300000-byte pattern in a non-ASCII subfolder, whose size
        // lets reads and seeks fall well inside one file.
        folder = freshFolder("smb-reader");
        fs::path media = env("VURO_TEST_MEDIA");
        writeFile(folder / "tone2s.mp3", readFile(media / "tone2s.mp3"));
        writeFile(folder / "100% 新 歌.mp3", readFile(media / "short05.mp3"));
        writeFile(folder / "子 目录" / "block.bin", pattern(300000, 7));
        UsershareService share;
        // Any share of this name is removed before adding, so the add starts from a known state
        // whatever an earlier run left.
        share.DelShare(nullptr, kShare);
        ASSERT_EQ(
            share.AddShare(nullptr, folder.c_str(), kShare, "reader tests", 0, 0x0201, "", ""),
            NERR_Success)
            << share.lastMessage();
    }
    static void TearDownTestSuite() { UsershareService().DelShare(nullptr, kShare); }
};

// Reads until `read` returns 0, keeping each partial chunk. A negative return also ends the loop
// but is flagged, so a read error cannot pass as a short file.
std::string readAll(ElementReader& reader, size_t chunk) {
    std::string out;
    std::string buffer(chunk, '\0');
    for (;;) {
        int64_t got = reader.read(buffer.data(), buffer.size());
        if (got <= 0) {
            EXPECT_EQ(got, 0) << "read error";
            return out;
        }
        out.append(buffer.data(), static_cast<size_t>(got));
    }
}

// A failing open must be prompt: no more than the bounds it was given, with room for a slow box.
template <class F>
std::chrono::milliseconds timed(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// The last two cases name the same file with a backslash and with a forward slash inside the path,
// so the reader must accept both separators below the share.
TEST_F(SmbReaderTest, ReadsTheWholeFileAsItIsOnDisk) {
    struct Case {
        std::string unc;
        fs::path local;
    } cases[] = {
        {kUnc + "tone2s.mp3", folder / "tone2s.mp3"},
        {kUnc + "100% 新 歌.mp3", folder / "100% 新 歌.mp3"},
        {kUnc + "子 目录\\block.bin", folder / "子 目录" / "block.bin"},
        {kUnc + "子 目录/block.bin", folder / "子 目录" / "block.bin"},
    };
    for (const auto& c : cases) {
        // Starts non-zero so that the check below proves a successful open set the error to 0
        // rather than leaving it alone.
        MCIERROR error = 1;
        auto reader = openSmbElement(c.unc, error);
        ASSERT_TRUE(reader) << c.unc << " error " << error;
        EXPECT_EQ(error, 0u);
        std::string local = readFile(c.local);
        // A missing local copy would read as empty; this stops an empty reader output from
        // matching it.
        ASSERT_FALSE(local.empty());
        EXPECT_EQ(reader->size(), static_cast<int64_t>(local.size())) << c.unc;
        // 7001 divides none of the file sizes evenly, so the last read is a short one and chunks
        // straddle any power-of-two boundary.
        EXPECT_TRUE(readAll(*reader, 7001) == local) << c.unc;
    }
}

TEST_F(SmbReaderTest, SeeksToAnAbsoluteOffset) {
    MCIERROR error = 0;
    auto reader = openSmbElement(kUnc + "子 目录\\block.bin", error);
    ASSERT_TRUE(reader) << error;
    std::string local = readFile(folder / "子 目录" / "block.bin");
    // For the 300000-byte file this is 150013, an odd offset in the middle of the file.
    int64_t middle = reader->size() / 2 + 13;

    EXPECT_EQ(reader->seek(middle), middle);
    std::string got(1000, '\0');
    ASSERT_EQ(reader->read(got.data(), got.size()), 1000);
    EXPECT_TRUE(got == local.substr(static_cast<size_t>(middle), 1000));

    EXPECT_EQ(reader->seek(0), 0);
    ASSERT_EQ(reader->read(got.data(), 10), 10);
    EXPECT_TRUE(got.substr(0, 10) == local.substr(0, 10));

    // Seeking exactly to the end is allowed and leaves nothing to read, while a negative offset is
    // refused with a negative result.
    EXPECT_EQ(reader->seek(reader->size()), reader->size());
    EXPECT_EQ(reader->read(got.data(), got.size()), 0);
    EXPECT_LT(reader->seek(-1), 0);
}

TEST_F(SmbReaderTest, ReadersOnSeparateThreadsDoNotDisturbEachOther) {
    std::string local = readFile(folder / "子 目录" / "block.bin");
    // Each thread writes only its own slot, and the main thread reads them only after every join.
    bool same[3] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        // Each thread opens its own reader and uses a different chunk size (1000, 1517, 2034), so
        // the threads' requests interleave at different offsets.
        threads.emplace_back([&, i] {
            MCIERROR error = 0;
            auto reader = openSmbElement(kUnc + "子 目录\\block.bin", error);
            same[i] = reader && readAll(*reader, 1000 + 517 * i) == local;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(same[0] && same[1] && same[2]);
}

// The broadcaster names itself by its computer name; on a Debian machine /etc/hosts maps that
// name to a loopback address, where the test server also listens.
TEST_F(SmbReaderTest, OpensByTheComputerName) {
    char host[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating null even if the name is
    // truncated.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string name(host);
    // Only the part before the first dot is compared with the /etc/hosts aliases.
    name = name.substr(0, name.find('.'));
    std::ifstream hosts("/etc/hosts");
    bool loopback = false;
    for (std::string line; std::getline(hosts, line);) {
        std::istringstream words(line);
        std::string address, alias;
        words >> address;
        while (words >> alias) {
            // `rfind` from position 0 only tests that the address begins with "127.".
            if (alias == name && address.rfind("127.", 0) == 0) loopback = true;
        }
    }
    if (!loopback) GTEST_SKIP() << name << " is not a loopback name in /etc/hosts";

    MCIERROR error = 0;
    auto reader = openSmbElement("\\\\" + name + "\\" + kShare + "\\tone2s.mp3", error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(readAll(*reader, 65536) == readFile(folder / "tone2s.mp3"));
}

TEST_F(SmbReaderTest, AFallbackAddressServesANameThatDoesNotResolve) {
    SmbOpenOptions options;
    // A lookup that never resolves, so only the fallback addresses can make the open work.
    options.lookup = [](const std::string&) { return std::optional<std::string>(); };
    const std::string unc = std::string("\\\\PEER-PC\\") + kShare + "\\tone2s.mp3";
    MCIERROR error = 0;

    options.fallbackAddress = "127.0.0.1";
    EXPECT_TRUE(openSmbElement(unc, error, options)) << error;

    options.fallbackAddress.clear();
    // The fallback is registered in lower case while the UNC names the host in upper case, so this
    // open shows the host match ignores case; clearing it afterwards keeps the mapping from
    // reaching later tests.
    setUncHostFallback("peer-pc", "127.0.0.1");
    EXPECT_TRUE(openSmbElement(unc, error, options)) << error;
    setUncHostFallback("peer-pc", "");
}

// The address a peer answered from is known to reach it; the name it gave may not resolve here,
// or only after a DNS server that does not answer has been waited for.
TEST(SmbConnectHost, PrefersTheAnsweringAddressThenTheName) {
    SmbOpenOptions unresolved;
    unresolved.lookup = [](const std::string&) { return std::optional<std::string>(); };
    SmbOpenOptions resolved;
    resolved.lookup = [](const std::string&) { return std::optional<std::string>("127.0.0.5"); };

    // An address comes back unchanged even when the lookup finds nothing, and the default lookup
    // resolves localhost.
    EXPECT_EQ(smbConnectHost("127.0.0.9", unresolved), "127.0.0.9");
    EXPECT_EQ(smbConnectHost("localhost"), "127.0.0.1");
    EXPECT_EQ(smbConnectHost("PEER", resolved), "127.0.0.5");
    // With no resolution and no fallback, the bare name is what libsmbclient is handed.
    EXPECT_EQ(smbConnectHost("PEER", unresolved), "PEER");
    setUncHostFallback("Peer", "127.0.0.7");
    // Precedence shown here: a registered host fallback beats a lookup that succeeds, and the
    // options' own fallbackAddress beats both. Clearing both returns to the lookup's 127.0.0.5.
    EXPECT_EQ(smbConnectHost("PEER", resolved), "127.0.0.7");
    resolved.fallbackAddress = "127.0.0.8";
    EXPECT_EQ(smbConnectHost("PEER", resolved), "127.0.0.8");
    setUncHostFallback("peer", "");
    resolved.fallbackAddress.clear();
    EXPECT_EQ(smbConnectHost("PEER", resolved), "127.0.0.5");
}

TEST(SmbConnectHost, ALookUpThatHangsIsGivenUpInTime) {
    struct Stall {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
    };
    // Held by shared_ptr and captured by value, so the blocked lookup, which outlives the call
    // that gave up on it, still has its mutex, condition and flag.
    auto stall = std::make_shared<Stall>();
    SmbOpenOptions options;
    options.lookupTimeout = std::chrono::milliseconds(200);
    options.lookup = [stall](const std::string&) {
        std::unique_lock lock(stall->m);
        stall->cv.wait(lock, [&] { return stall->released; });  // a DNS server that never answers
        return std::optional<std::string>("127.0.0.5");
    };
    const auto start = std::chrono::steady_clock::now();
    // With a 200 ms lookup bound, giving up must return the bare name well inside 1500 ms, which
    // leaves room for a slow machine.
    EXPECT_EQ(smbConnectHost("SLOWPEER", options), "SLOWPEER");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // Known by its answering address, the peer needs no look-up at all.
    setUncHostFallback("slowpeer", "127.0.0.2");
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(smbConnectHost("SLOWPEER", options), "127.0.0.2");
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100));
    setUncHostFallback("slowpeer", "");
    {
        // Releasing the stalled lookup at the end lets the thread still waiting in it finish.
        std::lock_guard lock(stall->m);
        stall->released = true;
    }
    stall->cv.notify_all();
}

TEST_F(SmbReaderTest, FailuresAreQuickAndReported) {
    SmbOpenOptions options;  // the defaults the player uses
    // The bound every failure must meet: one connect timeout plus two response timeouts of the
    // default options.
    const auto bound = options.connectTimeout + 2 * options.responseTimeout;
    // One case each: a missing file, a missing share, an address with no server, a folder, an smb
    // URL instead of a UNC, and a local path. All must fail with MCIERR_FILE_NOT_FOUND.
    const std::string cases[] = {
        kUnc + "missing.mp3",
        "\\\\127.0.0.1\\NOSHARE$\\tone2s.mp3",
        "\\\\127.0.0.9\\" + std::string(kShare) + "\\tone2s.mp3",  // nothing listens there
        kUnc + "子 目录",                                          // a folder
        "smb://127.0.0.1/VUROREAD$/tone2s.mp3",
        folder.string() + "/tone2s.mp3",
    };
    for (const auto& unc : cases) {
        MCIERROR error = 0;
        std::unique_ptr<ElementReader> reader;
        auto took = timed([&] { reader = openSmbElement(unc, error, options); });
        EXPECT_FALSE(reader) << unc;
        EXPECT_EQ(error, MCIERR_FILE_NOT_FOUND) << unc;
        EXPECT_LT(took, bound) << unc;
    }
}

// A host whose port 445 accepts but never answers: the request bound ends the wait.
TEST_F(SmbReaderTest, AServerThatNeverAnswersTimesOut) {
    // Port 445 is privileged on most systems, so binding can fail; the test then skips rather than
    // fails.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(445);
    inet_pton(AF_INET, "127.0.0.10", &at.sin_addr);
    // The listener never accepts, but the kernel still completes connections into the backlog, so
    // the client connects and then waits for replies that never come.
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 8) != 0) {
        close(fd);
        GTEST_SKIP() << "cannot listen on 127.0.0.10:445 here";
    }
    SmbOpenOptions options;
    options.responseTimeout = 1000ms;
    MCIERROR error = 0;
    std::unique_ptr<ElementReader> reader;
    auto took =
        timed([&] { reader = openSmbElement("\\\\127.0.0.10\\SHARE\\a.mp3", error, options); });
    // Closed only after the timed open, so the listener exists for the whole wait.
    close(fd);
    EXPECT_FALSE(reader);
    EXPECT_EQ(error, MCIERR_FILE_NOT_FOUND);
    // Looser than the failure bound above: one connect timeout plus four of the shortened 1000 ms
    // response timeouts.
    EXPECT_LT(took, options.connectTimeout + 4 * options.responseTimeout);
}

// A host that drops connection requests (down, or behind a firewall): a listener whose backlog
// is full stands in for it on loopback, since its kernel then ignores further requests.
TEST_F(SmbReaderTest, AHostThatDropsConnectionsIsGivenUpOnInTime) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(445);
    inet_pton(AF_INET, "127.0.0.11", &at.sin_addr);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener, 0) != 0) {
        close(listener);
        GTEST_SKIP() << "cannot listen on 127.0.0.11:445 here";
    }
    std::vector<int> fillers;
    bool full = false;
    // Each filler connects without blocking. A connection that is completed or still pending and
    // writable within 200 ms is queued, so the loop goes on; a poll that times out means the
    // kernel is ignoring the handshake, and the backlog is full. The loop stops after 16 tries.
    while (!full && fillers.size() < 16) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        fillers.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) continue;
        pollfd p{fd, POLLOUT, 0};
        full = poll(&p, 1, 200) == 0;
    }
    if (full) {
        SmbOpenOptions options;
        options.connectTimeout = 500ms;
        MCIERROR error = 0;
        std::unique_ptr<ElementReader> reader;
        auto took =
            timed([&] { reader = openSmbElement("\\\\127.0.0.11\\SHARE\\a.mp3", error, options); });
        EXPECT_FALSE(reader);
        EXPECT_EQ(error, MCIERR_FILE_NOT_FOUND);
        // The open must wait the full 500 ms connect timeout and give up within 2 s after it.
        EXPECT_GE(took, options.connectTimeout);
        EXPECT_LT(took, options.connectTimeout + 2s);
    }
    // Fillers and listener are closed before any skip, so no socket leaks into later tests.
    for (int fd : fillers) close(fd);
    close(listener);
    if (!full) GTEST_SKIP() << "the listener's backlog never filled";
}

// Backslashes become slashes, including a literal slash inside the path. '%' becomes %25, so an
// existing escape such as %41 is not decoded, and '?' becomes %3F. Spaces, '#', '@', '$' and
// non-ASCII letters pass through unescaped.
TEST(UncToSmbUrl, TranslatesAndEscapes) {
    struct Case {
        const char* unc;
        const char* url;
    } cases[] = {
        {R"(\\HOST\SHARE\a\b.mp3)", "smb://HOST/SHARE/a/b.mp3"},
        {R"(\\PC1\MYMPGFILE$\a.mp3)", "smb://PC1/MYMPGFILE$/a.mp3"},
        {R"(\\pc1\MYMPGFILE$\100% 新 歌.mp3)", "smb://pc1/MYMPGFILE$/100%25 新 歌.mp3"},
        {R"(\\h\s\%41%2e.mp3)", "smb://h/s/%2541%252e.mp3"},
        {R"(\\h\s\what?.mp3)", "smb://h/s/what%3F.mp3"},
        {R"(\\h\s\a/b\c.mp3)", "smb://h/s/a/b/c.mp3"},
        {R"(\\192.168.1.5\My Share\x#1 @home.mp3)", "smb://192.168.1.5/My Share/x#1 @home.mp3"},
        {R"(\\电脑\共享\歌.mp3)", "smb://电脑/共享/歌.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(uncToSmbUrl(c.unc), c.url) << c.unc;
}

}  // namespace
