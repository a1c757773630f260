/*
 * Names the preset parameters by byte index and converts values between each one's natural unit
 * and a signed byte holding value ÷ 2^exponent. quantizeParam parses a written value into that
 * byte; formatParam prints a byte and keeps the text only when quantizeParam turns it back into
 * the same byte.
 */
#include "compiler/param_names.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "song/format.h"

namespace {

// Indexed by preset byte: isTime and paramUnit pick out units by these positions, so a reordering
// must change them too.
constexpr const char* kNames[kParamCount] = {
    "pan", "send.main", "send.chorus", "send.reverb", "send.echo", "send.chorus-echo",
    "pitch", "env-pitch-depth", "lfo-pitch-depth", "glide", "noise",
    "osc0.gain", "osc0.octaves", "osc0.shape",
    "osc1.gain", "osc1.octaves", "osc1.shape",
    "osc2.gain", "osc2.octaves", "osc2.shape",
    "env0.attack", "env0.decay", "env0.sustain", "env0.release",
    "env1.attack", "env1.decay", "env1.sustain", "env1.release",
    "env2.attack", "env2.decay", "env2.sustain", "env2.release",
    "filter0.cutoff", "filter0.resonance", "filter0.key-track", "filter0.env-depth",
    "filter0.lfo-depth", "filter0.high-pass", "filter0.low-pass", "filter0.band-pass",
    "filter1.cutoff", "filter1.resonance", "filter1.key-track", "filter1.env-depth",
    "filter1.lfo-depth", "filter1.high-pass", "filter1.low-pass", "filter1.band-pass",
    "lfo.rate", "lfo.fade", "lfo.shape"};

// A string comparison usable at compile time, for the checks below.
constexpr bool sameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// The names of the send levels follow the order of the sends (a new send
// needs its name in the table, and here).
static_assert(kParamCount == kPresetParams && kSendCount == 5);
static_assert(sameName(kNames[sendLevelSlot(kSendMain)], "send.main") &&
              sameName(kNames[sendLevelSlot(kSendChorus)], "send.chorus") &&
              sameName(kNames[sendLevelSlot(kSendReverb)], "send.reverb") &&
              sameName(kNames[sendLevelSlot(kSendEcho)], "send.echo") &&
              sameName(kNames[sendLevelSlot(kSendChorusEcho)], "send.chorus-echo"));

// The sample rate in double: the conversions below are worked out in double.
constexpr double kRate = kSampleRate;

bool isTime(int index) {
    // The envelope attacks, decays and releases (20 to 31, skipping each sustain such as 22) and
    // lfo.fade (49) are times.
    return (index >= 20 && index <= 31 && (index - 20) % 4 != 2) || index == 49;
}

}  // namespace

const char* paramName(int index) { return kNames[index]; }

ParamUnit paramUnit(int index) {
    if (isTime(index)) return ParamUnit::Time;
    if (index == 32 || index == 40) return ParamUnit::Cutoff;
    if (index == 48) return ParamUnit::LfoRate;
    return ParamUnit::Plain;
}

int findParam(const std::string& name) {
    // Exact, case-sensitive match against the table.
    for (int i = 0; i < kParamCount; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

const char* paramUnitHelp(int index) {
    switch (paramUnit(index)) {
        case ParamUnit::Time: return "a time with the unit s, ms or samples";
        case ParamUnit::Cutoff: return "semitones from 440 Hz, or a frequency with the unit Hz";
        case ParamUnit::LfoRate: return "cycles per sample, or a frequency with the unit Hz";
        case ParamUnit::Plain: break;
    }
    return "a plain number";
}

Quantized quantizeParam(int index, double value, const std::string& unit, int exponent) {
    Quantized q;
    double v = value;  // the value b x 2^exponent that the byte should hold
    ParamUnit kind = paramUnit(index);
    if (kind == ParamUnit::Time) {
        double samples;
        if (unit == "s") samples = value * kRate;
        else if (unit == "ms") samples = value * kRate / 1000.0;
        else if (unit == "samples") samples = value;
        else {
            q.problem = "needs a time with the unit s, ms or samples";
            return q;
        }
        if (!(samples > 0)) {
            q.problem = "a time must be greater than 0";
            return q;
        }
        // The span in samples becomes the rate exponent: 441 samples give v = -log2(441) ≈ -8.78,
        // which under exponent -3 becomes -70.28 and the byte -70.
        v = -std::log2(samples);  // a level moves by 2^v per sample
    } else if (unit == "Hz" && kind == ParamUnit::Cutoff) {
        if (!(value > 0)) {
            q.problem = "a frequency must be greater than 0";
            return q;
        }
        // 880 Hz is 12 semitones above 440 Hz.
        v = 12.0 * std::log2(value / 440.0);
    } else if (unit == "Hz" && kind == ParamUnit::LfoRate) {
        // Hz over the sample rate is cycles per sample, the unit the byte holds.
        v = value / kRate;
    } else if (!unit.empty()) {
        // Any unit the branches above did not take, such as "ms" on a cutoff or "Hz" on pan, is
        // refused.
        q.problem = "does not take the unit '" + unit + "' (it takes " + paramUnitHelp(index) + ")";
        return q;
    }
    // Divides by 2^exponent; a NaN written without a unit, or as LFO Hz, stops at the check below.
    double exact = std::ldexp(v, -exponent);
    if (std::isnan(exact)) {
        q.problem = "has no stored value";
        return q;
    }
    double rounded = std::nearbyint(exact);
    // Out-of-range values, infinities included, clamp to the nearer end and are flagged, but still
    // give a byte.
    if (rounded < -128 || rounded > 127) {
        q.fits = false;
        rounded = rounded < -128 ? -128 : 127;
    }
    q.byte = static_cast<int>(rounded);
    return q;
}

std::string formatParam(int index, int byte, int exponent) {
    double v = std::ldexp(static_cast<double>(byte), exponent);
    char text[64];
    const char* unit = "";
    switch (paramUnit(index)) {
        case ParamUnit::Time: {
            // Inverse of quantizeParam: the byte gives v and the span is 2^-v samples, shown in
            // seconds from one second up, milliseconds from one millisecond, else samples.
            double samples = std::exp2(-v);
            if (samples >= kRate) {
                std::snprintf(text, sizeof text, "%.6g", samples / kRate);
                unit = "s";
            } else if (samples >= kRate / 1000) {
                std::snprintf(text, sizeof text, "%.6g", samples * 1000 / kRate);
                unit = "ms";
            } else {
                std::snprintf(text, sizeof text, "%.6g", samples);
                unit = "samples";
            }
            break;
        }
        case ParamUnit::LfoRate:
            std::snprintf(text, sizeof text, "%.6g", v * kRate);
            unit = "Hz";
            break;
        // Cutoffs fall here too and print as semitones with no unit, which quantizeParam reads as
        // is.
        default:
            std::snprintf(text, sizeof text, "%.9g", v);
            break;
    }
    std::string out = std::string(text) + unit;
    // Reads the text back with its unit; any problem, clamp or different byte gives "" instead of
    // a wrong value.
    Quantized back = quantizeParam(index, std::strtod(text, nullptr), unit, exponent);
    if (!back.problem.empty() || !back.fits || back.byte != byte) return "";
    return out;
}
