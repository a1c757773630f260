#pragma once
// Fixture songs played by the sequencer alone, with their lane operations
// recorded, and a readable form of the record for comparisons.
#include <sstream>
#include <string>
#include <vector>

#include "sequencer/song_schedule.h"
#include "song/song_builder.h"

// The schedule of a fixture song, with the song's bytes kept alive: the track
// table and the engine's song point into them.
struct PlayedSong {
    SongTables tables;
    SongSchedule schedule;
};

inline PlayedSong play(const SongBuilder& song) {
    PlayedSong played{song.tables(), {}};
    played.schedule = recordSchedule(played.tables.view());
    return played;
}

// "@sample channel.lane command fields", e.g. "@1378 0.2 on 60 100".
inline std::string describe(const LaneEvent& e) {
    std::ostringstream s;
    s << '@' << e.sample << ' ' << e.channel << '.' << e.lane << ' ';
    switch (e.kind) {
        case LaneEventKind::noteOn: s << "on " << e.first << ' ' << e.second; break;
        case LaneEventKind::noteOff: s << "off"; break;
        case LaneEventKind::setParam: s << "param " << e.first << ' ' << e.second; break;
        case LaneEventKind::loadPreset: s << "preset " << e.first; break;
    }
    return s.str();
}

inline std::vector<std::string> describe(const std::vector<LaneEvent>& events) {
    std::vector<std::string> out;
    for (const LaneEvent& e : events) out.push_back(describe(e));
    return out;
}

constexpr uint64_t kTick = 1378;
