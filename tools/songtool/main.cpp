#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "synth/flush_to_zero.h"

namespace {

// The commands the Windows build leaves out stand in the table without a
// function, so that they are refused plainly.
#ifdef SONGTOOL_FULL
#define FULL_BUILD_ONLY(run) run
#else
#define FULL_BUILD_ONLY(run) nullptr
#endif

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"info", runInfo, "info [SONG.sgim|SONG.txt] [--json]  figures of a song (default: the built-in song)"},
    {"export", runExport, "export [SONG] -o FILE.mid|.sgim a song as a MIDI file or as its image"},
    {"render", runRender, "render [SONG.sgim] -o OUT.wav render the frames the player would play"},
    {"screen", runScreen, "screen [SONG.sgim] --size WxH --frame F   one console picture"},
    {"compile", runCompile, "compile SONG.txt -o SONG.sgim  compile song source into an image"},
    {"decompile", runDecompile, "decompile SONG.sgim           print the source of an image"},
    {"import", runImport, "import SONG.mid -o SONG.txt    write a MIDI file as song source"},
    {"library", runLibrary, "library [--long]               the library's instruments, one a line"},
    {"speak", FULL_BUILD_ONLY(runSpeak), "speak \"TEXT\" -o SPEECH.txt    song source in which a vocoder bus says the text"},
    {"audition", FULL_BUILD_ONLY(runAudition), "audition INSTRUMENT [NOTE...]  hear one instrument of a song (--all: each)"},
    {"play", FULL_BUILD_ONLY(runPlay), "play [SONG.txt|SONG.sgim]     play a song on the audio device (--watch, keys)"},
};

void printUsage(FILE* out) {
    std::fprintf(out, "usage: songtool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands)
        if (c.run != nullptr) std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out, "\n'songtool COMMAND --help' tells more about a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    enableFlushToZero();
    // A closed pipe makes a write fail with a message, not end the process unseen.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        printUsage(stdout);
        return finishStandardOutput("songtool") ? 0 : 1;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) {
            if (c.run == nullptr) {
                std::fprintf(stderr, "songtool: '%s' is not available in the Windows build\n", c.name);
                return 2;
            }
            const int status = c.run(argc - 2, argv + 2);
            // Whatever a command printed must have arrived.
            const std::string who = std::string("songtool ") + c.name;
            if (!finishStandardOutput(who.c_str())) return status != 0 ? status : 1;
            return status;
        }
    }
    std::fprintf(stderr, "songtool: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
