// songtool render's ranges, solo and mute, stems and compressed formats, on
// the small example song so that every render takes a moment.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSong = SOURCE_DIR "/song/examples/first-tune.txt";

// This holds the exit code (-1 when the process did not exit normally) and everything songtool
// wrote to stderr.
struct Outcome {
    int status;
    std::string err;
};

class RenderOptions : public ::testing::Test {
protected:
    fs::path dir_ = fs::path(testing::TempDir()) / ("songtool_options_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // The command runs through the shell with stderr redirected to stderr.txt, which is read back
    // right away. Each call overwrites what the previous call wrote.
    Outcome songtool(const std::string& args) const {
        const std::string err = file("stderr.txt");
        const int raw = std::system((std::string(BINARY_DIR) + "/songtool " + args + " 2>" + err).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(err)};
    }

    // The raw frames of a render of the example song (or `song`) with extra options.
    std::string frames(const std::string& options, const std::string& song = kSong) const {
        const Outcome run = songtool("render " + song + " --raw -o " + file("frames.raw") + " " + options);
        EXPECT_EQ(run.status, 0) << options << ": " << run.err;
        return read(file("frames.raw"));
    }

    // A missing file gives an empty string, because the stream is left unopened and copies
    // nothing.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

struct Decoded {
    int rate = 0;
    std::vector<short> samples;
    std::string title;
};

// On a failed open, the failure is recorded and an empty Decoded is returned, with rate 0 and no
// samples. The buffer is sized for the frames the header announces, then cut down to what
// sf_readf_short actually read, times the channel count. The title stays empty when the file
// carries none.
Decoded decode(const std::string& path) {
    Decoded d;
    SF_INFO info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return d;
    }
    d.rate = info.samplerate;
    d.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    d.samples.resize(static_cast<size_t>(sf_readf_short(f, d.samples.data(), info.frames)) * info.channels);
    if (const char* title = sf_get_string(f, SF_STR_TITLE)) d.title = title;
    sf_close(f);
    return d;
}

// The result is the mean of the squared samples in decibels. Samples all of magnitude 1000 give 10
// × log10(1,000,000) = 60. An empty vector divides 0 by 0 and gives NaN, and an all-zero one gives
// negative infinity.
double rmsDb(const std::vector<short>& samples) {
    double sum = 0;
    for (short s : samples) sum += static_cast<double>(s) * s;
    return 10 * std::log10(sum / static_cast<double>(samples.size()));
}

// An empty string also counts as silent.
bool silent(const std::string& bytes) { return bytes.find_first_not_of('\0') == std::string::npos; }

// One bar of the example song is 16 steps of 4 ticks of 1,378 frames.
constexpr size_t kBarBytes = 16 * 4 * 1378 * 4;

TEST_F(RenderOptions, EveryWayOfWritingATimeCutsTheSameFrames) {
    // From one bar in, three quarters of a bar runs from bar 2 beat 1 up to beat 4. Bar 2 starts
    // at tick 64 (16 steps of 4 ticks) and beat 4 at tick 112. So the bare number and the t suffix
    // must both count ticks here.
    const std::string whole = frames("--seconds 8");
    ASSERT_EQ(whole.size(), 8u * 44100 * 4);
    const std::string bar2 = whole.substr(kBarBytes, kBarBytes / 2 + kBarBytes / 4);
    for (const char* range : {"--from 'bar 2' --to 2:4", "--from 2:1 --to 2:4", "--from 64 --to 112",
                              "--from 64t --to 112t"}) {
        EXPECT_TRUE(frames(range) == bar2) << range;
    }
    // Seconds round to the nearest frame; --seconds counts from --from.
    EXPECT_TRUE(frames("--from 1.5s --seconds 0.5") == whole.substr(66150 * 4, 22050 * 4));
}

TEST_F(RenderOptions, BarsAndBeatsFollowACycledStep) {
    // At `step 4 4 5` a bar of 16 steps lasts 69 or 70 ticks, as the cycle
    // falls: bar 3 starts at step 32 (tick 138), beat 2 of it at step 36 (12
    // cycles of 13 ticks, tick 156) and bar 4 at step 48 (tick 208).
    std::string text = read(kSong);
    const size_t tempo = text.find("tempo 120\n");
    ASSERT_NE(tempo, std::string::npos);
    // The 9 characters of "tempo 120" are replaced and its newline is kept, so the song gets a
    // cycled step in place of a tempo.
    text.replace(tempo, 9, "step 4 4 5");
    std::ofstream(file("cycled.txt")) << text;
    const std::string whole = frames("--seconds 7", file("cycled.txt"));
    ASSERT_EQ(whole.size(), 7u * 44100 * 4);
    constexpr size_t kTickBytes = 1378 * 4;
    // Bar 3 beat 1 to beat 2 is ticks 138 to 156, which is 18 ticks. Beat 2 to bar 4 is ticks 156
    // to 208, which is 52 ticks.
    EXPECT_TRUE(frames("--from 'bar 3' --to 3:2", file("cycled.txt")) == whole.substr(138 * kTickBytes, 18 * kTickBytes));
    EXPECT_TRUE(frames("--from 3:2 --to 4:1", file("cycled.txt")) == whole.substr(156 * kTickBytes, 52 * kTickBytes));
}

TEST_F(RenderOptions, MutingSilencesSendsWithoutChangingAnythingElse) {
    const std::string whole = frames("--seconds 6");
    // Every source soloed takes the muting path and must give the same bits.
    EXPECT_TRUE(frames("--seconds 6 --solo 0,1,2,3,4,5,vocoder-a,vocoder-b") == whole);
    // Muting the same full list of sources must leave every byte zero.
    EXPECT_TRUE(silent(frames("--seconds 6 --mute 0,1,2,3,4,5,vocoder-a,vocoder-b")));
    // The bass (lane 0.2) alone, by its instrument's name or its lane; and the
    // song without it differs from the whole.
    const std::string bass = frames("--seconds 6 --solo bass");
    EXPECT_FALSE(silent(bass));
    EXPECT_TRUE(frames("--seconds 6 --solo 0.2") == bass);
    EXPECT_TRUE(frames("--seconds 6 --mute 1,2") == bass) << "the other lanes live on channels 1 and 2";
    EXPECT_FALSE(frames("--seconds 6 --mute bass") == whole);
}

TEST_F(RenderOptions, InstrumentNamesReachSectionsChordsAndIncludes) {
    // The instruments come from an included file; a section plays a chord on
    // three lanes and a bass line, and `arrange` places it.
    std::ofstream(file("kit.txt")) << "instrument keys like library:pad\nend\n"
                                      "instrument bass like library:bass\nend\n";
    std::ofstream(file("arranged.txt")) << "tempo 120\ninclude \"kit.txt\"\n"
                                           "pattern chords\n  lanes 0 1 2\n  load keys Cmaj-3 ~16\nend\n"
                                           "pattern line\n  load bass C-2 ~16\nend\n"
                                           "section a\n  track 1 0 chords\n  track 2 0 line\nend\n"
                                           "arrange a x2\nmaster\n  at 0 level 2\nend\n";
    const std::string song = file("arranged.txt");
    const std::string whole = frames("--seconds 2", song);
    ASSERT_FALSE(silent(whole));
    struct Case {
        const char* byName;
        const char* byLanes;
    };
    // Each case pairs an option given by instrument name with the same choice given by lanes. The
    // chord's three lanes on track 1 are 1.0, 1.1 and 1.2, and the bass line on track 2 is 2.0.
    // Muting keys leaves only the bass, which is why it matches --solo 2.0.
    for (const Case& c : {Case{"--solo keys", "--solo 1.0,1.1,1.2"}, Case{"--solo bass", "--solo 2.0"},
                          Case{"--mute keys", "--solo 2.0"}, Case{"--solo keys,bass", "--solo 1,2"}}) {
        SCOPED_TRACE(c.byName);
        const std::string named = frames(std::string("--seconds 2 ") + c.byName, song);
        EXPECT_FALSE(silent(named));
        EXPECT_TRUE(named == frames(std::string("--seconds 2 ") + c.byLanes, song));
    }
    // --stems writes one WAV file per lane, named lane-<track>.<lane>-<instrument>.
    const Outcome stems = songtool("render " + song + " --seconds 1 --stems " + file("stems"));
    ASSERT_EQ(stems.status, 0) << stems.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file("stems"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"lane-1.0-keys.wav", "lane-1.1-keys.wav", "lane-1.2-keys.wav",
                                               "lane-2.0-bass.wav"};
    EXPECT_EQ(names, expected);
}

TEST_F(RenderOptions, EveryInstrumentOfTheBuiltInSongSourceHasItsLanes) {
    // The names `--solo` lists for song/song.txt each resolve to lanes that sound.
    const Outcome listed = songtool("render " SOURCE_DIR "/song/song.txt --solo no-such-name -o " + file("x.wav"));
    // The instrument names are taken from the error for an unknown name: everything between
    // "instrument (", which is 12 characters long, and the next ")". Each comma-separated name has
    // its leading spaces trimmed and is appended with a comma, and pop_back drops the last comma.
    const size_t open = listed.err.find("instrument (");
    ASSERT_NE(open, std::string::npos) << listed.err;
    std::istringstream names(listed.err.substr(open + 12, listed.err.find(')', open) - open - 12));
    std::string solo = "--solo ", name;
    while (std::getline(names, name, ',')) solo += name.substr(name.find_first_not_of(' ')) + ",";
    solo.pop_back();
    for (const char* instrument : {"bass", "pad", "lead"}) EXPECT_NE(solo.find(instrument), std::string::npos);
    // All of them together are the whole song, bit for bit.
    const std::string range = "--from 'bar 17' --seconds 3 ";
    // Soloing every listed instrument plus both vocoders from bar 17 must give the same bits as
    // the unsoloed render.
    EXPECT_TRUE(frames(range + solo + ",vocoder-a,vocoder-b", SOURCE_DIR "/song/song.txt") ==
                frames(range, SOURCE_DIR "/song/song.txt"));
}

TEST_F(RenderOptions, EachStemIsTheSoloRenderOfItsLane) {
    const Outcome run = songtool("render " + kSong + " --seconds 3 --stems " + file("stems"));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file("stems"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"lane-0.2-bass.wav", "lane-1.0-lead.wav", "lane-2.0-drum.wav"};
    ASSERT_EQ(names, expected);
    for (const char* lane : {"0.2", "1.0", "2.0"}) {
        // The file name's instrument suffix is picked from the lane's first character, matching
        // the three names listed in `expected`.
        const std::string stem = read(file("stems/lane-" + std::string(lane) + (lane[0] == '0' ? "-bass.wav"
                                                                             : lane[0] == '1' ? "-lead.wav"
                                                                                              : "-drum.wav")));
        // A plain solo render of the lane, written as WAV, must equal that lane's stem byte for
        // byte.
        ASSERT_EQ(songtool("render " + kSong + " --seconds 3 --solo " + lane + " -o " + file("solo.wav")).status, 0);
        EXPECT_TRUE(stem == read(file("solo.wav"))) << lane;
    }
}

TEST_F(RenderOptions, CompressedFormatsKeepLengthLevelAndTitle) {
    ASSERT_EQ(songtool("render " + kSong + " --seconds 4 -o " + file("song.wav")).status, 0);
    const Decoded wav = decode(file("song.wav"));
    ASSERT_EQ(wav.samples.size(), 4u * 44100 * 2);
    // The comma operator runs the FLAC render and then decodes the result. The render's status is
    // not checked here, so a failed render shows up as decode's failure and empty samples.
    const Decoded flac = (songtool("render " + kSong + " --seconds 4 -o " + file("song.flac")), decode(file("song.flac")));
    EXPECT_TRUE(flac.samples == wav.samples) << "FLAC is lossless";
    EXPECT_EQ(flac.title, "first-tune");
    struct Lossy {
        const char* name;
        int rate;
    };
    // Opus is decoded at 48000 Hz and the others at 44100, so the expected length is four seconds
    // at each format's own rate.
    for (const Lossy& format : {Lossy{"song.ogg", 44100}, Lossy{"song.opus", 48000}, Lossy{"song.mp3", 44100}}) {
        ASSERT_EQ(songtool("render " + kSong + " --seconds 4 -o " + file(format.name)).status, 0) << format.name;
        const Decoded d = decode(file(format.name));
        EXPECT_EQ(d.rate, format.rate) << format.name;
        // There are two channels, so frames are samples / 2. They must be within 2 of 4 s at that
        // rate, for example 192000 for Opus. The level must stay within 1 dB of the WAV render's.
        EXPECT_NEAR(static_cast<double>(d.samples.size()) / 2, 4.0 * format.rate, 2) << format.name;
        EXPECT_NEAR(rmsDb(d.samples), rmsDb(wav.samples), 1.0) << format.name;
        EXPECT_EQ(d.title, "first-tune") << format.name;
    }
}

TEST_F(RenderOptions, RefusesWhatItCannotMeanWithOneLine) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"--from soon", "is not a time"}, Case{"--from 3:5", "a bar has 4 beats"},
                          Case{"--solo 6.0", "names no lane"}, Case{"--mute trumpet", "bass, drum, lead"},
                          Case{"--from 'bar 900'", "nothing to render"}, Case{"--from 10s --to 5s", "nothing to render"},
                          Case{"--stems x --mute 0", "--stems takes"}, Case{"--stems x --format aiff", "--format"}}) {
        // The --stems cases get no -o, while the others write to never.wav. No refusal may ever
        // create that file.
        const std::string output = std::string(c.args).find("--stems") == 0 ? "" : " -o " + file("never.wav");
        const Outcome run = songtool("render " + kSong + output + " " + c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
        EXPECT_FALSE(fs::exists(file("never.wav")));
    }
}

