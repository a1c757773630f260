#pragma once
// The instrument core: one song's engine played from MIDI at 44,100 Hz,
// without its note tracks. Every call here is made on the audio thread: it
// allocates nothing, takes no lock and makes no system call. The host
// wrappers (LV2 now) feed it events at their frames and call render between.
#include <cstdint>

#include "plugin/controls.h"
#include "plugin/live_song.h"
#include "song/voice_map.h"

class LiveInstrument {
public:
    // Plays `song` from its start; the caller keeps it alive until it is swapped out.
    explicit LiveInstrument(LiveSong* song);

    // Plays another song from its start with the same programs and controls;
    // returns the one it played, for the caller to free off the audio thread.
    LiveSong* swapSong(LiveSong* song);
    LiveSong* song() const { return song_; }

    void noteOn(int channel, int key, int velocity);
    void noteOff(int channel, int key);
    void programChange(int channel, int program);
    void controlChange(int channel, int controller, int value);
    void allNotesOff();
    void setControl(Control control, float value);

    // `frames` frames at 44,100 Hz, full scale at +-1 (the engine's 16-bit
    // samples divided by 32,768).
    void render(float* left, float* right, uint32_t frames);

private:
    static constexpr int16_t kUntouched = INT16_MIN;
    void resetVoices(bool carriersForAll);
    void applyLevel();
    void applyLive(int instrument);  // to the lanes that have it loaded
    void applyOverrides(int lane, int instrument);

    LiveSong* song_;
    VoiceMap voices_;
    // The program each channel was given, kept when another song is loaded;
    // kNoInstrument: none yet, the song's own channel map.
    int8_t programs_[kMidiChannels];
    float level_;
    int focus_ = 0;
    bool carriersForAll_ = false;
    // A live parameter turned for an instrument, as the song's byte; kUntouched: as the preset has it.
    int16_t overrides_[kPresetCount][kLiveParams];
};
