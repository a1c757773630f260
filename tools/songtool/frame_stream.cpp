#include "frame_stream.h"

#include <cstring>

#include "engine/engine_copy.h"

// The engine is not cleared when it is made: startEngine clears it, and a
// copy writes every byte.
void FrameStream::start(const SongView& song, const SendMutes& mutes) {
    if (!engine_) engine_ = std::make_unique_for_overwrite<Engine>();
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

bool FrameStream::resume(const Engine& copy, uint32_t buffers, const SongView& song, bool sameSong) {
    if (!engine_) engine_ = std::make_unique_for_overwrite<Engine>();
    copyEngine(*engine_, copy);
    buffers_ = buffers;
    position_ = static_cast<uint64_t>(buffers) * kBufferFrames;
    return sameSong || moveEngineToSong(*engine_, song, position_);
}
