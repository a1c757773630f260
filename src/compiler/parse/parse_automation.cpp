// The statements that move over time apart from the patterns: the master
// level, the vocoder bands' keyframes and the vocoder buses' row segments.
#include "compiler/parse/parse_context.h"

namespace {

constexpr int kMasterLevelParam = 1;  // a master level is written as a value of send.main
// The highest keyframe level, so levels run k0 to k15; a level above it is rejected rather than
// clamped.
constexpr int64_t kLastLevel = 15;

// Reads one ROW:LEVEL or ROW:GAIN word and appends it to the band's keyframes in source order. The
// row is the text before the first colon. The value after it is a level when it is 'k' followed by
// digits, and otherwise a unit-less gain of 0 or more. For example, '40:k7' gives row 40, level 7,
// and '40:0.5' gives row 40, gain 0.5 with isLevel cleared. Every error returns before the push,
// so a bad word adds no keyframe.
void keyframe(ParseContext& cx, const SourceLine& line, const Token& t, const SourcePos& block, BandDef& def) {
    KeyframeDef k;
    k.pos = cx.at(line, t);
    k.block = block;
    size_t colon = t.text.find(':');
    std::string value = colon == std::string::npos ? "" : t.text.substr(colon + 1);
    if (colon == std::string::npos || !parseInteger(t.text.substr(0, colon), k.position)) {
        cx.error(k.pos, "a keyframe reads ROW:LEVEL (level k0 to k15) or ROW:GAIN, not '" + t.text + "'");
        return;
    }
    if (k.position < 0 || k.position > kLastRow) {
        cx.error(k.pos, "keyframe row " + std::to_string(k.position) + " is out of range; rows are 0 to " +
                            std::to_string(kLastRow));
        return;
    }
    std::string unit;
    // A bare 'k' fails the length test and falls to the gain reading, which rejects it because it
    // does not start with a digit, sign or dot; a glued unit such as '0.5s' is refused there too.
    if (value.size() > 1 && value[0] == 'k' && parseInteger(value.substr(1), k.level)) {
        if (k.level < 0 || k.level > kLastLevel) {
            cx.error(k.pos, "a keyframe level must be from k0 to k15, not " + value);
            return;
        }
    } else if (parseNumberWithUnit(value, k.gain, unit) && unit.empty() && k.gain >= 0) {
        k.isLevel = false;
    } else {
        cx.error(k.pos, "a keyframe value is a level k0 to k15 or a gain of 0 or more, not '" + value + "'");
        return;
    }
    def.keyframes.push_back(k);
}

// The band number picks the entry in out.bands. After it, 'base X step Y' sets that band's curve,
// and 'keys' adds keyframes, each tagged with the automation block's opening position.
void bandLine(ParseContext& cx, const SourceLine& line, const SourcePos& block) {
    int64_t band;
    if (line.isText || line.tokens[0].text != "band" || line.tokens.size() < 3) {
        cx.error(cx.at(line), "an automation line reads: band N base X step Y, or band N keys ROW:LEVEL ...");
        return;
    }
    if (!cx.integerArg(line, 1, 0, kBandCount - 1, "the band", band)) return;
    BandDef& def = cx.out.bands[band];
    if (line.tokens[2].text == "base") {
        // With fewer than six words, needTokens has already reported. With six words and no 'step'
        // at word 4, as in 'band 2 base 1 stop 2', the misplaced word is reported here.
        if (!cx.needTokens(line, 6, "band N base X step Y") || line.tokens[4].text != "step") {
            if (line.tokens.size() >= 6) cx.error(cx.at(line, line.tokens[4]), "expected 'step'");
            return;
        }
        cx.onlyOnce(def.hasCurve, cx.at(line), "the curve of band " + std::to_string(band));
        // Both numbers are read, so each one's error is reported.
        const bool baseRead = cx.floatArg(line, 3, def.baseBits);
        const bool stepRead = cx.floatArg(line, 5, def.stepBits);
        // onlyOnce has already set hasCurve. Clearing it when either number failed means a later
        // curve line for the same band is not reported as a repeat.
        def.hasCurve = baseRead && stepRead;
        def.curvePos = cx.at(line);
        cx.extraTokens(line, 6);
    } else if (line.tokens[2].text == "keys") {
        // Every word after 'keys' is its own keyframe; 'band N keys' with none adds nothing and
        // reports nothing.
        for (size_t k = 3; k < line.tokens.size(); ++k) keyframe(cx, line, line.tokens[k], block, def);
    } else {
        cx.error(cx.at(line, line.tokens[2]), "expected 'base' or 'keys' after the band number");
    }
}

// Reads word k as FIRST..LAST into the segment's first and last. '0..119' gives 0 and 119. '5..3'
// parses but is rejected, because rows must run upward. An empty side fails parseInteger.
void rowRange(ParseContext& cx, const SourceLine& line, size_t k, SegmentDef& s) {
    if (k >= line.tokens.size()) {
        cx.error(cx.afterEnd(line), "missing rows FIRST..LAST");
        return;
    }
    const Token& t = line.tokens[k];
    size_t dots = t.text.find("..");
    if (dots == std::string::npos || !parseInteger(t.text.substr(0, dots), s.first) ||
        !parseInteger(t.text.substr(dots + 2), s.last)) {
        cx.error(cx.at(line, t), "rows are written FIRST..LAST, like 0..119, not '" + t.text + "'");
        return;
    }
    if (s.first < 0 || s.last > kLastRow || s.first > s.last)
        cx.error(cx.at(line, t), "rows " + t.text + " are out of range; rows run upward within 0 to " +
                                     std::to_string(kLastRow));
}

// One line may hold several keyword-and-argument pairs, so 'hold 4 rows 0..119 at 12.5s' gives
// three segments. A segment is pushed even when its argument was reported, but an unknown keyword
// abandons the rest of the line.
void segmentLine(ParseContext& cx, const SourceLine& line, std::vector<SegmentDef>& segments) {
    for (size_t k = 0; k < line.tokens.size();) {
        const Token& t = line.tokens[k];
        SegmentDef s;
        s.pos = cx.at(line, t);
        size_t words = 2;
        if (t.text == "hold") {
            s.kind = SegmentKind::Hold;
            cx.integerArg(line, k + 1, 1, kMaxTicks, "the hold in ticks", s.first);
        } else if (t.text == "at") {
            s.kind = SegmentKind::At;
            // timeArg returns the words of the time, so 'at bar 5' advances by 3. Times here are
            // in automation ticks, unlike the master block's note ticks.
            words = 1 + cx.timeArg(line, k + 1, kSamplesPerAutomationTick, s.first);
        } else if (t.text == "rows") {
            s.kind = SegmentKind::Rows;
            rowRange(cx, line, k + 1, s);
        } else {
            cx.error(s.pos, "expected hold TICKS, rows FIRST..LAST or at TIME, not '" + t.text + "'");
            return;
        }
        segments.push_back(s);
        k += words;
    }
}

}  // namespace

