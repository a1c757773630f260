/*
 * Turns a named library recipe into an instrument's stored parameter bytes, and checks instruments
 * for being silent, running away, clicking or stuck on one pitch. A recipe is laid over shared
 * defaults, and each setting is quantised through its parameter's exponent into one signed byte.
 * checkInstrument judges the bytes alone, while checkMeasured also reads a probe's peaks, lengths
 * and pitches at the notes the song plays. Both return what to write for a silent instrument, or
 * an empty string, and checkSongHeard takes those strings, one per use, to warn when the whole
 * song is silent.
 */
#include "compiler/instrument_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compiler/note_names.h"
#include "compiler/param_names.h"
#include "song/format.h"

namespace {

// One parameter of a recipe: its name as findParam knows it, and a value read in the given unit
// ("ms", "s", "Hz", "samples" or none) when it is quantised.
struct Setting {
    const char* param;
    double value;
    const char* unit;
};

// A named recipe of settings laid over kDefaults. low and high are note names such as "C-3",
// turned into note numbers by parseNote, and tags group recipes for listing.
struct LibraryInstrument {
    const char* name;
    const char* description;
    const char* tags;
    const char* low;   // the useful range of notes, lowest...
    const char* high;  // ...and highest
    bool pitched;      // sounds at the note it plays
    // Entries after the last written one are zero-initialised, so their param is null and
    // libraryInstrument stops there. A recipe that fills all 32 simply ends with the array.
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
// Drums and effects sound alike on every note: their range is one note.
#define UNPITCHED false

// Searched in order by name, so the first entry with a name is the one used, and libraryNames and
// libraryEntries list recipes in this order. Every recipe opens with BASIC and may then set
// osc0.gain again, as "bass" does with 0.7, which wins because it comes later.
const LibraryInstrument kLibrary[] = {
    {"basic", "one saw through a low-pass filter; every other instrument builds on it", "basic", "C-2", "C-6", true,
     {BASIC}},
    {"bass", "two detuned oscillators, a plucked filter sweep", "bass", "E-1", "E-3", true,
     {BASIC, {"send.reverb", 0.1, ""}, {"osc0.gain", 0.7, ""}, {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.004, ""},
      {"osc1.shape", 0.25, ""}, {"env0.attack", 2, "ms"}, {"env0.decay", 150, "ms"}, {"env0.sustain", 0.4, ""},
      {"env0.release", 80, "ms"}, {"env2.attack", 1, "ms"}, {"env2.decay", 100, "ms"}, {"env2.release", 50, "ms"},
      {"filter0.cutoff", 300, "Hz"}, {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 24, ""}}},
    {"pluck", "a short, bright note whose filter closes", "pluck", "C-3", "C-6", true,
     {BASIC, {"send.reverb", 0.2, ""}, {"send.echo", 0.3, ""}, {"env0.attack", 1, "ms"}, {"env0.decay", 250, "ms"},
      {"env0.sustain", 0, ""}, {"env0.release", 200, "ms"}, {"env2.attack", 1, "ms"}, {"env2.decay", 120, "ms"},
      {"filter0.cutoff", 500, "Hz"}, {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 36, ""}}},
    {"lead", "a saw lead with chorus, echo and a slow vibrato", "lead", "C-3", "C-6", true,
     {BASIC, {"pan", -0.2, ""}, {"send.chorus", 0.4, ""}, {"send.echo", 0.3, ""}, {"send.reverb", 0.2, ""},
      {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.01, ""}, {"env0.attack", 10, "ms"},
      {"env0.release", 300, "ms"}, {"filter0.cutoff", 2000, "Hz"}, {"lfo-pitch-depth", 0.2, ""},
      {"lfo.fade", 1, "s"}}},
    {"pad", "a soft attack and a long release, chorus and reverberation", "pad", "C-2", "C-6", true,
     {BASIC, {"send.chorus", 0.6, ""}, {"send.reverb", 0.4, ""}, {"osc0.gain", 0.35, ""}, {"osc1.gain", 0.35, ""},
      {"osc1.octaves", 0.008, ""}, {"env0.attack", 400, "ms"}, {"env0.decay", 1, "s"},
      {"env0.sustain", 0.8, ""}, {"env0.release", 800, "ms"}, {"filter0.cutoff", 1500, "Hz"}}},
    {"kick", "a falling low sine", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"osc0.gain", 0.9, ""}, {"osc0.shape", 0, ""}, {"osc0.octaves", -2, ""}, {"env-pitch-depth", 24, ""},
      {"env0.attack", 1, "samples"}, {"env0.decay", 200, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 100, "ms"},
      {"env2.attack", 1, "samples"}, {"env2.decay", 40, "ms"}, {"filter0.cutoff", 400, "Hz"}}},
    {"snare", "a tone under a band-passed noise burst", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.3, ""}, {"osc0.gain", 0.3, ""}, {"noise", 0.7, ""}, {"env0.attack", 1, "samples"},
      {"env0.decay", 120, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 100, "ms"},
      {"filter0.cutoff", 2500, "Hz"}, {"filter0.low-pass", 0, ""}, {"filter0.band-pass", 0.99, ""}}},
    {"hat", "a closed hi-hat: a short high noise tick", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"osc0.gain", 0, ""}, {"noise", 0.6, ""}, {"env0.attack", 1, "samples"}, {"env0.decay", 40, "ms"},
      {"env0.sustain", 0, ""}, {"env0.release", 40, "ms"}, {"filter0.cutoff", 7000, "Hz"},
      {"filter0.low-pass", 0, ""}, {"filter0.high-pass", 0.99, ""}}},
    {"bell", "two triangles a tritone apart, a long decay", "keys", "C-3", "C-7", UNPITCHED,
     {BASIC, {"send.reverb", 0.4, ""}, {"osc0.shape", 0, ""}, {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.49, ""},
      {"osc1.shape", 0, ""}, {"env0.attack", 1, "ms"}, {"env0.decay", 1.5, "s"}, {"env0.sustain", 0, ""},
      {"env0.release", 1, "s"}, {"filter0.cutoff", 6000, "Hz"}}},

    // Basses.
    {"sub-bass", "a pure low triangle, felt more than heard", "bass", "C-1", "C-3", true,
     {BASIC, {"osc0.gain", 0.9, ""}, {"osc0.shape", 0, ""}, {"env0.attack", 3, "ms"}, {"env0.sustain", 0.9, ""},
      {"env0.release", 60, "ms"}, {"filter0.cutoff", 400, "Hz"}, {"filter0.key-track", 0.5, ""}}},
    {"saw-bass", "a fat saw bass: three saws a few cents apart, a firm low-pass", "bass", "E-1", "E-3", true,
     {BASIC, {"osc0.gain", 0.5, ""}, {"osc1.gain", 0.5, ""}, {"osc1.octaves", 0.006, ""}, {"osc2.gain", 0.4, ""},
      {"osc2.octaves", -0.006, ""}, {"env0.attack", 2, "ms"}, {"env0.decay", 400, "ms"}, {"env0.sustain", 0.7, ""},
      {"env0.release", 60, "ms"}, {"filter0.cutoff", 700, "Hz"}, {"filter0.key-track", 0.5, ""}}},
    {"acid-bass", "a squelchy resonant low-pass swept by every note", "bass", "E-1", "C-3", true,
     {BASIC, {"send.echo", 0.2, ""}, {"osc0.gain", 0.6, ""}, {"env0.attack", 1, "ms"}, {"env0.decay", 250, "ms"},
      {"env0.sustain", 0.5, ""}, {"env0.release", 40, "ms"}, {"env2.attack", 1, "ms"}, {"env2.decay", 180, "ms"},
      {"filter0.cutoff", 250, "Hz"}, {"filter0.resonance", -0.2, ""}, {"filter0.key-track", 0.5, ""},
      {"filter0.env-depth", 40, ""}}},
    {"pluck-bass", "a short round bass note with a quick filter blip", "bass", "C-1", "C-3", true,
     {BASIC, {"osc0.gain", 0.7, ""}, {"osc0.shape", 0.3, ""}, {"osc1.gain", 0.4, ""}, {"osc1.shape", 0, ""},
      {"env0.attack", 1, "ms"}, {"env0.decay", 300, "ms"}, {"env0.sustain", 0.1, ""}, {"env0.release", 60, "ms"},
      {"env2.attack", 1, "ms"}, {"env2.decay", 60, "ms"}, {"filter0.cutoff", 250, "Hz"},
      {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 30, ""}}},

    // Leads.
    {"saw-lead", "a bright, wide saw lead with a touch of glide", "lead", "C-3", "C-6", true,
     {BASIC, {"send.chorus", 0.3, ""}, {"send.echo", 0.25, ""}, {"send.reverb", 0.15, ""}, {"glide", 0.2, ""},
      {"osc0.gain", 0.45, ""}, {"osc1.gain", 0.45, ""}, {"osc1.octaves", -0.008, ""}, {"env0.attack", 5, "ms"},
      {"env0.sustain", 0.8, ""}, {"env0.release", 200, "ms"}, {"filter0.cutoff", 4000, "Hz"},
      {"lfo-pitch-depth", 0.15, ""}, {"lfo.fade", 500, "ms"}}},
    {"square-lead", "a hollow lead: triangles through a band-pass, square-like", "lead", "C-3", "C-6", true,
     {BASIC, {"send.echo", 0.3, ""}, {"send.reverb", 0.15, ""}, {"osc0.gain", 0.6, ""}, {"osc0.shape", 0.1, ""},
      {"osc1.gain", 0.4, ""}, {"osc1.shape", 0.1, ""}, {"osc1.octaves", 0.003, ""}, {"env0.attack", 5, "ms"},
      {"env0.sustain", 0.8, ""}, {"env0.release", 150, "ms"}, {"filter0.cutoff", 0, ""},
      {"filter0.key-track", 1, ""}, {"filter0.low-pass", 0.6, ""}, {"filter0.band-pass", 0.6, ""}}},
    {"sync-lead", "a tearing lead: a resonant filter swept from high to low on each note, sync-like", "lead", "C-3",
     "C-6", true,
     {BASIC, {"send.echo", 0.3, ""}, {"send.reverb", 0.15, ""}, {"osc0.gain", 0.15, ""}, {"osc0.octaves", 1, ""},
      {"osc1.gain", 0.6, ""}, {"env0.attack", 2, "ms"}, {"env0.sustain", 0.7, ""}, {"env0.release", 150, "ms"},
      {"env2.attack", 1, "ms"}, {"env2.decay", 400, "ms"}, {"filter0.cutoff", 12, ""}, {"filter0.key-track", 1, ""},
      {"filter0.resonance", -0.2, ""}, {"filter0.env-depth", 30, ""}}},
    {"soft-lead", "a gentle triangle lead with slow vibrato, for melodies", "lead", "C-3", "C-6", true,
     {BASIC, {"send.reverb", 0.3, ""}, {"send.echo", 0.2, ""}, {"osc0.gain", 0.8, ""}, {"osc0.shape", 0, ""},
      {"env0.attack", 40, "ms"}, {"env0.sustain", 0.8, ""}, {"env0.release", 300, "ms"},
      {"filter0.cutoff", 2000, "Hz"}, {"lfo-pitch-depth", 0.25, ""}, {"lfo.fade", 600, "ms"}}},

    // Pads.
    {"warm-pad", "a dark, slow pad of three detuned saws", "pad", "C-2", "C-5", true,
     {BASIC, {"send.chorus", 0.5, ""}, {"send.reverb", 0.45, ""}, {"osc0.gain", 0.3, ""}, {"osc1.gain", 0.3, ""},
      {"osc1.octaves", 0.01, ""}, {"osc2.gain", 0.3, ""}, {"osc2.octaves", -0.01, ""}, {"env0.attack", 800, "ms"},
      {"env0.decay", 2, "s"}, {"env0.sustain", 0.9, ""}, {"env0.release", 1.2, "s"}, {"filter0.cutoff", 800, "Hz"},
      {"filter0.key-track", 0.5, ""}}},
    {"glass-pad", "a clear, airy pad of triangles on the note and an octave up", "pad", "C-3", "C-6", true,
     {BASIC, {"send.chorus", 0.6, ""}, {"send.reverb", 0.5, ""}, {"osc0.gain", 0.2, ""}, {"osc0.shape", 0, ""},
      {"osc0.octaves", 1, ""}, {"osc1.gain", 0.4, ""}, {"osc1.shape", 0, ""}, {"osc2.gain", 0.3, ""},
      {"osc2.shape", 0.1, ""}, {"osc2.octaves", 0.003, ""}, {"env0.attack", 300, "ms"}, {"env0.sustain", 0.8, ""},
      {"env0.release", 1, "s"}, {"filter0.cutoff", 6000, "Hz"}}},
    {"string-pad", "a string-section-like swell: saws with vibrato and a rising filter", "pad", "C-2", "C-6", true,
     {BASIC, {"send.chorus", 0.7, ""}, {"send.reverb", 0.4, ""}, {"osc0.gain", 0.35, ""}, {"osc1.gain", 0.35, ""},
      {"osc1.octaves", 0.005, ""}, {"env0.attack", 250, "ms"}, {"env0.sustain", 0.85, ""},
      {"env0.release", 500, "ms"}, {"env2.attack", 600, "ms"}, {"env2.decay", 2, "s"}, {"env2.sustain", 0.5, ""},
      {"filter0.cutoff", 1200, "Hz"}, {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 12, ""},
      {"lfo-pitch-depth", 0.12, ""}, {"lfo.fade", 800, "ms"}}},
    {"choir-pad", "a vowel-like pad: a saw through two band-pass formants", "pad", "C-3", "C-5", true,
     {BASIC, {"send.chorus", 0.6, ""}, {"send.reverb", 0.5, ""}, {"osc0.gain", 0.5, ""}, {"osc1.gain", 0.4, ""},
      {"osc1.octaves", 0.006, ""}, {"env0.attack", 300, "ms"}, {"env0.sustain", 0.9, ""}, {"env0.release", 700, "ms"},
      {"env1.attack", 300, "ms"}, {"env1.sustain", 0.9, ""}, {"env1.release", 700, "ms"},
      {"filter0.cutoff", 700, "Hz"}, {"filter0.resonance", -0.3, ""}, {"filter0.low-pass", 0, ""},
      {"filter0.band-pass", 0.99, ""}, {"filter1.cutoff", 1150, "Hz"}, {"filter1.resonance", -0.3, ""},
      {"filter1.band-pass", 0.7, ""}, {"lfo-pitch-depth", 0.1, ""}, {"lfo.fade", 1, "s"}}},

    // Keys.
    {"e-piano", "an electric-piano-like tine: a triangle with a bright overtone on its attack", "keys", "C-2", "C-6",
     true,
     {BASIC, {"send.chorus", 0.3, ""}, {"send.reverb", 0.25, ""}, {"osc0.gain", 0.12, ""}, {"osc0.shape", 0, ""},
      {"osc0.octaves", 2, ""}, {"osc1.gain", 0.7, ""}, {"osc1.shape", 0, ""}, {"env0.attack", 1, "ms"},
      {"env0.decay", 1.2, "s"}, {"env0.sustain", 0.2, ""}, {"env0.release", 300, "ms"}, {"env2.attack", 1, "ms"},
      {"env2.decay", 150, "ms"}, {"filter0.cutoff", 1500, "Hz"}, {"filter0.key-track", 0.5, ""},
      {"filter0.env-depth", 20, ""}}},
    {"organ", "an organ-like steady tone: near-sines on the note and an octave above", "keys", "C-2", "C-6", true,
     {BASIC, {"send.chorus", 0.4, ""}, {"send.reverb", 0.2, ""}, {"osc0.gain", 0.3, ""}, {"osc0.shape", 0.05, ""},
      {"osc0.octaves", 1, ""}, {"osc1.gain", 0.5, ""}, {"osc1.shape", 0.05, ""}, {"osc2.gain", 0.3, ""},
      {"osc2.shape", 0.05, ""}, {"osc2.octaves", 0.002, ""}, {"env0.attack", 8, "ms"}, {"env0.sustain", 0.95, ""},
      {"env0.release", 60, "ms"}, {"filter0.cutoff", 5000, "Hz"}}},
    {"mallet", "a marimba-like knock: a short triangle with a quick decay", "keys", "C-3", "C-6", true,
     {BASIC, {"send.reverb", 0.3, ""}, {"osc0.gain", 0.9, ""}, {"osc0.shape", 0, ""}, {"env0.attack", 1, "ms"},
      {"env0.decay", 400, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 250, "ms"},
      {"filter0.cutoff", 3000, "Hz"}}},

    // Plucks and arpeggios.
    {"arp", "a tight, bright blip for fast arpeggios, echoed", "pluck", "C-3", "C-6", true,
     {BASIC, {"send.echo", 0.35, ""}, {"send.reverb", 0.15, ""}, {"osc0.gain", 0.5, ""}, {"osc1.gain", 0.3, ""},
      {"osc1.octaves", 0.007, ""}, {"env0.attack", 1, "ms"}, {"env0.decay", 120, "ms"}, {"env0.sustain", 0.1, ""},
      {"env0.release", 80, "ms"}, {"env2.attack", 1, "ms"}, {"env2.decay", 80, "ms"}, {"filter0.cutoff", 800, "Hz"},
      {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 30, ""}}},

    // Brass and wind.
    {"brass", "a brass-like swell: saws whose filter opens with the attack", "brass", "C-2", "C-5", true,
     {BASIC, {"send.reverb", 0.25, ""}, {"send.chorus", 0.2, ""}, {"osc0.gain", 0.45, ""}, {"osc1.gain", 0.45, ""},
      {"osc1.octaves", 0.004, ""}, {"env0.attack", 40, "ms"}, {"env0.sustain", 0.8, ""}, {"env0.release", 150, "ms"},
      {"env2.attack", 80, "ms"}, {"env2.decay", 400, "ms"}, {"env2.sustain", 0.4, ""}, {"filter0.cutoff", 400, "Hz"},
      {"filter0.key-track", 0.5, ""}, {"filter0.env-depth", 24, ""}}},
    {"flute", "a flute-like breathy triangle with a little noise and vibrato", "wind", "C-4", "C-7", true,
     {BASIC, {"send.reverb", 0.35, ""}, {"osc0.gain", 0.8, ""}, {"osc0.shape", 0, ""}, {"noise", 0.05, ""},
      {"env0.attack", 60, "ms"}, {"env0.sustain", 0.85, ""}, {"env0.release", 150, "ms"},
      {"filter0.cutoff", 0, ""}, {"filter0.key-track", 1, ""}, {"lfo-pitch-depth", 0.15, ""},
      {"lfo.fade", 400, "ms"}}},

    // Drums.
    {"clap", "a hand-clap-like burst of band-passed noise", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.35, ""}, {"osc0.gain", 0, ""}, {"noise", 0.8, ""}, {"env0.attack", 1, "samples"},
      {"env0.decay", 180, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 120, "ms"},
      {"filter0.cutoff", 1200, "Hz"}, {"filter0.resonance", -0.3, ""}, {"filter0.low-pass", 0, ""},
      {"filter0.band-pass", 0.99, ""}}},
    {"open-hat", "an open hi-hat: high noise that rings on", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.2, ""}, {"osc0.gain", 0, ""}, {"noise", 0.5, ""}, {"env0.attack", 1, "samples"},
      {"env0.decay", 400, "ms"}, {"env0.sustain", 0, ""}, {"env0.release", 250, "ms"},
      {"filter0.cutoff", 8000, "Hz"}, {"filter0.low-pass", 0, ""}, {"filter0.high-pass", 0.99, ""}}},
    {"tom", "a tom: a falling triangle, tuned by the note", "drum", "C-2", "C-4", UNPITCHED,
     {BASIC, {"send.reverb", 0.3, ""}, {"osc0.gain", 0.9, ""}, {"osc0.shape", 0, ""}, {"osc0.octaves", -1, ""},
      {"env-pitch-depth", 7, ""}, {"env0.attack", 1, "samples"}, {"env0.decay", 350, "ms"}, {"env0.sustain", 0, ""},
      {"env0.release", 200, "ms"}, {"env2.attack", 1, "samples"}, {"env2.decay", 120, "ms"},
      {"filter0.cutoff", 1500, "Hz"}}},
    {"rim", "a rim shot: a very short high knock", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.2, ""}, {"osc0.gain", 0.6, ""}, {"osc0.shape", 0, ""}, {"osc0.octaves", 1, ""},
      {"noise", 0.3, ""}, {"env0.attack", 1, "samples"}, {"env0.decay", 30, "ms"}, {"env0.sustain", 0, ""},
      {"env0.release", 30, "ms"}, {"filter0.cutoff", 1800, "Hz"}, {"filter0.low-pass", 0, ""},
      {"filter0.band-pass", 0.99, ""}}},
    {"cymbal", "a crash-like cymbal: bright noise with a long decay", "drum", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.4, ""}, {"osc0.gain", 0, ""}, {"noise", 0.5, ""}, {"env0.attack", 1, "samples"},
      {"env0.decay", 1.5, "s"}, {"env0.sustain", 0, ""}, {"env0.release", 1, "s"}, {"filter0.cutoff", 5000, "Hz"},
      {"filter0.low-pass", 0, ""}, {"filter0.high-pass", 0.7, ""}, {"filter0.band-pass", 0.4, ""}}},

    // Effects.
    {"riser", "a rising tone and opening filter over two seconds, for build-ups", "effect", "C-3", "C-3",
     UNPITCHED,
     {BASIC, {"send.reverb", 0.4, ""}, {"send.echo", 0.2, ""}, {"osc0.gain", 0.35, ""}, {"osc1.gain", 0.35, ""},
      {"osc1.octaves", 0.01, ""}, {"noise", 0.1, ""}, {"env-pitch-depth", 12, ""}, {"env0.attack", 1, "s"},
      {"env0.sustain", 0.9, ""}, {"env0.release", 300, "ms"}, {"env2.attack", 2, "s"}, {"env2.decay", 10, "s"},
      {"env2.sustain", 0.99, ""}, {"filter0.cutoff", 400, "Hz"}, {"filter0.env-depth", 36, ""}}},
    {"sweep", "noise through a resonant band-pass that the LFO sweeps", "effect", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.4, ""}, {"send.chorus", 0.3, ""}, {"osc0.gain", 0, ""}, {"noise", 0.8, ""},
      {"env0.attack", 200, "ms"}, {"env0.sustain", 0.9, ""}, {"env0.release", 600, "ms"},
      {"filter0.cutoff", 1500, "Hz"}, {"filter0.resonance", -0.25, ""}, {"filter0.low-pass", 0, ""},
      {"filter0.band-pass", 0.99, ""}, {"filter0.lfo-depth", 24, ""}, {"lfo.rate", 0.5, "Hz"}}},
    {"noise-wash", "a soft bed of dark noise that swells and fades", "effect", "C-3", "C-3", UNPITCHED,
     {BASIC, {"send.reverb", 0.5, ""}, {"osc0.gain", 0, ""}, {"noise", 0.6, ""}, {"env0.attack", 1, "s"},
      {"env0.sustain", 0.8, ""}, {"env0.release", 1.5, "s"}, {"filter0.cutoff", 1000, "Hz"}}},

    // For the vocoders.
    {"carrier", "a vocoder carrier: bright detuned saws and a little noise, steady", "vocoder", "C-2", "C-5", true,
     {BASIC, {"osc0.gain", 0.4, ""}, {"osc1.gain", 0.4, ""}, {"osc1.octaves", 0.005, ""}, {"osc2.gain", 0.3, ""},
      {"osc2.octaves", -0.005, ""}, {"noise", 0.1, ""}, {"env0.attack", 5, "ms"}, {"env0.sustain", 0.95, ""},
      {"env0.release", 100, "ms"}, {"filter0.cutoff", 9000, "Hz"}}},
};

