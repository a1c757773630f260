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

#ifdef SONGTOOL_FULL
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

#include "audio_encoder.h"
#include "commands.h"
#include "frame_stream.h"
#include "playable_song.h"
#include "song/format.h"
#include "sequencer/song_figures.h"
#include "files/output_file.h"
#include "options.h"
#include "output_name.h"
#include "wav_header.h"
#include "whole_song.h"
#include "wide/simd_path.h"

// Turns a song into PCM frames and writes them to one audio file or, in the full build, one file
// per sounding source. runRender parses the options, loads the song, measures it with songFigures
// to find where it ends, resolves the range and mutes into a RenderJob, and passes the job to
// renderJob. renderJob runs a FrameStream from frame zero, drops the frames before the range, and
// sends the rest to a plain file write (WAVE or raw) or to an AudioEncoder. renderStems copies one
// base job per stem and forks a child for each, at most one per core. renderWholeSong renders a
// loaded song from start to end with no options.
static_assert(std::endian::native == std::endian::little, "frames are written as they lie in memory");

namespace {

// Help text, handed to the shared command-line parser and printed after the missing-output error.
const char kUsage[] =
    "usage: songtool render [SONG.txt|SONG.sgim] -o OUT.wav [options]\n"
    "       songtool render [SONG.txt|SONG.sgim] --stems DIR [options]\n"
    "\n"
    "Renders the frames the player would play (default: the built-in song; a\n"
    ".txt file is compiled first). The file's extension gives its format:\n"
    ".wav (PCM, 2 channels, 44,100 Hz, 16 bits), .flac, .ogg (Vorbis), .opus\n"
    "or .mp3, with the song's name as the title.\n"
    "\n"
    "  -o FILE       where to write; '-' writes WAVE (or --raw) to standard output\n"
    "  --raw         headerless PCM frames, left sample first\n"
    "  --seconds N   stop after N seconds of audio (to the nearest frame), N a\n"
    "                plain decimal number such as 12 or 0.5\n"
    "  --from TIME   start there; the song still runs from its start, silently\n"
    "  --to TIME     stop there. TIME is 12.5s (seconds), 'bar 33', 33:3 (bar\n"
    "                and beat, in the song's meter) or 1200 (ticks)\n"
    "  --solo LANES  only these sound; --mute LANES: these are silent. LANES is\n"
    "                a comma list of 0.2 (channel.lane), 3 (a channel), an\n"
    "                instrument's name, vocoder-a, vocoder-b. Muted lanes keep\n"
    "                playing their events: effects and vocoders stay as in the song\n"
    "  --stems DIR   one file per sounding lane and vocoder bus in DIR, each the\n"
    "                song with only that source sounding (effects included),\n"
    "                rendered side by side on every core\n"
    "  --format EXT  the stems' format: wav (default), flac, ogg, opus, mp3\n"
    "  --help        this text\n";

// Longer than the longest song the format allows (2^31 samples, 13.5 hours).
constexpr double kMaxSeconds = 100000;

struct Options {
    const char* songPath = nullptr;
    const char* outPath = nullptr;
    bool raw = false;
    // Set only by an accepted --seconds, so --seconds 0 (limited, frameLimit 0) differs from
    // giving no limit.
    bool limited = false;
    uint64_t frameLimit = 0;
    // The shared --from, --to, --solo and --mute values, filled in by listenOptions' handlers and
    // resolved against the song later.
    ListenOptions listen;
    const char* stemsDir = nullptr;
    // Extension of every stem file, checked by takeStemFormat.
    std::string stemFormat = "wav";
};

// --seconds N; false after printing why N is refused.
bool takeSeconds(Options& o, const char* value) {
    double seconds = 0;
    // parseDecimal caps the value at kMaxSeconds, so the product below cannot overflow the frame
    // count.
    if (!parseDecimal(value, kMaxSeconds, seconds)) {
        std::fprintf(stderr,
                     "songtool render: --seconds needs a plain decimal number of seconds from 0 to %.0f, "
                     "not '%s'\n",
                     kMaxSeconds, value);
        return false;
    }
    o.limited = true;
    // To the nearest frame: a decimal such as 0.35 lies just below
    // itself in binary, and its 15,435 frames must not become 15,434.
    o.frameLimit = static_cast<uint64_t>(std::llround(seconds * kSampleRate));
    return true;
}

// --format EXT; false after printing why EXT is refused.
bool takeStemFormat(Options& o, const char* value) {
    o.stemFormat = value;
    // A dummy name carries the extension to audioFormatFor; any name other than the literal "wav"
    // that still comes back as Wav is refused as an unknown format.
    if (o.stemFormat != "wav" && audioFormatFor("x." + o.stemFormat) == AudioFormat::Wav) {
        std::fprintf(stderr, "songtool render: --format takes wav, flac, ogg, opus or mp3, not '%s'\n", value);
        return false;
    }
    return true;
}

// Returns -1 when the arguments are sound, else the exit status.
int parseOptions(int argc, char** argv, Options& o) {
    // The shared listening options come first and write into o.listen; the options only render
    // takes are appended after them.
    std::vector<Option> options = listenOptions(o.listen);
    options.push_back(textOption("-o", o.outPath));
    options.push_back(flagOption("--raw", o.raw));
    options.push_back({"--seconds", Option::Value, [&o](const char* value) { return takeSeconds(o, value); }});
    options.push_back(textOption("--stems", o.stemsDir));
    options.push_back({"--format", Option::Value, [&o](const char* value) { return takeStemFormat(o, value); }});
    // oneOperand takes at most one song path; songPath stays null without one, which loads the
    // built-in song. A status of 0 or more means the parser has already settled the exit, for help
    // or an error.
    const int status =
        parseCommandLine("render", kUsage, argc, argv, options, oneOperand("render", kUsage, "song", o.songPath));
    if (status >= 0) return status;
    // Exactly one of -o and --stems must be given; the next check refuses both.
    if (o.outPath == nullptr && o.stemsDir == nullptr) {
        std::fprintf(stderr, "songtool render: no output given (-o OUT.wav, or -o - for standard output)\n%s", kUsage);
        return 2;
    }
    if (o.outPath != nullptr && o.stemsDir != nullptr) {
        std::fprintf(stderr, "songtool render: give -o or --stems, not both\n");
        return 2;
    }
    if (o.outPath != nullptr && !outputNameFits("render", o.outPath, OutputKind::Audio)) return 2;
#ifndef SONGTOOL_FULL
    // This build writes WAVE and raw PCM, one file at a time.
    const AudioFormat format = o.outPath != nullptr && !o.raw ? audioFormatFor(o.outPath) : AudioFormat::Wav;
    if (o.stemsDir != nullptr || format != AudioFormat::Wav) {
        std::fprintf(stderr, "songtool render: %s is not available in the Windows build\n",
                     o.stemsDir != nullptr ? "--stems" : audioFormatName(format));
        return 2;
    }
#endif
    return -1;
}

void showProgress(uint64_t done, uint64_t total) {
    constexpr int kWidth = 40;
    // The bar is 40 cells drawn over itself with a carriage return; 3,000 of 12,000 frames fills
    // 10 cells and shows 25%, and a total of 0 shows a full bar at 100%.
    const int filled = total == 0 ? kWidth : static_cast<int>(done * kWidth / total);
    // The string of '#' is exactly 40 long: %.*s prints `filled` of them and %*s pads the rest
    // with spaces.
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%  %7.2f s", filled, "########################################",
                 kWidth - filled, "", total == 0 ? 100 : static_cast<int>(done * 100 / total),
                 static_cast<double>(done) / kSampleRate);
    std::fflush(stderr);
}

