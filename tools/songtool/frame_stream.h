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

    // The engine after the last buffer (the picture borrows its noise).
    Engine& engine() { return *engine_; }

private:
    std::unique_ptr<Engine> engine_;
    uint64_t position_ = 0;
    uint32_t buffers_ = 0;
};
