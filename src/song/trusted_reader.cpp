/*
 * Builds a SongView over an image in place by walking section records from byte 8, each a tag, a
 * little-endian length and that many bytes.
 */
#include <cstring>

#include "song/song_image.h"

SongView viewTrustedImage(const uint8_t* data, size_t size) {
    SongView v{};
    size_t pos = 8;
    for (int i = 0; i < kSectionCount && pos + 8 <= size; ++i) {
        uint32_t length = data[pos + 4] | (data[pos + 5] << 8) | (data[pos + 6] << 16) |
                          (static_cast<uint32_t>(data[pos + 7]) << 24);
        for (int id = 0; id < kSectionCount; ++id) {
            // A record whose tag matches no section is stepped over, and its order slot keeps the
            // 0 that v{} gave it.
            if (std::memcmp(data + pos, sectionTag(static_cast<SectionId>(id)), 4) == 0) {
                v.section[id] = {data + pos + 8, length};
                v.order[i] = static_cast<SectionId>(id);
            }
        }
        pos += 8 + length;
    }
    return v;
}
