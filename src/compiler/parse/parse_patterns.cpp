// pattern NAME ... end, with its events, and track CHANNEL LANE PATTERNS.
#include <algorithm>

#include "compiler/note_names.h"
#include "compiler/param_names.h"
#include "compiler/parse/parse_context.h"

namespace {

// Notes and velocities are stored in at most 25 bits above their base.
constexpr int64_t kLargestNote = 255 + (int64_t{1} << 25) - 1;

// `set PARAMETER VALUE`, from the word after `set`; returns the next word.
size_t setEvent(ParseContext& cx, const SourceLine& line, size_t k, const Token& name, EventDef& e,
                std::vector<EventDef>& events) {
    // Word k is 'set', the parameter name is word k+1 and its value starts at k+2. Only the first
    // kLiveParamCount parameters may change inside a pattern. For any other name, the error lists
    // those that can, and three words are skipped.
    e.kind = EventKind::SetParam;
    int index = findParam(name.text);
    if (index < 0 || index >= kLiveParamCount) {
        std::string live;
        for (int i = 0; i < kLiveParamCount; ++i) live += std::string(i ? ", " : "") + paramName(i);
        cx.error(cx.at(line, name), "'" + name.text + "' is not a live parameter; a pattern can set " + live);
        return k + 3;
    }
    size_t next = cx.paramValue(line, k + 2, index, e.param);
    events.push_back(e);
    return next;
}

// `load INSTRUMENT` or `load NUMBER`, from the word after `load`.
size_t loadEvent(ParseContext& cx, const SourceLine& line, size_t k, const Token& name, EventDef& e,
                 std::vector<EventDef>& events) {
    // A number is used directly as a preset index from 0 to kLastLoadablePreset; any other word is
    // kept as an instrument name.
    e.kind = EventKind::LoadPreset;
    int64_t number;
    if (parseInteger(name.text, number)) {
        if (number < 0 || number > kLastLoadablePreset) {
            cx.error(cx.at(line, name), "a preset number must be from 0 to 15, not " + name.text);
            return k + 2;
        }
        e.presetIndex = static_cast<int>(number);
    } else {
        e.instrument = name.text;
    }
    e.param.pos = cx.at(line, name);
    events.push_back(e);
    return k + 2;
}

// The events whose keyword takes the next word: a missing word is reported
// with the event's usage.
const struct {
    const char* keyword;
    const char* usage;
    // Takes the index of the keyword and the word after it, and returns the index of the next
    // event's first word.
    size_t (*read)(ParseContext&, const SourceLine&, size_t, const Token&, EventDef&, std::vector<EventDef>&);
} kEventsWithArgument[] = {{"set", "set PARAMETER VALUE", setEvent}, {"load", "load INSTRUMENT", loadEvent}};

// Chord tones, lowest first, turned `times` times: the lowest goes up an octave.
void invert(std::vector<int64_t>& notes, int64_t times) {
    // Needs at least one note. Turning {0, 4, 7} once gives {4, 7, 12}.
    for (int64_t i = 0; i < times; ++i) {
        notes.push_back(notes.front() + 12);
        notes.erase(notes.begin());
    }
}

// What may follow a chord symbol after '/': an inversion (1 to 3: Cmaj7/1
// starts on E) or a bass note's name (Am/E, C/D). A bass that is a chord tone
// inverts the chord until it is the lowest; any other is added below the root.
bool applySlash(const std::string& slash, std::vector<int64_t>& notes) {
    if (slash.size() == 1 && slash[0] >= '1' && slash[0] <= '3') {
        // The inversion must be smaller than the chord's size, so a triad takes /1 or /2 and
        // rejects /3.
        if (static_cast<size_t>(slash[0] - '0') >= notes.size()) return false;
        invert(notes, slash[0] - '0');
        return true;
    }
    const bool accidental = slash.size() == 2 && (slash[1] == '#' || slash[1] == 'b');
    if (slash.empty() || slash[0] < 'A' || slash[0] > 'G' || (slash.size() != 1 && !accidental)) return false;
    // The octave is added only so parseNote can read the name ('E' becomes 'E-4', 'Eb' becomes
    // 'Eb4'); only its pitch class is used.
    const int64_t bass = parseNote(accidental ? slash + "4" : slash + "-4");
    if (bass < 0) return false;
    const auto sameClass = [](int64_t a, int64_t b) { return ((a - b) % 12 + 12) % 12 == 0; };
    // Rotates until the bass's pitch class is lowest. For Am/E, {r, r+3, r+7} turns to {r+3, r+7,
    // r+12} and then to {r+7, r+12, r+15}.
    for (size_t turn = 0; turn < notes.size(); ++turn) {
        if (sameClass(notes.front(), bass)) return true;
        invert(notes, 1);
    }
    for (int64_t& n : notes) n -= 12;  // a full turn: root position again, an octave up
    // A bass outside the chord goes on the nearest note strictly below the root with its pitch
    // class: for C/D, below starts at r-1 and stops at r-10.
    int64_t below = notes.front() - 1;
    while (!sameClass(below, bass)) --below;
    notes.insert(notes.begin(), below);
    return true;
}

// A chord symbol: a root (C, F#, Bb), a kind, and an octave for the root
// ("-3"; 4 when none is given): Cm7, F#dim, Bbmaj7-3; then an inversion or a
// bass note after '/': Cmaj7/1, Am/E, Am-3/E.
bool parseChord(const std::string& fullText, std::vector<int64_t>& notes) {
    // The text after the last '-' before any '/' is the octave. 'Bbmaj7-3' reads root Bb3 and kind
    // maj7; 'Am-3/E' reads root A-3, kind m and bass E. An unreadable root or a kind missing from
    // the table fails.
    const size_t slashAt = fullText.find('/');
    const std::string text = fullText.substr(0, slashAt);
    static const struct {
        const char* kind;
        std::vector<int> intervals;
    } kKinds[] = {{"", {0, 4, 7}},       {"maj", {0, 4, 7}},     {"m", {0, 3, 7}},       {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}},
                  {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}},     {"aug", {0, 4, 8}},   {"sus2", {0, 2, 7}},
                  {"sus4", {0, 5, 7}},   {"6", {0, 4, 7, 9}},    {"m6", {0, 3, 7, 9}}};
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
    size_t rootLength = text.size() > 1 && (text[1] == '#' || text[1] == 'b') ? 2 : 1;
    std::string kind = text.substr(rootLength);
    std::string octave = "4";
    if (size_t dash = kind.rfind('-'); dash != std::string::npos) {
        octave = kind.substr(dash + 1);
        kind = kind.substr(0, dash);
    }
    const std::string root = text.substr(0, rootLength);
    // A single-letter root needs the '-' that note names put before the octave ('A-3'); a root
    // with an accidental joins the octave directly ('Bb3').
    const int64_t base = parseNote(rootLength == 1 ? root + "-" + octave : root + octave);
    if (base < 0) return false;
    for (const auto& k : kKinds) {
        if (kind != k.kind) continue;
        notes.clear();
        for (int i : k.intervals) notes.push_back(base + i);
        return slashAt == std::string::npos || applySlash(fullText.substr(slashAt + 1), notes);
    }
    return false;
}

