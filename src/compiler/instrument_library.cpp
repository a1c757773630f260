#include "compiler/instrument_library.h"

#include <cstring>

#include "compiler/param_names.h"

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

// `basic` is the safe starting point the others build on: one saw through a
// low-pass filter that cannot run away, no glide, a plain envelope.
#define BASIC                                                                                                  \
    {"send.main", 3, ""}, {"glide", 0.49, ""}, {"osc0.gain", 0.5, ""}, {"osc0.shape", 0.49, ""},           \
        {"env0.attack", 5, "ms"}, {"env0.decay", 300, "ms"}, {"env0.sustain", 0.6, ""},                    \
        {"env0.release", 150, "ms"}, {"filter0.cutoff", 3000, "Hz"}, {"filter0.resonance", -0.5, ""},     \
        {"filter0.low-pass", 0.99, ""}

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
      {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.01, ""}, {"osc1.shape", 0.49, ""}, {"env0.attack", 10, "ms"},
      {"env0.release", 300, "ms"}, {"filter0.cutoff", 2000, "Hz"}, {"lfo-pitch-depth", 0.2, ""},
      {"lfo.rate", 5, "Hz"}, {"lfo.fade", 1, "s"}}},
    {"pad",
     {BASIC, {"send.chorus", 0.6, ""}, {"send.reverb", 0.4, ""}, {"osc0.gain", 0.35, ""}, {"osc1.gain", 0.35, ""},
      {"osc1.octaves", 0.008, ""}, {"osc1.shape", 0.49, ""}, {"env0.attack", 400, "ms"}, {"env0.decay", 1, "s"},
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

constexpr int kSendMain = 1, kGlide = 9, kNoise = 10, kFirstOscGain = 11, kEnv0Decay = 21, kEnv0Sustain = 22;
constexpr int kFilterFirst[2] = {32, 40};  // cutoff; +1 resonance, +5..+7 the three outputs

int8_t storedByte(const Setting& s, const int8_t* exponents) {
    int index = findParam(s.param);
    return static_cast<int8_t>(quantizeParam(index, s.value, s.unit, exponents[index]).byte);
}

}  // namespace

bool libraryInstrument(const std::string& name, const int8_t* exponents, int8_t* bytes) {
    for (const LibraryInstrument& entry : kLibrary) {
        if (name != entry.name) continue;
        std::memset(bytes, 0, kParamCount);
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

void checkInstrument(const std::string& name, const int8_t* bytes, bool mainMix, const SourcePos& pos,
                     Diagnostics& diags) {
    const std::string who = "instrument '" + name + "': ";
    bool sounds = bytes[kNoise] != 0;
    for (int j = 0; j < 3; ++j) sounds |= bytes[kFirstOscGain + 3 * j] != 0;
    if (!sounds) {
        reportWarning(diags, pos, who + "osc0.gain, osc1.gain, osc2.gain and noise are all 0, so it is silent; write 'osc0.gain 0.5'");
        return;
    }
    bool anyFilter = false;
    for (int f = 0; f < 2; ++f) {
        const int first = kFilterFirst[f];
        if (bytes[first + 5] == 0 && bytes[first + 6] == 0 && bytes[first + 7] == 0) continue;
        anyFilter = true;
        if (bytes[first + 1] == 0)
            reportWarning(diags, pos, who + paramName(first + 1) +
                                          " is 0, so the filter runs away and clips at full scale; write '" +
                                          paramName(first + 1) + " -0.5'");
    }
    if (!anyFilter && mainMix)
        reportWarning(diags, pos, who + "no filter output is weighted (filter0.low-pass and the others are 0), so it "
                                        "is silent; write 'filter0.low-pass 0.99' and 'filter0.resonance -0.5'");
    if (mainMix && bytes[kSendMain] == 0 && bytes[kSendMain + 1] == 0 && bytes[kSendMain + 2] == 0 && bytes[kSendMain + 3] == 0 &&
        bytes[kSendMain + 4] == 0)
        reportWarning(diags, pos, who + "send.main and every effect send are 0, so it is silent; write 'send.main 1'");
    if (bytes[kGlide] == 0)
        reportWarning(diags, pos, who + "glide is 0, so the pitch never moves and every note plays at A-4; write "
                                        "'glide 0.49' for no glide");
    if (bytes[kEnv0Decay] == 0 && bytes[kEnv0Sustain] == 0)
        reportWarning(diags, pos, who + "env0.decay and env0.sustain are 0, so a note is only a click; write "
                                        "'env0.decay 300ms' or 'env0.sustain 0.6'");
}
