#pragma once
// What every statement parser shares: the record being filled, the
// diagnostics, the file being read, and the small readers of words that most
// statements use (whole numbers in a range, values with units, times).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/musical_time.h"
#include "compiler/song_source.h"
#include "compiler/source_lines.h"
#include "song/format.h"

// Ranges of the source language that several statements check.
constexpr int64_t kMaxStepTicks = 32766;       // the longest delay one event can store
constexpr int64_t kLastRow = kAutomationRows - 1;  // vocoder automation rows run 0 to 1878
constexpr int64_t kMaxRepeat = 65535;          // a pattern reference repeats at most this often
constexpr int64_t kMaxTicks = 100000000;       // a time or hold beyond this is a typo, not a song
constexpr int64_t kLastBar = 100000;
constexpr size_t kLongestCycle = 16;           // steps in one `step 4 4 5` cycle
constexpr int kLastPreset = kPresetCount - 1;   // instruments take presets 0 to 14
constexpr int kLastLoadablePreset = (1 << kPresetIndexBits) - 1;  // `load 15` loads preset 0, as the synthesizer wraps
constexpr int kLaneCount = kLanesPerChannel;
constexpr int kBandCount = kAutomationColumns;
constexpr int kLastGlyphCode = kGlyphCount - 1;

using Lines = std::vector<SourceLine>;

bool parseInteger(const std::string& text, int64_t& out);
// A decimal number with an optional unit glued to it ("1.5s", "440Hz").
bool parseNumberWithUnit(const std::string& text, double& value, std::string& unit);

class ParseContext {
public:
    ParseContext(SongSource& out, Diagnostics& diags) : out(out), diags(diags) {}

    SongSource& out;
    Diagnostics& diags;
    std::string file;  // the file being read, for positions
    std::function<void(const SourceLine&)> include;  // reads an included file in place

    SourcePos at(const SourceLine& line, const Token& t) const { return {file, line.number, t.column}; }
    SourcePos at(const SourceLine& line) const {
        return {file, line.number, line.isText ? line.textColumn - 1 : line.tokens[0].column};
    }
    SourcePos afterEnd(const SourceLine& line) const;

    void error(const SourcePos& p, const std::string& m) { reportError(diags, p, m); }
    // Velocities are 0 to 127; an image may hold more (it plays them louder
    // than full), so a source that says so compiles, with a warning.
    void warnLoudVelocity(const SourcePos& p, int64_t velocity) {
        if (velocity > 127)
            reportWarning(diags, p, "velocity " + std::to_string(velocity) +
                                        " is above 127, the full velocity; it plays louder than full");
    }

    // Reports an incomplete statement when the line has fewer than `count` words.
    bool needTokens(const SourceLine& line, size_t count, const char* usage);
    // Reads word `index` as a whole number from lo to hi.
    bool integerArg(const SourceLine& line, size_t index, int64_t lo, int64_t hi, const char* what, int64_t& out);
    // Reads every word after the first (at least one) as a whole number from
    // lo to hi, handing each good one to `take` with its word.
    void integerArgs(const SourceLine& line, int64_t lo, int64_t hi, const char* what,
                     const std::function<void(int64_t value, const Token& word)>& take);
    // Reports the first word after the `used` ones.
    void extraTokens(const SourceLine& line, size_t used);
    // Marks a statement that a song gives once; reports the second time.
    void onlyOnce(bool& given, const SourcePos& pos, const std::string& what) {
        if (given) error(pos, what + " is already given");
        given = true;
    }
    // True (and reported) when a '|' line stands where only words belong.
    bool strayTextLine(const SourceLine& line);
    // Finds the line holding `end` for the block opened at `open`; reports an unterminated block.
    size_t blockEnd(const Lines& lines, size_t open, const std::string& what);

    // PARAM VALUE [UNIT] or PARAM byte N, starting at word `k`; returns the next word.
    size_t paramValue(const SourceLine& line, size_t k, int index, ParamValue& out);
    // A time from word `index`: whole ticks, seconds ("12.5s"), a bar ("bar 33") or a
    // bar and beat ("33:3", "33:2.5"), in ticks of `samplesPerTick`. Returns the
    // number of words it took (at least 1, also after an error).
    size_t timeArg(const SourceLine& line, size_t index, double samplesPerTick, int64_t& out);
    // A float as a decimal number or as its bits 0xHHHHHHHH.
    bool floatArg(const SourceLine& line, size_t index, uint32_t& bits);
};

// The statement parsers, one family to a file. Each takes the lines of the
// file and the index of its first line, and returns the index after its last.
size_t parseSongStep(ParseContext& cx, const Lines& lines, size_t i);
// step TICKS...: a cycle of step lengths, for the song or a pattern.
void stepCycle(ParseContext& cx, const SourceLine& line, std::vector<int64_t>& cycle);
size_t parseTempo(ParseContext& cx, const Lines& lines, size_t i);
// swing PERCENT: turns a cycle of one step into a long and a short step.
void swingCycle(ParseContext& cx, const SourceLine& line, std::vector<int64_t>& cycle);
size_t parseSongSwing(ParseContext& cx, const Lines& lines, size_t i);
size_t parseMeter(ParseContext& cx, const Lines& lines, size_t i);
size_t parseSongVelocity(ParseContext& cx, const Lines& lines, size_t i);
size_t parseExponents(ParseContext& cx, const Lines& lines, size_t i);
size_t parseVocoderExponents(ParseContext& cx, const Lines& lines, size_t i);
size_t parseVocoderA(ParseContext& cx, const Lines& lines, size_t i);
size_t parseVocoderLayout(ParseContext& cx, const Lines& lines, size_t i);
size_t parseVocoderB(ParseContext& cx, const Lines& lines, size_t i);
size_t parseReverbPrimes(ParseContext& cx, const Lines& lines, size_t i);
size_t parseSections(ParseContext& cx, const Lines& lines, size_t i);

size_t parseInstrument(ParseContext& cx, const Lines& lines, size_t open);

size_t parsePattern(ParseContext& cx, const Lines& lines, size_t open);
size_t parseTrack(ParseContext& cx, const Lines& lines, size_t open);
size_t parseSection(ParseContext& cx, const Lines& lines, size_t open);
size_t parseArrange(ParseContext& cx, const Lines& lines, size_t i);

size_t parseMaster(ParseContext& cx, const Lines& lines, size_t open);
size_t parseAutomation(ParseContext& cx, const Lines& lines, size_t open);
size_t parseVocoder(ParseContext& cx, const Lines& lines, size_t open);

size_t parseTitle(ParseContext& cx, const Lines& lines, size_t i);
size_t parseMessage(ParseContext& cx, const Lines& lines, size_t open);
size_t parseGlyph(ParseContext& cx, const Lines& lines, size_t i);
size_t parseGlyphLine(ParseContext& cx, const Lines& lines, size_t i);
