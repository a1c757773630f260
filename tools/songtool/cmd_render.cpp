// songtool render: the exact frames the player would hand to the device, as
// a WAVE file or raw PCM, as fast as the machine allows.
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/render_song.h"
#include "sequencer/song_figures.h"
#include "files/output_file.h"
#include "options.h"
#include "song_file.h"
#include "wav_header.h"

static_assert(std::endian::native == std::endian::little, "frames are written as they lie in memory");

namespace {

const char kUsage[] =
    "usage: songtool render [SONG.sgim] -o OUT.wav [--raw] [--seconds N]\n"
    "\n"
    "Renders the frames the player would play (default: the built-in song) into\n"
    "a WAVE file: PCM, 2 channels, 44,100 Hz, 16 bits.\n"
    "\n"
    "  -o FILE      where to write; '-' writes to standard output\n"
    "  --raw        headerless PCM frames, left sample first\n"
    "  --seconds N  stop after N seconds of audio (to the nearest frame), N a\n"
    "               plain decimal number such as 12 or 0.5\n"
    "  --help       this text\n";

// Longer than the longest song the format allows (2^31 samples, 13.5 hours).
constexpr double kMaxSeconds = 100000;

struct Options {
    const char* songPath = nullptr;
    const char* outPath = nullptr;
    bool raw = false;
    bool limited = false;
    uint64_t frameLimit = 0;
};

// Returns -1 when the arguments are sound, else the exit status.
int parseOptions(int argc, char** argv, Options& o) {
    SeenOptions seen("render");
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "-o" && i + 1 < argc) {
            if (seen.twice("-o")) return 2;
            o.outPath = argv[++i];
        } else if (arg == "--raw") {
            if (seen.twice("--raw")) return 2;
            o.raw = true;
        } else if (arg == "--seconds" && i + 1 < argc) {
            if (seen.twice("--seconds")) return 2;
            double seconds = 0;
            if (!parseDecimal(argv[++i], kMaxSeconds, seconds)) {
                std::fprintf(stderr,
                             "songtool render: --seconds needs a plain decimal number of seconds from 0 to %.0f, "
                             "not '%s'\n",
                             kMaxSeconds, argv[i]);
                return 2;
            }
            o.limited = true;
            // To the nearest frame: a decimal such as 0.35 lies just below
            // itself in binary, and its 15,435 frames must not become 15,434.
            o.frameLimit = static_cast<uint64_t>(std::llround(seconds * kSampleRate));
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "songtool render: unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (o.songPath == nullptr) {
            o.songPath = argv[i];
        } else {
            std::fprintf(stderr, "songtool render: more than one song given\n%s", kUsage);
            return 2;
        }
    }
    if (o.outPath == nullptr) {
        std::fprintf(stderr, "songtool render: no output given (-o OUT.wav, or -o - for standard output)\n%s", kUsage);
        return 2;
    }
    return -1;
}

void showProgress(uint64_t done, uint64_t total) {
    constexpr int kWidth = 40;
    const int filled = total == 0 ? kWidth : static_cast<int>(done * kWidth / total);
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%  %7.2f s", filled, "########################################",
                 kWidth - filled, "", total == 0 ? 100 : static_cast<int>(done * 100 / total),
                 static_cast<double>(done) / kSampleRate);
    std::fflush(stderr);
}

}  // namespace

int runRender(int argc, char** argv) {
    Options o;
    if (int status = parseOptions(argc, argv, o); status >= 0) return status;

    LoadedSong loaded;
    if (!loadSong("render", o.songPath, loaded)) return 2;
    const SongView& song = loaded.view;

    // The sequencer runs only as far as the frames asked for: the length of
    // the whole song matters only when all of it is rendered.
    const SongFigures figures = songFigures(song, o.limited ? o.frameLimit : kFollowedSamples);
    if (!figures.complete && !o.limited) {
        std::fprintf(stderr, "songtool render: the song plays longer than %.0f s, the furthest songtool follows "
                             "it; give --seconds\n", static_cast<double>(kFollowedSamples) / kSampleRate);
        return 2;
    }
    uint64_t total = figures.complete ? figures.frames : o.frameLimit;
    if (o.limited && o.frameLimit < total) total = o.frameLimit;
    if (!o.raw && total > kMaxWavFrames) {
        std::fprintf(stderr, "songtool render: %llu frames do not fit in a WAVE file; use --raw or --seconds\n",
                     static_cast<unsigned long long>(total));
        return 2;
    }

    OutputFile out("songtool render");
    std::vector<std::string> inputs;
    if (o.songPath != nullptr) inputs.push_back(o.songPath);
    if (!out.open(o.outPath, inputs)) return 1;
    bool ok = true;
    if (!o.raw) {
        const auto header = wavHeader(static_cast<uint32_t>(total));
        ok = out.write(header.data(), header.size());
    }

    const bool progress = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    uint64_t written = 0;
    int shownPercent = -1;
    if (ok && total > 0) {
        renderSong(song, [&](const uint32_t* frames, uint32_t count) {
            const uint32_t take = total - written < count ? static_cast<uint32_t>(total - written) : count;
            if (!out.write(frames, size_t{4} * take)) {
                ok = false;
                return false;
            }
            written += take;
            const int percent = static_cast<int>(written * 100 / total);
            if (progress && percent != shownPercent) {
                shownPercent = percent;
                showProgress(written, total);
            }
            return written < total;
        });
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (progress) std::fputc('\n', stderr);

    if (ok && written != total) {
        // The header already promised `total` frames: never leave a file that lies.
        out.discard();
        std::fprintf(stderr, "songtool render: the song played %llu frames, not the %llu its figures give\n",
                     static_cast<unsigned long long>(written), static_cast<unsigned long long>(total));
        return 1;
    }
    if (!ok || !out.commit()) return 1;
    const double seconds = static_cast<double>(written) / kSampleRate;
    if (figures.complete) {
        std::fprintf(stderr, "%llu frames (%.2f s) of a %.2f s song, rendered at %.1fx real time\n",
                     static_cast<unsigned long long>(written), seconds, figures.seconds,
                     elapsed > 0 ? seconds / elapsed : 0.0);
    } else {
        std::fprintf(stderr, "%llu frames (%.2f s) of the song, rendered at %.1fx real time\n",
                     static_cast<unsigned long long>(written), seconds, elapsed > 0 ? seconds / elapsed : 0.0);
    }
    return 0;
}
