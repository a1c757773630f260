#pragma once
// Writes the source text of a song image: compiling the text gives a song
// that plays exactly the same, and the identical image where the compiler
// wrote the original.
#include <string>

#include "song/song_view.h"

std::string decompileSong(const SongView& song);
