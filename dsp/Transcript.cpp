// Keys and stamps go to the host as text; the host keeps the lines.
#include "dsp/Transcript.h"

#include <string>
#include <string_view>

void TTranscript::CountQuietBlock() {
    ++Quiet;
    if (Quiet > QuietWrap) {
        Quiet = 0;
    }
}

void TTranscript::WriteKey(char key) {
    Host.AppendText(std::string_view(&key, 1));
    PendingStamp = true;
    Quiet = 0;
}

bool TTranscript::StampIfDue(std::int32_t quiet, std::int32_t after) {
    if (quiet > after && PendingStamp) {
        Host.AppendText(" : " + Host.StampText());
        Host.AddLine(">");
        PendingStamp = false;
        return true;
    }
    return false;
}
