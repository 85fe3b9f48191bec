// The component and control bases: components owned by name, controls placed in a
// parent with alignment, colour and font inherited from the parent, and the FLTK
// widget that shows each control. Widgets are built without a display; only
// showing a form needs one.
#pragma once

#include "platform/toolkit/Graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Fl_Widget;
class Fl_Group;

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

// Something with a name that an owner keeps and destroys.
class TComponent : public TObject {
  public:
    // With an owner, the owner takes the component and destroys it with itself.
    explicit TComponent(TComponent *owner);
    // Destroys the owned components, newest first, and leaves the owner's list.
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    const std::string &Name() const { return FName; }
    void SetName(const std::string &value) { FName = value; }
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    TComponent *Owner() const { return FOwner; }
    // The owned component with that name, or nullptr.
    TComponent *FindComponent(const std::string &name) const;
    // How many components this one owns.
    int ComponentCount() const { return int(FComponents.size()); }

  protected:
    // Destroys the owned components, newest first (children before their parents).
    void DestroyComponents();

  private:
    TComponent *FOwner;                    // who destroys this; nullptr for forms
    std::string FName;                     // unique among the owner's components
    int FTag = 0;                          // free for the program's use
    std::vector<TComponent *> FComponents; // owned, in creation order
};

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alClient };

class TWinControl;

// A visible element placed in a parent; Left and Top are relative to the parent's client area.
class TControl : public TComponent {
  public:
    explicit TControl(TComponent *owner) : TComponent(owner) {}
    ~TControl() override;

    TWinControl *Parent() const { return FParent; }
    // Moves the control into a parent (or out of any, with nullptr).
    void SetParent(TWinControl *value);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    // The size (a form: its outer size, frame included).
    virtual int Width() const { return FWidth; }
    virtual int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, Width(), Height()); }
    void SetTop(int value) { SetBounds(FLeft, value, Width(), Height()); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, Height()); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, Width(), value); }
    // Places the control, sized as Width and Height read; the parent then re-applies its
    // alignment.
    virtual void SetBounds(int left, int top, int width, int height);
    // The control's own area in its client coordinates.
    TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    bool Visible() const { return FVisible; }
    // Shows or hides the control (a form: as Show and Hide do).
    virtual void SetVisible(bool value);
    // The place among its parent's controls when Tab moves the focus, from 0; -1 without a
    // parent. A control placed in a parent comes last.
    int TabOrder() const;
    // Moves the control to that place (the last one when beyond it or negative); the controls
    // from there on move one place back.
    void SetTabOrder(int value);
    const std::string &Hint() const { return FHint; }
    void SetHint(const std::string &value) { FHint = value; }

    // The background: the parent's colour while ParentColor holds, else the control's own.
    TColor Color() const;
    // Sets the control's own colour and stops following the parent's.
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    // The text font: the parent's while ParentFont holds, else the control's own.
    const TFont &Font() const;
    // Sets the control's own font and stops following the parent's.
    void SetFont(const TFont &value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    TNotifyEvent OnClick; // a click by the user

    // The widget that shows the control; it exists from construction.
    Fl_Widget *Widget() const { return FWidget; }
    // True while the control can be seen: visible, with its parents, on a form on screen.
    virtual bool Showing() const;
    // Re-applies position, size and looks to the widget, and to the children's.
    virtual void UpdateWidget();
    // Builds what can only be built with a display, just before the form is first shown.
    virtual void Realize() {}

  protected:
    // Adopts the widget that shows the control (the control deletes it).
    void SetWidget(Fl_Widget *value);
    // Applies colour, font and caption to the widget.
    virtual void ApplyLooks() {}

  private:
    friend class TWinControl;
    friend class TForm;
    TWinControl *FParent = nullptr; // the control it lies in
    Fl_Widget *FWidget = nullptr;   // owned; lies in the parent's group
    int FLeft = 0;                  // in the parent's client area (a form: on the screen)
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = alNone;    // the edge it sticks to, or the whole rest
    bool FVisible = true;      // shown while its parents are
    std::string FHint;         // kept for descriptions; not shown
    TColor FColor = clBtnFace; // own background colour
    bool FParentColor = true;  // take the parent's colour instead
    TFont FFont;               // own font
    bool FParentFont = true;   // take the parent's font instead
};

// A control that holds other controls.
class TWinControl : public TControl {
  public:
    explicit TWinControl(TComponent *owner) : TControl(owner) {}
    ~TWinControl() override;

    const std::vector<TControl *> &Controls() const { return FControls; }
    // Lays the aligned children out in the client area and updates every child's widget.
    virtual void Realign();
    void UpdateWidget() override;
    // Where the client area's (0, 0) lies, in coordinates of the window.
    virtual void ClientOrigin(int &x, int &y) const;
    // The FLTK group that child widgets go into.
    virtual Fl_Group *ClientGroup() const;

  protected:
    // Places a child without asking this control to realign.
    void PlaceChild(TControl *child, const TRect &bounds);

  private:
    friend class TControl;
    // Puts the children's widgets in tab order in the group, where FLTK's focus moves along;
    // the other widgets of the group keep their places.
    void ApplyTabOrder();

    std::vector<TControl *> FControls; // children, in the order they were placed
    std::vector<TControl *> FTabList;  // children, in tab order
};
