/*
 * Duplicates a running engine, and moves one onto an edited song. copyEngine copies every byte and
 * then repoints the pointers that aimed into the source: the delay line bases, the automation row
 * pointers into the sequencer table, and the preset rows into the synthesizer's presets.
 * moveEngineToSong rebuilds the sequencer on the new song, walks it to the given frame and reports
 * whether its clock ended where it was.
 */
#include "engine/engine_copy.h"

#include <cstring>

#include "sequencer/sequencer_walk.h"

namespace {

// A pointer into `fromBase`'s object, moved to the same place in `toBase`'s.
template <class T, class Base>
T* rebase(T* pointer, const Base* fromBase, Base* toBase) {
    // A null pointer, meaning no row, stays null.
    if (pointer == nullptr) return nullptr;
    // A pointer 40 bytes past from's base lands 40 bytes past to's base.
    const auto offset = reinterpret_cast<const uint8_t*>(pointer) - reinterpret_cast<const uint8_t*>(fromBase);
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(toBase) + offset);
}

}  // namespace

void copyEngine(Engine& to, const Engine& from) {
    // After this copy, each inner pointer still aims into `from`. The lines below must repoint
    // every one, or `to` would read and write `from`'s delay lines and tables.
    std::memcpy(static_cast<void*>(&to), &from, sizeof(Engine));
    Effects& effects = to.effects;
    effects.chorus.line.base = effects.chorus.storage;
    effects.echo.line.base = effects.echo.storage;
    for (uint32_t u = 0; u < kReverbUnits; ++u) effects.reverb.units[u].line.base = effects.reverb.storage[u];
    for (AutomationTrack& track : to.sequencer.automation) {
        track.rowPointer = rebase(track.rowPointer, &from.sequencer.table, &to.sequencer.table);
    }
    for (ChannelRecord& channel : to.synth.channels) {
        for (const float*& row : channel.presetRow) row = rebase(row, &from.synth.presets, &to.synth.presets);
    }
}

bool moveEngineToSong(Engine& engine, const SongView& song, uint64_t frames) {
    // The clock is kept from before the walk, to compare it with the one that setUpTracks and
    // walkSequencer produce.
    const Clock before = engine.sequencer.clock;
    engine.song = song;
    Sequencer& sequencer = engine.sequencer;
    buildAutomationTable(sequencer.table, song);
    setUpTracks(sequencer, song);
    walkSequencer(sequencer, frames);
    // Rows stay where they are: loaded rows have the same values in both songs.
    setUpSynthTables(engine.synth, song);
    const Clock& after = sequencer.clock;
    return after.songEnded == before.songEnded && after.samplesToNextEvent == before.samplesToNextEvent &&
           after.lastInterval == before.lastInterval;
}
