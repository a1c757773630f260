#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/song_view.h"

// Reads a song image from outside and checks it completely: every fault of
// the format is refused with one message naming the file, the section and the
// fault. Returns true and fills `out` (pointing into `data`) only when the
// image is sound; `data` must outlive the view.
bool readSongImage(const uint8_t* data, size_t size, const std::string& fileName,
                   SongView& out, std::vector<std::string>& errors);

// Splits an image that is trusted (the embedded one, checked when built)
// into its sections without checking the tables.
SongView viewTrustedImage(const uint8_t* data, size_t size);

// Writes the sections of a view in its order: the exact inverse of the reader.
std::vector<uint8_t> writeSongImage(const SongView& song);

// The song image embedded in the programs at build time.
const SongView& embeddedSong();
const uint8_t* embeddedSongBytes();
size_t embeddedSongSize();
