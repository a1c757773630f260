#pragma once
// Readable builders for small songs: the tests' fixtures and hand-made songs.
#include <cstdint>
#include <string>
#include <vector>

#include "song/bit_writer.h"
#include "song/song_tables.h"

// One pattern: its header and its event stream.
class PatternWriter {
public:
    PatternWriter(uint8_t noteBase, uint8_t noteWidth, uint8_t velocityBase, uint8_t velocityWidth);

    // Each event: the command, then the delay in ticks to the next event.
    PatternWriter& noteOn(uint32_t note, uint32_t velocity, uint32_t delay);
    PatternWriter& noteOff(uint32_t delay);
    PatternWriter& setParam(uint32_t index, int32_t value, uint32_t delay);
    PatternWriter& loadPreset(uint32_t index, uint32_t delay);
    // Forces the 16-bit delay form for the next events (as a song might store them).
    PatternWriter& longDelays(bool on);

    // Header, events and the end-of-pattern value.
    std::vector<uint8_t> bytes() const;

private:
    void delayField(uint32_t delay);
    uint8_t header_[4];
    BitWriter events_;
    bool longDelays_ = false;
};

// A song assembled from patterns, sequence lists and the other tables. Starts
// as a valid silent song: empty lists, no keyframes, the program's standard
// exponents, vocoder settings and reverberation primes, no message, no glyphs.
class SongBuilder {
public:
    SongBuilder();

    // Appends a pattern to the pattern area and returns its offset.
    uint16_t addPattern(const PatternWriter& pattern);
    // The sequence list of note track 4 * channel + lane.
    void setSequence(uint32_t channel, uint32_t lane, const std::vector<uint16_t>& offsets);
    // Segment lists as raw words (the terminating 0 is added).
    void setSegments(uint32_t bus, const std::vector<uint16_t>& words);
    // Keyframes per column: (position, k) pairs in increasing position.
    struct Keyframe { uint32_t position; uint32_t value; };
    void setKeyframes(const std::vector<std::vector<Keyframe>>& columns);
    void setColumn(uint32_t column, float base, float step);
    // Throws std::invalid_argument unless preset is 0 to 14 and there are 51 bytes.
    void setPreset(uint32_t preset, const std::vector<int8_t>& bytes51);
    void setMessage(const std::string& text);
    void setGlyphCodes(const std::vector<uint8_t>& codes);
    void setGlyph(uint32_t code, uint32_t flags);

    SongTables tables() const;
    std::vector<uint8_t> image() const;

private:
    SongTables t_;
    std::vector<std::vector<uint16_t>> sequences_;
    std::vector<std::vector<Keyframe>> keyframes_;
};

// The standard exponent tables of the program.
extern const int8_t kParamExponents[kPresetParams];
extern const int8_t kVocoderExponents[22];
extern const int8_t kVocoderMantissas[22];
extern const uint8_t kReverbPrimes[4 * kReverbUnits];
// The two presets every song shares: 0 (also loaded for index 15) and 14.
extern const int8_t kPresetZero[kPresetParams];
extern const int8_t kPresetNoise[kPresetParams];
