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
    "  --seconds N  stop after N seconds of audio (to the nearest frame)\n"
    "  --help       this text\n";

struct Options {
    const char* songPath = nullptr;
    const char* outPath = nullptr;
    bool raw = false;
    bool limited = false;
    uint64_t frameLimit = 0;
};

// Returns 0 when the arguments are sound, else prints why and returns 2.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "-o" && i + 1 < argc) {
            o.outPath = argv[++i];
        } else if (arg == "--raw") {
            o.raw = true;
        } else if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            const double seconds = std::strtod(argv[++i], &end);
            if (*argv[i] == '\0' || *end != '\0' || !(seconds >= 0.0) || seconds > 1e9) {
                std::fprintf(stderr, "songtool render: --seconds needs a number of seconds, not '%s'\n", argv[i]);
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
    return 0;
}

// The temporary file being written, removed if the user interrupts.
char gTempPathOnInterrupt[4096];

void removeTempAndExit(int signal) {
    if (gTempPathOnInterrupt[0] != '\0') unlink(gTempPathOnInterrupt);
    _exit(128 + signal);
}

// The output: standard output, or a temporary file beside the target that
// takes the target's name only once everything is written.
struct Output {
    FILE* file = nullptr;
    std::string tempPath;

    bool open(const char* target) {
        if (std::strcmp(target, "-") == 0) {
            file = stdout;
            return true;
        }
        tempPath = std::string(target) + ".XXXXXX";
        const int fd = mkstemp(tempPath.data());
        if (fd < 0) return false;
        if (tempPath.size() < sizeof gTempPathOnInterrupt) {
            std::memcpy(gTempPathOnInterrupt, tempPath.c_str(), tempPath.size() + 1);
            std::signal(SIGINT, removeTempAndExit);
            std::signal(SIGTERM, removeTempAndExit);
        }
        file = fdopen(fd, "wb");
        if (file == nullptr) {
            close(fd);
            std::remove(tempPath.c_str());
            return false;
        }
        return true;
    }

    bool commit(const char* target) {
        if (file == stdout) return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
        const bool written = std::fclose(file) == 0;
        file = nullptr;
        // mkstemp makes the file private; give it the usual permissions.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(tempPath.c_str(), 0666 & ~mask);
        if (written && std::rename(tempPath.c_str(), target) == 0) {
            gTempPathOnInterrupt[0] = '\0';
            return true;
        }
        std::remove(tempPath.c_str());
        return false;
    }

    void discard() {
        if (file == nullptr || file == stdout) return;
        std::fclose(file);
        std::remove(tempPath.c_str());
    }
};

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
    if (int status = parseOptions(argc, argv, o); status != 0) return status;

    LoadedSong loaded;
    if (!loadSong("render", o.songPath, loaded)) return 2;
    const SongView& song = loaded.view;

    const SongFigures figures = songFigures(song);
    uint64_t total = figures.frames;
    if (o.limited && o.frameLimit < total) total = o.frameLimit;
    if (!o.raw && total > kMaxWavFrames) {
        std::fprintf(stderr, "songtool render: %llu frames do not fit in a WAVE file; use --raw or --seconds\n",
                     static_cast<unsigned long long>(total));
        return 2;
    }

    Output out;
    if (!out.open(o.outPath)) {
        std::fprintf(stderr, "songtool render: cannot create a file beside %s: %s\n", o.outPath, std::strerror(errno));
        return 1;
    }
    bool ok = true;
    if (!o.raw) {
        const auto header = wavHeader(static_cast<uint32_t>(total));
        ok = std::fwrite(header.data(), 1, header.size(), out.file) == header.size();
    }

    const bool progress = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    uint64_t written = 0;
    int shownPercent = -1;
    if (ok && total > 0) {
        renderSong(song, [&](const uint32_t* frames, uint32_t count) {
            const uint32_t take = total - written < count ? static_cast<uint32_t>(total - written) : count;
            if (std::fwrite(frames, 4, take, out.file) != take) {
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
    if (!ok || !out.commit(o.outPath)) {
        const int error = errno;
        out.discard();
        std::fprintf(stderr, "songtool render: writing %s failed: %s\n", o.outPath, std::strerror(error));
        return 1;
    }
    const double seconds = static_cast<double>(written) / kSampleRate;
    std::fprintf(stderr, "%llu frames (%.2f s) of a %.2f s song, rendered at %.1fx real time\n",
                 static_cast<unsigned long long>(written), seconds, figures.seconds,
                 elapsed > 0 ? seconds / elapsed : 0.0);
    return 0;
}
