/*
 * Rewrites a parsed song so that only plain tracks remain: chord patterns are split into one
 * pattern per voice, tracks that play chords are fanned out to one track per lane, and arranged
 * sections are laid end to end. Lanes are keyed by channel times kChannelLanes plus lane, and gaps
 * are filled with generated rest patterns so each lane reaches the tick where the others are.
 * splitChords must run first: it fills byName_ and chords_, which every later tick count and chord
 * lookup uses.
 */
#include "compiler/encode/arrangement.h"

#include <algorithm>
#include <map>

#include "song/format.h"

namespace {

constexpr int kChannelLanes = static_cast<int>(kLanesPerChannel);

// Names the compiler makes up hold a character no source word can.
std::string restName(int64_t ticks) { return "\x01rest " + std::to_string(ticks); }
// The \x01 byte keeps made-up names apart from any source name.
std::string voiceName(const std::string& pattern, size_t voice) {
    return pattern + "\x01voice " + std::to_string(voice);
}

class Arranger {
public:
    Arranger(const SongSource& in, Diagnostics& diags) : out_(in), diags_(diags) {}

    std::vector<SectionStart> placed;  // filled by run()

    // Runs once: the song is moved out.
    SongSource run() {
        splitChords();
        std::vector<TrackDef> tracks;
        for (const TrackDef& t : out_.tracks) fanOut(t, tracks);
        placeSections(tracks);
        out_.tracks = std::move(tracks);
        for (auto& [name, p] : rests_) out_.patterns.push_back(p);
        return std::move(out_);
    }

private:
    // The sum of the lines' steps, converted to ticks on the song's grid, using the pattern's own
    // step cycle when it has one.
    int64_t patternTicks(const PatternDef& p) const {
        MusicalTime grid = out_.time;
        if (!p.steps.empty()) grid.cycle = p.steps;
        int64_t steps = 0;
        for (const StepLine& line : p.lines) steps += line.steps;
        return grid.ticksAtStep(steps);
    }

    int64_t refTicks(const PatternRef& ref) const {
        auto it = byName_.find(ref.name);
        // An unknown name counts as zero ticks; a repeat multiplies the pattern's length.
        return it == byName_.end() ? 0 : patternTicks(*it->second) * ref.repeat;
    }

    const PatternDef* chord(const std::string& name) const {
        auto it = chords_.find(name);
        return it == chords_.end() ? nullptr : &it->second;
    }

    // Each voice of a chord pattern becomes a pattern of its own: the n-th note
    // of a line goes to voice n, every other event to all voices.
    void splitChords() {
        std::vector<PatternDef> kept;
        for (const PatternDef& p : out_.patterns) {
            if (p.lanes.size() < 2) {
                kept.push_back(p);
                continue;
            }
            chords_[p.name] = p;
            for (size_t v = 0; v < p.lanes.size(); ++v) {
                PatternDef voice = p;
                voice.name = voiceName(p.name, v);
                voice.lanes.clear();
                for (size_t l = 0; l < p.lines.size(); ++l) {
                    StepLine& line = voice.lines[l];
                    line.events.clear();
                    size_t note = 0;
                    for (const EventDef& e : p.lines[l].events) {
                        bool isNote = e.kind == EventKind::NoteOn;
                        // Notes are counted per line: with two lanes and a line of notes C and E
                        // plus one other event, voice 0 gets C and the other event, voice 1 gets E
                        // and the other event.
                        if (!isNote || note++ == v) line.events.push_back(e);
                        // Checked only while building voice 0 and only when the count reaches
                        // lanes+1, so a line with too many notes gets a single error.
                        if (isNote && v == 0 && note == p.lanes.size() + 1)
                            reportError(diags_, e.pos, "a chord of more notes than the " + std::to_string(p.lanes.size()) +
                                                           " lanes pattern '" + p.name + "' names");
                    }
                    if (l == 0 && line.events.empty()) {
                        EventDef off;  // a voice that starts silent starts with a release
                        off.pos = p.lines[l].pos;
                        line.events.push_back(off);
                    }
                }
                kept.push_back(voice);
            }
        }
        out_.patterns = kept;
        // Voice names resolve to the split patterns, while a chord's own name resolves to its
        // unsplit definition, so refTicks on a chord gives its whole length.
        for (const PatternDef& p : out_.patterns) byName_[p.name] = &p;
        for (const auto& [name, p] : chords_) byName_[name] = &p;
    }

