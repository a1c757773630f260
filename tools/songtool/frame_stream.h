#pragma once
// The frames the player hands to its device, one buffer at a time on
// request, with some sources muted. The same stream feeds `render`, `play`
// and the stems, so all of them give the same frames for the same options.
#include <cstdint>
#include <memory>

#include "engine/engine.h"
#include "song/song_view.h"
#include "synth/send_slots.h"

class FrameStream {
public:
    // Sets up the stream's engine for the song.
    void start(const SongView& song, const SendMutes& mutes);
    // The next buffer of kBufferFrames frames, as the player would queue it;
    // false once the player would queue no more.
    bool next(uint32_t* frames);
    // Frames handed out so far: the song position of the next buffer.
    uint64_t position() const { return position_; }
    // Buffers handed out so far.
    uint32_t buffers() const { return buffers_; }

    // Goes on from a copy of another stream's engine, taken when that
    // stream had handed out `buffers` buffers of `song` (whose bytes must
    // outlive the stream). With `song` not the copy's own, the engine moves
    // onto it: the songs must sound the same up to there; false when they
    // cannot (the stream must then start anew).
    bool resume(const Engine& copy, uint32_t buffers, const SongView& song, bool sameSong);

    // The engine after the last buffer (the picture borrows its noise).
    Engine& engine() { return *engine_; }
    const Engine& engine() const { return *engine_; }

private:
    std::unique_ptr<Engine> engine_;
    uint64_t position_ = 0;
    uint32_t buffers_ = 0;
};
