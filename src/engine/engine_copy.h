#pragma once
// Copies of an engine as it plays, and moving one onto an edited song: a
// copy taken between two buffers renders on from there exactly the frames
// the original renders.
#include <cstdint>

#include "engine/engine.h"

// Makes `to` the same performance as `from`, at the same place in the same
// song (whose bytes must outlive both). The delay lines, the automation rows
// and the loaded presets of `to` are its own.
void copyEngine(Engine& to, const Engine& from);

// Moves an engine that has rendered the first `frames` frames of its song onto
// `song`, which sounds the same as the old one for at least those frames
// (firstDifference): the sequencer is set up on `song` and walked to the same
// place, and the presets and parameter exponents are the new song's. False,
// leaving the engine unusable, when the new song's sequencer does not stand
// where the old one stood.
bool moveEngineToSong(Engine& engine, const SongView& song, uint64_t frames);
