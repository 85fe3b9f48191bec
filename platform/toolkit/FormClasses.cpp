// The toolkit's own classes as form descriptions know them: each class with the
// properties it streams, each through its control's setter. The tables sit here, not
// beside their classes, so that the controls know nothing of descriptions and one call
// registers every class. A class above the toolkit registers itself (TLedDisplay).
#include "platform/toolkit/ComCtrls.h"
#include "platform/toolkit/ExtCtrls.h"
#include "platform/toolkit/FormReader.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/StdCtrls.h"

namespace {

// The cast is not checked: a setter may use As<T> only in the table of a class whose objects
// really are T, which is why each table is filled next to the class it is for.
template <class T> T &As(TComponent &component) { return static_cast<T &>(component); }

// Starts a table with the name used in descriptions and a factory for T. The new component belongs
// to the owner passed in, so nobody else deletes it. The caller adds the properties and then
// registers the table.
template <class T> TClassInfo Class(const char *name) {
    TClassInfo info;
    info.Name = name;
    info.Create = [](TComponent *owner) -> TComponent * { return new T(owner); };
    return info;
}

TBitmap Picture(const TValue &value, TReader &reader) {
    TBitmap bitmap;
    bitmap.LoadFromXpm(reader.Strings(value));
    return bitmap;
}

// A set such as [fsBold, fsItalic] as bits: the n-th name is bit n.
int SetBits(const TValue &value, TReader &reader, const std::vector<std::string> &names) {
    // With the names fsBold, fsItalic, fsUnderline, the set [fsBold, fsUnderline] gives 1 << 0 | 1
    // << 2 = 5; an empty set gives 0, and a repeated name changes nothing.
    int bits = 0;
    for (const auto &member : reader.Set(value)) {
        // Enum reads a whole value, not a bare string, so each member is wrapped as an identifier;
        // a set member is thus looked up by the same code as a single enumeration value.
        TValue ident;
        ident.Kind = TValue::vkIdent;
        ident.Text = member;
        bits |= 1 << reader.Enum(ident, names);
    }
    return bits;
}

// Font.* writes change one part of the control's current font, which then becomes its own.
template <class F> void ChangeFont(TComponent &component, F change) {
    auto &control = As<TControl>(component);
    // This is a copy of the font in effect, which is the parent's while ParentFont holds. A
    // description that sets only Font.Height therefore keeps the parent's face, colour and style
    // as they are at that moment, and later changes to the parent's font no longer arrive.
    TFont font = control.Font();
    change(font);
    control.SetFont(font);
}

} // namespace

void AddControlProperties(TClassInfo &info) {
    info.Add("Left", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetLeft(r.Pixels(v));
    });
    info.Add("Top", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetTop(r.Pixels(v));
    });
    info.Add("Width", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetWidth(r.Pixels(v));
    });
    info.Add("Height", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetHeight(r.Pixels(v));
    });
    info.Add("Align", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetAlign(TAlign(r.Enum(v, {"alNone", "alTop", "alBottom", "alClient"})));
    });
    info.Add("Visible", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetVisible(r.Boolean(v));
    });
    info.Add("Tag", [](TComponent &c, const TValue &v, TReader &r) { c.SetTag(r.Integer(v)); });
    info.Add("Hint", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetHint(r.String(v));
    });
    info.Add("TabOrder", [](TComponent &c, const TValue &v, TReader &r) {
        auto &control = As<TControl>(c);
        int order = r.Integer(v);
        // Siblings described later are placed after it; once all exist, each control takes its
        // place again, the lowest first, so that no later move displaces an earlier one.
        control.SetTabOrder(order);
        r.Fixup([&control, order] { control.SetTabOrder(order); }, order);
    });
}

// Color and ParentColor act on the same switch: setting a colour stops following the parent, and
// ParentColor sets that switch directly, so the later line of a description decides.
void AddColorProperties(TClassInfo &info) {
    info.Add("Color", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetColor(r.Color(v));
    });
    info.Add("ParentColor", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetParentColor(r.Boolean(v));
    });
}

