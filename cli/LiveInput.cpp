// Recording for ombrel-decode: the window's wave-in calls with the window's
// four 2048-byte buffers, its notifications taken from the posted-message
// queue on this thread. A self-pipe wakes the thread for a posted message or a
// signal; poll also watches standard output for a reader that has gone.
#include "cli/LiveInput.h"

#include "capture/DeviceList.h"
#include "capture/mmErrMsg.h"
#include "cli/SoundInput.h"
#include "platform/text/QuotedName.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>

namespace {

constexpr WAVEFORMATEX LiveFormat{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

int WakePipe[2] = {-1, -1};                   // read end, write end; both non-blocking
// Nothing here clears it, so once set every later Next returns Stop.
volatile std::sig_atomic_t StopRequested = 0; // SIGINT or SIGTERM came

void Wake() {
    const char byte = 0;
    // A full pipe already holds a wake-up; nothing else can go wrong that would matter here.
    [[maybe_unused]] const auto written = write(WakePipe[1], &byte, 1);
}

void OnStopSignal(int) {
    // The flag goes first, so that the woken thread is sure to find it set.
    StopRequested = 1;
    Wake();
}

void InstallWakeUps() {
    if (WakePipe[0] < 0) {
        // Both ends must be non-blocking: a full pipe must not hang a signal handler, and the
        // draining loop in Wait ends only when a read finds nothing.
        if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
            throw TInputError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    SetPostedMessageWakeUp(Wake);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes shows as a failed write or in poll, not as the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
}

std::string EntryName(const std::string &entry) {
    const std::size_t at = entry.find(DeviceNumberSeparator);
    return at == std::string::npos ? entry : entry.substr(at + DeviceNumberSeparator.size());
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<std::string> LiveDeviceEntries() { return DeviceEntries(LiveFormat); }

UINT ChooseLiveDevice(const std::string &choice, const std::vector<std::string> &entries) {
    if (entries.empty())
        throw TInputError("no capture device found");
    const bool number = !choice.empty() && std::all_of(choice.begin(), choice.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    if (choice.empty() || number) {
        const std::size_t device = choice.empty() ? 0 : std::stoul(choice.substr(0, 9));
        if (choice.size() > 9 || device >= entries.size())
            throw TInputError("no capture device " + choice + " (devices 0 to " +
                              std::to_string(entries.size() - 1) + ": see --list-devices)");
        if (EntryName(entries[device]) == UnsupportedDevice)
            throw TInputError("capture device " + std::to_string(device) +
                              " cannot record 48000 Hz mono 16-bit");
        return static_cast<UINT>(device);
    }
    std::vector<UINT> fits;
    for (UINT device = 0; device < entries.size(); ++device) {
        const std::string name = EntryName(entries[device]);
        if (name == UnsupportedDevice)
            continue;
        if (name == choice)
            return device;
        if (Lower(name).find(Lower(choice)) != std::string::npos)
            fits.push_back(device);
    }
    if (fits.size() == 1)
        return fits.front();
    if (fits.empty())
        throw TInputError("no capture device is called " + QuotedName(choice) +
                          " (see --list-devices)");
    std::string which;
    for (UINT device : fits)
        which += (which.empty() ? "" : ", ") + QuotedName(entries[device]);
    throw TInputError("more than one capture device fits " + QuotedName(choice) + ": " + which);
}

TLiveInput::TLiveInput(UINT device) {
    InstallWakeUps();
    Window = AllocateWindowHandle(*this);
    const std::string failed = "cannot open capture device " + std::to_string(device) + ": ";
    if (MMRESULT result = waveInOpen(&Handle, device, &LiveFormat, Window, 0, CALLBACK_WINDOW)) {
        // The destructor does not run when the constructor throws, so the window is released by
        // hand.
        ReleaseWindowHandle(Window);
        throw TInputError(failed + TranslateMMError(result));
    }
    MMRESULT result = MMSYSERR_NOERROR;
    // All buffers are queued before recording starts, so the first sound has somewhere to go; the
    // first failure ends the loop and skips the start.
    for (std::size_t i = 0; i < Headers.size() && result == MMSYSERR_NOERROR; ++i) {
        Headers[i].lpData = Buffers[i].data();
        Headers[i].dwBufferLength = BufferBytes;
        result = waveInPrepareHeader(Handle, &Headers[i], sizeof(WAVEHDR));
        if (result == MMSYSERR_NOERROR)
            result = waveInAddBuffer(Handle, &Headers[i], sizeof(WAVEHDR));
    }
    if (result == MMSYSERR_NOERROR)
        result = waveInStart(Handle);
    if (result != MMSYSERR_NOERROR) {
        Close();
        throw TInputError(failed + TranslateMMError(result));
    }
}

TLiveInput::~TLiveInput() { Close(); }

void TLiveInput::Close() {
    if (Handle != nullptr) {
        // The reset takes back queued buffers, which would otherwise keep the device from closing.
        // The window goes last, as the driver posts to it.
        waveInReset(Handle);
        waveInClose(Handle);
        Handle = nullptr;
    }
    if (Window != 0) {
        ReleaseWindowHandle(Window);
        Window = 0;
    }
}

void TLiveInput::Dispatch(TMessage &message) {
    if (message.Msg == MM_WIM_DATA)
        Filled.push_back(reinterpret_cast<WAVEHDR *>(message.LParam));
}

TLiveEvent TLiveInput::Next(TBlockSamples &block) {
    for (;;) {
        if (StopRequested)
            return TLiveEvent::Stop;
        // Whether the device is there is told before the blocks that show it.
        if (const bool live = WaveInLive(Handle); live != Live) {
            // Remembered before returning, so each change is told once and the next call goes on
            // to the blocks.
            Live = live;
            return live ? TLiveEvent::DeviceBack : TLiveEvent::DeviceLost;
        }
        if (!Filled.empty()) {
            WAVEHDR *header = Filled.front();
            const std::size_t recorded =
                std::min<std::size_t>(header->dwBytesRecorded, BufferBytes);
            const std::size_t bytes = std::min<std::size_t>(recorded - Taken, BlockBytes);
            // Zeroed first, so a short last piece is padded with silence: a buffer holding 2.5
            // blocks gives three, the third half silent.
            block.fill(0);
            std::memcpy(block.data(), header->lpData + Taken, bytes);
            Taken += bytes;
            // The buffer goes back only after its last byte is copied, since the device may then
            // overwrite it. An empty one goes straight back and yields no block.
            if (Taken == recorded) {
                Filled.pop_front();
                Taken = 0;
                if (MMRESULT result = waveInAddBuffer(Handle, header, sizeof(WAVEHDR)))
                    throw TInputError(std::string("capture failed: ") + TranslateMMError(result));
            }
            if (bytes > 0)
                return TLiveEvent::Block;
            continue;
        }
        // A message posted after this check finds the queue empty and wakes the pipe.
        if (!PostedMessagesPending()) {
            if (const auto event = Wait())
                return *event;
        }
        DispatchPostedMessages();
    }
}

std::optional<TLiveEvent> TLiveInput::Wait() {
    // Standard output asks for no events, as poll reports errors and hang-ups regardless.
    pollfd watched[2] = {{WakePipe[0], POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    // The device's state is looked at again at least once a second, even without blocks.
    const int ready = poll(watched, 2, 1000);
    if (ready > 0 && (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return TLiveEvent::OutputClosed;
    if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
        char drain[64];
        // Wake-up bytes carry no count, so all are removed at once; any left would make the next
        // poll return immediately.
        while (read(WakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    // Also reached on a timeout or an interrupted poll; Next then loops and checks the stop flag
    // and the device again.
    return std::nullopt;
}
