#include "playable_song.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <set>

#include "compiler/decompile/decompiler.h"
#include "compiler/diagnostics.h"
#include "compiler/encode/song_compiler.h"
#include "compiler/parse/song_parser.h"
#include "instrument_probe.h"
#include "song/format.h"
#include "song/shown_text.h"
#include "song/song_image.h"
#include "song/song_title.h"
#include "song_file.h"

namespace {

// Tick-to-frame conversions below multiply by this, and frame-to-tick ones divide by it, which
// drops any part of a tick.
constexpr uint64_t kTickFrames = kNoteTick;

// Drops the directory and the last extension: "songs/tune.v2.txt" gives "tune.v2". A name whose
// only dot is its first character, such as ".txt", is kept whole so that the stem is never empty.
std::string fileStem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// The lanes each instrument plays on, found in the song as it is encoded:
// sections placed by the arrangement and every voice of a chord are tracks
// there, and included files are part of the source already.
void readSourceFacts(SongSource source, PlayableSong& song) {
    Diagnostics again;  // the compile has reported them
    // Tracks are read from the expanded source, where arranged sections and chord voices are
    // tracks. The same call fills song.sections.
    const SongSource played = expandArrangement(source, again, &song.sections);
    // Taken from `source` before it is moved into the song on the next line.
    song.clock = source.time;
    song.source = std::move(source);
    std::map<std::string, const PatternDef*> patterns;
    // Pointers into `played`, which lives until this function returns. Where two patterns share a
    // name, the later one wins.
    for (const PatternDef& p : played.patterns) patterns[p.name] = &p;
    for (const TrackDef& track : played.tracks) {
        // The flat lane number: channel 2, lane 1 gives 9, the same numbering that setLaneMuted
        // splits back into lanes[2][1].
        const int lane = track.channel * 4 + track.lane;
        for (const PatternRef& ref : track.patterns) {
            const auto found = patterns.find(ref.name);
            // A reference to a pattern the source does not define loads nothing and is passed
            // over.
            if (found == patterns.end()) continue;
            for (const StepLine& line : found->second->lines) {
                for (const EventDef& e : line.events) {
                    if (e.kind != EventKind::LoadPreset || e.instrument.empty()) continue;
                    std::vector<int>& lanes = song.instrumentLanes[e.instrument];
                    // This only avoids pushing the same lane twice in a row; repeats that are
                    // further apart are removed below.
                    if (lanes.empty() || lanes.back() != lane) lanes.push_back(lane);
                }
            }
        }
    }
    // Sorts each list and removes its repeats through a set: [5, 1, 5] becomes [1, 5].
    for (auto& [name, lanes] : song.instrumentLanes) {
        std::set<int> unique(lanes.begin(), lanes.end());
        lanes.assign(unique.begin(), unique.end());
    }
}

void printDiagnostics(const Diagnostics& diags) {
    for (const Diagnostic& d : diags.list) std::fprintf(stderr, "%s\n", formatDiagnostic(d).c_str());
}

// The image of compiled `tables`, read back as the player reads it, with the
// facts of its source. False after printing why the reader refuses it.
bool takeCompiled(const SongTables& tables, const std::string& name, SongSource source, PlayableSong& song) {
    // The image is read back with the same reader a loaded image file meets, so a compile that
    // this reader would refuse fails here rather than at play time.
    song.image = writeSongImage(tables.view());
    std::vector<std::string> refusals;
    if (!readSongImage(song.image.data(), song.image.size(), name, song.view, refusals)) {
        for (const std::string& r : refusals) std::fprintf(stderr, "%s\n", r.c_str());
        return false;
    }
    // Source facts are gathered only once the image has been accepted.
    readSourceFacts(std::move(source), song);
    return true;
}

bool compileSource(const char* command, const std::string& path, PlayableSong& song, const InstrumentProbe& probe,
                   std::string* firstError) {
    SourceLoader files = fileLoader();
    // Each file the parser asks for is recorded before it is read, so a file that fails to load is
    // still listed. The list becomes `inputs`, the files no command may write over.
    SourceLoader recording = [&](const std::string& file, std::string& text) {
        song.sourceFiles.push_back(file);
        return files(file, text);
    };
    SongSource source;
    Diagnostics diags;
    SongTables tables;
    // The compile runs only after a successful parse. Diagnostics from both steps collect in
    // `diags`.
    const bool compiled = parseSong(path, recording, source, diags) && compileSong(source, tables, diags, &probe);
    // Printed on success too, so warnings still reach the user.
    printDiagnostics(diags);
    if (!compiled) {
        for (const Diagnostic& d : diags.list) {
            // Only the first error is kept, and only when the caller's string arrives empty.
            if (firstError != nullptr && d.isError && firstError->empty()) *firstError = terminalText(d.message);
        }
        std::fprintf(stderr, "songtool %s: %s has %d error(s)\n", command, terminalText(path).c_str(),
                     diags.errorCount);
        return false;
    }
    return takeCompiled(tables, path, std::move(source), song);
}

// An image keeps no names; its decompiled source gives the ones a user sees
// with `songtool decompile`.
void nameImage(PlayableSong& song) {
    const std::string text = decompileSong(song.view);
    SourceLoader memory = [&](const std::string&, std::string& out) {
        out = text;
        return true;
    };
    SongSource source;
    Diagnostics diags;
    if (parseSong("decompiled.txt", memory, source, diags)) readSourceFacts(std::move(source), song);
}

// An image file may hold an instrument that plays noise at full scale, which
// a compile would have refused unless its source allowed clipping (an image
// does not keep that). Before it reaches the speakers, its instruments are
// measured as compile measures them; false after printing the errors and the
// way to hear it anyway: its source, which says `allow clipping` where it is needed.
bool safeToPlay(const char* command, const PlayableSong& song) {
    Diagnostics diags;
    SongTables tables;
    const InstrumentProbe probe = probeInstruments;
    if (compileSong(song.source, tables, diags, &probe)) return true;
    // Only errors are printed here; warnings from this compile are left out.
    for (const Diagnostic& d : diags.list)
        if (d.isError) std::fprintf(stderr, "%s\n", formatDiagnostic(d).c_str());
    const std::string name = terminalText(song.name);
    std::fprintf(stderr,
                 "songtool %s: %s is not played: it would play noise at full scale (decompiled.txt is its source, "
                 "as `songtool decompile` writes it). To hear it anyway, write that source, which allows the "
                 "clipping: songtool decompile %s > song.txt, and give song.txt to songtool %s in its place\n",
                 command, name.c_str(), name.c_str(), command);
    return false;
}

// A title the song gives itself goes before the name of its file.
void useSongTitle(PlayableSong& song) {
    // An empty title leaves in place the title that the caller set from the file.
    const std::string title = songTitle(song.view);
    if (!title.empty()) song.title = title;
}

// Accepts a non-negative, finite number that fills the whole text: "12.5" passes. " 12" fails
// because strtod would skip the space, "12x" fails because `end` stops early, and "-1" and "inf"
// fail the value tests. An out-of-range value fails on errno.
bool parseWhole(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value) && value >= 0 && !std::isspace(text[0]);
}

