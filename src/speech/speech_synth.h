#pragma once
// Text to speech through libespeak-ng, resampled to the engine's 44,100 Hz.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SpeechRequest {
    std::string text;
    std::string voice = "en-us+klatt";
    int wordsPerMinute = 150;
    // Synthesis stops as soon as the speech grows longer than this many
    // samples at 44,100 Hz, so that a book of text costs no more than the
    // table it could never fit in.
    size_t longestSamples = SIZE_MAX;
};

// Mono samples at 44,100 Hz, full scale 1. False, with the reason in `error`,
// when espeak-ng cannot be started, the voice is unknown or nothing is said;
// false with `tooLong` set when the speech outgrows request.longestSamples.
bool synthesizeSpeech(const SpeechRequest& request, std::vector<float>& samples, std::string& error,
                      bool& tooLong);

// Doubles the rate of a signal with a windowed-sinc half-band interpolator.
std::vector<float> doubleRate(const std::vector<float>& in);
