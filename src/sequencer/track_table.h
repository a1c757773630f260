#pragma once
#include <cstdint>

#include "sequencer/bit_reader.h"

struct VocoderBus;
struct TrackRecord;
using StepRoutine = void (*)(TrackRecord&);

// What a track drives: lane `lane` of channel `channel` (note tracks) or a
// vocoder bus (automation tracks).
struct TrackTarget {
    uint32_t channel;
    uint32_t lane;
    VocoderBus* bus;
};

struct TrackRecord {
    StepRoutine step;
    uint32_t ended;
    uint32_t countdown;
    const float* rowPointer;        // automation: the row the next tick applies
    TrackTarget target;
    const uint8_t* patternHeader;   // note tracks: header of the current pattern
    float* toneLane;                // automation: the bus's lane of toneLevelSlope
    const uint8_t* listCursor;      // next 16-bit word of the sequence or segment list
    uint32_t ticksLeft;
    uint32_t rowStride;             // floats the row pointer moves per tick: 0 or 16
    BitReader reader;
};

constexpr uint32_t kTrackCount = 26;
constexpr uint32_t kNoteTrackCount = 24;
constexpr uint32_t kNoteTick = 1378;
constexpr uint32_t kAutomationTick = 1102;

extern TrackRecord gTrackTable[kTrackCount];

void setUpTracks();
void advanceTracks();
void stepNoteTrack(TrackRecord& track);
void stepAutomationTrack(TrackRecord& track);

// The lane operations the note tracks call. They point at the synthesizer's
// channel operations; tests and `songtool info` put recorders in their place.
struct LaneEvents {
    void (*noteOn)(uint32_t channel, uint32_t lane, uint32_t note, uint32_t velocity);
    void (*noteOff)(uint32_t channel, uint32_t lane);
    void (*setParam)(uint32_t channel, uint32_t lane, uint32_t index, int32_t value);
    void (*loadPreset)(uint32_t channel, uint32_t lane, uint32_t index);
};

extern LaneEvents gLaneEvents;
LaneEvents synthLaneEvents();
