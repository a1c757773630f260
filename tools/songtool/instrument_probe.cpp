#include "instrument_probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "synth/flush_to_zero.h"
#include "synth/synth.h"

namespace {

constexpr double kRate = 44100;
constexpr size_t kSamples = static_cast<size_t>(kRate * kProbeSeconds);
// The pitch is read from the middle of the note, past attacks and glides,
// at lags from 2.2 kHz down to 31.5 Hz.
constexpr size_t kPitchFrom = 8192, kWindow = 2048, kMinLag = 20, kMaxLag = 1400;
constexpr double kPeriodicity = 0.2;  // the largest normalised difference still called a period

// How far the window differs from itself `lag` samples later.
double difference(const float* x, size_t lag) {
    double d = 0;
    for (size_t j = 0; j < kWindow; ++j) {
        const double e = static_cast<double>(x[j]) - x[j + lag];
        d += e * e;
    }
    return d;
}

// The lag at which the signal first repeats itself (the cumulative mean
// normalised difference dips below kPeriodicity), refined to its local
// minimum; 0 when it never does.
double measureHertz(const std::vector<float>& v) {
    const float* x = v.data() + kPitchFrom;
    double sum = 0, best = 0;
    size_t found = 0;
    for (size_t lag = 1; lag <= kMaxLag; ++lag) {
        const double d = difference(x, lag);
        sum += d;
        const double normalised = sum > 0 ? d * static_cast<double>(lag) / sum : 1;
        if (found != 0) {
            if (normalised >= best) break;
            best = normalised, found = lag;
        } else if (lag >= kMinLag && normalised < kPeriodicity) {
            best = normalised, found = lag;
        }
    }
    if (found == 0 || found == kMaxLag) return found != 0 ? kRate / static_cast<double>(found) : 0;
    // The parabola through the minimum and its neighbours places it between whole lags.
    const double before = difference(x, found - 1), at = difference(x, found), after = difference(x, found + 1);
    const double bend = before - 2 * at + after;
    const double shift = bend > 0 ? (before - after) / (2 * bend) : 0;
    return kRate / (static_cast<double>(found) + shift);
}

NoteSound measure(const std::vector<float>& v, const std::vector<float>& tone) {
    NoteSound s;
    for (float x : v) s.peak = std::max(s.peak, std::fabs(static_cast<double>(x)));
    if (s.peak > 0) {
        const double floor = s.peak / 100;  // 40 dB under the peak
        size_t first = v.size(), last = 0;
        for (size_t i = 0; i < v.size(); ++i)
            if (std::fabs(static_cast<double>(v[i])) >= floor) first = std::min(first, i), last = i;
        s.heardSeconds = static_cast<double>(last + 1 - first) / kRate;
    }
    s.hertz = measureHertz(s.peak > 0 ? v : tone);
    return s;
}

}  // namespace

void probeInstruments(const int8_t* exponents, std::vector<ProbeRequest>& requests) {
    enableFlushToZero();
    // Up to six instruments at once, one to a channel, each note on a lane.
    for (size_t first = 0; first < requests.size(); first += kChannelCount) {
        const size_t count = std::min<size_t>(kChannelCount, requests.size() - first);
        auto synth = std::make_unique<Synth>();
        int8_t rows[kPresetCount * kPresetParams] = {};
        for (size_t i = 0; i < count; ++i) std::memcpy(rows + kPresetParams * i, requests[first + i].preset, kPresetParams);
        synth->paramExponents = exponents;
        expandPresets(synth->presets, exponents, rows);
        synth->noise.state = 1;
        for (size_t i = 0; i < count; ++i) {
            for (uint32_t lane = 0; lane < kLanesPerChannel; ++lane) {
                loadPreset(synth->channels[i], lane, static_cast<uint32_t>(i), synth->presets);
                noteOn(synth->channels[i], lane, static_cast<uint32_t>(requests[first + i].notes[lane]),
                       static_cast<uint32_t>(requests[first + i].velocity));
            }
        }
        std::vector<float> voices[kChannelCount][kLanesPerChannel], tones[kChannelCount][kLanesPerChannel];
        for (size_t i = 0; i < count; ++i)
            for (uint32_t lane = 0; lane < kLanesPerChannel; ++lane) {
                voices[i][lane].reserve(kSamples);
                tones[i][lane].reserve(kSamples);
            }
        for (size_t t = 0; t < kSamples; ++t) {
            renderChannels(*synth);
            for (size_t i = 0; i < count; ++i) {
                // The voice as the channel stage forms it before pan and sends.
                const ChannelRecord& c = synth->channels[i];
                const Quad voice = (c.filters[0].output * c.envelopes[0].level + c.filters[1].output * c.envelopes[1].level) *
                                   c.velocityGain;
                for (uint32_t lane = 0; lane < kLanesPerChannel; ++lane) {
                    voices[i][lane].push_back(voice[lane]);
                    tones[i][lane].push_back(c.filters[0].resonator.real2[lane]);
                }
            }
        }
        for (size_t i = 0; i < count; ++i)
            for (int lane = 0; lane < kProbeNotes; ++lane) requests[first + i].sounds[lane] = measure(voices[i][lane], tones[i][lane]);
    }
}

void RememberingProbe::operator()(const int8_t* exponents, std::vector<ProbeRequest>& requests) {
    // What a request's sounds depend on: the exponents its preset is scaled
    // by, the preset, the notes and the velocity.
    const auto keyOf = [&](const ProbeRequest& r) {
        std::string key(reinterpret_cast<const char*>(exponents), kPresetParams);
        key.append(reinterpret_cast<const char*>(r.preset), kPresetParams);
        key.append(reinterpret_cast<const char*>(r.notes), sizeof r.notes);
        key.append(reinterpret_cast<const char*>(&r.velocity), sizeof r.velocity);
        return key;
    };
    std::vector<ProbeRequest> unknown;
    for (const ProbeRequest& r : requests) {
        if (!known_.contains(keyOf(r))) unknown.push_back(r);
    }
    probeInstruments(exponents, unknown);
    for (const ProbeRequest& r : unknown) std::copy(r.sounds, r.sounds + kProbeNotes, known_[keyOf(r)].begin());
    for (ProbeRequest& r : requests) {
        const std::array<NoteSound, kProbeNotes>& sounds = known_[keyOf(r)];
        std::copy(sounds.begin(), sounds.end(), r.sounds);
    }
}