void AddFontProperties(TClassInfo &info) {
    info.Add("Font.Name", [](TComponent &c, const TValue &v, TReader &r) {
        std::string name = r.String(v);
        ChangeFont(c, [&](TFont &f) { f.Name = name; });
    });
    info.Add("Font.Height", [](TComponent &c, const TValue &v, TReader &r) {
        int height = r.Pixels(v);
        ChangeFont(c, [&](TFont &f) { f.Height = height; });
    });
    info.Add("Font.Color", [](TComponent &c, const TValue &v, TReader &r) {
        TColor color = r.Color(v);
        ChangeFont(c, [&](TFont &f) { f.Color = color; });
    });
    info.Add("Font.Charset", [](TComponent &c, const TValue &v, TReader &r) {
        std::string charset = r.Ident(v);
        ChangeFont(c, [&](TFont &f) { f.Charset = charset; });
    });
    info.Add("Font.Style", [](TComponent &c, const TValue &v, TReader &r) {
        int style = SetBits(v, r, {"fsBold", "fsItalic", "fsUnderline"});
        ChangeFont(c, [&](TFont &f) { f.Style = style; });
    });
    info.Add("ParentFont", [](TComponent &c, const TValue &v, TReader &r) {
        As<TControl>(c).SetParentFont(r.Boolean(v));
    });
}

namespace {

void RegisterForm() {
    TClassInfo info;
    info.Name = "TForm";
    info.Add("Left",
             [](TComponent &c, const TValue &v, TReader &r) { As<TForm>(c).SetLeft(r.Pixels(v)); });
    info.Add("Top",
             [](TComponent &c, const TValue &v, TReader &r) { As<TForm>(c).SetTop(r.Pixels(v)); });
    info.Add("Width", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetWidth(r.Pixels(v));
    });
    info.Add("Height", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetHeight(r.Pixels(v));
    });
    info.Add("ClientWidth", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetClientWidth(r.Pixels(v));
    });
    info.Add("ClientHeight", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetClientHeight(r.Pixels(v));
    });
    info.Add("Caption", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetCaption(r.String(v));
    });
    AddColorProperties(info);
    AddFontProperties(info);
    info.Add("Position", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetPosition(TPosition(r.Enum(v, {"poDesigned", "poScreenCenter"})));
    });
    info.Add("BorderStyle", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetBorderStyle(TFormBorderStyle(r.Enum(v, {"bsSizeable", "bsDialog"})));
    });
    info.Add("BorderIcons", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetBorderIcons(SetBits(v, r, {"biSystemMenu", "biMinimize", "biMaximize"}));
    });
    info.Add("FormStyle", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetFormStyle(TFormStyle(r.Enum(v, {"fsNormal", "fsStayOnTop"})));
    });
    info.Add("Constraints.MinWidth", [](TComponent &c, const TValue &v, TReader &r) {
        TSizeConstraints limits = As<TForm>(c).Constraints();
        limits.MinWidth = r.Pixels(v);
        As<TForm>(c).SetConstraints(limits);
    });
    info.Add("Constraints.MaxWidth", [](TComponent &c, const TValue &v, TReader &r) {
        TSizeConstraints limits = As<TForm>(c).Constraints();
        limits.MaxWidth = r.Pixels(v);
        As<TForm>(c).SetConstraints(limits);
    });
    info.Add("Constraints.MinHeight", [](TComponent &c, const TValue &v, TReader &r) {
        TSizeConstraints limits = As<TForm>(c).Constraints();
        limits.MinHeight = r.Pixels(v);
        As<TForm>(c).SetConstraints(limits);
    });
    info.Add("Constraints.MaxHeight", [](TComponent &c, const TValue &v, TReader &r) {
        TSizeConstraints limits = As<TForm>(c).Constraints();
        limits.MaxHeight = r.Pixels(v);
        As<TForm>(c).SetConstraints(limits);
    });
    info.Add("Icon.Data", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).SetIcon(Picture(v, r));
    });
    info.Add("OnCreate", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).OnCreate = r.NotifyHandler(v);
    });
    info.Add("OnShow", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).OnShow = r.NotifyHandler(v);
    });
    info.Add("OnCloseQuery", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).OnCloseQuery = r.CloseQueryHandler(v);
    });
    info.Add("OnDestroy", [](TComponent &c, const TValue &v, TReader &r) {
        As<TForm>(c).OnDestroy = r.NotifyHandler(v);
    });
    RegisterClass(std::move(info));
}

