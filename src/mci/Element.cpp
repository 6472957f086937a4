/*
 * Checks an element name and opens its bytes. resolveElementName turns a name into an ElementName:
 * a UNC name is parsed and taken as it stands, and a local name is made absolute and must stat as
 * a regular file. Everything else is refused, including scheme names and names starting with '-'.
 * openElement then gives a reader for that name: UNC names go to openUncElement, and local files
 * get a LocalFileReader that reads at its own offset. namesUnstoredCdTrack is a separate test that
 * fills an ElementName with stored = false for CD track names, without touching the file system.
 */
#include "mci/Element.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/base/Text.h"
#include "platform/base/UncPath.h"

namespace mci {
namespace {

// "scheme://..." (http://, av://, memory://, file://, smb://...).
bool hasScheme(const std::string& name) {
    const size_t colon = name.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    return std::all_of(name.begin(), name.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

std::string lowerExtension(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    // No dot, or a dot as the last character, gives no extension: "clip" and "clip." both give an
    // empty string. Callers pass only the last component, so a dot in a folder name is never seen
    // here.
    if (dot == std::string::npos || dot + 1 >= fileName.size()) return {};
    return lowerAscii(std::string_view(fileName).substr(dot + 1));
}

class LocalFileReader final : public ElementReader {
  public:
    explicit LocalFileReader(int fd) : fd_(fd) {}
    ~LocalFileReader() override { ::close(fd_); }

    int64_t read(char* buffer, uint64_t size) override {
        for (;;) {
            // pread reads at this reader's own offset, so the read never depends on the
            // descriptor's shared file position. A read interrupted by a signal is retried, and a
            // return of 0 at the end leaves the offset unchanged.
            const ssize_t n = ::pread(fd_, buffer, static_cast<size_t>(size), offset_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            offset_ += n;
            return n;
        }
    }
    int64_t seek(int64_t offset) override {
        // Only negative offsets are refused. An offset past the end is accepted, and a later read
        // there returns 0.
        if (offset < 0) return -1;
        offset_ = offset;
        return offset_;
    }
    int64_t size() override {
        struct stat st {};
        // The size comes from fstat on every call, so a file that grows while open reports its new
        // size.
        return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }

  private:
    int fd_;
    off_t offset_ = 0;
};

}  // namespace

MCIERROR resolveElementName(const std::string& name, ElementName& out) {
    // out is cleared first, so a name that is refused leaves it empty.
    out = {};
    if (name.empty()) return MCIERR_FILENAME_REQUIRED;
    // UNC is tested before anything else, so a name meant as UNC that fails to parse is refused
    // rather than tried as a local path.
    if (meantAsUnc(name)) {
        const auto unc = parseUnc(name);
        if (!unc) return MCIERR_FILE_NOT_FOUND;
        out.unc = true;
        out.path = name;
        out.fileName = uncFileName(*unc);
        out.extension = lowerExtension(out.fileName);
        return 0;
    }
    if (name.front() == '-' || hasScheme(name)) return MCIERR_FILE_NOT_FOUND;
    std::string path = name;
    // A relative name is joined to the working folder. If getcwd cannot fill the 4096-byte buffer,
    // the name is refused.
    if (path.front() != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return MCIERR_FILE_NOT_FOUND;
        path = std::string(cwd) + "/" + path;
    }
    struct stat st {};
    // stat follows symbolic links, so a link is accepted only when it leads to a regular file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return MCIERR_FILE_NOT_FOUND;
    out.path = path;
    // The path is absolute at this point, so rfind('/') always finds a slash and the file name is
    // what follows it.
    out.fileName = path.substr(path.rfind('/') + 1);
    out.extension = lowerExtension(out.fileName);
    return 0;
}

std::unique_ptr<ElementReader> openElement(const ElementName& name, MCIERROR& error) {
    error = 0;
    if (name.unc) {
        auto reader = openUncElement(name.path, error);
        // A null reader always comes with a nonzero error, even when openUncElement set none.
        if (!reader && error == 0) error = MCIERR_FILE_NOT_FOUND;
        return reader;
    }
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open; checked below.
    const int fd = ::open(name.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A permission failure reads as FILE_READ; any other open failure reads as FILE_NOT_FOUND.
        error = errno == EACCES ? MCIERR_FILE_READ : MCIERR_FILE_NOT_FOUND;
        return nullptr;
    }
    struct stat st {};
    // The type is checked again on the open descriptor, since the path may have been replaced
    // after resolveElementName looked at it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = MCIERR_FILE_NOT_FOUND;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<LocalFileReader>(fd);
}

bool namesUnstoredCdTrack(const std::string& name, ElementName& out) {
    if (name.empty() || name.front() == '-' || hasScheme(name) || meantAsUnc(name)) return false;
    // Both '/' and '\' count as separators.
    const auto cut = name.find_last_of("/\\");
    const std::string fileName = cut == std::string::npos ? name : name.substr(cut + 1);
    const std::string lower = lowerAscii(fileName);
    // The name is "track" (5 characters) plus ".cda" (4) with one or two digits between them.
    // "Track07.cda" is 11 characters long and the part from index 5 to 4 before the end is "07",
    // so it is accepted. "Track.cda" is only 9 characters and is refused.
    const bool digits = lower.size() >= 10 && lower.size() <= 11 && lower.rfind("track", 0) == 0 &&
                        lower.ends_with(".cda") &&
                        std::all_of(lower.begin() + 5, lower.end() - 4,
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return false;
    out = {};
    out.path = name;
    out.fileName = fileName;
    out.extension = "cda";
    out.stored = false;
    return true;
}

}  // namespace mci
