/*
 * Turns a pattern's events into bytes: a four-byte header of note and velocity bases and widths,
 * then a bit stream holding each event's delay, command and operands, closed by an end value.
 * smallestHeader fits the header to the note-ons. encodePattern first splits any delay above
 * kLongestDelay by inserting events that change nothing, which quietEvent finds. It then writes
 * each event and reports values outside the header.
 */
#include "compiler/encode/pattern_encoder.h"

#include <algorithm>
#include <string>

#include "song/bit_writer.h"

namespace {

// The bits needed to hold range: 0 gives 0, 7 gives 3 and 8 gives 4; the count stops at 63.
int64_t bitsFor(int64_t range) {
    int64_t bits = 0;
    while (bits < 63 && (range >> bits) != 0) ++bits;
    return bits;
}

// An event that leaves the lane exactly as it is, to carry on a wait after
// `events[i]`; false when none is known at that point of the pattern.
bool quietEvent(const std::vector<PackedEvent>& events, size_t i, const PresetBytes& presets, PackedEvent& out) {
    const PackedEvent& e = events[i];
    out = PackedEvent{};
    out.pos = e.pos;
    // A repeated note-off or parameter set has no effect of its own.
    if (e.command == 1 || e.command == 2) {
        out.command = e.command;
        out.index = e.index;
        out.value = e.value;
        return true;
    }
    // Otherwise set a live parameter to the value it is known to hold.
    for (size_t j = i + 1; j-- > 0;) {
        const PackedEvent& k = events[j];
        if (k.command == 2) {
            out.command = 2;
            out.index = k.index;
            out.value = k.value;
            return true;
        }
        if (k.command == 3) {
            out.command = 2;
            out.index = 0;
            // A load leaves parameter 0 at the first of that preset's 51 bytes; an index of 15 or
            // more is read as preset 0.
            out.value = presets[51 * (k.index >= 15 ? 0 : k.index)];
            return true;
        }
    }
    return false;
}

}  // namespace

PatternHeader smallestHeader(const std::vector<PackedEvent>& events) {
    PatternHeader h;
    bool any = false;
    int64_t lowNote = 0, highNote = 0, lowVelocity = 0, highVelocity = 0;
    for (const PackedEvent& e : events) {
        if (e.command != 0) continue;
        if (!any) {
            lowNote = highNote = e.note;
            lowVelocity = highVelocity = e.velocity;
            any = true;
        }
        lowNote = std::min(lowNote, e.note);
        highNote = std::max(highNote, e.note);
        lowVelocity = std::min(lowVelocity, e.velocity);
        highVelocity = std::max(highVelocity, e.velocity);
    }
    if (!any) return h;
    // Bases are capped at 255 because each is stored in one header byte, and the width covers the
    // rest. For example, notes 60 to 67 give base 60 and width 3, and equal velocities give width
    // 0, so velocities take no bits.
    h.noteBase = std::min<int64_t>(lowNote, 255);
    h.noteWidth = bitsFor(highNote - h.noteBase);
    h.velocityBase = std::min<int64_t>(lowVelocity, 255);
    h.velocityWidth = bitsFor(highVelocity - h.velocityBase);
    return h;
}

std::vector<uint8_t> encodePattern(std::vector<PackedEvent> events, const PatternHeader& header,
                                   const PresetBytes& presets, const SourcePos& where, Diagnostics& diags) {
    std::vector<PackedEvent> split;
    for (size_t i = 0; i < events.size(); ++i) {
        int64_t wait = events[i].delay;
        split.push_back(events[i]);
        // The event keeps kLongestDelay and quiet copies carry the remainder: a wait of 70000
        // becomes 32766, 32766 and 4468.
        if (wait <= kLongestDelay) continue;
        PackedEvent quiet;
        // Without a quiet event the wait is reported and the event is kept with its full delay.
        if (!quietEvent(events, i, presets, quiet)) {
            reportError(diags, events[i].pos,
                        "a wait of " + std::to_string(wait) + " ticks after this note-on exceeds the longest delay (" +
                            std::to_string(kLongestDelay) +
                            " ticks) and cannot be split here; add an 'off' or a 'set' before the wait");
            continue;
        }
        split.back().delay = kLongestDelay;
        wait -= kLongestDelay;
        while (wait > 0) {
            quiet.delay = std::min<int64_t>(wait, kLongestDelay);
            split.push_back(quiet);
            wait -= quiet.delay;
        }
    }
    // This check comes after splitting; a header that does not fit yields no bytes at all for the
    // pattern.
    if (header.noteWidth > 25 || header.velocityWidth > 25) {
        reportError(diags, where,
                    "the notes or velocities of this pattern span more than 2^25 values; a field is at most 25 bits");
        return {};
    }
    BitWriter stream;
    for (const PackedEvent& e : split) {
        // Short form: a 6-bit delay below 32. Long form: 32 plus delay/1024 in 6 bits, then
        // delay%1024 in 10 bits, so 5000 gives 36 and 904. The largest delay, 32766, gives 63 and
        // 1022, which leaves 63 and 1023 free for the end mark.
        if (e.delay < 32 && !e.longDelay) {
            stream.write(static_cast<uint32_t>(e.delay), 6);
        } else {
            stream.write(32 + static_cast<uint32_t>(e.delay >> 10), 6);
            stream.write(static_cast<uint32_t>(e.delay & 1023), 10);
        }
        // Note-offs (command 1) carry no operand beyond these two bits.
        stream.write(e.command, 2);
        switch (e.command) {
            case 0: {
                int64_t note = e.note - header.noteBase, velocity = e.velocity - header.velocityBase;
                // A note outside base to base+2^width-1 is reported and written as 0, so the
                // stream keeps its layout.
                if (note < 0 || (note >> header.noteWidth) != 0) {
                    reportError(diags, e.pos, "note " + std::to_string(e.note) + " does not fit the header: notes " +
                                                  std::to_string(header.noteBase) + " to " +
                                                  std::to_string(header.noteBase + (int64_t{1} << header.noteWidth) - 1));
                    note = 0;
                }
                if (velocity < 0 || (velocity >> header.velocityWidth) != 0) {
                    reportError(diags, e.pos,
                                "velocity " + std::to_string(e.velocity) + " does not fit the header: velocities " +
                                    std::to_string(header.velocityBase) + " to " +
                                    std::to_string(header.velocityBase + (int64_t{1} << header.velocityWidth) - 1));
                    velocity = 0;
                }
                stream.write(static_cast<uint32_t>(note), static_cast<uint32_t>(header.noteWidth));
                stream.write(static_cast<uint32_t>(velocity), static_cast<uint32_t>(header.velocityWidth));
                break;
            }
            case 2:
                stream.write(e.index, 4);
                stream.write(static_cast<uint8_t>(e.value), 8);
                break;
            case 3:
                stream.write(e.index, 4);
                break;
            default:
                break;
        }
    }
    stream.write(63, 6);
    stream.write(1023, 10);
    std::vector<uint8_t> out = {static_cast<uint8_t>(header.noteBase), static_cast<uint8_t>(header.noteWidth),
                                static_cast<uint8_t>(header.velocityBase), static_cast<uint8_t>(header.velocityWidth)};
    out.insert(out.end(), stream.bytes().begin(), stream.bytes().end());
    return out;
}
