/*
 * Compiles a parsed song into its section tables. compileSong expands the arrangement, adds a
 * master level when none is set, and runs a Compiler that fills the sections in a fixed order. The
 * raw tables come first, because the parameter exponents they copy govern every later quantized
 * value. Next come the instruments, whose slots and preset bytes the tracks need to resolve preset
 * loads and split long waits. Then the lanes' sequence lists and pattern area, the automation, the
 * message and the glyphs are written. Errors and warnings go to the shared diagnostics, and only
 * errors make the compile fail.
 */
#include "compiler/encode/song_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "compiler/encode/arrangement.h"
#include "compiler/encode/automation_encoder.h"
#include "compiler/encode/glyph_encoder.h"
#include "compiler/encode/numbered_slots.h"
#include "compiler/encode/pattern_encoder.h"
#include "compiler/instrument_library.h"
#include "compiler/param_names.h"
#include "song/bit_writer.h"
#include "song/format.h"
#include "song/song_builder.h"

namespace {

constexpr int kMasterTrack = kMasterLevelTrack;
constexpr int kVocoderToneLanes = 2;  // lanes 0 and 1 of channel 0
constexpr int kProbeDefaultNote = 69;  // an instrument loaded but never played is measured there
constexpr double kProbeMasterLevel = 2;

// A song that sets no master level, neither by a master block nor by a
// track on its lane, plays at level 1, as if it began with
//   master
//     at 0 level 1
//   end
// rather than in silence.
void giveDefaultMaster(SongSource& song) {
    // An explicit master block, or any track on the master lane, keeps the song as written.
    if (song.hasMaster) return;
    for (const TrackDef& t : song.tracks)
        if (4 * t.channel + t.lane == kMasterTrack) return;
    MasterEvent level;
    level.level.index = findParam("send.main");  // a master level is a value of send.main
    level.level.value = 1;
    song.master.push_back(level);
    song.hasMaster = true;
}

// Holds the shared state of one compile. run() must call the steps in its order, since quantize
// reads exponents set by tables() and the tracks read instrumentSlots and presets set by
// instruments().
struct Compiler {
    Compiler(const SongSource& s, SongTables& o, Diagnostics& d, const InstrumentProbe* p)
        : song(s), out(o), diags(d), probe(p) {}
    const SongSource& song;
    SongTables& out;
    Diagnostics& diags;
    const InstrumentProbe* probe;
    // Per-parameter exponents copied from the PEXP section; quantize scales values by them.
    int8_t exponents[kParamCount] = {};
    // All kPresetCount presets back to back, kParamCount bytes each; slots that no instrument
    // takes stay zero in PRST.
    PresetBytes presets = PresetBytes(kPresetCount * kParamCount, 0);
    // Maps each instrument name to its preset slot and is filled in definition order, so 'like'
    // can only find instruments defined earlier.
    std::map<std::string, int> instrumentSlots;
    // The parameters of each instrument whose written values were clamped:
    // the first suspects when it measures far too loud.
    std::map<std::string, std::vector<int>> clampedParams;

    // A hint for a number that fits once read with the unit its parameter also takes.
    std::string forgottenUnit(const ParamValue& v) const {
        ParamUnit kind = paramUnit(v.index);
        // Only a unitless number for a cutoff or LFO rate is retried, read as Hz; if it then fits,
        // the warning suggests that unit, e.g. '; did you mean 440Hz?'.
        if (!v.unit.empty() || (kind != ParamUnit::Cutoff && kind != ParamUnit::LfoRate)) return "";
        Quantized withHz = quantizeParam(v.index, v.value, "Hz", exponents[v.index]);
        if (!withHz.problem.empty() || !withHz.fits) return "";
        char number[32];
        std::snprintf(number, sizeof number, "%g", v.value);
        return std::string("; did you mean ") + number + "Hz?";
    }