void RegisterStdCtrls() {
    TClassInfo label = Class<TLabel>("TLabel");
    AddControlProperties(label);
    AddColorProperties(label);
    AddFontProperties(label);
    label.Add("Caption", [](TComponent &c, const TValue &v, TReader &r) {
        As<TLabel>(c).SetCaption(r.String(v));
    });
    RegisterClass(std::move(label));

    TClassInfo memo = Class<TMemo>("TMemo");
    AddControlProperties(memo);
    AddColorProperties(memo);
    AddFontProperties(memo);
    memo.Add("Lines.Strings", [](TComponent &c, const TValue &v, TReader &r) {
        std::string text;
        for (const auto &line : r.Strings(v))
            text += (text.empty() ? "" : "\n") + line;
        As<TMemo>(c).SetText(text);
    });
    memo.Add("ScrollBars", [](TComponent &c, const TValue &v, TReader &r) {
        As<TMemo>(c).SetScrollBars(TScrollStyle(r.Enum(v, {"ssNone", "ssVertical"})));
    });
    memo.Add("WordWrap", [](TComponent &c, const TValue &v, TReader &r) {
        As<TMemo>(c).SetWordWrap(r.Boolean(v));
    });
    memo.Add("ReadOnly", [](TComponent &c, const TValue &v, TReader &r) {
        As<TMemo>(c).SetReadOnly(r.Boolean(v));
    });
    RegisterClass(std::move(memo));

    TClassInfo check = Class<TCheckBox>("TCheckBox");
    AddControlProperties(check);
    AddColorProperties(check);
    AddFontProperties(check);
    check.Add("Caption", [](TComponent &c, const TValue &v, TReader &r) {
        As<TCheckBox>(c).SetCaption(r.String(v));
    });
    check.Add("Checked", [](TComponent &c, const TValue &v, TReader &r) {
        As<TCheckBox>(c).SetChecked(r.Boolean(v));
    });
    check.Add("OnClick", [](TComponent &c, const TValue &v, TReader &r) {
        As<TCheckBox>(c).OnClick = r.NotifyHandler(v);
    });
    RegisterClass(std::move(check));

    TClassInfo combo = Class<TComboBox>("TComboBox");
    AddControlProperties(combo);
    AddColorProperties(combo);
    AddFontProperties(combo);
    combo.Add("ItemHeight", [](TComponent &c, const TValue &v, TReader &r) {
        As<TComboBox>(c).SetItemHeight(r.Pixels(v));
    });
    combo.Add("Text", [](TComponent &c, const TValue &v, TReader &r) {
        As<TComboBox>(c).SetText(r.String(v));
    });
    combo.Add("Items.Strings", [](TComponent &c, const TValue &v, TReader &r) {
        for (const auto &item : r.Strings(v))
            As<TComboBox>(c).Items.Add(item);
    });
    combo.Add("ItemIndex", [](TComponent &c, const TValue &v, TReader &r) {
        As<TComboBox>(c).SetItemIndex(r.Integer(v));
    });
    combo.Add("OnChange", [](TComponent &c, const TValue &v, TReader &r) {
        As<TComboBox>(c).OnChange = r.NotifyHandler(v);
    });
    RegisterClass(std::move(combo));
}

