// Form descriptions: the text that builds a form. It names every component with
// its class, assigns properties by name in the order written, through each
// property's setter, and binds event properties to the form's handlers by name.
// A description that names anything unknown fails with an error naming it.
#pragma once

#include "platform/toolkit/Controls.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TForm;
struct TPropertyAssignment;

// A property value as written: 12, 'text', clLime, [biSystemMenu], ('a' 'b'), < item ... end >.
struct TValue {
    enum TKind : std::uint8_t { vkInteger, vkString, vkIdent, vkSet, vkList, vkCollection };
    TKind Kind = vkInteger;
    std::int64_t Integer = 0;                                 // vkInteger
    std::string Text;                                         // vkString, vkIdent
    std::vector<std::string> Items;                           // vkSet members, vkList strings
    std::vector<std::vector<TPropertyAssignment>> Collection; // vkCollection items
};

struct TPropertyAssignment {
    std::string Name; // "Caption", "Font.Color"
    TValue Value;
    int Line = 0; // in the description, for error messages
};

// What property setters use while a description is read: typed values, handlers, fix-ups.
class TReader {
  public:
    using THandler = std::variant<TNotifyEvent, TCloseQueryEvent>;

    TReader(TForm &form, std::map<std::string, THandler> handlers)
        : FForm(form), FHandlers(std::move(handlers)) {}
    TForm &Form() const { return FForm; }
    // Each throws EToolkitError when the value is of another kind or out of range.
    int Integer(const TValue &value) const;
    // A position or length of the description, in screen pixels at the layout scale.
    int Pixels(const TValue &value) const;
    bool Boolean(const TValue &value) const;
    std::string String(const TValue &value) const;
    std::string Ident(const TValue &value) const;
    TColor Color(const TValue &value) const;
    std::vector<std::string> Strings(const TValue &value) const;
    std::vector<std::string> Set(const TValue &value) const;
    // The identifier's index among the names, e.g. Enum(value, {"alNone", "alTop"}).
    int Enum(const TValue &value, const std::vector<std::string> &names) const;
    TNotifyEvent NotifyHandler(const TValue &value) const;
    TCloseQueryEvent CloseQueryHandler(const TValue &value) const;
    // Runs the action once every component of the form exists (for references by name);
    // actions of a lower rank run first, those of one rank in the order given.
    void Fixup(std::function<void()> action, int rank = 0) {
        FFixups.push_back({rank, std::move(action)});
    }
    void RunFixups();

  private:
    TForm &FForm;                                               // the form being read
    std::map<std::string, THandler> FHandlers;                  // the form's handlers by name
    std::vector<std::pair<int, std::function<void()>>> FFixups; // rank and action
};

using TPropertySetter = void (*)(TComponent &component, const TValue &value, TReader &reader);

// A class that descriptions can create, with its properties in the order it streams them.
struct TClassInfo {
    std::string Name;
    TComponent *(*Create)(TComponent *owner) = nullptr; // owned by owner; nullptr: forms only
    std::vector<std::pair<std::string, TPropertySetter>> Properties;
    // Adds a property; its setter receives the component as the class it belongs to.
    void Add(const std::string &name, TPropertySetter setter) {
        Properties.emplace_back(name, setter);
    }
};

// Makes a class known to descriptions; registering a name again replaces the earlier one.
void RegisterClass(TClassInfo info);
// The registered class of that name, or nullptr.
const TClassInfo *FindClass(const std::string &name);

// Registers the toolkit's own classes; FindClass does it on first use.
void RegisterStandardClasses();

// Adds Left, Top, Width, Height, Align, Visible, Tag and Hint.
void AddControlProperties(TClassInfo &info);
// Adds Color and ParentColor.
void AddColorProperties(TClassInfo &info);
// Adds Font.Name, Font.Height, Font.Color, Font.Charset, Font.Style and ParentFont.
void AddFontProperties(TClassInfo &info);

// The member fields and handlers of a form class that its description may name.
class TFormMembers {
  public:
    // A field that receives the component of this name; the description must create it.
    template <class T> void Component(const std::string &name, T *&field) {
        FFields.push_back({name, [&field](TComponent *c) {
                               field = dynamic_cast<T *>(c);
                               return field != nullptr;
                           }});
    }
    // A handler that event properties may name: a method (Sender) of the form.
    template <class F>
    void Handler(const std::string &name, F *form, void (F::*method)(TObject *)) {
        FHandlers[name] =
            TNotifyEvent([form, method](TObject *sender) { (form->*method)(sender); });
    }
    // A handler (Sender, CanClose) of the form.
    template <class F>
    void Handler(const std::string &name, F *form, void (F::*method)(TObject *, bool &)) {
        FHandlers[name] = TCloseQueryEvent(
            [form, method](TObject *sender, bool &canClose) { (form->*method)(sender, canClose); });
    }

  private:
    friend void ReadForm(TForm &form, std::string_view text);
    struct TField {
        std::string Name;
        std::function<bool(TComponent *)> Bind; // false: the component has another class
    };
    std::vector<TField> FFields;                        // in the order declared
    std::map<std::string, TReader::THandler> FHandlers; // by name
};

// Builds the form's components from its description; throws EToolkitError on any fault.
void ReadForm(TForm &form, std::string_view text);
