#include "speech/speech_encoder.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "compiler/compile_file.h"
#include "compiler/vocoder_layouts.h"
#include "engine/render_song.h"
#include "song/song_builder.h"
#include "song/song_image.h"
#include "speech/band_analysis.h"
#include "speech/carrier_notes.h"
#include "speech/speech_source.h"

namespace {

constexpr int kTableRows = static_cast<int>(kAutomationRows);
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

double levelGain(double k) {
    return (std::exp2((kCurveBase + kCurveStep * k) / 12.0) - std::exp2(kCurveBase / 12.0)) / 2000.0;
}

double gainLevel(double g) {
    const double k = (12.0 * std::log2(2000.0 * std::max(g, 0.0) + std::exp2(kCurveBase / 12.0)) - kCurveBase) /
                     kCurveStep;
    return std::clamp(k, 0.0, 15.0);
}

// Keyframes for one band: the first and last row, every row in `forced`,
// and wherever the line between keys strays from `wanted` by more than the
// tolerance (split at the worst row, as often as needed).
std::vector<Keyframe> chooseKeys(const std::vector<double>& wanted, const std::vector<bool>& forced) {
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
    std::vector<Keyframe> keys;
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

    SpeechCoding coding;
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
    std::vector<std::vector<Keyframe>> bestKeys;
    double best = -2.0;
    for (int pass = 0; pass <= o.passes; ++pass) {
        encode();
        const std::string source = speechSource(whole, coding, layout.mantissas);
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
    result.source = speechSource(o, coding, layout.mantissas);
    return true;
}
