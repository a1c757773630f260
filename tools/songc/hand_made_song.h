#pragma once
#include "song/song_builder.h"

// A short song written by hand with the builders, about 17 seconds long: a
// plucked lead, a bass, a noise hat, a two-bus vocoder pad on channel 0 and
// the master level on channel 5, lane 3.
SongBuilder handMadeSong();
