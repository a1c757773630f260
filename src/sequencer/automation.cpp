#include "sequencer/automation.h"

#include <cstring>

#include "effects/vocoder.h"
#include "player/player_context.h"
#include "sequencer/track_table.h"
#include "song/song_view.h"
#include "synth/kernels.h"

float gAutomationTable[(1 + kAutomationRows) * kAutomationColumns];

namespace {

float readFloat(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

float semitoneRatioOf(float x) { return semitoneRatio(splat(x))[0]; }

// Decodes one column's keyframes into its rows: a straight line in V between
// keyframes, mapped through the exponential curve and offset so that a
// keyframe value of 0 gives a gain of 0.
void buildColumn(BitReader& reader, uint32_t column, float base, float step) {
    const float baseRatio = semitoneRatioOf(base);
    float value = 0.0f;
    int32_t lastKeyframe = -1;
    for (int32_t position = 0; position < static_cast<int32_t>(kAutomationRows); ++position) {
        if (readBits(reader, 1) == 0) continue;
        const uint32_t k = readBits(reader, 4);
        const double target = k * static_cast<double>(step) + static_cast<double>(base);
        const float increment = roundToFloat((target - value) / (position - lastKeyframe));
        for (int32_t row = lastKeyframe + 1; row <= position; ++row) {
            value = value + increment;
            gAutomationTable[(1 + row) * kAutomationColumns + column] =
                (semitoneRatioOf(value) - baseRatio) / 2000.0f;
        }
        lastKeyframe = position;
    }
}

}  // namespace

void buildAutomationTable() {
    // Rows after a column's last keyframe must read 0. The player's table
    // starts as zero memory; clearing it here keeps that true for a tool that
    // plays several songs in one run.
    zeroFill(gAutomationTable, sizeof gAutomationTable);
    BitReader reader;
    startReader(reader, songBytes(kAKEY));
    const uint8_t* bases = songBytes(kABAS);
    const uint8_t* steps = songBytes(kASTP);
    for (uint32_t column = 0; column < kAutomationColumns; ++column) {
        buildColumn(reader, column, readFloat(bases + 4 * column), readFloat(steps + 4 * column));
    }
}

namespace {

// A segment is a hold (bit 15 set: the zero row, standing still) or a run
// (a count and a first row, moving one row per tick).
void startNextSegment(TrackRecord& track) {
    const uint16_t word = readWord(track.listCursor);
    if (word == 0) {
        track.ended = 0xFFFFFFFFu;
        return;
    }
    track.listCursor += 2;
    if ((word & 0x8000u) == 0) {
        track.rowPointer = automationRow(readWord(track.listCursor));
        track.listCursor += 2;
        track.rowStride = kAutomationColumns;
    } else {
        track.rowPointer = zeroRow();
        track.rowStride = 0;
    }
    track.ticksLeft = word & 32767u;
}

}  // namespace

void stepAutomationTrack(TrackRecord& track) {
    if (track.ticksLeft == 0) {
        startNextSegment(track);
        if (track.ended != 0) return;
    }
    --track.ticksLeft;
    const float* row = track.rowPointer;
    // A NaN first value fails the comparison and closes the gate.
    *track.toneLane = row[0] >= 0.011f ? 0.00004f : -0.0011f;
    // Each gain reaches the row's value one tick later, when the next tick
    // sets the next slope.
    const Quad perSample = splat(1.0f / 1102.0f);
    for (uint32_t g = 0; g < 4; ++g) {
        BandGroup& group = track.target.bus->groups[g];
        Quad target;
        std::memcpy(&target, row + 4 * g, sizeof target);
        group.gainSlope = (target - group.gain) * perSample;
    }
    track.rowPointer += track.rowStride;
    track.countdown = kAutomationTick;
}