// One file to render: frames [from, end) of the song with `mutes` applied.
struct RenderJob {
    // Not owned: the song must outlive the job and every child that renders it.
    const SongView* song = nullptr;
    SendMutes mutes = noMutes();
    // Frame range [from, end); runRender checks that from does not exceed end.
    uint64_t from = 0;
    uint64_t end = 0;
    std::string path;
    // Passed to OutputFile::open along with the path.
    std::vector<std::string> inputs;  // the files the result is made from
    // Headerless frames, written with the same plain writes as WAVE.
    bool raw = false;
    std::string title;
    // Draw the progress bar on standard error.
    bool progress = false;
};

// Writes one file; returns 0, or prints why and returns 1 (2 for a request
// that cannot be met).
int renderJob(const RenderJob& job, double& elapsed, uint64_t& written) {
    const uint64_t total = job.end - job.from;
    const AudioFormat format = job.raw ? AudioFormat::Wav : audioFormatFor(job.path);
    // Checked before the file is opened, so a range too long for WAVE leaves nothing behind.
    if (!job.raw && format == AudioFormat::Wav && total > kMaxWavFrames) {
        std::fprintf(stderr, "songtool render: %llu frames do not fit in a WAVE file; use --raw or --seconds\n",
                     static_cast<unsigned long long>(total));
        return 2;
    }
    // From here every failure either calls discard or returns without reaching commit.
    OutputFile out("songtool render");
    if (!out.open(job.path, job.inputs)) return 1;
    bool ok = true;
    AudioEncoder encoder;
    if (format != AudioFormat::Wav) {
        if (!encoder.open(out.descriptor(), format, job.title)) {
            out.discard();
            std::fprintf(stderr, "songtool render: cannot write %s as %s: %s\n", job.path.c_str(),
                         audioFormatName(format), encoder.error().c_str());
            return 1;
        }
    } else if (!job.raw) {
        // The cast cannot truncate, because total was checked against kMaxWavFrames above. A
        // failed header write clears ok and skips the loop.
        const auto header = wavHeader(static_cast<uint32_t>(total));
        ok = out.write(header.data(), header.size());
    }

    const auto start = std::chrono::steady_clock::now();
    written = 0;
    int shownPercent = -1;
    // One uint32_t per stereo frame, 4 bytes each, which is why the write below sends 4 bytes per
    // frame.
    std::vector<uint32_t> buffer(kBufferFrames, 0);
    FrameStream stream;
    // The stream always starts at frame zero: frames before `from` are computed and dropped, so
    // effects and vocoders reach the range as they would in the song.
    stream.start(*job.song, job.mutes);
    while (ok && written < total) {
        // Position before next() is the song frame that the buffer's first entry holds.
        const uint64_t at = stream.position();
        // The song ran out early; the count check after the loop then rejects the file.
        if (!stream.next(buffer.data())) break;
        // Buffers lying wholly before the range are computed and skipped.
        if (at + kBufferFrames <= job.from) continue;
        // For a buffer starting at frame 4,096 with from 5,000 and end 6,000, first is 904 and
        // last is the smaller of the buffer length and 1,904, so only frames inside the range are
        // taken.
        const uint64_t first = job.from > at ? job.from - at : 0;
        const uint64_t last = std::min<uint64_t>(kBufferFrames, job.end - at);
        const uint32_t take = static_cast<uint32_t>(last - first);
        const uint32_t* frames = buffer.data() + first;
        // WAVE and raw output write the frames' bytes as they lie in memory; the encoder counts in
        // frames.
        ok = format == AudioFormat::Wav ? out.write(frames, size_t{4} * take)
                                        : encoder.write(frames, take);
        if (!ok) break;
        written += take;
        // total is never 0 here, since the loop only runs while written < total. Redrawing only
        // when the percentage changes limits the bar to about a hundred redraws.
        const int percent = static_cast<int>(written * 100 / total);
        if (job.progress && percent != shownPercent) {
            shownPercent = percent;
            showProgress(written, total);
        }
    }
    // finish runs only after a loop with no write error, and only for encoded formats.
    if (ok && format != AudioFormat::Wav && !encoder.finish()) {
        out.discard();
        std::fprintf(stderr, "songtool render: writing %s failed: %s\n", job.path.c_str(), encoder.error().c_str());
        return 1;
    }
    // Elapsed time covers the silent lead-in, the frames written and the encoder's finish, but not
    // opening the file.
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (job.progress) std::fputc('\n', stderr);

    if (ok && written != total) {
        // The header already promised `total` frames: never leave a file that lies.
        out.discard();
        std::fprintf(stderr, "songtool render: the song played %llu frames, not the %llu its figures give\n",
                     static_cast<unsigned long long>(written), static_cast<unsigned long long>(total));
        return 1;
    }
    if (!ok || !out.commit()) return 1;
    return 0;
}

