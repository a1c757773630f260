// songtool export to MIDI and back through songtool import: every note keeps
// its key, its velocity and its exact note tick, on the built-in song and on
// random images; an independent reader (mftext) sees as many note-ons as the
// song plays.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/compile_file.h"
#include "compiler/parse/song_parser.h"
#include "compiler/random_song.h"
#include "sequencer/song_schedule.h"
#include "song/song_image.h"

namespace {

// sample, key, velocity, and the instrument the lane has loaded (-1: none)
using Note = std::tuple<uint64_t, uint32_t, int32_t, int>;

std::string scratch(const std::string& name) {
    return testing::TempDir() + "midi_export_" + std::to_string(getpid()) + "_" + name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int songtool(const std::string& args) {
    const std::string command = std::string(BINARY_DIR) + "/songtool " + args + " >" + scratch("out.txt") + " 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The note-ons a song plays that MIDI can hold, velocities above 127 at 127,
// each with the preset its lane plays it with (an index past the last loads
// preset 0, as in the synthesizer).
std::vector<Note> playedNotes(const SongView& song) {
    std::vector<Note> notes;
    int loaded[kNoteTrackCount];
    std::fill(loaded, loaded + kNoteTrackCount, -1);
    for (const LaneEvent& e : recordSchedule(song).events) {
        const uint32_t lane = e.channel * kLanesPerChannel + e.lane;
        if (e.kind == LaneEventKind::loadPreset) loaded[lane] = e.first < kPresetCount ? static_cast<int>(e.first) : 0;
        if (e.kind == LaneEventKind::noteOn && e.first <= 127 && e.second > 0)
            notes.emplace_back(e.sample, e.first, std::min(e.second, 127), loaded[lane]);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The notes without their instruments, or without those that have none.
std::vector<Note> withoutInstruments(std::vector<Note> notes) {
    for (Note& n : notes) std::get<3>(n) = -1;
    return notes;
}
std::vector<Note> withInstruments(std::vector<Note> notes) {
    std::erase_if(notes, [](const Note& n) { return std::get<3>(n) < 0; });
    return notes;
}

// Exports `image` (a file, or empty for the built-in song), imports the MIDI
// file, with the song's instruments when `withSong` (else the library's), and
// compiles it; the notes the result plays.
std::vector<Note> roundTrip(const std::string& image, bool withSong, std::string& log) {
    const std::string midi = scratch("song.mid"), source = scratch("song.txt"), song = scratch("song.sgim");
    const std::string import = "import " + midi + " -o " + source + (withSong ? " --song " + song : "");
    if (songtool("export " + image + " -o " + midi) != 0 || songtool("export " + image + " -o " + song) != 0 ||
        songtool(import) != 0) {
        log = slurp(scratch("out.txt"));
        return {};
    }
    log = slurp(scratch("out.txt"));
    SongTables tables;
    std::vector<uint8_t> bytes;
    Diagnostics diags;
    if (!compileSongFile(source, fileLoader(), tables, bytes, diags)) {
        log += slurp(source);
        return {};
    }
    const std::vector<Note> notes = playedNotes(tables.view());
    return withSong ? notes : withoutInstruments(notes);
}

}  // namespace

TEST(MidiExport, TheBuiltInSongComesBackNoteForNote) {
    // With the song's instruments every note comes back with its own; with
    // the library's, every note still keeps its key, velocity and time.
    std::string log;
    const std::vector<Note> expected = playedNotes(embeddedSong());
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_EQ(withInstruments(expected), expected);
    EXPECT_EQ(roundTrip("", true, log), expected) << log;
    EXPECT_EQ(roundTrip("", false, log), withoutInstruments(expected)) << log;

    // mftext reads as many note-ons as the song plays.
    const int raw = std::system(("mftext " + scratch("song.mid") + " >" + scratch("mftext.txt") + " 2>&1").c_str());
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
        if (std::getenv("CI") != nullptr) FAIL() << "mftext (Debian's abcmidi) is missing";
        GTEST_SKIP() << "mftext (Debian's abcmidi) is missing";
    }
    std::istringstream listing(slurp(scratch("mftext.txt")));
    size_t noteOns = 0;
    for (std::string line; std::getline(listing, line);) {
        long velocity = 0;
        const size_t at = line.find("Note on");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "Note on, chan=%*d pitch=%*d vol=%ld", &velocity) == 1 &&
            velocity > 0)
            ++noteOns;
    }
    EXPECT_EQ(noteOns, expected.size());
}

TEST(MidiExport, RandomImagesComeBackNoteForNote) {
    std::mt19937 rng(2712);
    int compared = 0;
    size_t notes = 0, instrumentless = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const SongTables song = randomSong(rng);
        const std::vector<uint8_t> bytes = writeSongImage(song.view());
        const std::string image = scratch("random.sgim");
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        const std::vector<Note> played = playedNotes(song.view());
        for (bool withSong : {true, false}) {
            SCOPED_TRACE(withSong ? "with the song's instruments" : "with the library's");
            std::string log;
            const std::vector<Note> back = roundTrip(image, withSong, log);
            // Notes of a lane that has loaded no instrument come back only without the song, which says so.
            const std::vector<Note> expected = withSong ? withInstruments(played) : withoutInstruments(played);
            if (withSong && expected.size() < played.size()) {
                EXPECT_NE(log.find("channel 16 dropped"), std::string::npos) << log;
            }
            instrumentless += played.size() - withInstruments(played).size();
            if (log.find("dropped: another note took their lane") != std::string::npos) {
                // More notes start at once than the lanes hold: it says so, and keeps the rest.
                EXPECT_LT(back.size(), expected.size()) << log;
                continue;
            }
            EXPECT_EQ(back, expected) << log;
            ++compared;
            notes += back.size();
        }
    }
    EXPECT_GT(compared, 12);
    EXPECT_GT(notes, 200u);
    EXPECT_GT(instrumentless, 0u);
}

TEST(MidiExport, RefusesAnUnknownFormatAndKeepsTheImageForm) {
    EXPECT_EQ(songtool("export -o " + scratch("song.wav")), 2);
    EXPECT_NE(slurp(scratch("out.txt")).find("is named as audio"), std::string::npos);
    EXPECT_EQ(songtool("export -o " + scratch("song.sgim")), 0);
    const std::string written = slurp(scratch("song.sgim"));
    EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(embeddedSongBytes()), embeddedSongSize()));
}
