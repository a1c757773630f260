#include "compiler/song_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/note_names.h"
#include "compiler/param_names.h"
#include "compiler/source_lines.h"
#include "compiler/stroke_names.h"
#include "files/bounded_read.h"
#include "song/song_view.h"

namespace fs = std::filesystem;

namespace {

bool parseInteger(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    out = std::stoll(text);
    return true;
}

// A decimal number with an optional unit glued to it ("1.5s", "440Hz").
bool parseNumberWithUnit(const std::string& text, double& value, std::string& unit) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' ||
                          text[0] == '+' || text[0] == '.'))
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || std::isinf(value) || std::isnan(value)) return false;
    if (std::strchr(begin, 'x') || std::strchr(begin, 'X') || std::strchr(begin, 'n') || std::strchr(begin, 'N'))
        return false;  // no hexadecimal floats, infinities or NaNs
    unit = std::string(end);
    return true;
}

// Includes nest at most this deep, and one song reads at most this many
// files: a few files that each include the next twice would otherwise ask
// for millions.
constexpr size_t kMaxIncludeDepth = 64;
constexpr size_t kMaxSourceFiles = 1024;

// The path with every link resolved, or empty when it does not exist.
std::string realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string out = real;
    std::free(real);
    return out;
}

bool isUnitWord(const std::string& text) {
    return text == "s" || text == "ms" || text == "samples" || text == "Hz";
}

class Parser {
public:
    Parser(const SourceLoader& loader, SongSource& out, Diagnostics& diags)
        : loader_(loader), out_(out), diags_(diags) {}

    void parseFile(const std::string& path, const SourcePos& from) {
        // Files are told apart by their real paths, so that no link or
        // spelling of a name hides a cycle.
        std::string key = realPath(path);
        if (key.empty()) key = fs::path(path).lexically_normal().generic_string();
        for (const Open& open : stack_) {
            if (open.key == key) {
                reportError(diags_, from, "include cycle: " + chain(path));
                return;
            }
        }
        if (stack_.size() >= kMaxIncludeDepth) {
            reportError(diags_, from, "includes nest deeper than " + std::to_string(kMaxIncludeDepth) +
                                          " files: " + chain(path));
            return;
        }
        if (++files_ > kMaxSourceFiles) {
            if (files_ == kMaxSourceFiles + 1)
                reportError(diags_, from, "a song reads at most " + std::to_string(kMaxSourceFiles) +
                                              " files, counting every include; stopped at " + chain(path));
            return;
        }
        std::string text;
        if (!loader_(path, text)) {
            reportError(diags_, from, "cannot read '" + path + "'" + (text.empty() ? "" : ": " + text));
            return;
        }
        sourceBytes_ += text.size();
        if (sourceBytes_ > kMaxInputBytes) {
            reportError(diags_, from, "the song's source with its includes is larger than the " +
                                          limitText(kMaxInputBytes) + " limit: " + chain(path));
            return;
        }
        stack_.push_back({key, path});
        std::string savedFile = file_;
        file_ = path;
        std::vector<SourceLine> lines = splitSourceLines(path, text, diags_);
        text.clear();
        text.shrink_to_fit();
        size_t i = 0;
        while (i < lines.size()) i = statement(lines, i);
        file_ = savedFile;
        stack_.pop_back();
    }

    void setRoot(const std::string& mainPath) {
        root_ = fs::path(mainPath).parent_path().lexically_normal();
        realRoot_ = realPath(root_.empty() ? "." : root_.string());
    }

private:
    SourcePos at(const SourceLine& line, const Token& t) const { return {file_, line.number, t.column}; }
    SourcePos at(const SourceLine& line) const {
        return {file_, line.number, line.isText ? line.textColumn - 1 : line.tokens[0].column};
    }
    SourcePos afterEnd(const SourceLine& line) const {
        const Token& t = line.tokens.back();
        return {file_, line.number, t.column + static_cast<int>(t.text.size()) + 1};
    }

    void error(const SourcePos& p, const std::string& m) { reportError(diags_, p, m); }

    bool needTokens(const SourceLine& line, size_t count, const char* usage) {
        if (line.tokens.size() >= count) return true;
        error(afterEnd(line), std::string("incomplete statement; write: ") + usage);
        return false;
    }

