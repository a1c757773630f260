#pragma once
#include <cstdint>

#include "song/song_view.h"

// The synthesizer's set-up: tracks, presets, vocoder buses, noise, effects.
void initSynth();

// What both the player and the offline renderer do before the first buffer,
// minus the device: use the song, clear every record of the engine, set
// flush-to-zero on this thread, build the automation table and run initSynth.
void startEngine(const SongView& song);

// Renders byteLength / 4 frames into buffer, running the scheduler whenever
// an event is due. Returns 0 (writing nothing) once the song has ended,
// else all bits set.
uint32_t fillBuffer(uint32_t* buffer, uint32_t byteLength);
