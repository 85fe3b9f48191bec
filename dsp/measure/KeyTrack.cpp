// Envelopes by complex demodulation and three running sums (a smooth, symmetric
// 10 ms window, so that a tone's edge crosses half its level where the tone
// starts or stops), then a walk from the loudest point of both tones outwards.
// Codecs make a tone's level wander, so the walk follows it down to a quarter
// of its reference; the edges are then placed at half the level beside them.
// Noise as loud as that quarter keeps a tone's envelope up after the tone has
// stopped, so a tone also has to stand out of the floor: the median envelope
// at three frequencies that no key uses (a median, so that speech or a hum at
// one of them does not hide a key), smoothed over 20 ms so that key tones and
// the spread of their abrupt edges barely reach it.
#include "dsp/measure/KeyTrack.h"

#include "dsp/Block.h"
#include "dsp/measure/ToneEnvelope.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

constexpr int SumLength = EnvelopeSumLength;      // 161: three sums reach 240 either side
constexpr int GuardSumLength = 2 * SumLength - 1; // 321: three sums reach 480
constexpr int GuardOffset = 3 * (GuardSumLength - SumLength) / 2; // 240: its points start later
// Noise reads sqrt(2) times weaker through the guards' smoothing than through the tones'.
const double GuardToTone = std::sqrt(static_cast<double>(GuardSumLength) / SumLength);
constexpr int FloorSpread = 160;      // the floor is the least of the median 3.3 ms either side
constexpr double PresentShare = 0.25; // a quarter of the reference amplitude: still sounding
constexpr int FirstLookBack = 2048;   // the look back starts with this
constexpr int HeldSamples = 480;      // a tone's level is what it holds for 10 ms
constexpr int HeldStep = 16;          // the points looked at for that level
// Below, between and above the two groups of key tones, at least 134 Hz from every one.
constexpr double GuardHz[3] = {500.0, 1075.0, 1850.0};
constexpr double StandOutFactor = 2.5; // a tone stands out of the floor by 8 dB or more

// The highest level env holds for HeldSamples somewhere in from..to (the largest where the stretch
// is shorter): a codec's overshoot at a tone's onset is not its level.
double HeldLevel(const std::vector<double> &env, std::size_t from, std::size_t to) {
    if (to - from <= static_cast<std::size_t>(HeldSamples)) {
        return *std::max_element(env.begin() + static_cast<std::ptrdiff_t>(from),
                                 env.begin() + static_cast<std::ptrdiff_t>(to));
    }
    double held = 0.0;
    for (std::size_t p = from; p + HeldSamples < to; p += HeldStep) {
        double low = env[p];
        for (std::size_t q = p + HeldStep; q <= p + HeldSamples; q += HeldStep) {
            low = std::min(low, env[q]);
        }
        held = std::max(held, low);
    }
    return held;
}

// The running sums of the tones hz over the scratch's samples, into its Work; returns the points
// they give.
std::size_t SumsOf(TTrackScratch &s, std::span<const double> hz, std::size_t sumLength) {
    return ToneSums(s.Samples.data(), s.Samples.size(), hz, sumLength, s.Work.data());
}

// The envelopes of tones tones at the points begin..length of the sums left in Work, into out,
// each sized to length (within the reserved capacity).
void AmplitudesOf(TTrackScratch &s, std::size_t tones, std::size_t sumLength, std::size_t length,
                  std::size_t begin, std::vector<double> *const *out) {
    double *values[MostTones];
    for (std::size_t t = 0; t < tones; ++t) {
        out[t]->resize(length);
        values[t] = out[t]->data();
    }
    ToneAmplitudes(s.Work.data(), tones, sumLength, std::min(begin, length), length, values);
}

// The guards' envelopes from the first point the floor at point first looks at; returns their
// number of points and sets guardFrom to that first point.
std::size_t GuardEnvelopes(TTrackScratch &s, std::size_t first, std::size_t &guardFrom) {
    std::vector<double> *const guardEnvs[] = {&s.Guard[0], &s.Guard[1], &s.Guard[2]};
    const std::size_t guards = SumsOf(s, std::span(GuardHz).first(2), GuardSumLength);
    guardFrom = guards == 0 ? 0
                            : static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
                                  static_cast<std::ptrdiff_t>(first) - GuardOffset - FloorSpread, 0,
                                  static_cast<std::ptrdiff_t>(guards) - 1));
    AmplitudesOf(s, 2, GuardSumLength, guards, guardFrom, guardEnvs);
    SumsOf(s, std::span(GuardHz).last(1), GuardSumLength);
    AmplitudesOf(s, 1, GuardSumLength, guards, guardFrom, guardEnvs + 2);
    return guards;
}

