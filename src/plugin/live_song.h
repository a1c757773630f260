#pragma once
// A song made ready to play live, off the audio thread: its image, a started
// engine on it and the presets that are vocoder carriers. Building one
// allocates and may read files; the audio thread only swaps pointers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "song/song_view.h"
#include "song/voice_map.h"

struct LiveSong {
    std::string path;            // the file it came from; empty for the built-in song or a saved image
    std::vector<uint8_t> image;  // empty for the built-in song
    SongView view;
    std::unique_ptr<Engine> engine;
    SongPresets presets;  // its carriers and the presets heard on their own
};

// The song built into the program.
std::unique_ptr<LiveSong> builtInLiveSong();
// An image held in memory (a saved session's copy). Null, with the faults in
// `error`, when the reader refuses it.
std::unique_ptr<LiveSong> liveSongFromImage(std::vector<uint8_t> image, const std::string& name, std::string& error);
// A song file: an image (.sgim), or song source (.txt), which is compiled.
// Null, with the reason in `error`, for a file that cannot be read or is not
// a sound song.
std::unique_ptr<LiveSong> liveSongFromFile(const std::string& path, std::string& error);