    bool integerArg(const SourceLine& line, size_t index, int64_t lo, int64_t hi, const char* what, int64_t& out) {
        if (index >= line.tokens.size()) {
            error(afterEnd(line), std::string("missing ") + what);
            return false;
        }
        const Token& t = line.tokens[index];
        if (!parseInteger(t.text, out) || out < lo || out > hi) {
            error(at(line, t), std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                                   std::to_string(hi) + ", not '" + t.text + "'");
            return false;
        }
        return true;
    }

    // Velocities are 0 to 127; an image may hold more (it plays them louder
    // than full), so a source that says so compiles, with a warning.
    void warnLoudVelocity(const SourcePos& pos, int64_t velocity) {
        if (velocity > 127)
            reportWarning(diags_, pos, "velocity " + std::to_string(velocity) +
                                           " is above 127, the full velocity; it plays louder than full");
    }

    void extraTokens(const SourceLine& line, size_t used) {
        if (used < line.tokens.size())
            error(at(line, line.tokens[used]), "unexpected '" + line.tokens[used].text + "' at the end of the statement");
    }

    // Finds the line holding `end` for the block opened at `open`; reports an unterminated block.
    size_t blockEnd(const std::vector<SourceLine>& lines, size_t open, const std::string& what) {
        for (size_t i = open + 1; i < lines.size(); ++i)
            if (!lines[i].isText && lines[i].tokens.size() == 1 && lines[i].tokens[0].text == "end") return i;
        error(at(lines[open]), what + " has no 'end'");
        return lines.size();
    }

    size_t statement(const std::vector<SourceLine>& lines, size_t i) {
        const SourceLine& line = lines[i];
        if (line.isText) {
            error(at(line), "a text line ('|') belongs inside a message block");
            return i + 1;
        }
        const std::string& word = line.tokens[0].text;
        if (word == "include") return include(line), i + 1;
        if (word == "step") return songStep(line), i + 1;
        if (word == "velocity") {
            if (integerArg(line, 1, 0, 255, "the default velocity", out_.velocity))
                warnLoudVelocity(at(line, line.tokens[1]), out_.velocity);
            extraTokens(line, 2);
            return i + 1;
        }
        if (word == "instrument") return instrument(lines, i);
        if (word == "pattern") return pattern(lines, i);
        if (word == "track") return track(lines, i);
        if (word == "master") return master(lines, i);
        if (word == "automation") return automation(lines, i);
        if (word == "vocoder") return vocoder(lines, i);
        if (word == "message") return message(lines, i);
        if (word == "glyph") return glyph(line), i + 1;
        if (word == "glyph-line") return glyphLine(line), i + 1;
        if (word == "exponents") return rawTable(line, out_.paramExponents, 51, -128, 127), i + 1;
        if (word == "vocoder-exponents") return rawTable(line, out_.vocoderExponents, 22, -128, 127), i + 1;
        if (word == "vocoder-a") return rawTable(line, out_.vocoderA, 22, -128, 127), i + 1;
        if (word == "vocoder-b") return rawTable(line, out_.vocoderB, 22, -128, 127), i + 1;
        if (word == "reverb-primes") return rawTable(line, out_.reverbPrimes, 24, 0, 255), i + 1;
        if (word == "sections") return sections(line), i + 1;
        if (word == "end") {
            error(at(line), "'end' without a block to close");
            return i + 1;
        }
        error(at(line), "unknown statement '" + word +
                            "'; expected include, step, velocity, instrument, pattern, track, master, automation, "
                            "vocoder, message, glyph, glyph-line, exponents, vocoder-exponents, vocoder-a, "
                            "vocoder-b, reverb-primes or sections");
        return i + 1;
    }

