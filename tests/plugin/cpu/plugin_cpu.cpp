// The instrument's processor time per second of audio, through the test
// host at 44,100 and 48,000 Hz, playing eight-note chords the whole time.
// Usage: plugin_cpu [SECONDS]   (10 by default)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "lv2_host.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    for (double rate : {44100.0, 48000.0}) {
        Lv2Host host(rate);
        if (!host.instantiated()) {
            std::fprintf(stderr, "plugin_cpu: the plugin is not in %s\n", LV2_BUNDLE);
            return 1;
        }
        const auto frames = static_cast<uint32_t>(seconds * rate);
        const auto beat = static_cast<uint32_t>(rate / 2);
        std::vector<MidiEvent> events;
        for (uint32_t at = 0, n = 0; at + beat <= frames; at += beat, ++n)
            for (int k = 0; k < 8; ++k) {
                const auto channel = static_cast<uint8_t>(2 + k % 4), key = static_cast<uint8_t>(48 + 3 * k + n % 5);
                events.push_back({at, {static_cast<uint8_t>(0x90 | channel), key, 100}});
                events.push_back({at + beat - 1, {static_cast<uint8_t>(0x80 | channel), key, 0}});
            }
        std::vector<float> left, right;
        left.reserve(frames);
        right.reserve(frames);
        const std::clock_t start = std::clock();  // processor time, not wall time: the machine may be busy
        host.play(frames, events, left, right);
        const double spent = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        std::printf("%.0f Hz: %.1f ms of processor time per second of audio (%.1f%% of one core), latency %.0f frames\n",
                    rate, 1000 * spent / seconds, 100 * spent / seconds, host.latency());
    }
    return 0;
}
