// Sound images at the edges of every rule: the reader accepts them, its view
// shows each section where it stands, and writing the view gives the same
// bytes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixture_song.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Edits the fixture's tables directly before writing, so a case can change raw section bytes or
// the section order.
Bytes withTables(const std::function<void(SongTables&)>& edit) {
    SongTables t = fixtureSong().tables();
    edit(t);
    return writeSongImage(t.view());
}

Bytes songWith(const std::function<void(SongBuilder&)>& build) {
    SongBuilder b;
    build(b);
    return b.image();
}

struct Case {
    const char* name;
    std::function<Bytes()> make;
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"fixture", fixtureImage},
    {"blank song", [] { return SongBuilder().image(); }},
    {"widest fields and highest indices",
     [] {
         return songWith([](SongBuilder& b) {
             PatternWriter p(255, 25, 255, 25);
             // Arguments two and four are the widths. 255 + 2^25 − 1 is the top value a 25-bit
             // field adds to 255, index 10 is the highest parameter the reader takes, and list (5,
             // 3) is list 23, the last one.
             p.noteOn(255 + (1u << 25) - 1, 255 + (1u << 25) - 1, 0).setParam(10, -128, 0).loadPreset(15, 32766);
             b.setSequence(5, 3, {b.addPattern(p)});
         });
     }},
    {"pattern that ends on the last byte of a full pattern area",
     [] {
         const Bytes pattern = PatternWriter(0, 0, 0, 0).noteOff(1).bytes();
         // Padding the area up to offset and appending the pattern makes the area exactly 65535
         // bytes, the largest length the reader takes, with the pattern's last byte as the area's
         // last.
         const uint16_t offset = static_cast<uint16_t>(65535 - pattern.size());
         SongBuilder b;
         b.setSequence(0, 0, {offset});
         SongTables t = b.tables();
         t.bytes[kPATT].resize(offset, 0);
         t.bytes[kPATT].insert(t.bytes[kPATT].end(), pattern.begin(), pattern.end());
         return writeSongImage(t.view());
     }},
    {"segments at the limits",
     [] {
         return songWith([](SongBuilder& b) {
             // After the hold word 0xFFFF come runs, each a tick count followed by a row. 1879
             // ticks from row 0, 10 from row 1869 and 1 from row 1878 each end exactly on row
             // 1878, the last.
             b.setSegments(0, {0xFFFF, 1879, 0, 10, 1869, 1, 1878});
             b.setSegments(1, {0x8001});
         });
     }},
    {"a keyframe at every position, and spare bytes after the stream",
     [] {
         return withTables([](SongTables& t) {
             // With every bit set, all 16 × 1879 entries are 5-bit keyframes: 150320 bits, or
             // 18790 bytes, plus 3 spare bytes.
             t.bytes[kAKEY].assign(16 * 1879 * 5 / 8 + 3, 0xFF);
         });
     }},
    {"bytes after the message and glyph end codes",
     [] {
         return withTables([](SongTables& t) {
             // The message end code 0 and the glyph end code 0x3F come first; the bytes after them
             // must survive the round trip unchanged.
             t.bytes[kMSGT] = {0x00, 0xFF, 0xFF};
             t.bytes[kGLYC] = {0x3F, 0xFF};
         });
     }},
    {"sections in reverse order",
     [] {
         // Sections may stand in any order, and the view's order lists them as they appear in the
         // file.
         return withTables([](SongTables& t) { std::reverse(std::begin(t.order), std::end(t.order)); });
     }},
};

class Acceptance : public ::testing::TestWithParam<Case> {};

// The view must point into the image buffer itself. After the 8-byte image header, each section is
// an 8-byte header starting with its tag, followed by its data, and the sections must cover the
// file to its last byte.
TEST_P(Acceptance, ViewsEverySectionInPlaceAndWritesTheSameBytes) {
    const Bytes image = GetParam().make();
    SongView view;
    std::vector<std::string> errors;
    ASSERT_TRUE(readSongImage(image.data(), image.size(), "good.sgim", view, errors)) << errors.front();
    EXPECT_TRUE(errors.empty());
    size_t pos = 8;
    for (SectionId id : view.order) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[pos]), 4), sectionTag(id));
        EXPECT_EQ(view.section[id].data, image.data() + pos + 8);
        pos += 8 + view.section[id].size;
    }
    EXPECT_EQ(pos, image.size());
    EXPECT_EQ(writeSongImage(view), image);
}

INSTANTIATE_TEST_SUITE_P(SongReader, Acceptance, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // gtest parameter names take only letters, digits and underscores, so
                             // every other character becomes an underscore.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(SongReader, AcceptsTheEmbeddedSong) {
    SongView view;
    std::vector<std::string> errors;
    EXPECT_TRUE(readSongImage(embeddedSongBytes(), embeddedSongSize(), "embedded", view, errors));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
