// songtool export: a song to a file for other tools, the format chosen by the
// file's extension: the song image (.sgim) or a Standard MIDI File (.mid).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "midi_export.h"
#include "options.h"
#include "output_name.h"
#include "playable_song.h"
#include "song/song_image.h"

namespace {

const char kUsage[] =
    "usage: songtool export [SONG.txt|SONG.sgim] -o FILE.sgim|FILE.mid\n"
    "\n"
    "Writes a song (default: the built-in one; a .txt file is compiled first)\n"
    "in the format the extension names:\n"
    "  .sgim          the song image, byte for byte as the player embeds it\n"
    "  .mid, .midi    a Standard MIDI File, type 1: a track for each lane that\n"
    "                 plays, named after its instruments; each note on the MIDI\n"
    "                 channel of its instrument (instrument n on channel n + 1,\n"
    "                 after a program change n), as the LV2 instrument and\n"
    "                 songtool import --song SONG play them (docs/plugin.md); the\n"
    "                 tempo and meter of the source; a MIDI tick is one note tick\n"
    "                 (1,378 samples), so every note keeps its time exactly\n"
    "An existing file is replaced only once the new one is complete.\n"
    "\n"
    "  -o FILE   where to write\n"
    "  --help    print this help\n";

// A suffix test that ignores case on the text's side only: each character of the text's tail is
// lowered before comparing, so `end` must be lowercase. "Song.MID" ends with ".mid".
bool endsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    // A text shorter than the suffix cannot end with it, and this check keeps text.size() - n + i
    // from wrapping below zero.
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != end[i]) return false;
    return true;
}

// The instruments each lane loads, joined: the name of its MIDI track.
std::vector<std::string> laneNames(const PlayableSong& song) {
    // One name per note track, indexed by lane; lanes outside 0 to kNoteTrackCount - 1 are skipped
    // below.
    std::vector<std::string> names(kNoteTrackCount);
    for (const auto& [name, lanes] : song.instrumentLanes)
        for (int lane : lanes)
            if (lane >= 0 && lane < static_cast<int>(names.size()))
                names[lane] += (names[lane].empty() ? "" : "/") + name;
    return names;
}

// `inputs`: every file the song was read from (a source and its includes), none of which it may replace.
bool writeFile(const char* path, const std::vector<std::string>& inputs, const uint8_t* bytes, size_t size) {
    OutputFile out("songtool export");
    // Each step runs only if the one before succeeded, and commit is what puts the file in place.
    return out.open(path, inputs) && out.write(bytes, size) && out.commit();
}

}  // namespace

// Exit 2 for bad arguments or a song that cannot be loaded, 1 when the file cannot be written, 0
// after writing.
int runExport(int argc, char** argv) {
    const char* songPath = nullptr;
    const char* output = nullptr;
    const std::vector<Option> options{textOption("-o", output)};
    if (const int status = parseCommandLine("export", kUsage, argc, argv, options,
                                            oneOperand("export", kUsage, "song", songPath));
        status >= 0)
        return status;
    // An -o given with an empty value counts as missing.
    if (output == nullptr || *output == '\0') {
        std::fprintf(stderr, "songtool export: missing -o FILE.sgim or -o FILE.mid\n%s", kUsage);
        return 2;
    }
    const std::string path = output;
    // Any other extension, none included, is taken to mean an image and must pass outputNameFits;
    // .mid and .midi skip that check.
    const bool midi = endsWith(path, ".mid") || endsWith(path, ".midi");
    if (!midi && !outputNameFits("export", output, OutputKind::Image)) return 2;
    std::unique_ptr<PlayableSong> song = loadPlayableSong("export", songPath);
    if (!song) return 2;
    if (!midi) {
        // An empty image stands for the embedded song: its bytes and size come from
        // embeddedSongBytes and embeddedSongSize instead.
        const uint8_t* bytes = song->image.empty() ? embeddedSongBytes() : song->image.data();
        const size_t size = song->image.empty() ? embeddedSongSize() : song->image.size();
        if (!writeFile(output, song->inputs, bytes, size)) return 1;
        std::fprintf(stderr, "songtool export: wrote %s (%zu bytes)\n", output, size);
        return 0;
    }
    // The clock and title supply the tempo, meter and name of the MIDI file, and laneNames names
    // each track.
    const MidiExport file = exportMidi(song->view, song->clock, song->title, laneNames(*song));
    // These counts only warn; the file is still written with the notes that fit.
    if (file.unplayable > 0)
        std::fprintf(stderr, "songtool export: warning: %u note(s) left out: MIDI holds keys 0 to 127 and velocities 1 to 127\n",
                     file.unplayable);
    if (file.loudened > 0)
        std::fprintf(stderr, "songtool export: warning: %u note(s) above velocity 127 written at 127\n", file.loudened);
    if (file.withoutInstrument > 0)
        std::fprintf(stderr,
                     "songtool export: warning: %u note(s) of lanes that had loaded no instrument are on channel 16 "
                     "without a program change: songtool import --song leaves them out\n",
                     file.withoutInstrument);
    if (!writeFile(output, song->inputs, file.bytes.data(), file.bytes.size())) return 1;
    std::fprintf(stderr, "songtool export: wrote %s: %u notes (%zu bytes)\n", output, file.notes, file.bytes.size());
    return 0;
}
