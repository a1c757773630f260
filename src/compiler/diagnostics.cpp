#include "compiler/diagnostics.h"

void reportError(Diagnostics& d, const SourcePos& pos, const std::string& message) {
    d.list.push_back({pos, true, message});
    ++d.errorCount;
}

void reportWarning(Diagnostics& d, const SourcePos& pos, const std::string& message) {
    d.list.push_back({pos, false, message});
}

std::string formatDiagnostic(const Diagnostic& d) {
    std::string where = d.pos.file;
    if (d.pos.line > 0) {
        where += ':';
        where += std::to_string(d.pos.line);
        where += ':';
        where += std::to_string(d.pos.column);
    }
    where += d.isError ? ": error: " : ": warning: ";
    where += d.message;
    return where;
}
