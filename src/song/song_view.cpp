#include "song/song_view.h"

const char* sectionTag(SectionId id) {
    static const char* const kTags[kSectionCount] = {"SEQL", "PATT", "ABAS", "ASTP", "AKEY", "SEGA",
                                                     "SEGB", "PEXP", "PRST", "VEXP", "VOCA", "VOCB",
                                                     "RVPR", "MSGT", "GLYC", "GLYT"};
    return id < kSectionCount ? kTags[id] : "????";
}
