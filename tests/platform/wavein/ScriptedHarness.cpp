// The contract harness on the scripted driver: two devices, and the default
// one fed 10 ms of sound per pump, of what plays or else of silence, as a
// real device delivers.
#include "tests/platform/wavein/ContractHarness.h"

#include "platform/wavein/ScriptedDriver.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

std::vector<std::int16_t> Playing; // what is still to be fed
std::size_t Played = 0;            // samples of it fed so far

} // namespace

void HarnessSetUp() {
    ScriptedWaveIn().Reset();
    ScriptedWaveIn().SetDevices({{"Scripted line in"}, {"Scripted microphone"}});
    Playing.clear();
    Played = 0;
}

void HarnessTearDown() { Playing.clear(); }

void HarnessPlay(std::vector<std::int16_t> samples) {
    Playing = std::move(samples);
    Played = 0;
}

void HarnessPump() {
    constexpr std::size_t Piece = 480;
    std::array<std::int16_t, Piece> piece{};
    const std::size_t sounding = std::min(Piece, Playing.size() - Played);
    std::copy_n(Playing.begin() + static_cast<std::ptrdiff_t>(Played), sounding, piece.begin());
    Played += sounding;
    ScriptedWaveIn().Feed(0, std::as_bytes(std::span(piece)));
}

void HarnessLoseDevice() { ScriptedWaveIn().LoseDevice(0); }

void HarnessReturnDevice() { ScriptedWaveIn().ReturnDevice(0); }