    // The stored byte of a value; `clamped` is set when it did not fit.
    int8_t quantize(const ParamValue& v, bool* clamped = nullptr) {
        // A raw value is taken as its stored byte, with no range check or warning.
        if (v.raw) return static_cast<int8_t>(v.byte);
        Quantized q = quantizeParam(v.index, v.value, v.unit, exponents[v.index]);
        // A problem is an error. A value that only fails to fit is a warning, and the clamped byte
        // is still returned.
        if (!q.problem.empty()) {
            reportError(diags, v.pos, std::string(paramName(v.index)) + " " + q.problem);
        } else if (!q.fits) {
            if (clamped != nullptr) *clamped = true;
            // The ends of the range are formatted from the bytes -128 and 127; an empty text falls
            // back to naming the byte.
            std::string low = formatParam(v.index, -128, exponents[v.index]);
            std::string high = formatParam(v.index, 127, exponents[v.index]);
            reportWarning(diags, v.pos, std::string("the value of ") + paramName(v.index) + " does not fit; it takes " +
                                            (low.empty() ? "byte -128" : low) + " to " + (high.empty() ? "byte 127" : high) +
                                            " and was clamped to " + (q.byte < 0 ? low : high) + forgottenUnit(v));
        }
        return static_cast<int8_t>(q.byte);
    }

    void rawTable(const RawTable& table, SectionId id, const void* defaults, size_t size) {
        std::vector<uint8_t>& bytes = out.bytes[id];
        // Without a table in the source, the built-in defaults are copied whole.
        if (!table.given) {
            const uint8_t* p = static_cast<const uint8_t*>(defaults);
            bytes.assign(p, p + size);
            return;
        }
        // Given values keep only their low byte, and the table is padded with zeros or cut to
        // exactly size bytes.
        bytes.clear();
        for (int64_t v : table.values) bytes.push_back(static_cast<uint8_t>(v));
        bytes.resize(size, 0);
    }

    void tables() {
        rawTable(song.paramExponents, kPEXP, kParamExponents, kParamCount);
        // The exponents are read back here, after any source override and before anything is
        // quantized.
        std::memcpy(exponents, out.bytes[kPEXP].data(), kParamCount);
        rawTable(song.vocoderExponents, kVEXP, kVocoderExponents, 22);
        rawTable(song.vocoderA, kVOCA, kVocoderMantissas, 22);
        rawTable(song.vocoderB, kVOCB, kVocoderMantissas, 22);
        rawTable(song.reverbPrimes, kRVPR, kReverbPrimes, 24);
        // A section order is used only when it lists exactly kSectionCount entries; otherwise
        // sections keep their id order.
        if (song.sectionOrder.given && song.sectionOrder.values.size() == kSectionCount) {
            for (int i = 0; i < kSectionCount; ++i) out.order[i] = static_cast<SectionId>(song.sectionOrder.values[i]);
        } else {
            for (int i = 0; i < kSectionCount; ++i) out.order[i] = static_cast<SectionId>(i);
        }
    }

    void instruments() {
        std::vector<SlotRequest> requests;
        for (const InstrumentDef& def : song.instruments) requests.push_back({def.slot, def.pos});
        std::vector<int> slots =
            assignSlots(requests, kPresetCount, "preset", "a 16th instrument: a song holds 15 presets (0 to 14)", diags);
        for (size_t i = 0; i < song.instruments.size(); ++i) {
            const InstrumentDef& def = song.instruments[i];
            int slot = slots[i];
            // An instrument that got no slot has already been reported by assignSlots.
            if (slot < 0) continue;
            // A repeated name is reported and the first definition keeps its slot; the repeat's
            // parameters are skipped.
            if (instrumentSlots.count(def.name)) {
                reportError(diags, def.pos, "instrument '" + def.name + "' is already defined");
                continue;
            }
            instrumentSlots[def.name] = slot;
            int8_t* bytes = presets.data() + kParamCount * slot;
            // Every preset starts from the default instrument. A library or 'like' base then
            // replaces it, and the instrument's own parameters are written on top.
            defaultInstrument(exponents, bytes);
            if (def.like.rfind(kLibraryPrefix, 0) == 0) {
                // The text after the library prefix names the library instrument.
                const std::string name = def.like.substr(sizeof kLibraryPrefix - 1);
                if (!libraryInstrument(name, exponents, bytes))
                    reportError(diags, def.likePos, "unknown library instrument '" + name + "'; the library holds " + libraryNames());
            } else if (!def.like.empty()) {
                auto base = instrumentSlots.find(def.like);
                if (base == instrumentSlots.end() || base->second == slot)
                    reportError(diags, def.likePos, "unknown instrument '" + def.like + "'; 'like' names an instrument defined above");
                else
                    std::memcpy(bytes, presets.data() + kParamCount * base->second, kParamCount);
            }
            for (const ParamValue& v : def.params) {
                bool clamped = false;
                bytes[v.index] = quantize(v, &clamped);
                // Clamped parameters are kept per instrument for the loudness checks.
                if (clamped) clampedParams[def.name].push_back(v.index);
            }
        }
        out.bytes[kPRST].assign(reinterpret_cast<const uint8_t*>(presets.data()),
                                reinterpret_cast<const uint8_t*>(presets.data()) + presets.size());
    }

