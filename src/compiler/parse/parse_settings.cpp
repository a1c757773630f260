// Song-wide one-line statements: the step, the default velocity, and the
// fixed tables the decompiler writes for exact images.
#include <cmath>
#include <cstdio>

#include "compiler/param_names.h"
#include "compiler/parse/parse_context.h"
#include "compiler/vocoder_layouts.h"
#include "song/song_view.h"

namespace {

// Returns the number of lines consumed, always 1, so callers add it to i. values is cleared first,
// so a line with the wrong token count leaves the table empty.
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
        // Every value is pushed whether or not integerArg accepts it, so a table with the right
        // count always keeps exactly count entries.
        cx.integerArg(line, k, lo, hi, "a table value", v);
        table.values.push_back(v);
    }
    return 1;
}

// One exponent per parameter, so this table grows with kParamCount.
constexpr size_t kExponentCount = kParamCount;
constexpr size_t kVocoderTableSize = 22;
constexpr size_t kReverbPrimeCount = 24;

// The song's grid changes only before a time is given in bars, which it measures.
void gridChange(ParseContext& cx, const SourceLine& line) {
    // barTimeUsed is set by later time readings. Any grid statement after it is reported but still
    // applied.
    if (cx.out.barTimeUsed)
        cx.error(cx.at(line), "'" + line.tokens[0].text + "' comes before the first time given in bars, which it measures");
}

// Both step and tempo call this, so giving one after the other counts as giving the step twice.
void songStepGiven(ParseContext& cx, const SourceLine& line) {
    if (cx.out.stepGiven) cx.error(cx.at(line), "the song's step is already given");
    cx.out.stepGiven = true;
    cx.out.stepPos = cx.at(line);
    gridChange(cx, line);
}

}  // namespace

// integerArgs passes each accepted value in the range 1 to kMaxStepTicks to the callback. The
// cycle is replaced only when every token after the keyword was accepted (read.size() + 1 ==
// tokens.size()). For example, "step 6 x" leaves the earlier cycle in place.
void stepCycle(ParseContext& cx, const SourceLine& line, std::vector<int64_t>& cycle) {
    std::vector<int64_t> read;
    cx.integerArgs(line, 1, kMaxStepTicks, "the step in ticks",
                   [&](int64_t ticks, const Token&) { read.push_back(ticks); });
    if (read.size() > kLongestCycle)
        cx.error(cx.at(line), "a cycle of steps holds at most " + std::to_string(kLongestCycle) + " steps");
    if (!read.empty() && read.size() + 1 == line.tokens.size()) cycle = read;
}

size_t parseSongStep(ParseContext& cx, const Lines& lines, size_t i) {
    songStepGiven(cx, lines[i]);
    stepCycle(cx, lines[i], cx.out.time.cycle);
    return i + 1;
}

// Swing does not mark the step as given. swingCycle reworks whatever cycle is current, so it
// follows a step or tempo line.
size_t parseSongSwing(ParseContext& cx, const Lines& lines, size_t i) {
    gridChange(cx, lines[i]);
    swingCycle(cx, lines[i], cx.out.time.cycle);
    return i + 1;
}

