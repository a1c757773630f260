/*
 * Picks a command from a table by the first word and hands it the words after that, while
 * --version, --help, -h and help are answered here. Each path that prints to standard output ends
 * with finishStandardOutput, so a failed write turns a zero status into 1. A command this build
 * leaves out has a null function: the usage list omits it, and naming it gives status 2.
 */
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "songtool_version.h"
#include "synth/flush_to_zero.h"

namespace {

// The commands the Windows build leaves out stand in the table without a
// function, so that they are refused plainly.
#ifdef SONGTOOL_FULL
#define FULL_BUILD_ONLY(run) run
#else
#define FULL_BUILD_ONLY(run) nullptr
#endif

// `run` gets only the words after the command name, with argc counting just those, and returns the
// process exit status.
struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"info", runInfo, "info [SONG.sgim|SONG.txt] [--json]  figures of a song (default: the built-in song)"},
    {"export", runExport, "export -o FILE.sgim            write the built-in song image to a file"},
    {"render", runRender, "render [SONG.sgim] -o OUT.wav render the frames the player would play"},
    {"screen", runScreen, "screen [SONG.sgim] --size WxH --frame F   one console picture"},
    {"compile", runCompile, "compile SONG.txt -o SONG.sgim  compile song source into an image"},
    {"decompile", runDecompile, "decompile SONG.sgim           print the source of an image"},
    {"import", runImport, "import SONG.mid -o SONG.txt    write a MIDI file as song source"},
    {"speak", FULL_BUILD_ONLY(runSpeak), "speak \"TEXT\" -o SPEECH.txt    song source in which a vocoder bus says the text"},
    {"audition", FULL_BUILD_ONLY(runAudition), "audition INSTRUMENT [NOTE...]  hear one instrument of a song (--all: each)"},
    {"web", runWeb, "web [SONG.txt|SONG.sgim] -o DIR    a page that plays the song in a browser"},
    {"play", FULL_BUILD_ONLY(runPlay), "play [SONG.txt|SONG.sgim]     play a song on the audio device (--watch, keys)"},
};

// Only commands with a function are listed, so the usage offers nothing this build would refuse.
void printUsage(FILE* out) {
    std::fprintf(out, "usage: songtool COMMAND [ARGS]\n       songtool --version\n\ncommands:\n");
    for (const Command& c : kCommands)
        if (c.run != nullptr) std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out, "\n'songtool help COMMAND' (or 'songtool COMMAND --help') tells more about a command.\n");
}

void printVersion() {
    if (SONGTOOL_COMMIT[0] != '\0') std::printf("songtool %s (%s)\n", SONGTOOL_VERSION, SONGTOOL_COMMIT);
    else std::printf("songtool %s\n", SONGTOOL_VERSION);
}

// An unknown name is reported here, with the usage, on standard error, so callers only turn null
// into status 2.
const Command* findCommand(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(name, c.name) == 0) return &c;
    std::fprintf(stderr, "songtool: unknown command '%s'\n", name);
    printUsage(stderr);
    return nullptr;
}

int run(const Command& c, int argc, char** argv) {
    if (c.run == nullptr) {
        std::fprintf(stderr, "songtool: '%s' is not available in the Windows build\n", c.name);
        return 2;
    }
    const int status = c.run(argc, argv);
    // Whatever a command printed must have arrived.
    const std::string who = std::string("songtool ") + c.name;
    // A command that already failed keeps its own status; a success whose output could not be
    // written becomes 1.
    if (!finishStandardOutput(who.c_str())) return status != 0 ? status : 1;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    enableFlushToZero();
    // A closed pipe makes a write fail, which each writer sees and handles
    // (quietly, on standard output), rather than end the process unseen.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // With no command at all the usage goes to standard error and the status is 2, as after any
    // other mistake.
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--version") {
        printVersion();
        return finishStandardOutput("songtool") ? 0 : 1;
    }
    // 'help' on its own acts like --help; 'help COMMAND' is handled below.
    if (first == "--help" || first == "-h" || (first == "help" && argc == 2)) {
        printUsage(stdout);
        return finishStandardOutput("songtool") ? 0 : 1;
    }
    if (first == "help") {
        // argc above 3 means more than one word follows help.
        if (argc > 3) {
            std::fprintf(stderr, "songtool help: one command at a time\n");
            return 2;
        }
        const Command* c = findCommand(argv[2]);
        // The command sees a one-word argument list, just as for 'songtool COMMAND --help'; the
        // words are writable arrays because commands take char**, and the list ends in null as
        // argv does.
        char help[] = "--help";
        char* helpArgs[] = {help, nullptr};
        return c != nullptr ? run(*c, 1, helpArgs) : 2;
    }
    const Command* c = findCommand(argv[1]);
    // argv + 2 skips the program name and the command name.
    return c != nullptr ? run(*c, argc - 2, argv + 2) : 2;
}
