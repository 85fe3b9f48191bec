// The four-header capture loop shared by the live benches.
#include "bench/wavein/CaptureLoop.h"

namespace {

// Two bytes a frame at 48000 frames a second give the 96000; a 2048-byte header thus holds 1024
// frames, about 21.3 ms.
constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

} // namespace

TCaptureLoop::TCaptureLoop(void (*wakeUp)()) : Window(AllocateWindowHandle(*this)) {
    SetPostedMessageWakeUp(wakeUp);
    if (waveInOpen(&Handle, WAVE_MAPPER, &Mono48k16, Window, 0, CALLBACK_WINDOW) != 0)
        return;
    IsOpen = true;
    for (std::size_t i = 0; i < Headers.size(); ++i) {
        Headers[i] = WAVEHDR{};
        Headers[i].lpData = Buffers[i].data();
        Headers[i].dwBufferLength = BufferBytes;
        // A header must be prepared before it can be queued.
        waveInPrepareHeader(Handle, &Headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(Handle, &Headers[i], sizeof(WAVEHDR));
    }
    waveInStart(Handle);
}

TCaptureLoop::~TCaptureLoop() {
    // The derived part is gone: what the reset hands back is only drained.
    Closing = true;
    // Closing fails while headers are still queued, so the reset hands them back first.
    waveInReset(Handle);
    waveInClose(Handle);
    // Runs while Window still exists; Closing makes Dispatch ignore these messages, so no header
    // is queued on the closed device.
    DispatchPostedMessages();
    ReleaseWindowHandle(Window);
    SetPostedMessageWakeUp(nullptr);
}

void TCaptureLoop::Dispatch(TMessage &message) {
    if (message.Msg != MM_WIM_DATA || Closing)
        return;
    auto *header = reinterpret_cast<WAVEHDR *>(message.LParam);
    OnData(*header);
    // From here the driver may overwrite the buffer, so OnData must have finished with it.
    waveInAddBuffer(Handle, header, sizeof(WAVEHDR));
}
