/*
 * Runs the quantised notes as a timeline of releases and starts through a VoiceMap, so each note
 * gets the lane the live instrument would give it. The file's program changes are applied as the
 * timeline reaches their ticks. With a song they go to the map, which may refuse them. Without one
 * they are kept per channel, and the drum channel picks a library drum by key while other channels
 * pick an instrument by General MIDI family. Notes lost or shortened on the way are counted into
 * the report.
 */
#include "compiler/import/voice_assignment.h"

#include <algorithm>
#include <string>

#include "song/voice_map.h"

namespace {

constexpr int kDrumChannel = 9;

// The library instrument of each General MIDI family of eight programs.
const char* const kFamilies[16] = {"pluck", "bell", "pad",  "pluck", "bass", "pad",  "pad",  "lead",
                                   "lead",  "lead", "lead", "pad",   "pad",  "pluck", "kick", "snare"};

// Each family covers eight programs, so programs 0 to 7 give "pluck" and program 33 gives family
// 4, "bass". The mask keeps the index within the sixteen entries.
const char* melodicInstrument(int program) { return kFamilies[(program / 8) & 15]; }

// The library drum for a key of the General MIDI drum channel.
const char* drumInstrument(int key) {
    switch (key) {
        case 37: return "rim";
        case 39: return "clap";
        case 41: case 43: case 45: case 47: case 48: case 50: return "tom";
        case 42: case 44: return "hat";
        case 46: return "open-hat";
        case 49: case 51: case 52: case 53: case 55: case 57: case 59: return "cymbal";
        default: break;
    }
    // Keys the switch does not name fall into ranges: 36 and below give a kick, 49 and above a
    // hat, and those between a snare. So key 38 gives "snare" and key 54 gives "hat".
    if (key <= 36) return "kick";
    return key >= 49 ? "hat" : "snare";
}

std::string presetName(int preset) { return "inst" + std::to_string(preset); }

}  // namespace

LaneNotes assignVoices(const MidiFile& midi, const ImportTarget& target, std::vector<PlacedNote>& placed,
                       ImportReport& report) {
    struct Event {
        int64_t step;
        bool on;
        size_t note;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < placed.size(); ++i) {
        events.push_back({placed[i].start, true, i});
        events.push_back({placed[i].end, false, i});
    }
    // Events go in order of step, and within one step the releases come first because false sorts
    // before true. A note ending where another starts therefore frees its lane first. The stable
    // sort keeps the notes of one step in quantised order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.step != b.step ? a.step < b.step : a.on < b.on;
    });
    // With a song, the map's programs are its presets; without one, every
    // channel plays (channel 16 too) and the General MIDI program chooses
    // the library instrument.
    VoiceMap map(target.song ? songPresets(*target.song) : SongPresets{}, target.carriersForAll);
    int generalProgram[kMidiChannels] = {};
    if (!target.song) map.programChange(kMidiChannels - 1, 0);
    LaneNotes laneNotes;
    size_t nextProgram = 0;
    int cutAtStart = 0, stolen = 0, unplayable = 0, refusedPrograms = 0;
    for (const Event& e : events) {
        PlacedNote& p = placed[e.note];
        if (!e.on) {
            // As the live instrument hears it: the note-off ends the oldest note of
            // its channel and key, which need not be the one it ended in the file.
            const int released = map.noteOff(p.channel, p.key);
            if (released != kNoLane) placed[laneNotes[released].back()].end = e.step;
            continue;
        }
        // Program changes are matched against the file's own tick, not the rounded step, so
        // placed[i] must be midi.notes[i]. A change at the note's very tick already applies to it.
        // nextProgram only moves forward, which holds because starts come in step order and
        // rounding keeps steps in tick order.
        const int64_t tick = midi.notes[e.note].start;
        for (; nextProgram < midi.programChanges.size() && midi.programChanges[nextProgram].tick <= tick; ++nextProgram) {
            const auto& change = midi.programChanges[nextProgram];
            if (target.song) refusedPrograms += !map.programChange(change.channel, change.program);
            else generalProgram[change.channel] = change.program;
        }
        const VoiceStart start = map.noteOn(p.channel, p.key);
        if (start.lane == kNoLane) {
            ++unplayable;
            continue;
        }
        std::vector<size_t>& notes = laneNotes[start.lane];
        // The map took this lane from a sounding note, which now ends where this one starts. If
        // that note started on this same step it would last no steps, so it leaves the lane and
        // counts as dropped rather than cut short.
        if (start.cutOff) {
            placed[notes.back()].end = p.start;
            if (placed[notes.back()].start == p.start) notes.pop_back(), ++cutAtStart;
            else ++stolen;
        }
        p.preset = start.instrument;
        p.instrument = target.song               ? presetName(start.instrument)
                       : p.channel == kDrumChannel ? drumInstrument(p.key)
                                                   : melodicInstrument(generalProgram[p.channel]);
        notes.push_back(e.note);
    }
    report.droppedNotes = cutAtStart + unplayable;
    if (refusedPrograms)
        report.warnings.push_back(std::to_string(refusedPrograms) + " program change(s) past instrument " +
                                  std::to_string(kPresetCount - 1) + " are left out: their channels keep their instrument");
    if (unplayable)
        report.warnings.push_back(std::to_string(unplayable) +
                                  " note(s) on MIDI channel 16 dropped: it plays only after a program change");
    if (cutAtStart)
        report.warnings.push_back(std::to_string(cutAtStart) +
                                  " note(s) dropped: another note took their lane on the step they started");
    if (stolen)
        report.warnings.push_back(std::to_string(stolen) +
                                  " note(s) cut short: more notes were held at once than there are lanes, and the "
                                  "oldest gave way");
    return laneNotes;
}
