#pragma once
// Every constant and layout of the song image's tables, named once. The
// reader, the builder, the compiler, the sequencer, the synthesizer and the
// picture all take their numbers from here.
#include <cstdint>

// The container: a header of kImageHeaderBytes (the magic, the format
// version and the number of sections, each of these two a 16-bit
// little-endian word), then the sections, each a header of
// kSectionHeaderBytes (its four-letter tag and the length of its content, a
// 32-bit little-endian word) and its content.
constexpr char kImageMagic[4] = {'S', 'G', 'I', 'M'};
constexpr uint16_t kFormatVersion = 1;
constexpr uint32_t kVersionOffset = 4;
constexpr uint32_t kSectionCountOffset = 6;
constexpr uint32_t kImageHeaderBytes = 8;
constexpr uint32_t kSectionTagBytes = 4;
constexpr uint32_t kSectionHeaderBytes = kSectionTagBytes + 4;

// Time. The song's two grids are whole samples: a note tick is 44,100 / 32
// = 1,378.125 samples and an automation tick 44,100 / 40 = 1,102.5 samples,
// both truncated. The fractions are dropped on purpose: the sequencer counts
// whole samples, so every tick has the same length.
constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kNoteTick = kSampleRate / 32;
constexpr uint32_t kAutomationTick = kSampleRate / 40;
static_assert(kNoteTick == 1378 && kAutomationTick == 1102);

// The player's two audio buffers: frames each, and bytes at four per frame.
constexpr uint32_t kBufferFrames = 8816;
constexpr uint32_t kBufferBytes = kBufferFrames * 4;

// Tracks: four lanes on each of six channels, each lane one note track, then
// the automation tracks of vocoder buses A and B.
constexpr uint32_t kChannelCount = 6;
constexpr uint32_t kLanesPerChannel = 4;
constexpr uint32_t kNoteTrackCount = kChannelCount * kLanesPerChannel;
constexpr uint32_t kAutomationTrackCount = 2;
constexpr uint32_t kTrackCount = kNoteTrackCount + kAutomationTrackCount;

// Lists: sequence lists and segment lists are 16-bit little-endian words,
// each list closed by a 0 word.
constexpr uint16_t kListEnd = 0;

// Patterns: a four-byte header (note base, note bits, velocity base,
// velocity bits), then a stream of events, least significant bit first.
// Each event is a delay field then a two-bit command. A delay field is six
// bits; a value of 32 or more takes ten more bits below it. The delay value
// 65,535 ends the pattern (the pattern area opens with it).
// The pattern area is addressed by 16-bit offsets: a pattern starts at most
// kMaxPatternArea bytes in, and the area is at most that long.
constexpr uint32_t kMaxPatternArea = 65535;
constexpr uint32_t kPatternHeaderBytes = 4;
constexpr uint32_t kShortDelayBits = 6;
constexpr uint32_t kLongDelayFlag = 32;
constexpr uint32_t kLongDelayBits = 10;
constexpr uint32_t kEndOfPattern = 65535;
constexpr uint32_t kDelayTicksMask = 32767;
constexpr uint32_t kCommandBits = 2;
enum EventCommand : uint32_t {
    kCommandNoteOn = 0,     // note and velocity fields, widths from the header
    kCommandNoteOff = 1,
    kCommandSetParam = 2,   // 4-bit live parameter index, 8-bit signed value
    kCommandLoadPreset = 3  // 4-bit preset index
};
constexpr uint32_t kParamIndexBits = 4;
constexpr uint32_t kParamValueBits = 8;
constexpr uint32_t kPresetIndexBits = 4;

// Automation: keyframes of 16 columns (bands) over 1,879 row positions, one
// flag bit per position and a 4-bit step for each keyframe. A segment word
// is a hold (bit 15 set: the zero row, standing still) or a run (followed by
// its first row, moving one row per tick); bits 0 to 14 count its ticks.
constexpr uint32_t kAutomationRows = 1879;
constexpr uint32_t kAutomationColumns = 16;
constexpr uint32_t kKeyframeBits = 4;
constexpr uint16_t kHoldSegment = 0x8000;
constexpr uint16_t kSegmentTicksMask = 0x7FFF;

