#include "sequencer/automation.h"

#include "sequencer/track_table.h"

float gAutomationTable[(1 + kAutomationRows) * kAutomationColumns];

void buildAutomationTable() {}
void stepAutomationTrack(TrackRecord&) {}
