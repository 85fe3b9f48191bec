// The two test forms and their descriptions.
#include "TestForms.h"

namespace {

// Small forms of their own, with a value of each kind where the toolkit could go wrong: the
// memo between a bottom panel and a status bar, a panel written before the memo but later in
// the tab order, a meter of fifty LEDs (the benchmark's), pictures of a few pixels.
const char TESTMAINFORM[] = R"(object TestMainForm: TTestMainForm
  Left = 40
  Top = 30
  ClientWidth = 300
  ClientHeight = 200
  Caption = ' Test Main'
  Color = clBlack
  Constraints.MinWidth = 308
  Constraints.MaxWidth = 308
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
    Top = 180
    Width = 300
    Height = 20
    Panels = <
      item
        Width = 100
      end>
    SizeGrip = True
  end
  object Panel1: TPanel
    Left = 0
    Top = 150
    Width = 300
    Height = 30
    Align = alBottom
    BevelOuter = bvNone
    Color = clBlack
    Caption = ''
    TabOrder = 2
    object ImgScale: TImage
      Left = 10
      Top = 18
      Width = 40
      Height = 10
      AutoSize = True
      Picture.Data = (
        '4 2 2 1'
        'k c #000000'
        'g c #00AE00'
        'gkkg'
        'kggk')
    end
    object LedDisplay: TLedDisplay
      Left = 9
      Top = 6
      Width = 150
      Height = 8
      Orientation = loHorizontal
      Ctl3D = False
      Spacing = 0
      Max = 32767
      Position = 0
      BlockACount = 40
      BlockBCount = 6
      BlockCCount = 4
      ActiveColor1 = clLime
      ActiveColor2 = clYellow
      ActiveColor3 = clRed
      DeadColor1 = clBtnShadow
      DeadColor2 = clBtnShadow
      DeadColor3 = clBtnShadow
    end
    object SpeedButton1: TSpeedButton
      Left = 212
      Top = 3
      Width = 42
      Height = 24
      Caption = 'Clear'
      Glyph.Data = (
        '3 3 2 1'
        '. c #C0C0C0'
        'R c #FF0000'
        'R.R'
        '.R.'
        '..R')
      OnClick = SpeedButton1Click
    end
    object SpeedButton2: TSpeedButton
      Left = 256
      Top = 3
      Width = 42
      Height = 24
      Caption = 'More'
    end
    object cbAgc: TCheckBox
      Left = 165
      Top = 5
      Width = 45
      Height = 17
      Caption = 'AGC'
      Font.Color = clGreen
      ParentFont = False
      TabOrder = 1
    end
  end
  object Memo1: TMemo
    Left = 0
    Top = 0
    Width = 300
    Height = 150
    Align = alClient
    Color = clBlack
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clLime
    Font.Height = -13
    Font.Name = 'Courier New'
    ScrollBars = ssVertical
    TabOrder = 1
  end
end
)";

// The dialog with only a close box that stays on top. ActivePage names TabSheet2 before that
// object appears in the text, so the reference can be resolved only once the children are known.
// Left and Top give 500 and 100, but poScreenCenter overrides them on the first showing. The page
// control fills the 160 by 90 client area.
const char TESTSETTINGSFORM[] = R"(object TestSettingsForm: TTestSettingsForm
  Left = 500
  Top = 100
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = ' Test Dialog'
  ClientHeight = 90
  ClientWidth = 160
  Color = clBtnFace
  FormStyle = fsStayOnTop
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  OnShow = FormShow
  object PageControl: TPageControl
    Left = 0
    Top = 0
    Width = 160
    Height = 90
    ActivePage = TabSheet2
    Align = alClient
    TabOrder = 0
    object TabSheet2: TTabSheet
      Caption = 'Page'
      object Label2: TLabel
        Left = 8
        Top = 2
        Width = 60
        Height = 13
        Caption = 'Choose :'
      end
      object sbOk: TSpeedButton
        Left = 90
        Top = 44
        Width = 50
        Height = 20
        Caption = 'Ok'
        OnClick = sbOkClick
      end
      object CbWaveInDevice: TComboBox
        Left = 8
        Top = 18
        Width = 130
        Height = 21
        Font.Charset = RUSSIAN_CHARSET
        Font.Height = -11
        Font.Name = 'MS Sans Serif'
        ItemHeight = 15
        TabOrder = 0
        OnChange = CbWaveInDeviceChange
      end
    end
  end
