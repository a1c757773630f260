/*
 * Renders a song offline with the player's queue of two buffers, handing each buffer in turn to
 * the sink.
 */
#include "engine/render_song.h"

#include <memory>
#include <utility>
#include <vector>

uint32_t renderSong(Engine& engine, const SongView& song, const BufferSink& sink) {
    startEngine(engine, song);
    // Both buffers start as zero memory, as the player's static ones do.
    std::vector<uint32_t> current(kBufferFrames, 0);
    std::vector<uint32_t> next(kBufferFrames, 0);
    fillBuffer(engine, current.data(), kBufferBytes);
    fillBuffer(engine, next.data(), kBufferBytes);
    // The count includes the buffer the sink refused.
    if (!sink(current.data(), kBufferFrames)) return 1;
    if (!sink(next.data(), kBufferFrames)) return 2;
    uint32_t buffers = 2;
    // Each pass refills the buffer just handed over and swaps, so the two alternate. A fill that
    // returns 0 wrote nothing and is neither counted nor handed over.
    while (fillBuffer(engine, current.data(), kBufferBytes) != 0) {
        ++buffers;
        if (!sink(current.data(), kBufferFrames)) break;
        std::swap(current, next);
    }
    return buffers;
}

uint32_t renderSong(const SongView& song, const BufferSink& sink) {
    const auto engine = std::make_unique<Engine>();
    return renderSong(*engine, song, sink);
}