// Presets: 15 rows of 51 signed bytes, each scaled by 2 to the power of the
// parameter's shared exponent. The first eleven are the live parameters a
// pattern can set.
constexpr uint32_t kPresetCount = 15;
constexpr uint32_t kPresetParams = 51;
constexpr uint32_t kLiveParams = 11;
// The sends of every source, in the order of their slots and of their
// levels among the preset parameters (from kSlotSendLevels).
enum Send : uint32_t { kSendMain = 0, kSendChorus = 1, kSendReverb = 2, kSendEcho = 3, kSendChorusEcho = 4 };
constexpr uint32_t kSendCount = kSendChorusEcho + 1;
constexpr uint32_t kOscillatorCount = 3;
constexpr uint32_t kEnvelopeCount = 3;
constexpr uint32_t kFilterCount = 2;
enum PresetSlot : uint32_t {
    kSlotPan = 0,
    kSlotSendLevels = 1,  // kSendCount of them, in the order of Send
    kSlotPitchOffset = 6,
    kSlotEnvPitchDepth = 7,
    kSlotLfoPitchDepth = 8,
    kSlotGlide = 9,
    kSlotNoiseLevel = 10,
    kSlotOscillators = 11,  // per oscillator: gain, octaves, shape
    kSlotEnvelopes = 20,    // per envelope: attack, decay, sustain, release
    kSlotFilters = 32,      // per filter: the eight FilterField values
    kSlotLfoRate = 48,
    kSlotLfoFade = 49,
    kSlotLfoShape = 50,
};
enum OscillatorField : uint32_t { kOscGain = 0, kOscOctaves = 1, kOscShape = 2 };
enum EnvelopeField : uint32_t { kEnvAttack = 0, kEnvDecay = 1, kEnvSustain = 2, kEnvRelease = 3 };
enum FilterField : uint32_t {
    kFilterCutoff = 0, kFilterResonance = 1, kFilterKeyTrack = 2, kFilterEnvDepth = 3,
    kFilterLfoDepth = 4, kFilterHighPass = 5, kFilterLowPass = 6, kFilterBandPass = 7
};
// The oscillators, the envelopes and the filters each fill a block of slots,
// their fields unit after unit: field f of unit u is slot first + fields * u + f.
struct SlotBlock {
    uint32_t first;
    uint32_t fields;  // slots per unit
    uint32_t units;
    constexpr uint32_t slot(uint32_t unit, uint32_t field) const { return first + fields * unit + field; }
    constexpr uint32_t end() const { return slot(units, 0); }
};
constexpr SlotBlock kOscillatorBlock{kSlotOscillators, kOscShape + 1, kOscillatorCount};
constexpr SlotBlock kEnvelopeBlock{kSlotEnvelopes, kEnvRelease + 1, kEnvelopeCount};
constexpr SlotBlock kFilterBlock{kSlotFilters, kFilterBandPass + 1, kFilterCount};
constexpr uint32_t oscillatorSlot(uint32_t osc, OscillatorField f) { return kOscillatorBlock.slot(osc, f); }
constexpr uint32_t envelopeSlot(uint32_t env, EnvelopeField f) { return kEnvelopeBlock.slot(env, f); }
constexpr uint32_t filterSlot(uint32_t filter, FilterField f) { return kFilterBlock.slot(filter, f); }
// The blocks lie end to end, from the first oscillator to the LFO.
static_assert(kOscillatorBlock.end() == kEnvelopeBlock.first && kEnvelopeBlock.end() == kFilterBlock.first &&
              kFilterBlock.end() == kSlotLfoRate);
static_assert(kSlotLfoShape + 1 == kPresetParams);
// The preset parameter that holds the level of a send.
constexpr uint32_t sendLevelSlot(Send send) { return kSlotSendLevels + static_cast<uint32_t>(send); }

// Routing carried by the song itself. The master level is the main send
// level of lane 3 of channel 5: the track that sets it is note track
// 4 x 5 + 3, and the parameter it sets is the level of kSendMain.
constexpr uint32_t kMasterLevelChannel = 5;
constexpr uint32_t kMasterLevelLane = 3;
constexpr uint32_t kMasterLevelTrack = kLanesPerChannel * kMasterLevelChannel + kMasterLevelLane;
// The vocoder's tone is channel 0's first filter path.
constexpr uint32_t kVocoderToneChannel = 0;

// Vocoder buses: 22 stored values each, 16 bands in four groups of four.
constexpr uint32_t kVocoderSettings = 22;
constexpr uint32_t kVocoderBands = 16;

// Reverberation: six units of four delay lines, one prime per line.
constexpr uint32_t kReverbUnits = 6;

// Picture: 48 glyphs of three flag bytes each; the glyph line is 6-bit codes
// closed by 63; the message is 7-bit codes closed by 0, 10 breaking a line.
constexpr uint32_t kGlyphCount = 48;
constexpr uint32_t kGlyphEntryBytes = 3;
constexpr uint32_t kGlyphCodeBits = 6;
constexpr uint32_t kGlyphEndCode = 63;
constexpr uint32_t kMessageCodeBits = 7;
constexpr uint32_t kMessageEndCode = 0;
constexpr uint32_t kMessageLineBreak = 10;
