// The main window and its form description. The handlers keep the order of the
// window's life: create (format, idle recording control), show (device list,
// start, prompt), close query (stop within bounds) and destroy (release).
#include "app/TXMain.h"

#include "app/AppIcon.h"
#include "app/ScalePicture.h"
#include "app/Settings.h"
#include "app/TranscriptLog.h"
#include "capture/DeviceState.h"
#include "capture/PublicConst.h"
#include "dsp/TimeStamp.h"
#include "platform/toolkit/Scaling.h"

#include <cstdio>

// Connects the recording control, the decoding engine and the visible controls. Window messages
// enter through WndProc and go to Recorder, which was given Engine and the meter; Engine reports
// back through the host methods, which set the level and write the transcript. Decoded text takes
// two paths, to the memo and to the optional log, and the two may differ once the user edits.
// FormCreate must run before anything that uses Recorder, and the device window must exist before
// FormShow.
TMainTaviForm *MainTaviForm = nullptr;

namespace {

// The scale picture and the icon are drawn in code when the window is created.
const char TMAINTAVIFORM[] = R"(object MainTaviForm: TMainTaviForm
  Left = 448
  Top = 279
  ClientWidth = 492
  ClientHeight = 411
  Caption = ' Ombrel Decoder'
  Color = clBlack
  Constraints.MinWidth = 500
  Constraints.MaxWidth = 500
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  OnCloseQuery = FormCloseQuery
  OnDestroy = FormDestroy
  object StatusBar: TStatusBar
    Left = 0
    Top = 390
    Width = 492
    Height = 21
    Panels = <
      item
        Width = 190
      end>
    SizeGrip = True
  end
  object Memo1: TMemo
    Left = 0
    Top = 0
    Width = 492
    Height = 352
    Align = alClient
    Color = clBlack
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clLime
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = []
    ScrollBars = ssVertical
    TabOrder = 1
  end
  object Panel1: TPanel
    Left = 0
    Top = 352
    Width = 492
    Height = 38
    Align = alBottom
    BevelOuter = bvNone
    Color = clBlack
    Caption = ''
    TabOrder = 2
    object ImgScale: TImage
      Left = 20
      Top = 20
      Width = 164
      Height = 12
      AutoSize = True
    end
    object LedDisplay: TLedDisplay
      Left = 19
      Top = 11
      Width = 150
      Height = 8
      Orientation = loHorizontal
      Ctl3D = False
      Spacing = 0
      Max = 32767
      Position = 0
      BlockACount = 35
      BlockBCount = 9
      BlockCCount = 6
      ActiveColor1 = clLime
      ActiveColor2 = clYellow
      ActiveColor3 = clRed
      DeadColor1 = clBtnShadow
      DeadColor2 = clBtnShadow
      DeadColor3 = clBtnShadow
    end
    object SpeedButton1: TSpeedButton
      Left = 296
      Top = 7
      Width = 90
      Height = 25
      Caption = 'Clear'
      Glyph.Data = (
        '16 16 3 1'
        '. c #C0C0C0'
        'R c #FF0000'
        'k c #000000'
        '................'
        '.RRR.........R..'
        '.RRRR......RRk..'
        '.kRRRR....RRk...'
        '..kkRRR..RRk....'
        '....kRRRRRk.....'
        '.....kRRRk......'
        '.....RRRRR......'
        '....RRRkkRR.....'
        '...RRRk..kRR....'
        '..RRRk....kR....'
        '.RRRR......kR...'
        '.RRRk.......k...'
        '.kRk.........R..'
        '..k..........k..'
        '................')
      OnClick = SpeedButton1Click
    end
    object SpeedButton2: TSpeedButton
      Left = 397
      Top = 7
      Width = 90
      Height = 25
      Caption = 'Settings'
      OnClick = SpeedButton2Click
    end
    object cbAgc: TCheckBox
      Left = 224
      Top = 10
      Width = 57
      Height = 17
      Caption = 'AGC'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clGreen
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      TabOrder = 1
    end
  end
end
)";

} // namespace

TMainTaviForm::TMainTaviForm() : TForm("TMainTaviForm", TMAINTAVIFORM) {}

// Members are destroyed in reverse order of declaration, so Recorder goes before the Engine it was
// given; keep that order in the class. Log is only borrowed and is not deleted.
TMainTaviForm::~TMainTaviForm() = default;

