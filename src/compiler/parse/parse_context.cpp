/*
 * Turns a line's words into checked values for the statement parsers. parseInteger and
 * parseNumberWithUnit do the bare text checks, and the ParseContext readers build on them, writing
 * into outputs the caller owns. The readers report their own errors, either at the offending word
 * or, for a missing word, just past the line's end through afterEnd, so one line can yield several
 * errors. Most return a flag or the index of the next unread word, which lets a caller chain them
 * and finish with extraTokens. timeArg also reads the song's musical time from the record being
 * filled, and marks barTimeUsed there when a bar is written.
 */
#include "compiler/parse/parse_context.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compiler/param_names.h"

namespace {

// These are the units paramValue accepts as a separate word after a bare number, as in '440 Hz'.
bool isUnitWord(const std::string& text) {
    return text == "s" || text == "ms" || text == "samples" || text == "Hz";
}

}  // namespace

// Accepts an optional sign and then only digits, so spaces, dots and exponents fail. The limit of
// 18 characters keeps every accepted value below about 9.2e18, so std::stoll cannot go out of
// range.
bool parseInteger(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    out = std::stoll(text);
    return true;
}

bool parseNumberWithUnit(const std::string& text, double& value, std::string& unit) {
    // The first character must be a digit, sign or dot, which also stops strtod from skipping
    // leading space. The unit is whatever follows the number and is not checked here: '12.5s'
    // gives 12.5 and 's', and '3' gives an empty unit.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' ||
                          text[0] == '+' || text[0] == '.'))
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared so that ERANGE refers only to this call; an overflowing value like '1e999'
    // is then rejected.
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || std::isinf(value) || std::isnan(value)) return false;
    if (std::strchr(begin, 'x') || std::strchr(begin, 'X') || std::strchr(begin, 'n') || std::strchr(begin, 'N'))
        return false;  // no hexadecimal floats, infinities or NaNs
    unit = std::string(end);
    return true;
}

// Gives the column after the last word plus one: a last word 'step' at column 10 gives 15. It
// marks something missing from the end of the line.
SourcePos ParseContext::afterEnd(const SourceLine& line) const {
    const Token& t = line.tokens.back();
    return {file, line.number, t.column + static_cast<int>(t.text.size()) + 1};
}

bool ParseContext::needTokens(const SourceLine& line, size_t count, const char* usage) {
    if (line.tokens.size() >= count) return true;
    error(afterEnd(line), std::string("incomplete statement; write: ") + usage);
    return false;
}

bool ParseContext::integerArg(const SourceLine& line, size_t index, int64_t lo, int64_t hi, const char* what,
                              int64_t& out) {
    if (index >= line.tokens.size()) {
        error(afterEnd(line), std::string("missing ") + what);
        return false;
    }
    const Token& t = line.tokens[index];
    // When the word parses but lies outside lo..hi, out already holds the parsed value as false is
    // returned.
    if (!parseInteger(t.text, out) || out < lo || out > hi) {
        error(at(line, t), std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi) + ", not '" + t.text + "'");
        return false;
    }
    return true;
}

void ParseContext::integerArgs(const SourceLine& line, int64_t lo, int64_t hi, const char* what,
                               const std::function<void(int64_t value, const Token& word)>& take) {
    // The k == 1 case makes one call even on a line of just the keyword, so 'lanes' alone reports
    // the missing lane.
    for (size_t k = 1; k < line.tokens.size() || k == 1; ++k) {
        int64_t value = 0;
        if (integerArg(line, k, lo, hi, what, value)) take(value, line.tokens[k]);
    }
}

void ParseContext::extraTokens(const SourceLine& line, size_t used) {
    if (used < line.tokens.size())
        error(at(line, line.tokens[used]), "unexpected '" + line.tokens[used].text + "' at the end of the statement");
}

bool ParseContext::strayTextLine(const SourceLine& line) {
    if (!line.isText) return false;
    error(at(line), "a text line ('|') belongs inside a message block");
    return true;
}

size_t ParseContext::blockEnd(const Lines& lines, size_t open, const std::string& what) {
    // The first later line made of the single word end closes the block. When there is none,
    // lines.size() is returned, so the callers' body loops run to the end of the file.
    for (size_t i = open + 1; i < lines.size(); ++i)
        if (!lines[i].isText && lines[i].tokens.size() == 1 && lines[i].tokens[0].text == "end") return i;
    error(at(lines[open]), what + " has no 'end'");
    return lines.size();
}

