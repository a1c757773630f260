#include "compiler/import/import_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "compiler/decompile/decompiler.h"
#include "compiler/musical_time.h"
#include "compiler/note_names.h"
#include "compiler/source_lines.h"

namespace {

// Note lane `l`'s patterns, one for each tempo part it plays in, added to
// `text`; returns its track line.
std::string laneSource(int l, const std::vector<size_t>& laneNotes, const std::vector<PlacedNote>& placed,
                       const std::vector<TempoPart>& parts, int grid, std::string& text) {
    char line[256];
    const int channel = l / 4, lane = l % 4;
    std::vector<PlacedNote> notes;
    std::string midiChannels;
    uint32_t channelsSeen = 0;
    for (size_t i : laneNotes) {
        notes.push_back(placed[i]);
        if (!(channelsSeen >> placed[i].channel & 1))
            midiChannels += (channelsSeen ? ", " : "") + std::to_string(placed[i].channel + 1);
        channelsSeen |= 1u << placed[i].channel;
    }
    // The lane's events by step: releases first, then a load where the instrument changes, then the note.
    std::map<int64_t, std::string> events;
    std::string loaded;
    for (const PlacedNote& p : notes) {
        std::string& at = events[p.start];
        if (loaded != p.instrument) at += std::string(at.empty() ? "" : " ") + "load " + p.instrument;
        loaded = p.instrument;
        at += std::string(at.empty() ? "" : " ") + formatNote(p.key) + " " + std::to_string(p.velocity);
        std::string& end = events[p.end];
        if (end.rfind("off", 0) != 0) end = "off" + std::string(end.empty() ? "" : " ") + end;
    }
    // A release where the next note starts at once is left out: the note takes over.
    for (const PlacedNote& p : notes) {
        std::string& at = events[p.start];
        if (at.rfind("off ", 0) == 0) at = at.substr(4);
    }
    // One pattern for each tempo part the lane plays in; every part but its last lasts the whole part.
    std::string track;
    std::snprintf(line, sizeof line, "track %d %d", channel, lane);
    track = line;
    for (size_t k = 0; k < parts.size(); ++k) {
        const int64_t from = parts[k].step;
        const bool last = k + 1 == parts.size();
        const int64_t until = last ? INT64_MAX : parts[k + 1].step;
        const auto first = events.lower_bound(from);
        if (first == events.end()) break;  // the lane has played its last event
        const auto stop = events.lower_bound(until);
        std::string current = notes.front().instrument;
        for (const PlacedNote& p : notes)
            if (p.start < from) current = p.instrument;
        const std::string pattern = "ch" + std::to_string(channel) + "-lane" + std::to_string(lane) +
                                    (k == 0 ? "" : "-" + std::to_string(k + 1));
        std::snprintf(line, sizeof line, "\npattern %s  # MIDI channel%s %s\n", pattern.c_str(),
                      std::popcount(channelsSeen) > 1 ? "s" : "", midiChannels.c_str());
        text += line;
        if (k > 0 || grid > 1) text += "  step " + std::to_string(parts[k].stepTicks / grid) + "\n";
        const int64_t lead = (first == stop ? until : first->first) - from;
        // A pattern starts with an event. Before the lane's first note an 'off'
        // changes nothing (the lane has loaded nothing yet), so the instrument
        // is loaded at the note's own step, as the live instrument loads it.
        if (lead > 0)
            text += (k == 0 ? std::string("  off") : "  load " + current) + " ~" + std::to_string(lead) + "\n";
        for (auto it = first; it != stop; ++it) {
            auto next = std::next(it);
            const int64_t length = next != stop ? next->first - it->first : last ? 1 : until - it->first;
            text += "  " + it->second + (length == 1 ? "" : " ~" + std::to_string(length)) + "\n";
        }
        text += "end\n";
        track += " " + pattern;
    }
    return track + "\n";
}

}  // namespace

std::string importSource(const MidiFile& midi, const std::string& name, const ImportTarget& target,
                         const QuantisedNotes& quantised, const LaneNotes& lanes, ImportReport& report) {
    const int grid = quantised.grid;
    const std::vector<TempoPart>& parts = quantised.parts;
    const std::vector<PlacedNote>& placed = quantised.notes;
    const double asked = parts.front().asked;
    const double tempo = tempoOfStep(static_cast<double>(parts.front().stepTicks));

    // The name is the user's: a line break in it must not end the comment.
    std::string text = "# Imported from " + escapeText(name, 0) + " by songtool import.\n";
    char line[256];
    std::snprintf(line, sizeof line,
                  "# Its tempo of %.2f quarter notes a minute is played at %.2f, the nearest exact tempo.\n"
                  "# Notes moved by at most %.1f ms (%.1f ms on average) onto the %s grid.\n",
                  asked, tempo, report.largestShiftMs, report.meanShiftMs,
                  grid == 1 ? "sixteenth-note" : ("1/" + std::to_string(16 * grid) + "-note").c_str());
    text += line;
    MusicalTime bars;  // counts steps as ticks, in the file's first meter
    bars.cycle = {1};
    bars.beatsPerBar = midi.meterBeats;
    bars.stepsPerBeat = std::max(1, 16 / midi.meterNote) * grid;
    for (size_t k = 1; k < parts.size(); ++k) {
        std::snprintf(line, sizeof line, "# From bar %s the tempo of %.2f is played at %.2f: patterns ending in -%zu step %lld.\n",
                      bars.barBeat(parts[k].step).c_str(), parts[k].asked,
                      tempoOfStep(static_cast<double>(parts[k].stepTicks)), k + 1,
                      static_cast<long long>(parts[k].stepTicks / grid));
        text += line;
    }
    if (midi.meterChanges) {
        std::snprintf(line, sizeof line,
                      "%d meter change(s) after the start are not kept (the first, to %d/%d, at bar %s): bars are "
                      "counted in %d/%d throughout, and every note keeps its time",
                      midi.meterChanges, midi.changedMeterBeats, midi.changedMeterNote,
                      bars.barBeat(nearestStep(midi, midi.firstMeterChange, grid)).c_str(),
                      midi.meterBeats, midi.meterNote);
        report.warnings.push_back(line);
    }
    std::snprintf(line, sizeof line, "\ntempo %.2f\nmeter %d/%d\n", tempo, midi.meterBeats, midi.meterNote);
    text += line;

    for (const std::string& w : report.warnings) text += "# " + w + "\n";

    uint32_t presets = 0;
    std::set<std::string> library;
    for (const auto& notes : lanes)
        for (size_t i : notes) {
            presets |= 1u << placed[i].preset;
            library.insert(placed[i].instrument);
        }
    if (target.song) {
        text += instrumentSource(*target.song, presets);
    } else {
        text += "\n";
        for (const std::string& instrument : library)
            text += "instrument " + instrument + " like library:" + instrument + "\nend\n";
    }

    std::string tracks;
    for (int l = 0; l < static_cast<int>(kNoteTrackCount); ++l)
        if (!lanes[l].empty()) tracks += laneSource(l, lanes[l], placed, parts, grid, text);
    text += "\n" + tracks;
    text += "\nmaster\n  at 0 level 2\nend\n";
    return text;
}
