/*
 * Walks a segment list of 16-bit words up to its terminating 0: a word with the hold bit is a hold
 * of its tick count, and any other word is a run whose next word is its starting row.
 */
#include <string>

#include "song/image_checks.h"

void checkSegmentList(const ByteSpan& list, SectionId id, FaultList& faults) {
    const std::string tag = sectionTag(id);
    // An odd last byte is left out of the words; the length check has already reported it.
    const uint32_t words = list.size / 2;
    uint32_t word = 0;
    for (uint32_t segment = 0;; ++segment) {
        if (word >= words) {
            addFault(faults, tag, "no terminating word 0 inside the section");
            return;
        }
        const uint32_t start = word;
        const uint32_t w = readWord(list.data + 2 * word++);
        if (w == 0) break;
        const std::string where = "segment " + std::to_string(segment) + " (byte " + std::to_string(2 * start) + ")";
        const uint32_t ticks = w & kSegmentTicksMask;
        if (w & kHoldSegment) {
            if (ticks == 0) addFault(faults, tag, where + ": hold of 0 ticks");
            continue;
        }
        if (word >= words) {
            addFault(faults, tag, where + ": run without its row word, and no terminating word 0");
            return;
        }
        const uint32_t row = readWord(list.data + 2 * word++);
        // A run of 3 ticks from row r covers r, r + 1 and r + 2, so its last row r + 2 must be
        // below kAutomationRows.
        if (row + ticks - 1 >= kAutomationRows) {
            addFault(faults, tag,
                     where + ": run of " + std::to_string(ticks) + " ticks from row " + std::to_string(row) +
                         " leaves rows 0 to " + std::to_string(kAutomationRows - 1));
        }
    }
    if (word < words) {
        addFault(faults, tag,
                 std::to_string(2 * (words - word)) + " bytes after the terminating word 0, from byte " +
                     std::to_string(2 * word));
    }
}
