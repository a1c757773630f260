// songtool speak: text into song source that a vocoder bus says.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "files/output_file.h"
#include "commands.h"
#include "files/output_file.h"
#include "compiler/compile_file.h"
#include "compiler/note_names.h"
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
    "                    22 bytes in quotes (default: speech-wide for a whole\n"
    "                    song; for a piece, give the layout the song's bus has)\n"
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

bool parseInt(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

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

int runSpeak(int argc, char** argv) {
    SpeakOptions o;
    o.layout = "";
    const char* outPath = nullptr;
    bool haveText = false;
    o.command = "songtool speak";
    for (int i = 0; i < argc; ++i) o.command += " " + quoteArgument(argv[i]);
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "-o" && hasValue) {
            outPath = argv[++i];
        } else if (arg == "--bus" && hasValue) {
            const std::string bus = argv[++i];
            if (bus != "A" && bus != "B" && bus != "a" && bus != "b") {
                std::fprintf(stderr, "songtool speak: --bus is A or B, not '%s'\n", bus.c_str());
                return 2;
            }
            o.bus = (bus == "A" || bus == "a") ? 0 : 1;
        } else if (arg == "--voice" && hasValue) {
            o.speech.voice = argv[++i];
        } else if (arg == "--rate" && hasValue) {
            if (!parseInt(argv[++i], 80, 450, v)) {
                std::fprintf(stderr, "songtool speak: --rate takes 80 to 450 words a minute, not '%s'\n", argv[i]);
                return 2;
            }
            o.speech.wordsPerMinute = static_cast<int>(v);
        } else if (arg == "--layout" && hasValue) {
            o.layout = argv[++i];
        } else if (arg == "--pitch" && hasValue) {
            const int64_t note = parseNote(argv[++i]);
            if (note < 12 || note > 96) {
                std::fprintf(stderr, "songtool speak: --pitch takes a note like A-2 (C-0 to C-7), not '%s'\n",
                             argv[i]);
                return 2;
            }
            o.carrier = CarrierMode::Pitch;
            o.pitch = static_cast<int>(note);
        } else if (arg == "--melody" && hasValue) {
            std::istringstream words(argv[++i]);
            std::string word;
            o.melody.clear();
            while (words >> word) {
                const int64_t note = parseNote(word);
                if (note < 12 || note > 96) {
                    std::fprintf(stderr, "songtool speak: '%s' in --melody is not a note like C-3 (C-0 to C-7)\n",
                                 word.c_str());
                    return 2;
                }
                o.melody.push_back(static_cast<int>(note));
            }
            if (o.melody.empty()) {
                std::fprintf(stderr, "songtool speak: --melody needs notes, like \"C-3 E-3 G-3\"\n");
                return 2;
            }
            o.carrier = CarrierMode::Melody;
        } else if (arg == "--carrier-level" && hasValue) {
            char* end = nullptr;
            o.carrierGain = std::strtod(argv[++i], &end);
            if (*argv[i] == '\0' || *end != '\0' || !(o.carrierGain >= 0.001 && o.carrierGain <= 0.99)) {
                std::fprintf(stderr, "songtool speak: --carrier-level takes 0.001 to 0.99, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--at" && hasValue) {
            if (!parseTime(argv[++i], o.atTick)) {
                std::fprintf(stderr, "songtool speak: --at takes automation ticks or seconds (12.5s), not '%s'\n",
                             argv[i]);
                return 2;
            }
            o.fragment = true;
        } else if (arg == "--rows" && hasValue) {
            if (!parseInt(argv[++i], 0, 1878, v)) {
                std::fprintf(stderr, "songtool speak: --rows takes the first row, 0 to 1878, not '%s'\n", argv[i]);
                return 2;
            }
            o.firstRow = static_cast<int>(v);
            o.fragment = true;
        } else if (arg == "--unplaced") {
            o.placed = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "songtool speak: unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (!haveText) {
            o.speech.text = arg;
            haveText = true;
        } else {
            std::fprintf(stderr, "songtool speak: give the text as one argument, in quotes\n%s", kUsage);
            return 2;
        }
    }
    if (!haveText || o.speech.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::fprintf(stderr, "songtool speak: no text given\n%s", kUsage);
        return 2;
    }
    if (outPath == nullptr) {
        std::fprintf(stderr, "songtool speak: no output given (-o SPEECH.txt, or -o - for standard output)\n%s",
                     kUsage);
        return 2;
    }
    if (o.layout.empty()) o.layout = o.fragment ? "default" : "speech-wide";

    SpeakResult result;
    std::string error;
    if (!speakText(o, result, error)) {
        std::fprintf(stderr, "songtool speak: %s\n", error.c_str());
        return 1;
    }
    OutputFile out("songtool speak");
    if (!out.open(outPath) || !out.write(result.source) || !out.commit()) return 1;
    std::fprintf(stderr, "songtool speak: rows %d..%d (%d of %u), %d keyframes, envelope correlation %.3f\n",
                 o.firstRow, o.firstRow + result.rows - 1, result.rows, kAutomationRows, result.keyframes,
                 result.correlation);
    return 0;
}
