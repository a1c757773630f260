// The instrument through the test host: found in the build's bundle with the
// controls the code declares, at pitch at 44,100 and 48,000 Hz, the same
// bytes on every run and nothing allocated in run(), exactly the engine's
// bytes for a note a song plays and for a take imported by songtool's
// importer, the loaded song kept in the saved state, a broken song file
// refused while the song playing goes on, and the controls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/compile_file.h"
#include "compiler/decompile/decompiler.h"
#include "compiler/import/midi_import.h"
#include "engine/render_song.h"
#include "lv2_host.h"
#include "plugin/controls.h"
#include "song/song_image.h"

namespace {

struct Take {
    std::vector<float> left, right;
};

Take play(Lv2Host& host, uint32_t frames, const std::vector<MidiEvent>& events) {
    Take take;
    host.play(frames, events, take.left, take.right);
    return take;
}

MidiEvent noteOn(uint32_t frame, int channel, int key, int velocity = 100) {
    return {frame, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)}};
}
MidiEvent noteOff(uint32_t frame, int channel, int key) {
    return {frame, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}};
}
MidiEvent program(uint32_t frame, int channel, int number) {
    return {frame, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(number)}};
}

// The strongest frequency from 50 Hz to 4 kHz, to 1 Hz (Goertzel at every hertz).
double strongestFrequency(const std::vector<float>& x, size_t from, size_t count, double rate) {
    double best = 0, bestPower = -1;
    for (int f = 50; f <= 4000; ++f) {
        const double w = 2 * M_PI * f / rate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < from + count; ++i) {
            const double s = x[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > bestPower) bestPower = power, best = f;
    }
    return best;
}

// 440 Hz, an octave of it or a harmonic, within 1 %.
bool soundsA(double f) {
    for (double k : {0.25, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0})
        if (std::fabs(f / (440.0 * k) - 1.0) < 0.01) return true;
    return false;
}

double peak(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

std::string scratch(const std::string& name) {
    return testing::TempDir() + "plugin_" + std::to_string(getpid()) + "_" + name;
}

// A-4 on MIDI channel 1 as the plugin starts: the built-in song's instrument
// 0 is a vocoder carrier, so channel 1 plays the first instrument heard on
// its own (2, the bass).
const std::vector<MidiEvent> kFirstNote = {noteOn(1000, 0, 69), noteOff(30000, 0, 69)};
// A-4 on MIDI channel 1, given instrument 13 (the flute) by a program change.
const std::vector<MidiEvent> kPhrase = {program(0, 0, 13), noteOn(1000, 0, 69), noteOff(30000, 0, 69)};

}  // namespace

TEST(Plugin, TheBundleDeclaresTheControlsTheCodeHas) {
    Lv2Host host(44100);
    ASSERT_NE(host.plugin(), nullptr) << "urn:songplayer:instrument is not in " LV2_BUNDLE;
    ASSERT_TRUE(host.instantiated());
    const LilvPlugin* plugin = host.plugin();
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 4 + kControlCount);
    for (uint32_t c = 0; c < kControlCount; ++c) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, 4 + c);
        SCOPED_TRACE(kControls[c].symbol);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), kControls[c].symbol);
        LilvNode *def, *min, *max;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        EXPECT_EQ(lilv_node_as_float(def), kControls[c].defaultValue);
        EXPECT_EQ(lilv_node_as_float(min), kControls[c].min);
        EXPECT_EQ(lilv_node_as_float(max), kControls[c].max);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
    }
}

TEST(Plugin, ANoteSoundsAtPitchTheSameOnEveryRunWithNothingAllocatedInRun) {
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        Lv2Host first(rate), second(rate);
        ASSERT_TRUE(first.instantiated() && second.instantiated());
        const long before = allocationsInRun();
        const Take a = play(first, 44100, kFirstNote);
        EXPECT_EQ(allocationsInRun(), before);
        const Take b = play(second, 44100, kFirstNote);
        EXPECT_TRUE(a.left == b.left && a.right == b.right);
        EXPECT_GT(peak(a.left), 0.01);
        EXPECT_PRED1(soundsA, strongestFrequency(a.left, 4000, 16384, rate));
        if (rate == 44100.0) EXPECT_EQ(first.latency(), 0.0f);
        else EXPECT_GT(first.latency(), 0.0f);
    }
}

namespace {

// The song's render: its first `frames` frames.
std::vector<uint32_t> renderSource(const std::string& source, uint32_t frames) {
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    const SourceLoader loader = [&](const std::string&, std::string& text) { return text = source, true; };
    if (!compileSongFile("song.txt", loader, tables, image, diags)) {
        ADD_FAILURE() << source << (diags.list.empty() ? "" : formatDiagnostic(diags.list[0]));
        return {};
    }
    std::vector<uint32_t> song;
    renderSong(tables.view(), [&](const uint32_t* f, uint32_t n) {
        song.insert(song.end(), f, f + n);
        return song.size() < frames;
    });
    song.resize(frames);
    return song;
}

// The plugin's floats as the engine's frames.
std::vector<uint32_t> asFrames(const Take& take) {
    std::vector<uint32_t> frames;
    for (size_t i = 0; i < take.left.size(); ++i) {
        const auto left = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(take.left[i] * 32768.0f)));
        const auto right = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(take.right[i] * 32768.0f)));
        frames.push_back(left | static_cast<uint32_t>(right) << 16);
    }
    return frames;
}

}  // namespace

