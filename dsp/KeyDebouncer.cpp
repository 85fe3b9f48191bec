// A repeat of the candidate counts; the first repeat writes it. Any other
// character takes the candidate's place at once.
#include "dsp/KeyDebouncer.h"

#include "dsp/ToneDetector.h"

char TKeyDebouncer::AcceptKey(char key) {
    char result = ' ';
    if (key == Candidate && IsKeyCharacter(key)) {
        ++Repeats;
        if (Repeats == 1) {
            result = Candidate;
        }
    } else {
        ++Changes;
        if (Changes == 1) {
            Repeats = 0;
            Changes = 0;
            Candidate = key;
        }
    }
    return result;
}

bool TKeyDebouncer::WouldWrite(char key) const {
    return key == Candidate && IsKeyCharacter(key) && Repeats == 0;
}
