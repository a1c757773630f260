#include "compiler/instrument_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compiler/note_names.h"
#include "compiler/param_names.h"
#include "song/format.h"

namespace {

struct Setting {
    const char* param;
    double value;
    const char* unit;
};

struct LibraryInstrument {
    const char* name;
    Setting settings[32];  // ends at the first null parameter; later settings override earlier ones
};

// What an instrument starts from when it leaves a parameter out: no glide,
// a plain envelope on both filter paths, a saw on every oscillator, a
// low-pass that cannot run away, a sweep on the modulation envelope and a
// vibrato rate, all without effect until a gain or a depth asks for them.
// The oscillator and noise gains stay 0: the instrument names its sources.
const Setting kDefaults[] = {
    {"send.main", 3, ""},         {"glide", 0.49, ""},          {"osc0.shape", 0.49, ""},
    {"osc1.shape", 0.49, ""},     {"osc2.shape", 0.49, ""},     {"env0.attack", 5, "ms"},
    {"env0.decay", 300, "ms"},    {"env0.sustain", 0.6, ""},    {"env0.release", 150, "ms"},
    {"env1.attack", 5, "ms"},     {"env1.decay", 300, "ms"},    {"env1.sustain", 0.6, ""},
    {"env1.release", 150, "ms"},  {"env2.attack", 5, "ms"},     {"env2.decay", 300, "ms"},
    {"env2.release", 150, "ms"},  {"filter0.cutoff", 3000, "Hz"}, {"filter0.resonance", -0.5, ""},
    {"filter0.low-pass", 0.99, ""}, {"filter1.cutoff", 3000, "Hz"}, {"filter1.resonance", -0.5, ""},
    {"lfo.rate", 5, "Hz"},
};

// `basic` is the defaults with one oscillator; the others build on it.
#define BASIC {"osc0.gain", 0.5, ""}

const LibraryInstrument kLibrary[] = {
    {"basic", {BASIC}},
    {"bass",
     {BASIC, {"send.reverb", 0.1, ""}, {"osc0.gain", 0.7, ""}, {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.004, ""},
      {"osc1.shape", 0.25, ""}, {"env0.attack", 2, "ms"}, {"env0.decay", 150, "ms"}, {"env0.sustain", 0.4, ""},
      {"env0.release", 80, "ms"}, {"env2.attack", 1, "ms"}, {"env2.decay", 100, "ms"}, {"env2.release", 50, "ms"},
      {"filter0.cutoff", 300, "Hz"}, {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 24, ""}}},
    {"pluck",
     {BASIC, {"send.reverb", 0.2, ""}, {"send.echo", 0.3, ""}, {"env0.attack", 1, "ms"}, {"env0.decay", 250, "ms"},
      {"env0.sustain", 0, ""}, {"env0.release", 200, "ms"}, {"env2.attack", 1, "ms"}, {"env2.decay", 120, "ms"},
      {"filter0.cutoff", 500, "Hz"}, {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 36, ""}}},
    {"lead",
     {BASIC, {"pan", -0.2, ""}, {"send.chorus", 0.4, ""}, {"send.echo", 0.3, ""}, {"send.reverb", 0.2, ""},
      {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.01, ""}, {"env0.attack", 10, "ms"},
      {"env0.release", 300, "ms"}, {"filter0.cutoff", 2000, "Hz"}, {"lfo-pitch-depth", 0.2, ""},
      {"lfo.fade", 1, "s"}}},
    {"pad",
     {BASIC, {"send.chorus", 0.6, ""}, {"send.reverb", 0.4, ""}, {"osc0.gain", 0.35, ""}, {"osc1.gain", 0.35, ""},
      {"osc1.octaves", 0.008, ""}, {"env0.attack", 400, "ms"}, {"env0.decay", 1, "s"},
      {"env0.sustain", 0.8, ""}, {"env0.release", 800, "ms"}, {"filter0.cutoff", 1500, "Hz"}}},
    {"kick",
     {BASIC, {"osc0.gain", 0.9, ""}, {"osc0.shape", 0, ""}, {"osc0.octaves", -2, ""}, {"env-pitch-depth", 24, ""},
      {"env0.attack", 1, "samples"}, {"env0.decay", 200, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 100, "ms"},
      {"env2.attack", 1, "samples"}, {"env2.decay", 40, "ms"}, {"filter0.cutoff", 400, "Hz"}}},
    {"snare",
     {BASIC, {"send.reverb", 0.3, ""}, {"osc0.gain", 0.3, ""}, {"noise", 0.7, ""}, {"env0.attack", 1, "samples"},
      {"env0.decay", 120, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 100, "ms"},
      {"filter0.cutoff", 2500, "Hz"}, {"filter0.low-pass", 0, ""}, {"filter0.band-pass", 0.99, ""}}},
    {"hat",
     {BASIC, {"osc0.gain", 0, ""}, {"noise", 0.6, ""}, {"env0.attack", 1, "samples"}, {"env0.decay", 40, "ms"},
      {"env0.sustain", 0, ""}, {"env0.release", 40, "ms"}, {"filter0.cutoff", 7000, "Hz"},
      {"filter0.low-pass", 0, ""}, {"filter0.high-pass", 0.99, ""}}},
    {"bell",
     {BASIC, {"send.reverb", 0.4, ""}, {"osc0.shape", 0, ""}, {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.49, ""},
      {"osc1.shape", 0, ""}, {"env0.attack", 1, "ms"}, {"env0.decay", 1.5, "s"}, {"env0.sustain", 0, ""},
      {"env0.release", 1, "s"}, {"filter0.cutoff", 6000, "Hz"}}},
};

#undef BASIC

constexpr double kFullScale = 32767, kOutputScale = 2000, kAudibleFrames = 8, kClickSeconds = 0.015;
constexpr int kMainSendLevel = sendLevelSlot(kSendMain);
constexpr int kGlide = 9, kNoise = 10, kFirstOscGain = 11, kEnv0Decay = 21, kEnv0Sustain = 22;
constexpr int kFilterFirst[2] = {32, 40};  // cutoff; +1 resonance, +5..+7 the three outputs

int8_t storedByte(const Setting& s, const int8_t* exponents) {
    int index = findParam(s.param);
    return static_cast<int8_t>(quantizeParam(index, s.value, s.unit, exponents[index]).byte);
}

}  // namespace