size_t noteEvent(ParseContext& cx, const SourceLine& line, size_t k, EventDef& e, std::vector<EventDef>& events,
                 bool chords) {
    const Token& t = line.tokens[k];
    // A word is tried as a note first, so a chord is read only when chords are allowed and the
    // word is no note. Each chord tone becomes its own NoteOn at the same position, and the word
    // after a chord is never taken as a velocity.
    int64_t note = parseNote(t.text);
    std::vector<int64_t> chordNotes;
    if (note < 0 && chords && parseChord(t.text, chordNotes)) {
        for (int64_t n : chordNotes) {
            e.kind = EventKind::NoteOn;
            e.note = n;
            events.push_back(e);
        }
        return k + 1;
    }
    if (note < 0) {
        if (looksLikeNote(t.text))
            cx.error(e.pos, "unknown note '" + t.text +
                                "'; a note is a letter A to G, then '-', '#' or 'b', then an octave 0 to 9 (C-4, "
                                "F#2, Bb3), or nNUMBER");
        else
            cx.error(e.pos, "unknown event '" + t.text + "'; expected a note (C-4, F#2, n60), off, set, load or long");
        return k + 1;
    }
    if (note > kLargestNote) {
        cx.error(e.pos, "note " + t.text + " is out of range; notes go up to 255 + 2^25 - 1");
        return k + 1;
    }
    e.kind = EventKind::NoteOn;
    e.note = note;
    size_t next = k + 1;
    // A whole number right after the note is its velocity; any other word is left for the next
    // event. An out-of-range velocity is reported and set to 0, and one from 128 to kLargestNote
    // is kept with a warning.
    if (next < line.tokens.size()) {
        int64_t v;
        const Token& vt = line.tokens[next];
        if (parseInteger(vt.text, v)) {
            if (v < 0 || v > kLargestNote) {
                cx.error(cx.at(line, vt), "velocity " + vt.text + " is out of range; a velocity is 0 or more (127 is full)");
                v = 0;
            }
            cx.warnLoudVelocity(cx.at(line, vt), v);
            e.velocity = v;
            ++next;
        }
    }
    events.push_back(e);
    return next;
}