    void include(const SourceLine& line) {
        if (!needTokens(line, 2, "include \"FILE\"")) return;
        const Token& t = line.tokens[1];
        extraTokens(line, 2);
        fs::path rel(t.text);
        if (!t.quoted || t.text.empty()) {
            error(at(line, t), "the file to include must be given in quotes");
            return;
        }
        if (rel.is_absolute() || (!t.text.empty() && (t.text[0] == '/' || t.text[0] == '\\'))) {
            error(at(line, t), "include takes a path relative to the including file, not an absolute path");
            return;
        }
        for (unsigned char c : t.text) {
            if (c < 0x20 || c == 0x7f) {
                error(at(line, t), "the file name '" + escapeText(t.text, '\'') + "' holds a control byte");
                return;
            }
        }
        fs::path full = (fs::path(file_).parent_path() / rel).lexically_normal();
        fs::path inside = full.lexically_relative(root_);
        if (inside.empty() || *inside.begin() == "..") {
            error(at(line, t), "'" + t.text + "' lies outside the song's folder");
            return;
        }
        // The text may stay inside while a link leads out: the real path decides.
        const std::string real = realPath(full.string());
        if (!real.empty() && !realRoot_.empty() &&
            real.compare(0, realRoot_.size() + 1, realRoot_ + "/") != 0 && realRoot_ != "/") {
            error(at(line, t), "'" + t.text + "' leads outside the song's folder (to " + real + ")");
            return;
        }
        parseFile(full.generic_string(), at(line, t));
    }

    void songStep(const SourceLine& line) {
        if (out_.step != 0) error(at(line), "the song's step is already given");
        integerArg(line, 1, 1, 32766, "the step in ticks", out_.step);
        out_.stepPos = at(line);
        extraTokens(line, 2);
    }

    // PARAM VALUE [UNIT] or PARAM byte N, starting at token `k`; returns the next token.
    size_t paramValue(const SourceLine& line, size_t k, int index, ParamValue& out) {
        out.index = index;
        if (k >= line.tokens.size()) {
            error(afterEnd(line), std::string("missing value of ") + paramName(index));
            return k;
        }
        const Token& t = line.tokens[k];
        out.pos = at(line, t);
        if (t.text == "byte") {
            int64_t b;
            if (!integerArg(line, k + 1, -128, 127, "a raw byte", b)) return k + 2;
            out.raw = true;
            out.byte = b;
            return k + 2;
        }
        if (!parseNumberWithUnit(t.text, out.value, out.unit)) {
            error(out.pos, std::string("the value of ") + paramName(index) + " must be " + paramUnitHelp(index) +
                               " or 'byte N', not '" + t.text + "'");
            return k + 1;
        }
        if (out.unit.empty() && k + 1 < line.tokens.size() && isUnitWord(line.tokens[k + 1].text)) {
            out.unit = line.tokens[k + 1].text;
            return k + 2;
        }
        return k + 1;
    }

    size_t instrument(const std::vector<SourceLine>& lines, size_t open) {
        size_t close = blockEnd(lines, open, "instrument block");
        const SourceLine& head = lines[open];
        InstrumentDef def;
        def.pos = at(head);
        if (needTokens(head, 2, "instrument NAME [PRESET] [like OTHER]")) {
            def.name = head.tokens[1].text;
            size_t k = 2;
            if (k < head.tokens.size() && head.tokens[k].text != "like") {
                int64_t slot;
                if (integerArg(head, k, 0, 14, "the preset number", slot)) def.slot = static_cast<int>(slot);
                ++k;
            }
            if (k < head.tokens.size() && head.tokens[k].text == "like" && needTokens(head, k + 2, "like OTHER")) {
                def.like = head.tokens[k + 1].text;
                def.likePos = at(head, head.tokens[k + 1]);
                k += 2;
            }
            extraTokens(head, k);
        }
        for (size_t i = open + 1; i < close; ++i) {
            const SourceLine& line = lines[i];
            if (line.isText) {
                error(at(line), "a text line ('|') belongs inside a message block");
                continue;
            }
            const Token& first = line.tokens[0];
            if (first.text == "like") {
                if (needTokens(line, 2, "like INSTRUMENT")) {
                    def.like = line.tokens[1].text;
                    def.likePos = at(line, line.tokens[1]);
                }
                extraTokens(line, 2);
                continue;
            }
            int index = findParam(first.text);
            if (index < 0) {
                error(at(line, first), "unknown instrument parameter '" + first.text + "'");
                continue;
            }
            ParamValue v;
            extraTokens(line, paramValue(line, 1, index, v));
            def.params.push_back(v);
        }
        out_.instruments.push_back(def);
        return close + 1;
    }

