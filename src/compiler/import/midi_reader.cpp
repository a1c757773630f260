/*
 * Parses a Standard MIDI File of format 0 or 1 into notes, program changes, the starting tempo and
 * meter, and the later tempo and meter changes. Reader walks the chunks, skips any not named MTrk,
 * and reads each track's events with running status, pairing note-ons with note-offs by channel
 * and key. The first problem found stops reading and becomes the error, which names the value of
 * at_ at that moment. On success, notes are sorted by start, channel and key, and program changes
 * by tick.
 */
#include "compiler/import/midi_reader.h"

#include <algorithm>
#include <map>

#include "compiler/musical_time.h"

namespace {

// Reaching this many notes makes reading fail.
constexpr size_t kMostNotes = 200000;
constexpr int64_t kLastTick = int64_t{1} << 40;
constexpr int64_t kLongestSong = 1000000;  // sixteenths, as long as one pattern line may be
constexpr size_t kMostTempoChanges = 1000;  // past these, a file's tempo changes are not kept
constexpr size_t kMostProgramChanges = 100000;  // and its program changes

class Reader {
public:
    Reader(const uint8_t* data, size_t size, MidiFile& out) : data_(data), size_(size), out_(out) {}

    bool run(std::string& error) {
        if (!header()) return fail(error);
        size_t tracks = 0;
        while (at_ < size_ && problem_.empty()) {
            // Each chunk header is a 4-byte type followed by a 4-byte big-endian length.
            if (size_ - at_ < 8) {
                problem_ = "a chunk header is cut short";
                break;
            }
            const bool isTrack = std::equal(data_ + at_, data_ + at_ + 4, "MTrk");
            const uint32_t length = word(at_ + 4);
            at_ += 8;
            // The length is compared with size_ - at_ rather than added to at_, so a huge length
            // cannot overflow the sum.
            if (length > size_ - at_) {
                problem_ = "a chunk of " + std::to_string(length) + " bytes runs past the end of the file";
                break;
            }
            if (isTrack) {
                track(at_ + length);
                ++tracks;
            }
            // at_ moves past the whole chunk whatever track read, so bytes after an End of Track
            // event are skipped.
            at_ += length;
        }
        if (problem_.empty() && tracks == 0) problem_ = "the file holds no track";
        // The tick is divided by the division before it is multiplied, so the result counts whole
        // quarters: an end of 960 at 480 ticks a quarter gives 2 * kStepsPerQuarter.
        for (const MidiNote& n : out_.notes)
            if (problem_.empty() && n.end / out_.division * kStepsPerQuarter > kLongestSong)
                problem_ = "the file plays longer than " + std::to_string(kLongestSong) + " sixteenth notes";
        if (!problem_.empty()) return fail(error);
        std::sort(out_.notes.begin(), out_.notes.end(), [](const MidiNote& a, const MidiNote& b) {
            return a.start != b.start ? a.start < b.start : a.channel != b.channel ? a.channel < b.channel : a.key < b.key;
        });
        // The sort is stable, so program changes on the same tick keep their order in the file.
        std::stable_sort(out_.programChanges.begin(), out_.programChanges.end(),
                         [](const auto& a, const auto& b) { return a.tick < b.tick; });
        return true;
    }

private:
    bool fail(std::string& error) {
        error = problem_ + " (at byte " + std::to_string(at_) + ")";
        return false;
    }

    uint32_t word(size_t p) const {
        return uint32_t{data_[p]} << 24 | uint32_t{data_[p + 1]} << 16 | uint32_t{data_[p + 2]} << 8 | data_[p + 3];
    }

    bool header() {
        if (size_ < 14 || !std::equal(data_, data_ + 4, "MThd")) {
            problem_ = "not a Standard MIDI File: it does not start with 'MThd'";
            return false;
        }
        const uint32_t length = word(4);
        // The track count in bytes 10 and 11 is not read; run counts the MTrk chunks instead.
        if (length < 6 || length > size_ - 8) {
            problem_ = "the header chunk has a length of " + std::to_string(length);
            return false;
        }
        out_.format = data_[8] << 8 | data_[9];
        const int division = data_[12] << 8 | data_[13];
        // A header longer than 6 bytes is skipped whole.
        at_ = 8 + length;
        if (out_.format > 1) {
            problem_ = "format " + std::to_string(out_.format) + " is not read; formats 0 and 1 are";
            return false;
        }
        if (division & 0x8000) {
            problem_ = "the file counts time in time-code frames, not in ticks per quarter note";
            return false;
        }
        if (division == 0) {
            problem_ = "the header gives 0 ticks per quarter note";
            return false;
        }
        out_.division = division;
        return true;
    }

    // A variable-length number of at most four bytes.
    bool number(size_t end, uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= end) {
                problem_ = "a track ends inside a number";
                return false;
            }
            const uint8_t b = data_[pos_++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        problem_ = "a number is longer than four bytes";
        return false;
    }

    bool need(size_t end, size_t count) {
        // This is written as end - pos_ so that no sum can overflow; it relies on pos_ never
        // passing end.
        if (end - pos_ >= count) return true;
        problem_ = "a track ends inside an event";
        return false;
    }