void defaultInstrument(const int8_t* exponents, int8_t* bytes) {
    std::memset(bytes, 0, kParamCount);
    for (const Setting& s : kDefaults) bytes[findParam(s.param)] = storedByte(s, exponents);
}

bool libraryInstrument(const std::string& name, const int8_t* exponents, int8_t* bytes) {
    for (const LibraryInstrument& entry : kLibrary) {
        if (name != entry.name) continue;
        defaultInstrument(exponents, bytes);
        for (const Setting& s : entry.settings) {
            if (s.param == nullptr) break;
            bytes[findParam(s.param)] = storedByte(s, exponents);
        }
        return true;
    }
    return false;
}

std::string libraryNames() {
    std::string names;
    for (const LibraryInstrument& entry : kLibrary) names += std::string(names.empty() ? "" : ", ") + entry.name;
    return names;
}

namespace {

std::string who(const InstrumentUse& use) { return "instrument '" + use.name + "': "; }

double storedValue(const int8_t* bytes, const int8_t* exponents, int index) {
    return std::ldexp(static_cast<double>(bytes[index]), exponents[index]);
}

bool hasSource(const int8_t* bytes) {
    bool sounds = bytes[kNoise] != 0;
    for (int j = 0; j < 3; ++j) sounds |= bytes[kFirstOscGain + 3 * j] != 0;
    return sounds;
}

bool filterHeard(const int8_t* bytes, int f) {
    const int first = kFilterFirst[f];
    return bytes[first + 5] != 0 || bytes[first + 6] != 0 || bytes[first + 7] != 0;
}

bool anySend(const int8_t* bytes) {
    for (uint32_t s = 0; s < kSendCount; ++s)
        if (bytes[kMainSendLevel + s] != 0) return true;
    return false;
}

// Why the instrument is silent, read from its stored values; empty when they do not tell.
std::string silenceReason(const int8_t* bytes, bool mainMix) {
    if (!hasSource(bytes))
        return "osc0.gain, osc1.gain, osc2.gain and noise are all 0, so it is silent; write 'osc0.gain 0.5'";
    if (!mainMix) {
        if (anySend(bytes)) return "";
        return "its sends are all 0; a vocoder bus takes its level and effect sends from its tone lane (channel 0 "
               "lane 0 for bus A, lane 1 for B), so the bus is silent; write 'send.main 1', and keep the lane's own "
               "voice out with 'filter0.low-pass 0'";
    }
    if (!filterHeard(bytes, 0) && !filterHeard(bytes, 1))
        return "no filter output is weighted (filter0.low-pass and the others are 0), so it is silent; write "
               "'filter0.low-pass 0.99' and 'filter0.resonance -0.5'";
    if (!anySend(bytes)) return "send.main and every effect send are 0, so it is silent; write 'send.main 1'";
    return "";
}

// A heard filter whose resonance lets it ring without end; empty when there is none.
std::string runawayReason(const int8_t* bytes, const int8_t* exponents) {
    for (int f = 0; f < 2; ++f) {
        const int resonance = kFilterFirst[f] + 1;
        if (!filterHeard(bytes, f) || bytes[resonance] < 0) continue;
        const std::string name = paramName(resonance);
        const std::string value = formatParam(resonance, bytes[resonance], exponents[resonance]);
        return name + " is " + (value.empty() ? "byte " + std::to_string(bytes[resonance]) : value) +
               ", so the filter runs away and clips at full scale; write '" + name + " -0.5'";
    }
    return "";
}

const char kGlideReason[] = "glide is 0, so the pitch never moves and every note plays at A-4; write 'glide 0.49' for no glide";
const char kClickReason[] = "env0.decay and env0.sustain are 0, so a note is only a click; write 'env0.decay 300ms' or 'env0.sustain 0.6'";

bool clickSettings(const int8_t* bytes) { return bytes[kEnv0Decay] == 0 && bytes[kEnv0Sustain] == 0; }

std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2g" : "%.0f", value);
    return text;
}

