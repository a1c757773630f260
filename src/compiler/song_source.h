#pragma once
// A song as its source text describes it, before anything is packed: the
// parser fills these records, the compiler checks and encodes them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/musical_time.h"

// One parameter value as written: a number in the parameter's natural unit
// (with an optional unit word) or a raw stored byte.
struct ParamValue {
    int index = 0;
    bool raw = false;
    int64_t byte = 0;
    double value = 0;
    std::string unit;
    SourcePos pos;
};

struct InstrumentDef {
    std::string name;
    int slot = -1;  // -1: the next free preset
    std::string like;
    SourcePos likePos;
    std::vector<ParamValue> params;
    SourcePos pos;
    bool allowClipping = false;  // `allow clipping`: a peak far over full scale is meant
};

enum class EventKind : uint8_t { NoteOn, NoteOff, SetParam, LoadPreset };

struct EventDef {
    EventKind kind = EventKind::NoteOff;
    int64_t note = 0;
    int64_t velocity = -1;  // -1: the pattern's default velocity
    ParamValue param;
    std::string instrument;  // load by name, or
    int presetIndex = -1;    // load by number 0..15
    bool longDelay = false;  // store the delay in the 16-bit form
    SourcePos pos;
};

// The most steps one line may last ('~N').
constexpr int64_t kLongestLine = 1000000;

// One line of a pattern: its events happen together at the line's start,
// then the line lasts `steps` steps.
struct StepLine {
    std::vector<EventDef> events;
    int64_t steps = 1;
    SourcePos pos;
};

struct PatternDef {
    std::string name;
    std::vector<int64_t> steps;  // ticks of its steps, a repeating cycle; empty: the song's
    std::vector<int> lanes;      // chords: the lanes its voices play on, the track's lane first
    int64_t velocity = -1;
    bool hasHeader = false;
    int64_t header[4] = {0, 0, 0, 0};
    SourcePos headerPos;
    std::vector<StepLine> lines;
    SourcePos pos;
};

struct PatternRef {
    std::string name;
    int64_t repeat = 1;
    SourcePos pos;
};

struct TrackDef {
    int channel = 0;
    int lane = 0;
    std::vector<PatternRef> patterns;
    SourcePos pos;
};

// section NAME ... end: the tracks of a stretch of bars, placed by `arrange`.
struct SectionDef {
    std::string name;
    std::vector<TrackDef> tracks;
    SourcePos pos;
};

struct MasterEvent {
    int64_t tick = 0;
    ParamValue level;
    SourcePos pos;
};

// A keyframe of a band: a raw level 0..15 or a gain the compiler fits.
struct KeyframeDef {
    int64_t position = 0;
    bool isLevel = true;
    int64_t level = 0;
    double gain = 0;
    SourcePos pos;
    SourcePos block;  // the head of the automation block that keys it
};

struct BandDef {
    bool hasCurve = false;
    uint32_t baseBits = 0;  // float bits of columnBase
    uint32_t stepBits = 0;  // float bits of columnStep
    SourcePos curvePos;
    std::vector<KeyframeDef> keyframes;
};

enum class SegmentKind : uint8_t { Hold, Rows, At };

struct SegmentDef {
    SegmentKind kind = SegmentKind::Hold;
    int64_t first = 0;  // hold: ticks; rows: first row; at: tick
    int64_t last = 0;   // rows: last row
    SourcePos pos;
};

// A raw table given byte by byte.
struct RawTable {
    bool given = false;
    std::vector<int64_t> values;
    SourcePos pos;
};

struct GlyphDef {
    int code = -1;  // -1: the next free code
    std::optional<unsigned char> character;
    uint32_t flags = 0;
    SourcePos pos;
};

struct SongSource {
    MusicalTime time;       // the step cycle, tempo and meter
    bool stepGiven = false; // by `step` or `tempo`
    bool meterGiven = false;
    bool barTimeUsed = false;  // a time was given in bars: the grid may no longer change
    SourcePos stepPos;
    int64_t velocity = -1;
    std::vector<InstrumentDef> instruments;
    std::vector<PatternDef> patterns;
    std::vector<TrackDef> tracks;
    std::vector<SectionDef> sections;
    std::vector<PatternRef> arrangement;  // section names in playing order
    // Filled when the arrangement is written out: each section as placed, at its note tick.
    std::vector<std::pair<std::string, int64_t>> placedSections;
    bool hasMaster = false;
    std::vector<MasterEvent> master;
    SourcePos masterPos;
    BandDef bands[16];
    bool hasSegments[2] = {false, false};
    std::vector<SegmentDef> segments[2];
    bool hasTitle = false;
    std::string title;
    SourcePos titlePos;
    bool hasMessage = false;
    std::string message;
    SourcePos messagePos;
    std::vector<GlyphDef> glyphs;
    bool hasGlyphLine = false;
    std::string glyphLine;
    SourcePos glyphLinePos;
    RawTable paramExponents, vocoderExponents, vocoderA, vocoderB, reverbPrimes;
    RawTable sectionOrder;  // section ids in image order
};
