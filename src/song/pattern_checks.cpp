/*
 * Walks one pattern the way the player reads it: the note and velocity widths from its header,
 * then events made of a delay field, a command and that command's operands, until the
 * end-of-pattern value. Every read goes through a reader bounded by the pattern area, so a stream
 * without its end shows as one fault instead of a read past the section. The sequence-list check
 * calls it once per distinct offset, after making sure the 4-byte header fits.
 */
#include <string>

#include "song/bounded_bits.h"
#include "song/image_checks.h"

void checkPattern(const ByteSpan& patternArea, uint32_t offset, const std::string& namedBy,
                  FaultList& faults) {
    // Built only when a fault is told, so a sound pattern builds no message strings.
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
    BoundedBits r{header + kPatternHeaderBytes, patternArea.size - offset - kPatternHeaderBytes, 0};
    // The loop ends only at the end-of-pattern value or at the first read that fails; a
    // set-parameter fault does not stop the walk, since the event's length is still known.
    for (uint32_t event = 0;; ++event) {
        const uint64_t eventBit = r.bit;
        uint32_t delay = 0, low = 0, command = 0;
        bool ok = readBoundedBits(r, kShortDelayBits, delay);
        if (ok && delay >= kLongDelayFlag) {
            ok = readBoundedBits(r, kLongDelayBits, low);
            // A long delay keeps the flag in its high bits: the builder stores a delay d as
            // kLongDelayFlag + (d >> kLongDelayBits) followed by its low bits, which decode here
            // to (kLongDelayFlag << kLongDelayBits) + d. Only the comparison with kEndOfPattern
            // uses the result.
            delay = (delay << kLongDelayBits) + low;
        }
        if (ok && delay == kEndOfPattern) return;
        ok = ok && readBoundedBits(r, kCommandBits, command);
        uint32_t field = 0, index = 0;
        switch (command) {
            case kCommandNoteOn:
                ok = ok && readBoundedBits(r, noteWidth, field) && readBoundedBits(r, velocityWidth, field);
                break;
            case kCommandNoteOff:
                break;
            case kCommandSetParam:
                ok = ok && readBoundedBits(r, kParamIndexBits, index) && readBoundedBits(r, kParamValueBits, field);
                if (ok && index > kMaxLiveParam) {
                    addFault(faults, "PATT",
                             where() + ": event " + std::to_string(event) + " (bit " + std::to_string(eventBit) +
                                 " of the stream): set-parameter index " + std::to_string(index) +
                                 " is above " + std::to_string(kMaxLiveParam));
                }
                break;
            case kCommandLoadPreset:
                // Every 4-bit preset index is playable: 15 loads preset 0.
                ok = ok && readBoundedBits(r, kPresetIndexBits, index);
                break;
        }
        if (!ok) {
            addFault(faults, "PATT", where() + ": event stream runs past the end of the pattern area");
            return;
        }
    }
}
