/*
 * Exposes the song image linked into the program, both as raw bytes and as a SongView built once,
 * on first use.
 */
#include "song/song_image.h"

extern const uint8_t kEmbeddedSongImage[];
extern const size_t kEmbeddedSongImageSize;

const uint8_t* embeddedSongBytes() { return kEmbeddedSongImage; }
size_t embeddedSongSize() { return kEmbeddedSongImageSize; }

const SongView& embeddedSong() {
    static const SongView view = viewTrustedImage(kEmbeddedSongImage, kEmbeddedSongImageSize);
    return view;
}
