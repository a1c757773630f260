#pragma once
#include <cstdint>
#include <functional>

#include "engine/engine.h"
#include "song/song_view.h"

// Receives each buffer the player would queue, in the order it would queue
// them; returns false to stop the render early.
using BufferSink = std::function<bool(const uint32_t* frames, uint32_t count)>;

// Plays the song exactly as the player does, without a device: both buffers
// are filled before the first is handed over (the second stays silent when
// the song ends in the first), then every buffer refilled until fillBuffer
// reports the end. Returns the number of buffers handed to the sink. The
// engine is started on the song; afterwards it holds the state at the end.
uint32_t renderSong(Engine& engine, const SongView& song, const BufferSink& sink);

// The same on an engine of its own, made on the heap for this render.
uint32_t renderSong(const SongView& song, const BufferSink& sink);