    // One event starting at token k of a pattern line; returns the next token.
    size_t event(const SourceLine& line, size_t k, std::vector<EventDef>& events) {
        const Token& t = line.tokens[k];
        EventDef e;
        e.pos = at(line, t);
        if (t.text == "off") {
            e.kind = EventKind::NoteOff;
            events.push_back(e);
            return k + 1;
        }
        if (t.text == "long") {
            if (events.empty()) error(e.pos, "'long' follows the event whose delay it stores in the long form");
            else events.back().longDelay = true;
            return k + 1;
        }
        if (t.text == "set") {
            e.kind = EventKind::SetParam;
            if (k + 1 >= line.tokens.size()) {
                error(afterEnd(line), "incomplete event; write: set PARAMETER VALUE");
                return k + 1;
            }
            const Token& name = line.tokens[k + 1];
            int index = findParam(name.text);
            if (index < 0 || index >= kLiveParamCount) {
                std::string live;
                for (int i = 0; i < kLiveParamCount; ++i) live += std::string(i ? ", " : "") + paramName(i);
                error(at(line, name), "'" + name.text + "' is not a live parameter; a pattern can set " + live);
                return k + 3;
            }
            size_t next = paramValue(line, k + 2, index, e.param);
            events.push_back(e);
            return next;
        }
        if (t.text == "load") {
            e.kind = EventKind::LoadPreset;
            if (k + 1 >= line.tokens.size()) {
                error(afterEnd(line), "incomplete event; write: load INSTRUMENT");
                return k + 1;
            }
            const Token& name = line.tokens[k + 1];
            int64_t number;
            if (parseInteger(name.text, number)) {
                if (number < 0 || number > 15) {
                    error(at(line, name), "a preset number must be from 0 to 15, not " + name.text);
                    return k + 2;
                }
                e.presetIndex = static_cast<int>(number);
            } else {
                e.instrument = name.text;
            }
            e.param.pos = at(line, name);
            events.push_back(e);
            return k + 2;
        }
        int64_t note = parseNote(t.text);
        if (note < 0) {
            if (looksLikeNote(t.text))
                error(e.pos, "unknown note '" + t.text + "'; a note is a letter A to G, then '-', '#' or 'b', then an octave 0 to 9 (C-4, F#2, Bb3), or nNUMBER");
            else
                error(e.pos, "unknown event '" + t.text + "'; expected a note (C-4, F#2, n60), off, set, load or long");
            return k + 1;
        }
        if (note > 255 + (int64_t{1} << 25) - 1) {
            error(e.pos, "note " + t.text + " is out of range; notes go up to 255 + 2^25 - 1");
            return k + 1;
        }
        e.kind = EventKind::NoteOn;
        e.note = note;
        size_t next = k + 1;
        if (next < line.tokens.size()) {
            int64_t v;
            const Token& vt = line.tokens[next];
            if (parseInteger(vt.text, v)) {
                if (v < 0 || v > 255 + (int64_t{1} << 25) - 1) {
                    error(at(line, vt), "velocity " + vt.text + " is out of range; a velocity is 0 or more (127 is full)");
                    v = 0;
                }
                warnLoudVelocity(at(line, vt), v);
                e.velocity = v;
                ++next;
            }
        }
        events.push_back(e);
        return next;
    }

