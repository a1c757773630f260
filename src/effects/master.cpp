/*
 * Sets up and runs the called chorus, echo and reverberation stages. Set-up points each delay line
 * at its storage and seeds the oscillator and filter coefficients; each reverberation unit takes
 * its four line lengths from the song's prime table. Each render call handles one sample, reading
 * from the send slots and adding into them.
 */
#include "effects/master.h"

#include "song/zero_fill.h"

namespace {

// The decay per sample is the float nearest 0.99999, raised to the power of
// the line's prime in double: repeated float products would drift.
constexpr double kReverbDecay = static_cast<float>(0.99999);

// bytes must be a power of two so that bytes - 1 masks any offset into the ring.
void setUpLine(DelayLine& line, uint8_t* storage, uint32_t bytes) {
    line.base = storage;
    line.byteMask = bytes - 1;
    line.writeOffset = 0;
}

}  // namespace

void setUpChorus(Chorus& chorus) {
    setUpLine(chorus.line, chorus.storage, kChorusBytes);
    zeroFill(&chorus.lfo, sizeof chorus.lfo);
    // The LFO starts at 1,024, the full swing that the chorus depth is scaled to.
    chorus.lfo.real1[0] = 1024.0f;
    chorus.lfo.sinCoef[0] = 0.000166696f;
    chorus.lfo.cosCoef[0] = 1.0f;
}

void setUpEcho(Echo& echo) {
    setUpLine(echo.line, echo.storage, kEchoBytes);
    zeroFill(&echo.filter, sizeof echo.filter);
    echo.filter.sinCoef = splat(0.03720435f);
    echo.filter.cosCoef = splat(0.005472298f);
}

void setUpReverb(Reverb& reverb, const SongView& song) {
    zeroFill(reverb.units, sizeof reverb.units);
    const uint8_t* primes = songBytes(song, kRVPR);
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        ReverbUnit& unit = reverb.units[u];
        setUpLine(unit.line, reverb.storage[u], kReverbBytes);
        for (int k = 0; k < 4; ++k) {
            unit.highpassSmoother.coefficient[k] = 0.044f;
            unit.lowpassSmoother.coefficient[k] = 0.8f;
            // Four bytes per unit. For example, n = 13 gives a gain of about 0.99987 and a delay
            // of 780 samples.
            const uint32_t n = primes[4 * u + k];
            double gain = 1.0;
            for (uint32_t i = 0; i < n; ++i) gain *= kReverbDecay;
            unit.feedbackGains[k] = static_cast<float>(gain);
            unit.delayTimes[k] = static_cast<float>(n * 60.0);
        }
    }
}

void renderChorus(Chorus& chorus, SendSlots& sends) { chorusSample<CalledDelayLines>(chorus, sends); }

void renderEcho(Echo& echo, SendSlots& sends) { echoSample<CalledDelayLines>(echo, sends); }

void renderReverb(Reverb& reverb, SendSlots& sends) {
    Quad sum = Quad{};
    for (ReverbUnit& unit : reverb.units) {
        // Each unit reads its four taps, scales them by the feedback gains, high-passes and then
        // low-passes them, and writes the result plus the reverb send back as the next row.
        const Quad fed = readDelayTaps(unit.line, unit.delayTimes) * unit.feedbackGains;
        const Quad highPassed = smooth(unit.highpassSmoother, fed).second;
        const Quad comb = smooth(unit.lowpassSmoother, highPassed).first;
        sum = sum + comb;
        writeDelayRow(unit.line, comb + sends[kSendReverb].right);
    }
    // Elements 0 and 2 return to the right, 1 and 3 to the left.
    sends[kSendMain].right += sum + pickLanes<2, 3, 0, 1>(sum);
}
