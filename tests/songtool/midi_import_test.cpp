// songtool import on files that abc2midi makes from its example tunes: every
// note of the file, as an independent reader (mftext) lists it, is played by
// the compiled song at the same bar and beat, with its key and velocity.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/compile_file.h"
#include "compiler/decompile/song_content.h"
#include "compiler/parse/song_parser.h"

namespace {

using Note = std::tuple<int64_t, int64_t, int64_t>;  // step, key, velocity

std::string scratch(const std::string& name) {
    return testing::TempDir() + "midi_import_" + std::to_string(getpid()) + "_" + name;
}

int run(const std::string& command) {
    const int raw = std::system((command + " >" + scratch("out.txt") + " 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The note-ons mftext lists, on the sixteenth grid of the file's division.
std::vector<Note> listedNotes(const std::string& midi) {
    run("mftext " + midi);
    std::istringstream in(slurp(scratch("out.txt")));
    std::vector<Note> notes;
    std::string line;
    long division = 0;
    while (std::getline(in, line)) {
        long time, channel, key, velocity;
        if (std::sscanf(line.c_str(), "Header format=%*d ntrks=%*d division=%ld", &division) == 1) continue;
        if (std::sscanf(line.c_str(), "Time=%ld Note on, chan=%ld pitch=%ld vol=%ld", &time, &channel, &key,
                        &velocity) == 4 &&
            velocity > 0)
            notes.emplace_back((time * 4 + division / 2) / division, key, velocity);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The note-ons the compiled song plays, in steps of `stepTicks`.
std::vector<Note> playedNotes(const SongView& song, int64_t stepTicks) {
    std::vector<Note> notes;
    for (const auto& track : playedEvents(decodeSong(song))) {
        int64_t tick = 0;
        for (const ContentEvent& e : track) {
            if (e.command == 0) notes.emplace_back(tick / stepTicks, e.note, e.velocity);
            tick += e.delay;
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

}  // namespace

TEST(MidiImport, AbcExampleTunesKeepEveryNoteAtItsBarAndBeat) {
    if (run("{ command -v abc2midi && command -v mftext; }") != 0) {
        // In CI every check runs: a missing tool fails it there.
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "abc2midi (Debian's abcmidi) is missing";
        GTEST_SKIP() << "abc2midi (Debian's abcmidi) is missing";
    }
    int tunes = 0;
    for (const char* tune : {"boys", "coleraine", "demo", "drums", "baym_rebin", "dergasn"}) {
        SCOPED_TRACE(tune);
        const std::string abc = std::string("/usr/share/doc/abcmidi/examples/") + tune + ".abc";
        if (!std::ifstream(abc)) continue;
        const std::string midi = scratch(std::string(tune) + ".mid"), source = scratch(std::string(tune) + ".txt");
        ASSERT_EQ(run("abc2midi " + abc + " -o " + midi), 0) << slurp(scratch("out.txt"));
        ASSERT_EQ(run(std::string(BINARY_DIR) + "/songtool import " + midi + " -o " + source), 0)
            << slurp(scratch("out.txt"));
        SongTables tables;
        std::vector<uint8_t> image;
        Diagnostics diags;
        ASSERT_TRUE(compileSongFile(source, fileLoader(), tables, image, diags)) << slurp(source);
        for (const Diagnostic& d : diags.list) ADD_FAILURE() << formatDiagnostic(d);
        // The step the importer chose stands in its tempo line.
        const std::string text = slurp(source);
        const double tempo = std::stod(text.substr(text.find("\ntempo ") + 7));
        const int64_t stepTicks = std::llround(44100.0 * 60 / (4 * tempo * 1378));
        const std::vector<Note> listed = listedNotes(midi);
        EXPECT_FALSE(listed.empty());
        EXPECT_EQ(playedNotes(tables.view(), stepTicks), listed);
        ++tunes;
    }
    EXPECT_GT(tunes, 3);
}

TEST(MidiImport, RefusesWhatIsNotAMidiFileAndNamesTheMissingOutput) {
    const std::string bad = scratch("bad.mid");
    std::ofstream(bad) << "MThd this is not";
    EXPECT_EQ(run(std::string(BINARY_DIR) + "/songtool import " + bad + " -o " + scratch("bad.txt")), 2);
    EXPECT_NE(slurp(scratch("out.txt")).find("songtool import: " + bad + ": "), std::string::npos)
        << slurp(scratch("out.txt"));
    EXPECT_FALSE(std::ifstream(scratch("bad.txt")));
    EXPECT_EQ(run(std::string(BINARY_DIR) + "/songtool import " + bad), 2);
    EXPECT_NE(slurp(scratch("out.txt")).find("missing -o SONG.txt"), std::string::npos);
}
