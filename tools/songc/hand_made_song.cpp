#include "hand_made_song.h"

#include <array>

namespace {

// Note-track time: 16 ticks a beat (120 beats a minute), 64 ticks a bar.
constexpr uint32_t kBeat = 16;
constexpr uint32_t kBar = 4 * kBeat;

// Preset numbers; 0 and 14 are the two presets every song shares.
constexpr uint32_t kVoicePreset = 0;  // heard only through the vocoder
constexpr uint32_t kLeadPreset = 2;
constexpr uint32_t kBassPreset = 3;
constexpr uint32_t kNoisePreset = 14;

// Live parameter 1 is send level 0, the main mix; on channel 5, lane 3 it is
// also the master level (value x 2^-4).
constexpr uint32_t kMainSend = 1;

// Two saws a hair apart, one subtracted from the other: a pulse whose width
// drifts slowly. A fast envelope sweeps the low-pass down for the pluck.
const std::vector<int8_t> kLead = {
    -16, 16,  4,   40,  4,   0,     // pan a little right; sends: main, chorus, reverb, echo, chorus-echo
    0,   0,   1,   127, 0,          // pitch offset, envelope depth, vibrato, glide, noise
    100, 0,   127,                  // oscillator 0: gain, octaves, rising saw
    -100, 1,  127,                  // oscillator 1: negated, detuned up a little
    0,   0,   0,                    // oscillator 2 unused
    -8,  -48, 20,  -44,             // envelope 0: attack, decay, sustain, release
    -8,  -48, 20,  -44,             // envelope 1 (its filter path is silent)
    -8,  -52, 0,   -44,             // envelope 2: the cutoff sweep
    12,  -40, 64,  36,  0,  0, 100, 0,  // filter 0: cutoff, q, key tracking, sweep depth, LFO depth, HP, LP, BP
    0,   -32, 0,   0,   0,  0, 0,   0,  // filter 1: silent
    25,  -60, 0};                   // LFO: 4.2 Hz, fades in over about 0.7 s, triangle

// A triangle with a saw an octave up, through a low-pass that opens at each note.
const std::vector<int8_t> kBass = {
    0,   16,  0,   10,  0,   0,
    0,   0,   0,   127, 0,
    127, 0,   0,                    // oscillator 0: triangle
    64,  0,   127,                  // oscillator 1: saw at the same pitch
    0,   0,   0,
    -8,  -56, 64,  -48,
    -8,  -56, 64,  -48,
    -8,  -52, 0,   -48,
    -12, -48, 64,  24,  0,  0, 127, 0,
    0,   -32, 0,   0,   0,  0, 0,   0,
    0,   0,   0};

// One step of a line: a note sounding for `on` ticks, then `off` ticks of
// silence. Note 0 is a rest of `on + off` ticks.
struct Step {
    uint32_t note;
    uint32_t on;
    uint32_t off;
};

// A pattern playing the steps one after another. Each event's delay is the
// time to the next one, so the notes are laid on a time line first.
PatternWriter line(uint8_t noteBase, uint8_t noteWidth, uint32_t velocity, const std::vector<Step>& steps) {
    struct Event {
        uint32_t time;
        uint32_t note;  // 0 for a note-off
    };
    std::vector<Event> events;
    uint32_t time = 0;
    for (const Step& s : steps) {
        if (s.note != 0) {
            events.push_back({time, s.note});
            events.push_back({time + s.on, 0});
        }
        time += s.on + s.off;
    }
    // A line that opens with a rest starts with a release: the lane is quiet.
    if (events.empty() || events.front().time != 0) events.insert(events.begin(), {0, 0});
    PatternWriter p(noteBase, noteWidth, static_cast<uint8_t>(velocity), 0);
    for (size_t i = 0; i < events.size(); ++i) {
        const uint32_t delay = (i + 1 < events.size() ? events[i + 1].time : time) - events[i].time;
        if (events[i].note != 0) {
            p.noteOn(events[i].note, velocity, delay);
        } else {
            p.noteOff(delay);
        }
    }
    return p;
}

// Loads a preset at time 0 and goes straight on to the lane's first pattern.
PatternWriter setUp(uint32_t preset) {
    PatternWriter p(0, 0, 0, 0);
    p.loadPreset(preset, 0);
    return p;
}

// The vocoder's vowels: a gain step (0 to 15) per band, low bands first.
// Band 0 also opens the tone gate from step 5 on: every vowel but the
// hiss is voiced.
using Vowel = std::array<uint32_t, 16>;
const Vowel kAh = {9, 11, 12, 13, 12, 10, 8, 9, 10, 8, 6, 5, 4, 3, 2, 1};
const Vowel kEe = {8, 10, 6, 4, 3, 4, 6, 9, 11, 12, 10, 8, 6, 4, 3, 2};
const Vowel kOo = {10, 12, 11, 8, 5, 3, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0};
const Vowel kSh = {0, 0, 0, 0, 1, 2, 3, 5, 8, 10, 12, 13, 12, 11, 9, 7};

void addKeyframes(SongBuilder& song) {
    // Rows 0 to 599 (bus A) and 600 to 899 (bus B) walk through the vowels,
    // one every 60 rows, each glided into from the one before.
    const Vowel* const sequence[] = {&kOo, &kAh, &kEe, &kAh, &kSh, &kOo, &kEe, &kAh,
                                     &kOo, &kSh, &kEe, &kAh, &kOo, &kAh, &kEe, &kOo};
    std::vector<std::vector<SongBuilder::Keyframe>> columns(16);
    for (uint32_t band = 0; band < 16; ++band) {
        columns[band].push_back({0, 0});
        for (uint32_t i = 0; i < 16; ++i) columns[band].push_back({30 + 60 * i, (*sequence[i])[band]});
        columns[band].push_back({1878, 0});
        // Lower bands sit lower in the curve, as speech does.
        song.setColumn(band, 41.5f + 0.4f * static_cast<float>(band), 4.5f + 0.07f * static_cast<float>(band));
    }
    song.setKeyframes(columns);
}

}  // namespace

