#include "files/bounded_read.h"

#include <sys/stat.h>

#include "files/descriptors.h"

#include <cerrno>
#include <cstring>

namespace {

template <typename Buffer>
bool readInto(const std::string& path, size_t limit, Buffer& bytes, std::string& problem) {
    bytes.clear();
    const bool standardInput = path == "-";
    if (standardInput) useBinaryMode(STDIN_FILENO);
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    auto fail = [&](const std::string& why) {
        if (!standardInput) ::close(fd);
        problem = why;
        return false;
    };
    struct stat info;
    if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail("is a directory, not a file");
    const std::string tooLarge = "is larger than the " + limitText(limit) + " limit";
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) return fail(tooLarge);
    // Room is set aside once: for a regular file its size, for a pipe or a
    // device the limit and one byte, of which only what arrives is touched.
    bytes.reserve(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : limit + 1);
    size_t size = 0;
    for (;;) {
        const size_t room = limit + 1 - size;
        const size_t want = room < 65536 ? room : 65536;
        if (want == 0) return fail(tooLarge);
        if (bytes.size() < size + want) bytes.resize(size + want);
        const ssize_t got = ::read(fd, &bytes[size], want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
        if (size > limit) return fail(tooLarge);
    }
    bytes.resize(size);
    if (!standardInput) ::close(fd);
    return true;
}

}  // namespace

std::string limitText(size_t limit) {
    if (limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MiB";
    if (limit >= 1024 && limit % 1024 == 0) return std::to_string(limit >> 10) + " KiB";
    return std::to_string(limit) + " bytes";
}

bool readBounded(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& problem) {
    return readInto(path, limit, bytes, problem);
}

bool readBounded(const std::string& path, size_t limit, std::string& text, std::string& problem) {
    return readInto(path, limit, text, problem);
}
