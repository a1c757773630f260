#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sequencer/song_figures.h"
#include "song/song_builder.h"
#include "song/song_image.h"

namespace {

// Exit status, or -1 when the process did not exit normally, with everything written to stdout and
// stderr.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Test cases may run side by side in separate processes: each gets its own files.
std::string tempFile(const char* what) {
    return testing::TempDir() + "songtool_info_" + std::to_string(getpid()) + "_" + what;
}

// Every call reuses the same two files, and the shell's redirect truncates them. An Outcome must
// therefore be captured before the next run.
Outcome songtool(const std::string& args) {
    const std::string out = tempFile("out.txt");
    const std::string err = tempFile("err.txt");
    const std::string command = std::string(BINARY_DIR) + "/songtool " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// Writes the bytes unchanged in binary mode, replacing any file of that name. The temporary stream
// is closed at the end of the statement, so the file is complete before songtool reads it.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Counts newline characters. This equals the number of diagnostic lines when each line ends in
// one.
size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// Each figure is searched for with its trailing comma and newline. A number that merely begins
// with the expected digits therefore does not match.
TEST(InfoCommand, JsonFiguresAreTheSequencersOwn) {
    const Outcome run = songtool("info --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const SongFigures figures = songFigures(embeddedSong());
    EXPECT_NE(run.out.find("\"song\": \"built-in\""), std::string::npos);
    EXPECT_NE(run.out.find("\"endSample\": " + std::to_string(figures.song.endSample) + ",\n"), std::string::npos);
    EXPECT_NE(run.out.find("\"buffers\": " + std::to_string(figures.buffers) + ",\n"), std::string::npos);
    EXPECT_NE(run.out.find("\"bus\": \"B\""), std::string::npos);
    EXPECT_EQ(run.out.back(), '\n');
}

TEST(InfoCommand, ReadsASongFile) {
    SongBuilder song;
    const uint16_t p = song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 7).noteOff(0));
    song.setSequence(5, 0, {p, p, p, p, p, p, p});
    song.setSegments(1, {kHoldSegment | 10});
    const std::string file = tempFile("song.sgim");
    writeFile(file, song.image());
    // The tables come from the same builder that wrote the file, so songFigures sees exactly the
    // song that info will read.
    const SongTables tables = song.tables();
    const SongFigures figures = songFigures(tables.view());
    // The sequencer itself must put the end at 49 ticks of 1,378 samples, which is 67,522 samples,
    // before the command is held to that number.
    ASSERT_EQ(figures.song.endSample, 49 * 1378u);

    const Outcome json = songtool("info --json " + file);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"endSample\": 67522,\n"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"buffers\": 8,\n"), std::string::npos);
    const Outcome text = songtool("info " + file);
    ASSERT_EQ(text.status, 0) << text.err;
    // The text form gives the same end with grouped digits. With buffers of 8,816 frames, seven
    // full buffers take 7 × 8,816 = 61,712 frames, so sample 67,522 lies 67,522 − 61,712 = 5,810
    // frames into the eighth buffer.
    EXPECT_NE(text.out.find("song ends at sample 67,522 (1.53 s), 5,810 frames into buffer 8\n"), std::string::npos)
        << text.out;
    // All eight buffers together hold 8 × 8,816 = 70,528 frames, a little past the song's end.
    EXPECT_NE(text.out.find("plays 8 buffers of 8,816 frames: 70,528 frames, 1.60 s\n"), std::string::npos);
}

// A one-pattern song that info refuses with two faults. The status is 2, stdout stays empty, and
// stderr has exactly one line per fault.
TEST(InfoCommand, RefusesEachFaultOnItsOwnLine) {
    SongBuilder song;
    song.setSequence(0, 0, {song.addPattern(PatternWriter(0, 0, 0, 0).setParam(12, 1, 1))});
    song.setSegments(0, {kHoldSegment});
    const std::string file = tempFile("faulty.sgim");
    writeFile(file, song.image());
    const Outcome run = songtool("info " + file);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lineCount(run.err), 2u) << run.err;
}

