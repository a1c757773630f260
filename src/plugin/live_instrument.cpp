/*
 * Plays one song's engine live from MIDI events. Note events go through the voice map, which picks
 * a lane and says whether that lane needs an instrument loaded; a load also writes the
 * instrument's stored parameter overrides to that lane before the note starts. Controls either set
 * the master level, pick the instrument that later live parameters apply to, rebuild the voice
 * map, or store an override and push it to every lane holding that instrument. Programs and
 * overrides outlive a song swap, and render turns each engine frame into two floats.
 */
#include "plugin/live_instrument.h"

#include <algorithm>
#include <cmath>

namespace {

// A lane index splits into a channel, lane / kLanesPerChannel, and a slot within it, lane %
// kLanesPerChannel.
ChannelRecord& channelOf(Engine& engine, int lane) { return engine.synth.channels[lane / kLanesPerChannel]; }

// The song's byte for a value of live parameter `param` (its step is 2^exponent).
int32_t paramByte(const Engine& engine, uint32_t param, float value) {
    const double step = std::ldexp(1.0, engine.synth.paramExponents[param]);
    // For exponent -7 the step is 1/128, so 0.5 becomes byte 64; results beyond the byte range are
    // held at -128 or 127.
    return static_cast<int32_t>(std::clamp(std::lround(value / step), -128L, 127L));
}

}  // namespace

LiveInstrument::LiveInstrument(LiveSong* song) : song_(song), voices_(song->presets) {
    std::fill(programs_, programs_ + kMidiChannels, kNoInstrument);
    std::fill(&overrides_[0][0], &overrides_[0][0] + kPresetCount * kLiveParams, kUntouched);
    level_ = kControls[kControlLevel].defaultValue;
    // The default level is written to the engine at once.
    applyLevel();
}

LiveSong* LiveInstrument::swapSong(LiveSong* song) {
    LiveSong* old = song_;
    song_ = song;
    resetVoices(carriersForAll_);
    applyLevel();
    return old;
}

void LiveInstrument::resetVoices(bool carriersForAll) {
    carriersForAll_ = carriersForAll;
    // The remembered programs are replayed onto the rebuilt map.
    voices_ = VoiceMap(song_->presets, carriersForAll);
    for (int c = 0; c < kMidiChannels; ++c)
        if (programs_[c] != kNoInstrument) voices_.programChange(c, programs_[c]);
}

void LiveInstrument::applyLevel() {
    Engine& engine = *song_->engine;
    setParam(engine.synth.channels[kMasterLevelChannel], kMasterLevelLane, sendLevelSlot(kSendMain),
             paramByte(engine, sendLevelSlot(kSendMain), level_), engine.synth.paramExponents);
}

void LiveInstrument::applyOverrides(int lane, int instrument) {
    Engine& engine = *song_->engine;
    for (uint32_t p = 0; p < kLiveParams; ++p)
        if (overrides_[instrument][p] != kUntouched)
            setParam(channelOf(engine, lane), lane % kLanesPerChannel, p, overrides_[instrument][p],
                     engine.synth.paramExponents);
}

void LiveInstrument::applyLive(int instrument) {
    for (int lane = 0; lane < static_cast<int>(kNoteTrackCount); ++lane)
        if (voices_.loaded(lane) == instrument) applyOverrides(lane, instrument);
}

void LiveInstrument::noteOn(int channel, int key, int velocity) {
    // Velocity 0 counts as a note off, as in MIDI.
    if (velocity == 0) return noteOff(channel, key);
    const VoiceStart start = voices_.noteOn(channel, key);
    if (start.lane == kNoLane) return;
    Engine& engine = *song_->engine;
    SynthEvents events{engine.synth};
    const uint32_t channelIndex = start.lane / kLanesPerChannel, lane = start.lane % kLanesPerChannel;
    // The preset is loaded and the overrides applied before the note starts, so it sounds with
    // them.
    if (start.load) {
        events.loadPreset(channelIndex, lane, start.instrument);
        applyOverrides(start.lane, start.instrument);
    }
    events.noteOn(channelIndex, lane, key, velocity);
}

void LiveInstrument::noteOff(int channel, int key) {
    const int lane = voices_.noteOff(channel, key);
    if (lane == kNoLane) return;
    SynthEvents events{song_->engine->synth};
    events.noteOff(lane / kLanesPerChannel, lane % kLanesPerChannel);
}

void LiveInstrument::allNotesOff() {
    for (int lane = 0; lane < static_cast<int>(kNoteTrackCount); ++lane)
        if (voices_.heldKey(lane) >= 0) noteOff(voices_.heldChannel(lane), voices_.heldKey(lane));
}

void LiveInstrument::programChange(int channel, int program) {
    if (voices_.programChange(channel, program)) programs_[channel] = static_cast<int8_t>(program);
}

void LiveInstrument::controlChange(int channel, int controller, int value) {
    (void)channel;
    constexpr int kAllSoundOff = 120, kAllNotesOff = 123;
    // Both all-sound-off and all-notes-off release every held note.
    if (controller == kAllSoundOff || controller == kAllNotesOff) return allNotesOff();
    for (uint32_t c = 0; c < kControlCount; ++c)
        if (kControls[c].cc == controller) setControl(static_cast<Control>(c), controllerValue(kControls[c], value));
}

void LiveInstrument::setControl(Control control, float value) {
    const ControlInfo& info = kControls[control];
    value = std::clamp(value, info.min, info.max);
    if (control == kControlLevel) {
        level_ = value;
        applyLevel();
    } else if (control == kControlInstrument) {
        focus_ = static_cast<int>(std::lround(value));
    } else if (control == kControlCarriersForAll) {
        const bool forAll = value >= 0.5f;
        // An unchanged setting leaves the voices and held notes alone.
        if (forAll == carriersForAll_) return;
        // Held notes are released through the old map before it is replaced.
        allNotesOff();
        resetVoices(forAll);
    } else {
        const uint32_t param = control - kControlFirstLive;
        // Stored for the focused instrument, so lanes that load it later get it too.
        overrides_[focus_][param] = static_cast<int16_t>(paramByte(*song_->engine, param, value));
        applyLive(focus_);
    }
}

void LiveInstrument::render(float* left, float* right, uint32_t frames) {
    Engine& engine = *song_->engine;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t frame = renderSample(engine);
        // The low 16 bits are the left sample and the high 16 the right; a half of 0x8000 gives
        // -1.0.
        left[i] = static_cast<float>(static_cast<int16_t>(frame & 0xFFFF)) * (1.0f / 32768.0f);
        right[i] = static_cast<float>(static_cast<int16_t>(frame >> 16)) * (1.0f / 32768.0f);
    }
}
