// songtool screen: one console picture exactly as the player writes it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "options.h"
#include "song_file.h"
#include "visual/capture_console.h"
#include "visual/frame_composer.h"

namespace {

const char kUsage[] =
    "usage: songtool screen [SONG.sgim] [--size WxH] [--frame F] [--lines] [--raw]\n"
    "\n"
    "Writes to standard output the characters of console picture F (the first\n"
    "picture is 1) for a window W columns wide and H rows high, exactly as the\n"
    "player writes them: W x H - 1 bytes, no line breaks, the bottom-right cell\n"
    "left out. The picture depends only on F, the window and the song's message\n"
    "and glyph tables. A window of more than 131,072 cells is drawn as the rows\n"
    "that fit; a window of fewer than two rows gives no picture.\n"
    "\n"
    "  SONG.sgim   the song image to use (default: the built-in song)\n"
    "  --size WxH  the window, 1 to 65535 each way (default 80x25)\n"
    "  --frame F   the picture number, 1 to 4294967295 (default 1)\n"
    "  --lines     end every row with a line break, for reading\n"
    "  --raw       the exact bytes even on a terminal (which otherwise sees\n"
    "              control bytes of the picture as blanks, as the player shows them)\n";

// Defaults match the usage text: an 80x25 window and picture 1. A null songFile means no operand
// was given, which the usage text calls the built-in song.
struct ScreenOptions {
    const char* songFile = nullptr;
    uint32_t width = 80;
    uint32_t rows = 25;
    uint32_t frame = 1;
    bool lines = false;
    bool raw = false;
};

// The cast to uint32_t keeps the whole value because every caller passes a high bound of at most
// 4294967295.
bool parseNumber(const char* text, uint64_t low, uint64_t high, uint32_t& out) {
    uint64_t value = 0;
    if (!parseWholeNumber(text, low, high, value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// Splits at the first lower-case 'x'. For example, "80x25" gives columns "80" and rows "25". A
// capital 'X' is not seen, so "80X25" fails here.
bool parseSize(const char* text, uint32_t& width, uint32_t& rows) {
    const char* x = std::strchr(text, 'x');
    if (x == nullptr) return false;
    const std::string columns(text, x);
    return parseNumber(columns.c_str(), 1, 65535, width) && parseNumber(x + 1, 1, 65535, rows);
}

// Returns -1 when the options are sound, else the exit status.
int parseOptions(int argc, char** argv, ScreenOptions& options) {
    // Both lambdas write into options by reference. On a bad value they report it on stderr and
    // return false, which makes the command line fail.
    const Option size{"--size", Option::Value, [&options](const char* value) {
                          if (parseSize(value, options.width, options.rows)) return true;
                          std::fprintf(stderr, "songtool screen: bad size '%s': expected WxH, e.g. 80x25\n", value);
                          return false;
                      }};
    const Option frame{"--frame", Option::Value, [&options](const char* value) {
                           if (parseNumber(value, 1, 4294967295ull, options.frame)) return true;
                           std::fprintf(stderr, "songtool screen: bad frame '%s': expected 1 to 4294967295\n", value);
                           return false;
                       }};
    // The returned status is -1 only when parsing succeeded. The single operand, if given, lands
    // in options.songFile.
    return parseCommandLine("screen", kUsage, argc, argv,
                            {flagOption("--lines", options.lines), flagOption("--raw", options.raw), size, frame},
                            oneOperand("screen", kUsage, "song image", options.songFile));
}

}  // namespace

// The steps are: parse options, load the song, draw one picture into a capturing console, warn
// about a missing or cut picture, blank control bytes for a terminal, optionally break the output
// into rows, then write to stdout.
int runScreen(int argc, char** argv) {
    ScreenOptions options;
    const int status = parseOptions(argc, argv, options);
    // A status of 0 or more means help was shown or the usage was bad, so that status is the exit
    // code.
    if (status >= 0) return status;

    LoadedSong song;
    // A song that cannot be loaded is bad input, hence exit status 2.
    if (!loadSong("screen", options.songFile, song)) return 2;

    // The picture does not depend on the noise source's state: it borrows
    // the source, seeds it for the frame and gives it back.
    const auto picture = std::make_unique<Picture>();
    NoiseSource noise{};
    // Frames are counted from 0 here. --frame 1 gives frameCount 0, and --frame 4294967295 gives
    // 4294967294. The value never wraps because parsing keeps frame at 1 or more.
    picture->frameCount = options.frame - 1;
    // Width and rows are at most 65535, so both fit in int32_t.
    CaptureConsole console(static_cast<int32_t>(options.width), static_cast<int32_t>(options.rows));
    drawScreen(*picture, console, song.view, noise);
    // Both cases only warn. The run still writes whatever the console captured and exits 0 if that
    // write succeeds.
    if (picture->frameBytes == 0) {
        std::fprintf(stderr, "songtool screen: a window of fewer than two rows shows no picture\n");
    } else if (picture->consoleRows < options.rows) {
        std::fprintf(stderr, "songtool screen: only the top %u rows of the window fit the picture buffer\n",
                     picture->consoleRows);
    }

    // A terminal would take a control byte of a message as a command: it
    // sees a blank there, as in the player. Files and pipes get the exact bytes.
    std::string shown = console.written;
    if (!options.raw && isatty(STDOUT_FILENO)) {
        for (char& c : shown) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Bytes 0x00 to 0x1F and 0x7F become spaces. Bytes from 0x80 up pass unchanged.
            if (u < 0x20 || u == 0x7f) c = ' ';
        }
    }
    // Without --lines the picture goes out as one unbroken run of bytes, exactly as captured.
    const std::string out = options.lines ? pictureRows(shown, options.width) : shown;
    // A failed write to standard output is a failure while working, so the exit status is 1.
    return writeStandardOutput("songtool screen", out.data(), out.size()) ? 0 : 1;
}
