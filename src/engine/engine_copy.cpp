#include "engine/engine_copy.h"

#include <cstring>

#include "sequencer/sequencer_walk.h"

namespace {

// A pointer into the engine that stood at `origin`, moved to the same place
// in `engine`.
template <class T>
T* rebase(T* pointer, uintptr_t origin, Engine& engine) {
    if (pointer == nullptr) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(&engine) + (reinterpret_cast<uintptr_t>(pointer) - origin));
}

bool lineFits(const DelayLine& line, uint32_t bytes) {
    return line.byteMask == bytes - 1 && line.writeOffset <= line.byteMask && line.writeOffset % sizeof(Quad) == 0;
}

}  // namespace

bool adoptEngineBytes(Engine& engine, uintptr_t origin) {
    Effects& effects = engine.effects;
    effects.chorus.line.base = effects.chorus.storage;
    effects.echo.line.base = effects.echo.storage;
    bool fits = lineFits(effects.chorus.line, kChorusBytes) && lineFits(effects.echo.line, kEchoBytes);
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        effects.reverb.units[u].line.base = effects.reverb.storage[u];
        fits = fits && lineFits(effects.reverb.units[u].line, kReverbBytes);
    }
    for (AutomationTrack& track : engine.sequencer.automation) track.rowPointer = rebase(track.rowPointer, origin, engine);
    const uintptr_t presets = reinterpret_cast<uintptr_t>(&engine.synth.presets);
    for (ChannelRecord& channel : engine.synth.channels) {
        for (const float*& row : channel.presetRow) {
            row = rebase(row, origin, engine);
            const uintptr_t at = reinterpret_cast<uintptr_t>(row);
            if (row != nullptr && (at < presets || at >= presets + sizeof engine.synth.presets ||
                                   (at - presets) % sizeof engine.synth.presets[0] != 0)) {
                fits = false;
            }
        }
    }
    return fits;
}

void copyEngine(Engine& to, const Engine& from) {
    std::memcpy(static_cast<void*>(&to), &from, sizeof(Engine));
    adoptEngineBytes(to, reinterpret_cast<uintptr_t>(&from));
}

bool moveEngineToSong(Engine& engine, const SongView& song, uint64_t frames) {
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