#ifdef SONGTOOL_FULL
// File names keep to letters, digits and a few marks.
std::string safeName(const std::string& name) {
    std::string out;
    // Every other byte becomes '_', so "Bass Lead!" gives "Bass_Lead_"; the unsigned char cast
    // keeps isalnum defined for bytes above 127.
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out;
}

struct Stem {
    std::string name;
    // The set handed to soloMutes for this stem; it marks what sounds.
    SendMutes solo;
};

// Every lane that plays a note and every vocoder bus that steps through rows.
std::vector<Stem> soundingSources(const PlayableSong& song, const SongFigures& figures) {
    std::vector<Stem> stems;
    // Lanes are numbered four to a channel, so lane 9 is named "lane-2.1".
    for (int lane = 0; lane < static_cast<int>(kNoteTrackCount); ++lane) {
        if (figures.tracks[lane].noteOns == 0) continue;
        Stem stem{"lane-" + std::to_string(lane / 4) + "." + std::to_string(lane % 4), noMutes()};
        // The name of every instrument using this lane is appended, so a lane shared by two
        // instruments carries both.
        for (const auto& [instrument, lanes] : song.instrumentLanes) {
            if (std::find(lanes.begin(), lanes.end(), lane) != lanes.end()) stem.name += "-" + safeName(instrument);
        }
        // Marks this lane alone in the solo set.
        setLaneMuted(stem.solo, lane, true);
        stems.push_back(stem);
    }
    for (int bus = 0; bus < 2; ++bus) {
        // The two vocoder buses follow the note tracks in figures.tracks; a bus that never steps
        // through a row gets no stem.
        if (figures.tracks[kNoteTrackCount + bus].runs == 0) continue;
        Stem stem{bus == 0 ? "vocoder-a" : "vocoder-b", noMutes()};
        // Every bit of this bus's word is set in the solo set.
        stem.solo.buses[bus] = 0xFFFFFFFFu;
        stems.push_back(stem);
    }
    return stems;
}

