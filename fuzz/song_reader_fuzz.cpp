// Fuzz target over the song image reader. Whatever the bytes, the reader must
// return without touching memory outside them (the sanitizers watch that),
// refuse with messages that each name the file, or accept an image that the writer
// turns back into exactly the same bytes.
#include <cstdlib>
#include <cstring>

#include "song/song_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SongView view;
    std::vector<std::string> errors;
    if (readSongImage(data, size, "fuzz.sgim", view, errors)) {
        if (!errors.empty()) std::abort();
        const std::vector<uint8_t> written = writeSongImage(view);
        if (written.size() != size || std::memcmp(written.data(), data, size) != 0) std::abort();
    } else {
        if (errors.empty()) std::abort();
        for (const std::string& e : errors) {
            if (e.rfind("fuzz.sgim: ", 0) != 0) std::abort();
        }
    }
    return 0;
}
