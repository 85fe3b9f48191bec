// Live sound for ombrel-decode --device: the capture devices listed as the
// device window lists them, and one of them recorded through the same wave-in
// calls as the window, block by block. The only part of the decoder that
// records; it also turns SIGINT and SIGTERM into a request to stop.
#pragma once

#include "dsp/Block.h"
#include "platform/toolkit/Messages.h"
#include "platform/wavein/WaveIn.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// The devices as "k : name", or "k : Unsupported Device" for one that cannot record 48000 Hz
// mono 16-bit; reads the list afresh.
std::vector<std::string> LiveDeviceEntries();
// The device that choice names among the entries: its number, its whole name, or a part of one
// name only (any case); "" names device 0. Throws TInputError when none or several fit.
UINT ChooseLiveDevice(const std::string &choice, const std::vector<std::string> &entries);

// What waiting for the next block brought.
enum class TLiveEvent {
    Block,        // a block was filled (silence while the device is gone)
    DeviceLost,   // the device or its sound server went away; blocks of silence follow
    DeviceBack,   // sound comes from the device again
    Stop,         // SIGINT or SIGTERM came
    OutputClosed, // nobody reads standard output any more
};

class TLiveInput final : TMessageTarget {
  public:
    // Opens and starts the device; throws TInputError worded for the user when it cannot.
    // Installs the SIGINT and SIGTERM handlers; ignores SIGPIPE.
    explicit TLiveInput(UINT device);
    ~TLiveInput();
    TLiveInput(const TLiveInput &) = delete;
    TLiveInput &operator=(const TLiveInput &) = delete;

    // Waits for what comes next; a Block is in block.
    TLiveEvent Next(TBlockSamples &block);

  private:
    void Dispatch(TMessage &message) override;
    // Stops and closes the device and forgets the window handle.
    void Close();
    // Sleeps until a message is posted, a signal comes or standard output closes; the event
    // to return at once, if any.
    std::optional<TLiveEvent> Wait();

    HWND Window = 0;          // where the driver posts
    HWAVEIN Handle = nullptr; // the open device
    // Four blocks per buffer: the thread wakes a quarter as often as the window's, for 64 ms
    // more delay.
    static constexpr std::size_t BufferBytes = 4 * BlockBytes;
    std::array<WAVEHDR, 4> Headers{};                       // circulating, as in the window
    std::array<std::array<char, BufferBytes>, 4> Buffers{}; // their memory
    std::deque<WAVEHDR *> Filled;                           // returned, not yet handed on
    std::size_t Taken = 0;                                  // bytes handed on from the first
    bool Live = true;                                       // the device delivered when last asked
};
