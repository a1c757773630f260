/*
 * Checks that sectionTag returns each section's four-character tag.
 */
#include <gtest/gtest.h>

#include "song/song_image.h"

TEST(SongView, SectionTagsAreTheFormatsTags) {
    EXPECT_STREQ(sectionTag(kSEQL), "SEQL");
    EXPECT_STREQ(sectionTag(kGLYT), "GLYT");
}