// Renders the stems in child processes, as many at a time as there are
// cores: the engine is one per process.
int renderStems(const RenderJob& base, const PlayableSong& song, const SongFigures& figures, const Options& o) {
    std::error_code error;
    // Passing an error_code keeps failures from throwing; a directory that already exists is not
    // an error.
    std::filesystem::create_directories(o.stemsDir, error);
    if (error) {
        std::fprintf(stderr, "songtool render: cannot make %s: %s\n", o.stemsDir, error.message().c_str());
        return 1;
    }
    const std::vector<Stem> stems = soundingSources(song, figures);
    if (stems.empty()) {
        std::fprintf(stderr, "songtool render: nothing sounds in %s: no stems\n", song.name.c_str());
        return 0;
    }
    // sysconf returns -1 when it cannot tell, so at least one child runs at a time.
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const auto start = std::chrono::steady_clock::now();
    // Flushing before fork keeps any buffered output from being written again by every child.
    std::fflush(nullptr);
    std::map<pid_t, std::string> running;
    size_t nextStem = 0, done = 0;
    int status = 0;
    while (nextStem < stems.size() || !running.empty()) {
        // Start another child while there are stems left and cores free; otherwise wait for one to
        // finish.
        if (nextStem < stems.size() && static_cast<long>(running.size()) < cores) {
            RenderJob job = base;
            job.mutes = soloMutes(stems[nextStem].solo);
            job.path = std::string(o.stemsDir) + "/" + stems[nextStem].name + "." + o.stemFormat;
            job.title = base.title + " (" + stems[nextStem].name + ")";
            const pid_t child = fork();
            if (child == 0) {
                double elapsed = 0;
                uint64_t written = 0;
                // The child exits with renderJob's status; _Exit skips atexit handlers and stdio
                // flushing inherited from the parent.
                std::_Exit(renderJob(job, elapsed, written));
            }
            // A failed fork stops new stems; the loop below still reaps those already running.
            if (child < 0) {
                std::fprintf(stderr, "songtool render: cannot start a stem: %s\n", std::strerror(errno));
                status = 1;
                break;
            }
            running[child] = job.path;
            ++nextStem;
            continue;
        }
        int childStatus = 0;
        // Waits for any child; pids this loop did not start are passed over.
        const pid_t child = waitpid(-1, &childStatus, 0);
        if (child < 0) break;
        const auto found = running.find(child);
        if (found == running.end()) continue;
        ++done;
        // A child killed by a signal counts as failed, as does any nonzero exit.
        const bool good = WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0;
        std::fprintf(stderr, "[%zu/%zu] %s%s\n", done, stems.size(), found->second.c_str(), good ? "" : " FAILED");
        if (!good) status = 1;
        running.erase(found);
    }
    // Only reached after a break, to collect remaining children without reporting them.
    while (!running.empty()) {
        int childStatus = 0;
        const pid_t child = waitpid(-1, &childStatus, 0);
        if (child < 0) break;
        running.erase(child);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%zu stems of %.2f s each in %s, %.1f s on %ld cores\n", stems.size(),
                 static_cast<double>(base.end - base.from) / kSampleRate, o.stemsDir, elapsed, cores);
    return status;
}
#endif

}  // namespace

