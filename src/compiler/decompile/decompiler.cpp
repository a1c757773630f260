#include "compiler/decompile/decompiler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

#include "compiler/decompile/song_content.h"
#include "compiler/encode/pattern_encoder.h"
#include "compiler/encode/song_compiler.h"
#include "compiler/instrument_library.h"
#include "compiler/note_names.h"
#include "compiler/param_names.h"
#include "compiler/parse/song_parser.h"
#include "compiler/source_lines.h"
#include "compiler/stroke_names.h"
#include "song/format.h"
#include "song/song_builder.h"

namespace {

// The characters that stand for glyph codes 0 to 47 in a decompiled glyph line.
const char kGlyphChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-+*/=:;'";
// Index 23 of the 24 tracks, that is channel 5, lane 3 in the `track` lines.
constexpr int kMasterTrack = 23;

// Holds the decoded content by reference and appends every line to `out`; patternNames maps a
// pattern's offset to the name p1, p2 and so on.
struct Writer {
    const SongContent& c;
    std::string out;
    std::map<uint16_t, std::string> patternNames;
    bool presetShown[15] = {};
    std::set<int> allowClipping;  // presets written with `allow clipping`

    void line(const std::string& text) {
        out += text;
        out += '\n';
    }

    // Puts a space before each value, so `name + join({1, 2})` gives "name 1 2" and an empty list
    // adds nothing.
    static std::string join(const std::vector<int64_t>& values) {
        std::string s;
        for (int64_t v : values) {
            s += ' ';
            s += std::to_string(v);
        }
        return s;
    }

    template <typename T>
    void rawTable(const char* name, const std::vector<uint8_t>& bytes, const T* standard, size_t size) {
        // A table identical to the standard one is left out, since the compiler then uses the
        // standard one; otherwise each byte is printed as type T, so the same byte can come out
        // signed or unsigned.
        if (bytes.size() == size && std::memcmp(bytes.data(), standard, size) == 0) return;
        std::vector<int64_t> values;
        for (uint8_t b : bytes) values.push_back(static_cast<T>(b));
        line(name + join(values));
    }

    void tables() {
        bool standardOrder = true;
        // The `sections` line is written only when the order differs from 0, 1, 2 and so on.
        for (int i = 0; i < kSectionCount; ++i) standardOrder &= c.order[i] == i;
        if (!standardOrder) {
            std::string s = "sections";
            for (SectionId id : c.order) s += std::string(" ") + sectionTag(id);
            line(s);
        }
        rawTable("exponents", c.paramExponents, kParamExponents, 51);
        rawTable("vocoder-exponents", c.vocoderExponents, kVocoderExponents, 22);
        rawTable("vocoder-a", c.vocoderA, kVocoderMantissas, 22);
        rawTable("vocoder-b", c.vocoderB, kVocoderMantissas, 22);
        rawTable("reverb-primes", c.reverbPrimes, kReverbPrimes, 24);
    }

    int exponent(int index) const { return static_cast<int8_t>(c.paramExponents[index]); }

    std::string value(int index, int byte) const {
        std::string text = formatParam(index, byte, exponent(index));
        // When formatParam has no text for the value, the raw byte is written so the value still
        // compiles back.
        return text.empty() ? "byte " + std::to_string(byte) : text;
    }

    // The presets in `wanted`, or every one that is not all zero.
    void instruments(uint32_t wanted = 0) {
        // Fifteen presets of 51 bytes each, preset p starting at byte 51 * p. A nonzero `wanted`
        // picks presets by bit, all-zero ones included: wanted = 5 writes presets 0 and 2; with 0,
        // every preset holding a nonzero byte is written.
        for (int p = 0; p < 15; ++p) {
            const uint8_t* bytes = c.presets.data() + 51 * p;
            bool any = false;
            for (int k = 0; k < 51; ++k) any |= bytes[k] != 0;
            if (wanted ? !(wanted >> p & 1) : !any) continue;
            presetShown[p] = true;
            line("");
            line("instrument inst" + std::to_string(p) + " " + std::to_string(p));
            int8_t defaults[kParamCount];
            // Defaults come from the image's own exponent table, and only parameters differing
            // from them are written, so an unchanged parameter keeps its default when compiled
            // again.
            defaultInstrument(reinterpret_cast<const int8_t*>(c.paramExponents.data()), defaults);
            for (int k = 0; k < 51; ++k)
                if (static_cast<int8_t>(bytes[k]) != defaults[k])
                    line(std::string("  ") + paramName(k) + " " + value(k, static_cast<int8_t>(bytes[k])));
            if (allowClipping.count(p)) line("  allow clipping");
            line("end");
        }
    }