SongBuilder handMadeSong() {
    SongBuilder song;
    song.setPreset(kLeadPreset, kLead);
    song.setPreset(kBassPreset, kBass);

    // Bass, channel 2 lane 0: A minor, F, C, G, one chord a bar, in eighths.
    auto bassBar = [&](uint32_t root) {
        std::vector<Step> steps;
        for (int i = 0; i < 8; ++i) steps.push_back({root + (i % 4 == 3 ? 12u : 0u), 6, 2});
        return song.addPattern(line(28, 5, 112, steps));
    };
    const uint16_t bassA = bassBar(33), bassF = bassBar(29), bassC = bassBar(36), bassG = bassBar(31);
    song.setSequence(2, 0, {song.addPattern(setUp(kBassPreset)), bassA, bassF, bassC, bassG, bassA, bassF, bassC,
                            bassG, song.addPattern(line(28, 5, 112, {{33, kBar, kBeat}}))});

    // Lead, channel 1 lane 0: rests for two bars, plays three two-bar
    // phrases and ends on the tonic with the bass.
    const uint16_t leadRest = song.addPattern(line(64, 5, 100, {{0, 2 * kBar, 0}}));
    const uint16_t phrase1 = song.addPattern(line(64, 5, 100, {{76, 4, 4}, {72, 4, 4}, {69, 4, 4}, {72, 4, 4},
                                                               {76, 8, 8}, {79, 12, 4},
                                                               {77, 4, 4}, {76, 4, 4}, {72, 8, 8}, {74, 30, 2}}));
    const uint16_t phrase2 = song.addPattern(line(64, 5, 100, {{72, 4, 4}, {76, 4, 4}, {79, 4, 4}, {81, 4, 4},
                                                               {79, 8, 8}, {76, 12, 4},
                                                               {74, 4, 4}, {72, 4, 4}, {71, 8, 8}, {69, 30, 2}}));
    const uint16_t tonic = song.addPattern(line(64, 5, 100, {{69, kBar - kBeat, kBeat}}));
    song.setSequence(1, 0, {song.addPattern(setUp(kLeadPreset)), leadRest, phrase1, phrase2, phrase1, tonic});

    // Noise hat, channel 3 lane 0: short bursts on the off-beats from bar 3 on.
    std::vector<Step> hat;
    for (int i = 0; i < 4; ++i) hat.insert(hat.end(), {{0, 8, 0}, {60, 1, 7}});
    const uint16_t hatBar = song.addPattern(line(60, 0, 70, hat));
    song.setSequence(3, 0, {song.addPattern(setUp(kNoisePreset)), leadRest, hatBar, hatBar, hatBar, hatBar,
                            hatBar, hatBar});

    // The vocoder's tone, channel 0 lanes 0 and 1: held chord tones. Lane 0
    // feeds bus A, lane 1 bus B.
    const uint16_t voiceSetUp = song.addPattern(setUp(kVoicePreset));
    auto held = [&](std::initializer_list<uint32_t> notes) {
        std::vector<Step> steps;
        for (uint32_t n : notes) steps.push_back({n, kBar - 2, 2});
        return song.addPattern(line(40, 5, 120, steps));
    };
    const uint16_t rootsA = held({57, 53, 60, 55}), fifthsB = held({64, 60, 67, 62});
    song.setSequence(0, 0, {voiceSetUp, rootsA, rootsA});
    song.setSequence(0, 1, {voiceSetUp, fifthsB, fifthsB});

    // Master level, channel 5 lane 3: 2.0 from the start, faded over the last bar.
    PatternWriter master(0, 0, 0, 0);
    master.setParam(kMainSend, 32, 8 * kBar);
    for (int level : {24, 16, 10, 6, 3}) master.setParam(kMainSend, level, kBeat / 2);
    master.setParam(kMainSend, 2, kBar);
    song.setSequence(5, 3, {song.addPattern(master)});

    // Automation, 40 ticks a second: bus A speaks from 1 s to about 13.5 s,
    // bus B answers from 5 s to 12.5 s; both end on a hold of 100 ticks.
    song.setSegments(0, {0x8000 | 40, 500, 0, 0x8000 | 100});
    song.setSegments(1, {0x8000 | 200, 300, 600, 0x8000 | 100});
    addKeyframes(song);

    song.setMessage("a hand-made song\nthe real one is on its way");
    // Glyphs: H, I, a space, O, H.
    constexpr uint32_t kLeftSide = 0x1F << 6, kRightSide = 0x1F << 11, kMiddleBar = 1u << 19;
    constexpr uint32_t kTopCap = 1u << 0, kBottomCap = 1u << 5;
    song.setGlyph(1, kLeftSide | kRightSide | kMiddleBar);
    song.setGlyph(2, kLeftSide);
    song.setGlyph(3, 0);
    song.setGlyph(4, kTopCap | kBottomCap | kLeftSide | kRightSide);
    song.setGlyphCodes({1, 2, 3, 4, 1});
    return song;
}
