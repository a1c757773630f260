/*
 * Builds a LiveSong from one of three sources: the embedded song, an image held in memory, or a
 * file that is either read as an image or, for .txt, compiled into one first. Each source ends in
 * started(), which gives the song its own engine started on its view and works out its presets. A
 * failure returns null and leaves a message in the caller's error string. A file's path is set on
 * the song only once its image has been accepted.
 */
#include "plugin/live_song.h"

#include "compiler/compile_file.h"
#include "files/bounded_read.h"
#include "song/song_image.h"
#include "song/voice_map.h"

namespace {

// Expects song->view to be filled already, since both the engine and the presets are made from it.
std::unique_ptr<LiveSong> started(std::unique_ptr<LiveSong> song) {
    song->engine = std::make_unique<Engine>();
    startEngine(*song->engine, song->view);
    song->presets = songPresets(song->view);
    return song;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    // The size test comes first so that the compare's start index cannot wrap: for "a.txt", 5 >= 4
    // and the compare starts at index 1.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::unique_ptr<LiveSong> builtInLiveSong() {
    auto song = std::make_unique<LiveSong>();
    song->view = embeddedSong();
    return started(std::move(song));
}

std::unique_ptr<LiveSong> liveSongFromImage(std::vector<uint8_t> image, const std::string& name, std::string& error) {
    auto song = std::make_unique<LiveSong>();
    song->image = std::move(image);
    std::vector<std::string> faults;
    if (!readSongImage(song->image.data(), song->image.size(), name, song->view, faults)) {
        error.clear();
        // Joins the reader's faults with "; ", so {"x", "y"} becomes "x; y".
        for (const std::string& f : faults) error += (error.empty() ? "" : "; ") + f;
        return nullptr;
    }
    return started(std::move(song));
}

std::unique_ptr<LiveSong> liveSongFromFile(const std::string& path, std::string& error) {
    std::vector<uint8_t> image;
    if (endsWith(path, ".txt")) {
        SongTables tables;
        Diagnostics diags;
        if (!compileSongFile(path, fileLoader(), tables, image, diags)) {
            error = path + " does not compile";
            // The first diagnostic flagged as an error replaces the generic message, which stays
            // only when none is flagged.
            for (const Diagnostic& d : diags.list)
                if (d.isError) {
                    error = formatDiagnostic(d);
                    break;
                }
            return nullptr;
        }
    } else if (path.empty() || path == "-") {
        error = "no song file named";
        return nullptr;
    } else if (!readBounded(path, kMaxInputBytes, image, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    std::unique_ptr<LiveSong> song = liveSongFromImage(std::move(image), path, error);
    if (song) song->path = path;
    return song;
}
