// Status bar with panels, and the page control with its tab sheets.
#pragma once

#include "platform/toolkit/Controls.h"

#include <deque>
#include <string>

class TStatusBar;

enum TStatusPanelBevel : std::uint8_t { pbNone, pbLowered };

// One panel of a status bar; its text is cut at the panel's right edge.
class TStatusPanel {
  public:
    explicit TStatusPanel(TStatusBar &bar) : FBar(&bar) {}
    const std::string &Text() const { return FText; }
    void SetText(const std::string &value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    TStatusPanelBevel Bevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel value);

  private:
    TStatusBar *FBar;                     // redrawn on every change
    std::string FText;                    // cut at the panel's right edge
    int FWidth = 50;                      // pixels
    TStatusPanelBevel FBevel = pbLowered; // sunken edge or none
};

// A bar along the bottom of a form in the button-face colour, with panels from the left
// and a size grip at its right end.
class TStatusBar : public TControl {
  public:
    explicit TStatusBar(TComponent *owner);

    // The panels, from the left.
    class TPanels {
      public:
        explicit TPanels(TStatusBar &bar) : FBar(bar) {}
        // Appends a panel and returns it.
        TStatusPanel &Add();
        int Count() const { return int(FPanels.size()); }
        TStatusPanel &operator[](int index) { return FPanels.at(index); }

      private:
        TStatusBar &FBar;                 // the bar they belong to
        std::deque<TStatusPanel> FPanels; // a deque: references stay valid as panels are added
    };
    TPanels Panels{*this};

    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool value);

  private:
    class TWidget;
    bool FSizeGrip = true; // ridges at the right end
};

class TTabSheet;

// Tabbed pages; every sheet fills the area below the tabs.
class TPageControl : public TWinControl {
  public:
    explicit TPageControl(TComponent *owner);
    TTabSheet *ActivePage() const;
    void SetActivePage(TTabSheet *page);
    void Realign() override;
    Fl_Group *ClientGroup() const override;
};

// One page of a page control, captioned on its tab.
class TTabSheet : public TWinControl {
  public:
    explicit TTabSheet(TComponent *owner);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &value);

  protected:
    void ApplyLooks() override;

  private:
    std::string FCaption; // the tab's text as set
    std::string FShown;   // as FLTK draws it
};