TEST(Plugin, ANoteOnANoteTickIsExactlyTheEnginesNoteInASong) {
    // Channel 5 plays instrument 4 (the lead) on lane 2, the voice map's first, at tick 4.
    Lv2Host host(44100);
    ASSERT_TRUE(host.instantiated());
    const uint32_t frames = 90000;
    const std::vector<uint32_t> played =
        asFrames(play(host, frames, {noteOn(4 * kNoteTick, 4, 69, 100), noteOff(40 * kNoteTick, 4, 69)}));
    const std::vector<uint32_t> song = renderSource(instrumentSource(embeddedSong(), 1u << 4) +
                                                        "pattern wait\n  step 4\n  off\nend\n"
                                                        "pattern p\n  step 4\n  load inst4 A-4 100 ~9\n  off ~8\nend\n"
                                                        "track 0 2 wait p\nmaster\n  at 0 level 2\nend\n",
                                                    frames);
    ASSERT_EQ(song.size(), played.size());
    size_t differ = 0;
    for (size_t i = 0; i < frames; ++i) differ += played[i] != song[i];
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(std::count_if(song.begin(), song.end(), [](uint32_t f) { return f != 0; }), 40000);
}

TEST(Plugin, WhatIsPlayedIsWhatItsImportedMidiFilePlays) {
    // A take on the sixteenth grid at 120 beats a minute (a step is 4 note ticks): chords, a
    // repeated key and five instruments, channel 1's without a program change. The same events go to the plugin and, as a Standard MIDI File, through
    // songtool's importer into a song: both must give the same bytes.
    struct Note {
        int start, end, channel, key, velocity;  // in steps
    };
    const Note notes[] = {{1, 5, 4, 60, 100}, {1, 5, 4, 64, 90},  {1, 5, 4, 67, 80},   {2, 10, 2, 45, 110},
                          {3, 9, 11, 55, 70}, {4, 6, 4, 72, 100}, {6, 8, 4, 64, 100},  {6, 11, 13, 76, 60},
                          {2, 7, 0, 57, 90},  {8, 10, 0, 57, 70}};
    struct Event {
        int step;
        bool on;
        int channel, key, velocity;
    };
    std::vector<Event> events;
    for (const Note& n : notes) {
        events.push_back({n.start, true, n.channel, n.key, n.velocity});
        events.push_back({n.end, false, n.channel, n.key, 0});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.step, a.on, a.channel, a.key) < std::tie(b.step, b.on, b.channel, b.key);
    });
    constexpr uint32_t kStepFrames = 4 * kNoteTick;
    std::vector<MidiEvent> live;
    std::string track = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 500,000 us a quarter note
    int at = 0;
    for (const Event& e : events) {
        live.push_back(e.on ? noteOn(e.step * kStepFrames, e.channel, e.key, e.velocity)
                            : noteOff(e.step * kStepFrames, e.channel, e.key));
        const int delta = (e.step - at) * 24;  // 96 ticks a quarter note
        at = e.step;
        if (delta >= 128) track += static_cast<char>(0x80 | delta >> 7);
        track += static_cast<char>(delta & 0x7F);
        track += static_cast<char>((e.on ? 0x90 : 0x80) | e.channel);
        track += static_cast<char>(e.key);
        track += static_cast<char>(e.velocity);
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    const size_t n = track.size();
    const std::string file = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" +
                             std::string{0, 0, static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + track;
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(readMidi(reinterpret_cast<const uint8_t*>(file.data()), file.size(), midi, error)) << error;
    ImportReport report;
    const SongView builtIn = embeddedSong();
    const std::string source = importMidi(midi, "take.mid", {&builtIn}, report);
    EXPECT_TRUE(report.warnings.empty()) << source;
    EXPECT_NE(source.find("load inst2 A-3 90"), std::string::npos) << source;

    const uint32_t frames = 12 * kStepFrames;
    Lv2Host host(44100);
    ASSERT_TRUE(host.instantiated());
    const std::vector<uint32_t> played = asFrames(play(host, frames, live));
    const std::vector<uint32_t> song = renderSource(source, frames);
    ASSERT_EQ(song.size(), played.size());
    size_t differ = 0;
    for (size_t i = 0; i < song.size(); ++i) differ += song[i] != played[i];
    EXPECT_EQ(differ, 0u) << source;
    EXPECT_GT(std::count_if(song.begin(), song.end(), [](uint32_t f) { return f != 0; }), 40000);
}

TEST(Plugin, ALoadedSongIsKeptInTheStateAndPlaysAfterItsFileIsGone) {
    // Instrument 0 of this song is a pluck, so channel 1 plays it without a program change.
    const std::string path = scratch("pluck.txt");
    std::ofstream(path) << "instrument keys 0 like library:pluck\nend\n";
    const std::vector<MidiEvent> phrase = {noteOn(500, 0, 69), noteOff(20000, 0, 69)};
    Lv2Host host(44100);
    ASSERT_TRUE(host.instantiated());
    const Take builtIn = play(host, 30000, phrase);
    const long beforeLoad = allocationsInRun();
    host.loadSong(path);
    EXPECT_EQ(allocationsInRun(), beforeLoad);  // the song is built on the worker thread
    EXPECT_EQ(host.log(), "");
    const long before = allocationsInRun();
    const Take loaded = play(host, 30000, phrase);  // and the song it replaced is freed there
    EXPECT_EQ(allocationsInRun(), before);
    EXPECT_GT(peak(loaded.left), 0.01);
    EXPECT_NE(loaded.left, builtIn.left);
    const std::string state = host.saveState(scratch("state"));
    EXPECT_NE(state.find("urn:songplayer:image"), std::string::npos) << state;
    std::remove(path.c_str());

    Lv2Host restored(44100);
    ASSERT_TRUE(restored.instantiated());
    restored.restoreState(state);
    EXPECT_EQ(restored.log(), "");
    // The restored song starts afresh, as the loaded one did after loading.
    Lv2Host again(44100);
    std::ofstream(path) << "instrument keys 0 like library:pluck\nend\n";
    again.loadSong(path);
    std::remove(path.c_str());
    const Take expected = play(again, 30000, phrase);
    const Take fromState = play(restored, 30000, phrase);
    EXPECT_EQ(fromState.left, expected.left);
    EXPECT_GT(peak(fromState.left), 0.01);
}

TEST(Plugin, ABrokenSongFileIsRefusedInTheLogAndTheSongPlayingGoesOn) {
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"broken.sgim", "SGIM this is not an image", "broken.sgim"},
        {"broken.txt", "instrument keys 0\n  osc0.gain loud\nend\n", "broken.txt:2"},
        {"missing.sgim", nullptr, "missing.sgim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch(c.name);
        if (c.text) std::ofstream(path) << c.text;
        Lv2Host host(44100), untouched(44100);
        ASSERT_TRUE(host.instantiated() && untouched.instantiated());
        host.loadSong(path);
        std::vector<float> l, r;
        untouched.play(Lv2Host::kBlock, {}, l, r);
        EXPECT_NE(host.log().find("songplayer: "), std::string::npos);
        EXPECT_NE(host.log().find(c.message), std::string::npos) << host.log();
        EXPECT_NE(host.log().find("the song playing stays"), std::string::npos) << host.log();
        EXPECT_EQ(play(host, 20000, kPhrase).left, play(untouched, 20000, kPhrase).left);
        std::remove(path.c_str());
    }
}

