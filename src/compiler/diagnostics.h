#pragma once
// Errors and warnings of the song compiler, each tied to a place in a source file.
#include <string>
#include <vector>

struct SourcePos {
    std::string file;
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    SourcePos pos;
    bool isError = true;
    std::string message;
};

// Past these, errors and warnings are only counted: one bad line of a huge
// source must not bury the terminal.
constexpr int kMaxShownErrors = 100;
constexpr int kMaxShownWarnings = 100;

struct Diagnostics {
    std::vector<Diagnostic> list;  // the first kMaxShownErrors errors and kMaxShownWarnings warnings
    int errorCount = 0;            // all of them
    int warningCount = 0;
};

void reportError(Diagnostics& d, const SourcePos& pos, const std::string& message);
void reportWarning(Diagnostics& d, const SourcePos& pos, const std::string& message);

// "file:line:column: error: message", control bytes shown as \xNN.
std::string formatDiagnostic(const Diagnostic& d);
// "and 12 more error(s) not shown", or empty when every one is in the list.
std::string unshownDiagnostics(const Diagnostics& d);