end
)";

} // namespace

// The first argument repeats the class named on the description's opening line. DeclareMembers
// cannot run from the base constructor, where a virtual call would not reach this override, so
// binding the fields has to wait until construction is over.
TTestMainForm::TTestMainForm() : TForm("TTestMainForm", TESTMAINFORM) {}

// Ties the names in the description to fields and methods. They are plain strings, so the compiler
// cannot catch a mismatch: renaming an object or an event handler in the text means changing it
// here too. The order need not follow the text, as Memo1 comes before Panel1 here and after it
// there.
void TTestMainForm::DeclareMembers(TFormMembers &members) {
    members.Component("StatusBar", StatusBar);
    members.Component("Memo1", Memo1);
    members.Component("Panel1", Panel1);
    members.Component("ImgScale", ImgScale);
    members.Component("LedDisplay", LedDisplay);
    members.Component("SpeedButton1", SpeedButton1);
    members.Component("SpeedButton2", SpeedButton2);
    members.Component("cbAgc", cbAgc);
    // One entry for each handler name the description uses, its four form events and the click of
    // SpeedButton1. SpeedButton2 names no handler and so has none here.
    members.Handler("FormCreate", this, &TTestMainForm::FormCreate);
    members.Handler("FormShow", this, &TTestMainForm::FormShow);
    members.Handler("FormCloseQuery", this, &TTestMainForm::FormCloseQuery);
    members.Handler("FormDestroy", this, &TTestMainForm::FormDestroy);
    members.Handler("SpeedButton1Click", this, &TTestMainForm::SpeedButton1Click);
}

// The form's event handlers each append a fixed word to Events, so a test can compare the order of
// calls as a list of strings.
void TTestMainForm::FormCreate(TObject *) { Events.push_back("create"); }
void TTestMainForm::FormShow(TObject *) { Events.push_back("show"); }
void TTestMainForm::FormDestroy(TObject *) { Events.push_back("destroy"); }

void TTestMainForm::FormCloseQuery(TObject *, bool &CanClose) {
    // Logged before the answer is given, so a refused close leaves its trace as well.
    Events.push_back("closequery");
    // The answer goes back through the reference: with AllowClose false the form asks to stay
    // open.
    CanClose = AllowClose;
}

void TTestMainForm::SpeedButton1Click(TObject *) {
    Events.push_back("clear");
    // Works through the field bound under the name "Memo1" in DeclareMembers, so that entry must
    // stay for the button to work.
    Memo1->Clear();
}

// Sees each message ahead of the toolkit's own handling. The order matters: record, then hook,
// then base class.
void TTestMainForm::WndProc(TMessage &message) {
    // Stored first, so the entry keeps the message as it arrived, even if the hook or the base
    // class changes it later.
    Received.push_back(message);
    // The hook is optional, and an unset one is skipped. It gets the same message object that goes
    // on to the base class, not the recorded copy.
    if (OnMessage)
        OnMessage(message);
    TForm::WndProc(message);
}

TTestSettingsForm::TTestSettingsForm() : TForm("TTestSettingsForm", TESTSETTINGSFORM) {}

// The same binding by name for the dialog: its five objects, nested ones included, are registered
// in one flat list, followed by the three handlers its description names.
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
    // The index is read while the event runs, so the entry shows what the combo box reports at
    // that moment; index 2 gives "change 2".
    Events.push_back("change " + std::to_string(CbWaveInDevice->ItemIndex()));
}

void TTestSettingsForm::sbOkClick(TObject *) {
    // Logged before hiding, so "ok" stands ahead of anything that hiding itself might add.
    Events.push_back("ok");
    // Hides the form without destroying it, so the same object can be shown again.
    Hide();
}
