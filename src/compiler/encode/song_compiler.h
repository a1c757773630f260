#pragma once
// Checks a parsed song and encodes it into the tables of a song image.
#include "compiler/diagnostics.h"
#include "compiler/instrument_probe.h"
#include "compiler/song_source.h"
#include "song/song_tables.h"

// Fills `out` and returns true when the song has no errors; warnings may be reported either way.
// With a probe, the instruments the song plays are rendered and checked by ear.
bool compileSong(const SongSource& song, SongTables& out, Diagnostics& diags, const InstrumentProbe* probe = nullptr);

// The defaults of a song that does not give them.
constexpr int64_t kDefaultVelocity = 100;
constexpr float kDefaultCurveBase = 44.0f;
constexpr float kDefaultCurveStep = 5.0f;
