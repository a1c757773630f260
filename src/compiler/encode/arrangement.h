#pragma once
// Turns the musician's shorthands into plain tracks before the song is
// encoded: sections placed by `arrange`, and chord patterns whose voices
// play on several lanes. Lanes that a section or a chord leaves out rest for
// as long as the others play, so every lane stays in time.
#include "compiler/diagnostics.h"
#include "compiler/song_source.h"

// Where the arrangement places a section: its name, its first note tick and
// its length in ticks.
struct SectionStart {
    std::string name;
    int64_t tick = 0;
    int64_t ticks = 0;
};

// Returns the song with sections and chords written out as tracks and
// patterns. With `placed`, the sections as the arrangement plays them go
// there, in order (none for a song without `arrange`).
SongSource expandArrangement(const SongSource& song, Diagnostics& diags, std::vector<SectionStart>* placed = nullptr);
