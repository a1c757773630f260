#include "sequencer/track_table.h"

void stepNoteTrack(TrackRecord&) {}
