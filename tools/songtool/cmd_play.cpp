// songtool play: a song on the audio device through the player's own
// platform layer, frame for frame what `songtool render` writes for the
// same options, with a status line, keys and recompiling on save.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_stream.h"
#include "platform/linux/linux_platform.h"
#include "engine/song_difference.h"
#include "playable_song.h"
#include "player/player_context.h"
#include "song/format.h"
#include "song/shown_text.h"
#include "song/song_title.h"
#include "sequencer/song_figures.h"
#include "snapshot_files.h"
#include "snapshot_store.h"
#include "visual/frame_composer.h"
#include "whole_song.h"

namespace {

const char kUsage[] =
    "usage: songtool play [SONG.txt|SONG.sgim] [options]\n"
    "\n"
    "Plays a song on the default audio device (default: the built-in song; a\n"
    ".txt file is compiled first): exactly the frames `songtool render` writes\n"
    "for the same options.\n"
    "\n"
    "  --from TIME   start there: 12.5s, 'bar 33', 33:3 (bar and beat) or 1200\n"
    "                (ticks); the song runs silently from its start to get there\n"
    "                the first time, and from the nearest copy of the engine kept\n"
    "                on the way after that\n"
    "  --to TIME     stop there\n"
    "  --solo LANES  only these sound; --mute LANES: these are silent. LANES is a\n"
    "                comma list of 0.2 (channel.lane), 3 (a channel), an\n"
    "                instrument's name, vocoder-a, vocoder-b\n"
    "  --watch       recompile when the source or a file it includes is saved and\n"
    "                go on from the same place; a broken edit keeps the old song\n"
    "  --picture     draw the player's picture instead of the status line\n"
    "  --loop [A B]  play the range (or A to B) again and again without a seam:\n"
    "                A and B are times as for --from, or names of sections (the\n"
    "                loop holds the whole section): --loop 9:1 17:1, --loop chorus chorus\n"
    "\n"
    "keys (on a terminal): space pause, left/right a bar back/on (paused too:\n"
    "play goes on from there), [ and ] the loop's start and end at the bar\n"
    "playing, l loop on or off, q quit. The status line is cut to the width of\n"
    "the terminal.\n";

struct Options {
    const char* command = "play";  // the name that starts each message
    const char* songPath = nullptr;
    ListenOptions listen;
    bool watch = false;
    bool picture = false;
    bool loop = false;
    std::string loopFrom, loopTo;  // empty: the whole range
};

// ---- the keys ----------------------------------------------------------

enum class Key { None, Pause, Quit, Back, On, LoopStart, LoopEnd, LoopToggle };

// The key pressed since the last call, from standard input in the terminal's
// key-by-key mode.
Key readKey() {
    char bytes[8];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) return Key::None;
    if (n >= 3 && bytes[0] == '\x1b' && bytes[1] == '[') {
        if (bytes[2] == 'D') return Key::Back;
        if (bytes[2] == 'C') return Key::On;
        return Key::None;
    }
    switch (bytes[0]) {
        case ' ': return Key::Pause;
        case 'q': case 'Q': return Key::Quit;
        case '[': return Key::LoopStart;
        case ']': return Key::LoopEnd;
        case 'l': case 'L': return Key::LoopToggle;
        default: return Key::None;
    }
}

// ---- meters ------------------------------------------------------------

struct Levels {
    int peak[2] = {0, 0};
    double sumSquares[2] = {0, 0};
    uint32_t frames = 0;
};

Levels measure(const uint32_t* frames, uint32_t count) {
    Levels l;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t side[2] = {static_cast<int16_t>(frames[i]), static_cast<int16_t>(frames[i] >> 16)};
        for (int c = 0; c < 2; ++c) {
            l.peak[c] = std::max(l.peak[c], std::abs(static_cast<int>(side[c])));
            l.sumSquares[c] += static_cast<double>(side[c]) * side[c];
        }
    }
    l.frames = count;
    return l;
}

