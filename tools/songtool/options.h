#pragma once
// Numbers on the command line: plain decimal only, so that "0x10", "1e3",
// "inf" or " 5" never mean something the user did not write.
#include <cstdint>

// Digits only, from low to high.
bool parseWholeNumber(const char* text, uint64_t low, uint64_t high, uint64_t& out);

// Digits with an optional decimal fraction ("12", "0.35"), at most `high`.
bool parseDecimal(const char* text, double high, double& out);

// Remembers which options a command has seen, to refuse one given twice:
//   if (seen.twice("--seconds")) return 2;   // the message is printed
struct SeenOptions {
    explicit SeenOptions(const char* command) : command_(command) {}
    bool twice(const char* option);

private:
    const char* command_;
    const char* seen_[16] = {};
    int count_ = 0;
};
