/*
 * Loads the song a subcommand works on. A null path gives the built-in view. Otherwise the file is
 * read within kMaxInputBytes and parsed as an image. On refusal, text input that looks like song
 * source gets a hint to compile it, and any other input gets the parser's errors.
 */
#include "song_file.h"

#include <cstdio>
#include <string>

#include "files/bounded_read.h"
#include "song/shown_text.h"
#include "song/song_image.h"

namespace {

// Song source is text: printable characters, blanks and line breaks only.
bool looksLikeSource(const std::vector<uint8_t>& bytes) {
    // An empty input is not treated as source, so it falls through to the generic image errors.
    if (bytes.empty()) return false;
    for (uint8_t b : bytes)
        if (b < 0x20 && b != '\n' && b != '\r' && b != '\t') return false;
    return true;
}

}  // namespace

bool loadSong(const char* command, const char* path, LoadedSong& out) {
    if (path == nullptr) {
        out.name = "built-in";
        out.view = embeddedSong();
        return true;
    }
    out.name = path;
    std::string problem;
    if (!readBounded(path, kMaxInputBytes, out.bytes, problem)) {
        // The path goes through terminalText before it is printed.
        std::fprintf(stderr, "songtool %s: cannot read %s: %s\n", command, terminalText(path).c_str(), problem.c_str());
        return false;
    }
    std::vector<std::string> errors;
    if (!readSongImage(out.bytes.data(), out.bytes.size(), path, out.view, errors)) {
        // The stdin case is checked first because "-" cannot be handed to `songtool compile` as a
        // file name.
        if (looksLikeSource(out.bytes) && std::string(path) == "-") {
            std::fprintf(stderr, "songtool %s: standard input holds song source, not an image; save it as SONG.txt "
                                 "and give that name\n", command);
            return false;
        }
        if (looksLikeSource(out.bytes)) {
            const std::string name = terminalText(path);
            std::fprintf(stderr, "songtool %s: %s is song source, not an image; compile it first: songtool compile %s -o SONG.sgim\n",
                         command, name.c_str(), name.c_str());
            return false;
        }
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        // The single fallback line covers a parser that refused the image without naming a fault.
        if (errors.empty()) std::fprintf(stderr, "%s: not a usable song image\n", path);
        return false;
    }
    return true;
}