    std::string instrumentList() const {
        std::string names;
        for (const auto& [name, slot] : instrumentSlots) names += (names.empty() ? "" : ", ") + name;
        return names.empty() ? "none" : names;
    }

    // The events of a pattern with their delays in ticks.
    std::vector<PackedEvent> flatten(const PatternDef& def) {
        MusicalTime grid = song.time;
        if (!def.steps.empty()) grid.cycle = def.steps;
        int64_t stepIndex = 0;  // every pattern starts its cycle afresh
        // Velocity falls back from the pattern to the song to kDefaultVelocity; a negative value
        // means unset.
        int64_t velocity = def.velocity >= 0 ? def.velocity : (song.velocity >= 0 ? song.velocity : kDefaultVelocity);
        std::vector<PackedEvent> events;
        for (const StepLine& line : def.lines) {
            // A line's length is the ticks from its first step to the step after its last. With an
            // uneven cycle, the same step count can give different lengths depending on where the
            // line starts.
            int64_t length = grid.ticksAtStep(stepIndex + line.steps) - grid.ticksAtStep(stepIndex);
            stepIndex += line.steps;
            // A rest line adds its length to the last event's delay, stretching the wait after it.
            if (line.events.empty()) {
                if (events.empty()) {
                    reportError(diags, line.pos,
                                "pattern '" + def.name + "' starts with a rest, but a pattern's first event plays at its start; "
                                "begin it with an event or move the rest to the end of the pattern before it");
                    // Returns the empty list, so the pattern encodes only its header and end mark.
                    return events;
                }
                events.back().delay += length;
                continue;
            }
            for (const EventDef& e : line.events) {
                PackedEvent p;
                p.pos = e.pos;
                p.longDelay = e.longDelay;
                switch (e.kind) {
                    case EventKind::NoteOn:
                        p.command = 0;
                        p.note = e.note;
                        p.velocity = e.velocity >= 0 ? e.velocity : velocity;
                        break;
                    case EventKind::NoteOff:
                        p.command = 1;
                        break;
                    case EventKind::SetParam:
                        p.command = 2;
                        p.index = static_cast<uint8_t>(e.param.index);
                        p.value = quantize(e.param);
                        break;
                    case EventKind::LoadPreset: {
                        p.command = 3;
                        int index = e.presetIndex;
                        if (!e.instrument.empty()) {
                            auto it = instrumentSlots.find(e.instrument);
                            if (it == instrumentSlots.end()) {
                                reportError(diags, e.param.pos, "unknown instrument '" + e.instrument +
                                                                    "'; defined are: " + instrumentList());
                                // An unknown instrument is reported and loads preset 0, so packing
                                // can go on.
                                index = 0;
                            } else {
                                index = it->second;
                            }
                        }
                        p.index = static_cast<uint8_t>(index);
                        break;
                    }
                }
                events.push_back(p);
            }
            // Events of one line share it: all but the last keep delay 0 and play together, and
            // the last waits the line's length.
            events.back().delay = length;
        }
        return events;
    }

    std::vector<uint8_t> packPattern(const PatternDef& def) {
        std::vector<PackedEvent> events = flatten(def);
        PatternHeader header = smallestHeader(events);
        // A header written in the source overrides the smallest one, and errors about fit point at
        // it.
        if (def.hasHeader)
            header = {def.header[0], def.header[1], def.header[2], def.header[3]};
        return encodePattern(events, header, presets, def.hasHeader ? def.headerPos : def.pos, diags);
    }