    std::string event(const ContentEvent& e, int64_t velocity) const {
        std::string s;
        // Command 0 is a note, 1 an off, 2 a parameter set, and any other a preset load; a note
        // shows its velocity only when it differs from the pattern's `velocity` line.
        switch (e.command) {
            case 0:
                s = formatNote(e.note);
                if (e.velocity != velocity) s += " " + std::to_string(e.velocity);
                break;
            case 1: s = "off"; break;
            case 2: s = std::string("set ") + paramName(e.index) + " " + value(e.index, e.value); break;
            default:
                s = e.index < 15 && presetShown[e.index] ? "load inst" + std::to_string(e.index)
                                                         : "load " + std::to_string(e.index);
        }
        // `long` is added only when the event was stored in long form with a delay below 32;
        // masterFits uses the same test.
        if (e.longForm && e.delay < 32) s += " long";
        return s;
    }

    // Copies only command, note and velocity, which are what smallestHeader is given to choose a
    // header.
    static std::vector<PackedEvent> packed(const std::vector<ContentEvent>& events) {
        std::vector<PackedEvent> out;
        for (const ContentEvent& e : events) {
            PackedEvent p;
            p.command = e.command;
            p.note = e.note;
            p.velocity = e.velocity;
            out.push_back(p);
        }
        return out;
    }

    void pattern(const ContentPattern& p) {
        const std::vector<ContentEvent>& events = p.events;
        // The step is the largest of 8 down to 1 that divides the gcd of all delays, so every
        // delay is a whole number of steps: delays 12, 24 and 0 give gcd 12 and step 6. All-zero
        // delays give gcd 0 and step 8.
        uint32_t gcd = 0;
        std::map<int64_t, int> velocities;
        for (const ContentEvent& e : events) {
            gcd = std::gcd(gcd, e.delay);
            if (e.command == 0) ++velocities[e.velocity];
        }
        uint32_t step = 1;
        for (uint32_t s = 8; s >= 1; --s)
            if (gcd % s == 0) {
                step = s;
                break;
            }
        // The most frequent note velocity up to 255 becomes the pattern's `velocity`; on a tie the
        // lowest wins, since the map is ascending and only a larger count replaces it.
        int64_t velocity = -1;
        int best = 0;
        for (const auto& [v, count] : velocities)
            if (count > best && v <= 255) {
                best = count;
                velocity = v;
            }
        line("");
        line("pattern " + patternNames[p.offset]);
        line("  step " + std::to_string(step));
        if (velocity >= 0) line("  velocity " + std::to_string(velocity));
        PatternHeader h = smallestHeader(packed(events));
        // The header is written only when it differs from the smallest one for these events.
        if (h.noteBase != p.header[0] || h.noteWidth != p.header[1] || h.velocityBase != p.header[2] ||
            h.velocityWidth != p.header[3])
            line("  header " + std::to_string(p.header[0]) + " " + std::to_string(p.header[1]) + " " +
                 std::to_string(p.header[2]) + " " + std::to_string(p.header[3]));
        std::string text;
        for (size_t i = 0; i < events.size(); ++i) {
            const ContentEvent& e = events[i];
            if (!text.empty()) text += ' ';
            text += event(e, velocity);
            // Events with delay 0 share a line with what follows; the last event always ends a
            // line.
            if (e.delay == 0 && i + 1 < events.size()) continue;
            uint32_t steps = e.delay / step;
            // A delay of 1 to 4 steps is the line plus one `.` per extra step (delay 18 at step 6:
            // the line and two dots); 0 or more than 4 steps is written as `~N`.
            if (steps == 0 || steps > 4) {
                line("  " + text + " ~" + std::to_string(steps));
            } else {
                line("  " + text);
                for (uint32_t r = 1; r < steps; ++r) line("  .");
            }
            text.clear();
        }
        line("end");
    }

    // Whether a master block gives back exactly the master lane's track.
    bool masterFits() const {
        // The master block fits only when the track is one pattern with an all-zero header whose
        // events each set parameter 1, none stored long under 32, and only the last has delay 0.
        const std::vector<uint16_t>& list = c.lists[kMasterTrack];
        if (list.size() != 1) return false;
        const ContentPattern* p = c.pattern(list[0]);
        if (p->events.empty() || p->header[0] || p->header[1] || p->header[2] || p->header[3]) return false;
        for (size_t i = 0; i < p->events.size(); ++i) {
            const ContentEvent& e = p->events[i];
            bool last = i + 1 == p->events.size();
            if (e.command != 2 || e.index != 1 || (e.longForm && e.delay < 32) || (e.delay == 0) != last) return false;
        }
        return true;
    }

