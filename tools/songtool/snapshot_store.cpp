/*
 * Keeps engine copies in a vector sorted by the stream's buffer count, each tagged with the song
 * generation it was taken on. offer() adds a copy at each multiple of the interval, and room()
 * supplies its engine from an eviction, the spare pool or a new allocation. restore() walks back
 * from a frame and tries copies until the stream resumes from one. songChanged() bumps the
 * generation and moves copies past the changed frame into the spare pool, and latest() only
 * returns copies of the current generation.
 */
#include "snapshot_store.h"

#include <algorithm>

#include "engine/engine_copy.h"

namespace {

// The latest copies, where the song plays now, are never evicted.
constexpr size_t kKeptLatest = 8;

}  // namespace

// The floor of kKeptLatest + 2 (10) leaves evict() a first copy, one candidate and the protected
// latest eight, so a byteLimit of 0 still yields capacity 10; an interval of 0 becomes 1, so
// offer() never takes a modulo by zero.
SnapshotStore::SnapshotStore(size_t byteLimit, uint32_t interval)
    : capacity_(std::max<size_t>(kKeptLatest + 2, byteLimit / sizeof(Engine))),
      interval_(std::max<uint32_t>(1, interval)) {}

std::unique_ptr<Engine> SnapshotStore::evict() {
    // The copy whose neighbours lie closest together, the first and the
    // latest few excepted.
    size_t best = 1;
    // The last candidate is index size - 9, so indices size - 8 and up are never removed. Index 1
    // is the fallback: at size 10 the loop does not run and index 1 goes.
    for (size_t i = 2; i + kKeptLatest < snapshots_.size(); ++i) {
        // The copies are sorted, so these unsigned differences never wrap. A tie keeps the earlier
        // index. Example: with buffers 0, 2, 4, 8, 10, … index 1 spans 4 and index 2 spans 6, so
        // index 1 wins.
        if (snapshots_[i + 1].buffers - snapshots_[i - 1].buffers <
            snapshots_[best + 1].buffers - snapshots_[best - 1].buffers) {
            best = i;
        }
    }
    std::unique_ptr<Engine> engine = std::move(snapshots_[best].engine);
    snapshots_.erase(snapshots_.begin() + static_cast<ptrdiff_t>(best));
    return engine;
}

std::unique_ptr<Engine> SnapshotStore::room() {
    // At capacity the evicted copy's engine is reused, so the count never rises above capacity_.
    if (snapshots_.size() >= capacity_) return evict();
    // The engine is left uninitialised because copyEngine overwrites all of it next.
    if (spare_.empty()) return std::make_unique_for_overwrite<Engine>();
    std::unique_ptr<Engine> engine = std::move(spare_.back());
    spare_.pop_back();
    return engine;
}

void SnapshotStore::offer(const FrameStream& stream) {
    const uint32_t buffers = stream.buffers();
    if (buffers % interval_ != 0) return;
    const auto at = std::lower_bound(snapshots_.begin(), snapshots_.end(), buffers,
                                     [](const Snapshot& s, uint32_t b) { return s.buffers < b; });
    // A position already held is not inserted twice.
    if (at != snapshots_.end() && at->buffers == buffers) {
        // Taken before; on an older song it is taken anew, which saves moving it later.
        if (at->song != song_) {
            copyEngine(*at->engine, stream.engine());
            at->song = song_;
        }
        return;
    }
    // room() may evict and erase an element, which invalidates `at`, so the place is searched
    // again below.
    std::unique_ptr<Engine> engine = room();
    copyEngine(*engine, stream.engine());
    const auto place = std::lower_bound(snapshots_.begin(), snapshots_.end(), buffers,
                                        [](const Snapshot& s, uint32_t b) { return s.buffers < b; });
    snapshots_.insert(place, {buffers, song_, std::move(engine)});
}

bool SnapshotStore::restore(FrameStream& stream, uint64_t frame, const SongView& song, uint64_t beyond) {
    // Finds the first copy whose frame position lies after `frame`; each step back from it is the
    // next latest copy at or before `frame`.
    auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), frame, [](uint64_t f, const Snapshot& s) {
        return f < static_cast<uint64_t>(s.buffers) * kBufferFrames;
    });
    while (after != snapshots_.begin()) {
        --after;
        // Stops once copies fall at or below `beyond`, since the stream's own position is then at
        // least as near.
        if (static_cast<uint64_t>(after->buffers) * kBufferFrames <= beyond) return false;
        if (stream.resume(*after->engine, after->buffers, song, after->song == song_)) return true;
        // A copy the new song's sequencer cannot reach is of no use.
        spare_.push_back(std::move(after->engine));
        // erase returns the next element, which the decrement at the loop's top turns into the
        // previous copy.
        after = snapshots_.erase(after);
    }
    return false;
}

void SnapshotStore::songChanged(uint64_t frame) {
    ++song_;
    // Sorted order lets copies past `frame` be dropped from the back. The ones kept keep their old
    // generation tag.
    while (!snapshots_.empty() && static_cast<uint64_t>(snapshots_.back().buffers) * kBufferFrames > frame) {
        spare_.push_back(std::move(snapshots_.back().engine));
        snapshots_.pop_back();
    }
}

const Engine* SnapshotStore::latest(uint64_t frame, uint32_t& buffers) const {
    // Walks from the latest copy and skips copies of older generations.
    for (auto s = snapshots_.rbegin(); s != snapshots_.rend(); ++s) {
        if (s->song == song_ && static_cast<uint64_t>(s->buffers) * kBufferFrames <= frame) {
            buffers = s->buffers;
            return s->engine.get();
        }
    }
    return nullptr;
}

std::vector<uint64_t> SnapshotStore::positions() const {
    std::vector<uint64_t> out;
    // Widened to 64 bits before multiplying, so large buffer counts do not overflow.
    for (const Snapshot& s : snapshots_) out.push_back(static_cast<uint64_t>(s.buffers) * kBufferFrames);
    return out;
}
