#pragma once
// Runs the player on the scripted platform and gives back what it did.
#include <gtest/gtest.h>

#include <cstdint>

#include "fake_platform.h"
#include "player/player_context.h"
#include "player/start_player.h"
#include "song/song_builder.h"
#include "song/zero_fill.h"

// The exit code, or a test failure when the player never ends. Each run
// starts as a fresh process does, with the player's static record zero.
inline uint32_t playOn(FakePlatform& platform, const SongView& song) {
    zeroFill(&gContext, sizeof gContext);
    try {
        startPlayer(platform, song);
    } catch (const FakeExit& exit) {
        return exit.code;
    } catch (const FakeRunaway&) {
        ADD_FAILURE() << "the song did not end within " << platform.writeLimit << " buffers";
    }
    return UINT32_MAX;
}

// A song of one audible note (the noise instrument) on lane 0 of channel 0,
// held for `ticks` note ticks; its last track ends at sample ticks * 1,378.
// The master level is set at sample 0 by a track that ends there. With 0
// ticks every track ends before the first frame.
inline SongTables songOfTicks(uint32_t ticks) {
    SongBuilder builder;
    builder.setSequence(5, 3, {builder.addPattern(PatternWriter(0, 0, 0, 0).setParam(1, 32, 0))});
    if (ticks > 0) {
        PatternWriter pattern(60, 0, 100, 0);
        pattern.loadPreset(14, 0).noteOn(60, 100, ticks);
        builder.setSequence(0, 0, {builder.addPattern(pattern)});
    }
    return builder.tables();
}
