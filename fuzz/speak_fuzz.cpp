// Fuzz target: any text given to speak is said or refused with a message,
// never crashes, and stays within the automation table however long it is;
// the source it writes compiles without errors, whatever the text held
// (line breaks and control bytes end up in comments only).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler/compile_file.h"
#include "speech/speech_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SpeakOptions options;
    options.speech.text.assign(reinterpret_cast<const char*>(data), size);
    options.layout = "speech-wide";
    options.passes = 1;
    // The last 64 rows of the table: about a second and a half of speech,
    // so that a text costs a bounded time and long ones meet the bound.
    options.firstRow = 1879 - 64;
    options.command = "songtool speak " + options.speech.text;
    SpeakResult result;
    std::string error;
    if (!speakText(options, result, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (result.rows <= 0 || options.firstRow + result.rows > 1879) std::abort();
    SourceLoader loader = [&result](const std::string& path, std::string& out) {
        out = result.source;
        return path == "speech.txt";
    };
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    if (!compileSongFile("speech.txt", loader, tables, image, diags)) std::abort();
    return 0;
}
