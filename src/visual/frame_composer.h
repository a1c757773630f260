#pragma once
#include <cstdint>

#include "song/song_view.h"
#include "synth/synth.h"
#include "visual/console.h"
#include "visual/picture.h"

// Composes one picture of the visible console window and writes it at once:
// every cell of the window but the bottom-right one, from its top-left
// corner. The noise source is borrowed for the frame and left as it was.
// A window taller than the buffers hold is drawn as the rows that fit; a
// failed console query or a window without columns or with fewer than two
// rows draws nothing. The frame counter advances in every case, so the
// picture keeps time with the music.
void drawScreen(Picture& picture, Console& console, const SongView& song, NoiseSource& noise);
