#pragma once
// How an instrument sounds, measured by rendering it. The language does not
// render; a tool that links the engine hands the compiler a probe, and the
// compiler turns what it measures into warnings that name the parameter and
// the fix.
#include <cstdint>
#include <functional>
#include <vector>

constexpr int kProbeNotes = 4;
constexpr double kProbeSeconds = 0.5;

// What one held note gave: its voice (the lane's output before pan and sends).
struct NoteSound {
    double peak = 0;          // largest magnitude of the voice
    double heardSeconds = 0;  // how long it stays within 40 dB of that peak
    // The pitch it repeats at; 0 when none was found. A silent voice (a vocoder's
    // tone lane) is measured on its first filter's low-pass, the tone the vocoder takes.
    double hertz = 0;
};

// One instrument on four notes, each held from the start of the render.
struct ProbeRequest {
    const int8_t* preset = nullptr;  // the 51 stored bytes
    int notes[kProbeNotes] = {};
    int velocity = 127;
    NoteSound sounds[kProbeNotes];  // filled by the probe
};

// Renders every request for kProbeSeconds and fills in its sounds.
using InstrumentProbe = std::function<void(const int8_t* exponents, std::vector<ProbeRequest>& requests)>;
