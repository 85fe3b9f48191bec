// The recording control. Message boxes and the bounded wait dispatch posted
// messages, so HandleNotification can run nested inside SwitchRecording; every
// flag is therefore written only once the box or call that precedes it returned.
#include "capture/RecordingControl.h"

#include "capture/PublicConst.h"
#include "capture/mmErrMsg.h"
#include "controls/Cmp_LedDisplay.h"
#include "dsp/DecodingEngine.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/toolkit/Forms.h"

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <thread>

namespace {

constexpr UINT HeaderSize = sizeof(WAVEHDR); // the driver checks it against its own record

void ShowWarning(const std::string &text) { MessageDlg(text, mtWarning, {mbOK}, 0); }

void Sleep1() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

} // namespace

TRecordingControl::TRecordingControl(HWND window, TDecodingEngine &engine, TLedDisplay &meter)
    : Window(window), Engine(engine), Meter(meter) {}

void TRecordingControl::SwitchRecording(bool Active) {
    if (!Active) {
        Stop();
        return;
    }
    if (FRecording)
        return;
    // Opening again would overwrite a handle that is still open and lose it for good; the
    // handles left by an unfinished start stay as they are until a stop or the window's end.
    if (FWaveInHandle != nullptr || FWaveInHandle2 != nullptr)
        return;
    Start();
}

void TRecordingControl::Start() {
    if (!Open(FWaveInHandle) || !Open(FWaveInHandle2))
        return;
    FOpenCount = 0;
    FCloseCount = 0;
    for (int i = 0; i < WaveBufferCount; ++i) {
        WAVEHDR &header = FWaveHeaders[i];
        header.lpData = FWaveBuffers[i].data();
        header.dwBufferLength = WaveBufferBytes;
        header.dwBytesRecorded = 0;
        header.dwFlags = 0;
        header.dwLoops = 0;
        header.lpNext = nullptr;
        header.reserved = 0;
        if (MMRESULT result = waveInPrepareHeader(FWaveInHandle, &header, HeaderSize))
            FailureStep(result);
        if (MMRESULT result = waveInAddBuffer(FWaveInHandle, &header, HeaderSize))
            FailureStep(result);
    }
    if (MMRESULT result = waveInStart(FWaveInHandle))
        FailureStep(result);
}

bool TRecordingControl::Open(HWAVEIN &handle) {
    const MMRESULT result = waveInOpen(&handle, static_cast<UINT>(WaveInDeviceIndex), &WaveFormat,
                                       Window, 0, CALLBACK_WINDOW);
    if (result == MMSYSERR_NOERROR)
        return true;
    ShowWarning(std::string("Can`t open audio device !") + "\r\n" + TranslateMMError(result));
    FRecording = false;
    return false;
}

void TRecordingControl::FailureStep(MMRESULT result) {
    ShowWarning(TranslateMMError(result));
    FStopping = true;
    FRecording = false;
}

void TRecordingControl::Stop() {
    FStopping = true;
    ResetAndClose(FWaveInHandle);
    FWaveInHandle = nullptr;
    ResetAndClose(FWaveInHandle2);
    FWaveInHandle2 = nullptr;
    BoundedWait();
}

void TRecordingControl::ResetAndClose(HWAVEIN handle) {
    if (handle == nullptr)
        return;
    // Nothing useful can be done when either fails: the handle is given up all the same.
    waveInReset(handle);
    waveInClose(handle);
}

void TRecordingControl::ResetAndCloseOpenHandles() {
    ResetAndClose(FWaveInHandle);
    ResetAndClose(FWaveInHandle2);
}

int TRecordingControl::BoundedWait() {
    int passes = 0;
    do {
        Application.ProcessMessages();
        Sleep1();
        ++passes;
    } while (FRecording && passes < BoundedWaitPasses);
    return passes;
}

void TRecordingControl::HandleNotification(const TMessage &message) {
    if (message.Msg == MM_WIM_OPEN) {
        ++FOpenCount;
        if (FOpenCount == 1) {
            FRecording = true;
            FOpenCount = 0;
        }
    } else if (message.Msg == MM_WIM_DATA) {
        ReturnedBuffer(message.LParam);
    } else if (message.Msg == MM_WIM_CLOSE) {
        ++FCloseCount;
        if (FCloseCount == 2) {
            FRecording = false;
            FCloseCount = 0;
            FStopping = false;
            Meter.SetPosition(0);
        }
    }
}

void TRecordingControl::ReturnedBuffer(LPARAM lParam) {
    // The driver only ever returns our own headers; any other address is not read.
    WAVEHDR *header = nullptr;
    for (WAVEHDR &candidate : FWaveHeaders) {
        if (reinterpret_cast<LPARAM>(&candidate) == lParam)
            header = &candidate;
    }
    if (header == nullptr)
        return;
    if (!FStopping)
        Engine.ProcessBlock(std::span(reinterpret_cast<const std::byte *>(header->lpData),
                                      header->dwBytesRecorded));
    if (FWaveInHandle == nullptr)
        return;
    if (MMRESULT result = waveInAddBuffer(FWaveInHandle, header, HeaderSize))
        FailureStep(result);
}
