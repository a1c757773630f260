/*
 * Unpacks a song image into SongContent. decodeSong reads the 24 zero-terminated track lists one
 * after another from SEQL, decodes each distinct pattern offset once from PATT, then reads each
 * band's curve bits and row keyframes, the segment lists, the message and glyph codes, and copies
 * the other tables as raw bytes. playedEvents takes content from decodeSong, since it looks up
 * every listed offset without a check.
 */
#include "compiler/decompile/song_content.h"
#include "song/format.h"

#include "song/song_title.h"

#include <algorithm>

namespace {

// Least-significant-bit-first reading that yields zeros past the end.
struct BitCursor {
    const uint8_t* data;
    uint32_t size;
    uint64_t bit = 0;
    // Bit i of the result is the bit at position bit+i; the cursor advances past the end too,
    // reading zeros there. Example: data {0x06} from bit 0, read(3) gives bits 0,1,1, so 6.
    uint32_t read(uint32_t count) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < count; ++i, ++bit) {
            uint64_t byte = bit >> 3;
            if (byte < size && ((data[byte] >> (bit & 7)) & 1)) v |= 1u << i;
        }
        return v;
    }
    bool atEnd() const { return (bit >> 3) >= size; }
};

std::vector<uint8_t> bytesOf(const SongView& song, SectionId id) {
    const ByteSpan& s = song.section[id];
    return std::vector<uint8_t>(s.data, s.data + s.size);
}

// The four header bytes at offset give the note and velocity bases and field widths; events start
// at bit (offset+4)*8. A pattern without an end marker runs to the end of the area.
ContentPattern decodePattern(const ByteSpan& area, uint16_t offset) {
    ContentPattern p;
    p.offset = offset;
    for (uint32_t i = 0; i < 4; ++i) p.header[i] = offset + i < area.size ? area.data[offset + i] : 0;
    BitCursor in{area.data, area.size, (uint64_t{offset} + 4) * 8};
    while (!in.atEnd()) {
        ContentEvent e;
        uint32_t v = in.read(kShortDelayBits);
        // A short delay at or above the flag takes kLongDelayBits more bits below it, and only
        // this long value can be the end marker.
        if (v >= kLongDelayFlag) {
            v = (v << kLongDelayBits) + in.read(kLongDelayBits);
            if (v == kEndOfPattern) break;
            e.longForm = true;
        }
        e.delay = v & kDelayTicksMask;
        e.command = static_cast<uint8_t>(in.read(kCommandBits));
        if (e.command == 0) {
            // Widths are capped at 25 bits; command 1 carries no fields after the command.
            e.note = p.header[0] + int64_t{in.read(std::min<uint32_t>(p.header[1], 25))};
            e.velocity = p.header[2] + int64_t{in.read(std::min<uint32_t>(p.header[3], 25))};
        } else if (e.command >= 2) {
            e.index = static_cast<uint8_t>(in.read(4));
            if (e.command == 2) e.value = static_cast<int8_t>(in.read(8));
        }
        p.events.push_back(e);
    }
    return p;
}

// `at` is shared across calls, so each list begins where the previous one's zero word ended.
std::vector<uint16_t> wordsUntilZero(const ByteSpan& s, size_t& at) {
    std::vector<uint16_t> words;
    while (at + 1 < s.size) {
        uint16_t w = readWord(s.data + at);
        at += 2;
        if (w == 0) break;
        words.push_back(w);
    }
    return words;
}

// A segment list: a run's second word is a row and may be 0; only a first word 0 ends the list.
std::vector<uint16_t> segmentWords(const ByteSpan& s) {
    std::vector<uint16_t> words;
    for (size_t at = 0; at + 1 < s.size;) {
        uint16_t w = readWord(s.data + at);
        at += 2;
        if (w == 0) break;
        words.push_back(w);
        // A word without kHoldSegment is a row count whose first row follows and is taken even
        // when 0: words 5,0,0 are five rows from row 0, then the terminator.
        if (!(w & kHoldSegment) && at + 1 < s.size) {
            words.push_back(readWord(s.data + at));
            at += 2;
        }
    }
    return words;
}

// Stops at the stop code or when no whole code fits: 2 bytes of 7-bit codes hold two codes, since
// a third would need bits 14 to 20.
std::vector<uint8_t> codesUntil(const ByteSpan& s, uint32_t width, uint32_t stop) {
    std::vector<uint8_t> codes;
    BitCursor in{s.data, s.size};
    while ((in.bit + width) <= uint64_t{s.size} * 8) {
        uint32_t c = in.read(width);
        if (c == stop) break;
        codes.push_back(static_cast<uint8_t>(c));
    }
    return codes;
}

}  // namespace

const ContentPattern* SongContent::pattern(uint16_t offset) const {
    for (const ContentPattern& p : patterns)
        if (p.offset == offset) return &p;
    return nullptr;
}

SongContent decodeSong(const SongView& song) {
    SongContent c;
    std::copy(song.order, song.order + kSectionCount, c.order);
    const ByteSpan& lists = song.section[kSEQL];
    size_t at = 0;
    std::vector<uint16_t> offsets;
    for (int t = 0; t < 24; ++t) {
        c.lists[t] = wordsUntilZero(lists, at);
        offsets.insert(offsets.end(), c.lists[t].begin(), c.lists[t].end());
    }
    // Sorting and removing duplicates decodes a pattern named by several lists only once and
    // leaves patterns ordered by offset.
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (uint16_t offset : offsets) c.patterns.push_back(decodePattern(song.section[kPATT], offset));

    const ByteSpan& bases = song.section[kABAS];
    const ByteSpan& steps = song.section[kASTP];
    // One cursor runs through all bands: a flag bit per row, then kKeyframeBits of level where it
    // is set.
    BitCursor keys{song.section[kAKEY].data, song.section[kAKEY].size};
    for (int band = 0; band < 16; ++band) {
        for (int b = 0; b < 4; ++b) {
            // Four bytes per band, lowest first; bytes past the section's end count as zero.
            if (4u * band + b < bases.size) c.baseBits[band] |= uint32_t{bases.data[4 * band + b]} << (8 * b);
            if (4u * band + b < steps.size) c.stepBits[band] |= uint32_t{steps.data[4 * band + b]} << (8 * b);
        }
        for (uint16_t row = 0; row < kAutomationRows; ++row)
            if (keys.read(1)) c.keyframes[band].push_back({row, static_cast<uint8_t>(keys.read(kKeyframeBits))});
    }
    c.segments[0] = segmentWords(song.section[kSEGA]);
    c.segments[1] = segmentWords(song.section[kSEGB]);
    c.message = codesUntil(song.section[kMSGT], 7, 0);
    c.title = songTitle(song);
    c.glyphLine = codesUntil(song.section[kGLYC], 6, 63);
    c.paramExponents = bytesOf(song, kPEXP);
    c.presets = bytesOf(song, kPRST);
    c.vocoderExponents = bytesOf(song, kVEXP);
    c.vocoderA = bytesOf(song, kVOCA);
    c.vocoderB = bytesOf(song, kVOCB);
    c.reverbPrimes = bytesOf(song, kRVPR);
    c.glyphTable = bytesOf(song, kGLYT);
    return c;
}

std::vector<std::vector<ContentEvent>> playedEvents(const SongContent& content) {
    std::vector<std::vector<ContentEvent>> tracks(24);
    for (int t = 0; t < 24; ++t)
        for (uint16_t offset : content.lists[t]) {
            const ContentPattern* p = content.pattern(offset);
            tracks[t].insert(tracks[t].end(), p->events.begin(), p->events.end());
        }
    return tracks;
}
