// songtool audition: one instrument of a song on a short phrase or on given
// notes, through the song's effects, on the device or into a file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "compiler/note_names.h"
#include "compiler/param_names.h"
#include "options.h"
#include "output_name.h"
#include "playable_song.h"
#include "song/format.h"
#include "whole_song.h"

namespace {

const char kUsage[] =
    "usage: songtool audition INSTRUMENT [NOTE...] [--song SONG.txt|SONG.sgim] [-o FILE]\n"
    "       songtool audition --all [NOTE...] [--song SONG] [-o FILE]\n"
    "\n"
    "Plays an instrument of a song (default: the built-in song, whose\n"
    "instruments are named as `songtool decompile` shows them) on a short\n"
    "phrase, or on the notes given (C-4, F#3, Bb2), with the song's effects.\n"
    "INSTRUMENT is a name or a preset number (0 to 14).\n"
    "\n"
    "  --song SONG  the song whose instruments and effects to use\n"
    "  --all        every instrument in turn, the names shown as they come\n"
    "  -o FILE      render into FILE (.wav, .flac, .ogg, .opus, .mp3) instead\n"
    "  --picture    draw the player's picture while playing\n";

// Up, a chord's notes one by one, and down again.
const char* const kPhrase[] = {"C-3", "G-3", "C-4", "E-4", "G-4", "C-5", "G-4", "E-4", "C-4"};

constexpr int64_t kStepTicks = 4;
constexpr int64_t kHeldSteps = 4;  // a note sounds a quarter (4 steps)...
constexpr int64_t kGapSteps = 2;   // ...then rests an eighth
constexpr int64_t kTailSteps = 32; // two bars for the release and the reverberation

EventDef noteOn(int64_t note) {
    EventDef e;
    e.kind = EventKind::NoteOn;
    e.note = note;
    e.velocity = 100;
    return e;
}

EventDef noteOff() {
    EventDef e;
    e.kind = EventKind::NoteOff;
    return e;
}

StepLine line(std::vector<EventDef> events, int64_t steps) {
    StepLine l;
    l.events = std::move(events);
    l.steps = steps;
    return l;
}

// The loudest master level the song sets: the audition is neither silent
// where the song fades in nor quieter than the song at its fullest.
MasterEvent masterLevel(const SongSource& song) {
    MasterEvent loudest;
    loudest.level.index = 1;  // send.main
    loudest.level.value = 1.0;
    double best = -1;
    for (const MasterEvent& m : song.master) {
        const double value = m.level.raw ? static_cast<double>(m.level.byte) / 16 : m.level.value;
        if (value > best) {
            best = value;
            loudest = m;
        }
    }
    loudest.tick = 0;
    return loudest;
}

// The song with its instruments and effects but one lane playing: each
// instrument in turn loads and plays the notes.
SongSource auditionSong(const SongSource& song, const std::vector<EventDef>& loads,
                        const std::vector<int64_t>& notes) {
    SongSource audition = song;
    audition.time.cycle = {kStepTicks};
    audition.stepGiven = true;
    audition.sections.clear();
    audition.arrangement.clear();
    PatternDef pattern;
    pattern.name = "audition";
    pattern.steps = {kStepTicks};
    for (const EventDef& load : loads) {
        for (size_t i = 0; i < notes.size(); ++i) {
            std::vector<EventDef> events;
            if (i == 0) events.push_back(load);
            events.push_back(noteOn(notes[i]));
            pattern.lines.push_back(line(events, kHeldSteps));
            pattern.lines.push_back(line({noteOff()}, kGapSteps));
        }
        pattern.lines.back().steps += kTailSteps;
    }
    audition.patterns = {pattern};
    TrackDef track;
    track.channel = 1;  // away from the vocoders' tone on channel 0
    track.lane = 0;
    track.patterns = {PatternRef{"audition", 1, {}}};
    audition.tracks = {track};
    audition.hasMaster = true;
    audition.master = {masterLevel(song)};
    for (int bus = 0; bus < 2; ++bus) {
        audition.hasSegments[bus] = false;
        audition.segments[bus].clear();
    }
    return audition;
}

// Note names from the command line; false after printing the bad one.
bool readNotes(const std::vector<std::string>& names, std::vector<int64_t>& notes) {
    for (const std::string& name : names) {
        const int64_t note = parseNote(name);
        if (note < 0) {
            std::fprintf(stderr, "songtool audition: '%s' is not a note: write C-4, F#3, Bb2\n", name.c_str());
            return false;
        }
        notes.push_back(note);
    }
    return true;
}

}  // namespace