TEST(Plugin, ControllersAndPortsTurnTheControls) {
    // The flute on channel 1 as above; the master level or its pan turned by port or
    // controller (3 names the instrument: 118 is 13), or every note let go at frame 5,000.
    auto controller = [](uint32_t frame, int number, int value) {
        return MidiEvent{frame, {0xB0, static_cast<uint8_t>(number), static_cast<uint8_t>(value)}};
    };
    enum Expect { kSilent, kOneSided, kQuietLate };
    const struct {
        const char* what;
        std::vector<MidiEvent> extra;
        const char* port;
        float value;
        Expect expect;
    } cases[] = {
        {"volume controller 0", {controller(0, 7, 0)}, nullptr, 0, kSilent},
        {"level port 0", {}, "level", 0.0f, kSilent},
        {"pan controller 0", {controller(0, 3, 118), controller(0, 10, 0)}, nullptr, 0, kOneSided},
        {"pan port -1", {}, "pan", -1.0f, kOneSided},
        {"all notes off", {controller(5000, 123, 0)}, nullptr, 0, kQuietLate},
    };
    Lv2Host plain(44100);
    const Take held = play(plain, 44100, kPhrase);
    const auto late = [](const std::vector<float>& x) { return peak(std::vector<float>(x.begin() + 25000, x.begin() + 29000)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2Host host(44100);
        ASSERT_TRUE(host.instantiated());
        std::vector<MidiEvent> events = kPhrase;
        events.insert(events.end(), c.extra.begin(), c.extra.end());
        if (c.port) {
            host.setControl("instrument", 13);
            play(host, Lv2Host::kBlock, {});  // the focus first, then the port
            host.setControl(c.port, c.value);
        }
        const long before = allocationsInRun();
        const Take take = play(host, 44100, events);
        EXPECT_EQ(allocationsInRun(), before);
        const double left = peak(take.left), right = peak(take.right);
        switch (c.expect) {
            case kSilent: EXPECT_EQ(left + right, 0.0); break;
            case kOneSided: EXPECT_LT(std::min(left, right), 0.1 * std::max(left, right)); break;
            case kQuietLate: EXPECT_LT(late(take.left), 0.25 * late(held.left)); break;
        }
    }
}
