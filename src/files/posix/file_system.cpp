/*
 * POSIX versions of the helpers OutputFile uses for cleanup signals, file identity, temporary
 * files, modes, syncing, replacement and link resolution.
 */
#include "files/file_system.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

const char kPathSeparators[] = "/";

// A signal the process already ignores, as under nohup, stays ignored.
void installCleanup(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

// Blocks the cleanup signals around work, then restores the earlier mask; a signal that arrives
// meanwhile is delivered once the mask is back.
void withCleanupSignalsHeld(const std::function<void()>& work) {
    sigset_t set;
    sigset_t old;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old);
    work();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool sameFile(const std::string&, const struct stat& a, const std::string&, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int makeTemp(std::string& path) { return ::mkostemp(path.data(), O_CLOEXEC); }

void setMode(int fd, bool exists, const struct stat& info) {
    mode_t mode;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and put back; with 022 the mode
        // is 0666 & ~022 = 0644.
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

bool resolveLinks(const std::string& start, std::string& out, std::string& problem) {
    std::string path = start;
    // After 40 links the chain counts as a loop. A path lstat cannot read, such as one not yet
    // created, is taken as the end.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            out = path;
            return true;
        }
        char target[PATH_MAX];
        // One byte stays free for the NUL that readlink does not write; a relative target is
        // joined to the link's own directory.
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
