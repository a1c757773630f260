// 'vocoder A layout ...': a named or explicit band layout lands in the bus's
// mantissa section and nowhere else.
#include <gtest/gtest.h>

#include "compile_helpers.h"
#include "compiler/vocoder_layouts.h"
#include "song/song_builder.h"

namespace {

// Copies the 22 signed mantissas of a layout as bytes, so a mantissa of -1 compares as 0xFF.
// Twenty-two is also the count a layout statement must give.
std::vector<uint8_t> bytesOf(const int8_t* m) { return std::vector<uint8_t>(m, m + 22); }

}  // namespace

// Each case gives the bytes expected in the A and B mantissa sections. The exponent section must
// keep the standard exponents whatever layout is chosen.
TEST(VocoderLayout, NamedAndExplicitLayoutsSetOnlyTheirBus) {
    const std::vector<uint8_t> standard = bytesOf(kVocoderMantissas);
    const std::vector<uint8_t> speech = bytesOf(findVocoderLayout("speech")->mantissas);
    const std::vector<uint8_t> wide = bytesOf(findVocoderLayout("speech-wide")->mantissas);
    // These guards keep the cases meaningful: if the speech table equalled the standard one, a
    // layout landing on the wrong bus would go unnoticed.
    ASSERT_NE(speech, standard);
    ASSERT_NE(wide, speech);
    struct Case {
        const char* source;
        std::vector<uint8_t> a, b;
    };
    // The last number is written as -1 in the source and stored as the byte 0xFF.
    const std::vector<uint8_t> explicitBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0xFF};
    const Case cases[] = {
        {"vocoder A layout speech\n", speech, standard},
        {"vocoder B layout speech\n", standard, speech},
        {"vocoder A layout default\nvocoder B layout speech\n", standard, speech},
        {"vocoder A layout speech-wide\n", wide, standard},
        {"vocoder B layout 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 -1\n", standard, explicitBytes},
    };
    for (const Case& c : cases) {
        const CompileResult r = compileText(c.source);
        ASSERT_TRUE(r.ok) << c.source << r.messages();
        EXPECT_EQ(r.tables.bytes[kVOCA], c.a) << c.source;
        EXPECT_EQ(r.tables.bytes[kVOCB], c.b) << c.source;
        EXPECT_EQ(r.tables.bytes[kVEXP], bytesOf(kVocoderExponents)) << c.source;
    }
}

// Covers an unknown name, a bus other than A or B, a wrong count, and a bus set twice, whether by
// two layouts or by a raw 'vocoder-a' row followed by a layout.
TEST(VocoderLayout, FaultsAreReportedAtTheirPlace) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"vocoder A layout whisper\n", "unknown layout 'whisper'"},
        {"vocoder C layout speech\n", "write 'vocoder A layout ...'"},
        {"vocoder A layout 1 2 3\n", "takes exactly 22 numbers"},
        {"vocoder A layout speech\nvocoder A layout default\n", "already given"},
        {"vocoder-a 67 78 -70 -45 -81 89 127 64 64 64 64 64 64 64 64 64 64 64 64 64 64 64\nvocoder A layout speech\n",
         "already given"},
    };
    for (const auto& c : cases) {
        const CompileResult r = compileText(c.source);
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_NE(r.messages().find(c.message), std::string::npos) << c.source << r.messages();
    }
}
