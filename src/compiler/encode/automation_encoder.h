#pragma once
// Encodes the vocoder automation: band curves, the keyframe stream and the two segment lists.
#include <cstdint>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/song_source.h"
#include "song/song_tables.h"

constexpr int kBandCount = kAutomationColumns;
constexpr int kRowCount = kAutomationRows;

// Writes ABAS, ASTP and AKEY.
void encodeKeyframes(const BandDef (&bands)[kBandCount], SongTables& out, Diagnostics& diags);
// Writes one segment list (SEGA for bus 0, SEGB for bus 1).
// Automation ticks in messages are also given in bars and beats of `time`.
void encodeSegments(const std::vector<SegmentDef>& segments, int bus, const MusicalTime& time, SongTables& out,
                    Diagnostics& diags);

// The gain a level k reaches on the curve of base and step: the table's cell value.
double curveGain(double base, double step, int level);
