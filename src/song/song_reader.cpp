#include "song/song_image.h"

bool readSongImage(const uint8_t*, size_t, const std::string& fileName, SongView&,
                   std::vector<std::string>& errors) {
    errors.push_back(fileName + ": the image reader is not written yet");
    return false;
}
