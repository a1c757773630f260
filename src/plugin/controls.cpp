#include "plugin/controls.h"

// The order of the live parameters is the presets' (song/format.h).
const ControlInfo kControls[kControlCount] = {
    {"level", "master level", 0.0f, 7.9375f, 2.0f, 7},
    {"instrument", "instrument", 0.0f, 14.0f, 0.0f, 3},
    {"carriers_for_all", "carriers for all", 0.0f, 1.0f, 0.0f, 0},
    {"pan", "pan", -1.0f, 0.9921875f, 0.0f, 10},
    {"send_main", "send.main", 0.0f, 7.9375f, 1.0f, 11},
    {"send_chorus", "send.chorus", 0.0f, 7.9375f, 0.0f, 12},
    {"send_reverb", "send.reverb", 0.0f, 0.49609375f, 0.0f, 13},
    {"send_echo", "send.echo", 0.0f, 7.9375f, 0.0f, 14},
    {"send_chorus_echo", "send.chorus-echo", 0.0f, 7.9375f, 0.0f, 15},
    {"pitch", "pitch", -48.0f, 48.0f, 0.0f, 4},
    {"env_pitch_depth", "env-pitch-depth", -48.0f, 48.0f, 0.0f, 2},
    {"lfo_pitch_depth", "lfo-pitch-depth", -32.0f, 31.75f, 0.0f, 1},
    {"glide", "glide", 0.0f, 0.49609375f, 0.0f, 5},
    {"noise", "noise", 0.0f, 0.9921875f, 0.0f, 16},
};