    std::vector<uint8_t> masterPattern() {
        std::vector<PackedEvent> events;
        int64_t previous = 0;
        // Each level becomes a set of parameter 1 whose delay is the ticks to the next level. For
        // example, levels at 0 and 960 give the first a delay of 960 and the last a delay of 0.
        for (const MasterEvent& m : song.master) {
            if (events.empty() && m.tick != 0)
                reportError(diags, m.pos, "the master level is first set at tick 0 (until then the song is silent)");
            if (!events.empty()) {
                // A level that is not after the previous one is reported and dropped, so the delay
                // runs to the next valid level.
                if (m.tick <= previous) {
                    reportError(diags, m.pos, "master levels follow each other in time; tick " + std::to_string(m.tick) +
                                                  " (bar " + song.time.barBeat(m.tick) + ") is not after the one before (bar " +
                                                  song.time.barBeat(previous) + ")");
                    continue;
                }
                events.back().delay = m.tick - previous;
            }
            PackedEvent p;
            p.command = 2;
            p.index = 1;
            p.value = quantize(m.level);
            p.pos = m.pos;
            events.push_back(p);
            previous = m.tick;
        }
        // Silence is only warned about; the song still compiles.
        const bool heard = std::any_of(events.begin(), events.end(), [](const PackedEvent& e) { return e.value != 0; });
        if (!heard)
            reportWarning(diags, song.masterPos,
                          std::string(events.empty() ? "the master block sets no level" : "the master level is 0 throughout") +
                              ", so the song is silent; write 'at 0 level 1'");
        // An empty header suits events that hold no note-ons.
        return encodePattern(events, PatternHeader{}, presets, song.masterPos, diags);
    }

    void tracks() {
        std::map<std::string, const PatternDef*> byName;
        for (const PatternDef& def : song.patterns) {
            if (byName.count(def.name)) reportError(diags, def.pos, "pattern '" + def.name + "' is already defined");
            else byName[def.name] = &def;
        }
        // The lane index is 4*channel+lane over 24 lanes; a second track on the same lane is
        // reported and ignored.
        std::vector<const TrackDef*> lanes(24, nullptr);
        for (const TrackDef& t : song.tracks) {
            int index = 4 * t.channel + t.lane;
            if (lanes[index]) {
                reportError(diags, t.pos, "track " + std::to_string(t.channel) + " " + std::to_string(t.lane) + " is already given");
                continue;
            }
            if (index == kMasterTrack && song.hasMaster) {
                reportError(diags, t.pos, "track 5 3 plays the master block; give the master level there instead");
                continue;
            }
            lanes[index] = &t;
        }
        std::map<std::string, std::vector<uint8_t>> packed;
        std::map<std::string, uint16_t> placed;  // pattern bytes -> offset
        std::vector<uint8_t>& area = out.bytes[kPATT];
        // The two leading bytes keep every placed pattern at offset 2 or more. That leaves offset
        // 0 free to end each lane's list in SEQL and to stand for a pattern that could not be
        // placed.
        area = {0xFF, 0xFF};
        std::vector<uint8_t>& lists = out.bytes[kSEQL];
        lists.clear();
        // Places each distinct byte string once, so patterns that pack to the same bytes share one
        // offset.
        auto place = [&](const std::vector<uint8_t>& bytes, const SourcePos& pos) -> uint16_t {
            std::string key(bytes.begin(), bytes.end());
            auto it = placed.find(key);
            if (it != placed.end()) return it->second;
            size_t offset = area.size();
            area.insert(area.end(), bytes.begin(), bytes.end());
            // Offsets are 16-bit words. A pattern starting past kMaxPatternArea is reported and
            // recorded at offset 0, while its bytes stay in the area.
            if (offset > kMaxPatternArea) {
                reportError(diags, pos, "the pattern area holds more than " + std::to_string(kMaxPatternArea) +
                                            " bytes; patterns past that cannot be reached");
                offset = 0;
            }
            placed[key] = static_cast<uint16_t>(offset);
            return static_cast<uint16_t>(offset);
        };
        auto word = [&](uint16_t w) {
            lists.push_back(static_cast<uint8_t>(w));
            lists.push_back(static_cast<uint8_t>(w >> 8));
        };
        // Each of the 24 lanes gets a list closed by a 0 word, even when it has no track.
        for (int index = 0; index < 24; ++index) {
            if (index == kMasterTrack && song.hasMaster) {
                // An empty block leaves the lane without a track: silence, as an image may hold it.
                const std::vector<uint8_t> levels = masterPattern();
                // The master levels are packed even for an empty block, which still gives its
                // silence warning, but only a non-empty block is placed.
                if (!song.master.empty()) word(place(levels, song.masterPos));
            } else if (lanes[index]) {
                for (const PatternRef& ref : lanes[index]->patterns) {
                    auto def = byName.find(ref.name);
                    if (def == byName.end()) {
                        reportError(diags, ref.pos, "unknown pattern '" + ref.name + "'");
                        continue;
                    }
                    auto bytes = packed.find(ref.name);
                    // Each pattern is packed once, on its first reference, and a repeat count
                    // writes its offset that many times.
                    if (bytes == packed.end()) bytes = packed.emplace(ref.name, packPattern(*def->second)).first;
                    uint16_t offset = place(bytes->second, ref.pos);
                    for (int64_t r = 0; r < ref.repeat; ++r) word(offset);
                }
            }
            word(0);
        }
        // The total checked here includes the two leading bytes.
        if (area.size() > kMaxPatternArea)
            reportError(diags, song.tracks.empty() ? song.masterPos : song.tracks.back().pos,
                        "the pattern area is " + std::to_string(area.size()) + " bytes; it holds at most " +
                            std::to_string(kMaxPatternArea));
        // packed only holds patterns that some track reaches, so any other pattern is warned about
        // as never played.
        for (const PatternDef& def : song.patterns)
            if (!packed.count(def.name)) reportWarning(diags, def.pos, "pattern '" + def.name + "' is never played");
        checkPlayedInstruments(lanes, byName);
    }