#undef UNPITCHED
#undef BASIC

// Peaks are judged against the 16-bit full scale of 32767. kOutputScale is multiplied with the
// pan, send and master levels to scale a probe's peak. A scaled peak below kAudibleFrames counts
// as silent, and a held note shorter than 15 ms counts as a click.
constexpr double kFullScale = 32767, kOutputScale = 2000, kAudibleFrames = 8, kClickSeconds = 0.015;
// The main send's level slot; the other sends follow it in consecutive slots, as anySend reads
// them.
constexpr int kMainSendLevel = sendLevelSlot(kSendMain);
// Slots read straight from the bytes. The three oscillator gains sit at kFirstOscGain, +3 and +6.
constexpr int kGlide = 9, kNoise = 10, kFirstOscGain = 11, kEnv0Decay = 21, kEnv0Sustain = 22;
constexpr int kFilterFirst[2] = {32, 40};  // cutoff; +1 resonance, +5..+7 the three outputs

// The byte a setting is stored as, taken from quantizeParam with the parameter's own exponent;
// nothing else quantizeParam returns is kept.
int8_t storedByte(const Setting& s, const int8_t* exponents) {
    int index = findParam(s.param);
    return static_cast<int8_t>(quantizeParam(index, s.value, s.unit, exponents[index]).byte);
}

}  // namespace

