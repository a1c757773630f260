#pragma once
// Reading an input file whole, never more than a stated number of bytes.
//
// Every reader of outside files (song images, song sources and what they
// include, MIDI files) goes through readBounded: it refuses directories,
// refuses a regular file larger than the limit before reading anything, and
// stops a pipe or device (a FIFO, /dev/zero) as soon as it has given more
// than the limit, so neither memory nor time depends on what the file claims.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The limit for one song image or one MIDI file, and for the whole source of
// one song (its main file and everything it includes, together).
constexpr size_t kMaxInputBytes = size_t{64} << 20;

// "64 MiB": the limit as messages name it.
std::string limitText(size_t limit);

// What a reader takes. A file named on the command line may be a pipe or a
// device ("-", /dev/stdin, a FIFO), read as it comes; a file that a song
// names itself (an include, a watched file read again) must be a regular
// file, and anything else is refused at once: opening a FIFO would wait for
// a writer that may never come.
enum class InputKinds { AnyFile, RegularFilesOnly };

// Reads all of `path` ("-" is standard input) into `bytes`. On failure
// returns false with `problem` a short reason that names the limit when it
// was the cause, e.g. "is a directory" or "is larger than the 64 MiB limit".
bool readBounded(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& problem,
                 InputKinds kinds = InputKinds::AnyFile);
bool readBounded(const std::string& path, size_t limit, std::string& text, std::string& problem,
                 InputKinds kinds = InputKinds::AnyFile);
