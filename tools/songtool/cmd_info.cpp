// songtool info: the figures of a song, found by playing its sequencer
// without audio.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands.h"
#include "compiler/encode/arrangement.h"
#include "options.h"
#include "playable_song.h"
#include "sequencer/song_figures.h"
#include "song/format.h"
#include "song/shown_text.h"
#include "song/song_title.h"
#include "song_file.h"

namespace {

const char kUsage[] =
    "usage: songtool info [SONG.sgim|SONG.txt] [--json]\n"
    "\n"
    "Plays the sequencer of a song without rendering audio and prints its\n"
    "figures: for each of the 26 tracks the sample at which it ends, its last\n"
    "event and its counts (note-ons, note-offs, parameter sets, preset loads and\n"
    "patterns for the 24 note tracks; segments, holds, runs and ticks for the two\n"
    "automation tracks); the sample at which the song ends, and the buffers,\n"
    "frames and seconds the player plays. Without SONG.sgim: the built-in song.\n"
    "Song source (SONG.txt) is compiled first, and its length and the start of\n"
    "every section it arranges are given in bars and beats too; an image keeps\n"
    "no tempo or meter, so for one the length is given in note ticks.\n"
    "\n"
    "  --json   print the figures as one JSON object\n"
    "  --help   print this help\n";

// 7438444 -> "7,438,444": samples are easier to read in groups.
std::string grouped(uint64_t n) {
    // Digits are counted from the right: a comma goes before each digit that has a multiple of
    // three digits after it. For 7438444, which has seven digits, commas go before i = 1 (six
    // digits left) and i = 4 (three left).
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Converts a sample index to seconds at kSampleRate; every time shown in seconds goes through it.
double secondsAt(uint64_t sample) { return static_cast<double>(sample) / kSampleRate; }

std::string trackName(uint32_t i) {
    // Note tracks are named by channel and lane, four lanes to a channel, so track 9 is "ch 2 lane
    // 1". From kNoteTrackCount on, index 24 is bus A and any other index is bus B.
    if (i >= kNoteTrackCount) return i == 24 ? "bus A" : "bus B";
    char name[32];
    std::snprintf(name, sizeof name, "ch %u lane %u", i / 4, i % 4);
    return name;
}

std::string lastEvent(int64_t sample) {
    // kNoEvent marks a track that had no event; it prints as a dash in place of a sample.
    return sample == kNoEvent ? "-" : grouped(static_cast<uint64_t>(sample));
}

// What the source tells about time, which an image does not keep.
struct SourceTime {
    // Set only when the song was compiled from source; for an image it stays false, and time and
    // sections go unused.
    bool known = false;
    MusicalTime time;
    std::vector<std::pair<std::string, int64_t>> sections;  // name, note tick
};

// The tempo the song really plays: a quarter note is four steps of whole
// ticks of kNoteTick samples, so only some tempos are exact.
double realTempo(const MusicalTime& time) {
    // The cycle holds each step's length in note ticks, and tempoOfStep takes their mean. A cycle
    // of {n, n + 1} gives n + 0.5. An empty cycle divides by 1, so the mean is 0.
    double ticks = 0;
    for (int64_t step : time.cycle) ticks += static_cast<double>(step);
    return tempoOfStep(ticks / static_cast<double>(std::max<size_t>(time.cycle.size(), 1)));
}

std::string barBeatOf(const SourceTime& t, uint64_t sample) {
    // Samples become whole note ticks, rounded down, before barBeat places them in the song's
    // meter.
    return t.time.barBeat(static_cast<int64_t>(sample / kNoteTick));
}

void printMusicalTime(const SourceTime& t, const SongFigures& f) {
    const uint64_t end = f.song.endSample;
    // An image has no tempo or meter, so its length is given in note ticks only, rounded down.
    if (!t.known) {
        std::printf("length: %s note ticks of %s samples; an image keeps no tempo or meter, so bars and beats "
                    "are known only to its source\n",
                    grouped(end / kNoteTick).c_str(), grouped(kNoteTick).c_str());
        return;
    }
    std::printf("meter %lld/%lld, steps of", static_cast<long long>(t.time.beatsPerBar),
                static_cast<long long>(16 / t.time.stepsPerBeat));
    for (int64_t ticks : t.time.cycle) std::printf(" %lld", static_cast<long long>(ticks));
    std::printf(" ticks\n");
    std::printf("tempo %.3f quarter notes a minute, as played: a step is whole ticks of %s samples\n",
                realTempo(t.time), grouped(kNoteTick).c_str());
    std::printf("song ends at bar:beat %s (sample %s, %.2f s)\n", barBeatOf(t, end).c_str(), grouped(end).c_str(),
                secondsAt(end));
    // Only a source that arranges named sections has any; without them the table is left out.
    if (t.sections.empty()) return;
    std::printf("\n%-20s %10s %12s %10s\n", "section", "bar:beat", "sample", "seconds");
    for (const auto& [name, tick] : t.sections) {
        // Section starts are kept in note ticks and become samples at kNoteTick each.
        const uint64_t sample = static_cast<uint64_t>(tick) * kNoteTick;
        std::printf("%-20s %10s %12s %10.2f\n", terminalText(name).c_str(), barBeatOf(t, sample).c_str(),
                    grouped(sample).c_str(), secondsAt(sample));
    }
}

void printText(const std::string& name, const std::string& title, const SongFigures& f) {
    std::printf("song: %s\n", terminalText(name).c_str());
    if (!title.empty()) std::printf("title: %s\n", terminalText(title).c_str());
    std::printf("\n");
    std::printf("%-15s %12s %12s %8s %8s %6s %6s  %s\n", "track", "ends at", "last event", "note-on", "note-off",
                "param", "preset", "patterns");
    for (uint32_t i = 0; i < kNoteTrackCount; ++i) {
        const TrackFigures& t = f.tracks[i];
        std::printf("%2u %-12s %12s %12s %8u %8u %6u %6u  %u (%u distinct)\n", i, trackName(i).c_str(),
                    grouped(t.endSample).c_str(), lastEvent(t.lastEventSample).c_str(), t.noteOns, t.noteOffs,
                    t.paramSets, t.presetLoads, t.patternRefs, t.distinctPatterns);
    }
    // The tracks after the note tracks are the two automation buses, which count segments, holds,
    // runs and ticks in place of notes.
    for (uint32_t i = kNoteTrackCount; i < kTrackCount; ++i) {
        const TrackFigures& t = f.tracks[i];
        std::printf("%2u %-12s %12s %12s  %u segments: %u holds, %u runs, %s ticks\n", i, trackName(i).c_str(),
                    grouped(t.endSample).c_str(), lastEvent(t.lastEventSample).c_str(), t.segments, t.holds,
                    t.runs, grouped(t.ticks).c_str());
    }
    const TrackFigures& s = f.song;
    std::printf("\nnote events: %s note-ons, %s note-offs, %s parameter sets, %s preset loads\n",
                grouped(s.noteOns).c_str(), grouped(s.noteOffs).c_str(), grouped(s.paramSets).c_str(),
                grouped(s.presetLoads).c_str());
    std::printf("patterns: %s references to %s distinct patterns\n", grouped(s.patternRefs).c_str(),
                grouped(s.distinctPatterns).c_str());
    std::printf("scheduler runs: %s\n", grouped(f.schedulerRuns).c_str());
    // A song with no event at all has no sample to give for its last one.
    if (s.lastEventSample != kNoEvent) {
        std::printf("last event at sample %s (%.2f s)\n", lastEvent(s.lastEventSample).c_str(),
                    secondsAt(static_cast<uint64_t>(s.lastEventSample)));
    } else {
        std::printf("no events\n");
    }
    // When following stopped before the song ended, endSample is only where it stopped, so the end
    // and buffer lines are left out.
    if (!f.complete) {
        std::printf("the song has not ended by sample %s (%.2f s), the furthest songtool follows a song: "
                    "the figures above count up to there\n",
                    grouped(f.song.endSample).c_str(), secondsAt(f.song.endSample));
        return;
    }
    // Buffers are counted from 1: the end lies endSample % kBufferFrames frames into buffer
    // endSample / kBufferFrames + 1.
    std::printf("song ends at sample %s (%.2f s), %s frames into buffer %s\n", grouped(s.endSample).c_str(),
                secondsAt(s.endSample), grouped(s.endSample % kBufferFrames).c_str(),
                grouped(s.endSample / kBufferFrames + 1).c_str());
    std::printf("plays %s buffers of %s frames: %s frames, %.2f s\n", grouped(f.buffers).c_str(),
                grouped(kBufferFrames).c_str(), grouped(f.frames).c_str(), f.seconds);
}

// A missing event has no number, so it becomes JSON null in place of the kNoEvent value.
std::string jsonSample(int64_t sample) { return sample == kNoEvent ? "null" : std::to_string(sample); }

// Adds the note counts, the automation counts or both to an open JSON object, each group led by a
// comma because fields are already printed before it.
void printJsonCounts(const TrackFigures& t, bool notes, bool automation) {
    if (notes) {
        std::printf(", \"noteOns\": %u, \"noteOffs\": %u, \"paramSets\": %u, \"presetLoads\": %u, "
                    "\"patternRefs\": %u, \"distinctPatterns\": %u",
                    t.noteOns, t.noteOffs, t.paramSets, t.presetLoads, t.patternRefs, t.distinctPatterns);
    }
    if (automation) {
        std::printf(", \"segments\": %u, \"holds\": %u, \"runs\": %u, \"ticks\": %u", t.segments, t.holds, t.runs,
                    t.ticks);
    }
}

void printJson(const std::string& name, const std::string& title, const SongFigures& f, const SourceTime& t) {
    std::printf("{\n  \"song\": %s,\n", jsonString(name).c_str());
    if (!title.empty()) std::printf("  \"title\": %s,\n", jsonString(title).c_str());
    std::printf("  \"tracks\": [\n");
    // Every track goes into one array, told apart by kind: note tracks carry channel and lane, and
    // automation tracks carry bus A or B.
    for (uint32_t i = 0; i < kTrackCount; ++i) {
        const TrackFigures& t = f.tracks[i];
        const bool note = i < kNoteTrackCount;
        if (note) {
            std::printf("    {\"index\": %u, \"kind\": \"note\", \"channel\": %u, \"lane\": %u", i, i / 4, i % 4);
        } else {
            std::printf("    {\"index\": %u, \"kind\": \"automation\", \"bus\": \"%s\"", i, i == 24 ? "A" : "B");
        }
        std::printf(", \"endSample\": %llu, \"lastEventSample\": %s", static_cast<unsigned long long>(t.endSample),
                    jsonSample(t.lastEventSample).c_str());
        printJsonCounts(t, note, !note);
        // No comma after the last track, as JSON allows no trailing one.
        std::printf("}%s\n", i + 1 < kTrackCount ? "," : "");
    }
    const TrackFigures& s = f.song;
    std::printf("  ],\n  \"totals\": {\"lastEventSample\": %s", jsonSample(s.lastEventSample).c_str());
    // The totals carry both groups of counts.
    printJsonCounts(s, true, true);
    std::printf("},\n");
    std::printf("  \"schedulerRuns\": %u,\n", f.schedulerRuns);
    std::printf("  \"endSample\": %llu,\n", static_cast<unsigned long long>(s.endSample));
    std::printf("  \"endSeconds\": %.6f,\n", secondsAt(s.endSample));
    std::printf("  \"bufferFrames\": %u,\n", kBufferFrames);
    std::printf("  \"buffers\": %llu,\n", static_cast<unsigned long long>(f.buffers));
    std::printf("  \"frames\": %llu,\n", static_cast<unsigned long long>(f.frames));
    std::printf("  \"seconds\": %.6f,\n", f.seconds);
    // endNoteTicks is given for every song, source or image, rounded down to whole ticks.
    std::printf("  \"endNoteTicks\": %llu,\n", static_cast<unsigned long long>(s.endSample / kNoteTick));
    // Tempo, the end's bar and beat, and the sections exist only for a song read from source.
    if (t.known) {
        std::printf("  \"tempo\": %.6f,\n", realTempo(t.time));
        std::printf("  \"endBarBeat\": %s,\n  \"sections\": [", jsonString(barBeatOf(t, s.endSample)).c_str());
        for (size_t i = 0; i < t.sections.size(); ++i) {
            const uint64_t sample = static_cast<uint64_t>(t.sections[i].second) * kNoteTick;
            // Each section but the first is led by ", ", which keeps the array valid.
            std::printf("%s{\"name\": %s, \"barBeat\": %s, \"sample\": %llu}", i ? ", " : "",
                        jsonString(t.sections[i].first).c_str(), jsonString(barBeatOf(t, sample)).c_str(),
                        static_cast<unsigned long long>(sample));
        }
        std::printf("],\n");
    }
    // complete comes last, with no comma, and closes the object.
    std::printf("  \"complete\": %s\n}\n", f.complete ? "true" : "false");
}

}  // namespace

int runInfo(int argc, char** argv) {
    const char* path = nullptr;
    bool json = false;
    const int status = parseCommandLine("info", kUsage, argc, argv, {flagOption("--json", json)},
                                        oneOperand("info", kUsage, "song", path));
    if (status >= 0) return status;
    LoadedSong song;
    // time stays unknown unless the song is compiled from source below.
    SourceTime time;
    std::unique_ptr<PlayableSong> source;
    // Source goes through loadPlayableSong so that its musical time and arrangement are known. An
    // image, or the built-in song when path is null, goes through loadSong.
    if (path != nullptr && isSourceFile(path)) {
        source = loadPlayableSong("info", path);
        if (!source) return 2;
        song.name = source->name;
        song.view = source->view;
        Diagnostics again;  // already reported by the compile
        time.known = true;
        time.time = source->source.time;
        // The arrangement is expanded once more to get the note tick at which each named section
        // is placed.
        time.sections = expandArrangement(source->source, again).placedSections;
    } else if (!loadSong("info", path, song)) {
        return 2;
    }
    // The sequencer is followed up to kFollowedSamples; a song still playing there is reported as
    // incomplete.
    const SongFigures figures = songFigures(song.view, kFollowedSamples);
    const std::string title = songTitle(song.view);
    if (json) {
        printJson(song.name, title, figures, time);
    } else {
        printText(song.name, title, figures);
        // In text form the musical time follows only for a song that ended, since it names the bar
        // and beat of that end.
        if (figures.complete) printMusicalTime(time, figures);
    }
    return 0;
}