    size_t pattern(const std::vector<SourceLine>& lines, size_t open) {
        size_t close = blockEnd(lines, open, "pattern block");
        const SourceLine& head = lines[open];
        PatternDef def;
        def.pos = at(head);
        if (needTokens(head, 2, "pattern NAME")) def.name = head.tokens[1].text;
        extraTokens(head, 2);
        for (size_t i = open + 1; i < close; ++i) {
            const SourceLine& line = lines[i];
            if (line.isText) {
                error(at(line), "a text line ('|') belongs inside a message block");
                continue;
            }
            const std::string& word = line.tokens[0].text;
            if (word == "step") {
                integerArg(line, 1, 1, 32766, "the step in ticks", def.step);
                extraTokens(line, 2);
                continue;
            }
            if (word == "velocity") {
                if (integerArg(line, 1, 0, 255, "the default velocity", def.velocity))
                    warnLoudVelocity(at(line, line.tokens[1]), def.velocity);
                extraTokens(line, 2);
                continue;
            }
            if (word == "header") {
                def.hasHeader = true;
                def.headerPos = at(line);
                integerArg(line, 1, 0, 255, "the note base", def.header[0]);
                integerArg(line, 2, 0, 25, "the note width", def.header[1]);
                integerArg(line, 3, 0, 255, "the velocity base", def.header[2]);
                integerArg(line, 4, 0, 25, "the velocity width", def.header[3]);
                extraTokens(line, 5);
                continue;
            }
            StepLine step;
            step.pos = at(line);
            size_t k = 0;
            size_t count = line.tokens.size();
            const Token& last = line.tokens.back();
            if (last.text.size() > 1 && last.text[0] == '~') {
                if (!parseInteger(last.text.substr(1), step.steps) || step.steps < 0 || step.steps > 1000000) {
                    error(at(line, last), "a line's length '~N' takes a whole number of steps from 0, not '" +
                                              last.text + "'");
                    step.steps = 1;
                }
                --count;
            }
            if (count == 1 && line.tokens[0].text == ".") k = 1;
            while (k < count) k = event(line, k, step.events);
            def.lines.push_back(step);
        }
        out_.patterns.push_back(def);
        return close + 1;
    }

    void patternRefs(const SourceLine& line, size_t k, TrackDef& def) {
        while (k < line.tokens.size()) {
            const Token& t = line.tokens[k];
            int64_t repeat;
            if (t.text.size() > 1 && t.text[0] == 'x' && parseInteger(t.text.substr(1), repeat)) {
                if (def.patterns.empty()) error(at(line, t), "a repeat 'xN' follows the pattern it repeats");
                else if (repeat < 1 || repeat > 65535) error(at(line, t), "a repeat count must be from 1 to 65,535");
                else def.patterns.back().repeat = repeat;
            } else {
                def.patterns.push_back({t.text, 1, at(line, t)});
            }
            ++k;
        }
    }

    size_t track(const std::vector<SourceLine>& lines, size_t open) {
        const SourceLine& head = lines[open];
        TrackDef def;
        def.pos = at(head);
        int64_t channel = 0, lane = 0;
        bool ok = needTokens(head, 3, "track CHANNEL LANE") && integerArg(head, 1, 0, 5, "the channel", channel) &&
                  integerArg(head, 2, 0, 3, "the lane", lane);
        def.channel = static_cast<int>(channel);
        def.lane = static_cast<int>(lane);
        size_t next = open + 1;
        if (head.tokens.size() > 3) {
            patternRefs(head, 3, def);  // the one-line form: track 0 1 intro verse x4
        } else {
            size_t close = blockEnd(lines, open, "track block");
            for (size_t i = open + 1; i < close; ++i) {
                if (lines[i].isText) error(at(lines[i]), "a text line ('|') belongs inside a message block");
                else patternRefs(lines[i], 0, def);
            }
            next = close + 1;
        }
        if (ok) out_.tracks.push_back(def);
        return next;
    }

    // A time: whole ticks, or seconds with the unit s ("12.5s"), in ticks of `samplesPerTick`.
    bool timeArg(const SourceLine& line, size_t index, double samplesPerTick, int64_t& out) {
        if (index >= line.tokens.size()) {
            error(afterEnd(line), "missing time");
            return false;
        }
        const Token& t = line.tokens[index];
        if (parseInteger(t.text, out) && out >= 0 && out <= 100000000) return true;
        double seconds;
        std::string unit;
        if (parseNumberWithUnit(t.text, seconds, unit) && unit == "s" && seconds >= 0 && seconds < 1e6) {
            out = static_cast<int64_t>(std::nearbyint(seconds * 44100.0 / samplesPerTick));
            return true;
        }
        error(at(line, t), "a time is a whole number of ticks from 0 or seconds like 12.5s, not '" + t.text + "'");
        return false;
    }

