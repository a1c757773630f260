/*
 * Reads a song image in three steps: the header, the container of tagged sections, then each
 * section's length and, for sections that have a content check, its tables. Faults go to one
 * FaultList, and the walk goes on after most of them, so a file shows all its faults at once. Only
 * a bad header or a truncated container stops before the tables. The caller's view is filled only
 * when no fault was found, and finishFaults runs on every path.
 */
#include <cstring>
#include <string>

#include "song/fault_list.h"
#include "song/image_checks.h"
#include "song/song_image.h"

namespace {

uint32_t readLength(const uint8_t* p) {
    // Little-endian. The top byte is widened first, since a byte of 0x80 or more shifted by 24 as
    // an int would overflow.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A tag from the file, fit to print whatever its bytes are.
std::string printableTag(const uint8_t* p) {
    std::string out = "\"";
    for (int i = 0; i < 4; ++i) {
        // The quote and backslash are escaped too, so the result stays one quoted token: the bytes
        // S, E, 0x00, 0x22 give "SE\x00\x22".
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"' && p[i] != '\\') {
            out += static_cast<char>(p[i]);
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[p[i] >> 4];
            out += kHex[p[i] & 15];
        }
    }
    return out + "\"";
}

int findSection(const uint8_t* tag) {
    for (int id = 0; id < kSectionCount; ++id) {
        if (std::memcmp(tag, sectionTag(static_cast<SectionId>(id)), kSectionTagBytes) == 0) return id;
    }
    return -1;
}

// Fixed content lengths; 0 where the length varies with the song.
constexpr uint32_t kFixedLength[kSectionCount] = {
    0, 0,                                                     // SEQL PATT
    4 * kAutomationColumns, 4 * kAutomationColumns,           // ABAS ASTP: a float per column
    0, 0, 0,                                                  // AKEY SEGA SEGB
    kPresetParams, kPresetCount * kPresetParams,              // PEXP PRST
    kVocoderSettings, kVocoderSettings, kVocoderSettings,     // VEXP VOCA VOCB
    4 * kReverbUnits,                                         // RVPR: a prime per line
    0, 0,                                                     // MSGT GLYC
    kGlyphCount * kGlyphEntryBytes};                          // GLYT
// The table is indexed by SectionId, so its entries must follow that order; these two checks pin
// the preset and glyph lengths.
static_assert(kFixedLength[kPRST] == 765 && kFixedLength[kGLYT] == 144);

// What the container holds: where each section is and in which order.
struct Container {
    SongView view{};
    // Offset of each kept section's header in the file, used again in the repeated-section
    // message.
    size_t offset[kSectionCount] = {};
    bool found[kSectionCount] = {};
    int count = 0;  // distinct known sections, in the order of view.order
    bool complete = false;  // every declared section lies inside the file
};

bool readHeader(const uint8_t* data, size_t size, FaultList& faults) {
    if (size < kImageHeaderBytes) {
        addFault(faults, "header",
                 "truncated: the file has " + std::to_string(size) + " bytes, the header needs " +
                     std::to_string(kImageHeaderBytes));
        return false;
    }
    if (std::memcmp(data, kImageMagic, sizeof kImageMagic) != 0) {
        const std::string magic = printableTag(reinterpret_cast<const uint8_t*>(kImageMagic));
        addFault(faults, "header", "wrong magic " + printableTag(data) + ", a song image starts with " + magic);
        return false;
    }
    const uint16_t version = readWord(data + kVersionOffset);
    if (version != kFormatVersion) {
        addFault(faults, "header",
                 "unknown format version " + std::to_string(version) + " (this reader reads version " +
                     std::to_string(kFormatVersion) + ")");
        return false;
    }
    return true;
}

Container readSections(const uint8_t* data, size_t size, FaultList& faults) {
    Container c;
    // pos never passes size, because it moves on only after a section's declared length has been
    // checked to fit.
    const uint32_t declared = readWord(data + kSectionCountOffset);
    size_t pos = kImageHeaderBytes;
    for (uint32_t i = 0; i < declared; ++i) {
        // The file ended exactly on a section boundary before all declared sections were read.
        if (pos == size) {
            addFault(faults, "header",
                     "declares " + std::to_string(declared) + " sections but the file ends after " +
                         std::to_string(i));
            return c;
        }
        const std::string where = "section " + std::to_string(i) + " at offset " + std::to_string(pos);
        if (size - pos < kSectionHeaderBytes) {
            addFault(faults, where,
                     "truncated section header: " + std::to_string(kSectionHeaderBytes) + " bytes needed, " +
                         std::to_string(size - pos) + " left");
            return c;
        }
        const uint8_t* tag = data + pos;
        const uint32_t length = readLength(data + pos + kSectionTagBytes);
        const int id = findSection(tag);
        const std::string name = id < 0 ? printableTag(tag) : sectionTag(static_cast<SectionId>(id));
        // Compared against the remaining bytes, so no sum is formed: with 20 bytes left after the
        // header, a declared length of 21 is refused and the walk stops.
        if (length > size - pos - kSectionHeaderBytes) {
            addFault(faults, name,
                     "truncated: the section at offset " + std::to_string(pos) + " declares " +
                         std::to_string(length) + " bytes, only " +
                         std::to_string(size - pos - kSectionHeaderBytes) + " remain");
            return c;
        }
        // Unknown and repeated sections are told but still skipped by their length, so the walk
        // goes on; for a repeat, the first occurrence is the one kept.
        if (id < 0) {
            addFault(faults, name, "unknown section tag at offset " + std::to_string(pos));
        } else if (c.found[id]) {
            addFault(faults, name,
                     "repeated section at offset " + std::to_string(pos) + " (first at offset " +
                         std::to_string(c.offset[id]) + ")");
        } else {
            c.found[id] = true;
            c.offset[id] = pos;
            c.view.section[id] = {data + pos + kSectionHeaderBytes, length};
            c.view.order[c.count++] = static_cast<SectionId>(id);
        }
        pos += kSectionHeaderBytes + length;
    }
    // Reached only when every declared section fit; the early returns above leave complete false
    // and skip the missing-section report.
    c.complete = true;
    if (pos < size) {
        addFault(faults, "image",
                 std::to_string(size - pos) + " bytes after the last section, from offset " + std::to_string(pos));
    }
    for (int id = 0; id < kSectionCount; ++id) {
        if (!c.found[id]) addFault(faults, sectionTag(static_cast<SectionId>(id)), "missing section");
    }
    return c;
}

// Length rules of each section; true when its content can be checked.
bool lengthFits(SectionId id, uint32_t length, FaultList& faults) {
    const std::string tag = sectionTag(id);
    if (kFixedLength[id] != 0) {
        if (length == kFixedLength[id]) return true;
        addFault(faults, tag,
                 "wrong length " + std::to_string(length) + ", must be " + std::to_string(kFixedLength[id]));
        return false;
    }
    // The pattern area needs at least its 2-byte end-of-pattern marker.
    if (id == kPATT && (length < 2 || length > kMaxPatternArea)) {
        addFault(faults, tag,
                 "length " + std::to_string(length) + " is outside 2 to " + std::to_string(kMaxPatternArea));
        return false;
    }
    // The word lists may still be walked: their last odd byte is no word.
    if ((id == kSEQL || id == kSEGA || id == kSEGB) && length % 2 != 0) {
        addFault(faults, tag, "odd length " + std::to_string(length) + ", the section holds 16-bit words");
    }
    // The other sections of varying length (AKEY, MSGT, GLYC) pass here and are left to their
    // content checks.
    return true;
}

void checkTables(const Container& c, FaultList& faults) {
    bool usable[kSectionCount] = {};
    for (int id = 0; id < kSectionCount; ++id) {
        // A missing section stays unusable without a second fault, since readSections already told
        // of its absence.
        if (c.found[id]) usable[id] = lengthFits(static_cast<SectionId>(id), c.view.section[id].size, faults);
    }
    const ByteSpan& area = c.view.section[kPATT];
    // data[0] and data[1] exist here, since a usable pattern area has at least 2 bytes.
    if (usable[kPATT] && (area.data[0] != 0xFF || area.data[1] != 0xFF)) {
        addFault(faults, "PATT", "the pattern area must start with the end-of-pattern marker 0xFF 0xFF");
        usable[kPATT] = false;
    }
    // With an unusable pattern area the lists are still walked, but their offsets are checked only
    // against the marker and are not followed into patterns.
    if (usable[kSEQL]) checkSequenceLists(c.view.section[kSEQL], usable[kPATT] ? &area : nullptr, faults);
    if (usable[kSEGA]) checkSegmentList(c.view.section[kSEGA], kSEGA, faults);
    if (usable[kSEGB]) checkSegmentList(c.view.section[kSEGB], kSEGB, faults);
    // ABAS, ASTP, the preset, vocoder and reverberation tables and GLYT have only their lengths
    // checked.
    if (usable[kAKEY]) checkKeyframeStream(c.view.section[kAKEY], faults);
    if (usable[kMSGT]) checkMessageText(c.view.section[kMSGT], faults);
    if (usable[kGLYC]) checkGlyphCodes(c.view.section[kGLYC], faults);
}

}  // namespace

bool readSongImage(const uint8_t* data, size_t size, const std::string& fileName, SongView& out,
                   std::vector<std::string>& errors) {
    FaultList faults{fileName, &errors};
    if (readHeader(data, size, faults)) {
        const Container c = readSections(data, size, faults);
        // A truncated container leaves the tables it did find unchecked: the
        // truncation is the fault to mend first.
        if (c.complete) checkTables(c, faults);
        // out is written only on success, so a failed read leaves the caller's view as it was.
        if (faults.found == 0) out = c.view;
    }
    // Called whatever failed, including a bad header.
    finishFaults(faults);
    return faults.found == 0;
}
