/*
 * Both escapers walk the text by UTF-8 sequences with one shared decoder. terminalText keeps valid
 * printable sequences and writes every byte of anything else as \xNN. jsonString escapes the
 * quote, the backslash and controls, and turns each stray byte into U+FFFD.
 */
#include "song/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at text[i] and its code point, or
// 0 when the bytes there are not one (overlong forms and surrogates
// included).
size_t decodeUtf8(const std::string& text, size_t i, uint32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Lead bytes C2..DF, E0..EF and F0..F4 start sequences of 2, 3 and 4.
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return 0;
    const uint32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F for a 2-byte lead, 0x0F for 3 bytes
    // and 0x07 for 4.
    code = lead & (0x7F >> length);
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms by the lowest code point for each length (E0 80 80 gives 0, below
    // 0x800), values past U+10FFFF (F4 90 80 80) and UTF-16 surrogates.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

void appendHex(std::string& out, const char* format, unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, format, value);
    out += hex;
}

}  // namespace

std::string terminalText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t length = decodeUtf8(text, i, code);
        if (length == 0 || isControl(code)) {
            // A control sent as two UTF-8 bytes, such as C2 9B, shows as \xc2\x9b; an invalid byte
            // is escaped alone, and the walk resumes at the next byte.
            for (size_t k = 0; k < (length == 0 ? 1 : length); ++k)
                appendHex(out, "\\x%02x", static_cast<unsigned char>(text[i + k]));
            i += length == 0 ? 1 : length;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t length = decodeUtf8(text, i, code);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (isControl(code)) {
            appendHex(out, "\\u%04x", code);
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}
