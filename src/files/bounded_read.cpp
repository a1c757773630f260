/*
 * Reads a whole file, or standard input, into a byte vector or a string, never keeping more than a
 * given limit. One template serves both buffer types. It opens the file, refuses directories and,
 * when only regular files are allowed, any other kind. A regular file whose stated size passes the
 * limit is refused before reading. Then it reads in chunks up to one byte past the limit, which is
 * how a pipe or device that gives too much is caught. On failure it closes what it opened and
 * leaves a short reason.
 */
#include "files/bounded_read.h"

#include <sys/stat.h>

#include "files/descriptors.h"

#include <cerrno>
#include <cstring>

namespace {

// What a file that is not a regular one is, for a refusal.
const char* kindOf(const struct stat& info) {
    // Off Windows the FIFO and socket tests also apply; on Windows only the directory and
    // character device tests can match.
    if (S_ISDIR(info.st_mode)) return "a directory";
#ifndef _WIN32
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISSOCK(info.st_mode)) return "a socket";
#endif
    if (S_ISCHR(info.st_mode)) return "a character device";
    return "a special file";
}

template <typename Buffer>
bool readInto(const std::string& path, size_t limit, Buffer& bytes, std::string& problem, InputKinds kinds) {
    bytes.clear();
    const bool regularOnly = kinds == InputKinds::RegularFilesOnly;
    // With RegularFilesOnly, "-" is opened as a file of that name, not as standard input.
    const bool standardInput = path == "-" && !regularOnly;
    if (standardInput) useBinaryMode(STDIN_FILENO);
    int flags = O_RDONLY | kOpenFlags;
#ifndef _WIN32
    // Opens a FIFO without waiting for its writer, to refuse it below.
    if (regularOnly) flags |= O_NONBLOCK;
#endif
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), flags);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    // Standard input is never closed here; it stays open for the caller.
    auto fail = [&](const std::string& why) {
        if (!standardInput) ::close(fd);
        problem = why;
        return false;
    };
    struct stat info;
    if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail("is a directory, not a file");
    if (regularOnly && !S_ISREG(info.st_mode)) return fail(std::string("is ") + kindOf(info) + ", not a regular file");
    const std::string tooLarge = "is larger than the " + limitText(limit) + " limit";
    // Only a regular file's size is trusted before reading. Pipes and devices are measured as they
    // are read.
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) return fail(tooLarge);
    // Room is set aside once: for a regular file its size, for a pipe or a
    // device the limit and one byte, of which only what arrives is touched.
    bytes.reserve(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : limit + 1);
    size_t size = 0;
    for (;;) {
        // Room runs to limit + 1, so one byte too many is seen. With a limit of 100 the first read
        // asks for 101 bytes; if 101 arrive, size passes the limit and the read fails.
        const size_t room = limit + 1 - size;
        const size_t want = room < 65536 ? room : 65536;
        if (want == 0) return fail(tooLarge);
        // The buffer grows only when a chunk needs more, within the room reserved above.
        if (bytes.size() < size + want) bytes.resize(size + want);
        const ssize_t got = ::read(fd, &bytes[size], want);
        if (got < 0) {
            // A read cut short by a signal is tried again.
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
        if (size > limit) return fail(tooLarge);
    }
    // Trims the room the last chunk asked for down to the bytes that arrived.
    bytes.resize(size);
    if (!standardInput) ::close(fd);
    return true;
}

}  // namespace

std::string limitText(size_t limit) {
    // For example, 64 << 20 gives "64 MiB", 2048 gives "2 KiB", and 1536 gives "1536 bytes".
    if (limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MiB";
    if (limit >= 1024 && limit % 1024 == 0) return std::to_string(limit >> 10) + " KiB";
    return std::to_string(limit) + " bytes";
}

bool readBounded(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& problem,
                 InputKinds kinds) {
    return readInto(path, limit, bytes, problem, kinds);
}

bool readBounded(const std::string& path, size_t limit, std::string& text, std::string& problem, InputKinds kinds) {
    return readInto(path, limit, text, problem, kinds);
}
