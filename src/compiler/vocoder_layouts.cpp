#include "compiler/vocoder_layouts.h"

namespace {

// Over the exponents -10 -6 -11 -11 -10 -16 3 x16: base angle in 1/1,024 rad
// a sample, ratio in 1/64, dampings in 1/2,048 (tone) and 1/1,024 (noise),
// power coefficient in 1/65,536, tone weights in 8s.
const VocoderLayout kLayouts[] = {
    // Bands 459 Hz to 8.9 kHz, narrow tone resonators.
    {"default", {67, 78, -70, -45, -81, 89, 127, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}},
    // Bands 151 Hz to 8.9 kHz, a third of an octave apart and more: the
    // voice's first formant and its fricatives inside the bank. Chosen by
    // recognising digit strings said through the bus; bases of 200 to 250 Hz
    // were heard worse.
    {"speech", {22, 84, -70, -45, -81, 89, 127, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}},
    // The speech layout's bands with tone resonators as wide as the bytes
    // go (an eighth of the centre frequency instead of a twentieth): fewer
    // gaps between the bands, and a voice's harmonics pass wherever they
    // fall. Chosen by recognising open sentences said through the bus.
    {"speech-wide", {22, 84, -128, -128, -81, 89, 127, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}},
};

}  // namespace

const VocoderLayout* findVocoderLayout(const std::string& name) {
    for (const VocoderLayout& layout : kLayouts)
        if (name == layout.name) return &layout;
    return nullptr;
}
