#include <map>
#include <string>
#include <vector>

#include "song/image_checks.h"

namespace {


std::string entryName(uint32_t list, uint32_t entry) {
    return "list " + std::to_string(list) + ", entry " + std::to_string(entry);
}

// A list word names a pattern; the pattern area must hold at least its header.
void checkPatternOffset(uint32_t offset, const std::string& entry, const ByteSpan* patternArea,
                        FaultList& faults) {
    if (offset == 1) {
        addFault(faults, "SEQL", entry + ": pattern offset 1 lies inside the end-of-pattern marker");
        return;
    }
    if (!patternArea) return;
    if (offset + 4 > patternArea->size) {
        addFault(faults, "SEQL",
                 entry + ": pattern offset " + std::to_string(offset) +
                     ": the 4-byte pattern header does not fit in the " +
                     std::to_string(patternArea->size) + "-byte pattern area");
        return;
    }
    checkPattern(*patternArea, offset, "named by SEQL " + entry, faults);
}

}  // namespace

void checkSequenceLists(const ByteSpan& lists, const ByteSpan* patternArea, FaultList& faults) {
    const uint32_t words = lists.size / 2;
    // A pattern named many times is checked, and its faults told, once: at
    // the first entry that names it.
    std::map<uint32_t, std::string> firstNaming;
    std::vector<uint32_t> offsetsInOrder;
    uint32_t word = 0;
    uint32_t list = 0;
    for (; list < kNoteTrackCount && word < words; ++list, ++word) {
        for (uint32_t entry = 0; word < words; ++entry, ++word) {
            const uint32_t offset = readWord(lists.data + 2 * word);
            if (offset == 0) break;
            if (firstNaming.emplace(offset, entryName(list, entry)).second) offsetsInOrder.push_back(offset);
        }
    }
    // The loop leaves word one past the last terminator read, or past the end.
    if (list < kNoteTrackCount || word > words) {
        const uint32_t unfinished = word > words ? list - 1 : list;
        addFault(faults, "SEQL",
                 "the section ends before the terminating word 0 of list " + std::to_string(unfinished) +
                     " (of 24)");
    } else if (word < words) {
        addFault(faults, "SEQL",
                 std::to_string(2 * (words - word)) + " bytes after the terminator of list 23, from byte " +
                     std::to_string(2 * word));
    }
    for (uint32_t offset : offsetsInOrder) checkPatternOffset(offset, firstNaming[offset], patternArea, faults);
}
