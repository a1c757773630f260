#include "speech/speech_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "compiler/compile_file.h"
#include "compiler/note_names.h"
#include "compiler/vocoder_layouts.h"
#include "engine/render_song.h"
#include "song/song_builder.h"
#include "song/song_image.h"
#include "speech/band_analysis.h"

namespace {

constexpr int kTableRows = static_cast<int>(kAutomationRows);
constexpr int kNoteTickSamples = static_cast<int>(kNoteTick);

// The note tick nearest an automation tick.
int64_t noteTickNearest(int64_t automationTick) {
    return (automationTick * kTickSamples + kNoteTickSamples / 2) / kNoteTickSamples;
}

// Silent rows before the words, so the tone gate can open ahead of a voiced
// start, and after them, so the last sound dies away inside the rows.
constexpr int kLeadRows = 8;
constexpr int kTailRows = 4;
// The tone level rises 0.0441 a tick: opening the gate this many rows before
// a voiced sound gives it a third of its level when the sound starts.
constexpr int kGateLead = 8;
// The standard level curve: base 44, step 5; level 4 is the first to reach
// the gate's 0.011.
constexpr double kCurveBase = 44.0, kCurveStep = 5.0;
constexpr int kGateLevel = 4;
// Keyframes go where the straight line between neighbours misses the wanted
// level by more than this many levels.
constexpr double kKeyTolerance = 0.75;
// The loudest analysed cell is coded at this level.
constexpr double kPeakLevel = 14.0;
constexpr double kMasterLevel = 3.0;
// The carrier instrument's gain is stored coarsely: levels below this one are
// reached by the notes' velocity (the bus takes the tone times velocity / 127).
constexpr double kCarrierGainFloor = 0.05;

int carrierVelocity(double level) {
    if (level >= kCarrierGainFloor) return 127;
    return std::clamp(static_cast<int>(std::lround(127.0 * level / kCarrierGainFloor)), 1, 127);
}

double levelGain(double k) {
    return (std::exp2((kCurveBase + kCurveStep * k) / 12.0) - std::exp2(kCurveBase / 12.0)) / 2000.0;
}

double gainLevel(double g) {
    const double k = (12.0 * std::log2(2000.0 * std::max(g, 0.0) + std::exp2(kCurveBase / 12.0)) - kCurveBase) /
                     kCurveStep;
    return std::clamp(k, 0.0, 15.0);
}

struct Key {
    int row;
    int level;
};

// Keyframes for one band: the first and last row, every row in `forced`,
// and wherever the line between keys strays from `wanted` by more than the
// tolerance (split at the worst row, as often as needed).
std::vector<Key> chooseKeys(const std::vector<double>& wanted, const std::vector<bool>& forced) {
    const int n = static_cast<int>(wanted.size());
    auto quantise = [&](int r) { return static_cast<int>(std::lround(wanted[r])); };
    std::vector<bool> key(n, false);
    key[0] = key[n - 1] = true;
    for (int r = 0; r < n; ++r) key[r] = key[r] || forced[r];
    bool split = true;
    while (split) {
        split = false;
        int a = 0;
        for (int b = 1; b < n; ++b) {
            if (!key[b]) continue;
            const double va = quantise(a), vb = quantise(b);
            double worst = kKeyTolerance;
            int at = -1;
            for (int r = a + 1; r < b; ++r) {
                const double line = va + (vb - va) * (r - a) / (b - a);
                const double miss = std::fabs(line - wanted[r]);
                if (miss > worst) worst = miss, at = r;
            }
            if (at >= 0) key[at] = true, split = true;
            a = b;
        }
    }
    std::vector<Key> keys;
    for (int r = 0; r < n; ++r)
        if (key[r]) keys.push_back({r, quantise(r)});
    return keys;
}

bool parseLayout(const std::string& text, int8_t mantissas[22], std::string& error) {
    if (const VocoderLayout* named = findVocoderLayout(text)) {
        std::copy(named->mantissas, named->mantissas + 22, mantissas);
        return true;
    }
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::istringstream in(spaced);
    int count = 0;
    long v = 0;
    while (count < 22 && in >> v) {
        if (v < -128 || v > 127) break;
        mantissas[count++] = static_cast<int8_t>(v);
    }
    std::string rest;
    if (count != 22 || (in >> rest)) {
        error = "a layout is 'default', 'speech', 'speech-wide' or 22 bytes -128 to 127 (apart by blanks or commas), not '" + text + "'";
        return false;
    }
    return true;
}

// Everything the song source is made from.
struct Coding {
    std::vector<std::vector<Key>> keys;  // per band
    std::vector<std::pair<int64_t, int>> notes;  // note tick, note
    int rows = 0;
    int64_t songNoteTicks = 0;
};

std::string quoteForComment(const std::string& text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return out;
}

class SourceWriter {
public:
    SourceWriter(const SpeakOptions& o, const Coding& c, const int8_t mantissas[22])
        : o_(o), c_(c), busName_(o.bus == 0 ? "A" : "B"), lower_(o.bus == 0 ? "a" : "b") {
        std::copy(mantissas, mantissas + 22, mantissas_);
        if (o.fragment) suffix_ = '-' + std::to_string(o.firstRow);
    }

