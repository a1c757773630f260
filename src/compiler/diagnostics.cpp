#include "compiler/diagnostics.h"

#include <cstdio>

#include "song/shown_text.h"

namespace {

// A message quotes source text, which may be a whole line of megabytes.
std::string shortened(const std::string& message) {
    constexpr size_t kMaxMessage = 400;
    return message.size() <= kMaxMessage ? message : message.substr(0, kMaxMessage) + "...";
}

}  // namespace

void reportError(Diagnostics& d, const SourcePos& pos, const std::string& message) {
    if (d.errorCount++ < kMaxShownErrors) d.list.push_back({pos, true, shortened(message)});
}

void reportWarning(Diagnostics& d, const SourcePos& pos, const std::string& message) {
    if (d.warningCount++ < kMaxShownWarnings) d.list.push_back({pos, false, shortened(message)});
}

std::string unshownDiagnostics(const Diagnostics& d) {
    const int errors = d.errorCount > kMaxShownErrors ? d.errorCount - kMaxShownErrors : 0;
    const int warnings = d.warningCount > kMaxShownWarnings ? d.warningCount - kMaxShownWarnings : 0;
    if (errors == 0 && warnings == 0) return "";
    std::string text = "and ";
    if (errors > 0) text += std::to_string(errors) + " more error(s)";
    if (errors > 0 && warnings > 0) text += " and ";
    if (warnings > 0) text += std::to_string(warnings) + " more warning(s)";
    return text + " not shown";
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
    // Source text quoted in a message may hold control bytes; the terminal
    // that shows the message must not take them as commands.
    return terminalText(where);
}
