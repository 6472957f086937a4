#include "platform/base/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct Descriptor {
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

}  // namespace

SmallFileRead readSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents) {
    contents.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {SmallFileStatus::Missing, errno};
        return {SmallFileStatus::Failed, errno};
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return {SmallFileStatus::Failed, errno};
    if (!S_ISREG(st.st_mode))
        return {SmallFileStatus::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL};
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return {SmallFileStatus::TooLarge, EFBIG};
    contents.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // The file may grow while it is read: what lies past the size seen above is not taken.
    while (done < contents.size()) {
        const ssize_t n = ::read(file.fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            contents.clear();
            return {SmallFileStatus::Failed, error};
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    contents.resize(done);
    return {SmallFileStatus::Read, 0};
}