    std::string song() {
        header();
        s_ << "step 1\n\n";
        layout();
        instrument();
        pattern(0);
        track();
        s_ << "master\n  at 0 level " << kMasterLevel << "\nend\n\n";
        automation();
        block();
        return s_.str();
    }

    // A piece that brings everything its bus needs, to include as it stands
    // in a song that leaves the bus and its carrier lane to these words.
    std::string placed() {
        header();
        s_ << "# Include it in a song that leaves vocoder " << busName_ << " and track 0 " << o_.bus
           << " to it: it gives the bus's\n# layout, its block and the carrier's track. The words start at "
           << "automation tick " << o_.atTick << ".\n\n";
        layout();
        instrument();
        pattern(startNoteTick());
        track();
        automation();
        block();
        return s_.str();
    }

    // Only the instrument, the pattern and the keyframes, for a bus that says
    // other things too: the song's own block and track take them in.
    std::string unplaced() {
        header();
        s_ << "# To use it: in 'vocoder " << busName_ << "' write\n#   at " << o_.atTick << "\n#   rows "
           << o_.firstRow << ".." << o_.firstRow + c_.rows - 1 << "\n# and play pattern speech-" << lower_
           << suffix_ << " on track 0 " << o_.bus << " from the same moment (note tick " << startNoteTick()
           << ").\n";
        s_ << "# The bands are coded in levels on the standard curve (base 44, step 5).\n\n";
        instrument();
        pattern(0);
        automation();
        return s_.str();
    }

private:
    void header() {
        s_ << "# Speech for vocoder bus " << busName_ << ", written by songtool speak.\n";
        s_ << "# Text: " << quoteForComment(o_.speech.text) << "\n";
        s_ << "# Command: " << quoteForComment(o_.command) << "\n";
        s_ << "# Voice " << o_.speech.voice << " at " << o_.speech.wordsPerMinute << " words a minute; rows "
           << o_.firstRow << ".." << o_.firstRow + c_.rows - 1 << " (" << c_.rows << " of " << kTableRows << ").\n\n";
    }

    void layout() {
        s_ << "vocoder " << busName_ << " layout";
        if (findVocoderLayout(o_.layout) != nullptr) {
            s_ << ' ' << o_.layout;
        } else {
            for (int i = 0; i < 22; ++i) s_ << ' ' << static_cast<int>(mantissas_[i]);
        }
        s_ << "\n\n";
    }

    // The note tick nearest the automation tick at which the words start.
    int64_t startNoteTick() const { return noteTickNearest(o_.atTick); }

    void track() { s_ << "track 0 " << o_.bus << " speech-" << lower_ << suffix_ << "\n\n"; }

    void block() {
        s_ << "vocoder " << busName_ << "\n";
        if (o_.fragment && o_.atTick > 0) s_ << "  at " << o_.atTick << "\n";
        s_ << "  rows " << o_.firstRow << ".." << o_.firstRow + c_.rows - 1 << "\n  hold 8\nend\n";
    }

    void instrument() {
        // The carrier's own output is muted (no filter output weight): the
        // bus reads its first filter's low-pass all the same. The envelope
        // does not reach the bus; it is held so the note is not a click.
        s_ << "instrument speech-carrier-" << lower_ << suffix_ << "\n";
        s_ << "  send.main 1\n  glide 0.0273\n  osc0.gain " << std::max(o_.carrierGain, kCarrierGainFloor)
           << "\n  osc0.shape 0.496\n  env0.sustain 0.99\n";
        s_ << "  filter0.cutoff 5000Hz\n  filter0.resonance -0.5\n  filter0.low-pass 0\nend\n\n";
    }

