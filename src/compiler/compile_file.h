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

// Writes the bytes to a file; false (with the file removed) when it cannot.
bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

bool compileSongFile(const std::string& path, const SourceLoader& loader, SongTables& tables,
                     std::vector<uint8_t>& image, Diagnostics& diags);