TEST_F(RenderOptions, AuditionPlaysEachInstrumentOnItsNotesAndNamesTheUnknown) {
    // One note: a quarter sounding, an eighth of rest, two bars of tail.
    const uint64_t noteFrames = (4 + 2 + 32) * 4 * 1378;
    // noteFrames is 38 steps × 4 ticks × 1378 frames = 209,456 frames. Auditioning one instrument
    // must give at least that much.
    const Outcome one = songtool("audition lead C-4 --song " + kSong + " -o " + file("lead.wav"));
    ASSERT_EQ(one.status, 0) << one.err;
    const Decoded lead = decode(file("lead.wav"));
    EXPECT_GE(lead.samples.size() / 2, noteFrames);
    EXPECT_LT(lead.samples.size() / 2, noteFrames + 8816);
    EXPECT_GT(rmsDb(lead.samples), 30.0) << "the lead sounds";

    const Outcome all = songtool("audition --all C-4 --song " + kSong + " -o " + file("all.wav"));
    ASSERT_EQ(all.status, 0) << all.err;
    // --all auditions every instrument in turn, so the output must last at least three notes, and
    // stderr names each instrument.
    EXPECT_GE(decode(file("all.wav")).samples.size() / 2, 3 * noteFrames);
    for (const char* name : {"bass", "lead", "drum"}) EXPECT_NE(all.err.find(name), std::string::npos) << name;

    const Outcome unknown = songtool("audition tuba --song " + kSong + " -o " + file("tuba.wav"));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no instrument 'tuba' (it has: bass, lead, drum)"), std::string::npos) << unknown.err;
    // A note name that cannot be read is refused with status 2, and neither refused command may
    // leave its output file behind.
    EXPECT_EQ(songtool("audition lead X-4 --song " + kSong + " -o " + file("x.wav")).status, 2);
    EXPECT_FALSE(fs::exists(file("tuba.wav")) || fs::exists(file("x.wav")));
}

}  // namespace
