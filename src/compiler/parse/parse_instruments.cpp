// instrument NAME [PRESET] [like OTHER] ... end
#include "compiler/param_names.h"
#include "compiler/parse/parse_context.h"

namespace {

// A word after the name that is not 'like' is taken as the preset, 0 to kLastPreset, and is
// skipped even when rejected. 'instrument lead 3 like pad' sets slot 3 and like 'pad', using all
// five words.
void instrumentHead(ParseContext& cx, const SourceLine& head, InstrumentDef& def) {
    if (!cx.needTokens(head, 2, "instrument NAME [PRESET] [like OTHER]")) return;
    def.name = head.tokens[1].text;
    size_t k = 2;
    if (k < head.tokens.size() && head.tokens[k].text != "like") {
        int64_t slot;
        if (cx.integerArg(head, k, 0, kLastPreset, "the preset number", slot)) def.slot = static_cast<int>(slot);
        ++k;
    }
    if (k < head.tokens.size() && head.tokens[k].text == "like" && cx.needTokens(head, k + 2, "like OTHER")) {
        def.like = head.tokens[k + 1].text;
        def.likePos = cx.at(head, head.tokens[k + 1]);
        k += 2;
    }
    cx.extraTokens(head, k);
}

}  // namespace

size_t parseInstrument(ParseContext& cx, const Lines& lines, size_t open) {
    size_t close = cx.blockEnd(lines, open, "instrument block");
    InstrumentDef def;
    def.pos = cx.at(lines[open]);
    instrumentHead(cx, lines[open], def);
    // Each body line is 'allow clipping', 'like OTHER' (which replaces a like from the head), or a
    // known parameter followed by its value. The instrument is appended to out.instruments even
    // when lines were reported.
    for (size_t i = open + 1; i < close; ++i) {
        const SourceLine& line = lines[i];
        if (cx.strayTextLine(line)) continue;
        const Token& first = line.tokens[0];
        if (first.text == "allow") {
            if (line.tokens.size() < 2 || line.tokens[1].text != "clipping")
                cx.error(cx.at(line, first), "an instrument line 'allow' reads: allow clipping");
            def.allowClipping = true;
            cx.extraTokens(line, 2);
            continue;
        }
        if (first.text == "like") {
            if (cx.needTokens(line, 2, "like INSTRUMENT")) {
                def.like = line.tokens[1].text;
                def.likePos = cx.at(line, line.tokens[1]);
            }
            cx.extraTokens(line, 2);
            continue;
        }
        int index = findParam(first.text);
        if (index < 0) {
            cx.error(cx.at(line, first), "unknown instrument parameter '" + first.text + "'");
            continue;
        }
        ParamValue v;
        cx.extraTokens(line, cx.paramValue(line, 1, index, v));
        def.params.push_back(v);
    }
    cx.out.instruments.push_back(def);
    return close + 1;
}
