#pragma once
// Compiling song sources held in memory, for the tests.
#include <map>
#include <string>
#include <vector>

#include "compiler/compile_file.h"
#include "compiler/decompile/song_content.h"

struct CompileResult {
    bool ok = false;
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    std::string messages() const;
};

// Compiles "song/main.txt" from a set of in-memory files.
CompileResult compileFiles(const std::map<std::string, std::string>& files, const std::string& main = "song/main.txt");
CompileResult compileText(const std::string& text);

// True when two songs play alike: the same events on every track, the same tables and picture.
bool playAlike(const SongContent& a, const SongContent& b, std::string& difference);