size_t ParseContext::paramValue(const SourceLine& line, size_t k, int index, ParamValue& out) {
    // The index is set before anything can fail, so even a reported value names its parameter. The
    // return value is k when the value is missing, k+2 after 'byte N' even if N was bad, k+1 after
    // a bad number, and k+2 when a separate unit word follows.
    out.index = index;
    if (k >= line.tokens.size()) {
        error(afterEnd(line), std::string("missing value of ") + paramName(index));
        return k;
    }
    const Token& t = line.tokens[k];
    out.pos = at(line, t);
    if (t.text == "byte") {
        int64_t b;
        if (!integerArg(line, k + 1, -128, 127, "a raw byte", b)) return k + 2;
        out.raw = true;
        out.byte = b;
        return k + 2;
    }
    if (!parseNumberWithUnit(t.text, out.value, out.unit)) {
        error(out.pos, std::string("the value of ") + paramName(index) + " must be " + paramUnitHelp(index) +
                           " or 'byte N', not '" + t.text + "'");
        return k + 1;
    }
    // A separate unit is taken only when none was glued on, so in '440Hz Hz' the second word is
    // left for extraTokens.
    if (out.unit.empty() && k + 1 < line.tokens.size() && isUnitWord(line.tokens[k + 1].text)) {
        out.unit = line.tokens[k + 1].text;
        return k + 2;
    }
    return k + 1;
}

size_t ParseContext::timeArg(const SourceLine& line, size_t index, double samplesPerTick, int64_t& out) {
    if (index >= line.tokens.size()) {
        error(afterEnd(line), "missing time");
        return 1;
    }
    const Token& t = line.tokens[index];
    // A plain whole number is already in the caller's ticks. A negative or too large one falls
    // through and ends at the general message.
    if (parseInteger(t.text, out) && out >= 0 && out <= kMaxTicks) return 1;
    double seconds;
    std::string unit;
    if (parseNumberWithUnit(t.text, seconds, unit) && unit == "s" && seconds >= 0 && seconds < 1e6) {
        // Seconds become samples and then the nearest tick: 12.5s gives nearbyint(12.5 ×
        // kSampleRate / samplesPerTick).
        out = static_cast<int64_t>(std::nearbyint(seconds * kSampleRate / samplesPerTick));
        return 1;
    }
    // Bars and beats count note ticks; the automation takes the nearest of its
    // own ticks at the same sample, so both tracks meet where the music does.
    int64_t bar = 0;
    double beat = 1;
    size_t taken = 1;
    bool ok = false;
    if (t.text == "bar") {
        // 'bar 33' takes two words even when the number is missing, so callers step over both.
        taken = 2;
        ok = index + 1 < line.tokens.size() && parseInteger(line.tokens[index + 1].text, bar);
    } else if (size_t colon = t.text.find(':'); colon != std::string::npos) {
        ok = parseInteger(t.text.substr(0, colon), bar) && parseNumberWithUnit(t.text.substr(colon + 1), beat, unit) &&
             unit.empty();
    }
    const MusicalTime& time = this->out.time;
    // Beats may be fractional, up to but not including beatsPerBar + 1: with 4 beats to the bar,
    // 33:4.9 is accepted and 33:5 is not.
    if (ok && bar >= 1 && bar <= kLastBar && beat >= 1 && beat < static_cast<double>(time.beatsPerBar + 1)) {
        this->out.barTimeUsed = true;
        int64_t ticks = time.ticksAt(bar, beat);
        // ticksAt counts note ticks; only a caller using another tick size has them converted by
        // automationTickOf.
        out = samplesPerTick == kSamplesPerNoteTick ? ticks : automationTickOf(ticks);
        return taken;
    }
    if (ok) {
        std::string written = taken == 2 ? "bar " + line.tokens[index + 1].text : t.text;
        error(at(line, t), "'" + written + "' does not exist; bars count from 1 and beats from 1 to " +
                               std::to_string(time.beatsPerBar) + " (before " + std::to_string(time.beatsPerBar + 1) +
                               ")");
        return taken;
    }
    error(at(line, t), "a time is a whole number of ticks from 0, seconds like 12.5s, a bar like 'bar 33' or a bar "
                       "and beat like 33:3, not '" + t.text + "'");
    return taken;
}

bool ParseContext::floatArg(const SourceLine& line, size_t index, uint32_t& bits) {
    if (index >= line.tokens.size()) {
        error(afterEnd(line), "missing number");
        return false;
    }
    const std::string& text = line.tokens[index].text;
    // A word of exactly ten characters starting with '0x' is read as the float's raw bits, as in
    // 0x3F800000. Any other word is read as a decimal number and narrowed to float.
    if (text.size() == 10 && text[0] == '0' && text[1] == 'x') {
        char* end = nullptr;
        unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
        if (*end == 0) {
            bits = static_cast<uint32_t>(v);
            return true;
        }
    }
    double v;
    std::string unit;
    float f = 0;
    // The finite test runs after narrowing, so 1e39, which is finite as a double but too large for
    // a float, is rejected. memcpy then copies the float's bit pattern into bits.
    if (parseNumberWithUnit(text, v, unit) && unit.empty() && std::isfinite(f = static_cast<float>(v))) {
        std::memcpy(&bits, &f, 4);
        return true;
    }
    error(at(line, line.tokens[index]),
          "expected a decimal number or the bits of a float as 0xHHHHHHHH, not '" + text + "'");
    return false;
}
