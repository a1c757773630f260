// songtool speak: text into song source that a vocoder bus says.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "compiler/compile_file.h"
#include "compiler/note_names.h"
#include "options.h"
#include "output_name.h"
#include "song/format.h"
#include "speech/speech_encoder.h"

namespace {

const char kUsage[] =
    "usage: songtool speak \"TEXT\" -o SPEECH.txt [options]\n"
    "\n"
    "Writes song source in which a vocoder bus says the text: band levels,\n"
    "tone gate and carrier notes, coded by rendering them through the bus and\n"
    "correcting what it missed. By default a whole song that says the text\n"
    "alone; with --at or --rows a piece to include in a song: it brings the\n"
    "bus's layout, its vocoder block and the carrier's track, so it is included\n"
    "as it stands in a song that leaves the bus and its carrier lane to it.\n"
    "\n"
    "  -o FILE           where to write; '-' writes to standard output\n"
    "  --bus A|B         the bus (default A: channel 0 lane 0; B: lane 1)\n"
    "  --voice NAME      espeak-ng voice (default en-us+klatt)\n"
    "  --rate WPM        words a minute, 80 to 450 (default 150)\n"
    "  --layout NAME     the bus's band layout: default, speech, speech-wide, or\n"
    "                    22 bytes in quotes (default: speech-wide, which a whole\n"
    "                    song and a placed piece set; an --unplaced piece is\n"
    "                    coded for default: give the layout the song's bus has)\n"
    "  --pitch NOTE      one carrier note for all the words, like A-2\n"
    "  --melody \"NOTES\"  carrier notes, one a syllable, like \"C-3 E-3 G-3\"\n"
    "                    (default: the speech's own intonation, in semitones)\n"
    "  --carrier-level X the carrier's level, 0.001 to 0.99 (default 0.01): lower\n"
    "                    lets more of the bands' noise through, a breathy voice\n"
    "  --at TIME         automation tick (or seconds, like 12.5s) at which the\n"
    "                    words start in the song; makes a piece\n"
    "  --rows FIRST      first automation row to use (default 0); makes a piece\n"
    "  --unplaced        a piece without layout, vocoder block and track, for a\n"
    "                    bus that says other things too (its first lines say\n"
    "                    what to add to the song's own block and track)\n"
    "  --help            this text\n";

// Decimal only. Empty text, trailing characters, overflow reported through errno and values
// outside [low, high] all fail. For example, "150" passes for --rate, while "150wpm" and "40" do
// not.
bool parseInt(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

// A bare number is whole ticks: "120" gives 120, while "12.5" fails as not whole. A trailing "s"
// means seconds, converted with kSampleRate / kAutomationTick and rounded to the nearest tick.
// Negative values, NaN (through !(v >= 0.0)) and anything above 1e7 are refused. Any other suffix
// fails.
bool parseTime(const std::string& text, int64_t& ticks) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || !(v >= 0.0) || v > 1e7) return false;
    const std::string unit = end;
    if (unit == "s") {
        ticks = std::llround(v * kSampleRate / kAutomationTick);
        return true;
    }
    if (!unit.empty() || v != std::floor(v)) return false;
    ticks = static_cast<int64_t>(v);
    return true;
}

