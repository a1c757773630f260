#pragma once
// Writes the source text of a song image: compiling the text gives a song
// that plays exactly the same, and the identical image where the compiler
// wrote the original.
#include <cstdint>
#include <string>

#include "compiler/instrument_probe.h"
#include "song/song_view.h"

// With a probe, an instrument the compiler would refuse as clipping far over
// full scale is written with `allow clipping`: the image does not keep that
// line, and the source that made the image had it.
std::string decompileSong(const SongView& song, const InstrumentProbe* probe = nullptr);

// The song's tables that differ from the standard ones and its presets whose
// bits are set in `presets`, as instruments inst0 to inst14 under their own
// numbers: the start of another song that plays the same instruments.
std::string instrumentSource(const SongView& song, uint32_t presets);