// The floor at the points first..points of Env: the median of the guards, then the least of it
// 3.3 ms before, at and after the point, so that a codec's burst at a tone's edge is not a floor;
// held at the first and last value where the guards' longer smoothing covers fewer points.
void FloorOfGuards(TTrackScratch &s, std::size_t first, std::size_t points) {
    std::size_t guardFrom = 0;
    const std::size_t guards = GuardEnvelopes(s, first, guardFrom);
    double *const medians = s.Work.data();
    for (std::size_t g = guardFrom; g < guards; ++g) {
        const double a = s.Guard[0][g], b = s.Guard[1][g], c = s.Guard[2][g];
        medians[g] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    s.Floor.resize(points);
    if (guards == 0) {
        std::fill(s.Floor.begin() + static_cast<std::ptrdiff_t>(first), s.Floor.end(), 0.0);
        return;
    }
    const auto median = [&](std::ptrdiff_t g) {
        return medians[static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(g, 0, static_cast<std::ptrdiff_t>(guards) - 1))];
    };
    const auto floorAt = [&](std::size_t i) {
        const std::ptrdiff_t g = static_cast<std::ptrdiff_t>(i) - GuardOffset;
        s.Floor[i] =
            GuardToTone * std::min({median(g - FloorSpread), median(g), median(g + FloorSpread)});
    };
    // Where none of the three points lies outside the guards, without holding any.
    const std::size_t inFrom = std::clamp<std::size_t>(GuardOffset + FloorSpread, first, points);
    const std::size_t inTo =
        std::clamp<std::size_t>(guards + GuardOffset - FloorSpread, inFrom, points);
    for (std::size_t i = first; i < inFrom; ++i) {
        floorAt(i);
    }
    for (std::size_t i = inFrom; i < inTo; ++i) {
        const double *const m = medians + (i - GuardOffset);
        s.Floor[i] = GuardToTone * std::min(std::min(m[-FloorSpread], m[0]), m[FloorSpread]);
    }
    for (std::size_t i = inTo; i < points; ++i) {
        floorAt(i);
    }
}

} // namespace

TTrackScratch::TTrackScratch() {
    // Begin looks back LookBackSamples from a stretch a few blocks long.
    constexpr std::size_t Longest = LookBackSamples + 8 * BlockSamples + 2 * EnvelopeReach;
    Samples.reserve(Longest);
    Work.resize(2 * MostTones * Longest);
    for (std::vector<double> &env : Env) {
        env.reserve(Longest);
    }
    for (std::vector<double> &guard : Guard) {
        guard.reserve(Longest);
    }
    Floor.reserve(Longest);
}

void TKeyTrack::Envelopes(const TSampleHistory &history, std::int64_t from, std::int64_t to,
                          std::int64_t wanted) {
    TTrackScratch &s = *Scratch;
    s.Samples.resize(static_cast<std::size_t>(to - from + 2 * EnvelopeReach));
    history.Copy(from - EnvelopeReach, to + EnvelopeReach, s.Samples.data());
    const std::size_t count = s.Samples.size();
    if (s.Work.size() < 2 * MostTones * count) {
        s.Work.resize(2 * MostTones * count); // grown only: its values are always written first
    }
    const std::size_t points = count > 2 * EnvelopeReach ? count - 2 * EnvelopeReach : 0;
    const std::size_t first = static_cast<std::size_t>(
        std::clamp<std::int64_t>(wanted - from, 0, static_cast<std::int64_t>(points)));
    FloorOfGuards(s, first, points);
    // The tones last, their sums kept in Work for the points before first.
    std::vector<double> *const tones[] = {&s.Env[0], &s.Env[1]};
    AmplitudesOf(s, 2, SumLength, SumsOf(s, Hz, SumLength), first, tones);
    s.EnvFirst = first;
}

void TKeyTrack::CompleteEnvelopes() {
    TTrackScratch &s = *Scratch;
    double *const values[] = {s.Env[0].data(), s.Env[1].data()};
    ToneAmplitudes(s.Work.data(), 2, SumLength, 0, s.EnvFirst, values);
    s.EnvFirst = 0;
}

bool TKeyTrack::StandOut(std::size_t i) const {
    const auto &env = Scratch->Env;
    const double floor = StandOutFactor * Scratch->Floor[i];
    return env[0][i] >= floor && env[1][i] >= floor;
}

bool TKeyTrack::Present(std::size_t i) const {
    const auto &env = Scratch->Env;
    return env[0][i] >= PresentShare * Reference[0] && env[1][i] >= PresentShare * Reference[1] &&
           StandOut(i);
}

