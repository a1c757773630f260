// Starting instruments from the library sound at the note they play without
// clipping; the settings that silence an instrument or hold its pitch are
// each named with their fix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "compile_helpers.h"
#include "compiler/instrument_library.h"
#include "compiler/note_names.h"
#include "engine/render_song.h"

namespace {

// One bar of A-4 on channel 1 with the instrument `body` describes, then a bar of rest.
std::string oneNote(const std::string& body) {
    return "tempo 120\ninstrument x " + body + "\nend\npattern p\n  load x A-4 ~12\n  off ~20\nend\ntrack 1 0 p\n"
           "master\n  at 0 level 2\nend\n";
}

struct Measured {
    int peak = 0;      // largest sample magnitude of the left channel
    double hertz = 0;  // the period the sustained note repeats at
};

Measured measure(const SongView& song) {
    Measured m;
    std::vector<double> left;
    const size_t from = 20000, length = 4096;  // inside the note, past the slowest attack
    renderSong(song, [&](const uint32_t* frames, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            left.push_back(static_cast<int16_t>(frames[i] & 0xFFFF));
            m.peak = std::max(m.peak, static_cast<int>(std::abs(left.back())));
        }
        return left.size() < from + length + 400;
    });
    // The lag (110 Hz to 1.1 kHz) at which the middle of the note best matches itself.
    double best = -1;
    for (size_t lag = 40; lag <= 400; ++lag) {
        double dot = 0, energy = 0;
        for (size_t i = from; i < from + length; ++i) {
            dot += left[i] * left[i + lag];
            energy += left[i + lag] * left[i + lag];
        }
        const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
        if (score > best) best = score, m.hertz = 44100.0 / static_cast<double>(lag);
    }
    return m;
}

}  // namespace

TEST(InstrumentLibrary, StartingInstrumentsSoundAtTheNoteWithoutClipping) {
    for (const char* name : {"basic", "bass", "pluck", "lead", "pad"}) {
        CompileResult r = compileText(oneNote(std::string("like library:") + name));
        ASSERT_TRUE(r.ok) << name << "\n" << r.messages();
        EXPECT_TRUE(r.diags.list.empty()) << name << "\n" << r.messages();
        Measured m = measure(r.tables.view());
        EXPECT_GT(m.peak, 1000) << name;
        EXPECT_LT(m.peak, 32767) << name;
        EXPECT_NEAR(m.hertz, 440.0, 440.0 * 0.03) << name;
    }
    {  // a new instrument that gives only one oscillator's gain
        CompileResult r = compileText(oneNote("\nosc1.gain 0.5"));
        ASSERT_TRUE(r.ok) << r.messages();
        EXPECT_TRUE(r.diags.list.empty()) << r.messages();
        Measured m = measure(r.tables.view());
        EXPECT_GT(m.peak, 1000);
        EXPECT_LT(m.peak, 32767);
        EXPECT_NEAR(m.hertz, 440.0, 440.0 * 0.03);
    }
    for (const char* drum : {"kick", "snare", "hat", "bell"}) {  // no single pitch
        CompileResult r = compileText(oneNote(std::string("like library:") + drum));
        ASSERT_TRUE(r.ok) << drum << "\n" << r.messages();
        Measured m = measure(r.tables.view());
        EXPECT_GT(m.peak, 1000) << drum;
        EXPECT_LT(m.peak, 32767) << drum;
    }
    CompileResult unknown = compileText(oneNote("like library:banjo"));
    EXPECT_NE(unknown.messages().find("unknown library instrument 'banjo'; the library holds basic, bass"),
              std::string::npos)
        << unknown.messages();
}

TEST(InstrumentLibrary, SettingsThatSilenceOrStickAreNamedWithTheirFix) {
    const std::string safe = "like library:basic\n";
    struct Trap {
        std::string body;
        const char* warning;
        bool silent;  // the only instrument is silent, so the song is said to be
    };
    const Trap traps[] = {
        {safe + "glide 0", "glide is 0, so the pitch never moves and every note plays at A-4; write 'glide 0.49'", false},
        {safe + "env0.decay byte 0\nenv0.sustain 0", "env0.decay and env0.sustain are 0, so a note is only a click", false},
        {safe + "filter0.resonance 0", "filter0.resonance is 0, so the filter runs away and clips at full scale", false},
        {safe + "send.main 0", "send.main and every effect send are 0, so it is silent", true},
        {safe + "filter0.low-pass 0", "no filter output is weighted", true},
        {"\nosc0.gain 0.5\nglide 0", "glide is 0", false},
    };
    for (const Trap& t : traps) {
        CompileResult r = compileText(oneNote(t.body));
        EXPECT_NE(r.messages().find(std::string("main.txt:2:1: warning: instrument 'x': ") + ""), std::string::npos)
            << r.messages();
        EXPECT_NE(r.messages().find(t.warning), std::string::npos) << t.body << "\n" << r.messages();
        EXPECT_EQ(r.messages().find("every instrument the song plays is silent") != std::string::npos, t.silent)
            << t.body << "\n" << r.messages();
    }
}