    void master() {
        line("");
        line("master");
        int64_t tick = 0;
        // Each event's level is placed at the sum of the delays before it: delays 10 and 0 give
        // `at 0` and `at 10`.
        for (const ContentEvent& e : c.pattern(c.lists[kMasterTrack][0])->events) {
            line("  at " + std::to_string(tick) + " level " + value(1, e.value));
            tick += e.delay;
        }
        line("end");
    }

    void tracks() {
        // Names follow the order of c.patterns: the first gets p1, the next p2.
        for (const ContentPattern& p : c.patterns) patternNames[p.offset] = std::to_string(patternNames.size() + 1).insert(0, 1, 'p');
        bool masterBlock = masterFits();
        std::map<uint16_t, bool> used;
        // Patterns reached only from the master lane are not written when the master block stands
        // in for that lane.
        for (int t = 0; t < 24; ++t)
            if (!(t == kMasterTrack && masterBlock))
                for (uint16_t o : c.lists[t]) used[o] = true;
        for (const ContentPattern& p : c.patterns)
            if (used[p.offset]) pattern(p);
        for (int t = 0; t < 24; ++t) {
            const std::vector<uint16_t>& list = c.lists[t];
            if (list.empty() || (t == kMasterTrack && masterBlock)) continue;
            line("");
            line("track " + std::to_string(t / 4) + " " + std::to_string(t % 4));
            for (size_t i = 0; i < list.size();) {
                size_t run = 1;
                while (i + run < list.size() && list[i + run] == list[i]) ++run;
                line("  " + patternNames[list[i]] + (run > 1 ? " x" + std::to_string(run) : ""));
                i += run;
            }
            line("end");
        }
        // A master lane that does not fit the block has already been written as an ordinary track
        // 5 3.
        if (masterBlock) {
            master();
        } else if (c.lists[kMasterTrack].empty()) {
            // Source without a master level plays at level 1; this image sets none.
            line("");
            line("# The image sets no master level: the song is silent.");
            line("master");
            line("end");
        }
    }

    static std::string floatText(uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, 4);
        char text[32];
        // Subnormals are written as bits: with flush-to-zero on, a decimal would turn into 0.
        if (std::isnormal(f) || f == 0) {
            std::snprintf(text, sizeof text, "%.9g", f);
            float back = std::strtof(text, nullptr);
            if (std::memcmp(&back, &bits, 4) == 0) return text;
        }
        std::snprintf(text, sizeof text, "0x%08x", bits);
        return text;
    }

    void automation() {
        bool any = false;
        // Automation is written when any band has a base, a step or keyframes; an empty band gets
        // no lines.
        for (int b = 0; b < 16; ++b) any |= c.baseBits[b] || c.stepBits[b] || !c.keyframes[b].empty();
        if (!any) return;
        line("");
        line("automation");
        for (int b = 0; b < 16; ++b) {
            if (!c.baseBits[b] && !c.stepBits[b] && c.keyframes[b].empty()) continue;
            std::string band = "  band " + std::to_string(b);
            line(band + " base " + floatText(c.baseBits[b]) + " step " + floatText(c.stepBits[b]));
            const std::vector<ContentKeyframe>& keys = c.keyframes[b];
            // Keys go twelve to a line as `position:kLevel`: 30 keys give lines of 12, 12 and 6.
            for (size_t i = 0; i < keys.size(); i += 12) {
                std::string s = band + " keys";
                for (size_t k = i; k < keys.size() && k < i + 12; ++k) {
                    s += ' ';
                    s += std::to_string(keys[k].position);
                    s += ":k";
                    s += std::to_string(keys[k].level);
                }
                line(s);
            }
        }
        line("end");
        for (int bus = 0; bus < 2; ++bus) {
            if (c.segments[bus].empty()) continue;
            line("");
            line(bus == 0 ? "vocoder A" : "vocoder B");
            const std::vector<uint16_t>& words = c.segments[bus];
            for (size_t i = 0; i < words.size(); ++i) {
                uint16_t w = words[i];
                // A hold word gives its ticks under the mask; any other word is a row count
                // followed by a first row, so count 400 with row 10 writes `rows 10..409`. A last
                // count with no row after it writes nothing.
                if (w & kHoldSegment) {
                    line("  hold " + std::to_string(w & kSegmentTicksMask));
                } else if (i + 1 < words.size()) {
                    uint16_t r = words[++i];
                    line("  rows " + std::to_string(r) + ".." + std::to_string(r + w - 1));
                }
            }
            line("end");
        }
    }

