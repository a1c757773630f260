#include "frame_stream.h"

#include <cstring>


void FrameStream::start(const SongView& song, const SendMutes& mutes) {
    if (!engine_) engine_ = std::make_unique<Engine>();
    startEngine(*engine_, song);
    engine_->synth.mutes = mutes;
    position_ = 0;
    buffers_ = 0;
}

bool FrameStream::next(uint32_t* frames) {
    if (fillBuffer(*engine_, frames, kBufferBytes) == 0) {
        // The player queues both of its first buffers even when the song
        // ends in the first: the second then holds the silence it started with.
        if (buffers_ != 1) return false;
        std::memset(frames, 0, kBufferBytes);
    }
    ++buffers_;
    position_ += kBufferFrames;
    return true;
}
