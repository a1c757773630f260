#include "compiler/import/midi_import.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

#include "compiler/decompile/decompiler.h"
#include "compiler/encode/pattern_encoder.h"
#include "compiler/musical_time.h"
#include "compiler/note_names.h"
#include "compiler/source_lines.h"
#include "song/voice_map.h"

namespace {

constexpr size_t kMostNotes = 200000;
constexpr int64_t kLastTick = int64_t{1} << 40;
constexpr int kDrumChannel = 9;
constexpr int kStepsPerQuarter = 4;
constexpr int64_t kLongestSong = 1000000;  // sixteenths, as long as one pattern line may be
constexpr size_t kMostTempoChanges = 1000;  // past these, a file's tempo changes are not kept
constexpr size_t kMostProgramChanges = 100000;  // and its program changes

class Reader {
public:
    Reader(const uint8_t* data, size_t size, MidiFile& out) : data_(data), size_(size), out_(out) {}

    bool run(std::string& error) {
        if (!header()) return fail(error);
        size_t tracks = 0;
        while (at_ < size_ && problem_.empty()) {
            if (size_ - at_ < 8) {
                problem_ = "a chunk header is cut short";
                break;
            }
            const bool isTrack = std::equal(data_ + at_, data_ + at_ + 4, "MTrk");
            const uint32_t length = word(at_ + 4);
            at_ += 8;
            if (length > size_ - at_) {
                problem_ = "a chunk of " + std::to_string(length) + " bytes runs past the end of the file";
                break;
            }
            if (isTrack) {
                track(at_ + length);
                ++tracks;
            }
            at_ += length;
        }
        if (problem_.empty() && tracks == 0) problem_ = "the file holds no track";
        for (const MidiNote& n : out_.notes)
            if (problem_.empty() && n.end / out_.division * kStepsPerQuarter > kLongestSong)
                problem_ = "the file plays longer than " + std::to_string(kLongestSong) + " sixteenth notes";
        if (!problem_.empty()) return fail(error);
        std::sort(out_.notes.begin(), out_.notes.end(), [](const MidiNote& a, const MidiNote& b) {
            return a.start != b.start ? a.start < b.start : a.channel != b.channel ? a.channel < b.channel : a.key < b.key;
        });
        std::stable_sort(out_.programChanges.begin(), out_.programChanges.end(),
                         [](const auto& a, const auto& b) { return a.tick < b.tick; });
        return true;
    }

private:
    bool fail(std::string& error) {
        error = problem_ + " (at byte " + std::to_string(at_) + ")";
        return false;
    }

    uint32_t word(size_t p) const {
        return uint32_t{data_[p]} << 24 | uint32_t{data_[p + 1]} << 16 | uint32_t{data_[p + 2]} << 8 | data_[p + 3];
    }

    bool header() {
        if (size_ < 14 || !std::equal(data_, data_ + 4, "MThd")) {
            problem_ = "not a Standard MIDI File: it does not start with 'MThd'";
            return false;
        }
        const uint32_t length = word(4);
        if (length < 6 || length > size_ - 8) {
            problem_ = "the header chunk has a length of " + std::to_string(length);
            return false;
        }
        out_.format = data_[8] << 8 | data_[9];
        const int division = data_[12] << 8 | data_[13];
        at_ = 8 + length;
        if (out_.format > 1) {
            problem_ = "format " + std::to_string(out_.format) + " is not read; formats 0 and 1 are";
            return false;
        }
        if (division & 0x8000) {
            problem_ = "the file counts time in time-code frames, not in ticks per quarter note";
            return false;
        }
        if (division == 0) {
            problem_ = "the header gives 0 ticks per quarter note";
            return false;
        }
        out_.division = division;
        return true;
    }

    // A variable-length number of at most four bytes.
    bool number(size_t end, uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= end) {
                problem_ = "a track ends inside a number";
                return false;
            }
            const uint8_t b = data_[pos_++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        problem_ = "a number is longer than four bytes";
        return false;
    }