    size_t master(const std::vector<SourceLine>& lines, size_t open) {
        size_t close = blockEnd(lines, open, "master block");
        if (out_.hasMaster) error(at(lines[open]), "the master block is already given");
        out_.hasMaster = true;
        out_.masterPos = at(lines[open]);
        extraTokens(lines[open], 1);
        for (size_t i = open + 1; i < close; ++i) {
            const SourceLine& line = lines[i];
            if (line.isText || line.tokens.size() < 3 || line.tokens[0].text != "at" || line.tokens[2].text != "level") {
                error(at(line), "a master line reads: at TICK level VALUE");
                continue;
            }
            MasterEvent e;
            e.pos = at(line);
            timeArg(line, 1, 1378.0, e.tick);
            extraTokens(line, paramValue(line, 3, 1, e.level));
            out_.master.push_back(e);
        }
        return close + 1;
    }

    bool floatArg(const SourceLine& line, size_t index, uint32_t& bits) {
        if (index >= line.tokens.size()) {
            error(afterEnd(line), "missing number");
            return false;
        }
        const std::string& text = line.tokens[index].text;
        if (text.size() == 10 && text[0] == '0' && text[1] == 'x') {
            char* end = nullptr;
            unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
            if (*end == 0) {
                bits = static_cast<uint32_t>(v);
                return true;
            }
        }
        double v;
        std::string unit;
        float f = 0;
        if (parseNumberWithUnit(text, v, unit) && unit.empty() && std::isfinite(f = static_cast<float>(v))) {
            std::memcpy(&bits, &f, 4);
            return true;
        }
        error(at(line, line.tokens[index]), "expected a decimal number or the bits of a float as 0xHHHHHHHH, not '" +
                                                text + "'");
        return false;
    }

    size_t automation(const std::vector<SourceLine>& lines, size_t open) {
        size_t close = blockEnd(lines, open, "automation block");
        extraTokens(lines[open], 1);
        for (size_t i = open + 1; i < close; ++i) {
            const SourceLine& line = lines[i];
            int64_t band;
            if (line.isText || line.tokens[0].text != "band" || line.tokens.size() < 3) {
                error(at(line), "an automation line reads: band N base X step Y, or band N keys ROW:LEVEL ...");
                continue;
            }
            if (!integerArg(line, 1, 0, 15, "the band", band)) continue;
            BandDef& def = out_.bands[band];
            if (line.tokens[2].text == "base") {
                if (!needTokens(line, 6, "band N base X step Y") || line.tokens[4].text != "step") {
                    if (line.tokens.size() >= 6) error(at(line, line.tokens[4]), "expected 'step'");
                    continue;
                }
                if (def.hasCurve) error(at(line), "the curve of band " + std::to_string(band) + " is already given");
                def.hasCurve = floatArg(line, 3, def.baseBits) & floatArg(line, 5, def.stepBits);
                def.curvePos = at(line);
                extraTokens(line, 6);
            } else if (line.tokens[2].text == "keys") {
                for (size_t k = 3; k < line.tokens.size(); ++k) keyframe(line, line.tokens[k], def);
            } else {
                error(at(line, line.tokens[2]), "expected 'base' or 'keys' after the band number");
            }
        }
        return close + 1;
    }

    void keyframe(const SourceLine& line, const Token& t, BandDef& def) {
        KeyframeDef k;
        k.pos = at(line, t);
        size_t colon = t.text.find(':');
        std::string value = colon == std::string::npos ? "" : t.text.substr(colon + 1);
        if (colon == std::string::npos || !parseInteger(t.text.substr(0, colon), k.position)) {
            error(k.pos, "a keyframe reads ROW:LEVEL (level k0 to k15) or ROW:GAIN, not '" + t.text + "'");
            return;
        }
        if (k.position < 0 || k.position > 1878) {
            error(k.pos, "keyframe row " + std::to_string(k.position) + " is out of range; rows are 0 to 1878");
            return;
        }
        std::string unit;
        if (value.size() > 1 && value[0] == 'k' && parseInteger(value.substr(1), k.level)) {
            if (k.level < 0 || k.level > 15) {
                error(k.pos, "a keyframe level must be from k0 to k15, not " + value);
                return;
            }
        } else if (parseNumberWithUnit(value, k.gain, unit) && unit.empty() && k.gain >= 0) {
            k.isLevel = false;
        } else {
            error(k.pos, "a keyframe value is a level k0 to k15 or a gain of 0 or more, not '" + value + "'");
            return;
        }
        def.keyframes.push_back(k);
    }