TEST(InfoCommand, RefusesBadUseAndBadFiles) {
    const std::string garbage = tempFile("garbage.sgim");
    // Plain text stored under an image's name, which info must refuse as a bad file rather than as
    // bad usage.
    std::ofstream(garbage) << "not a song image";
    struct Case {
        std::string args;
        const char* mentions;
    };
    // Each refusal exits 2 with nothing on stdout and names the offending argument on stderr. This
    // holds for an unknown option, two songs, a missing path and a file that is not an image.
    const Case cases[] = {
        {"info --bogus", "--bogus"},
        {"info a.sgim b.sgim", "more than one song"},
        {"info /nonexistent/song.sgim", "/nonexistent/song.sgim"},
        {"info " + garbage, garbage.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = songtool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
    // A refused file gets its faults, not the usage text.
    EXPECT_EQ(songtool("info " + garbage).err.find("usage"), std::string::npos);
}

TEST(InfoCommand, HelpExplainsTheCommand) {
    const Outcome run = songtool("info --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: songtool info [SONG.sgim|SONG.txt] [--json]"), std::string::npos);
}

TEST(SongtoolMistakes, SourceWhereAnImageBelongsAndAMissingOutputAreNamed) {
    const std::string source = tempFile("tune.txt");
    std::ofstream(source) << "instrument a\n  osc0.gain 0.5\nend\n";
    // render, play and info compile a source themselves; decompile, which
    // reads only images, says what to do.
    for (const char* command : {"decompile "}) {
        const Outcome run = songtool(command + source);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find(source + " is song source, not an image; compile it first: songtool compile " + source),
                  std::string::npos)
            << run.err;
    }
    const Outcome noOutput = songtool("compile " + source);
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_NE(noOutput.err.find("songtool compile: missing -o SONG.sgim"), std::string::npos) << noOutput.err;
}

// The same title must be reported for the source and for the image compiled from it, so compile
// has to carry the title into the image.
TEST(InfoCommand, TellsTheTitleOfSourceAndImage) {
    const std::string source = tempFile("titled.txt"), image = tempFile("titled.sgim");
    std::ofstream(source) << "title \"Night Drive\"\ninstrument a\n  osc0.gain 0.5\nend\n"
                             "pattern one\n  load a C-4 ~12\nend\ntrack 1 0 one\nmaster\n  at 0 level 2\nend\n";
    ASSERT_EQ(songtool("compile " + source + " -o " + image).status, 0);
    for (const std::string& song : {source, image}) {
        const Outcome text = songtool("info " + song);
        EXPECT_NE(text.out.find("\ntitle: Night Drive\n"), std::string::npos) << text.out;
        const Outcome json = songtool("info --json " + song);
        EXPECT_NE(json.out.find("\"title\": \"Night Drive\","), std::string::npos) << json.out;
    }
    // With no argument, info describes the built-in song, and its output has no title line.
    EXPECT_EQ(songtool("info").out.find("title:"), std::string::npos);
}