    // A pattern of rest, made on demand.
    std::string rest(int64_t ticks, const SourcePos& pos) {
        std::string name = restName(ticks);
        // One rest pattern per distinct length, shared by every lane that needs it; pointers into
        // the rests_ map stay valid as it grows.
        if (rests_.count(name)) return name;
        PatternDef& p = rests_[name];
        p.name = name;
        p.steps = {1};
        p.pos = pos;
        StepLine line;
        line.steps = ticks;
        line.pos = pos;
        EventDef off;
        off.pos = pos;
        line.events.push_back(off);
        p.lines.push_back(line);
        byName_[name] = &p;
        return name;
    }

    // The tracks of one stretch of time, chords fanned out to their lanes, as
    // lists per lane; lanes shorter than the longest are padded with rest.
    // Returns the stretch's length in ticks.
    int64_t stretch(const std::vector<TrackDef>& tracks, std::map<int, TrackDef>& lanes, bool pad) {
        for (const TrackDef& t : tracks) {
            const int base = kChannelLanes * t.channel;
            for (const PatternRef& ref : t.patterns) {
                const PatternDef* c = chord(ref.name);
                if (!c) {
                    appendTo(lanes, base + t.lane, t, ref);
                    continue;
                }
                // The mismatch is reported, but the voices are still placed on the chord's own
                // lanes.
                if (c->lanes[0] != t.lane)
                    reportError(diags_, ref.pos, "chord pattern '" + ref.name + "' plays on lanes starting with lane " +
                                                     std::to_string(c->lanes[0]) + ", not on lane " + std::to_string(t.lane));
                for (size_t v = 0; v < c->lanes.size(); ++v)
                    appendTo(lanes, base + c->lanes[v], t, {voiceName(ref.name, v), ref.repeat, ref.pos});
                // Every voice ends where the chord does.
                padTo(lanes, ticksOf(lanes[base + t.lane]), base, c->lanes);
            }
        }
        int64_t longest = 0;
        // With pad, every lane is topped up to the longest, so all lanes of a section end on the
        // same tick; fanOut passes false and pads only at each chord.
        for (auto& [lane, track] : lanes) longest = std::max(longest, ticksOf(track));
        if (pad)
            for (auto& [lane, track] : lanes) padLane(track, longest - ticksOf(track));
        return longest;
    }

    void appendTo(std::map<int, TrackDef>& lanes, int lane, const TrackDef& from, const PatternRef& ref) {
        // A new lane recovers its channel and lane from the key: key 2*kChannelLanes+1 is channel
        // 2, lane 1.
        auto [it, fresh] = lanes.try_emplace(lane);
        if (fresh) {
            it->second.channel = lane / kChannelLanes;
            it->second.lane = lane % kChannelLanes;
            it->second.pos = from.pos;
        }
        it->second.patterns.push_back(ref);
    }

    // Pads the chord's other lanes of the channel up to `ticks`.
    void padTo(std::map<int, TrackDef>& lanes, int64_t ticks, int base, const std::vector<int>& named) {
        for (int lane : named) {
            auto it = lanes.find(base + lane);
            if (it != lanes.end()) padLane(it->second, ticks - ticksOf(it->second));
        }
    }

    void padLane(TrackDef& track, int64_t ticks) {
        // A zero or negative gap leaves the lane alone, so a lane already past the target keeps
        // its length.
        if (ticks <= 0) return;
        track.patterns.push_back({rest(ticks, track.pos), 1, track.pos});
    }

    int64_t ticksOf(const TrackDef& t) const {
        int64_t ticks = 0;
        for (const PatternRef& ref : t.patterns) ticks += refTicks(ref);
        return ticks;
    }