    // The carrier notes, after `rest` note ticks of silence.
    void pattern(int64_t rest) {
        s_ << "pattern speech-" << lower_ << suffix_ << "\n  step 1\n  velocity " << carrierVelocity(o_.carrierGain) << "\n";
        if (rest > 0) s_ << "  off ~" << rest << "\n";
        const auto& notes = c_.notes;
        for (size_t i = 0; i < notes.size(); ++i) {
            const int64_t until = i + 1 < notes.size() ? notes[i + 1].first : c_.songNoteTicks;
            const int64_t length = std::max<int64_t>(1, until - notes[i].first);
            s_ << "  ";
            if (i == 0) s_ << "load speech-carrier-" << lower_ << suffix_ << ' ';
            s_ << formatNote(notes[i].second);
            if (length > 1) s_ << " ~" << length;
            s_ << '\n';
        }
        s_ << "end\n\n";
    }

    void automation() {
        s_ << "automation\n";
        for (int b = 0; b < kBands; ++b) {
            const std::vector<Key>& keys = c_.keys[b];
            for (size_t i = 0; i < keys.size(); i += 12) {
                s_ << "  band " << (b < 10 ? " " : "") << b << " keys";
                for (size_t j = i; j < std::min(keys.size(), i + 12); ++j)
                    s_ << ' ' << o_.firstRow + keys[j].row << ":k" << keys[j].level;
                s_ << '\n';
            }
        }
        s_ << "end\n\n";
    }

    const SpeakOptions& o_;
    const Coding& c_;
    std::string busName_, lower_, suffix_;
    int8_t mantissas_[22];
    std::ostringstream s_;
};

// Compiles the source in memory and renders it as the player would, mono.
bool renderSource(const std::string& source, std::vector<float>& out, std::string& error) {
    const std::string name = "speech.txt";
    SourceLoader loader = [&](const std::string& path, std::string& text) {
        if (path != name) return false;
        text = source;
        return true;
    };
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    if (!compileSongFile(name, loader, tables, image, diags)) {
        error = "the coded speech does not compile";
        for (const Diagnostic& d : diags.list) error += "\n  " + formatDiagnostic(d);
        return false;
    }
    SongView view;
    std::vector<std::string> faults;
    if (!readSongImage(image.data(), image.size(), name, view, faults)) {
        error = "the coded speech does not make a sound image";
        return false;
    }
    out.clear();
    renderSong(view, [&](const uint32_t* frames, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const int16_t left = static_cast<int16_t>(frames[i] & 0xFFFF);
            const int16_t right = static_cast<int16_t>(frames[i] >> 16);
            out.push_back((left + right) / 65536.0f);
        }
        return true;
    });
    return true;
}

