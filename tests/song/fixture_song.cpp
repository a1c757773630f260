/*
 * Builds one song that fills every kind of table, turns it into image bytes, and reads images back
 * to a list of faults. faultsOf reads under the name "bad.sgim", so every message starts with it.
 * When the reader accepts yet reports messages, or refuses with none, faultsOf adds a message of
 * its own, so a test comparing fault lists fails in either case.
 */
#include "fixture_song.h"

SongBuilder fixtureSong() {
    SongBuilder b;
    PatternWriter lead(60, 3, 100, 2);
    lead.loadPreset(2, 0).setParam(0, -16, 0).noteOn(62, 101, 4).noteOff(4);
    lead.longDelays(true).noteOn(67, 103, 40).loadPreset(15, 1);
    const uint16_t leadAt = b.addPattern(lead);
    // Lists (0, 0) and (2, 1) both name the one lead pattern, and list (0, 0) names it twice.
    b.setSequence(0, 0, {leadAt, leadAt});
    b.setSequence(2, 1, {leadAt});
    PatternWriter master(0, 0, 0, 0);
    master.setParam(1, 32, 1);
    b.setSequence(5, 3, {b.addPattern(master)});
    b.setSegments(0, {kHoldSegment | 10, 20, 100, kHoldSegment | 5});
    b.setSegments(1, {5, 0});
    b.setKeyframes({{{0, 3}, {1878, 7}}, {{9, 15}}});
    b.setColumn(0, 44.0f, 5.0f);
    b.setMessage("HI\nTHERE");
    b.setGlyphCodes({1, 2, 47});
    b.setGlyph(1, 0x3F);
    return b;
}

std::vector<uint8_t> fixtureImage() { return fixtureSong().image(); }

std::vector<std::string> faultsOf(const std::vector<uint8_t>& image) {
    SongView view;
    std::vector<std::string> errors;
    const bool ok = readSongImage(image.data(), image.size(), "bad.sgim", view, errors);
    if (ok && !errors.empty()) errors.insert(errors.begin(), "accepted, yet faults were told");
    if (!ok && errors.empty()) errors.push_back("refused without a message");
    return errors;
}
