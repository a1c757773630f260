#include "midi_export.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "sequencer/song_schedule.h"
#include "song/voice_map.h"

namespace {

constexpr uint32_t kHighestMidiValue = 127;
// Notes of a lane that has loaded no instrument: the channel the voice map
// plays only after a program change.
constexpr int kChannelWithoutInstrument = kMidiChannels - 1;

struct TimedEvent {
    int64_t tick;
    std::vector<uint8_t> bytes;  // status and data, or a meta event from 0xFF
};

void putWord(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

void putVariable(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

std::vector<uint8_t> metaText(uint8_t type, const std::string& text) {
    std::vector<uint8_t> bytes{0xFF, type};
    putVariable(bytes, text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// One MTrk chunk; events at the same tick keep their order.
void putTrack(std::vector<uint8_t>& out, std::vector<TimedEvent> events, int64_t endTick) {
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; });
    events.push_back({std::max(endTick, events.empty() ? 0 : events.back().tick), {0xFF, 0x2F, 0x00}});
    std::vector<uint8_t> body;
    int64_t at = 0;
    for (const TimedEvent& e : events) {
        putVariable(body, static_cast<uint64_t>(e.tick - at));
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        at = e.tick;
    }
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putWord(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// Ticks a quarter note: four steps of the cycle's average, rounded, so that
// an importer reads the song's step back.
uint32_t ticksPerQuarter(const MusicalTime& time) {
    int64_t sum = 0;
    for (int64_t ticks : time.cycle) sum += ticks;
    const double step = static_cast<double>(sum) / static_cast<double>(std::max<size_t>(time.cycle.size(), 1));
    return static_cast<uint32_t>(std::max<int64_t>(1, 4 * std::llround(step)));
}

struct ExportedNote {
    int lane;
    int64_t start, end;  // in note ticks
    uint8_t key, velocity;
    int instrument;  // kNoInstrument: the lane had loaded none
};

// Each lane's MIDI events: every note on the channel of its instrument, after
// a program change naming the instrument at the start of each track that
// plays on that channel, so a track plays the same instruments wherever it is
// moved. Notes of a lane that had loaded no instrument go on channel 16,
// which has no program change: the voice map plays no instrument there.
std::map<int, std::vector<TimedEvent>> placeOnChannels(const std::vector<ExportedNote>& notes, MidiExport& result) {
    std::map<int, std::vector<TimedEvent>> lanes;
    std::map<int, uint32_t> named;  // the channels whose program each lane's track has named
    for (const ExportedNote& n : notes) {
        std::vector<TimedEvent>& events = lanes[n.lane];
        int channel = kChannelWithoutInstrument;
        if (n.instrument == kNoInstrument) {
            ++result.withoutInstrument;
        } else {
            channel = channelForInstrument(n.instrument);
            if (!(named[n.lane] >> channel & 1))
                events.insert(events.begin(), {0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(n.instrument)}});
            named[n.lane] |= 1u << channel;
        }
        events.push_back({n.start, {static_cast<uint8_t>(0x90 | channel), n.key, n.velocity}});
        events.push_back({n.end, {static_cast<uint8_t>(0x80 | channel), n.key, 0}});
    }
    return lanes;
}

}  // namespace

MidiExport exportMidi(const SongView& song, const MusicalTime& time, const std::string& title,
                      const std::vector<std::string>& laneNames) {
    MidiExport result;
    const SongSchedule schedule = recordSchedule(song);
    const int64_t endTick = static_cast<int64_t>(schedule.endSample / kNoteTick);

    // Each lane's notes: from its note-on to the next note-on or note-off of
    // the lane, with the instrument the lane has loaded.
    std::vector<ExportedNote> notes;
    int open[kNoteTrackCount];
    int loaded[kNoteTrackCount];
    std::fill(open, open + kNoteTrackCount, -1);
    std::fill(loaded, loaded + kNoteTrackCount, kNoInstrument);
    auto release = [&](int lane, int64_t tick) {
        if (open[lane] >= 0) notes[open[lane]].end = tick;
        open[lane] = -1;
    };
    for (const LaneEvent& e : schedule.events) {
        const int lane = static_cast<int>(e.channel * kLanesPerChannel + e.lane);
        if (e.kind == LaneEventKind::loadPreset) {
            // As the synthesizer loads it: an index past the last preset loads preset 0.
            loaded[lane] = e.first < kPresetCount ? static_cast<int>(e.first) : 0;
            continue;
        }
        if (e.kind != LaneEventKind::noteOn && e.kind != LaneEventKind::noteOff) continue;
        const int64_t tick = static_cast<int64_t>(e.sample / kNoteTick);
        release(lane, tick);
        if (e.kind == LaneEventKind::noteOff) continue;
        const uint32_t velocity = static_cast<uint32_t>(std::max(e.second, 0));
        if (e.first > kHighestMidiValue || velocity == 0) {
            ++result.unplayable;
            continue;
        }
        if (velocity > kHighestMidiValue) ++result.loudened;
        open[lane] = static_cast<int>(notes.size());
        notes.push_back({lane, tick, endTick, static_cast<uint8_t>(e.first),
                         static_cast<uint8_t>(std::min(velocity, kHighestMidiValue)), loaded[lane]});
    }
    for (int lane = 0; lane < static_cast<int>(kNoteTrackCount); ++lane) release(lane, endTick);
    result.notes = static_cast<uint32_t>(notes.size());

    const std::map<int, std::vector<TimedEvent>> lanes = placeOnChannels(notes, result);
    const uint32_t division = ticksPerQuarter(time);
    std::vector<uint8_t>& out = result.bytes;
    out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    putWord(out, static_cast<uint32_t>(1 + lanes.size()), 2);
    putWord(out, division, 2);

    // A quarter note lasts `division` note ticks of kNoteTick samples.
    const double micros = std::round(division * kNoteTick * 1e6 / kSampleRate);
    std::vector<uint8_t> tempo{0xFF, 0x51, 0x03};
    putWord(tempo, static_cast<uint32_t>(micros), 3);
    const int noteValue = static_cast<int>(16 / std::max<int64_t>(time.stepsPerBeat, 1));
    const uint8_t meter[] = {0xFF, 0x58, 0x04, static_cast<uint8_t>(time.beatsPerBar),
                             static_cast<uint8_t>(std::log2(std::max(noteValue, 1))), 24, 8};
    std::vector<TimedEvent> first{{0, metaText(0x03, title)}, {0, tempo}, {0, {meter, meter + sizeof meter}}};
    putTrack(out, first, endTick);

    for (const auto& [lane, events] : lanes) {
        const std::string& name = lane < static_cast<int>(laneNames.size()) ? laneNames[lane] : "";
        std::vector<TimedEvent> track{
            {0, metaText(0x03, name.empty() ? "lane " + std::to_string(lane / 4) + "." + std::to_string(lane % 4) : name)}};
        track.insert(track.end(), events.begin(), events.end());
        putTrack(out, track, endTick);
    }
    return result;
}
