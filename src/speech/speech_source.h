#pragma once
// Writes coded speech as song source: the carrier's instrument and pattern,
// the bands' keyframes, and as much of the bus (layout, block, track) as the
// options ask for.
#include <cstdint>
#include <string>
#include <vector>

#include "speech/carrier_notes.h"
#include "speech/speech_encoder.h"

// One band's level (on the standard curve) from an automation row on.
struct Keyframe {
    int row;
    int level;
};

// Everything the song source is made from.
struct SpeechCoding {
    std::vector<std::vector<Keyframe>> keys;  // per band
    CarrierNotes notes;
    int rows = 0;
    int64_t songNoteTicks = 0;
};

// A whole song, or with `fragment` a piece to include: `placed`, one that
// brings the bus's layout, block and carrier track; otherwise the carrier and
// the keyframes alone, for a bus the song's own block plays.
std::string speechSource(const SpeakOptions& o, const SpeechCoding& coding, const int8_t mantissas[22]);
