/*
 * Encodes songs in the image format. PatternWriter packs one pattern's events into a bit stream
 * behind its 4-byte header, and SongBuilder appends such patterns to the pattern area while
 * holding every other table ready to write. The sequence lists and keyframes are kept as plain
 * lists and encoded only in tables(), so they can be set in any order; image() writes those tables
 * through writeSongImage.
 */
#include "song/song_builder.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "song/song_image.h"

const int8_t kParamExponents[kPresetParams] = {
    -7, -4, -4, -8, -4, -4, 0,  0,  -2, -8, -7,      // live parameters
    -7, -5, -8, -7, -8, -8, -7, -8, -8,              // oscillators
    -2, -2, -7, -2, -2, -2, -7, -2, -2, -2, -7, -2,  // envelopes
    0,  -7, -6, 0,  0,  -7, -7, -7,                  // filter 0
    0,  -7, -6, 0,  0,  -7, -7, -7,                  // filter 1
    -18, -2, -8};                                    // LFO

const int8_t kVocoderExponents[22] = {-10, -6, -11, -11, -10, -16, 3, 3, 3, 3, 3,
                                      3,   3,  3,   3,   3,   3,   3, 3, 3, 3, 3};
const int8_t kVocoderMantissas[22] = {67, 78, -70, -45, -81, 89, 127, 64, 64, 64, 64,
                                      64, 64, 64,  64,  64,  64, 64,  64, 64, 64, 64};
const uint8_t kReverbPrimes[4 * kReverbUnits] = {127, 131, 139, 137, 149, 151, 163, 157, 167, 173, 179, 181,
                                   193, 191, 197, 199, 211, 223, 229, 227, 233, 239, 251, 241};

const int8_t kPresetZero[kPresetParams] = {16,  16,  8,   10,  0,   0,   -2,  2,  2,   12,  0,   127, 0,
                                127, 0,   -1,  127, 0,   1,   127, -16, -64, 16, -32, -16, -44,
                                127, -64, -48, -64, 127, -64, -3,  -64, 96,  0,  0,   0,   0,
                                0,   24,  -32, 16,  0,   0,   0,   0,   0,   25, -67, 0};
const int8_t kPresetNoise[kPresetParams] = {8,   96,  96,  64,  96, 96,  0,   0,   0, 127, 127, 0,   0,
                                 0,   0,   1,   0,   0,  -2,  0,   -64, -64, 96, -64, -77, -47,
                                 127, -64, -64, -50, 127, -64, 20,  -64, 64, 5,   0,   0,   127,
                                 0,   -12, -16, 64,  0,  32,  0,   127, 0,   64, -2,  127};

PatternWriter::PatternWriter(uint8_t noteBase, uint8_t noteWidth, uint8_t velocityBase, uint8_t velocityWidth)
    : header_{noteBase, noteWidth, velocityBase, velocityWidth} {}

void PatternWriter::delayField(uint32_t delay) {
    // The short form is used only for delays below kLongDelayFlag. Otherwise the short field
    // carries kLongDelayFlag plus the high part, and a second field holds the low kLongDelayBits
    // bits: the split that checkPattern joins again.
    if (delay < kLongDelayFlag && !longDelays_) {
        events_.write(delay, kShortDelayBits);
    } else {
        events_.write(kLongDelayFlag + (delay >> kLongDelayBits), kShortDelayBits);
        events_.write(delay & ((1u << kLongDelayBits) - 1), kLongDelayBits);
    }
}

PatternWriter& PatternWriter::noteOn(uint32_t note, uint32_t velocity, uint32_t delay) {
    // The delay field comes before the command, which is the order checkPattern reads them in.
    delayField(delay);
    events_.write(kCommandNoteOn, kCommandBits);
    // Notes and velocities are stored above the header's bases: note 64 with base 60 is written as
    // 4 in noteWidth bits, so a note must be at least its base.
    events_.write(note - header_[0], header_[1]);
    events_.write(velocity - header_[2], header_[3]);
    return *this;
}

