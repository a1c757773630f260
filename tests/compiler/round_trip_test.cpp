// Decompiling and compiling again keeps every song as it plays, and keeps the
// compiler's own images byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "compile_helpers.h"
#include "compiler/decompile/decompiler.h"
#include "random_song.h"
#include "song/song_image.h"

TEST(RoundTrip, RandomImagesPlayTheSameAfterDecompiling) {
    std::mt19937 rng(20261212);
    for (int i = 0; i < 300; ++i) {
        SongTables original = randomSong(rng);
        std::string source = decompileSong(original.view());
        CompileResult again = compileText(source);
        ASSERT_TRUE(again.ok) << "image " << i << ":\n" << again.messages() << source;
        std::string difference;
        ASSERT_TRUE(playAlike(decodeSong(original.view()), decodeSong(again.tables.view()), difference))
            << "image " << i << ": " << difference << "\n" << source;
    }
}

TEST(RoundTrip, CompiledImagesComeBackByteForByte) {
    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i) {
        // Whatever the compiler writes from a decompiled random song is its own image.
        CompileResult first = compileText(decompileSong(randomSong(rng).view()));
        ASSERT_TRUE(first.ok) << first.messages();
        std::string source = decompileSong(first.tables.view());
        CompileResult second = compileText(source);
        ASSERT_TRUE(second.ok) << second.messages();
        ASSERT_EQ(first.image, second.image) << "image " << i << "\n" << source;
    }
}
