#pragma once
#include "platform/platform.h"
#include "song/song_view.h"

// The program: sets up the engine for the song, creates the completion
// event, opens the default wave device and streams the song to its end.
// Never returns: the run ends in platform.exitProcess, with code 0.
[[noreturn]] void startPlayer(Platform& platform, const SongView& song);