// One event starting at word k of a pattern line; returns the next word.
size_t event(ParseContext& cx, const SourceLine& line, size_t k, std::vector<EventDef>& events, bool chords) {
    // Tries 'off', then 'long', then the keywords in kEventsWithArgument, and last a note or
    // chord. events holds only the current step line, so 'long' at the start of a line is reported
    // even after a line with events.
    const Token& t = line.tokens[k];
    EventDef e;
    e.pos = cx.at(line, t);
    if (t.text == "off") {
        e.kind = EventKind::NoteOff;
        events.push_back(e);
        return k + 1;
    }
    if (t.text == "long") {
        if (events.empty()) cx.error(e.pos, "'long' follows the event whose delay it stores in the long form");
        else events.back().longDelay = true;
        return k + 1;
    }
    for (const auto& withArgument : kEventsWithArgument) {
        if (t.text != withArgument.keyword) continue;
        if (k + 1 < line.tokens.size()) return withArgument.read(cx, line, k, line.tokens[k + 1], e, events);
        cx.error(cx.afterEnd(line), std::string("incomplete event; write: ") + withArgument.usage);
        return k + 1;
    }
    return noteEvent(cx, line, k, e, events, chords);
}

// The settings a pattern may start with; false when the line is a step.
bool patternSetting(ParseContext& cx, const SourceLine& line, PatternDef& def) {
    const std::string& word = line.tokens[0].text;
    if (word == "step") {
        stepCycle(cx, line, def.steps);
        return true;
    }
    if (word == "swing") {
        // Swing works on the pattern's own cycle, or on a copy of the song's cycle when the
        // pattern has no step line yet.
        if (def.steps.empty()) def.steps = cx.out.time.cycle;
        swingCycle(cx, line, def.steps);
        return true;
    }
    if (word == "velocity") {
        if (cx.integerArg(line, 1, 0, 255, "the default velocity", def.velocity))
            cx.warnLoudVelocity(cx.at(line, line.tokens[1]), def.velocity);
        cx.extraTokens(line, 2);
        return true;
    }
    if (word == "header") {
        def.hasHeader = true;
        def.headerPos = cx.at(line);
        // Each field is checked on its own, so one bad field does not stop the others; the widths
        // go up to 25, the bits that kLargestNote allows.
        cx.integerArg(line, 1, 0, 255, "the note base", def.header[0]);
        cx.integerArg(line, 2, 0, 25, "the note width", def.header[1]);
        cx.integerArg(line, 3, 0, 255, "the velocity base", def.header[2]);
        cx.integerArg(line, 4, 0, 25, "the velocity width", def.header[3]);
        cx.extraTokens(line, 5);
        return true;
    }
    if (word == "lanes") {
        // A later lanes line replaces the earlier list; a repeated lane is reported but still
        // added.
        def.lanes.clear();
        cx.integerArgs(line, 0, kLaneCount - 1, "a lane", [&](int64_t lane, const Token& word) {
            if (std::find(def.lanes.begin(), def.lanes.end(), lane) != def.lanes.end())
                cx.error(cx.at(line, word), "lane " + word.text + " is named twice");
            def.lanes.push_back(static_cast<int>(lane));
        });
        return true;
    }
    return false;
}

StepLine stepLine(ParseContext& cx, const SourceLine& line, bool chords) {
    // A last word '~N' sets the line's length in steps and is left out of the events; a bad one is
    // reported and 1 is used. A line that is just '.' is a step with no events: '. ~4' gives
    // length 4.
    StepLine step;
    step.pos = cx.at(line);
    size_t k = 0;
    size_t count = line.tokens.size();
    const Token& last = line.tokens.back();
    if (last.text.size() > 1 && last.text[0] == '~') {
        if (!parseInteger(last.text.substr(1), step.steps) || step.steps < 0 || step.steps > kLongestLine) {
            cx.error(cx.at(line, last),
                     "a line's length '~N' takes a whole number of steps from 0 to " +
                         std::to_string(kLongestLine) + ", not '" + last.text + "'");
            step.steps = 1;
        }
        --count;
    }
    if (count == 1 && line.tokens[0].text == ".") k = 1;
    while (k < count) k = event(cx, line, k, step.events, chords);
    return step;
}

