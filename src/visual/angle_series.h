#pragma once

// Sine and cosine of an angle from 0 to a little past pi, in double
// precision, by fixed Taylor series: the glyph arcs come out the same on
// every platform, which library routines do not promise.
struct SineCosine {
    double sine;
    double cosine;
};

SineCosine halfTurnSineCosine(double angle);
