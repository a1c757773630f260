#pragma once
// The whole way from a song source file to image bytes, as the tools use it.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/song_parser.h"
#include "song/song_tables.h"

// Parses and compiles; `tables` and `image` are filled only when there is no error.
// Compiles and prints every error and warning to standard error.
bool compileAndReport(const std::string& path, SongTables& tables, std::vector<uint8_t>& image, int& errorCount);

// Writes the bytes to a file through a temporary file beside it, so that a
// failed write never leaves a half image where a good file stood. False, with
// the reason in `error` and the target untouched, when it cannot.
bool writeBytesToFile(const std::string& path, const uint8_t* data, size_t size, std::string& error);
inline bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    return writeBytesToFile(path, bytes.data(), bytes.size(), error);
}

bool compileSongFile(const std::string& path, const SourceLoader& loader, SongTables& tables,
                     std::vector<uint8_t>& image, Diagnostics& diags);
