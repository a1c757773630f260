#pragma once
#include <cstdint>

#include "song/format.h"

// The sections of a song image, in the order the format lists them.
enum SectionId : uint8_t {
    kSEQL, kPATT, kABAS, kASTP, kAKEY, kSEGA, kSEGB, kPEXP,
    kPRST, kVEXP, kVOCA, kVOCB, kRVPR, kMSGT, kGLYC, kGLYT,
    kSectionCount
};

// The four-letter tag of a section.
const char* sectionTag(SectionId id);

struct ByteSpan {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// A read-only view of every table of a song: each section's bytes, and the
// order in which the sections stand in the image (order[i] is the i-th).
// It owns nothing: the bytes belong to the file buffer or the embedded array.
struct SongView {
    ByteSpan section[kSectionCount];
    SectionId order[kSectionCount];
};

inline const uint8_t* songBytes(const SongView& song, SectionId id) { return song.section[id].data; }

// Little-endian reads from song data (no alignment assumed).
inline uint16_t readWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
