#pragma once
// The song a subcommand works on: the built-in one, or an image read from a
// file and checked completely before anything plays it.
#include <cstdint>
#include <string>
#include <vector>

#include "song/song_view.h"

struct LoadedSong {
    std::string name;            // the file name, or "built-in"
    std::vector<uint8_t> bytes;  // the file's bytes (the view points into them)
    SongView view;
};

// Loads `path`, or the built-in song when it is null. On a refusal prints one
// line per fault to standard error and returns false.
bool loadSong(const char* command, const char* path, LoadedSong& out);
