#pragma once
// Opening files by descriptor alike on Linux and Windows: the bytes go
// through untouched (Windows would otherwise translate line ends), and on
// Linux no descriptor leaks into a started program nor makes a terminal ours.
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#ifdef _WIN32
constexpr int kOpenFlags = O_BINARY;
#else
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
#endif

// Standard input or output, which Windows opens in text mode, made to pass bytes.
inline void useBinaryMode([[maybe_unused]] int fd) {
#ifdef _WIN32
    _setmode(fd, O_BINARY);
#endif
}
