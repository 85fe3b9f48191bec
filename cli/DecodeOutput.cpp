// The transcript and trace writers of ombrel-decode, and where the JSON lines
// learn of keys and stamps.
#include "cli/DecodeOutput.h"

#include <cinttypes>

std::string FilePositionText(std::int64_t blocks) {
    // Multiplies before dividing, so only the final result is cut to whole milliseconds and no
    // error builds up over blocks. With 1024 samples a block at 48000 Hz, 100 blocks give
    // 102400000 / 48000 = 2133 ms, shown as +00:00:02.133. Hours are not wrapped and simply grow
    // wider after 99.
    const std::int64_t ms = blocks * BlockSamples * 1000 / static_cast<std::int64_t>(BlockRate);
    char text[48];
    std::snprintf(text, sizeof text, "+%02" PRId64 ":%02d:%02d.%03d", ms / 3600000,
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return text;
}

TDecodeOutput::TDecodeOutput(std::FILE *out, bool agc, bool wallClock, TOutputKind kind,
                             bool windows)
    : Out(out), Agc(agc), WallClock(wallClock), Kind(kind), Windows(windows), Measure(out),
      Json(out) {}

void TDecodeOutput::Begin() {
    if (Kind == TOutputKind::Measure) {
        Measure.Begin();
        return;
    }
    if (Kind == TOutputKind::Json) {
        return;
    }
    if (Kind == TOutputKind::Trace) {
        std::fputs(Windows ? "window\tstart\tpeak\tdetected\twritten\tstamp\n"
                           : "block\tpeak\tdetected\twritten\tstamp\n",
                   Out);
    } else {
        // No line break follows, so the keys continue on this line.
        std::fputs(">", Out);
    }
    std::fflush(Out);
}

void TDecodeOutput::Feed(TDecodingEngine &engine, const TBlockSamples &block) {
    // Counted before the engine runs, so that a stamp requested during the call includes this
    // block.
    ++Blocks;
    engine.ProcessBlock(std::as_bytes(std::span(block)));
    const TBlockReport &r = engine.LastBlock();
    // Shows a blank as '_' to keep its column visible.
    const auto shown = [](char c) { return c == ' ' ? '_' : c; };
    if (Kind == TOutputKind::Measure) {
        Measure.Feed(block, r);
    } else if (Kind == TOutputKind::Json) {
        Json.Feed(block, r);
    } else if (Kind == TOutputKind::Trace && Windows) {
        for (int w = 0; w < r.WindowCount; ++w) {
            // Window numbers count half blocks: with 1024-sample blocks, a start of 1536 is window
            // 3.
            const TWindowReport &window = r.Windows[w];
            std::fprintf(Out, "%" PRId64 "\t%" PRId64 "\t%" PRId32 "\t%c\t%c\t%d\n",
                         window.Start / (BlockSamples / 2), window.Start, window.Peak,
                         shown(window.Detected), shown(window.Written), window.Stamped ? 1 : 0);
        }
        std::fflush(Out);
    } else if (Kind == TOutputKind::Trace) {
        // Blocks already includes this one, hence the minus one for numbering from 0.
        std::fprintf(Out, "%" PRId64 "\t%" PRId32 "\t%c\t%c\t%d\n", Blocks - 1, r.Peak,
                     shown(r.Detected), shown(r.Written), r.Stamped ? 1 : 0);
        std::fflush(Out);
    }
}

void TDecodeOutput::End() {
    if (Kind == TOutputKind::Transcript) {
        std::fputc('\n', Out);
    }
    std::fflush(Out);
}

void TDecodeOutput::AppendText(std::string_view text) {
    // The engine appends each key on its own, and a stamp as " : " and its text.
    if (Kind == TOutputKind::Json && text.size() == 1) {
        Json.Key(text.front(), Now());
    }
    if (Kind == TOutputKind::Transcript) {
        std::fwrite(text.data(), 1, text.size(), Out);
        std::fflush(Out);
    }
}

void TDecodeOutput::AddLine(std::string_view line) {
    if (Kind == TOutputKind::Json) {
        // Relies on StampText having been called for this line first.
        Json.Line(LastStamp);
    }
    if (Kind == TOutputKind::Transcript) {
        std::fputc('\n', Out);
        std::fwrite(line.data(), 1, line.size(), Out);
        std::fflush(Out);
    }
}

std::string TDecodeOutput::StampText() {
    // Kept so that the JSON line carries the very time given to the engine, not a second clock
    // reading.
    LastStamp = Now();
    return LastStamp.Text;
}

TStamp TDecodeOutput::Now() const {
    // A file position leaves the second text empty, which makes the JSON writer omit "iso".
    return WallClock ? WallClockStamp() : TStamp{FilePositionText(Blocks), ""};
}
