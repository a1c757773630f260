/*
 * Carries a command's result to its target, either directly or through a hidden temporary file
 * that commit() renames over the target. open() follows links, refuses inputs and directories, and
 * writes directly for "-" and for existing files that are not regular; write() and commit() then
 * work on fd_. fail() keeps the first reason and calls discard(), and every later write or commit
 * returns false. Temporary names sit in fixed slots that removeTempFilesAndDie unlinks, and every
 * change to a slot happens with the cleanup signals held.
 */
#include "files/output_file.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/descriptors.h"
#include "files/file_system.h"

namespace {

// The temporary files being written, for the signal handler: plain arrays,
// as a handler may use nothing else.
constexpr int kTempSlots = 16;
char gTempPaths[kTempSlots][PATH_MAX];
volatile sig_atomic_t gTempUsed[kTempSlots];

// Unlinks each registered temporary file, then restores the default action and raises the signal
// again, so the process ends with that signal's status.
void removeTempFilesAndDie(int signal) {
    for (int i = 0; i < kTempSlots; ++i)
        if (gTempUsed[i]) ::unlink(gTempPaths[i]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Takes the first free slot and returns its index; with all 16 in use it returns -1 and the path
// is not recorded.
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

void installCleanupOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    installCleanupOnce();
}

void forgetTemp(const std::string& path) {
    for (int i = 0; i < kTempSlots; ++i)
        if (gTempUsed[i] && path == gTempPaths[i]) gTempUsed[i] = 0;
}

}  // namespace

// errno is read before fprintf can change it. Only the first reason is kept and printed, and an
// empty who_ prints nothing. discard() runs on every call, so fd_ becomes -1 and the temporary
// file goes.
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
    // With the target "out/song.wav" the name is "out/.song.wav.XXXXXX". The length check keeps
    // registerTemp's copy, terminating NUL included, inside its PATH_MAX slot.
    if (temp.size() >= PATH_MAX) return fail(std::strerror(ENAMETOOLONG));
    installCleanupOnce();
    int error = 0;
    // Creating and registering happen with the cleanup signals held, so no signal can end the
    // process between them and leave an unregistered file.
    withCleanupSignalsHeld([&] {
        tempPath_ = temp;
        fd_ = makeTemp(tempPath_);
        if (fd_ < 0) {
            error = errno;
            tempPath_.clear();
            return;
        }
        registerTemp(tempPath_);
    });
    if (fd_ < 0) return fail(std::strerror(error));
    // The temporary file takes the mode of the file it replaces, or the default for a new one.
    setMode(fd_, exists, info);
    return true;
}

// Loops until every byte is written, as write may take only part of them; an interrupted call is
// retried.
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
        // fd_ is cleared before the close, so the discard() inside fail() does not close it again;
        // standard output stays open.
        fd_ = -1;
        if (fd != STDOUT_FILENO && ::close(fd) != 0) return fail(std::strerror(errno));
        return true;
    }
    // The sync comes before the rename, so the file's data is on disk when it takes the target's
    // name; EINVAL, from a descriptor that cannot be synced, is let through.
    if (syncFile(fd_) != 0 && errno != EINVAL) return fail(std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(std::strerror(errno));
    std::string problem;
    bool replaced = false;
    withCleanupSignalsHeld([&] {
        replaced = replaceFile(tempPath_, target_, problem);
        if (!replaced) return;
        forgetTemp(tempPath_);
        tempPath_.clear();
    });
    // fail() returns false, so this is true only when the rename succeeded.
    return replaced || fail(problem);
}

// Repeated calls do nothing more: after the first, fd_ is -1 and tempPath_ is empty.
void OutputFile::discard() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        withCleanupSignalsHeld([&] {
            ::unlink(tempPath_.c_str());
            forgetTemp(tempPath_);
            tempPath_.clear();
        });
    }
}

bool writeBytesToFile(const std::string& path, const uint8_t* data, size_t size, std::string& error) {
    OutputFile out("");
    if (out.open(path) && out.write(data, size) && out.commit()) return true;
    error = out.problem();
    return false;
}

bool finishStandardOutput(const char* who) {
    // errno is cleared so that a failure that sets none reports "write error".
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int error = errno;
    if (error == EPIPE) return false;  // the reader stopped early (`| head`): nothing to report
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", who,
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}
