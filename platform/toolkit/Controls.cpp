// Component ownership, control placement and alignment, inherited looks, and the
// FLTK helpers that the toolkit's own sources share.
#include "platform/toolkit/Controls.h"

#include "platform/toolkit/FltkSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>

// Keeps two separate relations: an owner deletes its components, while a parent places and shows
// its controls. A change of bounds, alignment or parent leads to the parent's Realign, which
// rewrites the stored bounds of aligned children and calls UpdateWidget on its children. That
// copies bounds, visibility and looks into the FLTK widget, and a container then realigns its own
// children, so changes run down the tree. The stored fields lead and the widgets follow. Inherited
// colours and fonts are looked up through the parents at each read.
TComponent::TComponent(TComponent *owner) : FOwner(owner) {
    if (FOwner != nullptr)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    // Owned components go while this object's list still exists, because their destructors reach
    // back into it.
    DestroyComponents();
    if (FOwner != nullptr) {
        // Destroyed by hand before its owner: the owner must not destroy it again.
        auto &siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TComponent *TComponent::FindComponent(const std::string &wanted) const {
    for (TComponent *component : FComponents)
        if (component->Name() == wanted)
            return component;
    return nullptr;
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        // The newest goes first. It leaves the list before the delete, so its destructor finds
        // nothing to erase, and the loop reads the list afresh in case that destructor removed
        // others.
        TComponent *last = FComponents.back();
        FComponents.pop_back();
        delete last;
    }
}

TControl::~TControl() {
    // Leaving the parent first takes the widget out of its FLTK group, which would otherwise keep
    // a pointer to a deleted widget.
    SetParent(nullptr);
    delete FWidget;
}

// The control owns the widget from here on and deletes it in its destructor; its size becomes the
// control's starting size.
void TControl::SetWidget(Fl_Widget *value) {
    FWidget = value;
    FWidth = value->w();
    FHeight = value->h();
}

void TControl::SetParent(TWinControl *value) {
    if (value == FParent)
        return;
    if (FParent != nullptr) {
        auto &siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        std::erase(FParent->FTabList, this);
        if (FWidget != nullptr && FWidget->parent() != nullptr)
            FWidget->parent()->remove(FWidget);
        TWinControl *old = FParent;
        // Cleared before the old parent realigns, so that this control already counts as detached
        // while its former siblings close the gap.
        FParent = nullptr;
        old->Realign();
    }
    FParent = value;
    if (FParent != nullptr) {
        FParent->FControls.push_back(this);
        FParent->FTabList.push_back(this);
        if (FWidget != nullptr)
            FParent->ClientGroup()->add(FWidget);
        // Realign also updates this control, so its widget gets its position and inherited looks
        // here.
        FParent->Realign();
    }
}

void TControl::SetBounds(int l, int t, int w, int h) {
    FLeft = l;
    FTop = t;
    FWidth = std::max(w, 0);
    FHeight = std::max(h, 0);
    // With a parent, its Realign has the last word: an alTop child keeps the height given here,
    // but its left, top and width are overwritten.
    if (FParent != nullptr)
        FParent->Realign();
    else
        UpdateWidget();
}

int TControl::TabOrder() const {
    if (FParent == nullptr)
        return -1;
    const auto &list = FParent->FTabList;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TControl::SetTabOrder(int value) {
    if (FParent == nullptr)
        return;
    auto &list = FParent->FTabList;
    std::erase(list, this);
    const int last = int(list.size());
    // last is the length without this control. Among four siblings it is 3, so a negative value or
    // one above 3 puts the control at the end.
    list.insert(list.begin() + (value < 0 || value > last ? last : value), this);
    FParent->ApplyTabOrder();
}

void TControl::SetAlign(TAlign value) {
    FAlign = value;
    if (FParent != nullptr)
        FParent->Realign();
}

void TControl::SetVisible(bool value) {
    FVisible = value;
    UpdateWidget();
}

TColor TControl::Color() const {
    // FColor is kept while the parent's colour is in use, so switching FParentColor off brings it
    // back.
    return FParentColor && FParent != nullptr ? FParent->Color() : FColor;
}

void TControl::SetColor(TColor value) {
    FColor = value;
    FParentColor = false;
    UpdateWidget();
}

void TControl::SetParentColor(bool value) {
    FParentColor = value;
    UpdateWidget();
}

const TFont &TControl::Font() const {
    return FParentFont && FParent != nullptr ? FParent->Font() : FFont;
}

void TControl::SetFont(const TFont &value) {
    FFont = value;
    FParentFont = false;
    UpdateWidget();
}

void TControl::SetParentFont(bool value) {
    FParentFont = value;
    UpdateWidget();
}

bool TControl::Showing() const {
    return FVisible && FWidget != nullptr && FWidget->visible_r() && FWidget->window() != nullptr &&
           FWidget->window()->shown();
}

void TControl::UpdateWidget() {
    if (FWidget == nullptr)
        return;
    int x = 0, y = 0;
    // FLTK positions count from the window, not from the parent, so the parent's origin is added
    // to Left and Top.
    if (FParent != nullptr)
        FParent->ClientOrigin(x, y);
    FWidget->resize(x + FLeft, y + FTop, FWidth, FHeight);
    if (FVisible)
        FWidget->show();
    else
        FWidget->hide();
    ApplyLooks();
    FWidget->redraw();
}

TWinControl::~TWinControl() {
    // The children's widgets belong to the children, not to this control's group.
    for (TControl *child : std::vector<TControl *>(FControls))
        child->SetParent(nullptr);
}

void TWinControl::ClientOrigin(int &x, int &y) const {
    x = 0;
    y = 0;
    // Offsets add up along the parents: a control at 10, 20 inside a parentless one at 5, 40
    // yields 15, 60.
    if (Parent() != nullptr)
        Parent()->ClientOrigin(x, y);
    x += Left();
    y += Top();
}

Fl_Group *TWinControl::ClientGroup() const { return Widget()->as_group(); }

void TWinControl::UpdateWidget() {
    TControl::UpdateWidget();
    // Resizing an FLTK group can move its children as well; realigning afterwards puts them back
    // on their stored bounds.
    Realign();
}

void TWinControl::Realign() {
    // area is what remains free. With a height of 200, a 30-pixel top and a 20-pixel bottom
    // control leave 30 to 180 for alClient.
    TRect area = ClientRect();
    auto aligned = [this](TAlign which) {
        std::vector<TControl *> found;
        for (TControl *child : FControls)
            if (child->Align() == which && child->Visible())
                found.push_back(child);
        return found;
    };
    // A control nearer its edge takes that edge first, as it was placed at design time.
    auto tops = aligned(alTop);
    std::stable_sort(tops.begin(), tops.end(),
                     [](TControl *a, TControl *b) { return a->Top() < b->Top(); });
    auto bottoms = aligned(alBottom);
    std::stable_sort(bottoms.begin(), bottoms.end(),
                     [](TControl *a, TControl *b) { return a->Top() > b->Top(); });
    for (TControl *child : tops) {
        PlaceChild(child, {area.Left, area.Top, area.Right, area.Top + child->Height()});
        area.Top += child->Height();
    }
    for (TControl *child : bottoms) {
        PlaceChild(child, {area.Left, area.Bottom - child->Height(), area.Right, area.Bottom});
        area.Bottom -= child->Height();
    }
    // Several alClient children share the same rectangle and overlap.
    for (TControl *child : aligned(alClient))
        PlaceChild(child, area);
    // Unaligned and hidden children are updated too, as their origin or inherited looks may have
    // changed.
    for (TControl *child : FControls)
        child->UpdateWidget();
}

void TWinControl::ApplyTabOrder() {
    Fl_Group *group = ClientGroup();
    std::vector<int> places; // where the group holds the children's widgets, in order
    std::vector<Fl_Widget *> ordered;
    for (TControl *child : FTabList) {
        Fl_Widget *widget = child->Widget();
        if (widget == nullptr || widget->parent() != group)
            continue;
        // The children's places are reused so that other widgets in the group keep theirs. For A,
        // x, B, C and the wanted order C, A, B, the places are 0, 2, 3 and the result is C, x, A,
        // B.
        places.push_back(group->find(widget));
        ordered.push_back(widget);
    }
    std::sort(places.begin(), places.end());
    for (Fl_Widget *widget : ordered)
        group->remove(widget);
    // Inserting in rising order makes each saved index valid again by the time it is used.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        group->insert(*ordered[i], places[i]);
}

// Writes the fields directly: SetBounds would call the parent's Realign again and never end.
void TWinControl::PlaceChild(TControl *child, const TRect &bounds) {
    child->FLeft = bounds.Left;
    child->FTop = bounds.Top;
    child->FWidth = std::max(bounds.Right - bounds.Left, 0);
    child->FHeight = std::max(bounds.Bottom - bounds.Top, 0);
}

Fl_Font FlFontFace(const TFont &font) {
    Fl_Font face = font.Name.find("Courier") != std::string::npos ? FL_COURIER : FL_HELVETICA;
    // FLTK numbers a family's styles as offsets, so bold and italic are simply added to the face.
    return face + ((font.Style & fsBold) ? FL_BOLD : 0) + ((font.Style & fsItalic) ? FL_ITALIC : 0);
}

// The sign of Height is dropped: -11 gives 11, and 0 gives 1.
Fl_Fontsize FlFontSize(const TFont &font) { return std::max(std::abs(font.Height), 1); }

Fl_Color FlColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    // Red is the lowest byte: 0xFF8000 means red 0, green 128, blue 255.
    return fl_rgb_color(rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF);
}

// rect is relative to the widget, with Right and Bottom exclusive. rgb must already be a plain
// colour, as it is not passed through ColorToRGB here.
void TFltkCanvas::Fill(const TRect &rect, TColor rgb) {
    Fl_Window *window = FWidget.window();
    if (window == nullptr || !window->shown())
        return;
    // Drawing outside a paint cycle: a clip left by the last cycle must not cut it.
    if (Fl_Window::current() != window || fl_clip_region() != nullptr)
        window->make_current();
    // Clipped to the widget by hand: in one 100 wide, -5 to 20 becomes 0 to 20.
    int x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, FWidget.w());
    int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, FWidget.h());
    if (x0 >= x1 || y0 >= y1)
        return;
    fl_color(rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF);
    fl_rectf(FWidget.x() + x0, FWidget.y() + y0, x1 - x0, y1 - y0);
}
