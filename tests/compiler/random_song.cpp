/*
 * Fills a SongTables with random section contents that mostly keep each section's layout:
 * bit-packed patterns behind four-byte headers, per-track lists of pattern offsets, automation
 * bases, steps and keys, segment lists, exponent and mantissa tables, presets, and packed message
 * and glyph codes. Every value comes from the one mt19937 passed in, so the same seed gives the
 * same song. Now and then a section breaks its usual shape with stray bytes, reused patterns, odd
 * float bits or a shuffled section order.
 */
#include "random_song.h"

#include <algorithm>
#include <cstring>

#include "song/bit_writer.h"
#include "song/song_builder.h"

namespace {

// Both bounds are included, so pick(rng, 0, 99) has 100 outcomes.
uint32_t pick(std::mt19937& rng, uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(rng);
}

// A percent of 0 is never true and 100 always is; a key density of 0 therefore writes no keys.
bool chance(std::mt19937& rng, int percent) { return pick(rng, 0, 99) < static_cast<uint32_t>(percent); }

// Low byte first: 0x1234 goes out as 0x34, 0x12.
void words(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

std::vector<uint8_t> randomPattern(std::mt19937& rng) {
    // Bytes 1 and 3 give the bit widths (0 to 9) of command 0's two fields; bytes 0 and 2 are
    // arbitrary.
    uint8_t header[4] = {static_cast<uint8_t>(pick(rng, 0, 255)), static_cast<uint8_t>(pick(rng, 0, 9)),
                         static_cast<uint8_t>(pick(rng, 0, 255)), static_cast<uint8_t>(pick(rng, 0, 9))};
    // A field width of 25 shows up now and then, far past the usual 9.
    if (chance(rng, 5)) header[1] = 25;
    std::vector<uint8_t> out(header, header + 4);
    BitWriter s;
    uint32_t count = pick(rng, 0, 12);
    for (uint32_t i = 0; i < count; ++i) {
        // A delay is 0 one time in five; otherwise it is long (32 to 32766) 15% of the time and
        // short (1 to 31) the rest.
        uint32_t delay = chance(rng, 20) ? 0 : chance(rng, 15) ? pick(rng, 32, 32766) : pick(rng, 1, 31);
        // Short delays usually take 6 bits, but sometimes the long form; 5000 becomes 32 + 4 = 36,
        // then 904.
        if (delay < 32 && !chance(rng, 15)) {
            s.write(delay, 6);
        } else {
            s.write(32 + (delay >> 10), 6);
            s.write(delay & 1023, 10);
        }
        // Command 1 carries no payload bits.
        uint32_t command = pick(rng, 0, 3);
        s.write(command, 2);
        if (command == 0) {
            s.write(header[1] ? pick(rng, 0, (1u << header[1]) - 1) : 0, header[1]);
            s.write(header[3] ? pick(rng, 0, (1u << header[3]) - 1) : 0, header[3]);
        } else if (command == 2) {
            s.write(pick(rng, 0, 10), 4);
            s.write(pick(rng, 0, 255), 8);
        } else if (command == 3) {
            s.write(pick(rng, 0, 15), 4);
        }
    }
    // The end mark is 63 then 1023; the largest delay, 32766, writes 63 then 1022, so it never
    // matches.
    s.write(63, 6);
    s.write(1023, 10);
    std::vector<uint8_t> stream = s.bytes();
    out.insert(out.end(), stream.begin(), stream.end());
    // Filler bits after the end value are never read; set them now and then.
    uint32_t used = static_cast<uint32_t>(s.bitCount() % 8);
    // The mask covers the unused bits of the last byte: with 3 bits used it is 0xF8.
    if (used && chance(rng, 30)) out[out.size() - 1] |= static_cast<uint8_t>(0xFF << used);
    return out;
}

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(pick(rng, 0, 255));
    return out;
}

// Writes 0 to 40 codes from [low, high] and then the stop code; sometimes one more random byte
// follows the stop.
std::vector<uint8_t> packedCodes(std::mt19937& rng, uint32_t width, uint32_t low, uint32_t high, uint32_t stop) {
    BitWriter w;
    uint32_t count = pick(rng, 0, 40);
    for (uint32_t i = 0; i < count; ++i) w.write(pick(rng, low, high), width);
    w.write(stop, width);
    std::vector<uint8_t> out = w.bytes();
    if (chance(rng, 20)) out.push_back(static_cast<uint8_t>(pick(rng, 0, 255)));
    return out;
}

uint32_t randomFloatBits(std::mt19937& rng) {
    // Any 32-bit pattern.
    if (chance(rng, 10)) return pick(rng, 0, 0xFFFFFFFFu);  // NaNs, infinities, denormals
    float f = std::uniform_real_distribution<float>(-60.f, 60.f)(rng);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace

SongTables randomSong(std::mt19937& rng) {
    SongTables t;
    // The two leading bytes keep every pattern offset at 2 or more, so the 0 word that ends each
    // sequence list never names a pattern.
    std::vector<uint8_t>& area = t.bytes[kPATT];
    area = {0xFF, 0xFF};
    std::vector<uint16_t> offsets;
    std::vector<std::vector<uint8_t>> made;
    uint32_t patterns = pick(rng, 1, 8);
    for (uint32_t i = 0; i < patterns; ++i) {
        if (chance(rng, 20)) {
            std::vector<uint8_t> junk = randomBytes(rng, pick(rng, 1, 5));
            area.insert(area.end(), junk.begin(), junk.end());
        }
        offsets.push_back(static_cast<uint16_t>(area.size()));
        // Now and then the same bytes twice, at two offsets.
        made.push_back(!made.empty() && chance(rng, 15) ? made[pick(rng, 0, i - 1)] : randomPattern(rng));
        area.insert(area.end(), made.back().begin(), made.back().end());
    }
    // Each of the 24 tracks gets 0 to 6 offsets (none 30% of the time), then a 0 word.
    for (int track = 0; track < 24; ++track) {
        uint32_t n = chance(rng, 30) ? 0 : pick(rng, 1, 6);
        for (uint32_t i = 0; i < n; ++i) words(t.bytes[kSEQL], offsets[pick(rng, 0, patterns - 1)]);
        words(t.bytes[kSEQL], 0);
    }
    t.bytes[kABAS].resize(64);
    t.bytes[kASTP].resize(64);
    BitWriter keys;
    // 16 bands of four-byte base and step fill the 64 bytes; each of 1879 rows writes a key bit,
    // followed by 4 bits when the bit is set.
    for (int band = 0; band < 16; ++band) {
        uint32_t base = chance(rng, 20) ? 0 : randomFloatBits(rng), step = chance(rng, 20) ? 0 : randomFloatBits(rng);
        std::memcpy(t.bytes[kABAS].data() + 4 * band, &base, 4);
        std::memcpy(t.bytes[kASTP].data() + 4 * band, &step, 4);
        int density = chance(rng, 30) ? 0 : static_cast<int>(pick(rng, 1, 30));
        for (int row = 0; row < 1879; ++row) {
            bool key = chance(rng, density);
            keys.write(key, 1);
            if (key) keys.write(pick(rng, 0, 15), 4);
        }
    }
    t.bytes[kAKEY] = keys.bytes();
    if (chance(rng, 20)) t.bytes[kAKEY].push_back(0x5A);
    for (SectionId id : {kSEGA, kSEGB}) {
        uint32_t n = pick(rng, 0, 6);
        for (uint32_t i = 0; i < n; ++i) {
            // Either a hold word carrying kHoldSegment, or a length then a first row with first +
            // length at most 1879: first 1878 allows only length 1.
            if (chance(rng, 50)) {
                words(t.bytes[id], static_cast<uint16_t>(kHoldSegment | pick(rng, 1, 32767)));
            } else {
                uint16_t first = static_cast<uint16_t>(chance(rng, 20) ? 0 : pick(rng, 0, 1878));
                words(t.bytes[id], static_cast<uint16_t>(pick(rng, 1, 1879 - first)));
                words(t.bytes[id], first);
            }
        }
        words(t.bytes[id], 0);
    }
    // 60% of the time the standard table; otherwise random bytes, half of those limited to -20 to
    // 20.
    auto exponentsOr = [&](const int8_t* standard, size_t n) {
        if (chance(rng, 60)) return std::vector<uint8_t>(standard, standard + n);
        std::vector<uint8_t> out = randomBytes(rng, n);
        if (chance(rng, 50))
            for (uint8_t& b : out) b = static_cast<uint8_t>(static_cast<int8_t>(pick(rng, 0, 40)) - 20);
        return out;
    };
    t.bytes[kPEXP] = exponentsOr(kParamExponents, 51);
    t.bytes[kPRST] = randomBytes(rng, 765);
    // 765 bytes are 15 presets of 51; each is zeroed with 30% chance.
    for (uint32_t p = 0; p < 15; ++p)
        if (chance(rng, 30)) std::fill(t.bytes[kPRST].begin() + 51 * p, t.bytes[kPRST].begin() + 51 * (p + 1), 0);
    t.bytes[kVEXP] = exponentsOr(kVocoderExponents, 22);
    t.bytes[kVOCA] = exponentsOr(kVocoderMantissas, 22);
    t.bytes[kVOCB] = exponentsOr(kVocoderMantissas, 22);
    t.bytes[kRVPR] = chance(rng, 60) ? std::vector<uint8_t>(kReverbPrimes, kReverbPrimes + 24) : randomBytes(rng, 24);
    t.bytes[kMSGT] = packedCodes(rng, 7, 1, 127, 0);
    t.bytes[kGLYC] = packedCodes(rng, 6, 0, 47, 63);
    t.bytes[kGLYT] = randomBytes(rng, 144);
    // 144 bytes are 48 glyphs of 3.
    for (int g = 0; g < 48; ++g)
        if (chance(rng, 30)) std::fill(t.bytes[kGLYT].begin() + 3 * g, t.bytes[kGLYT].begin() + 3 * g + 3, 0);
    if (chance(rng, 50)) std::shuffle(t.order, t.order + kSectionCount, rng);
    return t;
}
