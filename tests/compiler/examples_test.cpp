// Every song under song/ compiles cleanly, and comes back byte for byte through the decompiler.
#include <gtest/gtest.h>

#include <filesystem>

#include "compile_helpers.h"
#include "compiler/decompile/decompiler.h"

TEST(Examples, EverySongCompilesWithoutWarningsAndRoundTrips) {
    int count = 0;
    // SOURCE_DIR comes from the build. Every .txt file found recursively is compiled as a song of
    // its own from disk.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCE_DIR "/song/examples")) {
        if (entry.path().extension() != ".txt") continue;
        ++count;
        SongTables tables;
        std::vector<uint8_t> image;
        Diagnostics diags;
        ASSERT_TRUE(compileSongFile(entry.path().string(), fileLoader(), tables, image, diags)) << entry.path();
        // Any diagnostic, warnings included, fails the test.
        for (const Diagnostic& d : diags.list) ADD_FAILURE() << formatDiagnostic(d);
        CompileResult again = compileText(decompileSong(tables.view()));
        ASSERT_TRUE(again.ok) << again.messages();
        EXPECT_EQ(again.image, image) << entry.path();
    }
    // Fails if the folder held no .txt file at all.
    EXPECT_GT(count, 0);
}