// Every parameter the defaults leave out is byte 0, including the oscillator and noise gains, so
// the defaults alone make no sound. `bytes` must hold kParamCount values, and `exponents` needs
// one value per parameter.
void defaultInstrument(const int8_t* exponents, int8_t* bytes) {
    std::memset(bytes, 0, kParamCount);
    for (const Setting& s : kDefaults) bytes[findParam(s.param)] = storedByte(s, exponents);
}

// An unknown name returns false and leaves `bytes` as they were. On a match the defaults are
// written first, so a recipe lists only what differs, and its settings are applied in order so a
// later one overrides an earlier one.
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
    // Gives "basic, bass, pluck, ...": the separator goes before every name except the first.
    for (const LibraryInstrument& entry : kLibrary) names += std::string(names.empty() ? "" : ", ") + entry.name;
    return names;
}

std::vector<LibraryEntry> libraryEntries() {
    std::vector<LibraryEntry> entries;
    // One entry per recipe, in library order, with its useful range turned from note names into
    // note numbers.
    for (const LibraryInstrument& e : kLibrary)
        entries.push_back({e.name, e.description, e.tags, static_cast<int>(parseNote(e.low)),
                           static_cast<int>(parseNote(e.high)), e.pitched});
    return entries;
}

namespace {

std::string who(const InstrumentUse& use) { return "instrument '" + use.name + "': "; }

// A stored byte scaled by two to the power of its exponent. For example, byte 64 with exponent -7
// gives 64 × 2⁻⁷ = 0.5.
double storedValue(const int8_t* bytes, const int8_t* exponents, int index) {
    return std::ldexp(static_cast<double>(bytes[index]), exponents[index]);
}

// True when the noise byte or any of the three oscillator gains, every third slot from
// kFirstOscGain, is non-zero.
bool hasSource(const int8_t* bytes) {
    bool sounds = bytes[kNoise] != 0;
    for (int j = 0; j < 3; ++j) sounds |= bytes[kFirstOscGain + 3 * j] != 0;
    return sounds;
}

// Whether filter f reaches the voice: true when any of its three output weights, at
// kFilterFirst[f] + 5 to + 7, is non-zero.
bool filterHeard(const int8_t* bytes, int f) {
    const int first = kFilterFirst[f];
    return bytes[first + 5] != 0 || bytes[first + 6] != 0 || bytes[first + 7] != 0;
}

// Any non-zero level among the kSendCount consecutive send slots means the voice is heard
// somewhere.
bool anySend(const int8_t* bytes) {
    for (uint32_t s = 0; s < kSendCount; ++s)
        if (bytes[kMainSendLevel + s] != 0) return true;
    return false;
}

// Why the instrument is silent and what to write, read from its stored values;
// an empty cause when they do not tell.
struct Silence {
    // An empty cause means the stored values give no reason. said() joins cause and advice for a
    // warning, while the advice alone is what checkSongHeard shows.
    std::string cause, fix;
    std::string said() const { return cause + "; " + fix; }
};

// Checks run from the source outward, and only the first cause found is given. A lane outside the
// main mix is judged by its sends alone, with no filter check, because the advice for it keeps the
// lane's own voice out with filter0.low-pass 0.
Silence silenceReason(const int8_t* bytes, bool mainMix) {
    if (!hasSource(bytes))
        return {"osc0.gain, osc1.gain, osc2.gain and noise are all 0, so it is silent", "write 'osc0.gain 0.5'"};
    if (!mainMix) {
        if (anySend(bytes)) return {};
        return {"its sends are all 0; a vocoder bus takes its level and effect sends from its tone lane (channel 0 "
                "lane 0 for bus A, lane 1 for B), so the bus is silent",
                "write 'send.main 1', and keep the lane's own voice out with 'filter0.low-pass 0'"};
    }
    if (!filterHeard(bytes, 0) && !filterHeard(bytes, 1))
        return {"no filter output is weighted (filter0.low-pass and the others are 0), so it is silent",
                "write 'filter0.low-pass 0.99' and 'filter0.resonance -0.5'"};
    // Reached only with a source and a heard filter, so all-zero sends are the last cause the
    // stored values can show.
    if (!anySend(bytes)) return {"send.main and every effect send are 0, so it is silent", "write 'send.main 1'"};
    return {};
}

// A heard filter whose resonance lets it ring without end; empty when there is none.
std::string runawayReason(const int8_t* bytes, const int8_t* exponents) {
    // A resonance byte of 0 or above counts as running away, but only on a filter whose output is
    // heard. Only the first such filter is reported.
    for (int f = 0; f < 2; ++f) {
        const int resonance = kFilterFirst[f] + 1;
        if (!filterHeard(bytes, f) || bytes[resonance] < 0) continue;
        const std::string name = paramName(resonance);
        const std::string value = formatParam(resonance, bytes[resonance], exponents[resonance]);
        // When formatParam gives no text, the raw byte is shown instead.
        return name + " is " + (value.empty() ? "byte " + std::to_string(bytes[resonance]) : value) +
               ", so the filter runs away and clips at full scale; write '" + name + " -0.5'";
    }
    return "";
}

const char kGlideReason[] = "glide is 0, so the pitch never moves and every note plays at A-4; write 'glide 0.49' for no glide";
const char kClickReason[] = "env0.decay and env0.sustain are 0, so a note is only a click; write 'env0.decay 300ms' or 'env0.sustain 0.6'";

// Tested on the stored bytes, so a value small enough to quantise to 0 counts as 0 too.
bool clickSettings(const int8_t* bytes) { return bytes[kEnv0Decay] == 0 && bytes[kEnv0Sustain] == 0; }

// Two significant figures below 10 and whole numbers from 10 up. For example, 0.00421 gives
// "0.0042", 3.14159 gives "3.1" and 1234.6 gives "1235".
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
    // Written as !(db <= 120) so that a NaN or infinite peak takes this branch too. A peak of
    // 65534 gives 20·log10(2) ≈ 6.0, shown as "+6.0 dB over full scale".
    if (!(db <= kLargestSaid)) return "more than +120 dB over full scale";
    char text[48];
    std::snprintf(text, sizeof text, "+%.1f dB over full scale", db);
    return text;
}

}  // namespace

