#pragma once
// A song to render or play, from source text, an image or the built-in one,
// with what the source tells about it: the names of its instruments and the
// lanes that play them, its step and meter, its sections, and the files it
// was read from.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/encode/arrangement.h"
#include "compiler/song_source.h"
#include "instrument_probe.h"
#include "options.h"
#include "song/song_view.h"
#include "synth/send_slots.h"

struct PlayableSong {
    std::string name;   // the file name, or "built-in"
    std::string title;  // the song's own title, else the file's stem, or "built-in song"
    std::vector<uint8_t> image;
    SongView view;
    // Bars and beats as the source counts them: its step cycle and meter (a
    // step of 4 ticks, four steps a beat, four beats a bar unless it says otherwise).
    MusicalTime clock;
    // The sections in playing order, where the source arranges named ones.
    std::vector<SectionStart> sections;
    // Each instrument name with the note lanes (channel × 4 + lane) whose
    // patterns load it.
    std::map<std::string, std::vector<int>> instrumentLanes;
    // The song as source: as written, or as an image decompiles.
    SongSource source;
    // The source file and every file it includes; empty for an image.
    std::vector<std::string> sourceFiles;
    // Every file the song was read from (the source files, or the image),
    // none of which a command may write over.
    std::vector<std::string> inputs;
};

// True for a file to compile rather than read as an image (ends in .txt).
bool isSourceFile(const std::string& path);

// Loads `path` (null: the built-in song). Compiler diagnostics and refusals
// are printed to standard error, one a line, prefixed "songtool COMMAND:"
// where they are songtool's own. Null on failure, with the message of the
// first error of a source (no file or line, escaped) in `firstError` when
// given, for a status line that says why. A source's instruments are
// measured with `probe`.
std::unique_ptr<PlayableSong> loadPlayableSong(const char* command, const char* path,
                                               const InstrumentProbe& probe = probeInstruments,
                                               std::string* firstError = nullptr);

// Compiles a song built in memory (songtool's own, such as an audition).
// Null, after printing the compiler's messages, when it does not compile.
std::unique_ptr<PlayableSong> compilePlayableSong(const char* command, const std::string& name,
                                                  const SongSource& source);

// A point in the song as the user writes it: "12.5s" (seconds), "bar 33"
// (the start of a bar), "33:3" (bar and beat), "1200" or "1200t" (note ticks).
// Returns false with the reason in `error`.
bool parseTimePoint(const std::string& text, const MusicalTime& clock, uint64_t& frame, std::string& error);

// "33:3" for the bar and beat in which the frame lies.
std::string barsAndBeats(uint64_t frame, const MusicalTime& clock);

// The frame `bars` bars later (earlier when negative) than `frame`, at the
// same place in its step; the song's start at the earliest.
uint64_t moveByBars(uint64_t frame, int64_t bars, const MusicalTime& clock);

// The first frame of the bar in which `frame` lies.
uint64_t barStart(uint64_t frame, const MusicalTime& clock);

// The frames [start, end) a loop from `from` to `to` plays: each a time as
// parseTimePoint reads it, or a section's name (the loop starts where the
// section starts and ends where it ends). False with the reason in `error`.
bool parseLoopRange(const std::string& from, const std::string& to, const PlayableSong& song, uint64_t songFrames,
                    uint64_t& start, uint64_t& end, std::string& error);

// The name of the section playing at `frame`; empty where none is.
std::string sectionAt(uint64_t frame, const PlayableSong& song);

// Adds the sources a comma-separated list names to `mutes`: "0.2" or "0:2"
// (channel and lane), "3" (every lane of a channel), an instrument name (the
// lanes whose patterns load it), "vocoder-a", "vocoder-b". False with the
// reason in `error` for a name the song does not know.
bool addLanes(const std::string& list, const PlayableSong& song, SendMutes& mutes, std::string& error);

// The mutes that leave only `solo` sounding.
SendMutes soloMutes(const SendMutes& solo);

// Mutes that silence nothing.
SendMutes noMutes();
void setLaneMuted(SendMutes& mutes, int lane, bool muted);
bool laneMuted(const SendMutes& mutes, int lane);

// What part of a song to hear, and which sources, as the user gave them.
struct ListenOptions {
    const char* from = nullptr;
    const char* to = nullptr;
    std::vector<std::string> solo, mute;
};

// --from, --to, --solo and --mute, for a command's option table.
std::vector<Option> listenOptions(ListenOptions& options);

// The frames [from, end) and the mutes the options ask of `song`, whose
// render holds `songFrames` frames. False after printing why, prefixed
// "songtool COMMAND:".
bool resolveListenOptions(const char* command, const ListenOptions& options, const PlayableSong& song,
                          uint64_t songFrames, uint64_t& from, uint64_t& end, SendMutes& mutes);