TEST(InfoCommand, SourceSpeaksBarsAndBeats) {
    // Three beats a bar, a bar of intro and two of verse, twice.
    const std::string source = tempFile("bars.txt");
    std::ofstream(source) << "tempo 120\nmeter 3/4\ninstrument a\n  osc0.gain 0.5\nend\n"
                             "pattern one\n  load a C-4 ~12\nend\npattern two\n  load a E-4 ~24\nend\n"
                             "section intro\n  track 1 0 one\nend\nsection verse\n  track 1 0 two\nend\n"
                             "arrange intro verse x2\nmaster\n  at 0 level 2\nend\n";
    const Outcome run = songtool("info " + source);
    ASSERT_EQ(run.status, 0) << run.err;
    // Three beats a bar with 16 ticks a beat, as the bar figures below show, broken into steps of
    // 4 ticks.
    EXPECT_NE(run.out.find("meter 3/4, steps of 4 ticks"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("tempo 120.011 quarter notes a minute, as played"), std::string::npos) << run.out;
    // Bar 2 starts at sample 66,144, which is 48 ticks of 1,378 samples. So a three-beat bar is 48
    // ticks and a beat is 16. The second verse starts two bars later, at 3 × 66,144 = 198,432. The
    // song ends after five bars, at 5 × 66,144 = 330,720.
    EXPECT_NE(run.out.find("song ends at bar:beat 6:1 (sample 330,720, 7.50 s)"), std::string::npos) << run.out;
    for (const char* row : {"intro                       1:1            0       0.00",
                            "verse                       2:1       66,144       1.50",
                            "verse                       4:1      198,432       4.50"})
        EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
    const Outcome json = songtool("info --json " + source);
    // The JSON form carries the same bar:beat and sample figures, one object per section.
    EXPECT_NE(json.out.find("\"endBarBeat\": \"6:1\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"name\": \"verse\", \"barBeat\": \"4:1\", \"sample\": 198432}"), std::string::npos)
        << json.out;
    // An image keeps no tempo: its length is told in ticks.
    const std::string image = tempFile("bars.sgim");
    ASSERT_EQ(songtool("compile " + source + " -o " + image).status, 0);
    const Outcome fromImage = songtool("info " + image);
    // With no tempo to go on, info reports the length in ticks: 330,720 / 1,378 = 240.
    EXPECT_NE(fromImage.out.find("length: 240 note ticks of 1,378 samples; an image keeps no tempo or meter"),
              std::string::npos)
        << fromImage.out;
}

// songtool compile renders every instrument it plays and warns once, naming
// the setting and its fix, where the sound is silent, clips, dies at once or
// keeps one pitch. An instrument that gives only an oscillator's gain takes
// the defaults and passes.
TEST(CompileChecks, InstrumentsAreMeasuredByRenderingThem) {
    // One instrument body per case, plus the opening words of the warning it must draw and a
    // phrase from the fix that warning must name.
    struct Case {
        const char* body;
        const char* measured;  // empty: no warning at all
        const char* fix;
    };
    const Case cases[] = {
        {"osc0.gain 0.5", "", ""},
        {"osc1.gain 0.99\n  noise 0.5", "", ""},
        {"pan 0.5", "measured silent", "osc0.gain, osc1.gain, osc2.gain and noise are all 0, so it is silent; write 'osc0.gain 0.5'"},
        {"osc0.gain 0.5\n  send.main 0", "measured silent", "send.main and every effect send are 0, so it is silent"},
        {"osc0.gain 0.5\n  filter0.low-pass 0", "measured silent", "no filter output is weighted"},
        {"osc0.gain 0.5\n  glide 0", "measured a stuck pitch: C-4 sounds at 44", "glide is 0, so the pitch never moves"},
        {"osc0.gain 0.5\n  filter0.resonance 0\n  allow clipping", "measured clipping",
         "filter0.resonance is 0, so the filter runs away and clips at full scale; write 'filter0.resonance -0.5'"},
        {"osc0.gain 0.5\n  env0.decay byte 0\n  env0.sustain 0", "measured a held note lasting",
         "env0.decay and env0.sustain are 0, so a note is only a click"},
        {"osc0.gain 0.99\n  send.main 7.9\n  filter0.resonance -0.02", "measured clipping",
         "too loud for the song's master level"},
    };
    const std::string source = tempFile("check.txt"), image = tempFile("check.sgim");
    for (const Case& c : cases) {
        std::ofstream(source) << "instrument x\n  " << c.body << "\nend\npattern p\n  load x C-3 ~8\n  G-5 ~8\nend\n"
                              << "track 1 0 p\nmaster\n  at 0 level 2\nend\n";
        const Outcome run = songtool("compile " + source + " -o " + image);
        // A warning never fails the compile, so the status stays 0 in every case here.
        EXPECT_EQ(run.status, 0) << c.body << "\n" << run.err;
        // An empty measured string marks an instrument that must pass with nothing at all on
        // stderr.
        if (*c.measured == '\0') {
            EXPECT_EQ(run.err, "") << c.body;
            continue;
        }
        // A silent instrument, the only one played, also makes the song silent: one more line says so.
        const bool silent = std::string(c.measured) == "measured silent";
        EXPECT_EQ(lineCount(run.err), silent ? 2u : 1u) << c.body << "\n" << run.err;
        EXPECT_NE(run.err.find("check.txt:1:1: warning: instrument 'x': " + std::string(c.measured)), std::string::npos)
            << c.body << "\n" << run.err;
        EXPECT_NE(run.err.find(c.fix), std::string::npos) << c.body << "\n" << run.err;
    }
    // A vocoder's tone lane is silent in the mix by design; its pitch is still measured, on the tone.
    std::ofstream(source) << "instrument x\n  osc0.gain 0.5\n  filter0.low-pass 0\n  glide 0\nend\n"
                          << "pattern p\n  load x C-3 ~8\n  G-3 ~8\nend\ntrack 0 0 p\nmaster\n  at 0 level 2\nend\n";
    // Only the stuck-pitch warning may appear. The low-pass of 0 that would silence x in the mix
    // is not reported on the tone lane, and no song-wide silence line is added.
    const Outcome tone = songtool("compile " + source + " -o " + image);
    EXPECT_EQ(lineCount(tone.err), 1u) << tone.err;
    EXPECT_NE(tone.err.find("measured a stuck pitch"), std::string::npos) << tone.err;
}

// What would play silence or full-scale noise is caught at compile time, and
// render, play and audition refuse what compile refuses.
TEST(CompileChecks, SilenceAndFullScaleNoiseAreCaughtBeforeAnythingPlays) {
    // Compile's status and message for each case must be matched by render. When the case is
    // refused, they must also be matched by audition of x taken from the source.
    struct Case {
        const char* instrument;
        const char* lane;    // "1 0" is heard in the mix, "0 0" carries vocoder bus A
        const char* master;  // "": no master block
        int status;
        const char* message;  // empty: none at all
    };
    const char* const level2 = "master\n  at 0 level 2\nend\n";
    const Case cases[] = {
        // Meant as 1000Hz: clamped, the filter blows up; the figure is sane.
        {"\n  like library:lead\n  filter0.cutoff 1000", "1 0", level2, 2,
         "error: instrument 'x': measured clipping at C-3 (peak more than +120 dB over full scale at master level 2): "
         "filter0.cutoff was clamped to fit"},
        {"\n  like library:lead\n  filter0.cutoff 1000\n  allow clipping", "1 0", level2, 0,
         "warning: instrument 'x': measured clipping"},
        // Loud, but not noise: a warning in dB.
        {"\n  osc0.gain 0.99\n  send.main 7.9\n  filter0.resonance -0.02", "1 0", level2, 0,
         "(peak +14.7 dB over full scale at master level 2)"},
        // A filter that runs away: refused, named with its fix.
        {"\n  osc0.gain 0.5\n  filter0.resonance 0", "1 0", level2, 2, "filter0.resonance is 0, so the filter runs away"},
        {" like library:lead", "1 0", "master\n  at 0 level 0\nend\n", 0, "the master level is 0 throughout"},
        {" like library:lead", "1 0", "", 0, ""},  // no master block: level 1
        {" like library:basic\n  send.main 0", "0 0", level2, 0, "so the bus is silent; write 'send.main 1'"},
    };
    const std::string source = tempFile("danger.txt"), image = tempFile("danger.sgim"), wav = tempFile("danger.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument + std::string(" on ") + c.lane);
        // The source plays x for 16 ticks at C-3 on the given lane, followed by the case's master
        // block, which may be empty.
        std::ofstream(source) << "instrument x" << c.instrument << "\nend\npattern p\n  load x C-3 ~16\nend\n"
                              << "track " << c.lane << " p\n" << c.master;
        const Outcome run = songtool("compile " + source + " -o " + image);
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty message requires that compile write nothing to stderr.
        if (*c.message == '\0') EXPECT_EQ(run.err, "");
        else EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const Outcome render = songtool("render " + source + " -o " + wav);
        EXPECT_EQ(render.status, c.status) << render.err;
        // Audition is checked only for refusals. A case that compiles is required only to render
        // with status 0.
        if (c.status != 0) {
            EXPECT_NE(render.err.find(c.message), std::string::npos) << render.err;
            const Outcome audition = songtool("audition x -o " + wav + " --song " + source);
            EXPECT_EQ(audition.status, c.status);
            EXPECT_NE(audition.err.find(c.message), std::string::npos) << audition.err;
        }
    }
}

// A song in which every instrument played is silent is told so once, at its
// first track, with each instrument's fix; one instrument that sounds (or a
// vocoder tone lane whose bus is heard) is enough to say nothing of the song.
TEST(CompileChecks, ASongWhoseInstrumentsAreAllSilentIsToldSoOnce) {
    // Three bodies: one that sends nothing to the main mix, one with every oscillator gain and
    // noise at 0, and one that sounds.
    const char* const mute = "osc0.gain 0.5\n  send.main 0";
    const char* const sourceless = "pan 0.5";
    const char* const sounding = "osc0.gain 0.5";
    struct Case {
        std::vector<std::pair<const char*, const char*>> played;  // an instrument's body and its lane
        const char* summary;                                      // empty: the song is not said to be silent
    };
    const Case cases[] = {
        {{{mute, "1 0"}, {sourceless, "1 1"}, {mute, "2 0"}},
         "('i0' and 'i2': write 'send.main 1'; 'i1': write 'osc0.gain 0.5')"},
        {{{"osc0.gain 0.5\n  filter0.low-pass 0", "1 0"}},
         "('i0': write 'filter0.low-pass 0.99' and 'filter0.resonance -0.5')"},
        {{{mute, "1 0"}, {sounding, "1 1"}}, ""},
        {{{mute, "1 0"}, {"osc0.gain 0.5\n  filter0.low-pass 0", "0 0"}}, ""},
        {{{mute, "1 0"}, {mute, "0 0"}}, "'i1': write 'send.main 1', and keep the lane's own voice out"},
    };
    const std::string source = tempFile("all-silent.txt"), image = tempFile("all-silent.sgim");
    for (const Case& c : cases) {
        std::ostringstream song, tracks;
        // Instrument i and its pattern p are written in order, and every track line comes after
        // all of them.
        for (size_t i = 0; i < c.played.size(); ++i) {
            song << "instrument i" << i << "\n  " << c.played[i].first << "\nend\n"
                 << "pattern p" << i << "\n  load i" << i << " C-3 ~8\nend\n";
            tracks << "track " << c.played[i].second << " p" << i << "\n";
        }
        // Because the tracks follow the counted lines directly, the first track sits one line past
        // them. Two-line bodies such as mute make an instrument block four lines long, and the
        // count still lands on the right line.
        const int firstTrack = static_cast<int>(lineCount(song.str())) + 1;
        std::ofstream(source) << song.str() << tracks.str() << "master\n  at 0 level 2\nend\n";
        // A silent song is only warned about, so compile still succeeds.
        const Outcome run = songtool("compile " + source + " -o " + image);
        EXPECT_EQ(run.status, 0) << run.err;
        // The song-wide warning points at the first track's line, column 1.
        const std::string said = "all-silent.txt:" + std::to_string(firstTrack) +
                                 ":1: warning: every instrument the song plays is silent, so the whole song is silent (";
        const size_t at = run.err.find(said);
        if (*c.summary == '\0') {
            EXPECT_EQ(run.err.find("whole song"), std::string::npos) << run.err;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.summary, at), std::string::npos) << run.err;
        // A second search past the warning must find nothing. This shows the song is called silent
        // only once, however many silent instruments it plays.
        EXPECT_EQ(run.err.find("whole song", at + said.size()), std::string::npos) << run.err;
    }
}

