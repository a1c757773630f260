// Starting instruments from the library sound at the note they play without
// clipping; the settings that silence an instrument or hold its pitch are
// each named with their fix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "compile_helpers.h"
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
    };
    const Trap traps[] = {
        {safe + "glide 0", "glide is 0, so the pitch never moves and every note plays at A-4; write 'glide 0.49'"},
        {safe + "env0.decay byte 0\nenv0.sustain 0", "env0.decay and env0.sustain are 0, so a note is only a click"},
        {safe + "filter0.resonance 0", "filter0.resonance is 0, so the filter runs away and clips at full scale"},
        {safe + "send.main 0", "send.main and every effect send are 0, so it is silent"},
        {safe + "filter0.low-pass 0", "no filter output is weighted"},
        {"\nosc0.gain 0.5\nglide 0", "glide is 0"},
    };
    for (const Trap& t : traps) {
        CompileResult r = compileText(oneNote(t.body));
        EXPECT_NE(r.messages().find(std::string("main.txt:2:1: warning: instrument 'x': ") + ""), std::string::npos)
            << r.messages();
        EXPECT_NE(r.messages().find(t.warning), std::string::npos) << t.body << "\n" << r.messages();
    }
}
