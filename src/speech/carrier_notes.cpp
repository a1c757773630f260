#include "speech/carrier_notes.h"

#include <algorithm>
#include <cmath>

CarrierNotes carrierNotes(const SpeakOptions& o, const std::vector<PitchFrame>& pitch,
                          const std::vector<BandLevels>& target) {
    auto noteTick = [](int row) { return static_cast<int64_t>(row) * kTickSamples / kNoteTickSamples; };
    CarrierNotes notes;
    auto place = [&](int64_t tick, int note) {
        if (!notes.empty() && notes.back().second == note) return;
        if (!notes.empty() && notes.back().first >= tick) {
            notes.back().second = note;
            return;
        }
        notes.emplace_back(tick, note);
    };
    const int rows = static_cast<int>(pitch.size());
    if (o.carrier == CarrierMode::Pitch) {
        notes.emplace_back(0, o.pitch);
        return notes;
    }
    if (o.carrier == CarrierMode::Melody) {
        // One note a syllable: a syllable is a loudness peak of a voiced
        // stretch, set off from the one before by a dip of 3 dB or more; its
        // note starts at the dip, or a row before the stretch.
        std::vector<double> loud(rows, -200.0);
        for (int r = 0; r < rows; ++r) {
            double sum = 0.0;
            for (double v : target[r]) sum += v * v;
            loud[r] = 10.0 * std::log10(sum + 1e-30);
        }
        size_t next = 0;
        notes.emplace_back(0, o.melody[0]);
        auto nextNote = [&](int row) { place(noteTick(std::max(0, row)), o.melody[next++ % o.melody.size()]); };
        for (int r = 0; r < rows; ++r) {
            if (!pitch[r].voiced || (r > 0 && pitch[r - 1].voiced)) continue;
            int end = r;
            while (end < rows && pitch[end].voiced) ++end;
            if (end - r < 3) continue;
            nextNote(r - 1);
            double peak = loud[r], dip = loud[r];
            int dipRow = r;
            bool falling = false;
            for (int q = r + 1; q < end; ++q) {
                if (!falling) {
                    if (loud[q] > peak) peak = loud[q];
                    if (loud[q] < peak - 3.0) falling = true, dip = loud[q], dipRow = q;
                } else if (loud[q] < dip) {
                    dip = loud[q], dipRow = q;
                } else if (loud[q] > dip + 3.0) {
                    nextNote(dipRow);
                    falling = false, peak = loud[q];
                }
            }
            r = end - 1;
        }
        return notes;
    }
    // Intonation: the voice's own pitch, median of five rows, in semitones;
    // a new note only when it moves by a semitone for two rows running.
    std::vector<double> semis(rows, 0.0);
    for (int r = 0; r < rows; ++r) {
        std::vector<double> around;
        for (int d = -2; d <= 2; ++d)
            if (r + d >= 0 && r + d < rows && pitch[r + d].voiced) around.push_back(pitch[r + d].hertz);
        if (around.empty() || !pitch[r].voiced) continue;
        std::sort(around.begin(), around.end());
        semis[r] = 69.0 + 12.0 * std::log2(around[around.size() / 2] / 440.0);
    }
    int current = -1;
    for (int r = 0; r < rows; ++r) {
        if (semis[r] == 0.0) continue;
        const int note = static_cast<int>(std::lround(semis[r]));
        if (current < 0) {
            current = note;
            notes.emplace_back(0, note);
            continue;
        }
        if (note != current && r + 1 < rows && semis[r + 1] != 0.0 && std::lround(semis[r + 1]) == note) {
            current = note;
            place(noteTick(r), note);
        }
    }
    if (notes.empty()) notes.emplace_back(0, o.pitch);
    return notes;
}