bool TKeyTrack::Begin(const TSampleHistory &history, std::int64_t from, std::int64_t to) {
    const std::int64_t last = history.End() - EnvelopeReach; // points before this one have data
    const std::int64_t lowest =
        std::max(history.FirstCovered(EnvelopeReach), from - LookBackSamples);
    from = std::max(from, lowest);
    to = std::min(to, last);
    if (to <= from) {
        return false;
    }
    const auto &env = Scratch->Env;
    for (std::int64_t back = FirstLookBack;; back *= 4) {
        const std::int64_t lo = std::max(lowest, from - back);
        Envelopes(history, lo, last, lo);
        const auto at = [&](std::int64_t p) { return static_cast<std::size_t>(p - lo); };
        for (int t = 0; t < 2; ++t) {
            Reference[t] = HeldLevel(env[t], at(from), at(to));
        }
        if (Reference[0] <= 0.0 || Reference[1] <= 0.0) {
            return false;
        }
        std::int64_t anchor = from;
        double best = -1.0;
        for (std::int64_t p = from; p < to; ++p) {
            const double share =
                std::min(env[0][at(p)] / Reference[0], env[1][at(p)] / Reference[1]);
            if (share > best && StandOut(at(p))) {
                best = share;
                anchor = p;
            }
        }
        if (best < PresentShare) {
            return false;
        }
        First = anchor;
        bool open = true; // the walk reached lo without a gap long enough to end the tone
        for (std::int64_t p = anchor - 1; p >= lo; --p) {
            if (Present(at(p))) {
                First = p;
            } else if (First - p >= BridgedSamples) {
                open = false;
                break;
            }
        }
        if (open && lo > lowest) {
            continue;
        }
        LastPresent = anchor;
        CheckedTo = anchor + 1;
        Over = false;
        StartEdge = Edge(true, lo, last);
        WalkForward(lo, last);
        return true;
    }
}

void TKeyTrack::Advance(const TSampleHistory &history) {
    const std::int64_t last = history.End() - EnvelopeReach;
    if (Over || last <= CheckedTo) {
        return;
    }
    // From far enough back that the level before the end is in view when the end comes.
    const std::int64_t from = std::max(CheckedTo - BridgedSamples - 2 * EnvelopeReach,
                                       history.FirstCovered(EnvelopeReach));
    Envelopes(history, from, last, CheckedTo);
    WalkForward(from, last);
}

void TKeyTrack::WalkForward(std::int64_t envFrom, std::int64_t to) {
    for (std::int64_t p = CheckedTo; p < to; ++p) {
        if (Present(static_cast<std::size_t>(p - envFrom))) {
            LastPresent = p;
        } else if (p - LastPresent >= BridgedSamples) {
            Over = true;
            CheckedTo = p + 1;
            CompleteEnvelopes();
            EndEdge = std::max(Edge(false, envFrom, to), StartEdge);
            return;
        }
    }
    CheckedTo = std::max(CheckedTo, to);
}

std::int64_t TKeyTrack::Edge(bool rising, std::int64_t envFrom, std::int64_t envTo) const {
    // The level beside the edge: the loudest point of the 10 ms inside it.
    const std::int64_t inside = rising ? First : LastPresent;
    const std::int64_t near = rising ? std::min(First + 2 * EnvelopeReach, LastPresent + 1)
                                     : std::max(LastPresent + 1 - 2 * EnvelopeReach, First);
    const std::int64_t a = std::max(std::min(inside, near), envFrom);
    const std::int64_t b = std::min(std::max(inside, near) + 1, envTo);
    std::int64_t edge = rising ? envFrom : envTo;
    for (int t = 0; t < 2; ++t) {
        const auto at = [&](std::int64_t p) {
            return Scratch->Env[t][static_cast<std::size_t>(p - envFrom)];
        };
        double level = 0.0;
        for (std::int64_t p = a; p < b; ++p) {
            level = std::max(level, at(p));
        }
        // The crossing of half that level nearest the stretch's first or last point followed.
        const double half = EdgeShare * level;
        const int outwards = rising ? -1 : 1;
        std::int64_t p = std::clamp(inside, envFrom, envTo - 1);
        if (at(p) >= half) {
            while (p + outwards >= envFrom && p + outwards < envTo && at(p + outwards) >= half) {
                p += outwards;
            }
        } else {
            while (p - outwards >= envFrom && p - outwards < envTo && at(p) < half) {
                p -= outwards;
            }
        }
        edge = rising ? std::max(edge, p) : std::min(edge, p + 1);
    }
    return edge;
}
