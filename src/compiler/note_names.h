#pragma once
// Note names: "C-4", "F#2", "Bb3" (A-4 is note 69), or a raw number "n300".
#include <cstdint>
#include <string>

// -1 when the text is not a note.
int64_t parseNote(const std::string& text);
std::string formatNote(int64_t note);
// True when the text has the shape of a note name, known or not ("H-4").
bool looksLikeNote(const std::string& text);
