// songtool library: the starting instruments a song can take with
// `like library:NAME`, one a line.
#include <cstdio>

#include "commands.h"
#include "compiler/instrument_library.h"
#include "compiler/note_names.h"
#include "options.h"

namespace {

const char kUsage[] =
    "usage: songtool library [--long]\n"
    "\n"
    "Lists the library's instruments, one a line: the name, then what it is.\n"
    "An instrument takes one with `instrument NAME like library:NAME`;\n"
    "`songtool audition NAME` plays it.\n"
    "\n"
    "  --long   add each one's family and the range of notes it is measured at\n"
    "  --help   print this help\n";

}  // namespace

// Takes only the --long flag.
int runLibrary(int argc, char** argv) {
    bool details = false;
    const int status = parseCommandLine("library", kUsage, argc, argv, {flagOption("--long", details)},
                                        [](const char* word) {
                                            std::fprintf(stderr, "songtool library: unexpected '%s'\n%s", word, kUsage);
                                            return false;
                                        });
    if (status >= 0) return status;
    // Entries print in the order libraryEntries gives them, one per line.
    for (const LibraryEntry& e : libraryEntries()) {
        if (details) {
            // A one-note range prints as that note alone, a wider one as "low to high", and
            // formatNote turns each note number into its name.
            const std::string range = e.low == e.high ? formatNote(e.low) : formatNote(e.low) + " to " + formatNote(e.high);
            std::printf("%-12s %-8s %-12s %s\n", e.name.c_str(), e.tags.c_str(), range.c_str(), e.description.c_str());
        } else {
            std::printf("%-12s %s\n", e.name.c_str(), e.description.c_str());
        }
    }
    return 0;
}
