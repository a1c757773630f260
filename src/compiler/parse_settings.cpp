// Song-wide one-line statements: the step, the default velocity, and the
// fixed tables the decompiler writes for exact images.
#include "compiler/parse_context.h"
#include "compiler/param_names.h"
#include "song/song_view.h"

namespace {

// Returns the number of lines consumed, always 1. values is cleared first, so a wrong token count
// leaves the table empty.
size_t rawTable(ParseContext& cx, const SourceLine& line, RawTable& table, size_t count, int64_t lo, int64_t hi) {
    cx.onlyOnce(table.given, cx.at(line), "'" + line.tokens[0].text + "'");
    table.pos = cx.at(line);
    table.values.clear();
    if (line.tokens.size() != count + 1) {
        cx.error(cx.at(line), "'" + line.tokens[0].text + "' takes exactly " + std::to_string(count) +
                                  " numbers, not " + std::to_string(line.tokens.size() - 1));
        return 1;
    }
    for (size_t k = 1; k <= count; ++k) {
        int64_t v = 0;
        cx.integerArg(line, k, lo, hi, "a table value", v);
        // Rejected values are pushed too, so a table with the right count always keeps exactly
        // count entries.
        table.values.push_back(v);
    }
    return 1;
}

constexpr size_t kExponentCount = kParamCount;
constexpr size_t kVocoderTableSize = 22;
constexpr size_t kReverbPrimeCount = 24;

}  // namespace

size_t parseSongStep(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    // A step of 0 stands for "not yet given", which the range starting at 1 keeps free. The value
    // is still re-read after the repeat is reported.
    if (cx.out.step != 0) cx.error(cx.at(line), "the song's step is already given");
    cx.integerArg(line, 1, 1, kMaxStepTicks, "the step in ticks", cx.out.step);
    cx.out.stepPos = cx.at(line);
    cx.extraTokens(line, 2);
    return i + 1;
}

size_t parseSongVelocity(ParseContext& cx, const Lines& lines, size_t i) {
    // There is no repeat check, so the last velocity line read decides.
    cx.integerArg(lines[i], 1, 0, 255, "the default velocity", cx.out.velocity);
    cx.extraTokens(lines[i], 2);
    return i + 1;
}

size_t parseExponents(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.paramExponents, kExponentCount, -128, 127);
}

size_t parseVocoderExponents(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.vocoderExponents, kVocoderTableSize, -128, 127);
}

size_t parseVocoderA(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.vocoderA, kVocoderTableSize, -128, 127);
}

size_t parseVocoderB(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.vocoderB, kVocoderTableSize, -128, 127);
}

size_t parseReverbPrimes(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.reverbPrimes, kReverbPrimeCount, 0, 255);
}

size_t parseSections(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    RawTable& table = cx.out.sectionOrder;
    cx.onlyOnce(table.given, cx.at(line), "the section order");
    table.pos = cx.at(line);
    // Marks the ids already named, so a second mention is reported instead of being stored twice.
    bool seen[kSectionCount] = {};
    for (size_t k = 1; k < line.tokens.size(); ++k) {
        int id = -1;
        for (int s = 0; s < kSectionCount; ++s)
            if (line.tokens[k].text == sectionTag(static_cast<SectionId>(s))) id = s;
        if (id < 0 || seen[id]) {
            cx.error(cx.at(line, line.tokens[k]), id < 0 ? "unknown section '" + line.tokens[k].text + "'"
                                                         : "section " + line.tokens[k].text + " is named twice");
            continue;
        }
        seen[id] = true;
        table.values.push_back(id);
    }
    // Unknown or repeated names are skipped, so a short list ends with this error as well.
    if (table.values.size() != kSectionCount)
        cx.error(cx.at(line), "'sections' names all 16 sections in the order the image holds them");
    return i + 1;
}
