#pragma once
// Where a command writes its result. Every writer of the tools goes through
// OutputFile, so that all of them treat targets alike:
//
//   OutputFile out("songtool render");         // the name that starts each message
//   if (!out.open(path, {inputPath})) return 1;  // "-" is standard output
//   if (!out.write(bytes, count)) ...            // false once anything failed
//   if (!out.commit()) return 1;                 // the result stands only now
//
// - A regular file, or a name nothing stands at yet, is written through a
//   temporary file made exclusively (mkstemp) beside the target and renamed
//   over it by commit(): a failure or an interruption never leaves half a
//   file, and parallel writers leave one whole result. A symbolic link is
//   followed: the file it points to is replaced and the link stays.
// - Anything else that exists (a device, a FIFO, a terminal) and "-" are
//   written directly, never replaced.
// - A target that is one of the inputs is refused before anything is written.
// - Each failure prints one line, "<who>: cannot write <path>: <reason>", to
//   standard error (but a closed pipe on standard output, whose reader chose
//   to stop), and every later call returns false.
// - SIGINT, SIGTERM and SIGHUP remove the temporary file before the process
//   ends; an OutputFile destroyed without commit() removes it too.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class OutputFile {
public:
    explicit OutputFile(std::string who) : who_(std::move(who)) {}
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path`; `inputs` are the files the result is made from.
    bool open(const std::string& path, const std::vector<std::string>& inputs = {});
    bool write(const void* bytes, size_t count);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Puts the result in place: renames the temporary file over the target,
    // or checks that a direct write went through.
    bool commit();
    // Gives up: removes the temporary file, leaves the target as it stood.
    void discard();

    bool failed() const { return failed_; }
    // The open file, for an encoder that writes through its own library;
    // commit() still puts its result in place.
    int descriptor() const { return fd_; }
    // The reason of the first failure, for callers that print their own line.
    const std::string& problem() const { return problem_; }

private:
    bool fail(const std::string& reason);

    std::string who_;
    std::string path_;      // as the user gave it
    std::string target_;    // the file that takes the result, links followed
    std::string tempPath_;  // empty when written directly
    int fd_ = -1;
    bool direct_ = false;
    bool failed_ = false;
    std::string problem_;
};

// Writes `bytes` to `path` through an OutputFile; false with the reason in
// `error` (nothing printed) when it cannot.
bool writeBytesToFile(const std::string& path, const uint8_t* data, size_t size, std::string& error);
inline bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    return writeBytesToFile(path, bytes.data(), bytes.size(), error);
}

// Flushes standard output; on a failure (a full disk) prints "<who>: cannot
// write to standard output: <reason>" and returns false. A closed pipe
// returns false quietly, as the reader chose to stop.
bool finishStandardOutput(const char* who);
