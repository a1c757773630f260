/*
 * Turns song source text into numbered lines of tokens, and converts between plain text and its
 * escaped form. splitSourceLines reads the text line by line. A line whose first non-blank
 * character is '|' becomes a text line, unescaped as a whole; any other line is cut, up to a '#',
 * into blank-separated words and quoted strings, and the quoted strings pass through unescapeText.
 * escapeText writes a form that unescapeText reads back to the same bytes. Each problem is
 * reported with file, line and column, and splitting carries on.
 */
#include "compiler/source_lines.h"

#include <cctype>
#include <cstdio>

// out is cleared first; on failure it keeps the text up to the bad escape. For example, a\x41\n
// gives "aA" followed by a newline.
bool unescapeText(const std::string& raw, std::string& out, std::string& problem) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= raw.size()) {
            problem = "a backslash ends the text; write \\\\ for a backslash";
            return false;
        }
        switch (raw[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // Both digits must lie inside raw, so a trailing "\x4" fails.
                if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                    problem = "\\x needs two hexadecimal digits";
                    return false;
                }
                out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            }
            default:
                problem = std::string("unknown escape \\") + raw[i] + "; allowed are \\\\ \\\" \\n \\t \\xNN";
                return false;
        }
    }
    return true;
}

// With quote set to 0, only backslashes are escaped. Bytes outside 32..126 become lowercase \xNN,
// so a newline is written as \x0a, never \n.
std::string escapeText(const std::string& text, char quote) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || (quote && c == static_cast<unsigned char>(quote))) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// number counts every physical line, blank and comment lines included, so positions match the
// file. Lines without tokens are dropped, but '|' lines are kept even when empty.
std::vector<SourceLine> splitSourceLines(const std::string& file, const std::string& source, Diagnostics& diags) {
    std::vector<SourceLine> lines;
    size_t start = 0;
    int number = 0;
    // The test uses <= so a last line without a newline is still read. "a\n" yields "a", then an
    // empty piece at the end, where the break stops the loop.
    while (start <= source.size()) {
        // A line ends at LF, CR or CR LF, whichever editor wrote it.
        size_t stop = source.find_first_of("\r\n", start);
        if (stop == std::string::npos) stop = source.size();
        std::string raw = source.substr(start, stop - start);
        ++number;
        // CR LF counts as one break; a lone CR or LF counts as one. At the end of the text, start
        // passes the size and the loop ends.
        start = stop + (source.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
        SourceLine line;
        line.number = number;
        size_t i = 0;
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
        if (i < raw.size() && raw[i] == '|') {
            line.isText = true;
            // Columns are 1-based: the bar at index i is column i+1, so the text begins at column
            // i+2.
            line.textColumn = static_cast<int>(i) + 2;
            std::string problem;
            if (!unescapeText(raw.substr(i + 1), line.text, problem))
                reportError(diags, {file, number, line.textColumn}, problem);
            lines.push_back(line);
            continue;
        }
        while (i < raw.size()) {
            char c = raw[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            // '#' starts a comment only where a token would start; inside a word such as a#b it
            // stays part of the word.
            if (c == '#') break;
            Token t;
            t.column = static_cast<int>(i) + 1;
            if (c == '"') {
                size_t j = i + 1;
                while (j < raw.size() && raw[j] != '"') j += raw[j] == '\\' ? 2 : 1;
                if (j >= raw.size()) {
                    reportError(diags, {file, number, t.column}, "the quoted text has no closing quote");
                    // Tokens before the unclosed quote are kept; the rest of the line is dropped.
                    break;
                }
                std::string problem;
                if (!unescapeText(raw.substr(i + 1, j - i - 1), t.text, problem))
                    reportError(diags, {file, number, t.column}, problem);
                t.quoted = true;
                i = j + 1;
            } else {
                size_t j = i;
                while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t') ++j;
                t.text = raw.substr(i, j - i);
                i = j;
            }
            line.tokens.push_back(t);
        }
        if (!line.tokens.empty()) lines.push_back(line);
        if (stop == source.size()) break;
    }
    return lines;
}
