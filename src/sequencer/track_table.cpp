#include "sequencer/track_table.h"

TrackRecord gTrackTable[kTrackCount];

void setUpTracks() {}
void advanceTracks() {}