std::string meter(const char* name, int peak, double rms) {
    constexpr int kWidth = 12;
    const double db = rms > 0 ? 20 * std::log10(rms / 32768) : -99;
    const int filled = std::clamp(static_cast<int>((db + 60) / 60 * kWidth), 0, kWidth);
    const double peakDb = peak > 0 ? 20 * std::log10(peak / 32768.0) : -99;
    char text[96];
    std::snprintf(text, sizeof text, "%s %.*s%.*s %5.1f/%5.1f%s", name, filled, "############",
                  kWidth - filled, "............", std::max(db, -99.0), std::max(peakDb, -99.0),
                  peak >= 32767 ? " CLIP" : "     ");
    return text;
}

// ---- the status line ---------------------------------------------------

// The width of the terminal on standard output, asked afresh each time so
// that a resized window is followed; 80 when it does not say.
size_t terminalColumns() {
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// The line cut to one column less than the terminal's width: a line that
// reaches the last column wraps on many terminals, and "\r" would then
// redraw only its second half. The text is ASCII, a column a byte.
std::string fitToWidth(const std::string& text, size_t columns) {
    return text.substr(0, columns > 1 ? columns - 1 : 0);
}

// ---- the session -------------------------------------------------------

// One of the two buffers: its frames, its header and what they hold.
struct Slot {
    std::vector<uint32_t> frames = std::vector<uint32_t>(kBufferFrames, 0);
    WaveHeader header = {};
    bool queued = false;
    uint64_t start = 0;  // song frame of its first frame
    Levels levels;
};

// A file's time of change and size: a save changes one or the other.
std::pair<int64_t, int64_t> modifiedAt(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {0, -1};
    return {st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size};
}

// How often --watch looks at the sources' times (a save is compiled once
// they have stood still this long: 10 ms made an edit heard a step of the
// device's later as often as not), and ALSA's buffer then: what it holds at
// a cut plays before the new song (scripts/bench.sh watch).
constexpr std::chrono::milliseconds kWatchPeriod{5};
constexpr unsigned kWatchLatencyMicroseconds = 15000;

class Session {
public:
    Session(const Options& o, std::unique_ptr<PlayableSong> song, InstrumentProbe probe)
        : options_(o), song_(std::move(song)), probe_(std::move(probe)) {}

    int run();

private:
    bool settle(PlayableSong& song, SendMutes& mutes, uint64_t& from, uint64_t& end);
    void restartAt(uint64_t frame);
    bool fill(Slot& slot);
    void checkSources();
    bool resumeAfterCut();
    void showStatus(bool force);
    void seek(int bars);
    bool nextBuffer();
    void prepareLoop();
    void loopBack();
    void setLoopPoint(Key key);

    const Options& options_;
    std::unique_ptr<PlayableSong> song_;
    // Measures the instruments of a recompiled song.
    InstrumentProbe probe_;
    SendMutes mutes_ = noMutes();
    uint64_t end_ = 0;
    uint64_t from_ = 0;  // where the range starts: a loop over the whole range goes back there
    // The loop, when one is on: the frames [start, end) play again and
    // again. `loopStart_` stands before the buffer that holds its start, so
    // going back takes a copy of its engine and one buffer, not a run from
    // the song's start.
    struct Loop {
        bool on = false;
        uint64_t start = 0, end = 0;
    } loop_;
    FrameStream loopStart_;
    FrameStream stream_;
    Slot slots_[2];
    size_t oldest_ = 0;  // the slot queued first
    // A new song waits for the device to give back what it has not played.
    bool cutPending_ = false;
    // Copies of the engine as the song plays: seeks and recompiled songs go
    // on from the nearest one.
    SnapshotStore snapshots_;
    std::vector<uint32_t> scratch_ = std::vector<uint32_t>(kBufferFrames, 0);
    // Frames of the buffer last rendered that lie beyond what was queued.
    uint64_t nextFrame_ = 0;
    bool bufferHeld_ = false;
    bool started_ = false;
    uint64_t playing_ = 0;
    // Where the last seek went, until the device gets there: keys pressed
    // quickly one after another add up.
    bool seeking_ = false;
    uint64_t seekTarget_ = 0;
    Levels shown_;
    bool paused_ = false;
    // Moved while paused: the place shown is where playing resumes, not
    // that of the buffers the device still finishes.
    bool heldPosition_ = false;
    bool status_ = false;
    double engineShare_ = 0;
    std::vector<std::pair<int64_t, int64_t>> sourceTimes_, settlingTimes_;
    // Why the last change of the source did not take over; empty while the
    // song playing is the source as it stands.
    std::string keptBecause_;
    std::chrono::steady_clock::time_point lastStatus_, lastWatch_;
    LinuxPlatform platform_;
    std::unique_ptr<Picture> picture_ = std::make_unique<Picture>();
    void* device_ = nullptr;
};

// Ranges and mutes of the options for `song`; false after printing why.
bool Session::settle(PlayableSong& song, SendMutes& mutes, uint64_t& from, uint64_t& end) {
    return resolveListenOptions(options_.command, options_.listen, song, songFigures(song.view).frames, from, end, mutes);
}

// The stream's next buffer into scratch_, offered to the snapshots.
bool Session::nextBuffer() {
    if (!stream_.next(scratch_.data())) return false;
    snapshots_.offer(stream_);
    return true;
}

// Runs the engine silently up to the buffer that holds `frame`, from the
// latest snapshot before it, or from the song's start when there is none;
// the next fill starts there. The buffer at hand is kept when the frame lies
// in it or ahead of it and no snapshot is nearer.
void Session::restartAt(uint64_t frame) {
    const uint64_t held = bufferHeld_ ? stream_.position() - kBufferFrames : stream_.position();
    const bool behind = !started_ || frame < held;
    if (snapshots_.restore(stream_, frame, song_->view, behind ? 0 : stream_.position())) {
        bufferHeld_ = false;
        started_ = true;
    } else if (behind) {
        stream_.start(song_->view, mutes_);
        bufferHeld_ = false;
        started_ = true;
    }
    while (stream_.position() <= frame) {
        if (!nextBuffer()) {
            bufferHeld_ = false;
            break;
        }
        bufferHeld_ = true;
    }
    nextFrame_ = frame;
}

// Sets `loopStart_` before the buffer that holds the loop's start, from the
// nearest snapshot (or the song's start).
void Session::prepareLoop() {
    const uint64_t boundary = loop_.start / kBufferFrames * kBufferFrames;
    if (!snapshots_.restore(loopStart_, boundary, song_->view)) loopStart_.start(song_->view, mutes_);
    std::vector<uint32_t> passed(kBufferFrames);
    while (loopStart_.position() < boundary && loopStart_.next(passed.data())) {
    }
}

// At the loop's end: the engine as it stood before the loop's first buffer,
// then that buffer; the next frame is the loop's first.
void Session::loopBack() {
    stream_.resume(loopStart_.engine(), loopStart_.buffers(), song_->view, true);
    bufferHeld_ = false;
    while (stream_.position() <= loop_.start) {
        if (!nextBuffer()) break;
        bufferHeld_ = true;
    }
    nextFrame_ = loop_.start;
}

// [ and ] put the loop's start and end at the bar playing (the end after
// it); l turns the loop on and off. A loop without points holds the range.
void Session::setLoopPoint(Key key) {
    const uint64_t bar = barStart(playing_, song_->clock);
    if (!loop_.on && loop_.end == 0) loop_ = {false, from_, end_};
    if (key == Key::LoopStart) loop_.start = bar, loop_.on = true;
    if (key == Key::LoopEnd) loop_.end = std::min(end_, moveByBars(bar, 1, song_->clock)), loop_.on = true;
    if (key == Key::LoopToggle) loop_.on = !loop_.on;
    if (loop_.end <= loop_.start) loop_.end = end_;
    if (loop_.start >= loop_.end) loop_.start = from_;
    if (loop_.on) prepareLoop();
    showStatus(true);
}

// Fills a free slot with the next stretch of frames; false at the end.
bool Session::fill(Slot& slot) {
    const auto begin = std::chrono::steady_clock::now();
    const uint64_t stop = loop_.on ? loop_.end : end_;
    if (loop_.on && nextFrame_ >= stop) loopBack();
    if (!bufferHeld_ || nextFrame_ >= stream_.position()) {
        if (stream_.position() >= stop || !nextBuffer()) return false;
        bufferHeld_ = true;
    }
    const uint64_t at = stream_.position() - kBufferFrames;
    const uint64_t first = nextFrame_ - at;
    const uint64_t last = std::min<uint64_t>(kBufferFrames, stop - at);
    if (last <= first) return false;
    const uint32_t take = static_cast<uint32_t>(last - first);
    std::memcpy(slot.frames.data(), scratch_.data() + first, take * 4);
    slot.start = nextFrame_;
    slot.levels = measure(slot.frames.data(), take);
    nextFrame_ += take;
    slot.header = {};
    slot.header.lpData = reinterpret_cast<char*>(slot.frames.data());
    slot.header.dwBufferLength = take * 4;
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    engineShare_ = spent / (static_cast<double>(take) / kSampleRate);
    return true;
}

// Once the device has made the cut a new song or a seek asked for: the
// buffers it had not handed to ALSA come back, and the new song goes on
// from the frame after the last one it did, a seek from its target. False
// while the cut is still to come.
bool Session::resumeAfterCut() {
    const WaveHeader* playing = nullptr;
    uint32_t played = 0;
    if (!platform_.waveOutCutMade(device_, playing, played)) return false;
    uint64_t at = nextFrame_;
    for (Slot& slot : slots_) {
        if (!slot.queued) continue;
        if (&slot.header == playing) at = slot.start + played;
        platform_.waveOutUnprepareHeader(device_, slot.header);
        slot.queued = false;
    }
    if (seeking_) at = seekTarget_;
    // The stream is on the new song already (checkSources): from where it
    // stands, this is at most a buffer on.
    restartAt(at);
    playing_ = at;
    seeking_ = false;
    cutPending_ = false;
    if (loop_.on) {
        loop_.end = std::min(loop_.end, end_);
        if (loop_.start >= loop_.end) loop_.start = 0;
        prepareLoop();
    }
    return true;
}

// With --watch: a saved source is compiled; a good song takes over from the
// frame after the last the device has taken (resumeAfterCut), a broken one
// is reported and the old one plays on.
void Session::checkSources() {
    const auto now = std::chrono::steady_clock::now();
    if (!options_.watch || now - lastWatch_ < kWatchPeriod) return;
    lastWatch_ = now;
    std::vector<std::pair<int64_t, int64_t>> times;
    for (const std::string& file : song_->sourceFiles) times.push_back(modifiedAt(file));
    if (times == sourceTimes_) return;
    // A save in progress is not compiled: the times must stand still for one period.
    if (times != settlingTimes_) {
        settlingTimes_ = times;
        return;
    }
    sourceTimes_ = times;
    if (status_) writeToTerminal("\r\x1b[K");
    std::fprintf(stderr, "songtool play: %s changed, compiling\n", terminalText(song_->name).c_str());
    std::string problem;
    std::unique_ptr<PlayableSong> fresh = loadPlayableSong("play", song_->name.c_str(), probe_, &problem);
    SendMutes mutes;
    uint64_t from = 0, end = 0;
    if (!fresh || !settle(*fresh, mutes, from, end)) {
        std::fprintf(stderr, "songtool play: the old song plays on\n");
        keptBecause_ = problem.empty() ? "the new version is refused" : problem;
        // The files a broken song names are still the ones to watch.
        return;
    }
    keptBecause_.clear();
    // The snapshots from before the first difference go on serving; new
    // mutes change the sound from the start.
    const bool sameMutes = std::memcmp(&mutes, &mutes_, sizeof mutes) == 0;
    snapshots_.songChanged(sameMutes ? firstDifference(song_->view, fresh->view) : 0);
    song_ = std::move(fresh);
    sourceTimes_.clear();
    for (const std::string& file : song_->sourceFiles) sourceTimes_.push_back(modifiedAt(file));
    mutes_ = mutes;
    end_ = end;
    // The device stops at once; what it has not played is played anew.
    platform_.waveOutCut(device_);
    cutPending_ = true;
    // While the device makes the cut, the stream goes to the earliest frame
    // the new song can go on from, the first of the buffer playing, so that
    // sound is ready the moment the cut is made.
    started_ = false;
    restartAt(playing_);
    std::fprintf(stderr, "songtool play: now playing the new song from %s\n",
                 barsAndBeats(playing_, song_->clock).c_str());
}

void Session::seek(int bars) {
    const uint64_t base = seeking_ ? seekTarget_ : playing_;
    seekTarget_ = std::min(moveByBars(base, bars, song_->clock), end_ - 1);
    seeking_ = true;
    if (!paused_) {
        // What the device holds of the old place (up to two buffers) is
        // cut, and playing goes on from the target once it is
        // (resumeAfterCut); the stream gets there meanwhile.
        platform_.waveOutCut(device_);
        cutPending_ = true;
    }
    restartAt(seekTarget_);
    if (paused_) {
        // Nothing is queued while paused: the place to resume from is shown
        // now, and playing goes on from it.
        playing_ = seekTarget_;
        seeking_ = false;
        heldPosition_ = true;
        showStatus(true);
    }
}

void Session::showStatus(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!status_ || (!force && now - lastStatus_ < std::chrono::milliseconds(100))) return;
    lastStatus_ = now;
    const Levels& l = shown_;
    const double n = std::max<uint32_t>(l.frames, 1);
    // The section's name, when the source arranges named ones, padded to the
    // longest so that the meters stand still.
    constexpr size_t kLongestName = 24;
    size_t nameWidth = 0;
    for (const SectionStart& s : song_->sections)
        nameWidth = std::max(nameWidth, std::min(kLongestName, terminalText(s.name).size()));
    std::string section;
    if (nameWidth > 0) {
        section = terminalText(sectionAt(playing_, *song_)).substr(0, kLongestName);
        section.resize(nameWidth + 2, ' ');
    }
    const std::string loop = loop_.on ? " [loop " + barsAndBeats(loop_.start, song_->clock) + "-" +
                                            barsAndBeats(loop_.end, song_->clock) + "]"
                                      : "";
    // What matters most comes first, as a narrow terminal cuts the end: an
    // edit that did not take over, then the meters.
    constexpr size_t kLongestReason = 100;
    std::string kept;
    if (!keptBecause_.empty()) kept = "  [old song: " + keptBecause_.substr(0, kLongestReason) + "]";
    char text[640];
    std::snprintf(text, sizeof text, "%7s %7.2f s%s%s%s  %s%s  %s  engine %3.0f%%",
                  barsAndBeats(playing_, song_->clock).c_str(), static_cast<double>(playing_) / kSampleRate,
                  paused_ ? " [paused]" : "", kept.c_str(), loop.c_str(), section.c_str(),
                  meter("L", l.peak[0], std::sqrt(l.sumSquares[0] / n)).c_str(),
                  meter("R", l.peak[1], std::sqrt(l.sumSquares[1] / n)).c_str(), engineShare_ * 100);
    writeToTerminal(("\r\x1b[K" + fitToWidth(text, terminalColumns())).c_str());
}

