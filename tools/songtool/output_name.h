#pragma once
// What an output's name promises. "-o tune.wav" on compile would put a song
// image where every other program expects a sound; an extension that names
// another kind of file than the command writes is refused before any work.
// A name without a known extension (or "-", standard output) is taken as it
// is: the user chose it.

enum class OutputKind { Image, Source, Audio };

// True when `path` may hold what the command writes; otherwise prints
// "songtool COMMAND: -o NAME is named as WHAT, but COMMAND writes WHAT"
// and returns false.
bool outputNameFits(const char* command, const char* path, OutputKind writes);
