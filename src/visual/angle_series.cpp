#include "visual/angle_series.h"

namespace {

constexpr double kPi = 3.141592653589793116;
constexpr double kHalfPi = 1.570796326794896558;
constexpr int kTerms = 12;

// 1 / n! for the odd (sine) and even (cosine) powers, highest power last.
struct SeriesCoefficients {
    double sine[kTerms];
    double cosine[kTerms];
};

constexpr SeriesCoefficients makeCoefficients() {
    SeriesCoefficients c{};
    double factorial = 1.0;
    for (int n = 0; n < 2 * kTerms; ++n) {
        if (n > 0) factorial *= n;
        const double sign = (n / 2) % 2 == 0 ? 1.0 : -1.0;
        if (n % 2 == 0) c.cosine[n / 2] = sign / factorial;
        else c.sine[n / 2] = sign / factorial;
    }
    return c;
}

constexpr SeriesCoefficients kSeries = makeCoefficients();

}  // namespace

SineCosine halfTurnSineCosine(double angle) {
    // Past a quarter turn, sin(pi - a) = sin a and cos(pi - a) = -cos a keep
    // the series argument within [-pi/2, pi/2], where 12 terms leave an
    // error far below one unit in the last place.
    double cosineSign = 1.0;
    if (angle > kHalfPi) {
        angle = kPi - angle;
        cosineSign = -1.0;
    }
    const double square = angle * angle;
    double sine = kSeries.sine[kTerms - 1];
    double cosine = kSeries.cosine[kTerms - 1];
    for (int i = kTerms - 2; i >= 0; --i) {
        sine = sine * square + kSeries.sine[i];
        cosine = cosine * square + kSeries.cosine[i];
    }
    return {sine * angle, cosineSign * cosine};
}