    // Each channel and key has a queue of (start tick, velocity) pairs. A note-on with a velocity
    // above 0 opens a note, and a note-off or a note-on of velocity 0 closes the oldest open note.
    void track(size_t end) {
        pos_ = at_;
        int64_t tick = 0;
        uint8_t status = 0;
        std::map<int, std::vector<std::pair<int64_t, int>>> open;  // channel * 128 + key -> starts
        while (pos_ < end && problem_.empty()) {
            uint32_t delta;
            if (!number(end, delta)) break;
            tick += delta;
            // One delta is below 2^28, so this limit keeps the running tick far from overflowing.
            if (tick > kLastTick) {
                problem_ = "an event lies beyond 2^40 ticks";
                break;
            }
            if (!need(end, 1)) break;
            // A byte with a clear top bit is data, so the last status byte is used again.
            if (data_[pos_] & 0x80) status = data_[pos_++];
            else if (status == 0) {
                problem_ = "a data byte stands where an event should start";
                break;
            }
            if (status == 0xFF) {
                // Meta and system-exclusive events cancel running status, so a data byte after
                // them is an error.
                status = 0;
                if (!need(end, 1)) break;
                const uint8_t type = data_[pos_++];
                uint32_t length;
                if (!number(end, length) || !need(end, length)) break;
                meta(type, length, tick);
                pos_ += length;
                // 0x2F is End of Track: the rest of the chunk is not read.
                if (type == 0x2F) break;
            } else if (status == 0xF0 || status == 0xF7) {
                status = 0;
                uint32_t length;
                if (!number(end, length) || !need(end, length)) break;
                pos_ += length;
            } else if (status >= 0xF0) {
                // Setting problem_ ends the loop on its next check.
                problem_ = "system message " + std::to_string(status) + " does not belong in a file";
            } else {
                const int kind = status >> 4, channel = status & 15;
                // Program change (0xC) and channel pressure (0xD) carry one data byte, and every
                // other channel message carries two.
                const size_t bytes = kind == 0xC || kind == 0xD ? 1 : 2;
                if (!need(end, bytes)) break;
                const uint8_t a = data_[pos_] & 0x7F, b = bytes == 2 ? data_[pos_ + 1] & 0x7F : 0;
                pos_ += bytes;
                if (kind == 0xC && out_.programChanges.size() < kMostProgramChanges)
                    out_.programChanges.push_back({tick, channel, a});
                auto& starts = open[channel * 128 + a];
                if (kind == 0x9 && b > 0) {
                    if (!starts.empty()) close(starts, channel, a, tick);  // a key struck again ends its note
                    starts.push_back({tick, b});
                } else if ((kind == 0x8 || kind == 0x9) && !starts.empty()) {
                    close(starts, channel, a, tick);
                }
            }
        }
        // Notes still held when the track ends are closed at the last tick read.
        for (auto& [index, starts] : open)
            while (!starts.empty()) close(starts, index / 128, index % 128, tick);
    }

    void close(std::vector<std::pair<int64_t, int>>& starts, int channel, int key, int64_t tick) {
        // Once the cap is reached, the queue is emptied so that the closing loop in track can
        // stop.
        if (out_.notes.size() >= kMostNotes) {
            problem_ = "the file holds more than " + std::to_string(kMostNotes) + " notes";
            starts.clear();
            return;
        }
        out_.notes.push_back({starts.front().first, tick, channel, key, starts.front().second});
        starts.erase(starts.begin());
    }

    void meta(uint8_t type, uint32_t length, int64_t tick) {
        const uint8_t* p = data_ + pos_;
        if (type == 0x51 && length == 3) {
            // The 0x51 tempo is three big-endian bytes.
            const uint32_t tempo = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            // Only the first tempo at tick 0 sets the starting tempo; any later one, including
            // another at tick 0, goes into tempoChanges.
            if (tick == 0 && !tempoSet_) out_.tempo = tempo;
            else if (out_.tempoChanges.size() < kMostTempoChanges) out_.tempoChanges.emplace_back(tick, tempo);
            tempoSet_ |= tick == 0;
        } else if (type == 0x58 && length >= 2) {
            // In a 0x58 event, p[0] gives the beats and p[1] the power of two of the note value,
            // so a p[1] of 4 or less allows notes up to sixteenths.
            if (tick == 0 && !meterSet_ && p[0] >= 1 && p[0] <= kMostBeatsInBar && p[1] <= 4) {
                out_.meterBeats = p[0];
                out_.meterNote = 1 << p[1];
            } else if (p[0] != out_.meterBeats || (1 << std::min<int>(p[1], 8)) != out_.meterNote) {
                // Tracks are read one after another, so a later track may hold an earlier change;
                // the earliest one is kept.
                if (out_.meterChanges++ == 0 || tick < out_.firstMeterChange) {
                    out_.firstMeterChange = tick;
                    out_.changedMeterBeats = p[0];
                    out_.changedMeterNote = 1 << std::min<int>(p[1], 8);
                }
            }
            meterSet_ |= tick == 0;
        }
    }

    const uint8_t* data_;
    size_t size_;
    MidiFile& out_;
    size_t at_ = 0;   // the chunk being read
    size_t pos_ = 0;  // within a track
    std::string problem_;
    bool tempoSet_ = false, meterSet_ = false;
};

}  // namespace

bool readMidi(const uint8_t* data, size_t size, MidiFile& out, std::string& error) {
    // out is reset so that nothing from an earlier read remains. On failure it may still hold what
    // was read before the problem.
    out = MidiFile{};
    return Reader(data, size, out).run(error);
}
