/*
 * Repeats fillBuffer's scheduling without sound: it runs the scheduler each time the clock reaches
 * 0, throws the note events away and counts the clock down by the frames that pass.
 */
#include "sequencer/sequencer_walk.h"

#include <algorithm>

void walkSequencer(Sequencer& sequencer, uint64_t frames) {
    Clock& clock = sequencer.clock;
    DiscardEvents sink;
    while (frames > 0) {
        if (clock.samplesToNextEvent == 0) {
            advanceTracks(sequencer, sink);
            // Marks the new targets as taken, as the vocoder would.
            for (BusTargets& targets : sequencer.busTargets) targets.fresh = 0;
        }
        const uint32_t passing = static_cast<uint32_t>(std::min<uint64_t>(frames, clock.samplesToNextEvent));
        if (passing == 0) break;  // a song long over: its clock stands at 0
        clock.samplesToNextEvent -= passing;
        frames -= passing;
    }
}