// Leaves an argument bare when it is non-empty and holds none of: space, tab, double quote, single
// quote, backslash, $ or backtick. Otherwise it wraps the argument in double quotes and escapes ",
// \, $ and backtick with a backslash. For example, say hi becomes "say hi", and an empty argument
// becomes "".
std::string quoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"'\\$`") == std::string::npos) return arg;
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Options are collected into o through the lambdas below. The text and output are then checked, a
// default layout is chosen, speakText codes the speech, and the source is written through
// OutputFile.
int runSpeak(int argc, char** argv) {
    SpeakOptions o;
    // Left empty on purpose, so the check after parsing can tell whether --layout was given and
    // otherwise pick the default.
    o.layout = "";
    const char* outPath = nullptr;
    bool haveText = false;
    o.command = "songtool speak";
    // Rebuilds the invocation from the arguments after the subcommand name, each one quoted by
    // quoteArgument.
    for (int i = 0; i < argc; ++i) {
        o.command += ' ';
        o.command += quoteArgument(argv[i]);
    }
    // Prints the reason and returns false, so each option lambda can end with return refuse(...).
    const auto refuse = [](const char* why, const char* value) {
        std::fprintf(stderr, "songtool speak: %s, not '%s'\n", why, value);
        return false;
    };
    const auto bus = [&](const char* value) {
        const std::string name = value;
        // Upper or lower case is accepted. A selects bus 0 and B selects bus 1.
        if (name != "A" && name != "B" && name != "a" && name != "b") return refuse("--bus is A or B", value);
        o.bus = (name == "A" || name == "a") ? 0 : 1;
        return true;
    };
    const auto rate = [&](const char* value) {
        long v = 0;
        if (!parseInt(value, 80, 450, v)) return refuse("--rate takes 80 to 450 words a minute", value);
        o.speech.wordsPerMinute = static_cast<int>(v);
        return true;
    };
    const auto pitch = [&](const char* value) {
        const int64_t note = parseNote(value);
        // Only notes 12 to 96 pass, the range the message calls C-0 to C-7.
        if (note < 12 || note > 96) return refuse("--pitch takes a note like A-2 (C-0 to C-7)", value);
        o.carrier = CarrierMode::Pitch;
        o.pitch = static_cast<int>(note);
        return true;
    };
    // Clears any earlier melody first. Each whitespace-separated word must be a note in 12..96,
    // and one bad word fails the whole option. --pitch and --melody each set o.carrier, so
    // whichever runs last decides the carrier mode.
    const auto melody = [&](const char* value) {
        std::istringstream words(value);
        std::string word;
        o.melody.clear();
        while (words >> word) {
            const int64_t note = parseNote(word);
            if (note < 12 || note > 96) {
                std::fprintf(stderr, "songtool speak: '%s' in --melody is not a note like C-3 (C-0 to C-7)\n",
                             word.c_str());
                return false;
            }
            o.melody.push_back(static_cast<int>(note));
        }
        if (o.melody.empty()) {
            std::fprintf(stderr, "songtool speak: --melody needs notes, like \"C-3 E-3 G-3\"\n");
            return false;
        }
        o.carrier = CarrierMode::Melody;
        return true;
    };
    const auto carrierLevel = [&](const char* value) {
        char* end = nullptr;
        // carrierGain is stored before it is checked. A rejected value still fails the whole
        // command line.
        o.carrierGain = std::strtod(value, &end);
        if (*value == '\0' || *end != '\0' || !(o.carrierGain >= 0.001 && o.carrierGain <= 0.99))
            return refuse("--carrier-level takes 0.001 to 0.99", value);
        return true;
    };
    const auto at = [&](const char* value) {
        if (!parseTime(value, o.atTick)) return refuse("--at takes automation ticks or seconds (12.5s)", value);
        // --at and --rows both turn the output into a piece rather than a whole song.
        o.fragment = true;
        return true;
    };
    const auto rows = [&](const char* value) {
        long v = 0;
        if (!parseInt(value, 0, 1878, v)) return refuse("--rows takes the first row, 0 to 1878", value);
        o.firstRow = static_cast<int>(v);
        o.fragment = true;
        return true;
    };
    // Takes the one operand. A second operand means the text was not quoted as one argument, so
    // the command fails.
    const auto text = [&](const char* word) {
        if (haveText) {
            std::fprintf(stderr, "songtool speak: give the text as one argument, in quotes\n%s", kUsage);
            return false;
        }
        o.speech.text = word;
        haveText = true;
        return true;
    };
    // These are held aside and copied into o only after the whole command line has parsed.
    const char* voice = nullptr;
    const char* layout = nullptr;
    bool unplaced = false;
    const int status = parseCommandLine(
        "speak", kUsage, argc, argv,
        {textOption("-o", outPath), {"--bus", Option::Value, bus}, textOption("--voice", voice),
         {"--rate", Option::Value, rate}, textOption("--layout", layout), {"--pitch", Option::Value, pitch},
         {"--melody", Option::Value, melody}, {"--carrier-level", Option::Value, carrierLevel},
         {"--at", Option::Value, at}, {"--rows", Option::Value, rows}, flagOption("--unplaced", unplaced)},
        text);
    if (status >= 0) return status;
    if (voice != nullptr) o.speech.voice = voice;
    if (layout != nullptr) o.layout = layout;
    if (unplaced) o.placed = false;
    // Text made only of spaces, tabs and line breaks counts as no text.
    if (!haveText || o.speech.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::fprintf(stderr, "songtool speak: no text given\n%s", kUsage);
        return 2;
    }
    if (outPath == nullptr) {
        std::fprintf(stderr, "songtool speak: no output given (-o SPEECH.txt, or -o - for standard output)\n%s",
                     kUsage);
        return 2;
    }
    // A rejected output name is bad usage, so the exit status is 2.
    if (!outputNameFits("speak", outPath, OutputKind::Source)) return 2;
    // A whole song and a placed piece set the bus's layout themselves; an
    // unplaced piece is coded for the layout the bus has when none is set.
    if (o.layout.empty()) o.layout = o.fragment && !o.placed ? "default" : "speech-wide";

    SpeakResult result;
    std::string error;
    // A coding failure is a failure while working, so it exits 1 with speakText's message.
    if (!speakText(o, result, error)) {
        std::fprintf(stderr, "songtool speak: %s\n", error.c_str());
        return 1;
    }
    OutputFile out("songtool speak");
    // The calls short-circuit, so commit runs only after open and write both succeed. Any failure
    // exits 1.
    if (!out.open(outPath) || !out.write(result.source) || !out.commit()) return 1;
    // Reports the rows used. For example, firstRow 0 with 120 rows prints "rows 0..119".
    std::fprintf(stderr, "songtool speak: rows %d..%d (%d of %u), %d keyframes, envelope correlation %.3f\n",
                 o.firstRow, o.firstRow + result.rows - 1, result.rows, kAutomationRows, result.keyframes,
                 result.correlation);
    return 0;
}
