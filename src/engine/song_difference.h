#pragma once
// Where an edited song begins to sound different from the song before it.
#include <cstdint>

#include "song/song_view.h"

constexpr uint64_t kNoDifference = UINT64_MAX;

// The sample of the first scheduler run at which `after` may sound different
// from `before`, found by playing both sequencers side by side: a run whose
// lane events, bus targets or clock differ, or a preset load whose row
// differs. The tables every sample reads (parameter exponents, vocoder and
// reverberation settings) differing make it 0. kNoDifference when the two
// sound the same to the end. Frames before it render the same bytes from
// either song.
uint64_t firstDifference(const SongView& before, const SongView& after);
