// The main window: the transcript, the level meter with its scale, the AGC
// switch, Clear and Settings, and the status bar. It owns the decoding engine
// and the recording control, hands every posted message to the latter, and
// serves the engine as its host.
#pragma once

#include "capture/RecordingControl.h"
#include "controls/Cmp_LedDisplay.h"
#include "dsp/DecodingEngine.h"
#include "dsp/EngineHost.h"
#include "platform/toolkit/ComCtrls.h"
#include "platform/toolkit/ExtCtrls.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/StdCtrls.h"

#include <memory>
#include <string>

class TTranscriptLog;

class TMainTaviForm : public TForm, public TEngineHost {
  public:
    // Reads nothing yet: the application reads the description, then runs FormCreate.
    TMainTaviForm();
    ~TMainTaviForm() override;

    TStatusBar *StatusBar = nullptr;      // one panel: " In" and the device
    TMemo *Memo1 = nullptr;               // the transcript
    TPanel *Panel1 = nullptr;             // the bar above the status bar
    TImage *ImgScale = nullptr;           // the decibel scale under the meter
    TLedDisplay *LedDisplay = nullptr;    // the level meter
    TSpeedButton *SpeedButton1 = nullptr; // "Clear"
    TSpeedButton *SpeedButton2 = nullptr; // "Settings"
    TCheckBox *cbAgc = nullptr;           // automatic gain on or off

    // Fills WaveFormat, creates the recording control (Idle), draws the scale and the icon, and
    // centres the window on screen.
    void FormCreate(TObject *Sender);
    // Device 0, the device list, the start of the recording, then ">" in the memo.
    void FormShow(TObject *Sender);
    // Stops a running recording, waits for the driver within bounds, closes the log's open line
    // with the stamp of the moment, always lets the window close.
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    // Resets and closes any device handle still open; waits for nothing.
    void FormDestroy(TObject *Sender);
    // Empties the memo and nothing else.
    void SpeedButton1Click(TObject *Sender);
    // Shows the device window without making it modal, or brings it to the front.
    void SpeedButton2Click(TObject *Sender);
    // Hands every message to the recording control, then to the inherited procedure.
    void WndProc(TMessage &message) override;

    // Starts (true) or stops (false) the recording; see TRecordingControl::SwitchRecording.
    void SwitchRecording(bool Active);
    // A recording runs.
    bool Recording() const;
    // The bounded wait for the driver; returns the passes made.
    int BoundedWait();
    // Zeroes the engine's sample stages.
    void ClearHistory() { Engine.ClearHistory(); }
    // Turns the strict check on or off and says so in the caption (" (strict)" after it).
    void SetStrict(bool strict);
    // Where every line the decoder closes also goes; nullptr for nowhere. Must outlive the window.
    void SetTranscriptLog(TTranscriptLog *log) { Log = log; }

    // The engine that decodes the recorded blocks.
    TDecodingEngine &DecodingEngine() { return Engine; }
    // The recording control.
    const TRecordingControl &RecordingControl() const { return *Recorder; }

    // The AGC box, read once per block.
    bool AgcChecked() override;
    // The level meter's position.
    void SetLevel(std::int32_t position) override;
    // Appends to the memo's last line.
    void AppendText(std::string_view text) override;
    // Adds a line to the memo.
    void AddLine(std::string_view line) override;
    // The local date and time, "DD.MM.YYYY hh:mm:ss".
    std::string StampText() override;

  protected:
    void DeclareMembers(TFormMembers &members) override;

  private:
    // Says on standard error when the recorded device goes away and when it is back.
    void SayWhetherTheDeviceIsThere();

    TDecodingEngine Engine{*this}; // filter, detector, debouncer, transcript
    // Created by FormCreate, the first handler to run, before the window's handle goes to any
    // driver: every other handler and the window procedure can rely on it.
    std::unique_ptr<TRecordingControl> Recorder;
    std::string PlainCaption;      // the description's caption, without the strict mode's note
    TTranscriptLog *Log = nullptr; // the decoder's lines, apart from the memo
    bool DeviceLive = true;        // the recorded device delivered sound when last looked at
};

extern TMainTaviForm *MainTaviForm; // the application's main window, from its creation to exit
