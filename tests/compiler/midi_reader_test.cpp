// The MIDI reader: running status, note-ons of velocity 0, the tempo and
// meter at the start, and a clear refusal of every broken file.
#include <gtest/gtest.h>

#include <string>

#include "compile_helpers.h"
#include "compiler/import/midi_import.h"
#include "sequencer/song_figures.h"
#include "sequencer/song_schedule.h"
#include "song/song_image.h"

namespace {

std::string chunk(const char* id, const std::string& body) {
    const size_t n = body.size();
    return std::string(id, 4) + std::string{0, 0, static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + body;
}

std::string header(int format, int tracks, int division) {
    return chunk("MThd", std::string{0, static_cast<char>(format), 0, static_cast<char>(tracks),
                                     static_cast<char>(division >> 8), static_cast<char>(division & 0xFF)});
}

bool read(const std::string& bytes, MidiFile& midi, std::string& error) {
    return readMidi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), midi, error);
}

const std::string kEnd("\x00\xFF\x2F\x00", 4);

// Notes played with the built-in song's instruments, as the live instrument plays them.
ImportTarget builtInSong() {
    static const SongView song = embeddedSong();
    return {&song};
}

}  // namespace

TEST(MidiReader, ReadsRunningStatusTempoMeterAndPrograms) {
    // Track 0: 90 beats a minute, 3/4. Track 1: program 33 on channel 2, then C-4 and E-4 under
    // one running status, E-4 released by a note-on of velocity 0, C-4 by a note-off.
    const std::string conductor = std::string("\x00\xFF\x51\x03\x0A\x2C\x2B", 7) +
                                  std::string("\x00\xFF\x58\x04\x03\x02\x18\x08", 8) + kEnd;
    const std::string notes = std::string("\x00\xC2\x21", 3) + std::string("\x00\x92\x3C\x50", 4) +
                              std::string("\x00\x40\x64", 3) + std::string("\x60\x40\x00", 3) +
                              std::string("\x60\x82\x3C\x00", 4) + kEnd;
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(read(header(1, 2, 96) + chunk("MTrk", conductor) + chunk("MTrk", notes), midi, error)) << error;
    EXPECT_EQ(midi.tempo, 666667u);
    EXPECT_EQ(midi.meterBeats, 3);
    EXPECT_EQ(midi.meterNote, 4);
    ASSERT_EQ(midi.programChanges.size(), 1u);
    EXPECT_EQ(midi.programChanges[0].channel, 2);
    EXPECT_EQ(midi.programChanges[0].program, 33);
    ASSERT_EQ(midi.notes.size(), 2u);
    EXPECT_EQ(midi.notes[0].key, 60);
    EXPECT_EQ(midi.notes[0].end, 192);
    EXPECT_EQ(midi.notes[1].key, 64);
    EXPECT_EQ(midi.notes[1].velocity, 100);
    EXPECT_EQ(midi.notes[1].end, 96);

    // Program 33 is past the song's instruments: channel 3 keeps instrument 2.
    ImportReport report;
    const std::string text = importMidi(midi, "test.mid", builtInSong(), report);
    EXPECT_NE(text.find("tempo 96.01\nmeter 3/4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("instrument inst2 2"), std::string::npos) << text;
    EXPECT_NE(text.find("  load inst2 C-4 80 ~8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  load inst2 E-4 100 ~4\n  off\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 program change(s) past instrument 14 are left out"), std::string::npos) << text;

    // Without a song, General MIDI program 33 is a bass.
    const std::string library = importMidi(midi, "test.mid", {}, report);
    EXPECT_NE(library.find("instrument bass like library:bass"), std::string::npos) << library;
    EXPECT_NE(library.find("  load bass C-4 80 ~8\n"), std::string::npos) << library;
}

TEST(MidiReader, RefusesBrokenFilesWithTheFault) {
    const std::string track = chunk("MTrk", std::string("\x00\x90\x3C\x40\x60\x3C\x00", 7) + kEnd);
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"RIFF....WAVEfmt ", "does not start with 'MThd'"},
        {header(2, 1, 96) + track, "format 2 is not read"},
        {header(0, 1, 0xE728) + track, "time-code frames"},
        {header(0, 1, 0) + track, "0 ticks per quarter note"},
        {header(0, 1, 96), "holds no track"},
        {header(0, 1, 96) + track.substr(0, 10), "runs past the end of the file"},
        {header(0, 1, 96) + chunk("MTrk", std::string("\x00\x3C\x40", 3)), "a data byte stands where an event"},
        {header(0, 1, 96) + chunk("MTrk", std::string("\xFF\xFF\xFF\xFF\x7F", 5)), "longer than four bytes"},
        {header(0, 1, 96) + chunk("MTrk", std::string("\x00\x90\x3C", 3)), "ends inside an event"},
        {header(0, 1, 96) + chunk("MTrk", std::string("\x00\xF2\x00\x00", 4)), "does not belong in a file"},
        {header(0, 1, 1) + chunk("MTrk", std::string("\x00\x90\x3C\x40\x8F\xFF\xFF\x7F\x3C\x00", 10)),
         "longer than 1000000 sixteenth notes"},
    };
    for (const auto& c : cases) {
        MidiFile midi;
        std::string error;
        EXPECT_FALSE(read(c.bytes, midi, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(MidiReader, TempoAndMeterOutsideTheLanguageStillImportToASongThatCompiles) {
    // Tempo 3.6 beats a minute (found by the fuzzer), 0 microseconds a quarter (infinitely fast),
    // and a meter of 200 beats: each becomes one the language can write, and the source compiles.
    const std::string note = std::string("\x00\x90\x3C\x40\x60\x3C\x00", 7);
    const struct {
        std::string conductor;
        const char* warning;
    } cases[] = {
        {std::string("\x00\xFF\x51\x03\xFE\x71\x87", 7), "outside 10 to 1000; 10 is used"},
        {std::string("\x00\xFF\x51\x03\x00\x00\x00", 7), "outside 10 to 1000; 1000 is used"},
        {std::string("\x00\xFF\x58\x04\xC8\x02\x18\x08", 8), nullptr},
    };
    for (const auto& c : cases) {
        MidiFile midi;
        std::string error;
        ASSERT_TRUE(read(header(0, 1, 96) + chunk("MTrk", c.conductor + note + kEnd), midi, error)) << error;
        ImportReport report;
        const std::string text = importMidi(midi, "test.mid", builtInSong(), report);
        const CompileResult result = compileText(text);
        EXPECT_TRUE(result.ok) << text << result.messages();
        if (c.warning) {
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        }
    }
}

TEST(MidiReader, ATempoChangeStartsPatternsWithTheirOwnStepAndEveryLaneKeepsTime) {
    // 120 beats a minute, then 60 and 3/4 from bar 2. Channel 1 plays C-4 and E-4 a bar each;
    // channel 2 holds G-4 across the change.
    const std::string conductor = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +
                                  std::string("\x83\x00\xFF\x51\x03\x0F\x42\x40", 8) +
                                  std::string("\x00\xFF\x58\x04\x03\x02\x18\x08", 8) + kEnd;
    const std::string notes = std::string("\x00\x90\x3C\x64\x00\x91\x43\x64", 8) + std::string("\x83\x00\x80\x3C\x00", 5) +
                              std::string("\x00\x90\x40\x64", 4) + std::string("\x83\x00\x80\x40\x00", 5) +
                              std::string("\x00\x81\x43\x00", 4) + kEnd;
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(read(header(1, 2, 96) + chunk("MTrk", conductor) + chunk("MTrk", notes), midi, error)) << error;
    ImportReport report;
    const std::string text = importMidi(midi, "change.mid", builtInSong(), report);
    EXPECT_NE(text.find("# From bar 2:1 the tempo of 60.00 is played at 60.01: patterns ending in -2 step 8."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("pattern ch0-lane0-2  # MIDI channel 2\n  step 8\n  load inst1 ~16\n  off\nend"), std::string::npos)
        << text;
    EXPECT_NE(text.find("1 meter change(s) after the start are not kept (the first, to 3/4, at bar 2:1)"),
              std::string::npos)
        << text;
    const CompileResult result = compileText(text);
    ASSERT_TRUE(result.ok) << text << result.messages();
    // A bar of 16 four-tick steps, a bar of 16 eight-tick steps, and the closing step: on both
    // lanes that play in the second bar (channel 2's carrier on lane 0, channel 1's E-4 on lane 3).
    const SongFigures figures = songFigures(result.tables.view());
    for (int lane : {0, 3}) EXPECT_EQ(figures.tracks[lane].endSample, (64u + 128u + 8u) * kNoteTick) << lane;
}

TEST(MidiReader, EveryVelocityFromOneTo127IsPlayedAsTheFileGivesIt) {
    // One note a quarter on one channel, from the softest velocity to the
    // loudest: an importer that clamps or rescales velocities changes some.
    const int velocities[] = {1, 2, 63, 64, 100, 126, 127};
    std::string notes;
    for (int v : velocities) {
        notes += std::string{0, static_cast<char>(0x90), 0x3C, static_cast<char>(v)};
        notes += std::string{0x60, static_cast<char>(0x80), 0x3C, 0};
    }
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(read(header(0, 1, 96) + chunk("MTrk", notes + kEnd), midi, error)) << error;
    ImportReport report;
    const std::string text = importMidi(midi, "velocities.mid", {}, report);
    const CompileResult result = compileText(text);
    ASSERT_TRUE(result.ok) << text << result.messages();
    // The notes take turns on the lanes: their velocities are read in the order they play.
    std::vector<int> played;
    for (const LaneEvent& e : recordSchedule(result.tables.view()).events)
        if (e.kind == LaneEventKind::noteOn) played.push_back(e.second);
    EXPECT_EQ(played, std::vector<int>(std::begin(velocities), std::end(velocities))) << text;
}

TEST(MidiImport, TheDrumChannelTakesTheLibrarysDrums) {
    MidiFile midi;
    midi.division = 4;  // a tick is a sixteenth
    const struct {
        int key;
        const char* drum;
    } kit[] = {{36, "kick"}, {37, "rim"}, {38, "snare"}, {39, "clap"}, {42, "hat"},
               {45, "tom"},  {46, "open-hat"}, {49, "cymbal"}};
    int64_t at = 0;
    for (const auto& k : kit) midi.notes.push_back({at, at + 1, 9, k.key, 100}), at += 2;
    ImportReport report;
    const std::string source = importMidi(midi, "kit.mid", {}, report);
    for (const auto& k : kit)
        EXPECT_NE(source.find(std::string("instrument ") + k.drum + " like library:" + k.drum), std::string::npos)
            << k.key << "\n" << source;
    const CompileResult r = compileText(source);
    EXPECT_TRUE(r.ok) << r.messages() << source;

    // With a song, channel 10 plays its instrument 9, as the live instrument does.
    const std::string song = importMidi(midi, "kit.mid", builtInSong(), report);
    EXPECT_NE(song.find("instrument inst9 9"), std::string::npos) << song;
    EXPECT_EQ(song.find("like library:"), std::string::npos) << song;
}

TEST(MidiReader, NotesTakeTheLanesOfTheVoiceMapAndTheOldestGivesWay) {
    // Channel 2 (a carrier instrument in the built-in song) plays C-4 for a step; channel 5
    // strikes 22 keys a step apart and holds them all to step 30: the 22nd takes the first's lane.
    std::string notes = std::string("\x00\x91\x3C\x40", 4) + std::string("\x18\x81\x3C\x00", 4);
    for (int k = 0; k < 22; ++k) notes += std::string(k ? "\x18\x94" : "\x00\x94", 2) + static_cast<char>(40 + k) + "\x50";
    notes += std::string("\x81\x40\x84\x28\x00", 5);  // 8 steps later, at step 30, key 40 lets go
    for (int k = 1; k < 22; ++k) notes += std::string("\x00\x84", 2) + static_cast<char>(40 + k) + '\0';
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(read(header(0, 1, 96) + chunk("MTrk", notes + kEnd), midi, error)) << error;
    ImportReport report;
    const std::string text = importMidi(midi, "voices.mid", builtInSong(), report);
    EXPECT_NE(text.find("pattern ch0-lane0  # MIDI channel 2\n  load inst1 C-4 64\n  off\nend"), std::string::npos)
        << text;
    EXPECT_NE(text.find("pattern ch0-lane2  # MIDI channel 5\n  off ~1\n  load inst4 E-2 80 ~21\n  C#4 80 ~8\n  off\nend"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("track 5 3"), std::string::npos) << text;
    EXPECT_EQ(report.droppedNotes, 0);
    EXPECT_NE(text.find("# 1 note(s) cut short"), std::string::npos) << text;
    ASSERT_TRUE(compileText(text).ok) << text;
}
