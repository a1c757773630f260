/*
 * Sets up the vocoder, chorus, echo and reverberation from a song.
 */
#include "effects/effects.h"

void setUpEffects(Effects& effects, const SongView& song) {
    setUpVocoder(effects.vocoder, song);
    setUpChorus(effects.chorus);
    setUpEcho(effects.echo);
    setUpReverb(effects.reverb, song);
}
