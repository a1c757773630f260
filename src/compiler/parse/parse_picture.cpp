// The picture's statements: the message text, the glyphs and the glyph line.
#include "compiler/parse/parse_context.h"
#include "compiler/stroke_names.h"
#include "song/song_title.h"

size_t parseTitle(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    // When the line is too short, the title token is never read and parsing moves on to the next
    // line.
    if (!cx.needTokens(line, 2, "title \"TEXT\"")) return i + 1;
    cx.extraTokens(line, 2);
    const Token& t = line.tokens[1];
    // A repeated title goes through onlyOnce on hasTitle. titlePos is still set to the later line,
    // but title changes only when the later text is valid.
    cx.onlyOnce(cx.out.hasTitle, cx.at(line), "the title");
    cx.out.titlePos = cx.at(line, t);
    const std::string problem = titleProblem(t.text);
    // The quotes are checked before the content, so an unquoted title reports only the missing
    // quotes, even if titleProblem would also object.
    if (!t.quoted) {
        cx.error(cx.at(line, t), "the title is given in quotes: title \"" + escapeText(t.text, '"') + "\"");
    } else if (!problem.empty()) {
        cx.error(cx.at(line, t), problem);
    } else {
        cx.out.title = t.text;
    }
    return i + 1;
}

size_t parseMessage(ParseContext& cx, const Lines& lines, size_t open) {
    // blockEnd gives the index of the closing line. Only the lines strictly between the opening
    // line and it are message text.
    size_t close = cx.blockEnd(lines, open, "message block");
    cx.onlyOnce(cx.out.hasMessage, cx.at(lines[open]), "the message");
    cx.out.messagePos = cx.at(lines[open]);
    cx.extraTokens(lines[open], 1);
    bool first = true;
    for (size_t i = open + 1; i < close; ++i) {
        const SourceLine& line = lines[i];
        // A line without the '|' marker is reported and left out of the message. It does not stop
        // the block.
        if (!line.isText) {
            cx.error(cx.at(line), "each line of a message starts with '|'");
            continue;
        }
        for (size_t c = 0; c < line.text.size(); ++c) {
            unsigned char ch = static_cast<unsigned char>(line.text[c]);
            // The NUL byte, the line feed (10) and any byte above 127 are each reported at their
            // own column. The line is still appended, so later checks see the whole text.
            if (ch == 0 || ch == 10 || ch > 127)
                cx.error({cx.file, line.number, line.textColumn + static_cast<int>(c)},
                         "the message holds characters 1 to 127 other than the line break");
        }
        // Lines are joined with one '\n' between them and none at the end. For example, the lines
        // "ab" and "cd" give "ab\ncd".
        if (!first) cx.out.message += '\n';
        cx.out.message += line.text;
        first = false;
    }
    // Parsing resumes after the closing line, so the caller never sees the block's inner lines as
    // statements.
    return close + 1;
}

size_t parseGlyph(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    GlyphDef g;
    g.pos = cx.at(line);
    size_t k = 1;
    // The quoted character is optional and so is "code N", but when both appear they come in this
    // order, before '='.
    if (k < line.tokens.size() && line.tokens[k].quoted) {
        if (line.tokens[k].text.size() != 1) {
            cx.error(cx.at(line, line.tokens[k]), "a glyph stands for one character");
        } else {
            g.character = static_cast<unsigned char>(line.tokens[k].text[0]);
        }
        ++k;
    }
    if (k < line.tokens.size() && line.tokens[k].text == "code") {
        int64_t code;
        if (cx.integerArg(line, k + 1, 0, kLastGlyphCode, "the glyph code", code)) g.code = static_cast<int>(code);
        // k skips the keyword and its value even when the value is rejected, so the '=' check
        // still lines up.
        k += 2;
    }
    if (k >= line.tokens.size() || line.tokens[k].text != "=") {
        cx.error(k < line.tokens.size() ? cx.at(line, line.tokens[k]) : cx.afterEnd(line),
                 "a glyph reads: glyph \"C\" [code N] = STROKES...");
        return i + 1;
    }
    for (++k; k < line.tokens.size(); ++k) {
        const Token& t = line.tokens[k];
        int64_t bit = findStroke(t.text);
        // A stroke name is tried first. A plain integer is accepted only when it lies in 0 to
        // kStrokeCount - 1. Anything else is reported and skipped, while the remaining strokes are
        // still read.
        if (bit < 0 && (!parseInteger(t.text, bit) || bit < 0 || bit >= kStrokeCount)) {
            cx.error(cx.at(line, t), "unknown stroke '" + t.text + "'; give a stroke name or a number 0 to 23");
            continue;
        }
        // Each stroke ORs in one bit, so naming a stroke twice changes nothing. For example,
        // strokes 0 and 3 add 1 | 8 = 9.
        g.flags |= 1u << bit;
    }
    // The glyph is added even when its character, its code or some strokes were rejected.
    cx.out.glyphs.push_back(g);
    return i + 1;
}

size_t parseGlyphLine(ParseContext& cx, const Lines& lines, size_t i) {
    const SourceLine& line = lines[i];
    // The repeat is reported, but the later line still overwrites the text and position once its
    // token is quoted.
    if (cx.out.hasGlyphLine) cx.error(cx.at(line), "the glyph line is already given");
    if (line.tokens.size() < 2 || !line.tokens[1].quoted) {
        cx.error(cx.at(line), "write: glyph-line \"TEXT\"");
        return i + 1;
    }
    cx.out.hasGlyphLine = true;
    cx.out.glyphLine = line.tokens[1].text;
    cx.out.glyphLinePos = cx.at(line, line.tokens[1]);
    cx.extraTokens(line, 2);
    return i + 1;
}