    // A top-level track with chords: its voices' lanes rest while it plays other patterns.
    void fanOut(const TrackDef& t, std::vector<TrackDef>& into) {
        bool chords = false;
        for (const PatternRef& ref : t.patterns) chords |= chord(ref.name) != nullptr;
        if (!chords) {
            into.push_back(t);
            return;
        }
        std::map<int, TrackDef> lanes;
        const int base = kChannelLanes * t.channel;
        for (const PatternRef& ref : t.patterns) {
            // The chord starts where the track's own lane has got to; each chord lane is padded to
            // that tick first, so all voices start together.
            int64_t start = lanes.count(base + t.lane) ? ticksOf(lanes[base + t.lane]) : 0;
            const PatternDef* c = chord(ref.name);
            if (c) {
                for (int lane : c->lanes) {
                    auto [it, fresh] = lanes.try_emplace(base + lane);
                    if (fresh) it->second = TrackDef{t.channel, lane, {}, t.pos};
                    padLane(it->second, start - ticksOf(it->second));
                }
                stretch({TrackDef{t.channel, t.lane, {ref}, t.pos}}, lanes, false);
            } else {
                appendTo(lanes, base + t.lane, t, ref);
            }
        }
        for (auto& [lane, track] : lanes) into.push_back(track);
    }

    void placeSections(std::vector<TrackDef>& tracks) {
        // Without an arrangement, sections are dropped with a warning and only the top-level
        // tracks remain.
        if (out_.arrangement.empty()) {
            for (const SectionDef& s : out_.sections)
                reportWarning(diags_, s.pos, "section '" + s.name + "' is never arranged");
            return;
        }
        std::map<std::string, const SectionDef*> sections;
        for (const SectionDef& s : out_.sections) {
            // With a duplicate name, the first definition is the one used.
            if (!sections.emplace(s.name, &s).second)
                reportError(diags_, s.pos, "section '" + s.name + "' is already defined");
        }
        std::map<int, TrackDef> lanes;
        int64_t elapsed = 0;
        for (const PatternRef& ref : out_.arrangement) {
            auto it = sections.find(ref.name);
            if (it == sections.end()) {
                reportError(diags_, ref.pos, "unknown section '" + ref.name + "'");
                continue;
            }
            // Each repeat is a padded stretch of its own, and each lane of the whole song is
            // padded to `elapsed` before it is appended to. Example: if section A lasts 96 ticks
            // on lane 0 only and B then uses lanes 0 and 1, lane 1 first gets a 96-tick rest.
            for (int64_t r = 0; r < ref.repeat; ++r) {
                std::map<int, TrackDef> part;
                out_.placedSections.emplace_back(ref.name, elapsed);
                int64_t length = stretch(it->second->tracks, part, true);
                for (auto& [lane, track] : part) {
                    auto [whole, fresh] = lanes.try_emplace(lane, TrackDef{track.channel, track.lane, {}, ref.pos});
                    padLane(whole->second, elapsed - ticksOf(whole->second));
                    for (const PatternRef& p : track.patterns) whole->second.patterns.push_back(p);
                }
                placed.push_back({ref.name, elapsed, length});
                elapsed += length;
            }
        }
        // Arranged lanes come after the top-level tracks and take the position of the first
        // arrangement entry.
        for (auto& [lane, track] : lanes) {
            track.pos = out_.arrangement.front().pos;
            tracks.push_back(track);
        }
    }

    SongSource out_;
    Diagnostics& diags_;
    std::map<std::string, const PatternDef*> byName_;
    std::map<std::string, PatternDef> chords_;  // chord patterns, before their voices were split
    std::map<std::string, PatternDef> rests_;   // rests made to pad lanes, by name
};

}  // namespace

SongSource expandArrangement(const SongSource& song, Diagnostics& diags, std::vector<SectionStart>* placed) {
    Arranger arranger(song, diags);
    SongSource out = arranger.run();
    // `placed` is moved out only when the caller passes somewhere to put it.
    if (placed != nullptr) *placed = std::move(arranger.placed);
    return out;
}
