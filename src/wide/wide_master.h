#pragma once
// The master section on a wide path: the reverberation's units side by side
// in a bank, and the stages of effects/master_section.h as the wide paths run
// them, the chorus and the echo reaching their lines inline.
#include <cstdint>

#include "effects/effects.h"
#include "effects/master_section.h"
#include "synth/send_slots.h"
#include "wide/lane_banks.h"
#include "wide/lane_kernels.h"

namespace {

// The six units as renderReverb runs them, a run of lanes at a time: every
// tap is read before its unit's row is written, each unit reads and writes
// only its own line, and the combs are summed in unit order. The combs do
// not depend on this sample's sends: a path works them out early, and adds
// the reverberation send to them when it is known.
struct ReverbStage {
    ReverbBank& bank;
    Reverb& reverb;
    const uint8_t* base;  // the first unit's storage; the others follow it
    uint32_t writeOffset;
    Quad sum;
    Quad combs[kReverbUnits];  // each unit's comb, taken from the registers
    bool olderIsLastNewer;
};

template <class V, class Gather>
[[gnu::always_inline]] inline void renderReverbRun(ReverbStage& stage, uint32_t lane, Gather gather) {
    using Ints = MaskOf<V>;
    ReverbBank& bank = stage.bank;
    const auto row = [&](float* r) -> V& { return *reinterpret_cast<V*>(r + lane); };
    const auto intRow = [&](int32_t* r) -> Ints& { return *reinterpret_cast<Ints*>(r + lane); };
    const Ints mask = Ints{} + static_cast<int32_t>(stage.reverb.units[0].line.byteMask);
    const Ints rows = intRow(bank.rowBytes) + static_cast<int32_t>(stage.writeOffset);
    const Ints elements = intRow(bank.elementBytes);
    const V newer = gather(stage.base, (rows & mask) + elements);
    V& lastNewer = row(bank.lastNewer);
    const V older = stage.olderIsLastNewer ? lastNewer : gather(stage.base, ((rows + 16) & mask) + elements);
    lastNewer = newer;
    const V taps = row(bank.olderWeight) * older + row(bank.newerWeight) * newer;
    const V input = taps * row(bank.feedbackGains);
    V& highpass = row(bank.highpass);
    highpass = (input - highpass) * row(bank.highpassCoefficient) + highpass;
    const V highPassed = input - highpass;
    V& lowpass = row(bank.lowpass);
    lowpass = (highPassed - lowpass) * row(bank.lowpassCoefficient) + lowpass;
    for (uint32_t k = 0; k < sizeof(V) / sizeof(Quad); ++k) {
        const Quad comb = quadAt(lowpass, k);
        stage.combs[lane / 4 + k] = comb;
        stage.sum = stage.sum + comb;
    }
}

[[gnu::always_inline]] inline ReverbStage startReverb(ReverbBank& bank, Reverb& reverb) {
    const bool olderIsLastNewer = bank.olderIsLastNewer && bank.lastNewerKept;
    bank.lastNewerKept = true;
    return ReverbStage{bank, reverb, reverb.units[0].line.base, reverb.units[0].line.writeOffset, Quad{}, {},
                       olderIsLastNewer};
}

// Each unit's comb and the reverberation send go to its line; elements 0
// and 2 of the sum return to the right, 1 and 3 to the left.
[[gnu::always_inline]] inline void finishReverb(const ReverbStage& stage, SendSlot* slots) {
    const Quad fed = slots[kSendReverb].right;
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        DelayLine& line = stage.reverb.units[u].line;
        *reinterpret_cast<Quad*>(line.base + stage.writeOffset) = stage.combs[u] + fed;
        line.writeOffset = (stage.writeOffset - 16u) & line.byteMask;
    }
    slots[kSendMain].right += stage.sum + pickLanes<2, 3, 0, 1>(stage.sum);
}

// The send slots as the four-wide path leaves them in the synthesizer.
[[gnu::always_inline]] inline void keepSends(const SendSlots& slots, SendSlots& sends) {
    for (uint32_t s = 0; s < kSendCount; ++s) sends[s] = slots[s];
}

// The wide paths' stages, the combs of the reverberation worked out in
// `reverb` already and the send slots folded. The paths pass slots of the
// frame's own: nothing else reaches them (the delay lines' stores among
// them), so the compiler keeps them in registers, and the synthesizer's
// slots get their values after the section (keepSends). `after(tag)` runs
// after each stage: a path puts other work of its own between them.
template <class After>
struct WideMasterStages {
    Effects& effects;
    const ReverbStage& reverb;
    After after;

    [[gnu::always_inline]] void operator()(MasterStageTag<MasterStage::chorus> tag, SendSlots& sends) {
        chorusSample<InlineDelayLines>(effects.chorus, sends);
        after(tag);
    }
    [[gnu::always_inline]] void operator()(MasterStageTag<MasterStage::echo> tag, SendSlots& sends) {
        echoSample<InlineDelayLines>(effects.echo, sends);
        after(tag);
    }
    [[gnu::always_inline]] void operator()(MasterStageTag<MasterStage::reverb> tag, SendSlots& sends) {
        finishReverb(reverb, sends);
        after(tag);
    }
};

template <class After>
[[gnu::always_inline]] inline WideMasterStages<After> wideMasterStages(Effects& effects, const ReverbStage& reverb,
                                                                       After after) {
    return WideMasterStages<After>{effects, reverb, after};
}

}  // namespace
