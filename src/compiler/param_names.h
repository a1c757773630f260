#pragma once
// The 51 instrument parameters by name, with the natural unit each is written in.
#include <cstdint>
#include <string>

enum class ParamUnit : uint8_t {
    Plain,    // the value itself: byte x 2^exponent
    Time,     // envelope rates: a time in s, ms or samples (rate 2^value per sample)
    Cutoff,   // semitones from 440 Hz, or Hz
    LfoRate,  // cycles per sample, or Hz
};

constexpr int kParamCount = 51;
constexpr int kLiveParamCount = 11;

const char* paramName(int index);
ParamUnit paramUnit(int index);
// -1 when the name is unknown.
int findParam(const std::string& name);

// The result of turning a written value into a stored byte.
struct Quantized {
    int byte = 0;
    bool fits = true;      // false: the value lies outside the bytes' range and was clamped
    std::string problem;   // a unit that does not belong to the parameter, a value with no meaning
};

// Quantizes `value` given in `unit` ("" for none) to the signed byte under `exponent`.
Quantized quantizeParam(int index, double value, const std::string& unit, int exponent);

// The value of a stored byte written in the parameter's natural unit, such that
// quantizeParam gives the byte back; empty when no such text exists.
std::string formatParam(int index, int byte, int exponent);

// The units a parameter accepts, for messages.
const char* paramUnitHelp(int index);
