#include <string>

#include "song/bounded_bits.h"
#include "song/image_checks.h"

namespace {

constexpr uint32_t kEndOfPattern = 65535;

enum Command : uint32_t { kNoteOn = 0, kNoteOff = 1, kSetParam = 2, kLoadPreset = 3 };

}  // namespace

void checkPattern(const ByteSpan& patternArea, uint32_t offset, const std::string& namedBy,
                  FaultList& faults) {
    const auto where = [&] { return "pattern at offset " + std::to_string(offset) + " (" + namedBy + ")"; };
    const uint8_t* header = patternArea.data + offset;
    const uint32_t noteWidth = header[1];
    const uint32_t velocityWidth = header[3];
    bool widthsFit = true;
    for (auto [name, width] : {std::pair{"note", noteWidth}, std::pair{"velocity", velocityWidth}}) {
        if (width > kMaxFieldWidth) {
            addFault(faults, "PATT",
                     where() + ": " + name + " width " + std::to_string(width) + " is above " +
                         std::to_string(kMaxFieldWidth));
            widthsFit = false;
        }
    }
    // Without its widths the stream cannot be walked.
    if (!widthsFit) return;

    // The stream runs on to the end of the area: the player's reader may read
    // into the following patterns, never past the area.
    BoundedBits r{header + 4, patternArea.size - offset - 4, 0};
    for (uint32_t event = 0;; ++event) {
        const uint64_t eventBit = r.bit;
        uint32_t delay = 0, low = 0, command = 0;
        bool ok = readBoundedBits(r, 6, delay);
        if (ok && delay >= 32) {
            ok = readBoundedBits(r, 10, low);
            delay = delay * 1024 + low;
        }
        if (ok && delay == kEndOfPattern) return;
        ok = ok && readBoundedBits(r, 2, command);
        uint32_t field = 0, index = 0;
        switch (command) {
            case kNoteOn:
                ok = ok && readBoundedBits(r, noteWidth, field) && readBoundedBits(r, velocityWidth, field);
                break;
            case kNoteOff:
                break;
            case kSetParam:
                ok = ok && readBoundedBits(r, 4, index) && readBoundedBits(r, 8, field);
                if (ok && index > kMaxLiveParam) {
                    addFault(faults, "PATT",
                             where() + ": event " + std::to_string(event) + " (bit " + std::to_string(eventBit) +
                                 " of the stream): set-parameter index " + std::to_string(index) +
                                 " is above " + std::to_string(kMaxLiveParam));
                }
                break;
            case kLoadPreset:
                // Every 4-bit preset index is playable: 15 loads preset 0.
                ok = ok && readBoundedBits(r, 4, index);
                break;
        }
        if (!ok) {
            addFault(faults, "PATT", where() + ": event stream runs past the end of the pattern area");
            return;
        }
    }
}