    bool need(size_t end, size_t count) {
        if (end - pos_ >= count) return true;
        problem_ = "a track ends inside an event";
        return false;
    }

    void track(size_t end) {
        pos_ = at_;
        int64_t tick = 0;
        uint8_t status = 0;
        std::map<int, std::vector<std::pair<int64_t, int>>> open;  // channel * 128 + key -> starts
        while (pos_ < end && problem_.empty()) {
            uint32_t delta;
            if (!number(end, delta)) break;
            tick += delta;
            if (tick > kLastTick) {
                problem_ = "an event lies beyond 2^40 ticks";
                break;
            }
            if (!need(end, 1)) break;
            if (data_[pos_] & 0x80) status = data_[pos_++];
            else if (status == 0) {
                problem_ = "a data byte stands where an event should start";
                break;
            }
            if (status == 0xFF) {
                status = 0;
                if (!need(end, 1)) break;
                const uint8_t type = data_[pos_++];
                uint32_t length;
                if (!number(end, length) || !need(end, length)) break;
                meta(type, length, tick);
                pos_ += length;
                if (type == 0x2F) break;
            } else if (status == 0xF0 || status == 0xF7) {
                status = 0;
                uint32_t length;
                if (!number(end, length) || !need(end, length)) break;
                pos_ += length;
            } else if (status >= 0xF0) {
                problem_ = "system message " + std::to_string(status) + " does not belong in a file";
            } else {
                const int kind = status >> 4, channel = status & 15;
                const size_t bytes = kind == 0xC || kind == 0xD ? 1 : 2;
                if (!need(end, bytes)) break;
                const uint8_t a = data_[pos_] & 0x7F, b = bytes == 2 ? data_[pos_ + 1] & 0x7F : 0;
                pos_ += bytes;
                if (kind == 0xC && out_.programChanges.size() < kMostProgramChanges)
                    out_.programChanges.push_back({tick, channel, a});
                auto& starts = open[channel * 128 + a];
                if (kind == 0x9 && b > 0) {
                    if (!starts.empty()) close(starts, channel, a, tick);  // a key struck again ends its note
                    starts.push_back({tick, b});
                } else if ((kind == 0x8 || kind == 0x9) && !starts.empty()) {
                    close(starts, channel, a, tick);
                }
            }
        }
        for (auto& [index, starts] : open)
            while (!starts.empty()) close(starts, index / 128, index % 128, tick);
    }

    void close(std::vector<std::pair<int64_t, int>>& starts, int channel, int key, int64_t tick) {
        if (out_.notes.size() >= kMostNotes) {
            problem_ = "the file holds more than " + std::to_string(kMostNotes) + " notes";
            starts.clear();
            return;
        }
        out_.notes.push_back({starts.front().first, tick, channel, key, starts.front().second});
        starts.erase(starts.begin());
    }

    void meta(uint8_t type, uint32_t length, int64_t tick) {
        const uint8_t* p = data_ + pos_;
        if (type == 0x51 && length == 3) {
            const uint32_t tempo = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            if (tick == 0 && !tempoSet_) out_.tempo = tempo;
            else if (out_.tempoChanges.size() < kMostTempoChanges) out_.tempoChanges.emplace_back(tick, tempo);
            tempoSet_ |= tick == 0;
        } else if (type == 0x58 && length >= 2) {
            if (tick == 0 && !meterSet_ && p[0] >= 1 && p[0] <= kMostBeatsInBar && p[1] <= 4) {
                out_.meterBeats = p[0];
                out_.meterNote = 1 << p[1];
            } else if (p[0] != out_.meterBeats || (1 << std::min<int>(p[1], 8)) != out_.meterNote) {
                if (out_.meterChanges++ == 0 || tick < out_.firstMeterChange) {
                    out_.firstMeterChange = tick;
                    out_.changedMeterBeats = p[0];
                    out_.changedMeterNote = 1 << std::min<int>(p[1], 8);
                }
            }
            meterSet_ |= tick == 0;
        }
    }

