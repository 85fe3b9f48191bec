// The device window: lists every capture device as "k : name" or
// "k : Unsupported Device", settles the device to record from and the status
// panel, and restarts a running recording when the user picks another entry.
#pragma once

#include "platform/toolkit/ComCtrls.h"
#include "platform/toolkit/ExtCtrls.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/StdCtrls.h"
#include "platform/wavein/WaveIn.h"

#include <cstdint>
#include <string>

class TSettingsForm : public TForm {
  public:
    // Reads nothing yet: the application reads the description, then runs FormCreate.
    TSettingsForm();

    TPageControl *PageControl = nullptr; // fills the window
    TTabSheet *TabSheet2 = nullptr;      // the page "Devices"
    TComboBox *CbWaveInDevice = nullptr; // one entry per device, in device order
    TLabel *Label2 = nullptr;            // "Waveform Record (RX) :"
    TSpeedButton *sbOk = nullptr;        // hides the window

    // With Enumerate, builds the list and selects WaveInDeviceIndex (clamped to the list);
    // then settles WaveInDeviceIndex, SelectedName and the status panel from the combo box.
    void FillDeviceList(bool Enumerate);
    // Stops a running recording, waits within bounds, settles the device and starts again;
    // does nothing while no recording runs.
    void RestartCapture();

    // Records the designed position, where every showing after the first puts the window.
    void FormCreate(TObject *Sender);
    // Puts the window at the recorded position.
    void FormShow(TObject *Sender);
    // Each choice or edit by the user: RestartCapture.
    void CbWaveInDeviceChange(TObject *Sender);
    // Hides the window.
    void sbOkClick(TObject *Sender);

    std::int32_t SavedTop = 0;  // the window's Top when it was created
    std::int32_t SavedLeft = 0; // its Left at the same moment
    std::string SelectedName;   // the combo box's text without the device number

  protected:
    void DeclareMembers(TFormMembers &members) override;
};

extern TSettingsForm *SettingsForm; // the device window, from its creation to exit

// The text of a device entry without its number: the leading digits (at least one character)
// and the character after them are dropped; a text of two characters or fewer gives "".
std::string WithoutDeviceNumber(const std::string &text);