// Reads 'at TIME level VALUE' lines into master events in source order. A repeated master block is
// reported, but its lines are still added.
size_t parseMaster(ParseContext& cx, const Lines& lines, size_t open) {
    size_t close = cx.blockEnd(lines, open, "master block");
    cx.onlyOnce(cx.out.hasMaster, cx.at(lines[open]), "the master block");
    cx.out.masterPos = cx.at(lines[open]);
    cx.extraTokens(lines[open], 1);
    for (size_t i = open + 1; i < close; ++i) {
        const SourceLine& line = lines[i];
        // The time takes two words for 'bar N' and one otherwise. In 'at bar 9 level 0.5', 'level'
        // must be word 3 and the value word 4; in 'at 960 level 0.5', they are words 2 and 3.
        size_t timeWords = line.isText || line.tokens.size() < 3 ? 1 : line.tokens[1].text == "bar" ? 2 : 1;
        if (line.isText || line.tokens.size() < 2 + timeWords || line.tokens[0].text != "at" ||
            line.tokens[1 + timeWords].text != "level") {
            cx.error(cx.at(line), "a master line reads: at TICK level VALUE");
            continue;
        }
        MasterEvent e;
        e.pos = cx.at(line);
        cx.timeArg(line, 1, kSamplesPerNoteTick, e.tick);
        // paramValue returns the index after the value and any separate unit word, so extraTokens
        // reports whatever follows.
        cx.extraTokens(line, cx.paramValue(line, 2 + timeWords, kMasterLevelParam, e.level));
        cx.out.master.push_back(e);
    }
    return close + 1;
}

size_t parseAutomation(ParseContext& cx, const Lines& lines, size_t open) {
    size_t close = cx.blockEnd(lines, open, "automation block");
    cx.extraTokens(lines[open], 1);
    // Body lines get no stray-text check here, because bandLine rejects text lines itself.
    for (size_t i = open + 1; i < close; ++i) bandLine(cx, lines[i], cx.at(lines[open]));
    return close + 1;
}

size_t parseVocoder(ParseContext& cx, const Lines& lines, size_t open) {
    // 'vocoder X layout' is handed over before any end is searched, so parseVocoderLayout alone
    // decides where that form ends.
    if (lines[open].tokens.size() > 2 && lines[open].tokens[2].text == "layout") return parseVocoderLayout(cx, lines, open);
    size_t close = cx.blockEnd(lines, open, "vocoder block");
    const SourceLine& head = lines[open];
    if (head.tokens.size() < 2 || (head.tokens[1].text != "A" && head.tokens[1].text != "B")) {
        cx.error(cx.at(head), "write 'vocoder A' or 'vocoder B'");
        return close + 1;
    }
    // Bus 0 is A and bus 1 is B. Both the once-only flag and the segment list are indexed by the
    // bus, so a repeated block is reported and then appends to the same list.
    int bus = head.tokens[1].text == "A" ? 0 : 1;
    cx.extraTokens(head, 2);
    cx.onlyOnce(cx.out.hasSegments[bus], cx.at(head), "vocoder " + head.tokens[1].text);
    for (size_t i = open + 1; i < close; ++i)
        if (!cx.strayTextLine(lines[i])) segmentLine(cx, lines[i], cx.out.segments[bus]);
    return close + 1;
}
