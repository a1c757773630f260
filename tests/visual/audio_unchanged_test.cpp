#include <vector>

#include "frame_fixture.h"
#include <memory>

#include "engine/engine.h"
#include "song/song_image.h"
#include "synth/kernels.h"

namespace {

// The picture borrows the noise source between buffers; the sound must not
// notice. Renders the first buffers of a song whose lane plays the noise
// preset, once with a frame drawn before every refill as the player does,
// and once without.
enum class Between { nothing, frame, noiseDraw };

std::vector<uint32_t> renderFirstBuffers(Picture& picture, const SongView& song, Between between) {
    constexpr int kBuffers = 6;
    std::vector<uint32_t> audio(kBuffers * kBufferFrames);
    const auto engine = std::make_unique<Engine>();
    startEngine(*engine, song);
    CaptureConsole console(64, 20);
    for (int b = 0; b < kBuffers; ++b) {
        if (b >= 2 && between == Between::frame) drawScreen(picture, console, engine->song, engine->synth.noise);
        if (b >= 2 && between == Between::noiseDraw) nextRandom(engine->synth.noise.state);
        fillBuffer(*engine, audio.data() + b * kBufferFrames, kBufferBytes);
    }
    return audio;
}

class AudioWithPictures : public FrameTest {};

TEST_F(AudioWithPictures, DrawingBetweenBuffersLeavesTheSoundUnchanged) {
    SongBuilder builder;
    const uint16_t noise = builder.addPattern(PatternWriter(60, 0, 127, 0).loadPreset(14, 0).noteOn(60, 127, 40));
    builder.setSequence(0, 0, {noise});
    // The master level, without which every frame is silent.
    builder.setSequence(5, 3, {builder.addPattern(PatternWriter(0, 0, 0, 0).setParam(1, 32, 40))});
    const SongTables tables = builder.tables();
    const std::vector<uint32_t> plain = renderFirstBuffers(picture, tables.view(), Between::nothing);
    EXPECT_EQ(plain, renderFirstBuffers(picture, tables.view(), Between::frame));
    EXPECT_EQ(picture.frameCount, 4u);
    // The fixture hears the noise source: one value drawn from it between
    // buffers, and not given back, changes the sound.
    EXPECT_NE(plain, renderFirstBuffers(picture, tables.view(), Between::noiseDraw));
}

TEST_F(AudioWithPictures, BuiltInSongSoundsTheSameWithPictures) {
    const std::vector<uint32_t> plain = renderFirstBuffers(picture, embeddedSong(), Between::nothing);
    EXPECT_EQ(plain, renderFirstBuffers(picture, embeddedSong(), Between::frame));
    EXPECT_NE(plain, renderFirstBuffers(picture, embeddedSong(), Between::noiseDraw));
}

}  // namespace
