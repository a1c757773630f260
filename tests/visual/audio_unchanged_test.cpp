#include <vector>

#include "frame_fixture.h"
#include "player/engine.h"
#include "song/song_image.h"

namespace {

// The picture borrows the noise source between buffers; the sound must not
// notice. Renders the first buffers of the built-in song twice, once with a
// frame drawn before every refill as the player does, and compares.
std::vector<uint32_t> renderFirstBuffers(bool drawFrames) {
    constexpr int kBuffers = 6;
    std::vector<uint32_t> audio(kBuffers * kBufferFrames);
    startEngine(embeddedSong());
    CaptureConsole console(64, 20);
    for (int b = 0; b < kBuffers; ++b) {
        if (drawFrames && b >= 2) drawScreen(console);
        fillBuffer(audio.data() + b * kBufferFrames, kBufferBytes);
    }
    return audio;
}

class AudioWithPictures : public FrameTest {};

TEST_F(AudioWithPictures, DrawingBetweenBuffersLeavesTheSoundUnchanged) {
    const std::vector<uint32_t> plain = renderFirstBuffers(false);
    const std::vector<uint32_t> drawn = renderFirstBuffers(true);
    EXPECT_EQ(gContext.frameCount, 4u);
    EXPECT_TRUE(plain == drawn);
}

}  // namespace