int Session::run() {
    uint64_t from = 0;
    if (!settle(*song_, mutes_, from, end_)) return 2;
    if (options_.loop) {
        loop_ = {true, from, end_};
        std::string error;
        if (!options_.loopFrom.empty() &&
            !parseLoopRange(options_.loopFrom, options_.loopTo, *song_, end_, loop_.start, loop_.end, error)) {
            std::fprintf(stderr, "songtool play: --loop: %s\n", error.c_str());
            return 2;
        }
        from = std::max(from, loop_.start);
    }
    from_ = from;
    if (from >= end_) {
        std::fprintf(stderr, "songtool %s: nothing to play: the range starts at %.2f s and ends at %.2f s\n",
                     options_.command, static_cast<double>(from) / kSampleRate, static_cast<double>(end_) / kSampleRate);
        return 2;
    }
    for (const std::string& file : song_->sourceFiles) sourceTimes_.push_back(modifiedAt(file));

    void* event = platform_.createEvent();
    // A saved song is heard once ALSA has played what it holds: under
    // --watch it holds less. The two buffers queued behind it keep it fed.
    if (options_.watch) platform_.setLatency(kWatchLatencyMicroseconds);
    if (platform_.waveOutOpen(&device_, kWaveFormat, event) != 0) {
        const bool play = std::strcmp(options_.command, "play") == 0;
        std::fprintf(stderr, "songtool %s: no audio device: ALSA's default device cannot be opened (%s)\n",
                     options_.command, play ? "try `songtool render -o song.wav` instead" : "give -o FILE.wav instead");
        return 1;
    }
    installTerminalRestore(SignalExit::WithSignalStatus);
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    status_ = terminal && !options_.picture;
    const bool keys = terminal && takeTerminalKeys();
    if (status_) {
        // The status line has no room for it: the title stands above.
        const std::string title = songTitle(song_->view);
        if (!title.empty()) {
            std::printf("%s\n", title.c_str());
            std::fflush(stdout);
        }
        beginStatusLine();
    }

    const auto seekStart = std::chrono::steady_clock::now();
    // A place played before starts from the snapshot kept on disk then.
    const SnapshotFiles files(song_->image, mutes_);
    const bool kept = from > 0 && files.load(stream_, from, song_->view);
    if (kept) {
        started_ = true;
        bufferHeld_ = false;
    }
    const uint64_t ranFrom = stream_.position();
    restartAt(from);
    if (from > 0) {
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - seekStart).count();
        if (terminal) {
            std::fprintf(stderr, "songtool %s: ran %.1f s of song silently%s in %.2f s to start at %s\n", options_.command,
                         static_cast<double>(from - ranFrom) / kSampleRate,
                         kept ? " from a snapshot kept on disk" : "", spent, barsAndBeats(from, song_->clock).c_str());
        }
        uint32_t buffers = 0;
        if (const Engine* nearest = snapshots_.latest(from, buffers); !kept && nearest != nullptr) {
            files.save(*nearest, buffers);
        }
    }
    playing_ = from;
    if (loop_.on) prepareLoop();

    Slot* slots = slots_;
    size_t& oldest = oldest_;
    bool ended = false;
    auto lastDone = std::chrono::steady_clock::now();
    for (;;) {
        const Key key = keys ? readKey() : Key::None;
        switch (key) {
            case Key::Quit: ended = true; break;
            case Key::Pause:
                paused_ = !paused_;
                heldPosition_ = heldPosition_ && paused_;
                showStatus(true);
                break;
            case Key::Back: seek(-1); break;
            case Key::On: seek(+1); break;
            case Key::LoopStart: case Key::LoopEnd: case Key::LoopToggle: setLoopPoint(key); break;
            case Key::None: break;
        }
        if (ended) break;
        checkSources();
        // While the device makes a cut, its buffers stay as they are.
        const bool cutting = cutPending_ && !resumeAfterCut();
        // Free the buffers the device has finished, oldest first.
        for (int k = 0; k < 2 && !cutting; ++k) {
            Slot& slot = slots[oldest];
            if (!slot.queued || !(platform_.readHeaderFlags(slot.header) & kHeaderDone)) break;
            platform_.waveOutUnprepareHeader(device_, slot.header);
            slot.queued = false;
            oldest ^= 1;
            lastDone = std::chrono::steady_clock::now();
        }
        if (slots[oldest].queued && !heldPosition_) {
            playing_ = slots[oldest].start;
            shown_ = slots[oldest].levels;
            if (playing_ == seekTarget_) seeking_ = false;
        }
        // Queue behind what plays, in order.
        bool finished = false;
        for (int k = 0; k < 2 && !paused_ && !cutting; ++k) {
            Slot& slot = slots[oldest ^ static_cast<size_t>(slots[oldest].queued)];
            if (slot.queued) break;
            if (!fill(slot)) {
                finished = true;
                break;
            }
            if (options_.picture && terminal) {
                drawScreen(*picture_, platform_.console(), song_->view, stream_.engine().synth.noise);
            }
            platform_.waveOutPrepareHeader(device_, slot.header);
            if (platform_.waveOutWrite(device_, slot.header) != 0) {
                restoreTerminal();
                std::fprintf(stderr, "songtool %s: the audio device refused a buffer\n", options_.command);
                return 1;
            }
            slot.queued = true;
        }
        const bool busy = slots[0].queued || slots[1].queued;
        if (finished && !busy) break;
        if (busy && std::chrono::steady_clock::now() - lastDone > std::chrono::seconds(5)) {
            restoreTerminal();
            std::fprintf(stderr, "songtool %s: the audio device stopped taking sound\n", options_.command);
            _exit(1);  // the device thread may never come back
        }
        if (!busy) lastDone = std::chrono::steady_clock::now();
        showStatus(false);
        platform_.waitForEvent(event, options_.watch ? 5 : 50);
    }
    restoreTerminal();
    if (status_) std::fputc('\n', stdout);
    platform_.waveOutClose(device_);
    return 0;
}