    const uint8_t* data_;
    size_t size_;
    MidiFile& out_;
    size_t at_ = 0;   // the chunk being read
    size_t pos_ = 0;  // within a track
    std::string problem_;
    bool tempoSet_ = false, meterSet_ = false;
};

// The library instrument of each General MIDI family of eight programs.
const char* const kFamilies[16] = {"pluck", "bell", "pad",  "pluck", "bass", "pad",  "pad",  "lead",
                                   "lead",  "lead", "lead", "pad",   "pad",  "pluck", "kick", "snare"};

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
    if (key <= 36) return "kick";
    return key >= 49 ? "hat" : "snare";
}

struct PlacedNote {
    int64_t start, end;  // in steps
    int key, velocity;
    int channel;             // the MIDI channel
    int preset;              // the song's, when the notes play a song's instruments
    std::string instrument;  // as the source names it
};

std::string presetName(int preset) { return "inst" + std::to_string(preset); }

}  // namespace

bool readMidi(const uint8_t* data, size_t size, MidiFile& out, std::string& error) {
    out = MidiFile{};
    return Reader(data, size, out).run(error);
}

namespace {

// A file's tick in steps of a sixteenth note divided by `grid`, exactly and
// on the nearest step.
double exactStep(const MidiFile& midi, int64_t tick, int grid) {
    return static_cast<double>(tick) * kStepsPerQuarter * grid / midi.division;
}
int64_t nearestStep(const MidiFile& midi, int64_t tick, int grid) {
    return std::llround(exactStep(midi, tick, grid));
}
bool onGrid(const MidiFile& midi, int64_t tick, int grid) {
    return tick * kStepsPerQuarter * grid % midi.division == 0;
}

// A stretch of the song at one tempo: from its first step on, a step lasts `stepTicks` note ticks.
struct TempoPart {
    int64_t step = 0;
    int64_t stepTicks = 4;
    double asked = 120;  // quarter notes a minute, as the file gives them (within the language's range)
};

// The step a tempo (microseconds a quarter note) is played at; a tempo the
// language cannot write is played at the nearest one it can.
TempoPart tempoPart(int64_t step, uint32_t microsPerQuarter, ImportReport& report) {
    const double given = 60e6 / std::max<uint32_t>(microsPerQuarter, 1);
    TempoPart part;
    part.step = step;
    part.asked = std::clamp(given, kSlowestTempo, kFastestTempo);
    if (part.asked != given) {
        char why[160];
        std::snprintf(why, sizeof why, "the tempo of %.2f quarter notes a minute is outside 10 to 1000; %.0f is used",
                      given, part.asked);
        report.warnings.push_back(why);
    }
    part.stepTicks = std::max<int64_t>(1, std::llround(stepTicksOfTempo(part.asked)));
    return part;
}

// The tempo map in steps of `grid`, a part wherever the step changes before `endStep`.
std::vector<TempoPart> tempoParts(const MidiFile& midi, int64_t endStep, int grid, ImportReport& report) {
    std::vector<TempoPart> parts{tempoPart(0, midi.tempo, report)};
    std::vector<std::pair<int64_t, uint32_t>> changes = midi.tempoChanges;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [tick, tempo] : changes) {
        const int64_t step = nearestStep(midi, tick, grid);
        if (step >= endStep) break;
        const TempoPart part = tempoPart(step, tempo, report);
        if (step == parts.back().step) parts.back() = part;
        else if (part.stepTicks != parts.back().stepTicks) parts.push_back(part);
    }
    return parts;
}

