#pragma once
// Splits song source text into lines of tokens. A token is a run of
// non-blank characters or a quoted string; '#' at the start of a token begins
// a comment; a line whose first character is '|' is a line of message text.
#include <string>
#include <vector>

#include "compiler/diagnostics.h"

struct Token {
    std::string text;
    int column = 0;
    bool quoted = false;
};

struct SourceLine {
    int number = 0;
    std::vector<Token> tokens;
    bool isText = false;  // a '|' line: `text` holds what follows the bar, escapes resolved
    std::string text;
    int textColumn = 0;
};

std::vector<SourceLine> splitSourceLines(const std::string& file, const std::string& source, Diagnostics& diags);

// Resolves \\ \" \n \t \xNN in a quoted string or a text line; false on a bad escape.
bool unescapeText(const std::string& raw, std::string& out, std::string& problem);
// The inverse: printable ASCII as is, everything else escaped, and `quote` escaped too.
std::string escapeText(const std::string& text, char quote);
