#pragma once
// Random valid song images in every form the format allows: sections in any
// order, long delay forms where short ones would do, header fields wider than
// needed, shared and unshared patterns, unused bytes between patterns, odd
// exponent tables and float bits.
#include <cstdint>
#include <random>

#include "song/song_tables.h"

SongTables randomSong(std::mt19937& rng);
