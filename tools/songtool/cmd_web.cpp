// songtool web: a folder with a page that plays a song in a browser, exact
// to the bit, with its picture, for any static web host.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "commands.h"
#include "files/output_file.h"
#include "options.h"
#include "playable_song.h"
#include "sequencer/song_figures.h"
#include "song/shown_text.h"
#include "song/song_image.h"
#include "web_page.h"

namespace {

const char kUsage[] =
    "usage: songtool web [SONG.txt|SONG.sgim] -o DIR [--title TEXT]\n"
    "\n"
    "Writes DIR/index.html, a page that plays the song (default: the built-in\n"
    "one; a .txt file is compiled first) in a browser: the same frames as\n"
    "songtool render, the picture as songtool screen draws it for the page's\n"
    "size, play/pause and a seek bar in bars and beats. The page carries\n"
    "everything it needs: put DIR on any static web host, or open the file.\n"
    "docs/web.md tells more.\n"
    "\n"
    "  -o DIR        the folder to write into (made when missing)\n"
    "  --title TEXT  the title the page shows (default: the song's)\n"
    "  --help        this text\n";

// The frames of the song, where each beat begins and the named sections.
WebPageFacts factsOf(const PlayableSong& song, const SongFigures& figures) {
    // Title and frame count come straight from the song and its figures. Beats and sections are
    // converted from ticks into frames with kNoteTick.
    WebPageFacts facts;
    facts.title = song.title;
    facts.frames = figures.frames;
    facts.beatsPerBar = song.clock.beatsPerBar;
    // Beat b starts at ticksAtStep(b * stepsPerBeat) * kNoteTick. Beat 0 is always kept, and the
    // loop stops at the first later beat at or past the last frame. For example, with 1000 frames
    // and beats at 0, 400, 800 and 1200, the list is 0, 400, 800.
    for (int64_t beat = 0;; ++beat) {
        const uint64_t frame = static_cast<uint64_t>(song.clock.ticksAtStep(beat * song.clock.stepsPerBeat)) * kNoteTick;
        if (beat > 0 && frame >= facts.frames) break;
        facts.beats.push_back(frame);
    }
    // Each section runs from its start tick to start plus length, both scaled to frames.
    for (const SectionStart& s : song.sections) {
        facts.sections.push_back({s.name, static_cast<uint64_t>(s.tick) * kNoteTick,
                                  static_cast<uint64_t>(s.tick + s.ticks) * kNoteTick});
    }
    return facts;
}

}  // namespace

// The steps are: parse, check the folder and the page engine, load the song, follow it to its end,
// build the page facts, make the folder, then write index.html.
int runWeb(int argc, char** argv) {
    const char* songPath = nullptr;
    const char* dir = nullptr;
    const char* title = nullptr;
    const int status = parseCommandLine("web", kUsage, argc, argv, {textOption("-o", dir), textOption("--title", title)},
                                        oneOperand("web", kUsage, "song", songPath));
    if (status >= 0) return status;
    // An empty folder name counts as none given.
    if (dir == nullptr || *dir == '\0') {
        std::fprintf(stderr, "songtool web: no folder given (-o DIR)\n%s", kUsage);
        return 2;
    }
    if (!haveWebPage()) {
        std::fprintf(stderr, "songtool web: this songtool was built without emscripten, so it has no page engine; "
                             "install emscripten and build again\n");
        return 1;
    }
    const std::unique_ptr<PlayableSong> song = loadPlayableSong("web", songPath);
    if (!song) return 2;
    // Follows the song for at most kFollowedSamples. A song that has not ended by then is refused
    // with exit status 2.
    const SongFigures figures = songFigures(song->view, kFollowedSamples);
    if (!figures.complete) {
        std::fprintf(stderr, "songtool web: the song plays longer than %.0f s, the furthest songtool follows it\n",
                     static_cast<double>(kFollowedSamples) / kSampleRate);
        return 2;
    }
    WebPageFacts facts = factsOf(*song, figures);
    if (title != nullptr) facts.title = title;

    std::error_code error;
    // An existing path that is not a folder is refused here, before create_directories could try
    // to use it.
    if (std::filesystem::exists(dir, error) && !std::filesystem::is_directory(dir, error)) {
        std::fprintf(stderr, "songtool web: cannot write into %s: it is not a folder (-o names the folder that "
                             "receives index.html)\n", terminalText(dir).c_str());
        return 1;
    }
    // Makes every missing folder on the path. The error code is checked instead of catching an
    // exception.
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "songtool web: cannot make %s: %s\n", terminalText(dir).c_str(), error.message().c_str());
        return 1;
    }
    const std::string path = (std::filesystem::path(dir) / "index.html").string();
    // The image as the view holds it: the built-in song keeps no copy of its own.
    const std::string page = webPage(writeSongImage(song->view), facts);
    OutputFile out("songtool web");
    if (!out.open(path, song->inputs) || !out.write(page) || !out.commit()) return 1;
    // The size is rounded up to whole KiB: 1 byte shows as 1 and 1025 bytes as 2.
    std::fprintf(stderr, "songtool web: wrote %s (%zu KiB, %.2f s of song)\n", terminalText(path).c_str(),
                 (page.size() + 1023) / 1024, figures.seconds);
    return 0;
}
