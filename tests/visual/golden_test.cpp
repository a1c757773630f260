// Whole pictures of the built-in song, kept as files under golden/. Each file
// is the picture broken into rows, exactly what
//   songtool screen --size WxH --frame F --lines
// prints. They change only on purpose: when the song's message or glyphs
// change, rewrite them with
//   UPDATE_GOLDEN=1 build/test_visual --gtest_filter='GoldenPictures*'
// and say why in the commit.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "frame_fixture.h"
#include "song/song_image.h"

namespace {

struct GoldenCase {
    int32_t columns, rows;
    uint32_t frame;
};

std::string goldenPath(const GoldenCase& c) {
    std::ostringstream name;
    name << SOURCE_DIR << "/tests/visual/golden/screen_" << c.columns << "x" << c.rows << "_frame" << c.frame
         << ".txt";
    return name.str();
}

class GoldenPictures : public FrameTest {};

TEST_F(GoldenPictures, BuiltInSongMatchesTheKeptPictures) {
    // The glyph line reaches an 80-column window after about 230 frames;
    // frame 300 shows it across the whole width, cut at both edges.
    const GoldenCase cases[] = {{80, 25, 1}, {80, 25, 60}, {80, 25, 200}, {132, 43, 150}, {80, 25, 300}};
    const bool update = std::getenv("UPDATE_GOLDEN") != nullptr;
    song_ = embeddedSong();
    for (const GoldenCase& c : cases) {
        const std::string picture = pictureRows(drawFrame(c.columns, c.rows, c.frame).written, c.columns);
        const std::string path = goldenPath(c);
        if (update) {
            std::ofstream(path, std::ios::binary) << picture;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << "missing " << path << " (UPDATE_GOLDEN=1 writes it)";
        const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(picture, kept) << path << " differs; if the change is meant, UPDATE_GOLDEN=1 rewrites it";
    }
}

}  // namespace
