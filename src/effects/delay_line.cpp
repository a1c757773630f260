/*
 * Out-of-line copies of the inline delay row push and tap read.
 */
#include "effects/delay_line.h"

void writeDelayRow(DelayLine& line, Quad row) { pushDelayRow(line, row); }

Quad readDelayTaps(const DelayLine& line, Quad delays) { return delayTaps(line, delays); }
