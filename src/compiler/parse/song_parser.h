#pragma once
// Reads song source text (and the files it includes) into a SongSource.
#include <functional>
#include <string>

#include "compiler/diagnostics.h"
#include "compiler/song_source.h"

// Fetches the text of an included file; false when it cannot be read.
using SourceLoader = std::function<bool(const std::string& path, std::string& text)>;

// A loader that reads files from disk: regular files only, the main one
// too, so that no FIFO or device among a song's files can stall a compile
// or a watching player.
SourceLoader fileLoader();

// Parses the song whose main file is `path`. Includes are resolved relative to
// the including file and must stay inside the main file's folder. Returns
// false when any error was reported.
bool parseSong(const std::string& path, const SourceLoader& loader, SongSource& out, Diagnostics& diags);
