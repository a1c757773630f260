#pragma once
// Names and text from song data or from the user (section and instrument
// names, file names, messages) on their way to a terminal or into JSON.
// They may hold anything: an escape sequence that sets the window title or
// clears the screen, a C1 control (as one byte, or encoded in UTF-8), bytes
// that are not UTF-8 at all. Every place that shows such text goes through
// these two, so the rule is made once.
#include <string>

// Printable as it stands: valid UTF-8 without control characters passes;
// every byte of a C0 or C1 control, DEL or an invalid sequence becomes
// \xNN, so "\x1b]0;title\x07" shows as those letters.
std::string terminalText(const std::string& text);

// A JSON string literal, quotes included: controls (C0, DEL, C1) as \u00NN,
// a byte that is not part of valid UTF-8 as U+FFFD, so the document is
// valid UTF-8 whatever the name held.
std::string jsonString(const std::string& text);