// Steps to a sixteenth note: 1, or the fewest that put every note and tempo
// change exactly where the file has it, when a sixteenth of every tempo part
// splits into that many whole note ticks (a file written in note ticks, or
// triplets at a step of 6). A file that no such grid holds is played on sixteenths.
int finestExactGrid(const MidiFile& midi) {
    ImportReport ignored;
    int64_t endStep = 1;
    for (const MidiNote& n : midi.notes) endStep = std::max<int64_t>(endStep, nearestStep(midi, n.end, 1));
    int64_t common = 0;
    for (const TempoPart& part : tempoParts(midi, endStep, 1, ignored)) common = std::gcd(common, part.stepTicks);
    for (int grid = 1; grid <= common; ++grid) {
        if (common % grid != 0) continue;
        bool exact = true;
        for (const MidiNote& n : midi.notes) exact = exact && onGrid(midi, n.start, grid) && onGrid(midi, n.end, grid);
        for (const auto& change : midi.tempoChanges) exact = exact && onGrid(midi, change.first, grid);
        if (exact) return grid;
    }
    return 1;
}

}  // namespace

std::string importMidi(const MidiFile& midi, const std::string& name, const ImportTarget& target,
                       ImportReport& report) {
    const int grid = finestExactGrid(midi);
    int64_t endStep = 0;
    for (const MidiNote& n : midi.notes)
        endStep = std::max<int64_t>(endStep, nearestStep(midi, n.end, grid));
    const std::vector<TempoPart> parts = tempoParts(midi, std::max<int64_t>(endStep, 1), grid, report);
    const int64_t stepTicks = parts.front().stepTicks;
    const double asked = parts.front().asked;
    const double tempo = tempoOfStep(static_cast<double>(stepTicks));
    const double stepMs = static_cast<double>(stepTicks) / grid * kSamplesPerNoteTick * 1000.0 / kSampleRate;

    // A note-on's wait is one stored delay: a note is held at most that long at the slowest step.
    int64_t slowestStep = 1;
    for (const TempoPart& part : parts) slowestStep = std::max(slowestStep, part.stepTicks / grid);
    const int64_t longestHold = static_cast<int64_t>(kLongestDelay) / slowestStep;
    int shortened = 0;

    // Quantise, then play the notes through the voice map in order: at each
    // step the releases first, then the notes that start, each with the
    // program its channel has at the note's own tick.
    std::vector<PlacedNote> placed;
    double shiftSum = 0;
    for (const MidiNote& n : midi.notes) {
        const double exact = exactStep(midi, n.start, grid);
        PlacedNote p{std::llround(exact), nearestStep(midi, n.end, grid), n.key, n.velocity, n.channel, kNoInstrument, {}};
        if (p.end <= p.start) p.end = p.start + 1;
        if (p.end - p.start > longestHold) p.end = p.start + longestHold, ++shortened;
        const double shift = std::fabs(exact - static_cast<double>(p.start)) * stepMs;
        report.largestShiftMs = std::max(report.largestShiftMs, shift);
        shiftSum += shift;
        placed.push_back(p);
    }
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
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.step != b.step ? a.step < b.step : a.on < b.on;
    });
    // With a song, the map's programs are its presets; without one, every
    // channel plays (channel 16 too) and the General MIDI program chooses
    // the library instrument.
    VoiceMap map(target.song ? songPresets(*target.song) : SongPresets{}, target.carriersForAll);
    int generalProgram[kMidiChannels] = {};
    if (!target.song) map.programChange(kMidiChannels - 1, 0);
    std::vector<size_t> laneNotes[kNoteTrackCount];  // indices into placed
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
    if (!midi.notes.empty()) report.meanShiftMs = shiftSum / static_cast<double>(midi.notes.size());
    if (shortened)
        report.warnings.push_back(std::to_string(shortened) + " note(s) held longer than " + std::to_string(longestHold) +
                                  " steps were shortened to that: a note-on waits at most " +
                                  std::to_string(kLongestDelay) + " ticks for the next event");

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
    for (const auto& notes : laneNotes)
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
    for (int l = 0; l < static_cast<int>(kNoteTrackCount); ++l) {
        if (laneNotes[l].empty()) continue;
        const int channel = l / 4, lane = l % 4;
        std::vector<PlacedNote> notes;
        std::string midiChannels;
        uint32_t channelsSeen = 0;
        for (size_t i : laneNotes[l]) {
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
        tracks += track + "\n";
    }
    text += "\n" + tracks;
    text += "\nmaster\n  at 0 level 2\nend\n";
    return text;
}
