#pragma once
// Named band layouts of the vocoder buses: the 22 mantissa bytes a bus
// stores over the standard vocoder exponents.
#include <cstdint>
#include <string>

struct VocoderLayout {
    const char* name;
    int8_t mantissas[22];
};

// "default" (the layout the buses start with), "speech" and "speech-wide";
// nullptr for any other name.
const VocoderLayout* findVocoderLayout(const std::string& name);
