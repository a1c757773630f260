#include "files/output_file.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/descriptors.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The temporary files being written, for the signal handler: plain arrays,
// as a handler may use nothing else.
constexpr int kTempSlots = 16;
char gTempPaths[kTempSlots][PATH_MAX];
volatile sig_atomic_t gTempUsed[kTempSlots];
#ifdef _WIN32
const int kCleanupSignals[] = {SIGINT, SIGTERM};
#else
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

void removeTempFilesAndDie(int signal) {
    for (int i = 0; i < kTempSlots; ++i)
        if (gTempUsed[i]) ::unlink(gTempPaths[i]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

int registerTemp(const std::string& path) {
    for (int i = 0; i < kTempSlots; ++i) {
        if (!gTempUsed[i]) {
            std::memcpy(gTempPaths[i], path.c_str(), path.size() + 1);
            gTempUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void forgetTemp(const std::string& path) {
    for (int i = 0; i < kTempSlots; ++i)
        if (gTempUsed[i] && path == gTempPaths[i]) gTempUsed[i] = 0;
}

// Windows takes either slash between names.
#ifdef _WIN32
const char kSeparators[] = "/\\";
#else
const char kSeparators[] = "/";
#endif

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

#ifdef _WIN32
// Windows has no signal masks, no links, no st_ino and no mkstemp: the
// pieces below stand in for the POSIX ones.
void installCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : kCleanupSignals)
        if (::signal(s, removeTempFilesAndDie) == SIG_IGN) ::signal(s, SIG_IGN);
}

struct SignalsHeld {
    SignalsHeld() {}
};

bool resolveLinks(const std::string& path, std::string& out, std::string&) {
    out = path;
    return true;
}

// The same file by its full name, letters of either case alike.
bool sameFile(const std::string& a, const struct stat&, const std::string& b, const struct stat&) {
    char fullA[_MAX_PATH], fullB[_MAX_PATH];
    return _fullpath(fullA, a.c_str(), sizeof fullA) != nullptr &&
           _fullpath(fullB, b.c_str(), sizeof fullB) != nullptr && _stricmp(fullA, fullB) == 0;
}

// Creates `stem` followed by a name no other file has, exclusively.
int makeTemp(std::string& path) {
    const std::string stem = path.substr(0, path.size() - 6);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path = stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | kOpenFlags, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void setMode(int, bool, const struct stat&) {}

int syncFile(int fd) { return ::_commit(fd); }

bool replaceFile(const std::string& from, const std::string& to, std::string& problem) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    problem = "cannot move the finished file in place (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
}
#else
void installCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = removeTempFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) {
        struct sigaction old;
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

// Holds the cleanup signals back while a temporary file comes or goes, so
// that it is always either registered or not there.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

bool sameFile(const std::string&, const struct stat& a, const std::string&, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int makeTemp(std::string& path) { return ::mkostemp(path.data(), O_CLOEXEC); }

// An existing file keeps its permissions; a new one gets the usual ones.
void setMode(int fd, bool exists, const struct stat& info) {
    mode_t mode;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
}

int syncFile(int fd) { return ::fsync(fd); }

bool replaceFile(const std::string& from, const std::string& to, std::string& problem) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    problem = std::strerror(errno);
    return false;
}

// Follows symbolic links to the name that takes the result, which need not
// exist yet (a link may point to a file still to be made).
bool resolveLinks(std::string path, std::string& out, std::string& problem) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            out = path;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) {
            problem = std::strerror(errno);
            return false;
        }
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : directoryOf(path) + "/" + target;
    }
    problem = std::strerror(ELOOP);
    return false;
}
#endif

}  // namespace

bool OutputFile::fail(const std::string& reason) {
    // A reader that stopped early (`| head`) is no fault to report.
    const bool readerGone = errno == EPIPE && path_ == "-";
    if (!failed_) {
        failed_ = true;
        problem_ = reason;
        if (!who_.empty() && !readerGone) {
            const std::string name = path_ == "-" ? "to standard output" : path_;
            std::fprintf(stderr, "%s: cannot write %s: %s\n", who_.c_str(), name.c_str(), reason.c_str());
        }
    }
    discard();
    return false;
}

bool OutputFile::open(const std::string& path, const std::vector<std::string>& inputs) {
    path_ = path;
    if (path.empty()) return fail("no file name given");
    if (path == "-") {
        useBinaryMode(STDOUT_FILENO);
        fd_ = STDOUT_FILENO;
        direct_ = true;
        return true;
    }
    std::string problem;
    if (!resolveLinks(path, target_, problem)) return fail(problem);
    struct stat info;
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists) {
        for (const std::string& input : inputs) {
            struct stat in;
            if (input != "-" && ::stat(input.c_str(), &in) == 0 && sameFile(input, in, target_, info))
                return fail("it is an input of this command (" + input + ")");
        }
        if (S_ISDIR(info.st_mode)) return fail("is a directory");
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, a FIFO or a terminal takes the bytes as they come.
        fd_ = ::open(target_.c_str(), O_WRONLY | kOpenFlags);
        if (fd_ < 0) return fail(std::strerror(errno));
        direct_ = true;
        return true;
    }
    // A hidden name that fits the directory's limit of 255 bytes a name.
    const std::string temp = directoryOf(target_) + "/." + baseOf(target_).substr(0, 200) + ".XXXXXX";
    if (temp.size() >= PATH_MAX) return fail(std::strerror(ENAMETOOLONG));
    installCleanup();
    {
        SignalsHeld held;
        tempPath_ = temp;
        fd_ = makeTemp(tempPath_);
        if (fd_ < 0) {
            tempPath_.clear();
            return fail(std::strerror(errno));
        }
        registerTemp(tempPath_);
    }
    setMode(fd_, exists, info);
    return true;
}

bool OutputFile::write(const void* bytes, size_t count) {
    if (failed_ || fd_ < 0) return false;
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(fd_, at, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        at += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFile::commit() {
    if (failed_ || fd_ < 0) return false;
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        if (fd != STDOUT_FILENO && ::close(fd) != 0) return fail(std::strerror(errno));
        return true;
    }
    if (syncFile(fd_) != 0 && errno != EINVAL) return fail(std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(std::strerror(errno));
    SignalsHeld held;
    if (std::string problem; !replaceFile(tempPath_, target_, problem)) return fail(problem);
    forgetTemp(tempPath_);
    tempPath_.clear();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        SignalsHeld held;
        ::unlink(tempPath_.c_str());
        forgetTemp(tempPath_);
        tempPath_.clear();
    }
}

bool writeBytesToFile(const std::string& path, const uint8_t* data, size_t size, std::string& error) {
    OutputFile out("");
    if (out.open(path) && out.write(data, size) && out.commit()) return true;
    error = out.problem();
    return false;
}

bool finishStandardOutput(const char* who) {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int error = errno;
    if (error == EPIPE) return false;  // the reader stopped early (`| head`): nothing to report
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", who,
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}