    void picture() {
        // An empty block keeps a titled song's picture empty: without one
        // the compiler would show the title there.
        if (!c.message.empty() || !c.title.empty()) {
            line("");
            line("message");
            std::string text;
            // The message splits at byte 10 into `|` lines; looping up to the size writes the last
            // line too, so "a\nb" gives two lines and an empty message with a title gives one
            // empty line.
            for (size_t i = 0; i <= c.message.size(); ++i) {
                if (i == c.message.size() || c.message[i] == 10) {
                    line("  |" + escapeText(text, 0));
                    text.clear();
                } else {
                    text += static_cast<char>(c.message[i]);
                }
            }
            line("end");
        }
        bool used[kGlyphCount] = {};
        for (uint8_t code : c.glyphLine)
            if (code < kGlyphCount) used[code] = true;
        bool anyGlyph = false;
        for (uint32_t g = 0; g < kGlyphCount; ++g) {
            const uint8_t* e = c.glyphTable.data() + 3 * g;
            // A glyph's strokes are three bytes, lowest first; a glyph is written when it has
            // strokes or the glyph line uses it.
            uint32_t flags = e[0] | (e[1] << 8) | (uint32_t{e[2]} << 16);
            if (!flags && !used[g]) continue;
            if (!anyGlyph) line("");
            anyGlyph = true;
            std::string s = std::string("glyph \"") + escapeText(std::string(1, kGlyphChars[g]), '"') + "\" code " +
                            std::to_string(g) + " =";
            for (int bit = 0; bit < kStrokeCount; ++bit)
                if (flags & (1u << bit)) s += std::string(" ") + strokeName(bit);
            line(s);
        }
        if (!c.glyphLine.empty()) {
            std::string text;
            // A code past the glyph table shows as '?'.
            for (uint8_t code : c.glyphLine) text += code < kGlyphCount ? kGlyphChars[code] : '?';
            line("glyph-line \"" + escapeText(text, '"') + "\"");
        }
    }
};

std::string writeSource(const SongContent& content, const std::set<int>& allowClipping) {
    Writer w{content, "", {}, {}, allowClipping};
    w.line("# Song source written by songtool decompile.");
    if (!content.title.empty()) w.line("title \"" + escapeText(content.title, '"') + "\"");
    w.tables();
    w.instruments();
    w.tracks();
    w.automation();
    w.picture();
    return w.out;
}

// The presets whose instrument the compiler, measuring `text` with the probe,
// refuses at its line: played as this song plays them, they clip far over full scale.
std::set<int> refusedInstruments(const std::string& text, const InstrumentProbe& probe) {
    // The loader ignores the path, so every file asked for, includes too, reads as this same text.
    const SourceLoader memory = [&](const std::string&, std::string& out) {
        out = text;
        return true;
    };
    SongSource source;
    Diagnostics diags;
    SongTables tables;
    std::set<int> refused;
    // Nothing is refused when parsing fails or when the song compiles; otherwise each error on an
    // instrument's line marks that instrument's slot.
    if (!parseSong("decompiled.txt", memory, source, diags) || compileSong(source, tables, diags, &probe)) return refused;
    for (const InstrumentDef& def : source.instruments)
        for (const Diagnostic& d : diags.list)
            if (d.isError && d.pos.line == def.pos.line) refused.insert(def.slot);
    return refused;
}

}  // namespace

std::string decompileSong(const SongView& song, const InstrumentProbe* probe) {
    const SongContent content = decodeSong(song);
    const std::string text = writeSource(content, {});
    if (probe == nullptr) return text;
    const std::set<int> refused = refusedInstruments(text, *probe);
    // At most one check compile: the text is written again only when some preset was refused.
    return refused.empty() ? text : writeSource(content, refused);
}

std::string instrumentSource(const SongView& song, uint32_t presets) {
    SongContent content = decodeSong(song);
    Writer w{content, "", {}, {}, {}};
    w.tables();
    // With presets 0 only the differing tables are written; title, tracks, automation and picture
    // never are.
    if (presets) w.instruments(presets);
    return w.out;
}
