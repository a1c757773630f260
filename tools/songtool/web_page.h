#pragma once
// The page `songtool web` writes: one HTML file that carries the engine's
// WebAssembly module, the song image and the scripts, so that it plays from
// any static host or from a folder on the disk.
#include <cstdint>
#include <string>
#include <vector>

struct WebPageSection {
    std::string name;
    uint64_t from = 0;  // frames
    uint64_t to = 0;
};

// What the page shows of the song besides its sound and picture.
struct WebPageFacts {
    std::string title;
    uint64_t frames = 0;                // the frames the player plays
    int64_t beatsPerBar = 4;
    std::vector<uint64_t> beats;        // the first frame of every beat, in order
    std::vector<WebPageSection> sections;
};

// True when this songtool was built with the page's module (emscripten was
// there); webPage() is only called then.
bool haveWebPage();

// The page for a song image with its facts.
std::string webPage(const std::vector<uint8_t>& image, const WebPageFacts& facts);
