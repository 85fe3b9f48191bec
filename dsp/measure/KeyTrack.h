// Where a key's two tones begin and end in the recorded signal, to the sample
// rather than the block: each tone's amplitude envelope is followed while it
// stays above a quarter of its level where the key was detected and stands out
// of the signal at frequencies no key uses (short dips bridged), and the edges
// are where it crosses half its level beside them.
#pragma once

#include "dsp/ToneDetector.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/SampleHistory.h"

#include <cstdint>
#include <vector>

constexpr int BridgedSamples = 576;    // a dip shorter than this (12 ms) does not end a tone
constexpr int LookBackSamples = 48000; // how far back a tone's start is looked for (1 s)

// The working memory of the tracks of one owner, which use it one at a time: sized once for
// the longest stretch a track looks at, so that following tones allocates nothing.
struct TTrackScratch {
    TTrackScratch();

    std::vector<std::int16_t> Samples; // samples around the points looked at
    std::vector<double> Work;          // the running sums of two tones moved down, and the like
    std::vector<double> Env[2];        // envelopes of the two tones
    std::vector<double> Guard[3];      // envelopes at frequencies no key uses
    std::vector<double> Floor;         // their median at the points of Env
    std::size_t EnvFirst = 0;          // points of Env before this one are not worked out yet
};

class TKeyTrack {
  public:
    // Follows the tones lowHz and highHz, working in scratch (which must outlive the track).
    TKeyTrack(double lowHz, double highHz, TTrackScratch &scratch)
        : Hz{lowHz, highHz}, Scratch(&scratch) {}
    // Follows the two tones of key, working in scratch.
    TKeyTrack(char key, TTrackScratch &scratch)
        : TKeyTrack(ToneFrequencies[KeyToneIndices(key).first],
                    ToneFrequencies[KeyToneIndices(key).second], scratch) {}

    // Finds the tones sounding together in samples from..to and looks back to where they began;
    // false when they never sound together there, standing out of the floor.
    bool Begin(const TSampleHistory &history, std::int64_t from, std::int64_t to);
    // Follows the tones into the samples recorded since; does nothing once they ended.
    void Advance(const TSampleHistory &history);

    std::int64_t Start() const { return StartEdge; } // the first sample of both tones together
    std::int64_t End() const { return Over ? EndEdge : LastPresent + 1; } // one past their last
    std::int64_t Length() const { return End() - Start(); } // samples from start to end (so far)
    bool Ended() const { return Over; }     // a gap of BridgedSamples followed the end
    double LowHz() const { return Hz[0]; }  // the row tone followed
    double HighHz() const { return Hz[1]; } // the column tone followed
    // True when other follows the same two tones and they had not ended where these began: these
    // are the same tones, seen again.
    bool SameToneAs(const TKeyTrack &other) const {
        return Hz[0] == other.Hz[0] && Hz[1] == other.Hz[1] && Start() < other.End();
    }

  private:
    // Envelopes of both tones for the points from..to into the scratch's Env (the samples around
    // them must be kept, or lie before the first), with the floor from point wanted on; the
    // tones' values before wanted wait for CompleteEnvelopes.
    void Envelopes(const TSampleHistory &history, std::int64_t from, std::int64_t to,
                   std::int64_t wanted);
    // Works out the values of Env that Envelopes left for later.
    void CompleteEnvelopes();
    // True when both tones stand out of the floor at point index i of Env.
    bool StandOut(std::size_t i) const;
    // True when both tones stand out and at a quarter of their reference or more at point index i.
    bool Present(std::size_t i) const;
    // The half-level edge of both tones near the followed stretch's start (rising) or end, in
    // Env whose first point is envFrom and whose points run to envTo.
    std::int64_t Edge(bool rising, std::int64_t envFrom, std::int64_t envTo) const;
    // Walks forward over the points from..to of Env (Env's first point being from).
    void WalkForward(std::int64_t from, std::int64_t to);

    double Hz[2];                  // the two tones
    double Reference[2] = {0, 0};  // each tone's level held for 10 ms where the key was detected
    std::int64_t First = 0;        // first point followed
    std::int64_t LastPresent = -1; // last point with both tones present
    std::int64_t StartEdge = 0;    // where both tones have risen to half their level
    std::int64_t EndEdge = 0;      // one past where the first of them fell below half
    std::int64_t CheckedTo = 0;    // points before this one have been looked at
    bool Over = false;             // the tones have ended
    TTrackScratch *Scratch;        // where envelopes are worked out
};
