// A key's tones followed in the recording: their edges to the sample, a short
// dip bridged and a longer one ending them, no track in silence, the same end
// at once or block by block, and a later sighting of the same tones.
#include "dsp/measure/KeyTrack.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

constexpr std::int64_t Lead = 4800; // 0.1 s of silence before the key
constexpr std::int64_t Edge = 24;   // 0.5 ms: how far an edge may lie from the true one

// A recording whose key tones sound from Lead on, in the parts given (on, off, on, ...), with
// white noise noiseDb below them (none for 0); the history of it.
struct TRecording {
    TSampleHistory History{1 << 17};
    TSignal Signal;

    TRecording(char key, std::initializer_list<double> partsMs, double amplitude = 8000,
               double noiseDb = -30) {
        Signal = Pause(static_cast<double>(Lead) / SynthRate);
        bool on = true;
        for (const double ms : partsMs) {
            Append(Signal, on ? Key(key, ms / 1000, {.Amplitude = amplitude}) : Pause(ms / 1000));
            on = !on;
        }
        Append(Signal, Pause(0.3));
        if (noiseDb < 0) {
            AddWhiteNoise(Signal, amplitude * std::pow(10.0, noiseDb / 20), 7);
        }
    }
    // Appends the whole recording at once.
    TSampleHistory &All() {
        History.Append(ToPcm(Signal));
        return History;
    }
};

std::int64_t Samples(double ms) { return static_cast<std::int64_t>(ms * 48); }

// The track of key begun on from..to of history.
std::optional<TKeyTrack> Track(char key, TTrackScratch &scratch, const TSampleHistory &history,
                               std::int64_t from, std::int64_t to) {
    const auto [low, high] = KeyFrequencies(key);
    TKeyTrack track(low, high, scratch);
    if (!track.Begin(history, from, to)) {
        return std::nullopt;
    }
    return track;
}

} // namespace

TEST(KeyTrackTest, EdgesLieWhereTheTonesStartAndStop) {
    struct TCase {
        double Ms;        // how long the key sounds
        double Amplitude; // its row tone's peak
    };
    for (const TCase c : {TCase{25, 8000}, TCase{60, 8000}, TCase{400, 8000}, TCase{60, 300}}) {
        SCOPED_TRACE(testing::Message() << c.Ms << " ms at " << c.Amplitude);
        TRecording r('5', {c.Ms}, c.Amplitude);
        TTrackScratch scratch;
        // Found from a stretch in its middle.
        const std::int64_t middle = Lead + Samples(c.Ms / 2);
        const auto track = Track('5', scratch, r.All(), middle - 200, middle + 200);
        ASSERT_TRUE(track);
        EXPECT_TRUE(track->Ended());
        EXPECT_NEAR(track->Start(), Lead, Edge);
        EXPECT_NEAR(track->End(), Lead + Samples(c.Ms), Edge);
    }
}

TEST(KeyTrackTest, AShortDipIsBridgedAndALongerOneEndsTheTones) {
    struct TCase {
        double DipMs;
        double EndMs; // where the tones end, from their start
    };
    for (const TCase c : {TCase{6, 106}, TCase{11, 111}, TCase{25, 50}, TCase{40, 50}}) {
        SCOPED_TRACE(testing::Message() << c.DipMs << " ms dip");
        TRecording r('9', {50, c.DipMs, 50});
        TTrackScratch scratch;
        const auto track = Track('9', scratch, r.All(), Lead + 400, Lead + 1400);
        ASSERT_TRUE(track);
        EXPECT_NEAR(track->Start(), Lead, Edge);
        EXPECT_NEAR(track->End(), Lead + Samples(c.EndMs), Edge);
    }
}

TEST(KeyTrackTest, NoTrackInSilence) {
    TTrackScratch scratch;
    TRecording silence('5', {}, 8000, 0);
    EXPECT_FALSE(Track('5', scratch, silence.All(), Lead, Lead + 2000));
}

TEST(KeyTrackTest, FollowedBlockByBlockItEndsWhereItDoesSeenAtOnce) {
    TRecording whole('#', {300, 8, 120});
    TTrackScratch scratch;
    const auto atOnce = Track('#', scratch, whole.All(), Lead + 2000, Lead + 3000);
    ASSERT_TRUE(atOnce);

    TRecording blocks('#', {300, 8, 120});
    TTrackScratch ownScratch;
    std::optional<TKeyTrack> followed;
    for (const TBlockSamples &block : ToBlocks(ToPcm(blocks.Signal))) {
        blocks.History.Append(block);
        if (followed) {
            followed->Advance(blocks.History);
        } else if (blocks.History.End() > Lead + 4000) {
            followed = Track('#', ownScratch, blocks.History, Lead + 2000, Lead + 3000);
            ASSERT_TRUE(followed);
            EXPECT_FALSE(followed->Ended());
        }
    }
    ASSERT_TRUE(followed && followed->Ended());
    EXPECT_EQ(followed->Start(), atOnce->Start());
    EXPECT_EQ(followed->End(), atOnce->End());
}

TEST(KeyTrackTest, ALaterSightingOfTheSameTonesIsTheSameTone) {
    TRecording r('7', {300});
    TTrackScratch first, later, other;
    const auto early = Track('7', first, r.All(), Lead + 1000, Lead + 2000);
    const auto late = Track('7', later, r.History, Lead + 9000, Lead + 10000);
    ASSERT_TRUE(early && late);
    EXPECT_TRUE(late->SameToneAs(*early));
    // The track of another key on the same row over the same time is not.
    TRecording both('7', {300});
    Mix(both.Signal, Key('8', 0.4));
    const auto eight = Track('8', other, both.All(), Lead + 1000, Lead + 2000);
    ASSERT_TRUE(eight);
    EXPECT_FALSE(eight->SameToneAs(*early));
    // Nor the same key once these tones ended before it began.
    TRecording twice('7', {100, 100, 100});
    const auto one = Track('7', first, twice.All(), Lead + 1000, Lead + 2000);
    const auto two = Track('7', later, twice.History, Lead + 10600, Lead + 11600);
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(two->SameToneAs(*one));
}
