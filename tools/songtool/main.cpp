#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "synth/flush_to_zero.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"info", runInfo, "info [SONG.sgim] [--json]     figures of a song (default: the built-in song)"},
    {"export", runExport, "export -o FILE.sgim            write the built-in song image to a file"},
    {"render", runRender, "render [SONG.sgim] -o OUT.wav render the frames the player would play"},
    {"screen", runScreen, "screen [SONG.sgim] --size WxH --frame F   one console picture"},
    {"compile", runCompile, "compile SONG.txt -o SONG.sgim  compile song source into an image"},
    {"decompile", runDecompile, "decompile SONG.sgim           print the source of an image"},
    {"import", runImport, "import SONG.mid -o SONG.txt    write a MIDI file as song source"},
    {"speak", runSpeak, "speak \"TEXT\" -o SPEECH.txt    song source in which a vocoder bus says the text"},
    {"audition", runAudition, "audition INSTRUMENT [NOTE...]  hear one instrument of a song (--all: each)"},
    {"play", runPlay, "play [SONG.txt|SONG.sgim]     play a song on the audio device (--watch, keys)"},
};

void printUsage(FILE* out) {
    std::fprintf(out, "usage: songtool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out, "\n'songtool COMMAND --help' tells more about a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    enableFlushToZero();
    // A closed pipe makes a write fail with a message, not end the process unseen.
    std::signal(SIGPIPE, SIG_IGN);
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
