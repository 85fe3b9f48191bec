// The DTMF tone detector: the level of each of the eight key frequencies by a
// single-frequency correlation, the two strongest against a third reference,
// and the keypad lookup of the pair.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

// The eight key frequencies in Hz: 0 to 3 the low (row) group, 4 to 7 the high (column) group.
extern const std::array<double, 8> ToneFrequencies;

// The keypad as a frequency matrix, row = second-strongest tone, column = strongest:
//
//            697  770  852  941 1209 1336 1477 1633
//      697    .    .    .    .    1    2    3    A
//      770    .    .    .    .    4    5    6    B
//      852    .    .    .    .    7    8    9    C
//      941    .    .    .    .    *    0    #    D
//     1209    1    4    7    *    .    .    .    .
//     1336    2    5    8    0    .    .    .    .
//     1477    3    6    9    #    .    .    .    .
//     1633    A    B    C    D    .    .    .    .
extern const char KeyTable[65];

// The two correlation sums of a block against one frequency, x = sample / 29000, not averaged.
struct TToneSums {
    double S; // sum of x[i] sin(i step)
    double C; // sum of x[i] cos(i step)
};

// The angle step 2pi f / rate between two samples, as the correlation uses it.
double ToneStep(double frequency, double sampleRate);
// Correlation sums of count (>= 1) samples at frequency, angle recomputed from i for every sample.
TToneSums ToneSums(const std::int16_t *samples, std::int32_t count, double frequency,
                   double sampleRate);
// The level of a tone from its sums over count samples: (|S| + |C|) / count.
double LevelOfSums(double s, double c, std::int32_t count);
// The tone's level: (|S| + |C|) / count.
double ToneLevel(const std::int16_t *samples, std::int32_t count, double frequency,
                 double sampleRate);

// The ranking of eight tone levels in table order.
struct TToneRanking {
    double First = 0;    // the strongest level
    double Second = 0;   // the level in second place
    double Third = 0;    // the level last pushed out of second place (not the third largest)
    int FirstIndex = 0;  // tone index of First
    int SecondIndex = 0; // tone index of Second
};
// Ranks the levels with strict comparisons, in table order.
TToneRanking RankTones(const std::array<double, 8> &levels);
// The block's character: a key, "." for a pair of one group, or " " when no pair stands out.
char BlockCharacter(const TToneRanking &ranking);
// True for the sixteen key characters "0123456789ABCD*#".
bool IsKeyCharacter(char c);
// The row tone's index (0..3) and the column tone's index (4..7) of a key character.
std::pair<int, int> KeyToneIndices(char key);