// The component pointers are null until they are bound here, and FormCreate already dereferences
// LedDisplay and ImgScale, so a control it uses must be both described and declared.
void TMainTaviForm::DeclareMembers(TFormMembers &members) {
    members.Component("StatusBar", StatusBar);
    members.Component("Memo1", Memo1);
    members.Component("Panel1", Panel1);
    members.Component("ImgScale", ImgScale);
    members.Component("LedDisplay", LedDisplay);
    members.Component("SpeedButton1", SpeedButton1);
    members.Component("SpeedButton2", SpeedButton2);
    members.Component("cbAgc", cbAgc);
    members.Handler("FormCreate", this, &TMainTaviForm::FormCreate);
    members.Handler("FormShow", this, &TMainTaviForm::FormShow);
    members.Handler("FormCloseQuery", this, &TMainTaviForm::FormCloseQuery);
    members.Handler("FormDestroy", this, &TMainTaviForm::FormDestroy);
    members.Handler("SpeedButton1Click", this, &TMainTaviForm::SpeedButton1Click);
    members.Handler("SpeedButton2Click", this, &TMainTaviForm::SpeedButton2Click);
}

void TMainTaviForm::FormCreate(TObject *) {
    FillWaveFormat();
    Recorder = std::make_unique<TRecordingControl>(Handle(), Engine, *LedDisplay);
    PlainCaption = Caption();
    ImgScale->SetPicture(DrawScalePicture());
    SetIcon(DrawAppIcon(AppIconSize * PictureScale())); // drawn anew, not blown up
    SetPosition(poScreenCenter);
}

void TMainTaviForm::FormShow(TObject *) {
    // FillDeviceList selects whatever this index holds, so it is reset first, and the device is
    // settled before recording starts.
    WaveInDeviceIndex = 0;
    SettingsForm->FillDeviceList(true);
    SwitchRecording(true);
    // The prompt replaces the memo's whole content and goes to the memo alone, so it never appears
    // in the log.
    Memo1->SetText(">");
}

void TMainTaviForm::FormCloseQuery(TObject *, bool &CanClose) {
    if (Recording()) {
        SwitchRecording(false);
        Application.ProcessMessages();
    }
    BoundedWait();
    // However the window closes, the log keeps the line still open, stamped now.
    if (Log != nullptr)
        Log->CloseOpenLine(StampText());
    CanClose = true;
}

// Covers a device that is still open after the bounded wait in FormCloseQuery has run out.
void TMainTaviForm::FormDestroy(TObject *) { Recorder->ResetAndCloseOpenHandles(); }

// The log keeps its own copy of the open line, so a line cleared halfway through is still logged
// whole.
void TMainTaviForm::SpeedButton1Click(TObject *) { Memo1->Clear(); }

void TMainTaviForm::SpeedButton2Click(TObject *) { SettingsForm->Show(); }

void TMainTaviForm::WndProc(TMessage &message) {
    Recorder->HandleNotification(message);
    if (message.Msg == MM_WIM_DATA)
        SayWhetherTheDeviceIsThere();
    TForm::WndProc(message);
}

// The status bar keeps naming the device; a terminal or a service's journal hears of it.
void TMainTaviForm::SayWhetherTheDeviceIsThere() {
    const HWAVEIN handle = Recorder->WaveInHandle();
    if (handle == nullptr)
        return;
    if (const bool live = WaveInLive(handle); live != DeviceLive) {
        DeviceLive = live;
        std::fprintf(stderr, "ombrel: %s\n", live ? DeviceBackText : DeviceGoneText);
    }
}

void TMainTaviForm::SwitchRecording(bool Active) { Recorder->SwitchRecording(Active); }

bool TMainTaviForm::Recording() const { return Recorder->Recording(); }

int TMainTaviForm::BoundedWait() { return Recorder->BoundedWait(); }

void TMainTaviForm::SetStrict(bool strict) {
    Engine.SetStrict(strict);
    // Built from PlainCaption rather than the current caption, so switching on twice still gives a
    // single " (strict)". Before FormCreate PlainCaption is empty and the title would be lost.
    SetCaption(strict ? PlainCaption + " (strict)" : PlainCaption);
}

bool TMainTaviForm::AgcChecked() { return cbAgc->Checked(); }

// The description sets the meter's Max to 32767, so position is on that scale.
void TMainTaviForm::SetLevel(std::int32_t position) { LedDisplay->SetPosition(position); }

// The log follows what the decoder writes, not the memo, which the user may edit or clear.
void TMainTaviForm::AppendText(std::string_view text) {
    Memo1->Append(std::string(text));
    // Log is null when no log was asked for; the memo is written either way.
    if (Log != nullptr)
        Log->Append(text);
}

// A line is added only once the one before it is closed with its stamp.
void TMainTaviForm::AddLine(std::string_view line) {
    // The log has gathered the line's text from AppendText: after "12" and " : " it writes both as
    // one line. The new line's own text goes only to the memo, and closing with nothing gathered
    // writes an empty line.
    if (Log != nullptr)
        Log->CloseLine();
    Memo1->Lines.Add(std::string(line));
}

std::string TMainTaviForm::StampText() { return TimeStampText(TLocalClock()); }
