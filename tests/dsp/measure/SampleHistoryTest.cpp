// The recording's recent samples: appended in pieces of any size across the
// ring's wrap, copied back by their numbers, silence before the first sample,
// and where the kept samples cover an envelope once old ones were dropped.
#include "dsp/measure/SampleHistory.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// The samples from..to of a recording whose sample n is n + 1, with 0 before the first.
std::vector<std::int16_t> Expected(std::int64_t from, std::int64_t to) {
    std::vector<std::int16_t> out;
    for (std::int64_t n = from; n < to; ++n) {
        out.push_back(static_cast<std::int16_t>(n < 0 ? 0 : n + 1));
    }
    return out;
}

std::vector<std::int16_t> Copied(const TSampleHistory &h, std::int64_t from, std::int64_t to) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(to - from), -1);
    h.Copy(from, to, out.data());
    return out;
}

} // namespace

TEST(SampleHistoryTest, KeepsTheLastCapacitySamplesByTheirNumbers) {
    struct TCase {
        std::vector<std::size_t> Pieces; // sizes appended one after another
        std::int64_t Begin;              // the oldest sample kept then
        std::int64_t From, To;           // a stretch copied back
    };
    const TCase cases[] = {
        {{3}, 0, -4, 3},         // nothing dropped: silence before the first sample
        {{5, 3}, 0, -2, 8},      // exactly full, silence still before it
        {{3, 7, 3}, 5, 5, 13},   // wrapped twice over, the oldest kept first
        {{20}, 12, 13, 20},      // one piece longer than the ring
        {{6, 6, 6}, 10, 10, 18}, // the copy runs across the wrap
    };
    for (const TCase &c : cases) {
        TSampleHistory h(8);
        std::int64_t count = 0;
        for (const std::size_t piece : c.Pieces) {
            std::vector<std::int16_t> samples(piece);
            std::iota(samples.begin(), samples.end(), static_cast<std::int16_t>(count + 1));
            h.Append(samples);
            count += static_cast<std::int64_t>(piece);
        }
        SCOPED_TRACE(testing::Message() << "appended " << count);
        EXPECT_EQ(h.End(), count);
        EXPECT_EQ(h.Begin(), c.Begin);
        EXPECT_EQ(Copied(h, c.From, c.To), Expected(c.From, c.To));
    }
}

TEST(SampleHistoryTest, EnvelopesAreCoveredFromTheFirstSampleUntilOldOnesAreDropped) {
    TSampleHistory h(8);
    const std::vector<std::int16_t> samples(8, 1);
    h.Append(samples);
    EXPECT_EQ(h.FirstCovered(3), 0); // silence before the first sample is known
    h.Append(std::vector<std::int16_t>(2, 1));
    EXPECT_EQ(h.Begin(), 2);
    EXPECT_EQ(h.FirstCovered(3), 5); // the dropped samples are not silence
}
