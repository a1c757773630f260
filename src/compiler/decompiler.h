#pragma once
// Writes the source text of a song image: compiling the text gives a song
// that plays exactly the same, and the identical image where the compiler
// wrote the original.
#include <cstdint>
#include <string>

#include "song/song_view.h"

std::string decompileSong(const SongView& song);

// The song's tables that differ from the standard ones and its presets whose
// bits are set in `presets`, as instruments inst0 to inst14 under their own
// numbers: the start of another song that plays the same instruments.
std::string instrumentSource(const SongView& song, uint32_t presets);
