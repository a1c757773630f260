#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "song/song_image.h"

namespace {

const char kUsage[] =
    "usage: songtool export -o FILE.sgim\n"
    "\n"
    "Writes the built-in song image to FILE.sgim, byte for byte as the player\n"
    "embeds it. An existing FILE.sgim is replaced only once the new one is\n"
    "complete.\n";

// Writes through a temporary file beside the target, so that a failed write
// never leaves a half image where a good file stood.
bool writeImage(const std::string& path, std::string& error) {
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    const size_t size = embeddedSongSize();
    const bool written = std::fwrite(embeddedSongBytes(), 1, size, f) == size;
    const int savedErrno = errno;
    if (std::fclose(f) != 0 || !written) {
        error = std::strerror(written ? errno : savedErrno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int runExport(int argc, char** argv) {
    const char* output = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-o") == 0) {
            const char* problem = i + 1 == argc ? "-o needs a file name" : output ? "-o given twice" : nullptr;
            if (problem) {
                std::fprintf(stderr, "songtool export: %s\n%s", problem, kUsage);
                return 2;
            }
            output = argv[++i];
        } else {
            std::fprintf(stderr, "songtool export: unexpected argument '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (!output || !*output) {
        std::fprintf(stderr, "songtool export: missing -o FILE.sgim\n%s", kUsage);
        return 2;
    }
    std::string error;
    if (!writeImage(output, error)) {
        std::fprintf(stderr, "songtool export: cannot write %s: %s\n", output, error.c_str());
        return 1;
    }
    std::fprintf(stderr, "songtool export: wrote %s (%zu bytes)\n", output, embeddedSongSize());
    return 0;
}