bool parseCount(const std::string& text, uint64_t& value) {
    // Digits only and at most 12 of them, so the value stays below 10^12 and strtoull cannot
    // overflow. An empty text, a sign or a space is refused.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

std::unique_ptr<PlayableSong> compilePlayableSong(const char* command, const std::string& name,
                                                  const SongSource& source) {
    // The name is used as the title as well; this song is not given a title of its own here.
    auto song = std::make_unique<PlayableSong>();
    song->name = name;
    song->title = name;
    Diagnostics diags;
    SongTables tables;
    const InstrumentProbe probe = probeInstruments;
    const bool compiled = compileSong(source, tables, diags, &probe);
    printDiagnostics(diags);
    if (!compiled) {
        std::fprintf(stderr, "songtool %s: %s does not compile\n", command, name.c_str());
        return nullptr;
    }
    // `source` is copied here, because takeCompiled takes its source by value and this function
    // only has a const reference.
    if (!takeCompiled(tables, name, source, *song)) return nullptr;
    return song;
}

bool isSourceFile(const std::string& path) {
    // Case-sensitive, and ".txt" alone is not a source: "song.TXT" is read as an image.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

std::unique_ptr<PlayableSong> loadPlayableSong(const char* command, const char* path, const InstrumentProbe& probe,
                                               std::string* firstError) {
    auto song = std::make_unique<PlayableSong>();
    // A null path is the built-in song, which never counts as a source.
    if (path != nullptr && isSourceFile(path)) {
        song->name = path;
        song->title = fileStem(path);
        if (!compileSource(command, path, *song, probe, firstError)) return nullptr;
        // For a source, the inputs are every file the parser read, includes among them.
        song->inputs = song->sourceFiles;
        useSongTitle(*song);
        return song;
    }
    LoadedSong loaded;
    if (!loadSong(command, path, loaded)) return nullptr;
    song->name = loaded.name;
    song->title = path == nullptr ? "built-in song" : fileStem(path);
    song->image = std::move(loaded.bytes);
    if (path != nullptr) song->inputs = {path};
    // The built-in song keeps the view loadSong made. An image file is read again from the bytes
    // now held in `song->image`.
    if (path == nullptr) {
        song->view = loaded.view;
    } else {
        std::vector<std::string> refusals;
        if (!readSongImage(song->image.data(), song->image.size(), path, song->view, refusals)) return nullptr;
    }
    nameImage(*song);
    useSongTitle(*song);
    // The page web writes is a player too: its listener presses Play.
    const bool toSpeakers = std::strcmp(command, "play") == 0 || std::strcmp(command, "audition") == 0 ||
                            std::strcmp(command, "web") == 0;
    // The built-in song is never probed, and neither is an image given to a command that does not
    // send it to the speakers.
    if (path != nullptr && toSpeakers && !safeToPlay(command, *song)) return nullptr;
    return song;
}

bool parseTimePoint(const std::string& text, const MusicalTime& clock, uint64_t& frame, std::string& error) {
    // Set before any test, so each `false` return below carries this message, except where the
    // beat check replaces it.
    error = "'" + text + "' is not a time: write seconds (12.5s), a bar (bar 33), bar and beat (33:3) or ticks (1200)";
    if (text.empty()) return false;
    double seconds = 0;
    uint64_t a = 0, b = 0;
    // Tried first: "12.5s" becomes 12.5 × kSampleRate, rounded to the nearest frame. A text ending
    // in 's' that is not a number falls through to the forms below.
    if (text.back() == 's' && parseWhole(text.substr(0, text.size() - 1), seconds)) {
        // More than a billion seconds is refused with the general message.
        if (seconds > 1e9) return false;
        frame = static_cast<uint64_t>(std::llround(seconds * kSampleRate));
        return true;
    }
    // "bar 33" and "bar33" both parse: spaces after "bar" are skipped but not required. "bar 0" is
    // refused because bars count from 1.
    if (text.compare(0, 3, "bar") == 0) {
        const size_t digits = text.find_first_not_of(' ', 3);
        if (digits == std::string::npos || !parseCount(text.substr(digits), a) || a == 0) return false;
        // The tick where beat 1 of bar `a` begins.
        frame = static_cast<uint64_t>(clock.ticksAt(static_cast<int64_t>(a), 1)) * kTickFrames;
        return true;
    }
    if (const size_t colon = text.find(':'); colon != std::string::npos) {
        // Both parts must be plain counts of at least 1, so "0:2" and "33:2.5" are refused.
        if (!parseCount(text.substr(0, colon), a) || !parseCount(text.substr(colon + 1), b) || a == 0 || b == 0) {
            return false;
        }
        // A beat past the meter gets its own message: "33:5" in 4/4 says that a bar has 4 beats.
        if (b > static_cast<uint64_t>(clock.beatsPerBar)) {
            error = "'" + text + "': a bar has " + std::to_string(clock.beatsPerBar) + " beats";
            return false;
        }
        frame = static_cast<uint64_t>(clock.ticksAt(static_cast<int64_t>(a), static_cast<double>(b))) * kTickFrames;
        return true;
    }
    // "1200t" and "1200" both mean 1200 ticks; a lone "t" leaves nothing to count and is refused.
    const std::string ticks = text.back() == 't' ? text.substr(0, text.size() - 1) : text;
    if (!parseCount(ticks, a)) return false;
    frame = a * kTickFrames;
    return true;
}

std::string barsAndBeats(uint64_t frame, const MusicalTime& clock) {
    // Frame to tick, rounded down, then tick to step through the clock. With four steps a beat and
    // sixteen a bar, step 37 gives bar 37/16+1 = 3 and beat (37%16)/4+1 = 2, so "3:2".
    const int64_t step = clock.stepAt(static_cast<int64_t>(frame / kTickFrames));
    const int64_t bar = step / clock.stepsPerBar() + 1;
    const int64_t beat = step % clock.stepsPerBar() / clock.stepsPerBeat + 1;
    return std::to_string(bar) + ":" + std::to_string(beat);
}

uint64_t moveByBars(uint64_t frame, int64_t bars, const MusicalTime& clock) {
    // Works in steps, then keeps the frame's distance from the start of its step. From step 20, +1
    // bar lands on step 36 at the same offset, while -2 bars would be step -12 and so returns
    // frame 0.
    const int64_t step = clock.stepAt(static_cast<int64_t>(frame / kTickFrames));
    const int64_t target = step + bars * clock.stepsPerBar();
    if (target < 0) return 0;
    const uint64_t intoStep = frame - static_cast<uint64_t>(clock.ticksAtStep(step)) * kTickFrames;
    return static_cast<uint64_t>(clock.ticksAtStep(target)) * kTickFrames + intoStep;
}

uint64_t barStart(uint64_t frame, const MusicalTime& clock) {
    const int64_t step = clock.stepAt(static_cast<int64_t>(frame / kTickFrames));
    // Rounds the step down to a multiple of a bar's steps: step 37 with sixteen a bar gives the
    // first frame of step 32.
    return static_cast<uint64_t>(clock.ticksAtStep(step - step % clock.stepsPerBar())) * kTickFrames;
}

bool parseLoopRange(const std::string& from, const std::string& to, const PlayableSong& song, uint64_t songFrames,
                    uint64_t& start, uint64_t& end, std::string& error) {
    // A section by its name: its start, or its end for the loop's end; the
    // end is the first time that section ends after the loop's start.
    const auto section = [&](const std::string& name, bool ending, uint64_t after, uint64_t& frame) {
        for (const SectionStart& s : song.sections) {
            // The section's frames run from `first` up to `last`, which is not included.
            const uint64_t first = static_cast<uint64_t>(s.tick) * kTickFrames;
            const uint64_t last = static_cast<uint64_t>(s.tick + s.ticks) * kTickFrames;
            // Sections are searched in playing order. For a start, the first section of that name
            // wins. For an end, a section of that name that ends at or before the loop's start is
            // skipped.
            if (s.name != name || (ending && last <= after)) continue;
            frame = ending ? last : first;
            return true;
        }
        return false;
    };
    // A section name is tried before a time, so a section named "33:3" means that section. When
    // neither matches, `error` holds parseTimePoint's message.
    if (!section(from, false, 0, start) && !parseTimePoint(from, song.clock, start, error)) return false;
    if (!section(to, true, start, end) && !parseTimePoint(to, song.clock, end, error)) return false;
    // Only the end is clipped to the song's length. A start at or past the song's end then leaves
    // an empty range, which the next line refuses.
    end = std::min(end, songFrames);
    if (end > start) return true;
    error = "the loop from " + from + " to " + to + " holds nothing: its end must come after its start, within the song";
    return false;
}

std::string sectionAt(uint64_t frame, const PlayableSong& song) {
    const int64_t tick = static_cast<int64_t>(frame / kTickFrames);
    for (const SectionStart& section : song.sections) {
        // The first section in list order whose ticks hold the frame's tick.
        if (tick >= section.tick && tick < section.tick + section.ticks) return section.name;
    }
    return "";
}

SendMutes noMutes() {
    SendMutes mutes;
    // Zeroes the whole struct, padding included, so mutes built from it also compare and hash
    // alike byte for byte.
    std::memset(&mutes, 0, sizeof mutes);
    return mutes;
}

void setLaneMuted(SendMutes& mutes, int lane, bool muted) {
    // Flat lane 9 is lanes[2][1]. A muted lane is -1, an unmuted one is 0, and laneMuted reads any
    // nonzero value as muted. No range check is made: callers pass 0 to 23.
    mutes.lanes[lane / 4][lane % 4] = muted ? -1 : 0;
}

bool laneMuted(const SendMutes& mutes, int lane) { return mutes.lanes[lane / 4][lane % 4] != 0; }

namespace {

bool addOne(const std::string& name, const PlayableSong& song, SendMutes& mutes, std::string& error) {
    // Names are tried in order: the vocoder buses, then an instrument, then a channel number, then
    // channel and lane. An instrument named "3" therefore takes precedence over channel 3.
    if (name == "vocoder-a" || name == "vocoder-b") {
        // Bus 0 is vocoder-a and bus 1 is vocoder-b; every bit set means muted.
        mutes.buses[name == "vocoder-a" ? 0 : 1] = 0xFFFFFFFFu;
        return true;
    }
    const auto instrument = song.instrumentLanes.find(name);
    if (instrument != song.instrumentLanes.end()) {
        for (int lane : instrument->second) setLaneMuted(mutes, lane, true);
        return true;
    }
    uint64_t channel = 0, lane = 0;
    // "2.1" and "2:1" are both channel 2, lane 1. In "1.2.3", everything after the first separator
    // must be a count, so that name is refused.
    const size_t dot = name.find_first_of(".:");
    // Six channels of four lanes, the 24 lanes that soloMutes walks through.
    if (dot == std::string::npos && parseCount(name, channel) && channel < 6) {
        for (int k = 0; k < 4; ++k) setLaneMuted(mutes, static_cast<int>(channel * 4 + k), true);
        return true;
    }
    if (dot != std::string::npos && parseCount(name.substr(0, dot), channel) &&
        parseCount(name.substr(dot + 1), lane) && channel < 6 && lane < 4) {
        setLaneMuted(mutes, static_cast<int>(channel * 4 + lane), true);
        return true;
    }
    // Instrument names are listed in the map's sorted order.
    error = "'" + terminalText(name) + "' names no lane: write CHANNEL.LANE (0.0 to 5.3), a channel (0 to 5), vocoder-a, "
            "vocoder-b or an instrument";
    if (!song.instrumentLanes.empty()) {
        error += " (";
        const char* separator = "";
        for (const auto& [known, lanes] : song.instrumentLanes) {
            error += separator + terminalText(known);
            separator = ", ";
        }
        error += ")";
    }
    return false;
}

}  // namespace

// Each comma-separated item goes to addOne. An empty item, as in "0,,1" or a trailing comma,
// matches no name and is refused. Lanes added before a bad item stay in `mutes`.
bool addLanes(const std::string& list, const PlayableSong& song, SendMutes& mutes, std::string& error) {
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!addOne(name, song, mutes, error)) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Marked only after the whole list has been accepted.
    mutes.anyMuted = 0xFFFFFFFFu;
    return true;
}

SendMutes soloMutes(const SendMutes& solo) {
    SendMutes mutes = noMutes();
    // Inverts the solo set: soloing "1.0" leaves lane 4 sounding and mutes the other 23 lanes and
    // both vocoder buses. A soloed bus holds all bits, so its inverse is 0.
    for (int lane = 0; lane < 24; ++lane) setLaneMuted(mutes, lane, !laneMuted(solo, lane));
    for (int bus = 0; bus < 2; ++bus) mutes.buses[bus] = ~solo.buses[bus];
    mutes.anyMuted = 0xFFFFFFFFu;
    return mutes;
}

std::vector<Option> listenOptions(ListenOptions& options) {
    // --solo and --mute fill vectors, and addLanes splits each of their entries on commas.
    return {textOption("--from", options.from), textOption("--to", options.to), listOption("--solo", options.solo),
            listOption("--mute", options.mute)};
}

bool resolveListenOptions(const char* command, const ListenOptions& options, const PlayableSong& song,
                          uint64_t songFrames, uint64_t& from, uint64_t& end, SendMutes& mutes) {
    std::string error;
    from = 0;
    // With neither --from nor --to, the whole render is the range.
    end = songFrames;
    uint64_t to = 0;
    if (options.from != nullptr && !parseTimePoint(options.from, song.clock, from, error)) {
        std::fprintf(stderr, "songtool %s: --from %s\n", command, error.c_str());
        return false;
    }
    if (options.to != nullptr) {
        if (!parseTimePoint(options.to, song.clock, to, error)) {
            std::fprintf(stderr, "songtool %s: --to %s\n", command, error.c_str());
            return false;
        }
        // A --to past the song's end is clipped to `songFrames`.
        end = std::min(end, to);
    }
    SendMutes solo = noMutes();
    // All solo lists are gathered into one set and inverted once, so "--solo 0 --solo 1" leaves
    // both channels sounding.
    for (const std::string& list : options.solo) {
        if (!addLanes(list, song, solo, error)) {
            std::fprintf(stderr, "songtool %s: --solo %s\n", command, error.c_str());
            return false;
        }
    }
    // Mutes are applied after the solo, so a lane that is both soloed and muted stays silent.
    mutes = options.solo.empty() ? noMutes() : soloMutes(solo);
    for (const std::string& list : options.mute) {
        if (!addLanes(list, song, mutes, error)) {
            std::fprintf(stderr, "songtool %s: --mute %s\n", command, error.c_str());
            return false;
        }
    }
    return true;
}