int runRender(int argc, char** argv) {
    Options o;
    if (int status = parseOptions(argc, argv, o); status >= 0) return status;

    const std::unique_ptr<PlayableSong> song = loadPlayableSong("render", o.songPath);
    if (!song) return 2;
    // The sequencer runs only as far as the frames asked for: the length of
    // the whole song matters only when all of it is rendered.
    // Stems are made for every lane that plays anywhere in the song.
    const bool toLimit = o.limited && o.listen.from == nullptr && o.listen.to == nullptr && o.stemsDir == nullptr;
    // Measuring stops at the --seconds limit when that is all that will be rendered, otherwise at
    // kFollowedSamples.
    const SongFigures figures = songFigures(song->view, toLimit ? o.frameLimit : kFollowedSamples);
    // An endless or overlong song needs --seconds, which bounds the range regardless of where
    // measuring stopped.
    if (!figures.complete && !o.limited) {
        std::fprintf(stderr, "songtool render: the song plays longer than %.0f s, the furthest songtool follows "
                             "it; give --seconds\n", static_cast<double>(kFollowedSamples) / kSampleRate);
        return 2;
    }
    // The end a range may reach: the song's own length when measuring finished, else the point
    // where measuring stopped.
    const uint64_t songEnd = figures.complete ? figures.frames : (toLimit ? o.frameLimit : kFollowedSamples);

    RenderJob job;
    job.song = &song->view;
    if (o.songPath != nullptr) job.inputs.push_back(o.songPath);
    job.raw = o.raw;
    job.title = song->title;
    if (!resolveListenOptions("render", o.listen, *song, songEnd, job.from, job.end, job.mutes)) return 2;
    // --seconds counts from the start of the range: --from 10s --seconds 2 ends at 12 s.
    if (o.limited) job.end = std::min(job.end, job.from + o.frameLimit);
    // An empty range is accepted only without --from and --to, so --seconds 0 writes a file with
    // no frames.
    if (job.from > job.end || (job.from == job.end && (o.listen.from != nullptr || o.listen.to != nullptr))) {
        std::fprintf(stderr, "songtool render: nothing to render: the range starts at %.2f s and ends at %.2f s "
                     "(the song plays %.2f s)\n", static_cast<double>(job.from) / kSampleRate,
                     static_cast<double>(job.end) / kSampleRate, figures.seconds);
        return 2;
    }
    if (o.stemsDir != nullptr) {
        if (!o.listen.solo.empty() || !o.listen.mute.empty() || o.raw) {
            std::fprintf(stderr, "songtool render: --stems takes neither --solo, --mute nor --raw\n");
            return 2;
        }
#ifdef SONGTOOL_FULL
        return renderStems(job, *song, figures, o);
#endif
    }
    job.path = o.outPath;
    // The bar is drawn only when standard error is a terminal.
    job.progress = isatty(STDERR_FILENO) != 0;

    bool refusedPath = false;
    // chooseSimdPath reports through refusedPath when the SONGPLAYER_SIMD setting cannot be used,
    // and then names the path it used instead.
    const SimdPath path = chooseSimdPath(&refusedPath);
    if (refusedPath)
        std::fprintf(stderr, "songtool render: SONGPLAYER_SIMD=%s is not a path of this build and processor; using %s\n",
                     std::getenv("SONGPLAYER_SIMD"), simdPathName(path));
    // Muted lanes or buses are left out on the four-wide path only.
    const char* pathName = job.mutes.anyMuted != 0 ? simdPathName(SimdPath::sse2) : simdPathName(path);
    double elapsed = 0;
    uint64_t written = 0;
    if (const int status = renderJob(job, elapsed, written); status != 0) return status;
    const double seconds = static_cast<double>(written) / kSampleRate;
    // Speed counts job.end frames, not just those written, because every frame from zero is
    // computed, the silent lead-in included.
    const double speed = elapsed > 0 ? static_cast<double>(job.end) / kSampleRate / elapsed : 0.0;
    if (figures.complete) {
        std::fprintf(stderr, "%llu frames (%.2f s) of a %.2f s song, rendered at %.1fx real time (%s)\n",
                     static_cast<unsigned long long>(written), seconds, figures.seconds, speed, pathName);
    } else {
        std::fprintf(stderr, "%llu frames (%.2f s) of the song, rendered at %.1fx real time (%s)\n",
                     static_cast<unsigned long long>(written), seconds, speed, pathName);
    }
    if (job.from > 0) {
        // The lead-in's share of the time is estimated from its share of the frames computed.
        std::fprintf(stderr, "the first %.2f s ran silently to reach the start, about %.1f s of the time\n",
                     static_cast<double>(job.from) / kSampleRate,
                     elapsed * static_cast<double>(job.from) / static_cast<double>(job.end));
    }
    return 0;
}

// Renders from frame zero to the end songFigures gives, with no mutes, no progress bar and the
// song's title, then reports the file written.
int renderWholeSong(const PlayableSong& song, const std::string& path) {
    RenderJob job;
    job.song = &song.view;
    job.end = songFigures(song.view).frames;
    job.path = path;
    job.title = song.title;
    double elapsed = 0;
    uint64_t written = 0;
    const int status = renderJob(job, elapsed, written);
    if (status == 0) std::fprintf(stderr, "wrote %s (%.2f s)\n", path.c_str(), static_cast<double>(written) / kSampleRate);
    return status;
}
