#pragma once
// A small song that uses every kind of table: notes, a parameter set and
// preset loads on two channels, holds and runs on both buses, keyframes, a
// message and glyphs. The reader must accept it as it stands.
#include <cstdint>
#include <string>
#include <vector>

#include "song/song_builder.h"
#include "song/song_image.h"

SongBuilder fixtureSong();
std::vector<uint8_t> fixtureImage();

// Reads an image as the file "bad.sgim"; returns the faults (empty if accepted).
std::vector<std::string> faultsOf(const std::vector<uint8_t>& image);
