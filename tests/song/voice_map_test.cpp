// The voice map the live instrument and the MIDI importer share: which lane
// a note takes, when the lane loads, and which note gives way.
#include <gtest/gtest.h>

#include <set>

#include "song/song_image.h"
#include "song/song_tables.h"
#include "song/voice_map.h"

namespace {

constexpr uint32_t kEvery = (1u << kPresetCount) - 1;
constexpr uint32_t kCarriers = 0b11;  // instruments 0 and 1, as in the built-in song
constexpr SongPresets kBuiltIn{kCarriers, kEvery & ~kCarriers};

}  // namespace

TEST(VoiceMap, TheBuiltInSongsCarriersAreItsFirstTwoInstrumentsAndAnEmptyPresetIsNone) {
    const SongPresets presets = songPresets(embeddedSong());
    EXPECT_EQ(presets.carriers, kBuiltIn.carriers);
    EXPECT_EQ(presets.heard, kBuiltIn.heard);
    // The built-in song with every preset but bus B's carrier emptied: the empty presets are neither.
    const SongView song = embeddedSong();
    SongTables tables;
    for (int i = 0; i < kSectionCount; ++i) {
        tables.bytes[i].assign(song.section[i].data, song.section[i].data + song.section[i].size);
        tables.order[i] = song.order[i];
    }
    std::vector<uint8_t>& rows = tables.bytes[kPRST];
    std::fill(rows.begin(), rows.begin() + kPresetParams, 0);
    std::fill(rows.begin() + 2 * kPresetParams, rows.begin() + kPresetCount * kPresetParams, 0);
    const SongPresets one = songPresets(tables.view());
    EXPECT_EQ(one.carriers, 0b10u);
    EXPECT_EQ(one.heard, 0u);
}

TEST(VoiceMap, ChannelsPlayTheirInstrumentUntilAProgramChange) {
    VoiceMap map(kBuiltIn);
    for (int c = 1; c < 15; ++c) EXPECT_EQ(map.instrument(c), c);
    // Channel 1 starts on the first instrument heard on its own; program 0 gives it the carrier.
    const struct {
        SongPresets presets;
        int first;
    } firsts[] = {{{0, kEvery}, 0}, {{0b10, kEvery & ~0b10u}, 0}, {kBuiltIn, 2},
                  {{0b1101, 0b10}, 1}, {{0b1, 0b100}, 2}, {{kEvery, 0}, 0}};
    for (const auto& f : firsts) EXPECT_EQ(VoiceMap(f.presets).instrument(0), f.first) << f.presets.carriers;
    EXPECT_TRUE(map.programChange(channelForInstrument(0), 0));
    EXPECT_EQ(map.instrument(0), 0);
    EXPECT_EQ(map.noteOn(15, 60).lane, kNoLane);  // channel 16 has none
    EXPECT_FALSE(map.programChange(3, 15));
    EXPECT_EQ(map.instrument(3), 3);
    EXPECT_TRUE(map.programChange(15, 4));
    const VoiceStart s = map.noteOn(15, 60);
    EXPECT_EQ(s.instrument, 4);
    EXPECT_TRUE(s.load);
}

TEST(VoiceMap, CarrierLanesAreKeptForCarriersUnlessGivenToAll) {
    const struct {
        bool forAll;
        int channel;  // instrument = channel
        std::set<int> lanes;  // the lanes 30 held notes end up on
    } cases[] = {
        {false, 1, {0, 1}},
        {false, 4, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
        {true, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
    };
    for (const auto& c : cases) {
        VoiceMap map(kBuiltIn, c.forAll);
        std::set<int> lanes;
        for (int key = 30; key < 60; ++key) lanes.insert(map.noteOn(c.channel, key).lane);
        EXPECT_EQ(lanes, c.lanes) << c.channel << (c.forAll ? " for all" : "");
    }
    // Each carrier keeps to the carrier lane that has it loaded, though the other was free longer.
    VoiceMap buses(kBuiltIn);
    ASSERT_TRUE(buses.programChange(0, 0));
    EXPECT_EQ(buses.noteOn(0, 40).lane, kCarrierLaneA);
    EXPECT_EQ(buses.noteOn(1, 40).lane, kCarrierLaneB);
    buses.noteOff(0, 40);
    buses.noteOff(1, 40);
    EXPECT_EQ(buses.noteOn(1, 41).lane, kCarrierLaneB);
    EXPECT_EQ(buses.noteOn(0, 41).lane, kCarrierLaneA);
    // Given to all, the carrier lanes come last.
    VoiceMap map(kBuiltIn, true);
    for (int key = 0; key < 21; ++key) EXPECT_GE(map.noteOn(4, key).lane, 2);
    EXPECT_EQ(map.noteOn(4, 21).lane, kCarrierLaneA);
}

TEST(VoiceMap, TheOldestNoteGivesWayAndAFreeLaneWaitsLongest) {
    VoiceMap map(kBuiltIn);
    for (int key = 40; key < 61; ++key) EXPECT_FALSE(map.noteOn(5, key).cutOff);
    // All 21 lanes hold a note: the next takes the oldest one's lane.
    const VoiceStart cut = map.noteOn(6, 70);
    EXPECT_TRUE(cut.cutOff);
    EXPECT_EQ(cut.cutChannel, 5);
    EXPECT_EQ(cut.cutKey, 40);
    EXPECT_EQ(cut.lane, 2);
    EXPECT_TRUE(cut.load);  // the lane had instrument 5
    EXPECT_EQ(map.noteOff(5, 40), kNoLane);  // the cut note is gone
    // Released in the order 45, 43: the next note takes 45's lane, the one after 43's.
    const int lane45 = map.noteOff(5, 45), lane43 = map.noteOff(5, 43);
    EXPECT_EQ(map.noteOn(5, 80).lane, lane45);
    const VoiceStart again = map.noteOn(5, 81);
    EXPECT_EQ(again.lane, lane43);
    EXPECT_FALSE(again.load);
    // A key struck again while held takes a lane of its own; its note-offs end the older first.
    const VoiceStart restruck = map.noteOn(5, 81);
    EXPECT_NE(restruck.lane, lane43);
    EXPECT_EQ(map.noteOff(5, 81), lane43);
    EXPECT_EQ(map.noteOff(5, 81), restruck.lane);
    EXPECT_EQ(map.noteOff(5, 81), kNoLane);
}
