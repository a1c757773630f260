#include "synth/kernels.h"

#include <cmath>
#include <cstring>


namespace {

// 2^n for an integer n of magnitude up to 1,022, built from its bits.
double powerOfTwo(int32_t n) {
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// x rounded to the nearest integer, ties to even, for |x| < 2^51: adding and
// removing 1.5 * 2^52 leaves no fraction bits in between.
double roundToEven(double x) {
    const double shifter = 6755399441055744.0;
    return (x + shifter) - shifter;
}

}  // namespace

double pow2(double x) {
    // Beyond these bounds the result is 0 or infinite in any precision; the
    // clamp also keeps the exponent arithmetic below in range.
    if (!(x > -2000.0)) x = -2000.0;
    if (x > 2000.0) x = 2000.0;
    const double n = roundToEven(x);
    const double t = (x - n) * 0.6931471805599453;  // f * ln 2, |t| <= 0.35
    // 2^f - 1 = e^t - 1 by its series, in Horner form; 17 terms reach double precision.
    double series = 0.0;
    for (int k = 17; k >= 1; --k) series = t / k * (1.0 + series);
    const int32_t whole = static_cast<int32_t>(n);  // n is an integer: exact
    const int32_t half = whole / 2;
    return ((series + 1.0) * powerOfTwo(half)) * powerOfTwo(whole - half);
}

float roundToFloat(double x) {
    if (!(std::fabs(x) < 0x1p-126)) return static_cast<float>(x);
    // The tiny floats are whole multiples of 2^-149 below 2^23 of them, and
    // such a count is exactly the bit pattern of the float it stands for (a
    // count of 2^23 is 2^-126, the smallest normal float).
    const double count = roundToEven(std::fabs(x) * 0x1p149);
    const uint32_t bits = static_cast<uint32_t>(count) | (std::signbit(x) ? 0x80000000u : 0u);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}
