// swing N%: a pair of steps, long then short, whose first takes N% of the
// pair's ticks. Only whole ticks exist, so the amounts a step allows are
// k / (2 × step); any other is played at the nearest, with a warning.
#include <cmath>
#include <cstdio>

#include "compiler/parse/parse_context.h"

namespace {

std::string percent(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", std::round(amount * 1000) / 10);
    return text;
}

std::string pairText(int64_t longer, int64_t pair) {
    return percent(static_cast<double>(longer) / static_cast<double>(pair)) + " (step " + std::to_string(longer) +
           " " + std::to_string(pair - longer) + ")";
}

}  // namespace

void swingCycle(ParseContext& cx, const SourceLine& line, std::vector<int64_t>& cycle) {
    if (!cx.needTokens(line, 2, "swing PERCENT (50% is straight, 66.7% a triplet feel)")) return;
    cx.extraTokens(line, 2);
    const Token& t = line.tokens[1];
    double amount = 0;
    std::string unit;
    if (!parseNumberWithUnit(t.text, amount, unit) || unit != "%" || amount < 50 || amount >= 100) {
        cx.error(cx.at(line, t), "swing takes a share of the pair's time from 50% up to below 100%, not '" + t.text + "'");
        return;
    }
    // A swung pair swings anew over the same two steps.
    if (cycle.size() > 2) {
        cx.error(cx.at(line), "swing pairs steps; the step here is a longer cycle, so write the cycle itself with 'step'");
        return;
    }
    const int64_t pair = cycle.size() == 1 ? 2 * cycle[0] : cycle[0] + cycle[1];
    const double exact = amount / 100 * static_cast<double>(pair);
    const int64_t longer = std::min(pair - 1, static_cast<int64_t>(std::llround(exact)));
    // 66.7% of 12 ticks is 8 as a musician means it.
    if (std::fabs(exact - static_cast<double>(longer)) > 0.01) {
        const int64_t below = static_cast<int64_t>(std::floor(exact)), above = below + 1;
        std::string nearest = pairText(below, pair);
        if (above < pair) nearest += " and " + pairText(above, pair);
        reportWarning(cx.diags, cx.at(line, t),
                      "swing " + t.text + " is not exact: a pair of steps is " + std::to_string(pair) +
                          " whole ticks, so the nearest amounts are " +
                          nearest + "; " + percent(static_cast<double>(longer) / static_cast<double>(pair)) +
                          " is played");
    }
    cycle = {longer, pair - longer};
}
