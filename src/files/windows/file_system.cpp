// Windows has no signal masks, no links, no st_ino and no mkstemp: the
// pieces below stand in for the POSIX ones.
#include "files/file_system.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/descriptors.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM};

}  // namespace

// Windows takes either slash between names.
const char kPathSeparators[] = "/\\";

void installCleanup(void (*handler)(int)) {
    for (int s : kCleanupSignals)
        if (::signal(s, handler) == SIG_IGN) ::signal(s, SIG_IGN);
}

void withCleanupSignalsHeld(const std::function<void()>& work) { work(); }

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
