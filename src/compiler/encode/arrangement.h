#pragma once
// Turns the musician's shorthands into plain tracks before the song is
// encoded: sections placed by `arrange`, and chord patterns whose voices
// play on several lanes. Lanes that a section or a chord leaves out rest for
// as long as the others play, so every lane stays in time.
#include "compiler/diagnostics.h"
#include "compiler/song_source.h"

// Returns the song with sections and chords written out as tracks and patterns.
SongSource expandArrangement(const SongSource& song, Diagnostics& diags);

// Where the arrangement places a section: its name, its first note tick and
// its length in ticks.
struct SectionStart {
    std::string name;
    int64_t tick = 0;
    int64_t ticks = 0;
};

// The sections as the arrangement plays them, in order; empty for a song
// without `arrange`.
std::vector<SectionStart> sectionStarts(const SongSource& song);
