#pragma once
// Turns the musician's shorthands into plain tracks before the song is
// encoded: sections placed by `arrange`, and chord patterns whose voices
// play on several lanes. Lanes that a section or a chord leaves out rest for
// as long as the others play, so every lane stays in time.
#include "compiler/diagnostics.h"
#include "compiler/song_source.h"

// Returns the song with sections and chords written out as tracks and patterns.
SongSource expandArrangement(const SongSource& song, Diagnostics& diags);
