// Every name that is not a local regular file or a UNC path is refused, and nothing is fetched:
// a TCP server on 127.0.0.1 that the names point at must see no connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MciTestSupport.h"

using namespace mcitest;
namespace fs = std::filesystem;

namespace {

class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // True when a connection is waiting (or arrives within `wait`).
    bool connected(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class Refusal : public MciTest {
  protected:
    void SetUp() override {
        MciTest::SetUp();
        dir_ = configDir_ + "/files";
        fs::create_directories(dir_);
    }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir_;
};

struct NameCase {
    std::string name;
    MCIERROR expected;  // 0: any refusal
};

}  // namespace

TEST_F(Refusal, NamesThatAreNotLocalFilesFetchNothing) {
    Listener server;
    const std::string at = "127.0.0.1:" + std::to_string(server.port());
    const std::string tone = media("tone2s.mp3");
    fs::create_directories(dir_ + "/folder.mp3");
    const std::string fifo = dir_ + "/pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::vector<NameCase> cases = {
        {"", MCIERR_FILENAME_REQUIRED},
        {"http://" + at + "/a.mp3", MCIERR_FILE_NOT_FOUND},
        {"https://" + at + "/a.mp3", MCIERR_FILE_NOT_FOUND},
        {"tcp://" + at, MCIERR_FILE_NOT_FOUND},
        {"lavf://http://" + at + "/a.mp3", MCIERR_FILE_NOT_FOUND},
        {"av://lavfi:sine", MCIERR_FILE_NOT_FOUND},
        {"memory://hello.mp3", MCIERR_FILE_NOT_FOUND},
        {"edl://http://" + at + "/a.mp3", MCIERR_FILE_NOT_FOUND},
        {"fd://0", MCIERR_FILE_NOT_FOUND},
        {"hex://41414141.mp3", MCIERR_FILE_NOT_FOUND},
        {"slice://0@http://" + at + "/a.mp3", MCIERR_FILE_NOT_FOUND},
        {"file://" + tone, MCIERR_FILE_NOT_FOUND},
        {"smb://" + at + "/share/a.mp3", MCIERR_FILE_NOT_FOUND},
        {"-a.mp3", MCIERR_FILE_NOT_FOUND},
        {"--input-ipc-server=" + dir_ + "/sock.mp3", MCIERR_FILE_NOT_FOUND},
        {dir_ + "/folder.mp3", MCIERR_FILE_NOT_FOUND},
        {dir_ + "/missing.mp3", MCIERR_FILE_NOT_FOUND},
        {fifo, MCIERR_FILE_NOT_FOUND},
        {"/dev/zero", MCIERR_FILE_NOT_FOUND},
        {tone + "/", MCIERR_FILE_NOT_FOUND},
        {"\\\\host", MCIERR_FILE_NOT_FOUND},
        // Playlists and references inside the bytes of a local file are not followed.
        {file("list.m3u", "http://" + at + "/a.mp3\n"), 0},
        {file("playlist.mp3", "#EXTM3U\n#EXTINF:1,x\nhttp://" + at + "/b.mp3\n"), 0},
        {file("hls.m3u", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nhttp://" + at +
                             "/seg.ts\n#EXT-X-ENDLIST\n"),
         0},
        {file("edl.mp3", "# mpv EDL v0\nhttp://" + at + "/c.mp3,0,1\n"), 0},
        {file("concat.mp3", "ffconcat version 1.0\nfile http://" + at + "/d.mp3\n"), 0},
        {file("local.m3u", tone + "\n"), 0},
        {file("pls.mp3", "[playlist]\nFile1=http://" + at + "/e.mp3\nNumberOfEntries=1\n"), 0},
        {media("notmedia.mp3"), MCIERR_INVALID_FILE},
    };
    expectEngineErrors();
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        MCIDEVICEID id = 0;
        const MCIERROR error = openElement(c.name, id);
        if (c.expected) {
            EXPECT_EQ(error, c.expected);
        } else {
            EXPECT_NE(error, 0u);
        }
        if (error == 0) simple(id, MCI_CLOSE, MCI_WAIT);
    }
    runFor(300ms);  // anything started in the background would connect by now
    mciCloseAll();
    EXPECT_FALSE(server.connected(200ms)) << "something connected to the test server";
}

TEST_F(Refusal, ARelativePathNamesAFileInTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(fs::path(media("tone2s.wav")).parent_path());
    MCIDEVICEID id = 0;
    EXPECT_EQ(openElement("tone2s.wav", id), 0u);
    EXPECT_EQ(openElement("./tone2s.mp3", id), 0u);
    fs::current_path(before);
}

TEST_F(Refusal, AnOpenThatFailsLeavesNoDevice) {
    expectEngineErrors();
    MCIDEVICEID id = 77;
    EXPECT_EQ(openElement(media("notmedia.mp3"), id), MCIERR_INVALID_FILE);
    MCIDEVICEID good = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), good), 0u);
    EXPECT_EQ(simple(MCI_ALL_DEVICE_ID, MCI_CLOSE, MCI_WAIT), 0u);
    EXPECT_EQ(simple(good, MCI_STOP, MCI_WAIT), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(Refusal, OpenNeedsAnElementOrAType) {
    MCI_OPEN_PARMS p;
    p.lpstrElementName = "x.wav";
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&p)),
              MCIERR_MISSING_PARAMETER);
    MCI_OPEN_PARMS typeOnly;
    typeOnly.lpstrDeviceType = "waveaudio";
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE,
                             reinterpret_cast<DWORD_PTR>(&typeOnly)),
              MCIERR_FILENAME_REQUIRED);
    MCI_OPEN_PARMS noType;
    EXPECT_EQ(
        mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&noType)),
        MCIERR_DEVICE_TYPE_REQUIRED);
}
