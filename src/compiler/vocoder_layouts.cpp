#include "compiler/vocoder_layouts.h"

namespace {

// Over the exponents -10 -6 -11 -11 -10 -16 3 x16: base angle in 1/1,024 rad
// a sample, ratio in 1/64, dampings in 1/2,048 (tone) and 1/1,024 (noise),
// power coefficient in 1/65,536, tone weights in 8s.
const VocoderLayout kLayouts[] = {
    // Bands 459 Hz to 8.9 kHz, narrow tone resonators.
    {"default", {67, 78, -70, -45, -81, 89, 127, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}},
    // Bands 199 Hz to 5.6 kHz, the voice's first formant and its consonants
    // inside the bank, tone and noise resonators as wide as the ratio allows.
    {"speech", {29, 80, -128, -128, -128, 89, 127, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}},
};

}  // namespace

const VocoderLayout* findVocoderLayout(const std::string& name) {
    for (const VocoderLayout& layout : kLayouts)
        if (name == layout.name) return &layout;
    return nullptr;
}