PatternWriter& PatternWriter::noteOff(uint32_t delay) {
    delayField(delay);
    events_.write(kCommandNoteOff, kCommandBits);
    return *this;
}

PatternWriter& PatternWriter::setParam(uint32_t index, int32_t value, uint32_t delay) {
    delayField(delay);
    events_.write(kCommandSetParam, kCommandBits);
    events_.write(index, kParamIndexBits);
    // Only the low 8 bits of the value are kept: -3 is written as 0xFD.
    events_.write(static_cast<uint32_t>(value) & 0xFF, kParamValueBits);
    return *this;
}

PatternWriter& PatternWriter::loadPreset(uint32_t index, uint32_t delay) {
    delayField(delay);
    events_.write(kCommandLoadPreset, kCommandBits);
    events_.write(index, kPresetIndexBits);
    return *this;
}

PatternWriter& PatternWriter::longDelays(bool on) {
    longDelays_ = on;
    return *this;
}

std::vector<uint8_t> PatternWriter::bytes() const {
    // Works on a copy, so the writer itself holds no end marker and more events can still be
    // added.
    BitWriter stream = events_;
    // The end marker is split like a long delay, and checkPattern joins it back to kEndOfPattern.
    stream.write(kEndOfPattern >> kLongDelayBits, kShortDelayBits);
    stream.write(kEndOfPattern & ((1u << kLongDelayBits) - 1), kLongDelayBits);
    std::vector<uint8_t> out(header_, header_ + 4);
    out.insert(out.end(), stream.bytes().begin(), stream.bytes().end());
    return out;
}

SongBuilder::SongBuilder() : sequences_(24), keyframes_(16) {
    // The area opens with the end-of-pattern marker that the reader requires there, so the first
    // pattern added gets offset 2.
    t_.bytes[kPATT] = {0xFF, 0xFF};
    t_.bytes[kABAS].assign(64, 0);
    t_.bytes[kASTP].assign(64, 0);
    t_.bytes[kSEGA] = {0, 0};
    t_.bytes[kSEGB] = {0, 0};
    t_.bytes[kPEXP].assign(kParamExponents, kParamExponents + 51);
    // 15 presets of 51 bytes each, all zero except preset 0 and preset 14, which starts at byte 14
    // * 51.
    t_.bytes[kPRST].assign(765, 0);
    std::memcpy(t_.bytes[kPRST].data(), kPresetZero, 51);
    std::memcpy(t_.bytes[kPRST].data() + 14 * 51, kPresetNoise, 51);
    t_.bytes[kVEXP].assign(kVocoderExponents, kVocoderExponents + 22);
    t_.bytes[kVOCA].assign(kVocoderMantissas, kVocoderMantissas + 22);
    t_.bytes[kVOCB].assign(kVocoderMantissas, kVocoderMantissas + 22);
    t_.bytes[kRVPR].assign(kReverbPrimes, kReverbPrimes + 24);
    t_.bytes[kMSGT] = {0};
    t_.bytes[kGLYC] = {63};
    t_.bytes[kGLYT].assign(144, 0);
}

uint16_t SongBuilder::addPattern(const PatternWriter& pattern) {
    std::vector<uint8_t>& area = t_.bytes[kPATT];
    uint16_t offset = static_cast<uint16_t>(area.size());
    std::vector<uint8_t> bytes = pattern.bytes();
    area.insert(area.end(), bytes.begin(), bytes.end());
    return offset;
}

void SongBuilder::setSequence(uint32_t channel, uint32_t lane, const std::vector<uint16_t>& offsets) {
    // 4 * channel + lane must be below the 24 lists made in the constructor: channel 2, lane 1 is
    // list 9.
    sequences_[4 * channel + lane] = offsets;
}