// "+6.0 dB over full scale"; a runaway filter reaches absurd figures, or
// infinity, so anything past +120 dB is said as that.
std::string decibelsOverFullScale(double peak) {
    constexpr double kLargestSaid = 120;
    const double db = 20 * std::log10(peak / kFullScale);
    if (!(db <= kLargestSaid)) return "more than +120 dB over full scale";
    char text[48];
    std::snprintf(text, sizeof text, "+%.1f dB over full scale", db);
    return text;
}

}  // namespace

void checkInstrument(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents, Diagnostics& diags) {
    const std::string silent = silenceReason(bytes, use.mainMix);
    if (!silent.empty()) {
        reportWarning(diags, use.pos, who(use) + silent);
        if (!hasSource(bytes)) return;
    }
    const std::string runaway = runawayReason(bytes, exponents);
    if (!runaway.empty()) reportWarning(diags, use.pos, who(use) + runaway);
    if (bytes[kGlide] == 0) reportWarning(diags, use.pos, who(use) + kGlideReason);
    if (clickSettings(bytes)) reportWarning(diags, use.pos, who(use) + kClickReason);
}

void checkMeasured(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents, const ProbeRequest& probe,
                   double masterLevel, Diagnostics& diags) {
    const double pan = storedValue(bytes, exponents, 0);
    const double panGain = std::max(std::fabs(1 - pan), std::fabs(1 + pan));
    double allSends = 0;
    for (uint32_t s = 0; s < kSendCount; ++s) allSends += std::fabs(storedValue(bytes, exponents, kMainSendLevel + s));
    const double dryScale =
        std::fabs(storedValue(bytes, exponents, kMainSendLevel)) * panGain * kOutputScale * masterLevel;
    const double heardScale = allSends * panGain * kOutputScale * masterLevel;
    // Notes 0 and 1 are the lowest and highest the song plays it at; 2 and 3 a fifth apart, for the pitch.
    const std::string played = formatNote(use.low) + (use.high != use.low ? " to " + formatNote(use.high) : "");
    double loudest = 0, quietest = -1, shortest = -1;
    int loudestNote = use.low;
    for (int n = 0; n < 2; ++n) {
        const NoteSound& s = probe.sounds[n];
        if (s.peak * dryScale > loudest) loudest = s.peak * dryScale, loudestNote = probe.notes[n];
        quietest = quietest < 0 ? s.peak * heardScale : std::min(quietest, s.peak * heardScale);
        if (s.peak * heardScale >= kAudibleFrames)
            shortest = shortest < 0 ? s.heardSeconds : std::min(shortest, s.heardSeconds);
    }
    if (!hasSource(bytes) || (use.mainMix && quietest < kAudibleFrames) || (!use.mainMix && !anySend(bytes))) {
        std::string reason = silenceReason(bytes, use.mainMix);
        if (reason.empty())
            reason = "it is silent at the notes it plays; check its gains, envelopes and filter cutoffs";
        reportWarning(diags, use.pos,
                      who(use) + "measured silent at " + played + " (peak " + figure(quietest) + " of 32,767): " + reason);
        return;
    }
    const std::string runaway = runawayReason(bytes, exponents);
    if (use.mainMix && !(loudest < kFullScale)) {
        // Far over full scale, what it plays is noise at full scale: a
        // clamped value is the likeliest cause, then a filter that runs away.
        const bool refused = !(loudest <= kRefusedPeak * kFullScale) && !use.allowClipping;
        std::string reason = runaway.empty() ? "it is too loud for the song's master level; lower send.main or its gains"
                                             : runaway;
        if (refused && !use.clamped.empty())
            reason = std::string(paramName(use.clamped.front())) + " was clamped to fit, so the instrument blows up; "
                     "give it a value in its range (see the warning at its line)";
        const std::string message = who(use) + "measured clipping at " + formatNote(loudestNote) + " (peak " +
                                    decibelsOverFullScale(loudest) + " at master level " + figure(masterLevel) + "): " +
                                    reason;
        if (refused)
            reportError(diags, use.pos, message + "; if this is meant, write 'allow clipping' in the instrument");
        else
            reportWarning(diags, use.pos, message);
    }
    if (shortest >= 0 && shortest < kClickSeconds) {
        const std::string reason =
            clickSettings(bytes) ? kClickReason : "a held note dies at once; lengthen env0.decay or raise env0.sustain";
        reportWarning(diags, use.pos,
                      who(use) + "measured a held note lasting " + figure(shortest * 1000) + " ms: " + reason);
    }
    if (!runaway.empty()) return;  // a filter that rings without end sounds its own pitch
    const double low = probe.sounds[2].hertz, high = probe.sounds[3].hertz;
    const int apart = probe.notes[3] - probe.notes[2];
    if (low > 0 && high > 0 && std::fabs(12 * std::log2(high / low)) < apart / 2.0) {
        const std::string reason =
            bytes[kGlide] == 0 ? kGlideReason : "its pitch does not follow the note; check glide, pitch and the filters";
        reportWarning(diags, use.pos,
                      who(use) + "measured a stuck pitch: " + formatNote(probe.notes[2]) + " sounds at " + figure(low) +
                          " Hz and " + formatNote(probe.notes[3]) + " at " + figure(high) + " Hz: " + reason);
    }
}
