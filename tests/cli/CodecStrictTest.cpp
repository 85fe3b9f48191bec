// Strict mode on keys sent through mobile-phone codecs: 40 and 50 ms keys encoded with
// sox as GSM 06.10 and AMR-NB and decoded back, found by strict mode without
// extra keys; same-key pairs and dips through the codec.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Decoder = OMBREL_DECODE;
const std::string Sox = "/usr/bin/sox";
const std::string ThreeTimesAllKeys = "123A456B789C*0#D123A456B789C*0#D123A456B789C*0#D";

// The signal through a codec at 8 kHz and back at 48 kHz; the codec's file type and options
// ("gsm", or "amr-nb" with "-C 0" for 4.75 kbit/s).
std::string ThroughCodec(const TTempDir &dir, const TSignal &signal, const std::string &type,
                         const std::vector<std::string> &options = {}) {
    WriteWav(dir.File("sent.wav"), ToPcm(signal), 48000);
    std::vector<std::string> encode = {Sox, "-D", dir.File("sent.wav"), "-r", "8000"};
    encode.insert(encode.end(), options.begin(), options.end());
    encode.push_back(dir.File("coded." + type));
    const TProcessResult e = RunProcess(encode);
    EXPECT_EQ(e.ExitCode, 0) << "sox with its codecs (Debian's libsox-fmt-base) is needed: "
                             << e.Err;
    const TProcessResult d = RunProcess({Sox, "-D", dir.File("coded." + type), "-r", "48000", "-b",
                                         "16", dir.File("received.wav")});
    EXPECT_EQ(d.ExitCode, 0) << d.Err;
    return dir.File("received.wav");
}

// The keys ombrel-decode writes from a file, in strict mode or not.
std::string KeysOf(const std::string &file, bool strict) {
    std::vector<std::string> args = {Decoder, "--trace"};
    if (strict) {
        args.push_back("--strict");
    }
    args.push_back(file);
    const TProcessResult r = RunProcess(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::string keys, line;
    std::istringstream out(r.Out);
    std::getline(out, line);
    while (std::getline(out, line)) {
        // The written key is the second field from the end in both traces.
        const std::size_t last = line.rfind('\t');
        const char written = line.at(line.rfind('\t', last - 1) + 1);
        if (written != '_') {
            keys += written;
        }
    }
    return keys;
}

// How many of the sent keys were written in order (the longest common subsequence).
std::size_t Hits(const std::string &sent, const std::string &written) {
    std::vector<std::vector<std::size_t>> m(sent.size() + 1,
                                            std::vector<std::size_t>(written.size() + 1, 0));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        for (std::size_t j = 0; j < written.size(); ++j) {
            m[i + 1][j + 1] =
                sent[i] == written[j] ? m[i][j] + 1 : std::max(m[i][j + 1], m[i + 1][j]);
        }
    }
    return m[sent.size()][written.size()];
}

} // namespace

TEST(CodecStrictTest, FortyAndFiftyMillisecondKeysThroughGsmAndAmrNb) {
    struct TCase {
        const char *Name;
        const char *Type;
        std::vector<std::string> Options;
        double Seconds;      // each key's length, and the pause after it
        std::size_t AtLeast; // keys strict mode must find of 48
    };
    // At 4.75 kbit/s a frame often takes most of a tone for one window of 50 ms keys: the key
    // is still seen in the windows either side of it.
    const TCase cases[] = {
        {"GSM 06.10, 40 ms", "gsm", {}, 0.04, 44},
        {"AMR-NB 4.75 kbit/s, 40 ms", "amr-nb", {"-C", "0"}, 0.04, 32},
        {"AMR-NB 12.2 kbit/s, 40 ms", "amr-nb", {"-C", "7"}, 0.04, 46},
        {"AMR-NB 4.75 kbit/s, 50 ms", "amr-nb", {"-C", "0"}, 0.05, 47},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSignal keys = Pause(0.2);
        Append(keys, KeySequence(ThreeTimesAllKeys, c.Seconds, c.Seconds, {.Amplitude = 7000}));
        Append(keys, Pause(0.3));
        const TTempDir dir;
        const std::string received = ThroughCodec(dir, keys, c.Type, c.Options);
        const std::string faithful = KeysOf(received, false);
        const std::string strict = KeysOf(received, true);
        const std::size_t hits = Hits(ThreeTimesAllKeys, strict);
        EXPECT_GE(hits, c.AtLeast) << strict;
        EXPECT_EQ(strict.size(), hits) << "extra keys: " << strict;
        EXPECT_GE(hits, Hits(ThreeTimesAllKeys, faithful)) << faithful;
        std::cout << c.Name << ": strict " << hits << " of 48, faithful "
                  << Hits(ThreeTimesAllKeys, faithful) << "\n";
    }
}

TEST(CodecStrictTest, SameKeyPairsApartAndADippedToneOnceThroughGsm) {
    // Each key twice with a 30 ms gap, then once with a 3 ms dip in the middle of its tone.
    TSignal s = Pause(0.2);
    std::string expected;
    for (const char key : std::string("159*0#")) {
        Append(s, Key(key, 0.05));
        Append(s, Pause(0.03));
        Append(s, Key(key, 0.05));
        Append(s, Pause(0.1));
        Append(s, Key(key, 0.04));
        Append(s, Pause(0.003));
        Append(s, Key(key, 0.04));
        Append(s, Pause(0.1));
        expected += std::string(3, key);
    }
    const TTempDir dir;
    EXPECT_EQ(KeysOf(ThroughCodec(dir, s, "gsm"), true), expected);
}
