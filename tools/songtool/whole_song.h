#pragma once
// A whole song, compiled by songtool itself, played or rendered the way
// `songtool play` and `songtool render` do it.
#include <memory>
#include <string>

#include "playable_song.h"

int playWholeSong(std::unique_ptr<PlayableSong> song, bool picture);
int renderWholeSong(const PlayableSong& song, const std::string& path);
