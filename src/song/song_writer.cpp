/*
 * Serialises a song view into an image: magic, then version and section count in a fixed header,
 * then each section in the view's order as tag, little-endian 32-bit length and bytes.
 */
#include <cstring>

#include "song/song_image.h"

std::vector<uint8_t> writeSongImage(const SongView& song) {
    std::vector<uint8_t> out(kImageMagic, kImageMagic + sizeof kImageMagic);
    out.resize(kImageHeaderBytes);
    out[kVersionOffset] = static_cast<uint8_t>(kFormatVersion);
    out[kVersionOffset + 1] = static_cast<uint8_t>(kFormatVersion >> 8);
    out[kSectionCountOffset] = static_cast<uint8_t>(kSectionCount);
    out[kSectionCountOffset + 1] = static_cast<uint8_t>(kSectionCount >> 8);
    for (int i = 0; i < kSectionCount; ++i) {
        SectionId id = song.order[i];
        const ByteSpan& s = song.section[id];
        const char* tag = sectionTag(id);
        out.insert(out.end(), tag, tag + kSectionTagBytes);
        // Low byte first: a size of 0x0102 writes 02 01 00 00.
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(s.size >> (8 * b)));
        out.insert(out.end(), s.data, s.data + s.size);
    }
    return out;
}
