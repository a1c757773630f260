#pragma once
// What a song image holds, unpacked: patterns as event lists, the track
// lists, keyframes and segment words, the picture's codes. The decompiler
// writes source from it; two images play alike when their contents, with
// each track's patterns laid end to end, are equal.
#include <cstdint>
#include <string>
#include <vector>

#include "song/song_view.h"

struct ContentEvent {
    uint8_t command = 0;  // 0 note-on, 1 note-off, 2 set parameter, 3 load preset
    int64_t note = 0;
    int64_t velocity = 0;
    uint8_t index = 0;
    int8_t value = 0;
    uint32_t delay = 0;
    bool longForm = false;
    bool operator==(const ContentEvent& o) const {
        return command == o.command && note == o.note && velocity == o.velocity && index == o.index &&
               value == o.value && delay == o.delay;
    }
};

struct ContentPattern {
    uint16_t offset = 0;
    uint8_t header[4] = {0, 0, 0, 0};
    std::vector<ContentEvent> events;
};

struct ContentKeyframe {
    uint16_t position = 0;
    uint8_t level = 0;
    bool operator==(const ContentKeyframe& o) const { return position == o.position && level == o.level; }
};

struct SongContent {
    std::vector<ContentPattern> patterns;      // every pattern the lists name, by offset
    std::vector<uint16_t> lists[24];           // pattern offsets per note track
    uint32_t baseBits[16] = {}, stepBits[16] = {};
    std::vector<ContentKeyframe> keyframes[16];
    std::vector<uint16_t> segments[2];         // words without the terminator
    std::vector<uint8_t> message;              // codes before the 0
    std::string title;                         // empty: none
    std::vector<uint8_t> glyphLine;            // codes before the 63
    std::vector<uint8_t> paramExponents, presets, vocoderExponents, vocoderA, vocoderB, reverbPrimes, glyphTable;
    SectionId order[kSectionCount];

    const ContentPattern* pattern(uint16_t offset) const;
};

// Unpacks an image that the reader has accepted.
SongContent decodeSong(const SongView& song);

// Every track's events in play order, patterns laid end to end, delays as
// played (the form a delay was stored in is not kept).
std::vector<std::vector<ContentEvent>> playedEvents(const SongContent& content);
