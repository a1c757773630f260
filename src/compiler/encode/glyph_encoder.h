#pragma once
// Encodes the picture data: the glyph table and the glyph line through the characters' glyphs.
#include "compiler/diagnostics.h"
#include "compiler/song_source.h"
#include "song/song_tables.h"

// Writes GLYT and GLYC.
void encodeGlyphs(const SongSource& song, SongTables& out, Diagnostics& diags);
