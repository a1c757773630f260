#pragma once
// Snapshots kept on disk from one run of `songtool play` to the next, so
// that `play --from` starts from the nearest one before its place once the
// song has played past it, instead of running the song silently from its
// start. They live in $XDG_CACHE_HOME/songtool (~/.cache/songtool), one file
// per place, named by a digest of everything the engine's state depends on:
// the song image, the mutes, the vector path and this build of songtool.
// The folder is a cache: at most 64 MiB, the files used longest ago going
// first; a file that is damaged or of another build is never used.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "frame_stream.h"
#include "synth/send_slots.h"

class SnapshotFiles {
public:
    // The snapshots of `image` played with `mutes` on this build's vector path.
    SnapshotFiles(const std::vector<uint8_t>& image, const SendMutes& mutes);

    // Puts the stream at the latest snapshot at or before `frame`; false,
    // leaving the stream alone, when there is none.
    bool load(FrameStream& stream, uint64_t frame, const SongView& song) const;
    // Keeps the engine of a stream that has handed out `buffers` buffers.
    // False when it cannot be written (nothing else depends on it).
    bool save(const Engine& engine, uint32_t buffers) const;

private:
    std::string folder_;
    std::string key_;  // empty: no cache folder
};