// Carrier notes on the note-tick grid, from the pitch analysis.
std::vector<std::pair<int64_t, int>> carrierNotes(const SpeakOptions& o, const std::vector<PitchFrame>& pitch,
                                                  const std::vector<BandLevels>& target) {
    auto noteTick = [](int row) { return static_cast<int64_t>(row) * kTickSamples / kNoteTickSamples; };
    std::vector<std::pair<int64_t, int>> notes;
    auto place = [&](int64_t tick, int note) {
        if (!notes.empty() && notes.back().second == note) return;
        if (!notes.empty() && notes.back().first >= tick) {
            notes.back().second = note;
            return;
        }
        notes.emplace_back(tick, note);
    };
    const int rows = static_cast<int>(pitch.size());
    if (o.carrier == CarrierMode::Pitch) {
        notes.emplace_back(0, o.pitch);
        return notes;
    }
    if (o.carrier == CarrierMode::Melody) {
        // One note a syllable: a syllable is a loudness peak of a voiced
        // stretch, set off from the one before by a dip of 3 dB or more; its
        // note starts at the dip, or a row before the stretch.
        std::vector<double> loud(rows, -200.0);
        for (int r = 0; r < rows; ++r) {
            double sum = 0.0;
            for (double v : target[r]) sum += v * v;
            loud[r] = 10.0 * std::log10(sum + 1e-30);
        }
        size_t next = 0;
        notes.emplace_back(0, o.melody[0]);
        auto nextNote = [&](int row) { place(noteTick(std::max(0, row)), o.melody[next++ % o.melody.size()]); };
        for (int r = 0; r < rows; ++r) {
            if (!pitch[r].voiced || (r > 0 && pitch[r - 1].voiced)) continue;
            int end = r;
            while (end < rows && pitch[end].voiced) ++end;
            if (end - r < 3) continue;
            nextNote(r - 1);
            double peak = loud[r], dip = loud[r];
            int dipRow = r;
            bool falling = false;
            for (int q = r + 1; q < end; ++q) {
                if (!falling) {
                    if (loud[q] > peak) peak = loud[q];
                    if (loud[q] < peak - 3.0) falling = true, dip = loud[q], dipRow = q;
                } else if (loud[q] < dip) {
                    dip = loud[q], dipRow = q;
                } else if (loud[q] > dip + 3.0) {
                    nextNote(dipRow);
                    falling = false, peak = loud[q];
                }
            }
            r = end - 1;
        }
        return notes;
    }
    // Intonation: the voice's own pitch, median of five rows, in semitones;
    // a new note only when it moves by a semitone for two rows running.
    std::vector<double> semis(rows, 0.0);
    for (int r = 0; r < rows; ++r) {
        std::vector<double> around;
        for (int d = -2; d <= 2; ++d)
            if (r + d >= 0 && r + d < rows && pitch[r + d].voiced) around.push_back(pitch[r + d].hertz);
        if (around.empty() || !pitch[r].voiced) continue;
        std::sort(around.begin(), around.end());
        semis[r] = 69.0 + 12.0 * std::log2(around[around.size() / 2] / 440.0);
    }
    int current = -1;
    for (int r = 0; r < rows; ++r) {
        if (semis[r] == 0.0) continue;
        const int note = static_cast<int>(std::lround(semis[r]));
        if (current < 0) {
            current = note;
            notes.emplace_back(0, note);
            continue;
        }
        if (note != current && r + 1 < rows && semis[r + 1] != 0.0 && std::lround(semis[r + 1]) == note) {
            current = note;
            place(noteTick(r), note);
        }
    }
    if (notes.empty()) notes.emplace_back(0, o.pitch);
    return notes;
}

}  // namespace

