#pragma once
// A whole song, compiled by songtool itself, played or rendered the way
// `songtool play` and `songtool render` do it.
#include <memory>
#include <string>
#include <vector>

#include "playable_song.h"

int playWholeSong(std::unique_ptr<PlayableSong> song, bool picture);
// `inputs` are the files the song was made from, which `path` must not be.
int renderWholeSong(const PlayableSong& song, const std::string& path, const std::vector<std::string>& inputs);
