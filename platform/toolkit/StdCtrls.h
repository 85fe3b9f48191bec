// The standard text controls: label, memo, check box and combo box.
#pragma once

#include "platform/toolkit/Controls.h"

#include <string>
#include <vector>

class Fl_Text_Buffer;
class Fl_Scrollbar;
class Fl_Check_Button;
class Fl_Input_Choice;

// A caption drawn on the parent's background.
class TLabel : public TControl {
  public:
    explicit TLabel(TComponent *owner);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &value);

  protected:
    void ApplyLooks() override;

  private:
    std::string FCaption; // the text as set
    std::string FShown;   // the caption as FLTK draws it
};

enum TScrollStyle : std::uint8_t { ssNone, ssVertical };

// An editable multi-line text that wraps long lines and follows its end as text is added.
// Lines are separated by "\n".
class TMemo : public TControl {
  public:
    explicit TMemo(TComponent *owner);
    ~TMemo() override;

    // The whole text.
    std::string Text() const;
    // Replaces the whole text.
    void SetText(const std::string &value);
    // Adds text at the very end, in time independent of the length already held.
    void Append(const std::string &value);
    // Empties the memo.
    void Clear();
    // Number of characters held.
    int TextLength() const;

    // The memo's lines as a list.
    class TLines {
      public:
        explicit TLines(TMemo &memo) : FMemo(memo) {}
        // Puts a line break (unless the text is empty or ends in one) and the line at the end.
        void Add(const std::string &line);

      private:
        TMemo &FMemo; // whose text they are
    };
    TLines Lines{*this};

    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    void Realize() override;

  protected:
    void ApplyLooks() override;

  private:
    class TEditor;
    void FollowEnd();

    Fl_Text_Buffer *FBuffer;           // the text, owned; outlives the editor
    TEditor *FEditor = nullptr;        // built once a display is there
    Fl_Scrollbar *FBar = nullptr;      // with ssVertical, shown whether needed or not
    TScrollStyle FScrollBars = ssNone; // a vertical scroll bar or none
    bool FWordWrap = true;             // long lines wrap at the memo's width
    bool FReadOnly = false;            // the user cannot edit
};

// A check box with its box left of the caption.
class TCheckBox : public TControl {
  public:
    explicit TCheckBox(TComponent *owner);
    bool Checked() const;
    void SetChecked(bool value);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &value);

  protected:
    void ApplyLooks() override;

  private:
    Fl_Check_Button *FButton; // the widget, owned by the control
    std::string FCaption;     // the text as set
    std::string FShown;       // the caption as FLTK draws it
};

// A drop-down list with an editable text field.
class TComboBox : public TControl {
  public:
    explicit TComboBox(TComponent *owner);

    // The list of entries.
    class TItems {
      public:
        explicit TItems(TComboBox &combo) : FCombo(combo) {}
        // Appends an entry.
        void Add(const std::string &item);
        int Count() const { return int(FCombo.FItems.size()); }
        const std::string &operator[](int index) const { return FCombo.FItems.at(index); }

      private:
        TComboBox &FCombo; // whose entries they are
    };
    TItems Items{*this};

    // The selected entry, or -1: the entry last chosen, or the first equal to the typed text.
    int ItemIndex() const { return FItemIndex; }
    // Selects an entry (-1 or out of range: none, with an empty text); raises no OnChange.
    void SetItemIndex(int value);
    std::string Text() const;
    // Replaces the text; the selection follows it; raises no OnChange.
    void SetText(const std::string &value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value) { FItemHeight = value; }

    TNotifyEvent OnChange; // each choice of an entry, and each edit of the text, by the user

  protected:
    void ApplyLooks() override;

  private:
    void UserChose(int index);
    void UserEdited();
    int MatchingItem() const;

    Fl_Input_Choice *FChoice;        // the widget, owned by the control
    std::vector<std::string> FItems; // the entries as added (the menu escapes them)
    int FItemIndex = -1;             // the selected entry, or -1
    int FItemHeight = 13;            // kept for descriptions; FLTK sizes the list itself
};

// The text FLTK draws for a caption: '@' (a symbol's start for FLTK) doubled, and a CR LF or a
// lone CR as the line break FLTK knows.
std::string FlLabel(const std::string &caption);