// An instrument with no source at all gets only the silence warning and returns at once. Otherwise
// the running-away, zero-glide and click checks each warn as well. The returned advice is empty
// unless the instrument is silent, which is what checkSongHeard relies on.
std::string checkInstrument(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents,
                            Diagnostics& diags) {
    const Silence silent = silenceReason(bytes, use.mainMix);
    if (!silent.cause.empty()) {
        reportWarning(diags, use.pos, who(use) + silent.said());
        if (!hasSource(bytes)) return silent.fix;
    }
    const std::string runaway = runawayReason(bytes, exponents);
    if (!runaway.empty()) reportWarning(diags, use.pos, who(use) + runaway);
    if (bytes[kGlide] == 0) reportWarning(diags, use.pos, who(use) + kGlideReason);
    if (clickSettings(bytes)) reportWarning(diags, use.pos, who(use) + kClickReason);
    return silent.fix;
}

std::string checkMeasured(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents,
                          const ProbeRequest& probe, double masterLevel, Diagnostics& diags) {
    // Slot 0 is read as the pan, and the louder side gets max(|1 - pan|, |1 + pan|). So pan -0.2
    // scales by 1.2, and a centred pan scales by 1.
    const double pan = storedValue(bytes, exponents, 0);
    const double panGain = std::max(std::fabs(1 - pan), std::fabs(1 + pan));
    double allSends = 0;
    for (uint32_t s = 0; s < kSendCount; ++s) allSends += std::fabs(storedValue(bytes, exponents, kMainSendLevel + s));
    // dryScale turns a probe's peak into what the main send alone plays, for the clipping check.
    // heardScale sums the magnitudes of every send, for the check of whether it is heard at all.
    const double dryScale =
        std::fabs(storedValue(bytes, exponents, kMainSendLevel)) * panGain * kOutputScale * masterLevel;
    const double heardScale = allSends * panGain * kOutputScale * masterLevel;
    // Notes 0 and 1 are the lowest and highest the song plays it at; 2 and 3 a fifth apart, for the pitch.
    const std::string played = formatNote(use.low) + (use.high != use.low ? " to " + formatNote(use.high) : "");
    // quietest and shortest start at -1 for not yet set, and the first probe always sets quietest.
    // loudestNote stays at the lowest played note when no dry peak is above 0.
    double loudest = 0, quietest = -1, shortest = -1;
    int loudestNote = use.low;
    // Only the first two probes, the lowest and highest notes the song plays, are measured for
    // level and length. A note's length counts only when its scaled peak is audible; for example,
    // a peak of 0.01 at heardScale 1000 gives 10, just over kAudibleFrames.
    for (int n = 0; n < 2; ++n) {
        const NoteSound& s = probe.sounds[n];
        if (s.peak * dryScale > loudest) loudest = s.peak * dryScale, loudestNote = probe.notes[n];
        quietest = quietest < 0 ? s.peak * heardScale : std::min(quietest, s.peak * heardScale);
        if (s.peak * heardScale >= kAudibleFrames)
            shortest = shortest < 0 ? s.heardSeconds : std::min(shortest, s.heardSeconds);
    }
    // Silent when there is no source, when a main-mix instrument's quieter note stays below
    // kAudibleFrames, or when an instrument off the main mix has no send. The stored values then
    // give the cause, or a general one is used. The advice is returned so checkSongHeard can name
    // it.
    if (!hasSource(bytes) || (use.mainMix && quietest < kAudibleFrames) || (!use.mainMix && !anySend(bytes))) {
        Silence reason = silenceReason(bytes, use.mainMix);
        if (reason.cause.empty())
            reason = {"it is silent at the notes it plays", "check its gains, envelopes and filter cutoffs"};
        reportWarning(diags, use.pos,
                      who(use) + "measured silent at " + played + " (peak " + figure(quietest) + " of 32,767): " +
                          reason.said());
        return reason.fix;
    }
    const std::string runaway = runawayReason(bytes, exponents);
    // !(loudest < kFullScale) catches a NaN peak too. Beyond kRefusedPeak times full scale, or
    // NaN, the sound counts as noise, which is an error unless the instrument allows clipping;
    // below that it is only a warning.
    if (use.mainMix && !(loudest < kFullScale)) {
        // Far over full scale, what it plays is noise at full scale: a
        // clamped value is the likeliest cause, then a filter that runs away.
        const bool noise = !(loudest <= kRefusedPeak * kFullScale);
        const bool refused = noise && !use.allowClipping;
        // The cause given, from lowest to highest precedence: too loud, a running-away filter, and
        // for noise, the first parameter that was clamped to fit.
        std::string reason = runaway.empty() ? "it is too loud for the song's master level; lower send.main or its gains"
                                             : runaway;
        if (noise && !use.clamped.empty())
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
    // shortest stays -1 when neither note was heard. A held note under 15 ms is reported as a
    // click, naming the settings when both stored bytes are 0.
    if (shortest >= 0 && shortest < kClickSeconds) {
        const std::string reason =
            clickSettings(bytes) ? kClickReason : "a held note dies at once; lengthen env0.decay or raise env0.sustain";
        reportWarning(diags, use.pos,
                      who(use) + "measured a held note lasting " + figure(shortest * 1000) + " ms: " + reason);
    }
    if (!runaway.empty()) return "";  // a filter that rings without end sounds its own pitch
    const double low = probe.sounds[2].hertz, high = probe.sounds[3].hertz;
    const int apart = probe.notes[3] - probe.notes[2];
    // Probes 2 and 3 are `apart` semitones from each other, and a measured interval under half of
    // that is a stuck pitch. For a fifth of 7 semitones, 440 Hz and 445 Hz differ by
    // 12·log2(445/440) ≈ 0.2 semitones, which is under 3.5, so a warning is given. A frequency of
    // 0 or less skips the check.
    if (low > 0 && high > 0 && std::fabs(12 * std::log2(high / low)) < apart / 2.0) {
        const std::string reason =
            bytes[kGlide] == 0 ? kGlideReason : "its pitch does not follow the note; check glide, pitch and the filters";
        reportWarning(diags, use.pos,
                      who(use) + "measured a stuck pitch: " + formatNote(probe.notes[2]) + " sounds at " + figure(low) +
                          " Hz and " + formatNote(probe.notes[3]) + " at " + figure(high) + " Hz: " + reason);
    }
    // Only a silent instrument returns advice; clipping, click and pitch warnings all return an
    // empty string.
    return "";
}

void checkSongHeard(const std::vector<InstrumentUse>& uses, const std::vector<std::string>& fixes,
                    const SourcePos& pos, Diagnostics& diags) {
    // fixes needs one entry per use, in the same order. An empty entry marks an instrument that is
    // heard, so no uses, or any one heard instrument, means no warning.
    if (uses.empty() || std::any_of(fixes.begin(), fixes.end(), [](const std::string& f) { return f.empty(); }))
        return;
    // Instruments that need the same fix are named together: "a and b: write 'send.main 1'".
    std::vector<std::pair<std::string, std::vector<std::string>>> byFix;
    // Groups keep the order in which each piece of advice first appears, and names within a group
    // keep the order of the uses.
    for (size_t i = 0; i < uses.size(); ++i) {
        auto same = std::find_if(byFix.begin(), byFix.end(), [&](const auto& f) { return f.first == fixes[i]; });
        // insert at the end returns the new group, so `same` points at a group either way.
        if (same == byFix.end()) same = byFix.insert(byFix.end(), {fixes[i], {}});
        same->second.push_back("'" + uses[i].name + "'");
    }
    std::string said;
    for (const auto& [fix, names] : byFix) {
        std::string who;
        // Names join as "'a'", "'a' and 'b'" or "'a', 'b' and 'c'"; the local `who` hides the
        // function of that name here.
        for (size_t n = 0; n < names.size(); ++n)
            who += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + names[n];
        said += (said.empty() ? "" : "; ") + who + ": " + fix;
    }
    // Each group reads as its names, a colon and its advice, and groups are joined by "; ".
    reportWarning(diags, pos, "every instrument the song plays is silent, so the whole song is silent (" + said + ")");
}