void patternRefs(ParseContext& cx, const SourceLine& line, size_t k, TrackDef& def) {
    // 'xN' sets the repeat of the name before it, and any other word is a new reference repeated
    // once. 'intro verse x4 chorus' gives intro once, verse four times and chorus once.
    for (; k < line.tokens.size(); ++k) {
        const Token& t = line.tokens[k];
        int64_t repeat;
        if (t.text.size() > 1 && t.text[0] == 'x' && parseInteger(t.text.substr(1), repeat)) {
            if (def.patterns.empty()) cx.error(cx.at(line, t), "a repeat 'xN' follows the pattern it repeats");
            else if (repeat < 1 || repeat > kMaxRepeat) cx.error(cx.at(line, t), "a repeat count must be from 1 to 65,535");
            else def.patterns.back().repeat = repeat;
        } else {
            def.patterns.push_back({t.text, 1, cx.at(line, t)});
        }
    }
}

}  // namespace

size_t parsePattern(ParseContext& cx, const Lines& lines, size_t open) {
    size_t close = cx.blockEnd(lines, open, "pattern block");
    const SourceLine& head = lines[open];
    PatternDef def;
    def.pos = cx.at(head);
    if (cx.needTokens(head, 2, "pattern NAME")) def.name = head.tokens[1].text;
    cx.extraTokens(head, 2);
    // Setting lines and step lines may interleave. Chords are read only when a lanes line naming
    // more than one lane came before the step line.
    for (size_t i = open + 1; i < close; ++i) {
        const SourceLine& line = lines[i];
        if (cx.strayTextLine(line) || patternSetting(cx, line, def)) continue;
        def.lines.push_back(stepLine(cx, line, def.lanes.size() > 1));
    }
    cx.out.patterns.push_back(def);
    return close + 1;
}

size_t parseSection(ParseContext& cx, const Lines& lines, size_t open) {
    size_t close = cx.blockEnd(lines, open, "section block");
    SectionDef def;
    def.pos = cx.at(lines[open]);
    if (cx.needTokens(lines[open], 2, "section NAME")) def.name = lines[open].tokens[1].text;
    cx.extraTokens(lines[open], 2);
    // Tracks are parsed into out.tracks and then moved into the section, cutting out.tracks back
    // to its size before the block. Only one-line tracks of four or more words are accepted, so
    // parseTrack never searches for an end that would be the section's own.
    const size_t before = cx.out.tracks.size();
    for (size_t i = open + 1; i < close; ++i) {
        const SourceLine& line = lines[i];
        if (cx.strayTextLine(line)) continue;
        if (line.tokens[0].text != "track" || line.tokens.size() < 4) {
            cx.error(cx.at(line), "a section holds tracks on one line each: track CHANNEL LANE PATTERNS");
            continue;
        }
        parseTrack(cx, lines, i);
    }
    def.tracks.assign(cx.out.tracks.begin() + static_cast<std::ptrdiff_t>(before), cx.out.tracks.end());
    cx.out.tracks.resize(before);
    cx.out.sections.push_back(def);
    return close + 1;
}

size_t parseArrange(ParseContext& cx, const Lines& lines, size_t i) {
    // The TrackDef only holds the references. patternRefs reads section names with their xN
    // repeats, and these are appended, so several arrange lines add up.
    TrackDef order;
    cx.needTokens(lines[i], 2, "arrange SECTION [xN] ...");
    patternRefs(cx, lines[i], 1, order);
    for (PatternRef& ref : order.patterns) cx.out.arrangement.push_back(ref);
    return i + 1;
}

size_t parseTrack(ParseContext& cx, const Lines& lines, size_t open) {
    // The references follow 'track CHANNEL LANE' on the same line, or fill a block up to end. They
    // are read even when the channel or lane failed, but only a track with both is kept.
    const SourceLine& head = lines[open];
    TrackDef def;
    def.pos = cx.at(head);
    int64_t channel = 0, lane = 0;
    // && stops at the first failure, so a bad channel leaves the lane unchecked.
    bool ok = cx.needTokens(head, 3, "track CHANNEL LANE") &&
              cx.integerArg(head, 1, 0, kChannelCount - 1, "the channel", channel) &&
              cx.integerArg(head, 2, 0, kLaneCount - 1, "the lane", lane);
    def.channel = static_cast<int>(channel);
    def.lane = static_cast<int>(lane);
    size_t next = open + 1;
    if (head.tokens.size() > 3) {
        patternRefs(cx, head, 3, def);  // the one-line form: track 0 1 intro verse x4
    } else {
        size_t close = cx.blockEnd(lines, open, "track block");
        for (size_t i = open + 1; i < close; ++i)
            if (!cx.strayTextLine(lines[i])) patternRefs(cx, lines[i], 0, def);
        next = close + 1;
    }
    if (ok) cx.out.tracks.push_back(def);
    return next;
}
