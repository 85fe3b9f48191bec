// Both tones' envelopes as the key tracks follow them; each tone's level is the
// largest of its envelope's minima over 10 ms, by a running minimum.
#include "dsp/measure/CleanStretch.h"

#include "dsp/measure/Constants.h"
#include "dsp/measure/ToneEnvelope.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

constexpr std::size_t HeldPoints = 480;      // 10 ms: how long a tone holds its level
constexpr std::size_t ShortestStretch = 480; // a shorter run is too short to measure on

// The largest value that env stays at or above for HeldPoints points running (its largest value
// when it has fewer points).
double HeldLevel(const std::vector<double> &env) {
    if (env.size() <= HeldPoints) {
        return *std::max_element(env.begin(), env.end());
    }
    double held = 0.0;
    std::deque<std::size_t> minima; // indices of rising values, the window's minimum first
    for (std::size_t i = 0; i < env.size(); ++i) {
        while (!minima.empty() && env[minima.back()] >= env[i]) {
            minima.pop_back();
        }
        minima.push_back(i);
        if (minima.front() + HeldPoints <= i) {
            minima.pop_front();
        }
        if (i + 1 >= HeldPoints) {
            held = std::max(held, env[minima.front()]);
        }
    }
    return held;
}

} // namespace

std::pair<std::size_t, std::size_t> CleanStretch(std::span<const std::int16_t> x, double lowHz,
                                                 double highHz) {
    const std::size_t count = x.size();
    const double hz[] = {lowHz, highHz};
    std::vector<double> work(2 * 2 * count);
    const std::size_t points = ToneSums(x.data(), count, hz, EnvelopeSumLength, work.data());
    if (points == 0) {
        return {0, count};
    }
    std::vector<double> env[2] = {std::vector<double>(points), std::vector<double>(points)};
    double *const out[] = {env[0].data(), env[1].data()};
    ToneAmplitudes(work.data(), 2, EnvelopeSumLength, 0, points, out);
    return SoundingRun(env[0].data(), env[1].data(), points, EdgeShare * HeldLevel(env[0]),
                       EdgeShare * HeldLevel(env[1]), count);
}

std::pair<std::size_t, std::size_t> SoundingRun(const double *low, const double *high,
                                                std::size_t points, double lowLevel,
                                                double highLevel, std::size_t count) {
    const auto sounding = [&](std::size_t i) { return low[i] >= lowLevel && high[i] >= highLevel; };
    std::size_t bestFrom = 0, bestTo = 0;
    for (std::size_t i = 0; i < points;) {
        if (!sounding(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < points && sounding(end)) {
            ++end;
        }
        const std::size_t from = i == 0 ? 0 : i + EnvelopeReach;
        const std::size_t to = end == points ? count : end + EnvelopeReach;
        if (to - from > bestTo - bestFrom) {
            bestFrom = from;
            bestTo = to;
        }
        i = end;
    }
    if (bestTo - bestFrom < ShortestStretch) {
        return {0, count};
    }
    return {bestFrom, bestTo};
}
