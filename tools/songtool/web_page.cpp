/*
 * Builds the single HTML page from a template linked in as byte arrays. Each @NAME@ marker is
 * replaced by the base64 engine module, the base64 song image, the inline scripts and a JSON
 * record of the song's facts. Without SONGTOOL_WEB_PAGE, haveWebPage() reports false and webPage()
 * returns an empty string.
 */
#include "web_page.h"

#include <cstddef>

#ifdef SONGTOOL_WEB_PAGE
// These arrays carry explicit sizes and are read only through them, so they need no terminating
// zero.
extern const uint8_t kWeb_web_engine_wasm[], kWeb_page_html[], kWeb_engine_js[], kWeb_worklet_js[],
    kWeb_ahead_js[], kWeb_page_js[];
extern const size_t kWeb_web_engine_wasmSize, kWeb_page_htmlSize, kWeb_engine_jsSize, kWeb_worklet_jsSize,
    kWeb_ahead_jsSize, kWeb_page_jsSize;

bool haveWebPage() { return true; }

namespace {

std::string text(const uint8_t* bytes, size_t size) { return std::string(reinterpret_cast<const char*>(bytes), size); }

// Every 3 input bytes become 4 digits, and '=' pads a short last group. Example: "Ma" gives n =
// 0x4D6100, which becomes "TWE=".
std::string base64(const uint8_t* bytes, size_t size) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The reserve is exact: 3 bytes need 4 digits and 5 bytes need 8.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < size ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < size ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < size ? kDigits[n & 63] : '=';
    }
    return out;
}

// A JSON string. '<' is written as an escape so that no text of the song
// can end the script element it stands in.
std::string jsonString(const std::string& s) {
    // Bytes 0x80 and above are copied unchanged, so UTF-8 names stay intact.
    std::string out = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Builds the record by hand with fixed keys. Numbers come from std::to_string, and text goes
// through jsonString.
std::string factsJson(const WebPageFacts& facts) {
    std::string json = "{\"title\":" + jsonString(facts.title) + ",\"frames\":" + std::to_string(facts.frames) +
                       ",\"beatsPerBar\":" + std::to_string(facts.beatsPerBar) + ",\"beats\":[";
    for (size_t i = 0; i < facts.beats.size(); ++i) {
        if (i > 0) json += ',';
        json += std::to_string(facts.beats[i]);
    }
    json += "],\"sections\":[";
    for (size_t i = 0; i < facts.sections.size(); ++i) {
        const WebPageSection& s = facts.sections[i];
        // A comma goes before every section except the first, so the array stays valid JSON.
        json += std::string(i ? "," : "") + "{\"name\":" + jsonString(s.name) + ",\"from\":" + std::to_string(s.from) +
                ",\"to\":" + std::to_string(s.to) + "}";
    }
    return json + "]}";
}

// Puts `value` in place of every `marker` of the page.
void fill(std::string& page, const std::string& marker, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains the marker is neither
    // replaced again nor looped on forever.
    for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + value.size()))
        page.replace(at, marker.size(), value);
}

}  // namespace

std::string webPage(const std::vector<uint8_t>& image, const WebPageFacts& facts) {
    std::string page = text(kWeb_page_html, kWeb_page_htmlSize);
    fill(page, "@MODULE@", base64(kWeb_web_engine_wasm, kWeb_web_engine_wasmSize));
    fill(page, "@IMAGE@", base64(image.data(), image.size()));
    fill(page, "@ENGINE_JS@", text(kWeb_engine_js, kWeb_engine_jsSize));
    fill(page, "@WORKLET_JS@", text(kWeb_worklet_js, kWeb_worklet_jsSize));
    fill(page, "@AHEAD_JS@", text(kWeb_ahead_js, kWeb_ahead_jsSize));
    fill(page, "@PAGE_JS@", text(kWeb_page_js, kWeb_page_jsSize));
    // The song's own text last, so that nothing in it is taken for a marker.
    fill(page, "@FACTS@", factsJson(facts));
    return page;
}
#else
// These stubs keep the program linking without the embedded module.
bool haveWebPage() { return false; }
std::string webPage(const std::vector<uint8_t>&, const WebPageFacts&) { return {}; }
#endif