bool speakText(const SpeakOptions& o, SpeakResult& result, std::string& error) {
    BandLayout layout;
    std::copy(kVocoderExponents, kVocoderExponents + 22, layout.exponents);
    if (!parseLayout(o.layout, layout.mantissas, error)) return false;
    if (o.carrier == CarrierMode::Melody && o.melody.empty()) {
        error = "the melody has no notes";
        return false;
    }

    // The carrier's pattern rests for one line until the words start.
    constexpr int64_t kLatestStart = ((kLongestLine + 1) * kNoteTickSamples - kNoteTickSamples / 2 - 1) / kTickSamples;
    if (o.atTick < 0 || o.atTick > kLatestStart) {
        error = "the words can start at automation tick " + std::to_string(kLatestStart) + " (" +
                std::to_string(kLatestStart * kTickSamples / 44100) + " s) at the latest, not " +
                std::to_string(o.atTick);
        return false;
    }
    // Bounded before synthesis: speech that cannot fit the rows left is cut
    // off as soon as it is longer.
    const int rowsLeft = std::max(0, kTableRows - std::max(0, o.firstRow));
    const auto noRoom = [&](const std::string& need) {
        error = "the words need " + need + " automation rows; from row " + std::to_string(o.firstRow) + " only " +
                std::to_string(rowsLeft) + " are left (the table has " + std::to_string(kTableRows) + " rows for both buses)";
        return false;
    };
    if (o.firstRow < 0 || rowsLeft <= kLeadRows + kTailRows) return noRoom("more than " + std::to_string(rowsLeft));
    std::vector<float> speech;
    SpeechRequest request = o.speech;
    request.longestSamples = static_cast<size_t>(rowsLeft - kLeadRows - kTailRows) * kTickSamples;
    bool tooLong = false;
    if (!synthesizeSpeech(request, speech, error, tooLong))
        return tooLong ? noRoom("more than " + std::to_string(rowsLeft)) : false;
    std::vector<float> padded(static_cast<size_t>(kLeadRows) * kTickSamples, 0.0f);
    padded.insert(padded.end(), speech.begin(), speech.end());
    const int rows = kLeadRows + static_cast<int>((speech.size() + kTickSamples - 1) / kTickSamples) + kTailRows;
    if (o.firstRow + rows > kTableRows) return noRoom(std::to_string(rows));

    const std::vector<BandLevels> target = analyseBands(padded, layout, rows);
    const std::vector<PitchFrame> pitch = analysePitch(padded, rows);

    // The gate: open on voiced rows and up to kGateLead rows ahead of each
    // voiced stretch, closed elsewhere.
    std::vector<bool> gate(rows, false);
    for (int r = 0; r < rows; ++r) {
        if (!pitch[r].voiced) continue;
        gate[r] = true;
        if (r == 0 || pitch[r - 1].voiced) continue;
        for (int a = r - 1; a >= std::max(0, r - kGateLead) && !pitch[a].voiced; --a) gate[a] = true;
    }

    double loudest = 0.0;
    for (const BandLevels& row : target)
        for (double v : row) loudest = std::max(loudest, v);
    const double scale = levelGain(kPeakLevel) / loudest;
    const double audible = loudest * std::pow(10.0, -40.0 / 20.0);

    // Wanted gains; corrected after each rendering.
    std::vector<BandLevels> wanted(rows);
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < kBands; ++b) wanted[r][b] = target[r][b] * scale;

    Coding coding;
    coding.rows = rows;
    coding.songNoteTicks = (static_cast<int64_t>(rows + 8) * kTickSamples) / kNoteTickSamples + 2;
    coding.notes = carrierNotes(o, pitch, target);

    auto encode = [&]() {
        coding.keys.assign(kBands, {});
        for (int b = 0; b < kBands; ++b) {
            std::vector<double> levels(rows);
            std::vector<bool> forced(rows, false);
            for (int r = 0; r < rows; ++r) {
                levels[r] = gainLevel(wanted[r][b]);
                if (b != 0) continue;
                levels[r] = gate[r] ? std::max<double>(levels[r], kGateLevel)
                                    : std::min<double>(levels[r], kGateLevel - 1);
                if (r > 0 && gate[r] != gate[r - 1]) forced[r] = forced[r - 1] = true;
            }
            coding.keys[b] = chooseKeys(levels, forced);
        }
    };

    SpeakOptions whole = o;
    whole.fragment = false;
    std::string bestSource;
    std::vector<std::vector<Key>> bestKeys;
    double best = -2.0;
    for (int pass = 0; pass <= o.passes; ++pass) {
        encode();
        const std::string source = SourceWriter(whole, coding, layout.mantissas).song();
        std::vector<float> rendered;
        if (!renderSource(source, rendered, error)) return false;
        const std::vector<BandLevels> heard = analyseBands(rendered, layout, rows);
        const double corr = logCorrelation(target, heard);
        result.passCorrelations.push_back(corr);
        if (corr > best) best = corr, bestKeys = coding.keys;
        if (pass == o.passes) break;
        // The rendering's overall level differs from the analysis by one
        // factor (master, normalisation); take it out, then move every
        // audible cell by what it missed, at most 12 dB a pass.
        std::vector<double> offsets;
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < kBands; ++b)
                if (target[r][b] >= audible && heard[r][b] > 0.0)
                    offsets.push_back(std::log(heard[r][b] / (target[r][b] * scale)));
        if (offsets.empty()) break;
        std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
        const double offset = offsets[offsets.size() / 2];
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < kBands; ++b) {
                if (target[r][b] < audible || heard[r][b] <= 0.0) continue;
                const double miss = std::log(target[r][b] * scale) + offset - std::log(heard[r][b]);
                wanted[r][b] *= std::exp(std::clamp(miss, -1.38, 1.38));
            }
    }
    coding.keys = bestKeys;
    result.correlation = best;
    result.rows = rows;
    result.keyframes = 0;
    for (const auto& k : coding.keys) result.keyframes += static_cast<int>(k.size());
    SourceWriter writer(o, coding, layout.mantissas);
    result.source = !o.fragment ? writer.song() : o.placed ? writer.placed() : writer.unplaced();
    return true;
}
