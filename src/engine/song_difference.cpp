/*
 * Finds the first sample at which two songs may render differently. Sections read every sample are
 * compared first. Then both songs' sequencers are run side by side, one scheduler run at a time.
 * Each run's events, bus targets, clock and loaded preset rows are compared.
 */
#include "engine/song_difference.h"

#include <cstring>
#include <memory>
#include <vector>

#include "sequencer/sequencer.h"

namespace {

// The sizes are compared first, so memcmp reads no more than each section holds.
bool sameSection(const SongView& a, const SongView& b, SectionId id) {
    return a.section[id].size == b.section[id].size &&
           std::memcmp(a.section[id].data, b.section[id].data, a.section[id].size) == 0;
}

// The kinds are 0 note on, 1 note off, 2 parameter and 3 preset load. `second` holds the velocity
// or the parameter value.
struct Event {
    uint32_t kind, channel, lane, first;
    int32_t second;
    bool operator==(const Event&) const = default;
};

// Keeps one run's events; a preset load keeps the index it loads.
struct Collect {
    std::vector<Event> events;
    void noteOn(uint32_t c, uint32_t l, uint32_t note, uint32_t velocity) {
        events.push_back({0, c, l, note, static_cast<int32_t>(velocity)});
    }
    void noteOff(uint32_t c, uint32_t l) { events.push_back({1, c, l, 0, 0}); }
    void setParam(uint32_t c, uint32_t l, uint32_t index, int32_t value) { events.push_back({2, c, l, index, value}); }
    void loadPreset(uint32_t c, uint32_t l, uint32_t index) {
        // An index at or past kPresetCount is kept as 0, so presetRow is asked only for rows
        // inside the table.
        events.push_back({3, c, l, index < kPresetCount ? index : 0, 0});
    }
};

struct Side {
    std::unique_ptr<Sequencer> sequencer = std::make_unique<Sequencer>();
    Collect sink;
    const uint8_t* presets;

    explicit Side(const SongView& song) : presets(songBytes(song, kPRST)) {
        buildAutomationTable(sequencer->table, song);
        setUpTracks(*sequencer, song);
    }
    void run() {
        sink.events.clear();
        advanceTracks(*sequencer, sink);
    }
    const uint8_t* presetRow(uint32_t index) const { return presets + index * kPresetParams; }
};

bool sameTargets(const BusTargets& a, const BusTargets& b) {
    // The fresh flags must match. Gains and gate are compared bytewise only when fresh, since
    // targets that are not fresh are never taken.
    return a.fresh == b.fresh && (a.fresh == 0 || (std::memcmp(a.gains, b.gains, sizeof a.gains) == 0 &&
                                                   std::memcmp(&a.gate, &b.gate, sizeof a.gate) == 0));
}

bool sameRun(const Side& a, const Side& b) {
    const Clock& ca = a.sequencer->clock;
    const Clock& cb = b.sequencer->clock;
    if (ca.songEnded != cb.songEnded || ca.samplesToNextEvent != cb.samplesToNextEvent) return false;
    if (a.sink.events != b.sink.events) return false;
    for (const Event& e : a.sink.events) {
        // A load of the same index can still load different parameters when the preset sections
        // differ.
        if (e.kind == 3 && std::memcmp(a.presetRow(e.first), b.presetRow(e.first), kPresetParams) != 0) return false;
    }
    for (uint32_t bus = 0; bus < kAutomationTrackCount; ++bus) {
        if (!sameTargets(a.sequencer->busTargets[bus], b.sequencer->busTargets[bus])) return false;
    }
    return true;
}

}  // namespace

uint64_t firstDifference(const SongView& before, const SongView& after) {
    // Any of these differing makes every sample possibly different, so the answer is 0.
    for (SectionId id : {kPEXP, kVEXP, kVOCA, kVOCB, kRVPR}) {
        if (!sameSection(before, after, id)) return 0;
    }
    Side a(before), b(after);
    uint64_t sample = 0;
    for (;;) {
        a.run();
        b.run();
        if (!sameRun(a, b)) return sample;
        // sameRun has already matched songEnded, so both songs have ended the same way here.
        if (a.sequencer->clock.songEnded != 0) return kNoDifference;
        // The engine takes fresh targets at once: a target is new only on the tick that sets it.
        for (Side* side : {&a, &b}) {
            for (BusTargets& targets : side->sequencer->busTargets) targets.fresh = 0;
        }
        // The next run is at the current one plus the wait: runs at 0 with a wait of 480 put the
        // next at sample 480. Zeroing the wait makes the next advanceTracks act at once, as the
        // engine does when its count reaches zero.
        sample += a.sequencer->clock.samplesToNextEvent;
        a.sequencer->clock.samplesToNextEvent = 0;
        b.sequencer->clock.samplesToNextEvent = 0;
    }
}
