#pragma once
#include <cstdint>
#include <vector>

#include "song/song_view.h"

// An owning set of section contents, for the tools and tests that make songs.
struct SongTables {
    std::vector<uint8_t> bytes[kSectionCount];
    SectionId order[kSectionCount] = {kSEQL, kPATT, kABAS, kASTP, kAKEY, kSEGA, kSEGB, kPEXP,
                                      kPRST, kVEXP, kVOCA, kVOCB, kRVPR, kMSGT, kGLYC, kGLYT};

    // A view of these bytes; valid while the tables are alive and unchanged.
    SongView view() const {
        SongView v;
        for (int i = 0; i < kSectionCount; ++i) {
            v.section[i] = {bytes[i].data(), static_cast<uint32_t>(bytes[i].size())};
            v.order[i] = order[i];
        }
        return v;
    }
};
