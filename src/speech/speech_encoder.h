#pragma once
// Turns text into vocoder automation, carrier notes and song source: the
// speech is analysed in the bus's own bands, coded into keyframes, and the
// coding is corrected by rendering it through the engine and measuring again.
#include <cstdint>
#include <string>
#include <vector>

#include "speech/speech_synth.h"

enum class CarrierMode { Intonation, Pitch, Melody };

struct SpeakOptions {
    SpeechRequest speech;
    int bus = 0;                      // 0 is bus A, 1 bus B
    std::string layout = "default";   // the bus's layout: a name, or 22 mantissa bytes
    CarrierMode carrier = CarrierMode::Intonation;
    int pitch = 45;                   // carrier note for CarrierMode::Pitch (A-2, 110 Hz)
    std::vector<int> melody;          // notes for CarrierMode::Melody
    bool fragment = false;            // a piece to include rather than a whole song
    bool placed = true;               // a piece brings the bus's layout, block and carrier track
    int firstRow = 0;                 // first automation row used
    int64_t atTick = 0;               // automation tick at which the words start in the song
    double carrierGain = 0.01;        // the carrier's level: osc0.gain, times velocity / 127 below 0.05
    int passes = 2;                   // corrections by re-synthesis
    std::string command;              // the command line, written at the top
};

struct SpeakResult {
    std::string source;
    int rows = 0;               // automation rows used, from firstRow on
    int keyframes = 0;          // over all 16 bands
    double correlation = 0.0;   // log band envelopes, rendered against analysed
    std::vector<double> passCorrelations;
};

// False, with the reason in `error`, when the speech cannot be made or does
// not fit the automation table.
bool speakText(const SpeakOptions& options, SpeakResult& result, std::string& error);
