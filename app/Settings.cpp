// The device window and its form description. An entry's number and name are
// split by position, not by parsing the name, so the status panel shows what
// follows the number whatever the user typed into the box.
#include "app/Settings.h"

#include "app/TXMain.h"
#include "capture/DeviceList.h"
#include "capture/PublicConst.h"

#include <cctype>
#include <cstring>

// Turns the waveform inputs into numbered combo-box entries, and the chosen entry back into a
// device number. FillDeviceList does both: the main window calls it with true before it starts
// recording, and RestartCapture calls it with false between stop and start. The choice travels
// through the shared WaveInDeviceIndex and the format through WaveFormat. MainTaviForm must exist
// before either method runs.
TSettingsForm *SettingsForm = nullptr;

namespace {

// The object names and handler names here are matched as text with the strings in DeclareMembers,
// so a rename has to be made in both places; the compiler cannot notice a difference.
const char TSETTINGSFORM[] = R"(object SettingsForm: TSettingsForm
  Left = 713
  Top = 168
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = ' Settings'
  ClientHeight = 124
  ClientWidth = 235
  Color = clBtnFace
  FormStyle = fsStayOnTop
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object PageControl: TPageControl
    Left = 0
    Top = 0
    Width = 235
    Height = 124
    ActivePage = TabSheet2
    Align = alClient
    TabOrder = 0
    object TabSheet2: TTabSheet
      Caption = 'Devices'
      object Label2: TLabel
        Left = 24
        Top = 6
        Width = 117
        Height = 13
        Caption = 'Waveform Record (RX) :'
      end
      object sbOk: TSpeedButton
        Left = 136
        Top = 60
        Width = 73
        Height = 22
        Caption = 'Ok'
        OnClick = sbOkClick
      end
      object CbWaveInDevice: TComboBox
        Left = 8
        Top = 28
        Width = 201
        Height = 21
        Font.Charset = RUSSIAN_CHARSET
        Font.Color = clWindowText
        Font.Height = -11
        Font.Name = 'MS Sans Serif'
        Font.Style = []
        ItemHeight = 13
        ParentFont = False
        TabOrder = 0
        OnChange = CbWaveInDeviceChange
      end
    end
  end
end
)";

} // namespace

std::string WithoutDeviceNumber(const std::string &text) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // "12 : Mic" has 2 digits, so prefix is 3 and ": Mic" remains, which the status panel shows as
    // " In: Mic". The size test below keeps substr from throwing on a text shorter than prefix.
    std::size_t prefix = (digits == 0 ? 1 : digits) + 1;
    return prefix < text.size() ? text.substr(prefix) : std::string();
}

TSettingsForm::TSettingsForm() : TForm("TSettingsForm", TSETTINGSFORM) {}

void TSettingsForm::DeclareMembers(TFormMembers &members) {
    members.Component("PageControl", PageControl);
    members.Component("TabSheet2", TabSheet2);
    members.Component("CbWaveInDevice", CbWaveInDevice);
    members.Component("Label2", Label2);
    members.Component("sbOk", sbOk);
    members.Handler("FormCreate", this, &TSettingsForm::FormCreate);
    members.Handler("FormShow", this, &TSettingsForm::FormShow);
    members.Handler("CbWaveInDeviceChange", this, &TSettingsForm::CbWaveInDeviceChange);
    members.Handler("sbOkClick", this, &TSettingsForm::sbOkClick);
}

void TSettingsForm::FillDeviceList(bool Enumerate) {
    MainTaviForm->ClearHistory();
    FillWaveFormat();
    if (Enumerate) {
        const std::vector<std::string> entries = DeviceEntries(WaveFormat);
        const auto count = static_cast<std::int32_t>(entries.size());
        if (WaveInDeviceIndex > count - 1)
            WaveInDeviceIndex = 0;
        if (WaveInDeviceIndex < 0)
            WaveInDeviceIndex = 0;
        for (const std::string &entry : entries)
            CbWaveInDevice->Items.Add(entry);
        CbWaveInDevice->SetItemIndex(WaveInDeviceIndex);
    }
    SelectedName = WithoutDeviceNumber(CbWaveInDevice->Text());
    // An unsupported entry, whatever its number, keeps the device in use.
    if (SelectedName != WithoutDeviceNumber(DeviceEntry(0, UnsupportedDevice)))
        WaveInDeviceIndex = CbWaveInDevice->ItemIndex();
    MainTaviForm->StatusBar->Panels[0].SetText(" In" + SelectedName);
}

void TSettingsForm::RestartCapture() {
    if (!MainTaviForm->Recording())
        return;
    // The history, format and device are changed only between stop and start. The result of the
    // wait is not consulted: the restart follows even when the driver has not finished in time.
    MainTaviForm->SwitchRecording(false);
    MainTaviForm->BoundedWait();
    FillDeviceList(false);
    MainTaviForm->SwitchRecording(true);
}

void TSettingsForm::FormCreate(TObject *) {
    SavedTop = Top();
    SavedLeft = Left();
}

void TSettingsForm::FormShow(TObject *) {
    SetTop(SavedTop);
    SetLeft(SavedLeft);
}

void TSettingsForm::CbWaveInDeviceChange(TObject *) { RestartCapture(); }

// Nothing is applied here, because CbWaveInDeviceChange handles a choice as soon as it is made.
void TSettingsForm::sbOkClick(TObject *) { Hide(); }
