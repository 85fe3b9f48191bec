// Two small forms whose descriptions use every class and property that a main
// window and a dialog of the program's kind need, and that record what happens.
#pragma once

#include "controls/Cmp_LedDisplay.h"
#include "platform/toolkit/ComCtrls.h"
#include "platform/toolkit/ExtCtrls.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/StdCtrls.h"

#include <string>
#include <vector>

// A main window: memo, bottom panel with meter, picture, check box and buttons, status bar.
// Records its events and the messages posted to it.
class TTestMainForm : public TForm {
  public:
    TTestMainForm();

    TStatusBar *StatusBar = nullptr;
    TMemo *Memo1 = nullptr;
    TPanel *Panel1 = nullptr;
    TImage *ImgScale = nullptr;
    TLedDisplay *LedDisplay = nullptr;
    TSpeedButton *SpeedButton1 = nullptr;
    TSpeedButton *SpeedButton2 = nullptr;
    TCheckBox *cbAgc = nullptr;

    std::vector<std::string> Events;           // "create", "show", "closequery", "destroy", "clear"
    std::vector<TMessage> Received;            // posted messages, in the order dispatched
    bool AllowClose = true;                    // the answer of the close query
    std::function<void(TMessage &)> OnMessage; // runs for each posted message

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormDestroy(TObject *Sender);
    void SpeedButton1Click(TObject *Sender);
    void WndProc(TMessage &message) override;

  protected:
    void DeclareMembers(TFormMembers &members) override;
};

// A fixed dialog on top: a page with a combo box, label and button.
class TTestSettingsForm : public TForm {
  public:
    TTestSettingsForm();

    TPageControl *PageControl = nullptr;
    TTabSheet *TabSheet2 = nullptr;
    TComboBox *CbWaveInDevice = nullptr;
    TLabel *Label2 = nullptr;
    TSpeedButton *sbOk = nullptr;

    std::vector<std::string> Events; // "show", "change <ItemIndex>", "ok"

    void FormShow(TObject *Sender);
    void CbWaveInDeviceChange(TObject *Sender);
    void sbOkClick(TObject *Sender);

  protected:
    void DeclareMembers(TFormMembers &members) override;
};
