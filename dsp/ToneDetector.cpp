// Single-frequency correlation levels and the ranking rule that turns the
// eight levels of a block into a key, a point or a space.
#include "dsp/ToneDetector.h"

#include "dsp/Block.h"

#include <cmath>
#include <string_view>

// Correlates samples with a sine and a cosine of one frequency, ranks eight such levels and looks
// the leading two up as a character. ToneLevel goes from ToneSums to LevelOfSums, while RankTones
// and then BlockCharacter work from finished levels. The position in ToneFrequencies also numbers
// the levels, the ranking and both the rows and columns of KeyTable, so these orders must change
// together.
const std::array<double, 8> ToneFrequencies = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

const char KeyTable[65] = "....123A....456B....789C....*0#D147*....2580....369#....ABCD....";

namespace {

constexpr double AcceptRatio = 2.0;

} // namespace

double ToneStep(double frequency, double sampleRate) { return TwoPi * frequency / sampleRate; }

TToneSums ToneSums(const std::int16_t *samples, std::int32_t count, double frequency,
                   double sampleRate) {
    const double step = ToneStep(frequency, sampleRate);
    TToneSums sums{0.0, 0.0};
    for (std::int32_t i = 0; i < count; ++i) {
        const double angle = i * step;
        const double x = samples[i] / FullScale;
        sums.S = sums.S + x * std::sin(angle);
        sums.C = sums.C + x * std::cos(angle);
    }
    return sums;
}

double ToneLevel(const std::int16_t *samples, std::int32_t count, double frequency,
                 double sampleRate) {
    const TToneSums sums = ToneSums(samples, count, frequency, sampleRate);
    return LevelOfSums(sums.S, sums.C, count);
}

double LevelOfSums(double s, double c, std::int32_t count) {
    return (std::fabs(s) + std::fabs(c)) / count;
}

TToneRanking RankTones(const std::array<double, 8> &levels) {
    TToneRanking r;
    for (int i = 0; i < 8; ++i) {
        const double level = levels[i];
        if (level > r.First) {
            r.Third = r.Second;
            r.Second = r.First;
            r.First = level;
            r.SecondIndex = r.FirstIndex;
            r.FirstIndex = i;
        } else if (level > r.Second) {
            // Levels 5, 1, 4, 3 end with First 5, Second 4 and Third 1: the 3 beats neither leader
            // and is dropped.
            r.Third = r.Second;
            r.Second = level;
            r.SecondIndex = i;
        }
    }
    return r;
}

char BlockCharacter(const TToneRanking &r) {
    // Testing Third first keeps a zero out of the divisions.
    if (r.Third > 0 && r.First / r.Third >= AcceptRatio && r.Second / r.Third >= AcceptRatio) {
        // With 1336 Hz strongest (5) and 770 Hz second (1), position 1 * 8 + 5 = 13 holds '5'.
        return KeyTable[r.SecondIndex * 8 + r.FirstIndex];
    }
    return ' ';
}

bool IsKeyCharacter(char c) {
    return c != '\0' && std::string_view("0123456789ABCD*#").find(c) != std::string_view::npos;
}

std::pair<int, int> KeyToneIndices(char key) {
    // The first match lies in the rows of the low tones, where the column is the high tone.
    const auto position = static_cast<int>(std::string_view(KeyTable).find(key));
    // Key '5' is found at 13, giving 1 and 5. The key must be a real one: '.' would match position
    // 0.
    return {position / 8, position % 8};
}
