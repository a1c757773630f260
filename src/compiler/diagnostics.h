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

struct Diagnostics {
    std::vector<Diagnostic> list;
    int errorCount = 0;
};

void reportError(Diagnostics& d, const SourcePos& pos, const std::string& message);
void reportWarning(Diagnostics& d, const SourcePos& pos, const std::string& message);

// "file:line:column: error: message"
std::string formatDiagnostic(const Diagnostic& d);