    size_t vocoder(const std::vector<SourceLine>& lines, size_t open) {
        size_t close = blockEnd(lines, open, "vocoder block");
        const SourceLine& head = lines[open];
        int bus = 0;
        if (head.tokens.size() < 2 || (head.tokens[1].text != "A" && head.tokens[1].text != "B")) {
            error(at(head), "write 'vocoder A' or 'vocoder B'");
            return close + 1;
        }
        bus = head.tokens[1].text == "A" ? 0 : 1;
        extraTokens(head, 2);
        if (out_.hasSegments[bus]) error(at(head), "vocoder " + head.tokens[1].text + " is already given");
        out_.hasSegments[bus] = true;
        for (size_t i = open + 1; i < close; ++i) {
            const SourceLine& line = lines[i];
            if (line.isText) {
                error(at(line), "a text line ('|') belongs inside a message block");
                continue;
            }
            size_t k = 0;
            while (k < line.tokens.size()) {
                const Token& t = line.tokens[k];
                SegmentDef s;
                s.pos = at(line, t);
                if (t.text == "hold") {
                    s.kind = SegmentKind::Hold;
                    integerArg(line, k + 1, 1, 100000000, "the hold in ticks", s.first);
                } else if (t.text == "at") {
                    s.kind = SegmentKind::At;
                    timeArg(line, k + 1, 1102.0, s.first);
                } else if (t.text == "rows") {
                    s.kind = SegmentKind::Rows;
                    rowRange(line, k + 1, s);
                } else {
                    error(s.pos, "expected hold TICKS, rows FIRST..LAST or at TIME, not '" + t.text + "'");
                    break;
                }
                out_.segments[bus].push_back(s);
                k += 2;
            }
        }
        return close + 1;
    }

    void rowRange(const SourceLine& line, size_t k, SegmentDef& s) {
        if (k >= line.tokens.size()) {
            error(afterEnd(line), "missing rows FIRST..LAST");
            return;
        }
        const Token& t = line.tokens[k];
        size_t dots = t.text.find("..");
        if (dots == std::string::npos || !parseInteger(t.text.substr(0, dots), s.first) ||
            !parseInteger(t.text.substr(dots + 2), s.last)) {
            error(at(line, t), "rows are written FIRST..LAST, like 0..119, not '" + t.text + "'");
            return;
        }
        if (s.first < 0 || s.last > 1878 || s.first > s.last)
            error(at(line, t), "rows " + t.text + " are out of range; rows run upward within 0 to 1878");
    }

    size_t message(const std::vector<SourceLine>& lines, size_t open) {
        size_t close = blockEnd(lines, open, "message block");
        if (out_.hasMessage) error(at(lines[open]), "the message is already given");
        out_.hasMessage = true;
        out_.messagePos = at(lines[open]);
        extraTokens(lines[open], 1);
        bool first = true;
        for (size_t i = open + 1; i < close; ++i) {
            const SourceLine& line = lines[i];
            if (!line.isText) {
                error(at(line), "each line of a message starts with '|'");
                continue;
            }
            for (size_t c = 0; c < line.text.size(); ++c) {
                unsigned char ch = static_cast<unsigned char>(line.text[c]);
                if (ch == 0 || ch == 10 || ch > 127)
                    error({file_, line.number, line.textColumn + static_cast<int>(c)},
                          "the message holds characters 1 to 127 other than the line break");
            }
            if (!first) out_.message += '\n';
            out_.message += line.text;
            first = false;
        }
        return close + 1;
    }