void RegisterExtCtrls() {
    TClassInfo panel = Class<TPanel>("TPanel");
    AddControlProperties(panel);
    AddColorProperties(panel);
    AddFontProperties(panel);
    panel.Add("Caption", [](TComponent &c, const TValue &v, TReader &r) {
        As<TPanel>(c).SetCaption(r.String(v));
    });
    panel.Add("BevelOuter", [](TComponent &c, const TValue &v, TReader &r) {
        As<TPanel>(c).SetBevelOuter(TBevelCut(r.Enum(v, {"bvNone", "bvRaised"})));
    });
    RegisterClass(std::move(panel));

    TClassInfo image = Class<TImage>("TImage");
    // No colour or font group is added: an image draws no text, and the area behind its picture
    // follows the parent's colour unless code sets another.
    AddControlProperties(image);
    image.Add("AutoSize", [](TComponent &c, const TValue &v, TReader &r) {
        // AutoSize and Picture.Data may come in either order, because both setters fit the control
        // to the picture. A Width or Height line after them still overrides the fitted size.
        As<TImage>(c).SetAutoSize(r.Boolean(v));
    });
    image.Add("Picture.Data", [](TComponent &c, const TValue &v, TReader &r) {
        As<TImage>(c).SetPicture(Picture(v, r));
    });
    RegisterClass(std::move(image));

    TClassInfo button = Class<TSpeedButton>("TSpeedButton");
    AddControlProperties(button);
    // The colour group is left out because the button paints its face with clBtnFace whatever its
    // Color is.
    AddFontProperties(button);
    button.Add("Caption", [](TComponent &c, const TValue &v, TReader &r) {
        As<TSpeedButton>(c).SetCaption(r.String(v));
    });
    button.Add("Glyph.Data", [](TComponent &c, const TValue &v, TReader &r) {
        As<TSpeedButton>(c).SetGlyph(Picture(v, r));
    });
    button.Add("OnClick", [](TComponent &c, const TValue &v, TReader &r) {
        As<TSpeedButton>(c).OnClick = r.NotifyHandler(v);
    });
    RegisterClass(std::move(button));
}

void RegisterComCtrls() {
    TClassInfo bar = Class<TStatusBar>("TStatusBar");
    AddControlProperties(bar);
    AddFontProperties(bar);
    bar.Add("SizeGrip", [](TComponent &c, const TValue &v, TReader &r) {
        As<TStatusBar>(c).SetSizeGrip(r.Boolean(v));
    });
    bar.Add("Panels", [](TComponent &c, const TValue &v, TReader &r) {
        if (v.Kind != TValue::vkCollection)
            throw EToolkitError("expected a collection < item ... end >");
        for (const auto &item : v.Collection) {
            TStatusPanel &panel = As<TStatusBar>(c).Panels.Add();
            for (const auto &property : item) {
                if (property.Name == "Width")
                    panel.SetWidth(r.Pixels(property.Value));
                else if (property.Name == "Text")
                    panel.SetText(r.String(property.Value));
                else if (property.Name == "Bevel")
                    panel.SetBevel(
                        TStatusPanelBevel(r.Enum(property.Value, {"pbNone", "pbLowered"})));
                else
                    throw EToolkitError("unknown property \"" + property.Name +
                                        "\" of a status panel");
            }
        }
    });
    RegisterClass(std::move(bar));

    TClassInfo pages = Class<TPageControl>("TPageControl");
    AddControlProperties(pages);
    AddFontProperties(pages);
    pages.Add("ActivePage", [](TComponent &c, const TValue &v, TReader &r) {
        std::string name = r.Ident(v);
        auto &control = As<TPageControl>(c);
        // The sheet is created after this line of the description.
        r.Fixup([&control, name, &r] {
            auto *page = dynamic_cast<TTabSheet *>(r.Form().FindComponent(name));
            if (page == nullptr || page->Parent() != &control)
                throw EToolkitError("ActivePage of " + control.Name() + ": " + name +
                                    " is no tab sheet of it");
            control.SetActivePage(page);
        });
    });
    RegisterClass(std::move(pages));

    TClassInfo sheet = Class<TTabSheet>("TTabSheet");
    AddControlProperties(sheet);
    AddFontProperties(sheet);
    sheet.Add("Caption", [](TComponent &c, const TValue &v, TReader &r) {
        As<TTabSheet>(c).SetCaption(r.String(v));
    });
    RegisterClass(std::move(sheet));
}

} // namespace

// Must run before a description that uses these classes is read. The four groups register separate
// names and do not depend on each other's order; a new toolkit class joins the group of its
// header.
void RegisterStandardClasses() {
    RegisterForm();
    RegisterStdCtrls();
    RegisterExtCtrls();
    RegisterComCtrls();
}
