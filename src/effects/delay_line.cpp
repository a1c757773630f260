#include "effects/delay_line.h"

void writeDelayRow(DelayLine&, Quad) {}
Quad readDelayTaps(const DelayLine&, Quad) { return Quad{}; }
