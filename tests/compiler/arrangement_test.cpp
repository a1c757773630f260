// Sections placed by `arrange` and chords fanned out to lanes compile to the
// same image as the plain tracks a composer would otherwise write by hand.
#include <gtest/gtest.h>

#include "compile_helpers.h"

namespace {

// Shared opening for both sources, so that the two songs differ only in the text that follows it.
const char kHead[] = "instrument a like library:basic\nend\n"
                     "pattern beat\n  load a C-2 ~2\n  off ~2\nend\n";

}  // namespace

TEST(Arrangement, SectionsAndChordsBecomeTheTracksWrittenByHand) {
    // The chord pattern fans each chord over lanes 0 to 2. For example, Am-3 gives A-3, C-4 and
    // E-4, one to each lane, while the lone D-4 lands on lane 0 only. The intro places the chords
    // once, and the verse places them again with beat twice on channel 2. The arrange line plays
    // intro, then verse twice.
    const std::string arranged = std::string(kHead) +
                                 "pattern chords\n  lanes 0 1 2\n  load a C-4 E-4 G-4 ~4\n  Am-3 ~2\n  D-4 ~2\nend\n"
                                 "section intro\n  track 1 0 chords\nend\n"
                                 "section verse\n  track 1 0 chords\n  track 2 0 beat x2\nend\n"
                                 "arrange intro verse x2\n";
    // The hand-written equivalent has one pattern per lane, each repeated 3 times for intro plus
    // two verses. Channel 2 opens with a rest pattern for the intro, then beat x4 for the two
    // verses of beat x2.
    const std::string plain = std::string(kHead) +
                              "pattern v0\n  load a C-4 ~4\n  A-3 ~2\n  D-4 ~2\nend\n"
                              "pattern v1\n  load a E-4 ~4\n  C-4 ~2\n  ~2\nend\n"
                              "pattern v2\n  load a G-4 ~4\n  E-4 ~2\n  ~2\nend\n"
                              "pattern rest\n  step 1\n  off ~32\nend\n"
                              "track 1 0 v0 x3\ntrack 1 1 v1 x3\ntrack 1 2 v2 x3\ntrack 2 0 rest beat x4\n";
    CompileResult a = compileText(arranged);
    CompileResult b = compileText(plain);
    ASSERT_TRUE(a.ok) << a.messages();
    ASSERT_TRUE(b.ok) << b.messages();
    std::string difference;
    // Compares the decoded songs for what they play, not the raw images; on a mismatch, difference
    // names the first area that differs.
    EXPECT_TRUE(playAlike(decodeSong(a.tables.view()), decodeSong(b.tables.view()), difference)) << difference;
}
