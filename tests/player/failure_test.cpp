// Every failure of the player: its cause gives its code and nothing else.
#include <cstring>
#include <functional>

#include "player/fail_with_code.h"
#include "player/player_context.h"
#include "player_fixture.h"

namespace {

struct FailureCase {
    const char* name;
    // Sets the fake's script fields before playOn runs.
    std::function<void(FakePlatform&)> script;
    const char* output;
    uint32_t writes;  // buffers the player tried to queue
    uint32_t frames;  // console frames drawn before the failure
};

// Long enough that no failure below is hidden by the song's end.
const SongView& longSong() {
    // Both are static, built once for all the tests and alive to the end of the program, so the
    // returned reference stays valid.
    static const SongTables tables = songOfTicks(32766);
    static const SongView view = tables.view();
    return view;
}

TEST(PlayerFailure, EachCauseGivesItsCodeAsTenCharactersAndExitCodeZero) {
    // A refused write is counted too, since the fake counts before refusing; a refused first write
    // still shows two writes, because the player goes on to the second before its wait runs out.
    const FailureCase cases[] = {
        {"event refused", [](FakePlatform& p) { p.refuseEvent = true; }, "error:ctve", 0, 0},
        {"device refused", [](FakePlatform& p) { p.openResult = 2; }, "error:povw", 0, 0},
        {"device busy", [](FakePlatform& p) { p.openResult = 4; }, "error:povw", 0, 0},
        {"second write refused", [](FakePlatform& p) { p.refusedWrite = 2; }, "error:bylp", 2, 0},
        {"write in the loop refused", [](FakePlatform& p) { p.refusedWrite = 5; }, "error:bylp", 5, 3},
        {"device never finishes", [](FakePlatform& p) { p.stallAfter = 0; }, "error:bylp", 2, 0},
        {"device stalls later",
         [](FakePlatform& p) {
             // In faked real time the device finishes three buffers and then none; by the failure
             // the player has tried five writes and drawn three console frames.
             p.finish = FakePlatform::Finish::InRealTime;
             p.stallAfter = 3;
         },
         "error:bylp", 5, 3},
        {"first write refused", [](FakePlatform& p) { p.refusedWrite = 1; }, "error:bylp", 2, 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        c.script(platform);
        EXPECT_EQ(playOn(platform, longSong()), 0u);
        EXPECT_EQ(platform.output, c.output);
        EXPECT_EQ(platform.writes, c.writes);
        EXPECT_EQ(platform.fakeConsole.queries, c.frames);
        EXPECT_FALSE(platform.deviceClosed) << "a failure releases nothing";
        // The message is built only when the check fails, so front() is called only on a non-empty
        // list.
        EXPECT_TRUE(platform.faults.empty()) << platform.faults.front();
    }
}

TEST(PlayerFailure, StalledDeviceFailsFiveSecondsAfterTheWaitBegan) {
    // A refused first write shows the same way: that buffer never finishes.
    for (uint32_t refused : {0u, 1u}) {
        FakePlatform platform;
        // Either the device finishes nothing, or it never stalls but the refused first buffer
        // never finishes.
        platform.stallAfter = refused == 0 ? 0 : UINT32_MAX;
        platform.refusedWrite = refused;
        EXPECT_EQ(playOn(platform, longSong()), 0u);
        EXPECT_EQ(platform.output, "error:bylp");
        EXPECT_EQ(platform.waits, 1u);
        const int64_t afterWait = platform.exitTime - platform.lastWaitStart;
        // framesFromMs(5000) is 220,500 frames and framesFromMs(5001) is 220,544, so the exit
        // falls within one millisecond past five seconds of faked time.
        EXPECT_GE(afterWait, FakePlatform::framesFromMs(5000));
        EXPECT_LT(afterWait, FakePlatform::framesFromMs(5001));
    }
}

TEST(PlayerStartUp, OpensTheDeviceForCdQualityStereoWithTheEngineSetUp) {
    FakePlatform platform;
    // Refusing the open ends the run there, but waveOutOpen stores the format before it checks
    // openResult, so format() can still be read.
    platform.openResult = 2;
    playOn(platform, longSong());
    const WaveFormat& f = platform.format();
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    // 44,100 frames a second × 4 bytes a frame (2 channels × 16 bits) = 176,400.
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.cbSize, 0);
    // The engine is set up before the device is opened, so gContext holds its start state although
    // the run ended at the open.
    const Clock& clock = gContext.engine.sequencer.clock;
    EXPECT_EQ(clock.songEnded, 0u);
    EXPECT_EQ(clock.samplesToNextEvent, 0u);
    EXPECT_EQ(clock.lastInterval, 0u);
    EXPECT_EQ(gContext.engine.synth.noise.state, 1u);
}

TEST(FailWithCode, WritesTheFourLettersLowestByteFirst) {
    FakePlatform platform;
    // Without the fake's own handle, writeFile would record an unknown-handle fault.
    gContext.stdoutHandle = platform.getStdOutputHandle();
    // The fake's exitProcess throws FakeExit, which hands control back to the test.
    EXPECT_THROW(failWithCode(platform, 0x64636261u), FakeExit);
    // The lowest byte, 0x61, is written first, as "a".
    EXPECT_EQ(platform.output, "error:abcd");
    EXPECT_EQ(kNoDeviceCode, 0x77766F70u);
}

}  // namespace
