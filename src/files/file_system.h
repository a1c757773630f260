#pragma once
// What writing a file through a temporary one takes from the operating
// system: one file per system (posix/file_system.cpp and
// windows/file_system.cpp), of which CMake compiles the one for the target.
#include <sys/stat.h>

#include <functional>
#include <string>

// The characters that part the names of a path.
extern const char kPathSeparators[];

inline std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Installs `handler` for the signals on which the temporary files are
// removed; a signal the caller chose to ignore stays ignored.
void installCleanup(void (*handler)(int));
// Runs `work` with those signals held back, so that a temporary file is
// always either registered or not there.
void withCleanupSignalsHeld(const std::function<void()>& work);

// Follows symbolic links to the name that takes the result, which need not
// exist yet (a link may point to a file still to be made).
bool resolveLinks(const std::string& path, std::string& out, std::string& problem);
// Whether the two names, with what stat gave for them, are one file.
bool sameFile(const std::string& a, const struct stat& infoA, const std::string& b, const struct stat& infoB);
// Creates a file of a name no other file has, exclusively, from `path`,
// which ends in XXXXXX; returns its descriptor, or -1 with errno set.
int makeTemp(std::string& path);
// An existing file keeps its permissions; a new one gets the usual ones.
void setMode(int fd, bool exists, const struct stat& info);
int syncFile(int fd);
// Puts `from` in the place of `to`; says why not in `problem`.
bool replaceFile(const std::string& from, const std::string& to, std::string& problem);
