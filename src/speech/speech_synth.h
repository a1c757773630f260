#pragma once
// Text to speech through libespeak-ng, resampled to the engine's 44,100 Hz.
#include <string>
#include <vector>

struct SpeechRequest {
    std::string text;
    std::string voice = "en-us+klatt";
    int wordsPerMinute = 150;
};

// Mono samples at 44,100 Hz, full scale 1. False, with the reason in `error`,
// when espeak-ng cannot be started, the voice is unknown or nothing is said.
bool synthesizeSpeech(const SpeechRequest& request, std::vector<float>& samples, std::string& error);

// Doubles the rate of a signal with a windowed-sinc half-band interpolator.
std::vector<float> doubleRate(const std::vector<float>& in);
