#include "snapshot_store.h"

#include <algorithm>

#include "engine/engine_copy.h"

SnapshotStore::SnapshotStore(size_t byteLimit, uint32_t interval)
    : capacity_(std::max<size_t>(2, byteLimit / sizeof(Engine))), interval_(std::max<uint32_t>(1, interval)) {}

void SnapshotStore::offer(const FrameStream& stream) {
    const uint32_t buffers = stream.buffers();
    if (buffers % interval_ != 0) return;
    const auto later = std::lower_bound(snapshots_.begin(), snapshots_.end(), buffers,
                                        [](const Snapshot& s, uint32_t b) { return s.buffers < b; });
    if (later != snapshots_.end() && later->buffers == buffers && later->song == song_) return;
    std::unique_ptr<Engine> engine;
    while (snapshots_.size() >= capacity_) {
        // Full: every other copy goes, and the next ones come half as often.
        interval_ *= 2;
        std::vector<Snapshot> kept;
        for (Snapshot& s : snapshots_) {
            if (s.buffers % interval_ == 0) kept.push_back(std::move(s));
            else engine = std::move(s.engine);
        }
        snapshots_ = std::move(kept);
        if (buffers % interval_ != 0) return;
    }
    if (!engine) engine = std::make_unique<Engine>();
    copyEngine(*engine, stream.engine());
    const auto at = std::lower_bound(snapshots_.begin(), snapshots_.end(), buffers,
                                     [](const Snapshot& s, uint32_t b) { return s.buffers < b; });
    if (at != snapshots_.end() && at->buffers == buffers) {
        *at = {buffers, song_, std::move(engine)};
    } else {
        snapshots_.insert(at, {buffers, song_, std::move(engine)});
    }
}

bool SnapshotStore::restore(FrameStream& stream, uint64_t frame, const SongView& song, uint64_t beyond) {
    auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), frame, [](uint64_t f, const Snapshot& s) {
        return f < static_cast<uint64_t>(s.buffers) * kBufferFrames;
    });
    while (after != snapshots_.begin()) {
        --after;
        if (static_cast<uint64_t>(after->buffers) * kBufferFrames <= beyond) return false;
        if (stream.resume(*after->engine, after->buffers, song, after->song == song_)) return true;
        // A copy the new song's sequencer cannot reach is of no use.
        after = snapshots_.erase(after);
    }
    return false;
}

void SnapshotStore::songChanged(uint64_t frame) {
    ++song_;
    std::erase_if(snapshots_, [&](const Snapshot& s) { return static_cast<uint64_t>(s.buffers) * kBufferFrames > frame; });
}