    // The instruments that patterns load, with the notes and velocities each
    // plays. The lanes that carry the vocoders' tone may leave the main mix on purpose.
    std::vector<InstrumentUse> playedInstruments(const std::vector<const TrackDef*>& lanes,
                                                 const std::map<std::string, const PatternDef*>& byName) {
        std::map<int, std::string> bySlot;
        for (const auto& [name, slot] : instrumentSlots) bySlot[slot] = name;
        std::map<std::string, InstrumentUse> uses;
        for (int index = 0; index < 24; ++index) {
            if (!lanes[index]) continue;
            // The loaded instrument carries from one pattern to the next within a lane and starts
            // empty on each lane.
            std::string loaded;
            for (const PatternRef& ref : lanes[index]->patterns) {
                auto def = byName.find(ref.name);
                if (def == byName.end()) continue;
                const int64_t velocity = def->second->velocity >= 0 ? def->second->velocity
                                                                    : (song.velocity >= 0 ? song.velocity : kDefaultVelocity);
                for (const StepLine& line : def->second->lines)
                    for (const EventDef& e : line.events) {
                        if (e.kind == EventKind::LoadPreset) {
                            // A load by index is named through the slot map, and an index equal to
                            // kPresetCount is read as slot 0. A slot that no instrument holds
                            // leaves no instrument to credit.
                            auto named = bySlot.find(e.presetIndex == static_cast<int>(kPresetCount) ? 0 : e.presetIndex);
                            loaded = !e.instrument.empty() ? e.instrument : named != bySlot.end() ? named->second : "";
                            if (instrumentSlots.count(loaded) == 0) continue;
                            InstrumentUse& use = uses[loaded];
                            // A load on any lane other than the two vocoder tone lanes marks the
                            // instrument as reaching the main mix.
                            use.mainMix |= index >= kVocoderToneLanes;
                        } else if (e.kind == EventKind::NoteOn && !loaded.empty() && instrumentSlots.count(loaded)) {
                            InstrumentUse& use = uses[loaded];
                            use.low = std::min<int>(use.low, static_cast<int>(e.note));
                            use.high = std::max<int>(use.high, static_cast<int>(e.note));
                            // Notes widen the low-high range, and the velocity keeps its maximum,
                            // using the pattern's fallback velocity for notes without one.
                            use.velocity = std::max<int>(use.velocity, static_cast<int>(e.velocity >= 0 ? e.velocity : velocity));
                        }
                    }
            }
        }
        std::vector<InstrumentUse> out;
        // Results follow the order of definition, one for each instrument that some lane loads.
        for (const InstrumentDef& def : song.instruments) {
            auto it = uses.find(def.name);
            if (it == uses.end() || instrumentSlots.count(def.name) == 0) continue;
            InstrumentUse use = it->second;
            use.name = def.name;
            use.pos = def.pos;
            use.clamped = clampedParams[def.name];
            use.allowClipping = def.allowClipping;
            if (use.low > use.high) use.low = use.high = kProbeDefaultNote;  // loaded, never played
            if (use.velocity == 0) use.velocity = static_cast<int>(kDefaultVelocity);
            out.push_back(use);
        }
        return out;
    }