namespace {

void appendWords(std::vector<uint8_t>& out, const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
}

}  // namespace

void SongBuilder::setSegments(uint32_t bus, const std::vector<uint16_t>& words) {
    // Bus 0 fills segment list A; any other bus fills list B.
    std::vector<uint8_t>& out = t_.bytes[bus == 0 ? kSEGA : kSEGB];
    out.clear();
    appendWords(out, words);
    appendWords(out, {0});
}

void SongBuilder::setKeyframes(const std::vector<std::vector<Keyframe>>& columns) {
    keyframes_ = columns;
    // Pads to 16 columns with empty ones, or drops any columns past 16.
    keyframes_.resize(16);
}

void SongBuilder::setColumn(uint32_t column, float base, float step) {
    // Copies the floats' bytes in host order; column must be below 16, since each table holds 16
    // floats in 64 bytes.
    std::memcpy(t_.bytes[kABAS].data() + 4 * column, &base, 4);
    std::memcpy(t_.bytes[kASTP].data() + 4 * column, &step, 4);
}

void SongBuilder::setPreset(uint32_t preset, const std::vector<int8_t>& bytes51) {
    if (preset >= 15 || bytes51.size() != 51) {
        throw std::invalid_argument("a preset is one of 15, with 51 parameter bytes; got preset " +
                                    std::to_string(preset) + " with " + std::to_string(bytes51.size()));
    }
    std::memcpy(t_.bytes[kPRST].data() + 51 * preset, bytes51.data(), 51);
}

void SongBuilder::setMessage(const std::string& text) {
    BitWriter w;
    // Each byte of the text becomes one code, so a non-ASCII character takes one code per UTF-8
    // byte; a newline becomes kMessageLineBreak.
    for (char c : text) w.write(c == '\n' ? kMessageLineBreak : static_cast<uint8_t>(c), kMessageCodeBits);
    w.write(kMessageEndCode, kMessageCodeBits);
    t_.bytes[kMSGT] = w.bytes();
}

void SongBuilder::setGlyphCodes(const std::vector<uint8_t>& codes) {
    BitWriter w;
    for (uint8_t c : codes) w.write(c, 6);
    // 63 closes the list, written as one more 6-bit code.
    w.write(63, 6);
    t_.bytes[kGLYC] = w.bytes();
}

void SongBuilder::setGlyph(uint32_t code, uint32_t flags) {
    // Three bytes per glyph, with the flags stored low byte first.
    uint8_t* entry = t_.bytes[kGLYT].data() + 3 * code;
    entry[0] = static_cast<uint8_t>(flags);
    entry[1] = static_cast<uint8_t>(flags >> 8);
    entry[2] = static_cast<uint8_t>(flags >> 16);
}

SongTables SongBuilder::tables() const {
    SongTables t = t_;
    t.bytes[kSEQL].clear();
    for (const std::vector<uint16_t>& list : sequences_) {
        appendWords(t.bytes[kSEQL], list);
        // Each of the 24 lists ends with its own word 0, as checkSequenceLists expects.
        appendWords(t.bytes[kSEQL], {0});
    }
    BitWriter keys;
    for (const std::vector<Keyframe>& column : keyframes_) {
        // Writes one bit per row, followed by a 4-bit value where a keyframe sits. The index
        // advances only on a match, so positions must rise. With positions 3 then 1, row 3 is
        // written and position 1 is never met again, so it and every keyframe after it are
        // dropped.
        size_t next = 0;
        for (uint32_t p = 0; p < kAutomationRows; ++p) {
            if (next < column.size() && column[next].position == p) {
                keys.write(1, 1);
                keys.write(column[next].value, 4);
                ++next;
            } else {
                keys.write(0, 1);
            }
        }
    }
    t.bytes[kAKEY] = keys.bytes();
    return t;
}

std::vector<uint8_t> SongBuilder::image() const { return writeSongImage(tables().view()); }
