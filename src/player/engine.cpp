/*
 * Drives the song engine: startEngine clears the shared records and sets everything up for one
 * song, then fillBuffer is called again and again to render stereo frames until the song ends.
 */
#include "player/engine.h"

#include "effects/master.h"
#include "effects/vocoder.h"
#include "player/player_context.h"
#include "sequencer/automation.h"
#include "sequencer/track_table.h"
#include "synth/channel_record.h"
#include "synth/flush_to_zero.h"
#include "synth/send_slots.h"
#include "wide/wide_frames.h"

void initSynth() {
    setUpTracks();
    expandPresets();
    zeroFill(&gVocoderShared, sizeof gVocoderShared);
    setUpVocoderBus(reinterpret_cast<const int8_t*>(songBytes(kVOCA)), gVocoderBusA);
    setUpVocoderBus(reinterpret_cast<const int8_t*>(songBytes(kVOCB)), gVocoderBusB);
    // startEngine has just cleared this to 0 with the rest of gContext; it starts at 1 here.
    gContext.noiseState = 1;
    setUpEffects();
}

void startEngine(const SongView& song) {
    gSong = song;
    // In the player these records are zero because the program has just
    // started; a tool or test that plays several songs clears them here.
    zeroFill(&gContext, sizeof gContext);
    zeroFill(gChannels, sizeof gChannels);
    zeroFill(gSendSlots, sizeof gSendSlots);
    enableFlushToZero();
    selectRenderPath();
    buildAutomationTable();
    initSynth();
}

uint32_t fillBuffer(uint32_t* buffer, uint32_t byteLength) {
    if (gContext.songEnded != 0) return 0;
    const uint32_t frames = byteLength / 4;
    // When the wide path renders the whole buffer, the frame-by-frame loop below is skipped.
    if (renderFramesWide(buffer, frames)) return 0xFFFFFFFFu;
    for (uint32_t i = 0; i < frames; ++i) {
        // Tracks advance whenever the countdown reaches zero, before that frame's sample, so the
        // new events take effect on it.
        if (gContext.samplesToNextEvent == 0) advanceTracks();
        buffer[i] = renderSample();
        --gContext.samplesToNextEvent;
    }
    return 0xFFFFFFFFu;
}
