// The engine and the picture as a WebAssembly module for the web page. The
// page's script writes a song image into songImage(), starts the engine and
// then asks for frames and pictures; everything lives in static memory, as
// in the player, so the module needs no allocator and imports nothing.
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "song/song_image.h"
#include "visual/console.h"
#include "visual/frame_composer.h"

#define WEB_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

constexpr uint32_t kSongCapacity = 1u << 20;
// The most frames one render call hands back.
constexpr uint32_t kFrameCapacity = kBufferFrames;

// A console of the size the page asks for, keeping the bytes of the last
// picture written to it.
class PageConsole : public Console {
public:
    bool queryGeometry(ConsoleGeometry& geometry) override {
        geometry = {columns, 0, 0, rows - 1};
        return true;
    }
    void placeCursor(int32_t, int32_t) override {}
    void write(const char* bytes, uint32_t count) override {
        written = bytes;
        length = count;
    }

    int32_t columns = 80;
    int32_t rows = 25;
    const char* written = nullptr;
    uint32_t length = 0;
};

// Everything that changes as the song plays, in one record: a copy of its
// bytes is the whole state of the performance, which the page keeps to seek
// back and restores into any instance of this module.
struct Stream {
    Engine engine;
    // Where the stream stands in the player's buffers: the frames left of
    // the current one, how many it has begun, and whether the current one is
    // the silent second buffer of a song that ended in its first.
    uint32_t bufferLeft;
    uint32_t buffersBegun;
    uint32_t silentBuffer;
};

alignas(16) uint8_t gSong[kSongCapacity];
Stream gStream;
alignas(16) uint32_t gFrames[kFrameCapacity];

Picture gPicture;
PageConsole gConsole;

}  // namespace

WEB_EXPORT uint8_t* songImage() { return gSong; }
WEB_EXPORT uint32_t songCapacity() { return kSongCapacity; }
WEB_EXPORT uint32_t* frames() { return gFrames; }
WEB_EXPORT uint32_t frameCapacity() { return kFrameCapacity; }

// Starts the song whose image of `size` bytes stands in songImage(). The
// image was checked by songtool when it wrote the page.
WEB_EXPORT void startSong(uint32_t size) {
    startEngine(gStream.engine, viewTrustedImage(gSong, size));
    gStream.bufferLeft = 0;
    gStream.buffersBegun = 0;
    gStream.silentBuffer = 0;
}

WEB_EXPORT Stream* streamState() { return &gStream; }
WEB_EXPORT uint32_t streamStateSize() { return sizeof gStream; }

// Renders up to `count` frames (at most frameCapacity()) into frames(): the
// frames the player would queue, buffer after buffer, in pieces of any size.
// Returns how many were rendered; fewer than asked only at the song's end.
WEB_EXPORT uint32_t renderNext(uint32_t count) {
    Stream& stream = gStream;
    uint32_t done = 0;
    if (count > kFrameCapacity) count = kFrameCapacity;
    while (done < count) {
        if (stream.bufferLeft == 0) {
            // The player queues its first two buffers even when the song
            // ends in the first; the second then holds silence.
            const bool ended = stream.engine.sequencer.clock.songEnded != 0;
            if (ended && stream.buffersBegun != 1) break;
            stream.silentBuffer = ended;
            stream.bufferLeft = kBufferFrames;
            ++stream.buffersBegun;
        }
        const uint32_t piece = count - done < stream.bufferLeft ? count - done : stream.bufferLeft;
        if (stream.silentBuffer != 0) {
            std::memset(gFrames + done, 0, piece * sizeof gFrames[0]);
        } else {
            renderFrames(stream.engine, gFrames + done, piece);
        }
        done += piece;
        stream.bufferLeft -= piece;
    }
    return done;
}

// Draws picture `frame` (from 1) of the started song for a window of
// `columns` x `rows` and returns its bytes; pictureLength() tells how many
// (0 when the window shows no picture).
WEB_EXPORT const char* drawPicture(int32_t columns, int32_t rows, uint32_t frame) {
    // The picture depends only on the frame, the window and the song: its
    // noise is seeded for each frame.
    NoiseSource noise{};
    gConsole.columns = columns;
    gConsole.rows = rows;
    gConsole.length = 0;
    gPicture.frameCount = frame - 1;
    drawScreen(gPicture, gConsole, gStream.engine.song, noise);
    return gConsole.written;
}

WEB_EXPORT uint32_t pictureLength() { return gConsole.length; }
