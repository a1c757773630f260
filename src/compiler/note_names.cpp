/*
 * Converts note numbers to and from text: a letter with an accidental and a one-digit octave, or a
 * raw number after 'n'.
 */
#include "compiler/note_names.h"

#include <cctype>

namespace {

const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
const int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G

bool allDigits(const std::string& s, size_t from) {
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

int64_t parseNote(const std::string& text) {
    if (text.size() >= 2 && text[0] == 'n' && allDigits(text, 1) && text.size() <= 10)
        return std::stoll(text.substr(1));
    if (text.size() < 3 || text[0] < 'A' || text[0] > 'G') return -1;
    int semitone = kLetterSemitone[text[0] - 'A'];
    if (text[1] == '#') ++semitone;
    else if (text[1] == 'b') --semitone;
    else if (text[1] != '-') return -1;
    if (!allDigits(text, 2) || text.size() > 3) return -1;
    int octave = text[2] - '0';
    // "A-4" gives 12 × 5 + 9 = 69; a flat lowers the letter, so "Cb0" is 11.
    int64_t note = 12 * (octave + 1) + semitone;
    return note < 0 ? -1 : note;
}

std::string formatNote(int64_t note) {
    // Notes 12 to 131 fall in octaves 0 to 9, the single digit parseNote reads; other notes are
    // written raw.
    std::string text = note >= 12 && note < 132 ? kNames[note % 12] : "n";
    text += std::to_string(note >= 12 && note < 132 ? note / 12 - 1 : note);
    return text;
}

bool looksLikeNote(const std::string& text) {
    return text.size() == 3 && std::isupper(static_cast<unsigned char>(text[0])) &&
           (text[1] == '-' || text[1] == '#' || text[1] == 'b') && std::isdigit(static_cast<unsigned char>(text[2]));
}
