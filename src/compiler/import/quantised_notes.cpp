#include "compiler/import/quantised_notes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "compiler/encode/pattern_encoder.h"
#include "compiler/musical_time.h"
#include "song/voice_map.h"

namespace {

// A file's tick in steps of a sixteenth note divided by `grid`, exactly.
double exactStep(const MidiFile& midi, int64_t tick, int grid) {
    return static_cast<double>(tick) * kStepsPerQuarter * grid / midi.division;
}

}  // namespace

int64_t nearestStep(const MidiFile& midi, int64_t tick, int grid) {
    return std::llround(exactStep(midi, tick, grid));
}

namespace {

bool onGrid(const MidiFile& midi, int64_t tick, int grid) {
    return tick * kStepsPerQuarter * grid % midi.division == 0;
}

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

QuantisedNotes quantiseNotes(const MidiFile& midi, ImportReport& report) {
    QuantisedNotes quantised;
    const int grid = quantised.grid = finestExactGrid(midi);
    int64_t endStep = 0;
    for (const MidiNote& n : midi.notes)
        endStep = std::max<int64_t>(endStep, nearestStep(midi, n.end, grid));
    const std::vector<TempoPart>& parts = quantised.parts = tempoParts(midi, std::max<int64_t>(endStep, 1), grid, report);
    const int64_t stepTicks = parts.front().stepTicks;
    const double stepMs = static_cast<double>(stepTicks) / grid * kSamplesPerNoteTick * 1000.0 / kSampleRate;

    // A note-on's wait is one stored delay: a note is held at most that long at the slowest step.
    int64_t slowestStep = 1;
    for (const TempoPart& part : parts) slowestStep = std::max(slowestStep, part.stepTicks / grid);
    const int64_t longestHold = quantised.longestHold = static_cast<int64_t>(kLongestDelay) / slowestStep;

    double shiftSum = 0;
    for (const MidiNote& n : midi.notes) {
        const double exact = exactStep(midi, n.start, grid);
        PlacedNote p{std::llround(exact), nearestStep(midi, n.end, grid), n.key, n.velocity, n.channel, kNoInstrument, {}};
        if (p.end <= p.start) p.end = p.start + 1;
        if (p.end - p.start > longestHold) p.end = p.start + longestHold, ++quantised.shortened;
        const double shift = std::fabs(exact - static_cast<double>(p.start)) * stepMs;
        report.largestShiftMs = std::max(report.largestShiftMs, shift);
        shiftSum += shift;
        quantised.notes.push_back(p);
    }
    if (!midi.notes.empty()) report.meanShiftMs = shiftSum / static_cast<double>(midi.notes.size());
    return quantised;
}