// True for a word that names a song to play rather than a loop's point.
bool looksLikeSong(const char* word) {
    const std::string w = word;
    return w.size() > 4 && (w.compare(w.size() - 4, 4, ".txt") == 0 || (w.size() > 5 && w.compare(w.size() - 5, 5, ".sgim") == 0));
}

// Returns -1 when the arguments are sound, else the exit status. --loop
// takes two points or none, so it is read before the option table.
int parseOptions(int argc, char** argv, Options& o) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loop") != 0) {
            rest.push_back(argv[i]);
            continue;
        }
        if (o.loop) {
            std::fprintf(stderr, "songtool play: --loop is given twice\n%s", kUsage);
            return 2;
        }
        o.loop = true;
        if (i + 1 < argc && argv[i + 1][0] != '-' && !looksLikeSong(argv[i + 1])) {
            if (i + 2 >= argc || argv[i + 2][0] == '-' || looksLikeSong(argv[i + 2])) {
                std::fprintf(stderr, "songtool play: --loop takes a start and an end (--loop 9:1 17:1), or nothing\n");
                return 2;
            }
            o.loopFrom = argv[++i];
            o.loopTo = argv[++i];
        }
    }
    std::vector<Option> options = listenOptions(o.listen);
    options.push_back(flagOption("--watch", o.watch));
    options.push_back(flagOption("--picture", o.picture));
    return parseCommandLine("play", kUsage, static_cast<int>(rest.size()), rest.data(), options,
                            oneOperand("play", kUsage, "song", o.songPath));
}

}  // namespace

int runPlay(int argc, char** argv) {
    Options o;
    if (const int status = parseOptions(argc, argv, o); status >= 0) return status;
    if (o.watch && (o.songPath == nullptr || !isSourceFile(o.songPath))) {
        std::fprintf(stderr, "songtool play: --watch needs a song source file (SONG.txt)\n");
        return 2;
    }
    // The instruments that stay the same from one save to the next are not measured again.
    const auto remembering = std::make_shared<RememberingProbe>();
    const InstrumentProbe probe = [remembering](const int8_t* exponents, std::vector<ProbeRequest>& requests) {
        (*remembering)(exponents, requests);
    };
    std::unique_ptr<PlayableSong> song = loadPlayableSong("play", o.songPath, probe);
    if (!song) return 2;
    Session session(o, std::move(song), probe);
    return session.run();
}

int playWholeSong(std::unique_ptr<PlayableSong> song, bool picture) {
    Options o;
    o.command = "audition";
    o.picture = picture;
    Session session(o, std::move(song), probeInstruments);
    return session.run();
}
