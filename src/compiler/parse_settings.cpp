// Song-wide one-line statements: the step, the default velocity, and the
// fixed tables the decompiler writes for exact images.
#include "compiler/parse_context.h"
#include "compiler/param_names.h"
#include "compiler/vocoder_layouts.h"
#include "song/song_view.h"

namespace {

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
    if (cx.out.step != 0) cx.error(cx.at(line), "the song's step is already given");
    cx.integerArg(line, 1, 1, kMaxStepTicks, "the step in ticks", cx.out.step);
    cx.out.stepPos = cx.at(line);
    cx.extraTokens(line, 2);
    return i + 1;
}

size_t parseSongVelocity(ParseContext& cx, const Lines& lines, size_t i) {
    if (cx.integerArg(lines[i], 1, 0, 255, "the default velocity", cx.out.velocity))
        cx.warnLoudVelocity(cx.at(lines[i], lines[i].tokens[1]), cx.out.velocity);
    cx.extraTokens(lines[i], 2);
    return i + 1;
}

size_t parseExponents(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.paramExponents, kExponentCount, -128, 127);
}

size_t parseVocoderExponents(ParseContext& cx, const Lines& lines, size_t i) {
    return i + rawTable(cx, lines[i], cx.out.vocoderExponents, kVocoderTableSize, -128, 127);
}

// vocoder A layout NAME, or vocoder A layout B0 ... B21: the bus's band
// layout, a named one or its 22 mantissa bytes.
size_t parseVocoderLayout(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    const std::string& bus = line.tokens[1].text;
    if (bus != "A" && bus != "B") {
        cx.error(cx.at(line, line.tokens[1]), "write 'vocoder A layout ...' or 'vocoder B layout ...'");
        return i + 1;
    }
    RawTable& table = bus == "A" ? cx.out.vocoderA : cx.out.vocoderB;
    const std::string& first = line.tokens.size() > 3 ? line.tokens[3].text : "";
    if (line.tokens.size() == 4 && first.find_first_of("0123456789") != 0 && first[0] != '-') {
        const VocoderLayout* layout = findVocoderLayout(first);
        if (layout == nullptr) {
            cx.error(cx.at(line, line.tokens[3]),
                     "unknown layout '" + first + "'; write default, speech or the 22 mantissa bytes");
            return i + 1;
        }
        cx.onlyOnce(table.given, cx.at(line), "the layout of vocoder " + bus);
        table.pos = cx.at(line);
        table.values.assign(layout->mantissas, layout->mantissas + kVocoderTableSize);
        return i + 1;
    }
    SourceLine values = line;
    values.tokens.erase(values.tokens.begin(), values.tokens.begin() + 2);
    return i + rawTable(cx, values, table, kVocoderTableSize, -128, 127);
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
    if (table.values.size() != kSectionCount)
        cx.error(cx.at(line), "'sections' names all 16 sections in the order the image holds them");
    return i + 1;
}
