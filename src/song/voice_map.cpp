/*
 * Assigns synthesizer lanes and instruments to MIDI notes. songPresets sorts presets into heard
 * and carrier, the constructor turns that into each channel's starting instrument, and noteOn
 * picks a lane from a pool of allowed lanes. noteOn and noteOff both advance one clock that stamps
 * lanes, so pick can rank free and held lanes by age. All state lives in fixed arrays.
 */
#include "song/voice_map.h"

#include <initializer_list>

namespace {

// Lanes 0 and 1 are the carrier lanes, so the common pool starts after them and stops below
// kMasterLevelTrack.
constexpr int kFirstCommonLane = 2;
constexpr int kLastCommonLane = static_cast<int>(kMasterLevelTrack) - 1;

// The lanes a note may take, in the order ties are settled.
struct Pool {
    int lanes[kNoteTrackCount];
    int count = 0;
};

// Common lanes come before the carrier lanes, so when carriers are given to all, ties go to the
// common lanes.
Pool poolFor(bool carrier, bool carriersForAll) {
    Pool pool;
    if (!carrier || carriersForAll)
        for (int lane = kFirstCommonLane; lane <= kLastCommonLane; ++lane) pool.lanes[pool.count++] = lane;
    if (carrier || carriersForAll) {
        pool.lanes[pool.count++] = kCarrierLaneA;
        pool.lanes[pool.count++] = kCarrierLaneB;
    }
    return pool;
}

}  // namespace

SongPresets songPresets(const SongView& song) {
    const uint8_t* rows = songBytes(song, kPRST);
    SongPresets presets;
    for (uint32_t p = 0; p < kPresetCount; ++p) {
        const uint8_t* row = rows + p * kPresetParams;
        bool filtered = false, set = false;
        for (uint32_t f = 0; f < kFilterCount; ++f)
            for (FilterField gain : {kFilterHighPass, kFilterLowPass, kFilterBandPass})
                filtered |= row[filterSlot(f, gain)] != 0;
        for (uint32_t k = 0; k < kPresetParams; ++k) set |= row[k] != 0;
        // A preset with any filter gain set counts as heard even when it sets other fields; an
        // all-zero preset is neither heard nor carrier.
        if (filtered) presets.heard |= 1u << p;
        else if (set) presets.carriers |= 1u << p;
    }
    return presets;
}

VoiceMap::VoiceMap(SongPresets presets, bool carriersForAll)
    : carriers_(presets.carriers), carriersForAll_(carriersForAll) {
    for (int c = 0; c < kMidiChannels; ++c) program_[c] = c < static_cast<int>(kPresetCount) ? c : kNoInstrument;
    if (presets.carriers & 1) {
        // If no preset from 1 on is heard, channel 0 keeps instrument 0.
        int first = 1;
        while (first < static_cast<int>(kPresetCount) && !(presets.heard >> first & 1)) ++first;
        if (first < static_cast<int>(kPresetCount)) program_[0] = static_cast<int8_t>(first);
    }
}

bool VoiceMap::programChange(int channel, int program) {
    if (program < 0 || program >= static_cast<int>(kPresetCount)) return false;
    program_[channel] = static_cast<int8_t>(program);
    return true;
}

int VoiceMap::pick(int instrument) const {
    const bool carrier = (carriers_ >> instrument & 1) != 0;
    const Pool pool = poolFor(carrier, carriersForAll_);
    int best = kNoLane;
    bool bestFree = false;
    for (int i = 0; i < pool.count; ++i) {
        const Lane& l = lanes_[pool.lanes[i]];
        const bool free = l.key < 0;
        // A carrier keeps to the free carrier lane that has it loaded: each is a bus's tone.
        if (carrier && free && l.loaded == instrument && pool.lanes[i] <= kCarrierLaneB) return pool.lanes[i];
        // A free lane beats a held one; among equals, the earlier `since`.
        if (best == kNoLane || (free && !bestFree) || (free == bestFree && l.since < lanes_[best].since)) {
            best = pool.lanes[i];
            bestFree = free;
        }
    }
    return best;
}

VoiceStart VoiceMap::noteOn(int channel, int key) {
    VoiceStart start;
    start.instrument = program_[channel];
    if (start.instrument == kNoInstrument) return start;
    ++clock_;
    start.lane = pick(start.instrument);
    Lane& l = lanes_[start.lane];
    if (l.key >= 0) {
        start.cutOff = true;
        start.cutChannel = l.channel;
        start.cutKey = l.key;
    }
    start.load = l.loaded != start.instrument;
    l.channel = static_cast<int8_t>(channel);
    l.key = static_cast<int8_t>(key);
    l.loaded = static_cast<int8_t>(start.instrument);
    l.since = clock_;
    return start;
}

int VoiceMap::noteOff(int channel, int key) {
    int oldest = kNoLane;
    for (int lane = 0; lane < static_cast<int>(kNoteTrackCount); ++lane) {
        const Lane& l = lanes_[lane];
        if (l.channel == channel && l.key == key && (oldest == kNoLane || l.since < lanes_[oldest].since)) oldest = lane;
    }
    if (oldest != kNoLane) {
        Lane& l = lanes_[oldest];
        // Stamping since on release ranks this lane as the one freed most recently.
        l.channel = l.key = -1;
        l.since = ++clock_;
    }
    return oldest;
}