    void glyph(const SourceLine& line) {
        GlyphDef g;
        g.pos = at(line);
        size_t k = 1;
        if (k < line.tokens.size() && line.tokens[k].quoted) {
            if (line.tokens[k].text.size() != 1) {
                error(at(line, line.tokens[k]), "a glyph stands for one character");
            } else {
                g.character = static_cast<unsigned char>(line.tokens[k].text[0]);
            }
            ++k;
        }
        if (k < line.tokens.size() && line.tokens[k].text == "code") {
            int64_t code;
            if (integerArg(line, k + 1, 0, 47, "the glyph code", code)) g.code = static_cast<int>(code);
            k += 2;
        }
        if (k >= line.tokens.size() || line.tokens[k].text != "=") {
            error(k < line.tokens.size() ? at(line, line.tokens[k]) : afterEnd(line),
                  "a glyph reads: glyph \"C\" [code N] = STROKES...");
            return;
        }
        for (++k; k < line.tokens.size(); ++k) {
            const Token& t = line.tokens[k];
            int64_t bit = findStroke(t.text);
            if (bit < 0 && (!parseInteger(t.text, bit) || bit < 0 || bit >= kStrokeCount)) {
                error(at(line, t), "unknown stroke '" + t.text + "'; give a stroke name or a number 0 to 23");
                continue;
            }
            g.flags |= 1u << bit;
        }
        out_.glyphs.push_back(g);
    }

    void glyphLine(const SourceLine& line) {
        if (out_.hasGlyphLine) error(at(line), "the glyph line is already given");
        if (line.tokens.size() < 2 || !line.tokens[1].quoted) {
            error(at(line), "write: glyph-line \"TEXT\"");
            return;
        }
        out_.hasGlyphLine = true;
        out_.glyphLine = line.tokens[1].text;
        out_.glyphLinePos = at(line, line.tokens[1]);
        extraTokens(line, 2);
    }

    void rawTable(const SourceLine& line, RawTable& table, size_t count, int64_t lo, int64_t hi) {
        if (table.given) error(at(line), "'" + line.tokens[0].text + "' is already given");
        table.given = true;
        table.pos = at(line);
        table.values.clear();
        if (line.tokens.size() != count + 1) {
            error(at(line), "'" + line.tokens[0].text + "' takes exactly " + std::to_string(count) + " numbers, not " +
                                std::to_string(line.tokens.size() - 1));
            return;
        }
        for (size_t k = 1; k <= count; ++k) {
            int64_t v = 0;
            integerArg(line, k, lo, hi, "a table value", v);
            table.values.push_back(v);
        }
    }

    void sections(const SourceLine& line) {
        RawTable& table = out_.sectionOrder;
        if (table.given) error(at(line), "the section order is already given");
        table.given = true;
        table.pos = at(line);
        bool seen[kSectionCount] = {};
        for (size_t k = 1; k < line.tokens.size(); ++k) {
            int id = -1;
            for (int s = 0; s < kSectionCount; ++s)
                if (line.tokens[k].text == sectionTag(static_cast<SectionId>(s))) id = s;
            if (id < 0 || seen[id]) {
                error(at(line, line.tokens[k]), id < 0 ? "unknown section '" + line.tokens[k].text + "'"
                                                       : "section " + line.tokens[k].text + " is named twice");
                continue;
            }
            seen[id] = true;
            table.values.push_back(id);
        }
        if (table.values.size() != kSectionCount)
            error(at(line), "'sections' names all 16 sections in the order the image holds them");
    }

    const SourceLoader& loader_;
    SongSource& out_;
    Diagnostics& diags_;
    // The files being read, the outermost first.
    struct Open {
        std::string key;   // the real path
        std::string name;  // as the includes spell it
    };
    std::vector<Open> stack_;
    std::string file_;
    fs::path root_;
    std::string realRoot_;
    size_t files_ = 0;
    size_t sourceBytes_ = 0;

    // "song.txt -> a.txt -> b.txt": the includes that lead to `next`.
    std::string chain(const std::string& next) const {
        std::string text;
        for (const Open& open : stack_) text += open.name + " -> ";
        return text + next;
    }
};

}  // namespace

SourceLoader fileLoader() {
    return [](const std::string& path, std::string& text) {
        std::string problem;
        if (readBounded(path, kMaxInputBytes, text, problem)) return true;
        text = problem;
        return false;
    };
}

bool parseSong(const std::string& path, const SourceLoader& loader, SongSource& out, Diagnostics& diags) {
    Parser parser(loader, out, diags);
    parser.setRoot(path);
    parser.parseFile(path, {path, 0, 0});
    return diags.errorCount == 0;
}
