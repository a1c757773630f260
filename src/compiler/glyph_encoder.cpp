/*
 * Gives each glyph a code and writes two tables: kGLYT holds three bytes of flags for each code,
 * and kGLYC holds the glyph line as 6-bit codes ended by 63. A first pass reserves the codes that
 * glyphs give themselves, so that in the second pass glyphs without a code take the lowest codes
 * left over. Errors are reported and encoding goes on, so one run reports every clash.
 */
#include "compiler/glyph_encoder.h"

#include <string>

#include "compiler/source_lines.h"
#include "song/bit_writer.h"

void encodeGlyphs(const SongSource& song, SongTables& out, Diagnostics& diags) {
    bool taken[kGlyphCount] = {};
    int codeOf[256];
    for (int& c : codeOf) c = -1;
    // Codes that no glyph takes keep three zero bytes.
    out.bytes[kGLYT].assign(3 * kGlyphCount, 0);
    for (const GlyphDef& g : song.glyphs) {
        // A negative code means the glyph gives none; it gets a code in the second pass.
        if (g.code < 0) continue;
        if (taken[g.code]) reportError(diags, g.pos, "glyph code " + std::to_string(g.code) + " is already taken");
        taken[g.code] = true;
    }
    // nextFree only moves forward, because every code below it is taken.
    int nextFree = 0;
    for (const GlyphDef& g : song.glyphs) {
        int code = g.code;
        if (code < 0) {
            while (nextFree < kGlyphCount && taken[nextFree]) ++nextFree;
            if (nextFree == kGlyphCount) {
                reportError(diags, g.pos, "a 49th glyph: the font holds 48 glyphs (codes 0 to 47)");
                continue;
            }
            code = nextFree;
            taken[code] = true;
        }
        if (g.character) {
            if (codeOf[*g.character] >= 0)
                reportError(diags, g.pos, "character '" + escapeText(std::string(1, static_cast<char>(*g.character)), '\'') +
                                              "' already has a glyph");
            codeOf[*g.character] = code;
        }
        // The flags are stored low byte first, so flags 0x123456 are written as 0x56, 0x34, 0x12.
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
            // Character i sits i + 1 columns after the recorded position, so the first character
            // is one column past it.
            pos.column += static_cast<int>(i) + 1;
            reportError(diags, pos, "character '" + escapeText(std::string(1, static_cast<char>(c)), '\'') +
                                        "' of the glyph line has no glyph; define one with: glyph \"" +
                                        escapeText(std::string(1, static_cast<char>(c)), '"') + "\" = STROKES...");
            // The character is left out and the rest of the line is still encoded.
            continue;
        }
        line.write(static_cast<uint32_t>(codeOf[c]), 6);
    }
    // 63, the largest 6-bit value, ends the line.
    line.write(63, 6);
    out.bytes[kGLYC] = line.bytes();
}
