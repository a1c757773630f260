#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool parseWholeNumber(const char* text, uint64_t low, uint64_t high, uint64_t& out) {
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    if (errno != 0 || value < low || value > high) return false;
    out = value;
    return true;
}

bool parseDecimal(const char* text, double high, double& out) {
    const size_t whole = std::strspn(text, "0123456789");
    if (whole == 0) return false;
    const char* rest = text + whole;
    if (*rest == '.') {
        const size_t fraction = std::strspn(rest + 1, "0123456789");
        if (fraction == 0) return false;
        rest += 1 + fraction;
    }
    if (*rest != '\0') return false;
    out = std::strtod(text, nullptr);
    return out <= high;
}

bool SeenOptions::twice(const char* option) {
    for (int i = 0; i < count_; ++i) {
        if (std::strcmp(seen_[i], option) == 0) {
            std::fprintf(stderr, "songtool %s: %s is given more than once\n", command_, option);
            return true;
        }
    }
    if (count_ < 16) seen_[count_++] = option;
    return false;
}