namespace {

// The loudest stretch of one held note and the period it repeats at there.
struct HeldNote {
    int peak = 0;
    double hertz = 0;
};

// Frames [from, from + length) of the left channel; the period is searched
// from half to twice the expected one, and the shortest lag that matches
// nearly as well as the best is taken, so a sound an octave up is caught.
HeldNote heldNote(const std::vector<double>& left, size_t from, size_t length, double expected) {
    HeldNote h;
    for (size_t i = from; i < from + length; ++i) h.peak = std::max(h.peak, static_cast<int>(std::abs(left[i])));
    constexpr size_t kWindow = 8192, kBlock = 2048;
    size_t loudest = from;
    double loudestEnergy = -1;
    for (size_t at = from; at + kWindow + 2 * 44100 / 30 < from + length; at += kBlock) {
        double energy = 0;
        for (size_t i = at; i < at + kBlock; ++i) energy += left[i] * left[i];
        if (energy > loudestEnergy) loudestEnergy = energy, loudest = at;
    }
    const size_t shortest = static_cast<size_t>(44100 / expected / 2), longest = static_cast<size_t>(44100 / expected * 2);
    std::vector<double> scores(longest + 1, 0);
    double best = 0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
        double dot = 0, energy = 0, own = 0;
        for (size_t i = loudest; i < loudest + kWindow; ++i) {
            dot += left[i] * left[i + lag];
            energy += left[i + lag] * left[i + lag];
            own += left[i] * left[i];
        }
        scores[lag] = energy > 0 && own > 0 ? dot / std::sqrt(energy * own) : 0;
        best = std::max(best, scores[lag]);
    }
    for (size_t lag = shortest; lag <= longest; ++lag) {
        if (scores[lag] < 0.9 * best) continue;
        // The top of the peak this lag climbs.
        while (lag < longest && scores[lag + 1] > scores[lag]) ++lag;
        h.hertz = 44100.0 / static_cast<double>(lag);
        break;
    }
    return h;
}

}  // namespace

// Every library instrument, at the lowest and the highest note of its range
// and at full velocity with the master at 1: it sounds (peak above -40 dBFS),
// does not clip, and a pitched one sounds at the note it plays. The compiler's
// own measurement finds nothing to warn about.
TEST(InstrumentLibrary, EveryInstrumentIsMeasuredAcrossItsRange) {
    constexpr int kSilent = 328;  // -40 dBFS
    constexpr int64_t kHeldSteps = 12, kRestSteps = 12;
    const std::vector<LibraryEntry> library = libraryEntries();
    EXPECT_GE(library.size(), 32u);
    for (const LibraryEntry& e : library) {
        SCOPED_TRACE(e.name);
        EXPECT_FALSE(e.description.empty());
        EXPECT_FALSE(e.tags.empty());
        ASSERT_GE(e.low, 0);
        ASSERT_GE(e.high, e.low);
        const int notes[2] = {e.low, e.high};
        std::string pattern = "pattern p\n  load x\n";
        for (int note : notes)
            pattern += "  " + formatNote(note) + " 127 ~" + std::to_string(kHeldSteps) + "\n  off ~" +
                       std::to_string(kRestSteps) + "\n";
        const CompileResult r = compileText("tempo 120\ninstrument x like library:" + e.name + "\nend\n" + pattern +
                                            "end\ntrack 1 0 p\nmaster\n  at 0 level 1\nend\n");
        ASSERT_TRUE(r.ok) << r.messages();
        EXPECT_TRUE(r.diags.list.empty()) << r.messages();
        const size_t noteFrames = kHeldSteps * 4 * kNoteTick, stride = (kHeldSteps + kRestSteps) * 4 * kNoteTick;
        std::vector<double> left;
        renderSong(r.tables.view(), [&](const uint32_t* frames, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i) left.push_back(static_cast<int16_t>(frames[i] & 0xFFFF));
            return left.size() < stride + noteFrames;
        });
        ASSERT_GE(left.size(), stride + noteFrames);
        for (int n = 0; n < 2; ++n) {
            const double expected = 440.0 * std::pow(2.0, (notes[n] - 69) / 12.0);
            const HeldNote h = heldNote(left, n * stride, noteFrames, expected);
            EXPECT_GT(h.peak, kSilent) << formatNote(notes[n]);
            EXPECT_LT(h.peak, 32767) << formatNote(notes[n]);
            if (e.pitched) {
                EXPECT_NEAR(h.hertz, expected, expected * 0.03) << formatNote(notes[n]);
            }
        }
    }
}
