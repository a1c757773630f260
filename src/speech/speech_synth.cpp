/*
 * Runs libespeak-ng synchronously and gathers its 16-bit samples through a callback into a vector
 * reached by file-level globals. The callback stops synthesis once the vector passes a limit. The
 * samples are then scaled to floats and doubled in rate by a windowed-sinc interpolator, so 22,050
 * Hz becomes the engine's 44,100. The globals are set before each synthesis and the collector is
 * cleared after it, so two calls must not run at once.
 */
#include "speech/speech_synth.h"

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstring>

namespace {

std::vector<short>* gCollect = nullptr;
size_t gLongest = 0;  // samples at espeak-ng's own rate, half the engine's
bool gTooLong = false;

// Returns 1, which stops espeak-ng, once the speech is too long.
int collectSamples(short* wav, int count, espeak_EVENT*) {
    if (wav != nullptr && count > 0 && gCollect != nullptr) gCollect->insert(gCollect->end(), wav, wav + count);
    // The check comes after the append, so the vector can overrun the limit by one callback's
    // chunk before synthesis stops.
    if (gCollect != nullptr && gCollect->size() > gLongest) gTooLong = true;
    return gTooLong ? 1 : 0;
}

}  // namespace

std::vector<float> doubleRate(const std::vector<float>& in) {
    // Even output samples are the input; odd ones lie halfway and take a
    // Blackman-windowed sinc over 24 neighbours on each side.
    constexpr int kTaps = 24;
    double weights[kTaps];
    for (int k = 0; k < kTaps; ++k) {
        // The half-sample offset is there because each odd output lies midway between in[i] and
        // in[i+1], so tap k pairs in[i-k] with in[i+1+k].
        const double x = k + 0.5;
        const double sinc = std::sin(M_PI * x) / (M_PI * x);
        const double w = x / (kTaps + 0.5);
        const double window = 0.42 + 0.5 * std::cos(M_PI * w) + 0.08 * std::cos(2 * M_PI * w);
        weights[k] = sinc * window;
    }
    std::vector<float> out(in.size() * 2);
    const long n = static_cast<long>(in.size());
    for (long i = 0; i < n; ++i) {
        out[2 * i] = in[i];
        double sum = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            // Neighbours past either end of the input count as zero.
            const long a = i - k, b = i + 1 + k;
            if (a >= 0) sum += weights[k] * in[a];
            if (b < n) sum += weights[k] * in[b];
        }
        out[2 * i + 1] = static_cast<float>(sum);
    }
    return out;
}

bool synthesizeSpeech(const SpeechRequest& request, std::vector<float>& samples, std::string& error,
                      bool& tooLong) {
    tooLong = false;
    // espeak-ng is initialised on the first call only, and the rate it reports is kept for every
    // later call.
    static int rate = 0;
    if (rate == 0) rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        error = "espeak-ng could not be started (is espeak-ng-data installed?)";
        return false;
    }
    if (rate != 22050) {
        error = "espeak-ng speaks at " + std::to_string(rate) + " Hz; 22,050 Hz is needed";
        return false;
    }
    if (espeak_SetVoiceByName(request.voice.c_str()) != EE_OK) {
        error = "espeak-ng has no voice '" + request.voice + "'";
        return false;
    }
    espeak_SetParameter(espeakRATE, request.wordsPerMinute, 0);
    std::vector<short> raw;
    gCollect = &raw;
    // The limit arrives at 44,100 Hz but samples are collected at 22,050: for example, 88,200
    // allowed samples become 44,100 raw ones.
    gLongest = request.longestSamples / 2;
    gTooLong = false;
    espeak_SetSynthCallback(collectSamples);
    const espeak_ERROR result = espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    gCollect = nullptr;
    // This is checked before the synthesis result, so a run the callback stopped is reported as
    // too long rather than as a failure.
    if (gTooLong) {
        tooLong = true;
        error = "the speech is longer than " + std::to_string(request.longestSamples / 44100) + " s";
        return false;
    }
    if (result != EE_OK) {
        error = "espeak-ng could not say the text";
        return false;
    }
    std::vector<float> half(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) half[i] = raw[i] / 32768.0f;
    samples = doubleRate(half);
    bool audible = false;
    // 1e-3 is 60 dB below full scale.
    for (float s : samples) audible = audible || std::fabs(s) > 1e-3f;
    if (!audible) {
        error = "espeak-ng said nothing for this text";
        return false;
    }
    return true;
}
