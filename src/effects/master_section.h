#pragma once
// The master section: the stages that run on the folded send slots after
// the channels and the vocoder, in their order, and the frame. The order is
// written here once; every vector path runs it through runMasterSection and
// says only how it runs each stage. A stage added to kMasterStages is a
// compile error on every path until that path runs it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "effects/effects.h"
#include "effects/master.h"
#include "synth/send_slots.h"

enum class MasterStage { chorus, echo, reverb };

// Each feeds the next through the slots: the chorus into the echo's send,
// both into the reverberation's, all three into the main slot.
inline constexpr MasterStage kMasterStages[] = {MasterStage::chorus, MasterStage::echo, MasterStage::reverb};

template <MasterStage kStage>
using MasterStageTag = std::integral_constant<MasterStage, kStage>;

template <class Path, size_t... I>
[[gnu::always_inline]] inline void runMasterStages(Path& path, SendSlots& sends, std::index_sequence<I...>) {
    (path(MasterStageTag<kMasterStages[I]>{}, sends), ...);
}

// Runs every stage in order as `path(MasterStageTag<stage>{}, sends)` does,
// then scales the main slot into one stereo frame.
template <class Path>
[[gnu::always_inline]] inline uint32_t runMasterSection(Path&& path, SendSlots& sends, float masterLevel) {
    runMasterStages(path, sends, std::make_index_sequence<std::size(kMasterStages)>{});
    return packOutput(sends, masterLevel);
}

// The four-wide path's stages: the effects' own calls.
struct CalledMasterStages {
    Effects& effects;
    void operator()(MasterStageTag<MasterStage::chorus>, SendSlots& sends) const { renderChorus(effects.chorus, sends); }
    void operator()(MasterStageTag<MasterStage::echo>, SendSlots& sends) const { renderEcho(effects.echo, sends); }
    void operator()(MasterStageTag<MasterStage::reverb>, SendSlots& sends) const { renderReverb(effects.reverb, sends); }
};