// `allow clipping` is not kept in an image: decompile measures the
// instruments as compile does and writes it where it is needed, so the
// source compiles back to the same image. play and audition still refuse
// the image itself, and say how to hear it anyway.
TEST(CompileChecks, ASongThatAllowsClippingRoundTripsThroughItsSource) {
    const std::string source = tempFile("clip.txt"), image = tempFile("clip.sgim"), again = tempFile("again.txt"),
                      second = tempFile("again.sgim");
    std::ofstream(source) << "instrument noise\n  like library:lead\n  filter0.cutoff 1000\n  allow clipping\nend\n"
                             "instrument calm like library:pad\nend\n"
                             "pattern p\n  load noise C-3 ~16\nend\npattern q\n  load calm E-3 ~16\nend\n"
                             "track 1 0 p\ntrack 2 0 q\nmaster\n  at 0 level 2\nend\n";
    ASSERT_EQ(songtool("compile " + source + " -o " + image).status, 0);
    const Outcome decompiled = songtool("decompile " + image);
    ASSERT_EQ(decompiled.status, 0) << decompiled.err;
    std::ofstream(again) << decompiled.out;
    const size_t allowed = decompiled.out.find("  allow clipping\nend\n");
    ASSERT_NE(allowed, std::string::npos) << decompiled.out;
    // Starting the second search three characters later skips the first match, so allow clipping
    // must be written exactly once.
    EXPECT_EQ(decompiled.out.find("allow clipping", allowed + 3), std::string::npos) << decompiled.out;
    // The nearest instrument header before it is inst0's, and inst1's header does not come before
    // it. The allowance therefore sits in the clipping instrument's block.
    EXPECT_LT(decompiled.out.rfind("instrument inst0 0", allowed), decompiled.out.size()) << decompiled.out;
    EXPECT_EQ(decompiled.out.rfind("instrument inst1 1", allowed), std::string::npos) << decompiled.out;
    const Outcome compiled = songtool("compile " + again + " -o " + second);
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    // The recompiled image must equal the first one byte for byte.
    EXPECT_EQ(slurp(second), slurp(image));
    for (const std::string& command : {"play " + image, "audition inst0 -o " + tempFile("clip.wav") + " --song " + image}) {
        const Outcome refused = songtool(command);
        EXPECT_EQ(refused.status, 2) << command;
        EXPECT_NE(refused.err.find("it would play noise at full scale"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("To hear it anyway, write that source, which allows the clipping: songtool "
                                   "decompile " + image + " > song.txt"),
                  std::string::npos)
            << refused.err;
    }
}
