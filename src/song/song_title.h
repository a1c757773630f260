#pragma once
// A song's title travels in the message section, in the whole bytes after
// the byte that holds the message's end code. The player's picture stops
// reading at the end code, so an image with a title plays and draws exactly
// as the same image without one, and an image without a title has no such
// bytes: its message section is what it always was. The format has always
// let bytes follow the end code; those that are no title are left unread.
#include <cstdint>
#include <string>

#include "song/song_view.h"

// A title is at most this many bytes of UTF-8.
constexpr size_t kMaxTitleBytes = 200;

// Empty when `title` may stand as a title (UTF-8, no control character, at
// most kMaxTitleBytes); otherwise why not.
std::string titleProblem(const std::string& title);

// Where the title starts inside the message section: the first byte after the
// end code, or the section's size when the end code is missing.
size_t titleOffset(const ByteSpan& message);

// The song's title, or empty when it has none (or the bytes after the
// message are no title that may be shown).
std::string songTitle(const SongView& song);
