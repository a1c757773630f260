#include <cstring>

#include "sequencer/sequencer.h"
#include "song/zero_fill.h"
#include "synth/kernels.h"

namespace {

float readFloat(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

float semitoneRatioOf(float x) { return semitoneRatio(splat(x))[0]; }

// Decodes one column's keyframes into its rows: a straight line in V between
// keyframes, mapped through the exponential curve and offset so that a
// keyframe value of 0 gives a gain of 0. The keyframe's target is worked out
// in double (k x step + base) and the per-row increment rounded once to
// float, so the line does not depend on how a compiler orders float steps.
void buildColumn(AutomationTable& table, BitReader& reader, uint32_t column, float base, float step) {
    const float baseRatio = semitoneRatioOf(base);
    float value = 0.0f;
    int32_t lastKeyframe = -1;
    for (int32_t position = 0; position < static_cast<int32_t>(kAutomationRows); ++position) {
        if (readBits(reader, 1) == 0) continue;
        const uint32_t k = readBits(reader, kKeyframeBits);
        const double target = k * static_cast<double>(step) + static_cast<double>(base);
        const float increment = roundToFloat((target - value) / (position - lastKeyframe));
        for (int32_t row = lastKeyframe + 1; row <= position; ++row) {
            value = value + increment;
            table.rows[(1 + row) * kAutomationColumns + column] = (semitoneRatioOf(value) - baseRatio) / 2000.0f;
        }
        lastKeyframe = position;
    }
}

// A segment is a hold (the zero row, standing still) or a run (a count and a
// first row, moving one row per tick).
void startNextSegment(AutomationTrack& track, const AutomationTable& table) {
    const uint16_t word = readWord(track.listCursor);
    if (word == kListEnd) {
        track.ended = 0xFFFFFFFFu;
        return;
    }
    track.listCursor += 2;
    if ((word & kHoldSegment) == 0) {
        track.rowPointer = table.row(readWord(track.listCursor));
        track.listCursor += 2;
        track.rowStride = kAutomationColumns;
    } else {
        track.rowPointer = table.zeroRow();
        track.rowStride = 0;
    }
    track.ticksLeft = word & kSegmentTicksMask;
}

}  // namespace

void buildAutomationTable(AutomationTable& table, const SongView& song) {
    // Rows after a column's last keyframe must read 0, also in an engine
    // that plays several songs.
    zeroFill(&table, sizeof table);
    buildZeroAutomationTable(table, song);
}

void buildZeroAutomationTable(AutomationTable& table, const SongView& song) {
    BitReader reader;
    startReader(reader, songBytes(song, kAKEY));
    const uint8_t* bases = songBytes(song, kABAS);
    const uint8_t* steps = songBytes(song, kASTP);
    for (uint32_t column = 0; column < kAutomationColumns; ++column) {
        buildColumn(table, reader, column, readFloat(bases + 4 * column), readFloat(steps + 4 * column));
    }
}

void stepAutomationTrack(AutomationTrack& track, const AutomationTable& table, BusTargets& targets) {
    if (track.ticksLeft == 0) {
        startNextSegment(track, table);
        if (track.ended != 0) return;
    }
    --track.ticksLeft;
    const float* row = track.rowPointer;
    // A NaN first value fails the comparison and closes the gate.
    targets.gate = row[0] >= 0.011f ? 0.00004f : -0.0011f;
    std::memcpy(targets.gains, row, sizeof targets.gains);
    targets.fresh = 1;
    track.rowPointer += track.rowStride;
    track.countdown = kAutomationTick;
}
