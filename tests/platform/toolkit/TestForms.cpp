// The two test forms and their descriptions.
#include "TestForms.h"

namespace {

const char TESTMAINFORM[] = R"(object TestMainForm: TTestMainForm
  Left = 448
  Top = 279
  ClientWidth = 492
  ClientHeight = 411
  Caption = ' Test Decoder'
  Color = clBlack
  Constraints.MinWidth = 500
  Constraints.MaxWidth = 500
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  Icon.Data = (
    '2 2 2 1'
    '. c None'
    'g c #00FF00'
    'g.'
    '.g')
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
      Picture.Data = (
        '4 2 2 1'
        'k c #000000'
        'g c #00AE00'
        'gkkg'
        'kggk')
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

const char TESTSETTINGSFORM[] = R"(object TestSettingsForm: TTestSettingsForm
  Left = 713
  Top = 168
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = ' Settings'
  ClientHeight = 124
  ClientWidth = 235
  Color = clBtnFace
  FormStyle = fsStayOnTop
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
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
        Font.Height = -11
        Font.Name = 'MS Sans Serif'
        ItemHeight = 13
        TabOrder = 0
        OnChange = CbWaveInDeviceChange
      end
    end
  end
end
)";

} // namespace

TTestMainForm::TTestMainForm() : TForm("TTestMainForm", TESTMAINFORM) {}

void TTestMainForm::DeclareMembers(TFormMembers &members) {
    members.Component("StatusBar", StatusBar);
    members.Component("Memo1", Memo1);
    members.Component("Panel1", Panel1);
    members.Component("ImgScale", ImgScale);
    members.Component("LedDisplay", LedDisplay);
    members.Component("SpeedButton1", SpeedButton1);
    members.Component("SpeedButton2", SpeedButton2);
    members.Component("cbAgc", cbAgc);
    members.Handler("FormCreate", this, &TTestMainForm::FormCreate);
    members.Handler("FormShow", this, &TTestMainForm::FormShow);
    members.Handler("FormCloseQuery", this, &TTestMainForm::FormCloseQuery);
    members.Handler("FormDestroy", this, &TTestMainForm::FormDestroy);
    members.Handler("SpeedButton1Click", this, &TTestMainForm::SpeedButton1Click);
}

void TTestMainForm::FormCreate(TObject *) { Events.push_back("create"); }
void TTestMainForm::FormShow(TObject *) { Events.push_back("show"); }
void TTestMainForm::FormDestroy(TObject *) { Events.push_back("destroy"); }

void TTestMainForm::FormCloseQuery(TObject *, bool &CanClose) {
    Events.push_back("closequery");
    CanClose = AllowClose;
}

void TTestMainForm::SpeedButton1Click(TObject *) {
    Events.push_back("clear");
    Memo1->Clear();
}

void TTestMainForm::WndProc(TMessage &message) {
    Received.push_back(message);
    if (OnMessage)
        OnMessage(message);
    TForm::WndProc(message);
}

TTestSettingsForm::TTestSettingsForm() : TForm("TTestSettingsForm", TESTSETTINGSFORM) {}

void TTestSettingsForm::DeclareMembers(TFormMembers &members) {
    members.Component("PageControl", PageControl);
    members.Component("TabSheet2", TabSheet2);
    members.Component("CbWaveInDevice", CbWaveInDevice);
    members.Component("Label2", Label2);
    members.Component("sbOk", sbOk);
    members.Handler("FormShow", this, &TTestSettingsForm::FormShow);
    members.Handler("CbWaveInDeviceChange", this, &TTestSettingsForm::CbWaveInDeviceChange);
    members.Handler("sbOkClick", this, &TTestSettingsForm::sbOkClick);
}

void TTestSettingsForm::FormShow(TObject *) { Events.push_back("show"); }

void TTestSettingsForm::CbWaveInDeviceChange(TObject *) {
    Events.push_back("change " + std::to_string(CbWaveInDevice->ItemIndex()));
}

void TTestSettingsForm::sbOkClick(TObject *) {
    Events.push_back("ok");
    Hide();
}
