// Panel, picture and speed button.
#pragma once

#include "platform/toolkit/Controls.h"

#include <string>

enum TBevelCut : std::uint8_t { bvNone, bvRaised };

// A container with a flat or raised edge and an optional centred caption.
class TPanel : public TWinControl {
  public:
    explicit TPanel(TComponent *owner);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &value);

  protected:
    void ApplyLooks() override;

  private:
    TBevelCut FBevelOuter = bvRaised; // flat or raised edge
    std::string FCaption;             // the text as set
    std::string FShown;               // the caption as FLTK draws it
};

// A pixel picture, drawn at the picture scale; with AutoSize the control takes the size the
// picture is drawn at.
class TImage : public TControl {
  public:
    explicit TImage(TComponent *owner);
    const TBitmap &Picture() const { return FPicture; }
    void SetPicture(const TBitmap &value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

  private:
    class TWidget;
    void Fit();
    TBitmap FPicture;       // drawn at the top left
    bool FAutoSize = false; // the control takes the picture's size
};

// A raised push button drawn on its parent, with a caption and an optional 16 x 16 glyph
// left of it at the picture scale (pixels of the glyph's bottom-left colour are transparent);
// takes no focus.
class TSpeedButton : public TControl {
  public:
    explicit TSpeedButton(TComponent *owner);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &value);
    const TBitmap &Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmap &value);
    // Raises OnClick as a press and release by the user would.
    void Click();

  private:
    class TWidget;
    std::string FCaption; // centred with the glyph
    TBitmap FGlyph;       // empty: none
};