size_t parseTempo(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    // This runs before the tempo is validated, so even a rejected tempo marks the step as given
    // and records its position.
    songStepGiven(cx, line);
    double bpm = 0;
    std::string unit;
    if (!cx.needTokens(line, 2, "tempo BEATS-A-MINUTE")) return i + 1;
    cx.extraTokens(line, 2);
    const Token& t = line.tokens[1];
    // The number must carry no unit and lie between kSlowestTempo and kFastestTempo.
    if (!parseNumberWithUnit(t.text, bpm, unit) || !unit.empty() || bpm < kSlowestTempo || bpm > kFastestTempo) {
        cx.error(cx.at(line, t), "a tempo is quarter notes a minute from 10 to 1000, not '" + t.text + "'");
        return i + 1;
    }
    const double ticks = stepTicksOfTempo(bpm);
    std::vector<int64_t> cycle = cycleFor(ticks);
    // A one-step cycle means the tempo gives a whole number of ticks per step. Only this case is
    // accepted; every other path below reports an error and leaves time.cycle unchanged.
    if (cycle.size() == 1) {
        cx.out.time.cycle = cycle;
        return i + 1;
    }
    // Between two exact tempos: name them, and the cycle that keeps this one on average.
    const int64_t slower = static_cast<int64_t>(std::ceil(ticks)), faster = slower - 1;
    char text[200];
    std::snprintf(text, sizeof text,
                  "tempo %s is not exact: a sixteenth would last %.3g ticks, and a step is whole ticks; the nearest "
                  "exact tempos are %.2f (step %lld) and %.2f (step %lld)",
                  t.text.c_str(), ticks, tempoOfStep(static_cast<double>(slower)), static_cast<long long>(slower),
                  tempoOfStep(static_cast<double>(faster)), static_cast<long long>(faster));
    std::string message = text;
    if (faster < 1) message = message.substr(0, message.find(" and ")) + ")";
    // An empty cycle from cycleFor means there is no suggestion. Otherwise its average step is
    // shown, for example cycle 7 8 averages 7.5 ticks.
    if (!cycle.empty()) {
        std::string steps;
        int64_t sum = 0;
        for (int64_t s : cycle) {
            steps += ' ';
            steps += std::to_string(s);
            sum += s;
        }
        std::snprintf(text, sizeof text, "; or write 'step%s' for %.2f on average", steps.c_str(),
                      tempoOfStep(static_cast<double>(sum) / static_cast<double>(cycle.size())));
        message += text;
    }
    cx.error(cx.at(line, t), message);
    return i + 1;
}

size_t parseMeter(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    cx.onlyOnce(cx.out.meterGiven, cx.at(line), "the meter");
    gridChange(cx, line);
    if (!cx.needTokens(line, 2, "meter BEATS/NOTE")) return i + 1;
    cx.extraTokens(line, 2);
    const Token& t = line.tokens[1];
    size_t slash = t.text.find('/');
    int64_t beats = 0, note = 0;
    // NOTE must be 1, 2, 4, 8 or 16, and BEATS must be 1 to kMostBeatsInBar. A malformed meter
    // leaves time unchanged.
    if (slash == std::string::npos || !parseInteger(t.text.substr(0, slash), beats) ||
        !parseInteger(t.text.substr(slash + 1), note) || beats < 1 || beats > kMostBeatsInBar ||
        (note != 1 && note != 2 && note != 4 && note != 8 && note != 16)) {
        cx.error(cx.at(line, t), "a meter reads BEATS/NOTE, like 4/4, 3/4 or 6/8 (NOTE 1, 2, 4, 8 or 16), not '" +
                                     t.text + "'");
        return i + 1;
    }
    cx.out.time.beatsPerBar = beats;
    // The grid is sixteenth steps. For example, 6/8 gives 16 / 8 = 2 steps per beat and 3/4 gives
    // 4.
    cx.out.time.stepsPerBeat = 16 / note;
    return i + 1;
}


size_t parseSongVelocity(ParseContext& cx, const Lines& lines, size_t i) {
    // The loudness warning is checked only once integerArg has accepted a value in the range 0 to
    // 255.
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
    // The named form is exactly four tokens, with token 3 not starting with a digit or '-'.
    // Anything else is read as raw bytes.
    if (line.tokens.size() == 4 && first.find_first_of("0123456789") != 0 && first[0] != '-') {
        const VocoderLayout* layout = findVocoderLayout(first);
        if (layout == nullptr) {
            cx.error(cx.at(line, line.tokens[3]),
                     "unknown layout '" + first + "'; write default, speech, speech-wide or the 22 mantissa bytes");
            return i + 1;
        }
        cx.onlyOnce(table.given, cx.at(line), "the layout of vocoder " + bus);
        table.pos = cx.at(line);
        // A named layout fills the table with its 22 mantissas directly, bypassing rawTable's
        // range checks.
        table.values.assign(layout->mantissas, layout->mantissas + kVocoderTableSize);
        return i + 1;
    }
    SourceLine values = line;
    // Dropping "vocoder" and the bus leaves "layout B0 ... B21". That is the keyword plus 22
    // values, which is the shape rawTable expects, and "layout" becomes the name used in its
    // messages.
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
        // Each token is compared with every section tag. An unknown name or a repeat is reported
        // and skipped, so values holds only distinct ids.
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
    // Every one of the kSectionCount sections must be named. With skipped tokens the count falls
    // short and this error follows.
    if (table.values.size() != kSectionCount)
        cx.error(cx.at(line), "'sections' names all 16 sections in the order the image holds them");
    return i + 1;
}
