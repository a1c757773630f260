/*
 * Checks whether a string may stand as a song title and finds the title in the message section.
 * titleOffset walks the section's codes to the end code, songTitle takes every byte after it, and
 * titleProblem decides whether those bytes are shown or dropped as empty.
 */
#include "song/song_title.h"

#include "song/bounded_bits.h"

namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that
// cannot start one.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    // Continuation bytes 0x80 to 0xBF, and the lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF, land here.
    return 0;
}

}  // namespace

std::string titleProblem(const std::string& title) {
    if (title.size() > kMaxTitleBytes)
        return "the title has " + std::to_string(title.size()) + " bytes, at most " +
               std::to_string(kMaxTitleBytes) + " fit";
    for (size_t i = 0; i < title.size();) {
        const unsigned char lead = static_cast<unsigned char>(title[i]);
        if (lead < 0x20 || lead == 0x7F) return "the title holds the control character " + std::to_string(lead);
        const size_t n = sequenceLength(lead);
        bool valid = n > 0 && i + n <= title.size();
        for (size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(title[i + k]) & 0xC0) == 0x80;
        // 0xC2 followed by 0x80 to 0x9F encodes U+0080 to U+009F, so only a second byte of 0xA0 or
        // more passes.
        if (valid && n == 2 && lead == 0xC2) valid = static_cast<unsigned char>(title[i + 1]) >= 0xA0;  // C1 controls
        if (!valid) return "the title is not UTF-8 text at byte " + std::to_string(i);
        i += n;
    }
    return "";
}

size_t titleOffset(const ByteSpan& message) {
    BoundedBits r{message.data, message.size, 0};
    uint32_t code = 0;
    while (readBoundedBits(r, kMessageCodeBits, code)) {
        // The title starts at the next whole byte: if the end code's last bit is bit 20, r.bit is
        // 21 and (21 + 7) / 8 gives byte 3.
        if (code == kMessageEndCode) return static_cast<size_t>((r.bit + 7) / 8);
    }
    return message.size;
}

std::string songTitle(const SongView& song) {
    const ByteSpan& message = song.section[kMSGT];
    const size_t at = titleOffset(message);
    std::string title(message.data + at, message.data + message.size);
    return titleProblem(title).empty() ? title : "";
}
