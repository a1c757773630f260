#pragma once
// The whole way from a song source file to image bytes, as the tools use it.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/instrument_probe.h"
#include "compiler/parse/song_parser.h"
#include "song/song_tables.h"

// Parses and compiles; `tables` and `image` are filled only when there is no error.
// Compiles and prints every error and warning to standard error. `filesRead`,
// when given, receives every source file read (the main file and its includes).
// `probe`, when given, renders the instruments the song plays for the checks by ear.
bool compileAndReport(const std::string& path, SongTables& tables, std::vector<uint8_t>& image, int& errorCount,
                      std::vector<std::string>* filesRead = nullptr, const InstrumentProbe* probe = nullptr);

bool compileSongFile(const std::string& path, const SourceLoader& loader, SongTables& tables,
                     std::vector<uint8_t>& image, Diagnostics& diags, const InstrumentProbe* probe = nullptr);
