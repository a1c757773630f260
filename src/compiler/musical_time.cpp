/*
 * Turns sixteenth-note steps into note-track ticks through a repeating cycle of step lengths, and
 * tempos into step lengths. stepAt searches ticksAtStep, ticksAt interpolates between two of its
 * results, and barBeat uses both.
 */
#include "compiler/musical_time.h"

#include <cmath>
#include <cstdio>

int64_t MusicalTime::ticksAtStep(int64_t step) const {
    const int64_t length = static_cast<int64_t>(cycle.size());
    int64_t perCycle = 0;
    for (int64_t t : cycle) perCycle += t;
    // Whole cycles first, then the partial one: with cycle {4,4,5}, step 5 gives 13 + 4 + 4 = 21.
    int64_t ticks = (step / length) * perCycle;
    for (int64_t i = 0; i < step % length; ++i) ticks += cycle[i];
    return ticks;
}

int64_t MusicalTime::ticksAt(int64_t bar, double beat) const {
    double steps = static_cast<double>((bar - 1) * stepsPerBar()) + (beat - 1.0) * static_cast<double>(stepsPerBeat);
    int64_t whole = static_cast<int64_t>(std::floor(steps));
    double fraction = steps - static_cast<double>(whole);
    int64_t ticks = ticksAtStep(whole);
    return ticks + static_cast<int64_t>(std::nearbyint(fraction * static_cast<double>(ticksAtStep(whole + 1) - ticks)));
}

int64_t MusicalTime::stepAt(int64_t ticks) const {
    int64_t perCycle = ticksAtStep(static_cast<int64_t>(cycle.size()));
    // Starts at the cycle holding the tick, so the loop advances at most one cycle: with {4,4,5},
    // tick 20 starts at step 3 and stops at step 4.
    int64_t step = ticks / perCycle * static_cast<int64_t>(cycle.size());
    while (ticksAtStep(step + 1) <= ticks) ++step;
    return step;
}

std::string MusicalTime::barBeat(int64_t ticks) const {
    // Find the step whose span holds the tick, then speak it in bars and beats.
    int64_t step = stepAt(ticks);
    double within = static_cast<double>(ticks - ticksAtStep(step)) /
                    static_cast<double>(ticksAtStep(step + 1) - ticksAtStep(step));
    int64_t bar = step / stepsPerBar() + 1;
    // Tick 10 under {4,4,5} lies 0.4 into step 2, so beat 1 + 2/4 + 0.4/4 = 1.6, written "1:1.6".
    double beat = static_cast<double>(step % stepsPerBar()) / static_cast<double>(stepsPerBeat) + 1.0 +
                  within / static_cast<double>(stepsPerBeat);
    char text[48];
    if (beat == std::floor(beat)) std::snprintf(text, sizeof text, "%lld:%d", static_cast<long long>(bar), static_cast<int>(beat));
    else std::snprintf(text, sizeof text, "%lld:%.3g", static_cast<long long>(bar), beat);
    return text;
}

// Its own inverse: tempo times step ticks is one constant, with four steps to a quarter note.
double tempoOfStep(double ticks) { return kSampleRate * 60.0 / (4.0 * ticks * kSamplesPerNoteTick); }

double stepTicksOfTempo(double bpm) { return kSampleRate * 60.0 / (4.0 * bpm * kSamplesPerNoteTick); }

std::vector<int64_t> cycleFor(double ticks) {
    for (int length = 1; length <= 8; ++length) {
        int64_t total = static_cast<int64_t>(std::nearbyint(ticks * length));
        // Rejects zero-tick steps and averages off by over 0.1 %: 4.3333 ticks fails lengths 1 and
        // 2 and takes 13 ticks over 3 steps, cut as {4,4,5}.
        if (total < length || std::fabs(static_cast<double>(total) / length - ticks) > ticks * 0.001) continue;
        // Spread the longer steps evenly: step i ends at round((i + 1) * total / length).
        std::vector<int64_t> cycle;
        int64_t before = 0;
        for (int i = 0; i < length; ++i) {
            int64_t end = (static_cast<int64_t>(i) + 1) * total / length;
            cycle.push_back(end - before);
            before = end;
        }
        return cycle;
    }
    return {};
}

int64_t automationTickOf(int64_t noteTicks) {
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(noteTicks) * kSamplesPerNoteTick / kSamplesPerAutomationTick));
}
