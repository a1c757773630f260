/*
 * Renders a song offline through two buffers, handing each filled one to the sink; returns 1 or 2
 * if the sink refuses the first or second, else the number of buffers filled.
 */
#include "player/render_song.h"

#include <utility>
#include <vector>

#include "player/engine.h"
#include "player/player_context.h"

uint32_t renderSong(const SongView& song, const BufferSink& sink) {
    startEngine(song);
    // Both buffers start as zero memory, as the player's static ones do.
    std::vector<uint32_t> current(kBufferFrames, 0);
    std::vector<uint32_t> next(kBufferFrames, 0);
    fillBuffer(current.data(), kBufferBytes);
    fillBuffer(next.data(), kBufferBytes);
    if (!sink(current.data(), kBufferFrames)) return 1;
    if (!sink(next.data(), kBufferFrames)) return 2;
    uint32_t buffers = 2;
    // A nonzero result means more audio; the buffer whose fill returned 0 is not passed on.
    while (fillBuffer(current.data(), kBufferBytes) != 0) {
        ++buffers;
        if (!sink(current.data(), kBufferFrames)) break;
        std::swap(current, next);
    }
    return buffers;
}
