/*
 * Checks an output path's extension against the kind a command writes: a known extension naming
 * another kind is refused with a message, while an unknown or missing extension is accepted.
 * Extensions compare without regard to case.
 */
#include "output_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct KnownExtension {
    const char* extension;
    OutputKind kind;  // the kind the extension stands for
};

const KnownExtension kExtensions[] = {
    {"sgim", OutputKind::Image}, {"txt", OutputKind::Source}, {"wav", OutputKind::Audio},
    {"flac", OutputKind::Audio}, {"ogg", OutputKind::Audio},  {"opus", OutputKind::Audio},
    {"mp3", OutputKind::Audio},  {"raw", OutputKind::Audio},  {"pcm", OutputKind::Audio},
};

const char* describe(OutputKind kind) {
    switch (kind) {
    case OutputKind::Image: return "a song image (.sgim)";
    case OutputKind::Source: return "song source (.txt)";
    case OutputKind::Audio: return "audio (.wav, .flac, .ogg, .opus, .mp3 or raw PCM)";
    }
    return "";
}

// "Tune.WAV" -> "wav"; "" when the last part of the name has no dot.
std::string extensionOf(const char* path) {
    // Only '/' separates directories, so "out.d/tune" has no extension rather than "d/tune".
    const char* base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    const char* dot = std::strrchr(base, '.');
    // A name starting with its only dot, such as ".wav", counts as having no extension.
    if (dot == nullptr || dot == base) return "";
    std::string lower;
    for (const char* c = dot + 1; *c != '\0'; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return lower;
}

}  // namespace

bool outputNameFits(const char* command, const char* path, OutputKind writes) {
    const std::string extension = extensionOf(path);
    for (const KnownExtension& known : kExtensions) {
        // For compile writing "mix.WAV", "wav" matches the Audio entry, which is not Image, so it
        // is refused.
        if (extension != known.extension || known.kind == writes) continue;
        std::fprintf(stderr, "songtool %s: -o %s is named as %s, but %s writes %s\n", command, path,
                     describe(known.kind), command, describe(writes));
        return false;
    }
    return true;
}
