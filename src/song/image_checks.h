#pragma once
// The checks of the tables inside a song image, one routine per kind of
// table. Each is given a section whose length the container check already
// accepted and adds one fault per fault it finds.
#include <cstdint>

#include "song/fault_list.h"
#include "song/song_view.h"

// Widest field the player's bit reader hands out.
constexpr uint32_t kMaxFieldWidth = 25;
// Highest set-parameter index: a lane has eleven live parameters.
constexpr uint32_t kMaxLiveParam = 10;

// The 24 sequence lists, and every pattern they name when the pattern area
// is sound (patternArea null otherwise).
void checkSequenceLists(const ByteSpan& lists, const ByteSpan* patternArea, FaultList& faults);

// One pattern at `offset` of the pattern area: its header widths and its
// event stream up to the end-of-pattern value. `namedBy` tells which list
// entry first names it.
void checkPattern(const ByteSpan& patternArea, uint32_t offset, const std::string& namedBy,
                  FaultList& faults);

// Segment list A or B (`id` is kSEGA or kSEGB).
void checkSegmentList(const ByteSpan& list, SectionId id, FaultList& faults);

void checkKeyframeStream(const ByteSpan& stream, FaultList& faults);
void checkMessageText(const ByteSpan& text, FaultList& faults);
void checkGlyphCodes(const ByteSpan& codes, FaultList& faults);
