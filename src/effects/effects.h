#pragma once
// The effects part of the engine: the two vocoder buses, chorus, echo and
// reverberation with their delay lines.
#include "effects/master.h"
#include "effects/vocoder.h"
#include "song/song_view.h"

struct Effects {
    Vocoder vocoder;
    Chorus chorus;
    Echo echo;
    Reverb reverb;
};

// The delay lines' storage must be zero already (see setUpChorus).
void setUpEffects(Effects& effects, const SongView& song);
