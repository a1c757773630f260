// Every fault the image format lists, shown on the smallest change of a sound
// image, with the one message the reader must give for it.
#include <gtest/gtest.h>

#include <functional>

#include "fixture_song.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Faults = std::vector<std::string>;

// Packs 16-bit words low byte first, the form the segment cases hand to SEGA and SEGB.
Bytes words(std::initializer_list<uint16_t> list) {
    Bytes out;
    for (uint16_t w : list) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

// The fixture with one section's content changed.
Bytes withSection(SectionId id, const std::function<void(Bytes&)>& edit) {
    SongTables t = fixtureSong().tables();
    edit(t.bytes[id]);
    return writeSongImage(t.view());
}

// Replaces one section's whole content and keeps every other section of the fixture.
Bytes withSectionBytes(SectionId id, const Bytes& content) {
    return withSection(id, [&](Bytes& b) { b = content; });
}

// A blank song whose list 0 plays one pattern, at offset 2.
Bytes withPattern(const PatternWriter& pattern) {
    SongBuilder b;
    b.setSequence(0, 0, {b.addPattern(pattern)});
    return b.image();
}

// File offset of a section's 8-byte header in an image the writer made.
size_t sectionOffset(const Bytes& image, SectionId id) {
    // Starts after the image header and hops from header to header by the 3-byte little-endian
    // length that follows each tag. The tag must be in the image, since nothing else ends the
    // walk.
    size_t pos = kImageHeaderBytes;
    while (std::string(reinterpret_cast<const char*>(&image[pos]), 4) != sectionTag(id)) {
        const uint8_t* length = &image[pos + kSectionTagBytes];
        pos += kSectionHeaderBytes + (length[0] | (length[1] << 8) | (length[2] << 16));
    }
    return pos;
}

// Writes only the declared section count, low byte first, and leaves the sections untouched; this
// is how the cases make the count and the content disagree.
void setCount(Bytes& image, uint16_t count) {
    image[kSectionCountOffset] = static_cast<uint8_t>(count);
    image[kSectionCountOffset + 1] = static_cast<uint8_t>(count >> 8);
}

struct Outcome {
    Bytes image;
    Faults faults;
};

struct Case {
    const char* name;
    std::function<Outcome()> make;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The file name faultsOf reads under; every expected message starts with it.
const std::string F = "bad.sgim: ";

// Worked cases that have no numbered line of their own. 40 zero bytes of SEQL are 20 empty lists,
// so list 20 of 24 lacks its terminator, while 50 bytes close all 24 lists by byte 48 and leave 2
// over. In AKEY byte 0x10, read low bit first, entries 0 to 3 are empty and entry 4 is a keyframe
// needing bits 4 to 8, only 8 being present.
const Case kCases[] = {
    {"header shorter than 8 bytes",
     [] {
         // The four magic bytes and the version make 5 of the 8 header bytes.
         Bytes b(kImageMagic, kImageMagic + sizeof kImageMagic);
         b.push_back(kFormatVersion);
         return Outcome{b, {F + "header: truncated: the file has 5 bytes, the header needs 8"}};
     }},
    {"empty file", [] { return Outcome{Bytes{}, {F + "header: truncated: the file has 0 bytes, the header needs 8"}}; }},
    {"wrong magic",
     [] {
         Bytes b = fixtureImage();
         b[0] = 'X';
         // A zero byte shows as \x00 inside the message rather than ending it.
         b[3] = 0;
         return Outcome{b, {F + "header: wrong magic \"XGI\\x00\", a song image starts with \"SGIM\""}};
     }},
    {"unknown version",
     [] {
         Bytes b = fixtureImage();
         b[kVersionOffset] = 2;
         return Outcome{b, {F + "header: unknown format version 2 (this reader reads version 1)"}};
     }},
    {"truncated section",
     [] {
         Bytes b = fixtureImage();
         // Dropping the image's last byte cuts the last section, GLYT, to 143 of its 144 bytes;
         // its header starts 8 + 143 bytes before the new end.
         b.pop_back();
         const size_t at = b.size() - kSectionHeaderBytes - 143;
         return Outcome{b, {F + "GLYT: truncated: the section at offset " + std::to_string(at) +
                            " declares 144 bytes, only 143 remain"}};
     }},
    {"truncated section header",
     [] {
         Bytes b = fixtureImage();
         // Count 17 with only 3 tag bytes after the 16 real sections: section 16, counted from 0,
         // starts at the old end.
         setCount(b, 17);
         const size_t at = b.size();
         b.insert(b.end(), {'S', 'E', 'Q'});
         return Outcome{b, {F + "section 16 at offset " + std::to_string(at) +
                            ": truncated section header: 8 bytes needed, 3 left"}};
     }},
    {"more sections declared than the file holds",
     [] {
         Bytes b = fixtureImage();
         // The fixture holds 16 sections, so the file ends where a 17th is expected.
         setCount(b, 17);
         return Outcome{b, {F + "header: declares 17 sections but the file ends after 16"}};
     }},
    {"bytes after the last section",
     [] {
         Bytes b = fixtureImage();
         const size_t at = b.size();
         b.insert(b.end(), {0, 0});
         return Outcome{b, {F + "image: 2 bytes after the last section, from offset " + std::to_string(at)}};
     }},
    {"missing section",
     [] {
         Bytes b = fixtureImage();
         // GLYT is the last section, so cutting the image at its header and lowering the count to
         // 15 leaves the missing GLYT as the only fault.
         setCount(b, 15);
         b.resize(sectionOffset(b, kGLYT));
         return Outcome{b, {F + "GLYT: missing section"}};
     }},
    {"repeated section",
     [] {
         Bytes b = fixtureImage();
         const size_t first = sectionOffset(b, kGLYT);
         // Copies GLYT, the last section, to the end as a 17th section.
         const Bytes copy(b.begin() + first, b.end());
         setCount(b, 17);
         const size_t second = b.size();
         b.insert(b.end(), copy.begin(), copy.end());
         return Outcome{b, {F + "GLYT: repeated section at offset " + std::to_string(second) +
                            " (first at offset " + std::to_string(first) + ")"}};
     }},
    {"unknown tag",
     [] {
         Bytes b = fixtureImage();
         const size_t at = sectionOffset(b, kGLYT);
         // Changing the tag's last byte makes the tag unknown, which also leaves GLYT missing, so
         // both faults are expected; the byte shows escaped as \xe9.
         b[at + 3] = 0xE9;
         return Outcome{b, {F + "\"GLY\\xe9\": unknown section tag at offset " + std::to_string(at),
                            F + "GLYT: missing section"}};
     }},
    {"wrong fixed length",
     [] { return Outcome{withSectionBytes(kABAS, Bytes(60)), {F + "ABAS: wrong length 60, must be 64"}}; }},
    {"wrong fixed length of the presets",
     [] { return Outcome{withSection(kPRST, [](Bytes& b) { b.push_back(0); }),
                         {F + "PRST: wrong length 766, must be 765"}}; }},
    {"sequence lists of odd length",
     [] {
         Bytes b = withSection(kSEQL, [](Bytes& s) { s.push_back(0); });
         return Outcome{b, {F + "SEQL: odd length " + std::to_string(fixtureSong().tables().bytes[kSEQL].size() + 1) +
                            ", the section holds 16-bit words"}};
     }},
    {"last sequence list without terminator",
     [] { return Outcome{withSection(kSEQL, [](Bytes& s) { s.resize(s.size() - 2); }),
                         {F + "SEQL: the section ends before the terminating word 0 of list 23 (of 24)"}}; }},
    {"only 20 sequence lists",
     [] { return Outcome{withSectionBytes(kSEQL, Bytes(40)),
                         {F + "SEQL: the section ends before the terminating word 0 of list 20 (of 24)"}}; }},
    {"words after the 24th list",
     [] { return Outcome{withSectionBytes(kSEQL, Bytes(50)),
                         {F + "SEQL: 2 bytes after the terminator of list 23, from byte 48"}}; }},
    {"pattern offset 1",
     [] {
         // Offset 1 is the second byte of the 0xFF 0xFF marker that opens the pattern area.
         return Outcome{withSection(kSEQL, [](Bytes& s) { s[0] = 1; s[1] = 0; }),
                        {F + "SEQL: list 0, entry 0: pattern offset 1 lies inside the end-of-pattern marker"}};
     }},
    {"pattern header past the pattern area",
     [] {
         const size_t area = fixtureSong().tables().bytes[kPATT].size();
         // Offset area − 3 leaves 3 bytes, one short of the 4-byte pattern header.
         const uint16_t offset = static_cast<uint16_t>(area - 3);
         Bytes b = withSection(kSEQL, [&](Bytes& s) { s[0] = static_cast<uint8_t>(offset); s[1] = offset >> 8; });
         return Outcome{b, {F + "SEQL: list 0, entry 0: pattern offset " + std::to_string(offset) +
                            ": the 4-byte pattern header does not fit in the " + std::to_string(area) +
                            "-byte pattern area"}};
     }},
    {"pattern area of 1 byte",
     [] { return Outcome{withSectionBytes(kPATT, Bytes{0xFF}), {F + "PATT: length 1 is outside 2 to 65535"}}; }},
    {"pattern area of 65536 bytes",
     [] { return Outcome{withSection(kPATT, [](Bytes& p) { p.resize(65536); }),
                         {F + "PATT: length 65536 is outside 2 to 65535"}}; }},
    {"pattern area without its end marker",
     [] { return Outcome{withSection(kPATT, [](Bytes& p) { p[1] = 0xFE; }),
                         {F + "PATT: the pattern area must start with the end-of-pattern marker 0xFF 0xFF"}}; }},
    {"event stream past the end of the pattern area",
     [] {
         SongBuilder song;
         // List (3, 2) is SEQL list 14, and this pattern is the last in the area, so dropping the
         // area's last byte cuts its event stream.
         song.setSequence(3, 2, {song.addPattern(PatternWriter(0, 0, 0, 0).noteOn(0, 0, 1))});
         SongTables t = song.tables();
         t.bytes[kPATT].pop_back();
         return Outcome{writeSongImage(t.view()),
                        {F + "PATT: pattern at offset 2 (named by SEQL list 14, entry 0): event stream runs past "
                             "the end of the pattern area"}};
     }},
    {"note and velocity widths above 25",
     [] {
         // Each of the two widths gets its own message.
         return Outcome{withPattern(PatternWriter(0, 26, 0, 30)),
                        {F + "PATT: pattern at offset 2 (named by SEQL list 0, entry 0): note width 26 is above 25",
                         F + "PATT: pattern at offset 2 (named by SEQL list 0, entry 0): velocity width 30 is above 25"}};
     }},
    {"set-parameter indices above 10",
     [] {
         PatternWriter p(0, 0, 0, 0);
         // Both bad indices, 11 and 15, are expected, while the valid note-off between them counts
         // only as event 1; each message places its event by index and by bit in the stream.
         p.setParam(11, 1, 0).noteOff(1).setParam(15, -1, 1);
         return Outcome{withPattern(p),
                        {F + "PATT: pattern at offset 2 (named by SEQL list 0, entry 0): event 0 (bit 0 of the "
                             "stream): set-parameter index 11 is above 10",
                         F + "PATT: pattern at offset 2 (named by SEQL list 0, entry 0): event 2 (bit 28 of the "
                             "stream): set-parameter index 15 is above 10"}};
     }},
    {"segment list without terminator",
     [] { return Outcome{withSectionBytes(kSEGA, words({0x8005})), {F + "SEGA: no terminating word 0 inside the section"}}; }},
    {"segment run without its row word",
     [] { return Outcome{withSectionBytes(kSEGB, words({0x8001, 5})),
                         {F + "SEGB: segment 1 (byte 2): run without its row word, and no terminating word 0"}}; }},
    {"segment list of odd length",
     [] { return Outcome{withSectionBytes(kSEGA, Bytes{0, 0, 0}), {F + "SEGA: odd length 3, the section holds 16-bit words"}}; }},
    {"words after the segment terminator",
     [] { return Outcome{withSectionBytes(kSEGA, words({0x8001, 0, 0x8001})),
                         {F + "SEGA: 2 bytes after the terminating word 0, from byte 4"}}; }},
    {"hold of 0 ticks",
     [] { return Outcome{withSectionBytes(kSEGA, words({kHoldSegment, 0})), {F + "SEGA: segment 0 (byte 0): hold of 0 ticks"}}; }},
    {"run past the last row",
     [] { return Outcome{withSectionBytes(kSEGB, words({0x8003, 10, 1870, 0})),
                         {F + "SEGB: segment 1 (byte 2): run of 10 ticks from row 1870 leaves rows 0 to 1878"}}; }},
    {"keyframe stream one byte short",
     // 16 x 1879 empty entries are 30064 bits, 3758 bytes; 3757 end in column 15.
     [] { return Outcome{withSectionBytes(kAKEY, Bytes(3757)),
                         {F + "AKEY: the keyframe stream ends in column 15 at position 1871; it must hold 16 x 1879 entries"}}; }},
    {"keyframe cut inside its 4 value bits",
     [] { return Outcome{withSectionBytes(kAKEY, Bytes{0x10}),
                         {F + "AKEY: the keyframe stream ends in column 0 at position 4; it must hold 16 x 1879 entries"}}; }},
    {"message without code 0",
     [] { return Outcome{withSectionBytes(kMSGT, Bytes{0xFF, 0xFF}), {F + "MSGT: no end code 0 inside the section"}}; }},
    {"empty message section",
     [] { return Outcome{withSectionBytes(kMSGT, Bytes{}), {F + "MSGT: no end code 0 inside the section"}}; }},
    {"glyph codes without code 63",
     [] { return Outcome{withSectionBytes(kGLYC, Bytes{0x01, 0x00}), {F + "GLYC: no end code 63 inside the section"}}; }},
    {"glyph codes 48 and 62",
     [] {
         // Code 48 is one past the last glyph entry, and 62 is below the end code 63; the valid
         // code 0 between them gets no message.
         SongBuilder b;
         b.setGlyphCodes({48, 0, 62});
         return Outcome{b.image(),
                        {F + "GLYC: glyph code 0 is 48, but the glyph table has entries 0 to 47 only",
                         F + "GLYC: glyph code 2 is 62, but the glyph table has entries 0 to 47 only"}};
     }},
    {"faults in several sections are all told",
     [] {
         // Three sections are broken at once, and all three faults are expected, so the reader
         // must not stop at the first.
         SongTables t = fixtureSong().tables();
         t.bytes[kASTP].resize(8);
         t.bytes[kSEGA] = words({kHoldSegment, 0});
         t.bytes[kMSGT] = {};
         return Outcome{writeSongImage(t.view()),
                        {F + "ASTP: wrong length 8, must be 64", F + "SEGA: segment 0 (byte 0): hold of 0 ticks",
                         F + "MSGT: no end code 0 inside the section"}};
     }},
    {"a pattern named many times is told once",
     [] {
         SongBuilder b;
         // Index 12 is above 10. The pattern is named by list 1 twice and by list 16 once, yet the
         // single expected message names only list 1, entry 0.
         const uint16_t at = b.addPattern(PatternWriter(0, 0, 0, 0).setParam(12, 0, 1));
         b.setSequence(0, 1, {at, at});
         b.setSequence(4, 0, {at});
         return Outcome{b.image(), {F + "PATT: pattern at offset 2 (named by SEQL list 1, entry 0): event 0 (bit 0 "
                                        "of the stream): set-parameter index 12 is above 10"}};
     }},
};

class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, GivesTheFaultsMessages) {
    // The lists are compared in full, so both the wording and the order of the faults must match.
    const Outcome o = GetParam().make();
    EXPECT_EQ(faultsOf(o.image), o.faults);
}

INSTANTIATE_TEST_SUITE_P(SongReader, Refusal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // gtest parameter names take only letters, digits and underscores, so
                             // every other character becomes an underscore.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(SongReader, TellsHowManyFaultsItDoesNotShow) {
    SongBuilder b;
    // 100 glyph codes of 50 give 100 faults: the reader shows 64 of them plus one line for the
    // other 36, 65 messages in all.
    b.setGlyphCodes(std::vector<uint8_t>(100, 50));
    const Faults faults = faultsOf(b.image());
    ASSERT_EQ(faults.size(), 65u);
    EXPECT_EQ(faults.back(), F + "36 more faults not shown");
}

}  // namespace
