/*
 * Test helpers compile song sources held in memory and compare the results. compileText puts one
 * text at song/main.txt, and compileFiles serves every path the compiler requests from a map
 * through a SourceLoader. playAlike compares two decoded songs area by area, stops at the first
 * difference and stores its name for the failure message.
 */
#include "compile_helpers.h"

// One formatted diagnostic per line; the result is empty when there are none.
std::string CompileResult::messages() const {
    std::string out;
    for (const Diagnostic& d : diags.list) out += formatDiagnostic(d) + "\n";
    return out;
}

CompileResult compileFiles(const std::map<std::string, std::string>& files, const std::string& main) {
    CompileResult r;
    // The lambda captures the map by reference, which holds because compileSongFile finishes
    // before compileFiles returns. An unknown path returns false, which the compiler reports as a
    // file it cannot read.
    SourceLoader loader = [&files](const std::string& path, std::string& text) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        text = it->second;
        return true;
    };
    r.ok = compileSongFile(main, loader, r.tables, r.image, r.diags);
    return r;
}

CompileResult compileText(const std::string& text) { return compileFiles({{"song/main.txt", text}}); }

bool playAlike(const SongContent& a, const SongContent& b, std::string& difference) {
    auto differ = [&difference](const std::string& what) {
        difference = what;
        return false;
    };
    std::vector<std::vector<ContentEvent>> ea = playedEvents(a), eb = playedEvents(b);
    // Tracks 0 to 23 are compared, so playedEvents must yield at least 24 lists per song.
    for (int t = 0; t < 24; ++t)
        if (ea[t] != eb[t]) return differ("events of track " + std::to_string(t));
    for (int band = 0; band < 16; ++band) {
        if (a.baseBits[band] != b.baseBits[band] || a.stepBits[band] != b.stepBits[band])
            return differ("curve of band " + std::to_string(band));
        if (a.keyframes[band] != b.keyframes[band]) return differ("keyframes of band " + std::to_string(band));
    }
    if (a.segments[0] != b.segments[0] || a.segments[1] != b.segments[1]) return differ("segments");
    if (a.message != b.message) return differ("message");
    if (a.glyphLine != b.glyphLine) return differ("glyph line");
    if (a.paramExponents != b.paramExponents || a.presets != b.presets) return differ("presets");
    if (a.vocoderExponents != b.vocoderExponents || a.vocoderA != b.vocoderA || a.vocoderB != b.vocoderB ||
        a.reverbPrimes != b.reverbPrimes)
        return differ("effect settings");
    if (a.glyphTable != b.glyphTable) return differ("glyph table");
    // Only the first kSectionCount entries of the section order are compared.
    for (int i = 0; i < kSectionCount; ++i)
        if (a.order[i] != b.order[i]) return differ("section order");
    return true;
}
