#pragma once
// Copies of a stream's engine taken as the song plays, so that a seek, or a
// song recompiled under --watch, goes on from the nearest copy before the
// place instead of running the song silently from its start. One copy is an
// engine (sizeof(Engine), about 1.2 MB); the store takes one every
// `interval` buffers and keeps at most as many as its memory limit allows.
// When it is full, the copy whose neighbours lie closest together goes, the
// latest few excepted: copies stay dense where the song plays now and spread
// evenly over what it played before. The engines of copies that go (an
// edited song) are kept for the next copies, which then take neither a
// fresh allocation nor its page faults: an edit under --watch copies again
// at once, where the device waits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "frame_stream.h"

class SnapshotStore {
public:
    static constexpr size_t kDefaultLimit = size_t{64} << 20;

    explicit SnapshotStore(size_t byteLimit = kDefaultLimit, uint32_t interval = 2);

    // After every buffer the stream hands out: keeps a copy of its engine
    // when the stream stands at a multiple of the interval.
    void offer(const FrameStream& stream);
    // Puts the stream at the latest copy at or before `frame` that lies
    // beyond `beyond` (the stream's own position, when it may go on from
    // there instead); false, leaving the stream alone, when there is none.
    bool restore(FrameStream& stream, uint64_t frame, const SongView& song, uint64_t beyond = 0);
    // The song now playing is a new one that sounds the same as the last
    // before `frame` (firstDifference): the copies after it go, those
    // before it move onto the new song when restored.
    void songChanged(uint64_t frame);
    // The latest copy at or before `frame` taken on the song now playing,
    // with the buffers handed out when it was taken; null when there is none.
    const Engine* latest(uint64_t frame, uint32_t& buffers) const;

    size_t count() const { return snapshots_.size(); }
    size_t capacity() const { return capacity_; }
    // The song positions of the copies, in order.
    std::vector<uint64_t> positions() const;

private:
    struct Snapshot {
        uint32_t buffers;
        uint32_t song;  // the song generation it was taken on
        std::unique_ptr<Engine> engine;
    };
    // Removes one copy to make room; returns its engine for the next.
    std::unique_ptr<Engine> evict();
    // An engine for a new copy: an evicted or spare one, else a new one.
    std::unique_ptr<Engine> room();

    size_t capacity_;
    uint32_t interval_;
    uint32_t song_ = 0;
    std::vector<Snapshot> snapshots_;  // by position
    // Engines of copies that went; with the copies, never more than capacity_.
    std::vector<std::unique_ptr<Engine>> spare_;
};