int runAudition(int argc, char** argv) {
    const char* songPath = nullptr;
    const char* output = nullptr;
    const char* instrument = nullptr;
    bool all = false, picture = false;
    std::vector<std::string> noteNames;
    // The first word names the instrument, unless --all came before it; the
    // others are notes.
    const auto operand = [&](const char* word) {
        if (instrument == nullptr && !all) instrument = word;
        else noteNames.push_back(word);
        return true;
    };
    const int status = parseCommandLine("audition", kUsage, argc, argv,
                                        {textOption("--song", songPath), textOption("-o", output),
                                         flagOption("--all", all), flagOption("--picture", picture)},
                                        operand);
    if (status >= 0) return status;
    if (output != nullptr && !outputNameFits("audition", output, OutputKind::Audio)) return 2;
    if (instrument == nullptr && !all) {
        std::fprintf(stderr, "songtool audition: which instrument? (or --all)\n%s", kUsage);
        return 2;
    }
    std::vector<int64_t> notes;
    if (!readNotes(noteNames, notes)) return 2;
    if (notes.empty()) {
        for (const char* name : kPhrase) notes.push_back(parseNote(name));
    }

    const std::unique_ptr<PlayableSong> song = loadPlayableSong("audition", songPath);
    if (!song) return 2;
    std::vector<EventDef> loads;
    std::vector<std::string> names;
    for (const InstrumentDef& def : song->source.instruments) {
        if (!all && def.name != instrument) continue;
        EventDef load;
        load.kind = EventKind::LoadPreset;
        load.instrument = def.name;
        loads.push_back(load);
        names.push_back(def.name);
    }
    if (loads.empty() && !all) {
        char* end = nullptr;
        const long preset = std::strtol(instrument, &end, 10);
        if (*instrument != '\0' && *end == '\0' && preset >= 0 && preset <= 14) {
            EventDef load;
            load.kind = EventKind::LoadPreset;
            load.presetIndex = static_cast<int>(preset);
            loads.push_back(load);
            names.push_back("preset " + std::to_string(preset));
        }
    }
    if (loads.empty()) {
        std::string known;
        for (const InstrumentDef& def : song->source.instruments) known += (known.empty() ? "" : ", ") + def.name;
        std::fprintf(stderr, "songtool audition: %s has no instrument '%s' (it has: %s)\n", song->name.c_str(),
                     instrument ? instrument : "", known.empty() ? "none" : known.c_str());
        return 2;
    }
    std::unique_ptr<PlayableSong> compiled =
        compilePlayableSong("audition", song->title + " audition", auditionSong(song->source, loads, notes));
    if (!compiled) return 1;

    // Where each instrument starts, so a listener knows what is heard.
    const double perInstrument = static_cast<double>(notes.size() * (kHeldSteps + kGapSteps) + kTailSteps) *
                                 kStepTicks * kNoteTick / kSampleRate;
    for (size_t i = 0; i < names.size(); ++i) {
        std::fprintf(stderr, "%7.2f s  %s\n", perInstrument * static_cast<double>(i), names[i].c_str());
    }
    return output ? renderWholeSong(*compiled, output) : playWholeSong(std::move(compiled), picture);
}
