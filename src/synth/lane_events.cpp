/*
 * Routes lane events to the global channel records: each wrapper picks gChannels[channel] and
 * forwards the lane's note, parameter or preset event, and synthLaneEvents packs the four, in that
 * order, into the LaneEvents table that gLaneEvents holds from static initialization.
 */
#include "sequencer/track_table.h"
#include "synth/channel_record.h"

namespace {

void channelNoteOn(uint32_t channel, uint32_t lane, uint32_t note, uint32_t velocity) {
    noteOn(gChannels[channel], lane, note, velocity);
}
void channelNoteOff(uint32_t channel, uint32_t lane) { noteOff(gChannels[channel], lane); }
void channelSetParam(uint32_t channel, uint32_t lane, uint32_t index, int32_t value) {
    setParam(gChannels[channel], lane, index, value);
}
void channelLoadPreset(uint32_t channel, uint32_t lane, uint32_t index) {
    loadPreset(gChannels[channel], lane, index);
}

}  // namespace

LaneEvents synthLaneEvents() { return {channelNoteOn, channelNoteOff, channelSetParam, channelLoadPreset}; }

LaneEvents gLaneEvents = synthLaneEvents();
