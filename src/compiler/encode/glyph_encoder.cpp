/*
 * Builds the glyph table and the glyph line. Glyph definitions get codes through assignSlots, and
 * each glyph's 24-bit flags are stored little-endian in three bytes at its code. Each character a
 * glyph claims is remembered in a byte-to-code map. The glyph line is then packed as 6-bit codes
 * looked up through that map, so every character the line uses needs a glyph defined for it.
 */
#include "compiler/encode/glyph_encoder.h"

#include <string>

#include "compiler/encode/numbered_slots.h"
#include "compiler/source_lines.h"
#include "song/bit_writer.h"

void encodeGlyphs(const SongSource& song, SongTables& out, Diagnostics& diags) {
    // Maps each byte value to the code of its glyph, or -1 when no glyph claims it.
    int codeOf[256];
    for (int& c : codeOf) c = -1;
    out.bytes[kGLYT].assign(kGlyphEntryBytes * kGlyphCount, 0);
    std::vector<SlotRequest> requests;
    for (const GlyphDef& g : song.glyphs) requests.push_back({g.code, g.pos});
    std::vector<int> codes =
        assignSlots(requests, kGlyphCount, "glyph code", "a 49th glyph: the font holds 48 glyphs (codes 0 to 47)", diags);
    for (size_t i = 0; i < song.glyphs.size(); ++i) {
        const GlyphDef& g = song.glyphs[i];
        int code = codes[i];
        if (code < 0) continue;
        if (g.character) {
            // A second claim on a character is reported but still overwrites the map, so the line
            // uses the later glyph.
            if (codeOf[*g.character] >= 0)
                reportError(diags, g.pos, "character '" + escapeText(std::string(1, static_cast<char>(*g.character)), '\'') +
                                              "' already has a glyph");
            codeOf[*g.character] = code;
        }
        uint8_t* entry = out.bytes[kGLYT].data() + 3 * code;
        entry[0] = static_cast<uint8_t>(g.flags);
        entry[1] = static_cast<uint8_t>(g.flags >> 8);
        entry[2] = static_cast<uint8_t>(g.flags >> 16);
    }
    BitWriter line;
    for (size_t i = 0; i < song.glyphLine.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(song.glyphLine[i]);
        if (codeOf[c] < 0) {
            SourcePos pos = song.glyphLinePos;
            pos.column += static_cast<int>(i) + 1;
            reportError(diags, pos, "character '" + escapeText(std::string(1, static_cast<char>(c)), '\'') +
                                        "' of the glyph line has no glyph; define one with: glyph \"" +
                                        escapeText(std::string(1, static_cast<char>(c)), '"') + "\" = STROKES...");
            continue;
        }
        line.write(static_cast<uint32_t>(codeOf[c]), 6);
    }
    line.write(63, 6);
    out.bytes[kGLYC] = line.bytes();
}