    // The loudest master level the song sets (a master level is stored as a value of send.main);
    // a song without one is measured at a usual level.
    double loudestMasterLevel() const {
        double loudest = -1;
        for (const MasterEvent& m : song.master) {
            const int byte = m.level.raw ? static_cast<int>(m.level.byte)
                                         : quantizeParam(m.level.index, m.level.value, m.level.unit, exponents[m.level.index]).byte;
            // Each level is its byte times 2 to the exponent, so byte 64 with exponent -6 gives
            // 1.0. When no level is above 0, including when all are 0, the probe level 2 is used.
            loudest = std::max(loudest, std::ldexp(static_cast<double>(byte), exponents[m.level.index]));
        }
        return loudest > 0 ? loudest : kProbeMasterLevel;
    }

    // Checks what a mistake in an instrument would make heard: by rendering
    // it when a probe is given, else by its stored values.
    void checkPlayedInstruments(const std::vector<const TrackDef*>& lanes,
                                const std::map<std::string, const PatternDef*>& byName) {
        const std::vector<InstrumentUse> uses = playedInstruments(lanes, byName);
        // Every use names an instrument in instrumentSlots, so this lookup finds its preset.
        auto bytesOf = [&](const InstrumentUse& use) { return presets.data() + kParamCount * instrumentSlots[use.name]; };
        std::vector<std::string> silentFixes;
        // Without a probe, the stored values are checked, and each check's returned text is
        // collected for checkSongHeard.
        if (!probe) {
            for (const InstrumentUse& use : uses) silentFixes.push_back(checkInstrument(use, bytesOf(use), exponents, diags));
            checkSongHeard(uses, silentFixes, firstTrackPos(), diags);
            return;
        }
        std::vector<ProbeRequest> requests(uses.size());
        for (size_t i = 0; i < uses.size(); ++i) {
            requests[i].preset = bytesOf(uses[i]);
            requests[i].velocity = uses[i].velocity;
            // Each instrument is rendered at its lowest and highest played note and at notes 60
            // and 67.
            const int notes[kProbeNotes] = {uses[i].low, uses[i].high, kProbeDefaultNote - 9, kProbeDefaultNote - 2};
            std::copy(notes, notes + kProbeNotes, requests[i].notes);
        }
        (*probe)(exponents, requests);
        // After the probe runs, each request is checked against the loudest master level the song
        // sets.
        const double master = loudestMasterLevel();
        for (size_t i = 0; i < uses.size(); ++i)
            silentFixes.push_back(checkMeasured(uses[i], bytesOf(uses[i]), exponents, requests[i], master, diags));
        checkSongHeard(uses, silentFixes, firstTrackPos(), diags);
    }

    // Where the song starts to play, for what is said of the song as a whole.
    SourcePos firstTrackPos() const { return song.tracks.empty() ? song.masterPos : song.tracks.front().pos; }

    // The title follows the message's end code; a song without a message
    // block shows its title in the picture when the title is plain ASCII.
    void message() {
        // Control bytes, DEL and bytes above 0x7F (negative as char) keep the title out of the
        // picture, and song.message is packed instead.
        const bool titleShown = !song.hasMessage && std::all_of(song.title.begin(), song.title.end(), [](char c) {
            return c > 0 && c < 0x7F;
        });
        BitWriter w;
        for (char c : titleShown ? song.title : song.message) w.write(static_cast<uint8_t>(c), kMessageCodeBits);
        w.write(kMessageEndCode, kMessageCodeBits);
        out.bytes[kMSGT] = w.bytes();
        out.bytes[kMSGT].insert(out.bytes[kMSGT].end(), song.title.begin(), song.title.end());
    }

    void run() {
        tables();
        instruments();
        tracks();
        // The automation and glyph encoders write their own sections, and their errors add to the
        // same diagnostics.
        encodeKeyframes(song.bands, out, diags);
        encodeSegments(song.segments[0], 0, song.time, out, diags);
        encodeSegments(song.segments[1], 1, song.time, out, diags);
        message();
        encodeGlyphs(song, out, diags);
    }
};

}  // namespace

// Works on an expanded copy, so the written source stays as it is. out is filled even when errors
// are reported, and the result says only whether any error occurred.
bool compileSong(const SongSource& written, SongTables& out, Diagnostics& diags, const InstrumentProbe* probe) {
    SongSource song = expandArrangement(written, diags);
    giveDefaultMaster(song);
    Compiler c(song, out, diags, probe);
    c.run();
    return diags.errorCount == 0;
}
