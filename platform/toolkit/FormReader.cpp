// Reading form descriptions. The text, in the style of the class library's form
// files:
//   object TestForm: TTestForm          properties: Name = 12 | 'text'#13#10'more'
//     Caption = ' Test'                   | clLime | [biSystemMenu] | ('a' 'b')
//     object Memo1: TMemo ... end         | < item Width = 190 end >
//   end
#include "platform/toolkit/FormReader.h"

#include "platform/toolkit/Scaling.h"

#include "platform/toolkit/Forms.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

namespace {

// Builds a form from its text in two passes: TParser first turns the whole text into a tree of
// TObjectNode, then ReadForm applies that tree to the form, so a syntax error surfaces before any
// component exists. CreateChildren and Assign walk the tree, looking up classes and setters in
// this registry, which RegisterClass fills and FindClass reads. Setters take typed values from a
// TReader and may queue fix-ups, which run once all components are created; the form's member
// fields are bound last. The parser outlives the parsing because its Fail puts the line number
// into later errors too.
std::map<std::string, TClassInfo> &Classes() {
    static std::map<std::string, TClassInfo> classes;
    return classes;
}

// One "object ... end" block. Properties and nested objects are kept apart, so how they were
// interleaved in the text is lost: all properties are assigned before the first child is created.
struct TObjectNode {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<TPropertyAssignment> Properties;
    std::vector<TObjectNode> Children;
};

struct TToken {
    enum TKind { tkEnd, tkIdent, tkInteger, tkString, tkSymbol } Kind = tkEnd;
    std::string Text;
    std::int64_t Integer = 0;
    int Line = 1;
};

// A recursive descent parser with one token of lookahead. FToken is the next token not yet
// consumed: each Parse method starts with its first token there and leaves the token after its
// last. FText is only a view, so the text must outlive the parser.
class TParser {
  public:
    TParser(std::string_view text, const std::string &where) : FText(text), FWhere(where) {
        Next();
    }

    TObjectNode ParseObject() {
        ExpectIdent("object");
        TObjectNode node;
        node.Line = FToken.Line;
        node.Name = TakeIdent("a component name");
        ExpectSymbol(':');
        node.ClassName = TakeIdent("a class name");
        for (;;) {
            // "end" and "object" are tested before a property is tried, so neither can be a
            // property name. If the text runs out here, ParseAssignment fails on the missing name,
            // which also ends the loop.
            if (IsIdent("end")) {
                Next();
                return node;
            }
            if (IsIdent("object")) {
                node.Children.push_back(ParseObject());
                continue;
            }
            node.Properties.push_back(ParseAssignment());
        }
    }

    void ExpectEnd() {
        if (FToken.Kind != TToken::tkEnd)
            Fail(FToken.Line, "text after the last \"end\"");
    }

    [[noreturn]] void Fail(int line, const std::string &what) const {
        throw EToolkitError(FWhere + ", line " + std::to_string(line) + ": " + what);
    }

  private:
    TPropertyAssignment ParseAssignment() {
        TPropertyAssignment assignment;
        assignment.Line = FToken.Line;
        assignment.Name = TakeIdent("a property name, \"object\" or \"end\"");
        ExpectSymbol('=');
        assignment.Value = ParseValue();
        return assignment;
    }

    // Decides the kind from the first token alone and gives identifiers no meaning yet: True,
    // clLime and a handler's name all become vkIdent, for the setter to interpret. Collections
    // recurse through ParseAssignment, so an item's property can hold any kind of value.
    TValue ParseValue() {
        TValue value;
        switch (FToken.Kind) {
        case TToken::tkInteger:
            value.Kind = TValue::vkInteger;
            value.Integer = FToken.Integer;
            Next();
            return value;
        case TToken::tkString:
            value.Kind = TValue::vkString;
            // Copied before Next, which overwrites FToken.
            value.Text = FToken.Text;
            Next();
            return value;
        case TToken::tkIdent:
            value.Kind = TValue::vkIdent;
            value.Text = FToken.Text;
            Next();
            return value;
        case TToken::tkSymbol:
            break;
        case TToken::tkEnd:
            Fail(FToken.Line, "the text ends where a value should be");
        }
        if (IsSymbol('[')) {
            value.Kind = TValue::vkSet;
            Next();
            while (!IsSymbol(']')) {
                value.Items.push_back(TakeIdent("a set member"));
                // A comma is required between members but may also follow the last: [a, b] and [a,
                // b,] both give two items, [a b] fails, and [] gives an empty set.
                if (!IsSymbol(']'))
                    ExpectSymbol(',');
            }
            Next();
        } else if (IsSymbol('(')) {
            value.Kind = TValue::vkList;
            Next();
            while (!IsSymbol(')')) {
                // Strings side by side stay separate items, as ReadString joins across space only
                // at a '+': ('a' 'b') gives two items, ('a' + 'b') gives one.
                if (FToken.Kind != TToken::tkString)
                    Fail(FToken.Line, "a list holds only quoted strings");
                value.Items.push_back(FToken.Text);
                Next();
            }
            Next();
        } else if (IsSymbol('<')) {
            value.Kind = TValue::vkCollection;
            Next();
            while (!IsSymbol('>')) {
                ExpectIdent("item");
                std::vector<TPropertyAssignment> item;
                // Each item runs to its own "end": < item Width = 190 end > gives one item with
                // one assignment, and <> gives none.
                while (!IsIdent("end"))
                    item.push_back(ParseAssignment());
                Next();
                value.Collection.push_back(std::move(item));
            }
            Next();
        } else {
            Fail(FToken.Line, "unexpected \"" + FToken.Text + "\" where a value should be");
        }
        return value;
    }

    // The kind is compared as well as the text, so the quoted string 'end' never closes an object.
    // Case matters: "End" is not "end".
    bool IsIdent(const char *word) const {
        return FToken.Kind == TToken::tkIdent && FToken.Text == word;
    }
    bool IsSymbol(char c) const {
        return FToken.Kind == TToken::tkSymbol && FToken.Text.size() == 1 && FToken.Text[0] == c;
    }
    void ExpectIdent(const char *word) {
        if (!IsIdent(word))
            Fail(FToken.Line, std::string("expected \"") + word + "\", found " + Describe());
        Next();
    }
    void ExpectSymbol(char c) {
        if (!IsSymbol(c))
            Fail(FToken.Line, std::string("expected \"") + c + "\", found " + Describe());
        Next();
    }
    std::string TakeIdent(const char *what) {
        if (FToken.Kind != TToken::tkIdent)
            Fail(FToken.Line, std::string("expected ") + what + ", found " + Describe());
        std::string ident = FToken.Text;
        Next();
        return ident;
    }
    std::string Describe() const {
        switch (FToken.Kind) {
        case TToken::tkEnd:
            return "the end of the text";
        case TToken::tkString:
            return "a string";
        case TToken::tkInteger:
            return "a number";
        default:
            return "\"" + FToken.Text + "\"";
        }
    }

    void SkipSpace() {
        while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) {
            if (FText[FPos] == '\n')
                ++FLine;
            ++FPos;
        }
    }

    // Reads a string: quoted parts with '' for a quote and #nn character codes, side by
    // side, and parts joined by '+' across lines.
    std::string ReadString() {
        std::string result;
        for (;;) {
            if (FPos < FText.size() && FText[FPos] == '\'') {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == '\n')
                        Fail(FLine, "a string is not closed on its line");
                    if (FText[FPos] == '\'') {
                        // A doubled quote stands for one quote and the string goes on; a single
                        // one closes the part. So '''' reads as open, quote, close and yields one
                        // quote character.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            result += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    result += FText[FPos++];
                }
            } else if (FPos < FText.size() && FText[FPos] == '#') {
                ++FPos;
                int code = 0, digits = 0;
                // Stopping at four digits keeps the code at 9999 or less, so the int cannot
                // overflow before the range check.
                while (FPos < FText.size() &&
                       std::isdigit(static_cast<unsigned char>(FText[FPos])) && digits < 4) {
                    code = code * 10 + (FText[FPos++] - '0');
                    ++digits;
                }
                if (digits == 0 || code > 255)
                    Fail(FLine, "a character code # needs a number from 0 to 255");
                // The code is added as a single byte, without any conversion of encoding.
                result += char(code);
            } else {
                // Looks past spaces and line breaks for a '+'. Without one, position and line go
                // back together; restoring the position alone would make Next count the same line
                // breaks twice and shift later error lines.
                std::size_t save = FPos;
                int saveLine = FLine;
                SkipSpace();
                if (FPos < FText.size() && FText[FPos] == '+') {
                    ++FPos;
                    SkipSpace();
                    if (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#'))
                        continue;
                    Fail(FLine, "a string is expected after \"+\"");
                }
                FPos = save;
                FLine = saveLine;
                return result;
            }
        }
    }

    // Replaces FToken with the next token. The line is noted before the token is read, so a string
    // joined over several lines reports the line it starts on. At the end of the text the fresh
    // token stays tkEnd, and further calls are harmless.
    void Next() {
        SkipSpace();
        FToken = TToken{};
        FToken.Line = FLine;
        if (FPos >= FText.size())
            return;
        char c = FText[FPos];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = FPos;
            // A dot belongs to the identifier, so Font.Color is one token and matches a property
            // registered under that full name.
            while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) ||
                                           FText[FPos] == '_' || FText[FPos] == '.'))
                ++FPos;
            FToken.Kind = TToken::tkIdent;
            FToken.Text = std::string(FText.substr(start, FPos - start));
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$') {
            ReadInteger();
        } else if (c == '\'' || c == '#') {
            FToken.Kind = TToken::tkString;
            FToken.Text = ReadString();
        } else if (std::string_view("=:[](),<>").find(c) != std::string_view::npos) {
            FToken.Kind = TToken::tkSymbol;
            FToken.Text = std::string(1, c);
            ++FPos;
        } else {
            Fail(FLine, std::string("unexpected character \"") + c + "\"");
        }
    }

    // Reads an optional '-', an optional '$' for base 16, then digits: $FF goes 15, then 15 * 16 +
    // 15 = 255, and -$10 gives -16.
    void ReadInteger() {
        bool negative = FText[FPos] == '-';
        if (negative)
            ++FPos;
        int base = 10;
        if (FPos < FText.size() && FText[FPos] == '$') {
            base = 16;
            ++FPos;
        }
        std::int64_t value = 0;
        int digits = 0;
        while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) {
            char d = FText[FPos];
            int digit = std::isdigit(static_cast<unsigned char>(d))
                            ? d - '0'
                            : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
            // isxdigit also accepts letters, so in base 10 the first of a to f ends the number and
            // is left for the next token.
            if (digit >= base)
                break;
            value = value * base + digit;
            // Checked after every digit, so the value is at most 2^40 before the next
            // multiplication and 64 bits cannot overflow. The limit still admits $FFFFFFFF, which
            // Color accepts; Integer applies the narrower 32-bit range.
            if (value > (std::int64_t(1) << 40))
                Fail(FLine, "a number is too large");
            ++FPos;
            ++digits;
        }
        if (digits == 0)
            Fail(FLine, "a number has no digits");
        FToken.Kind = TToken::tkInteger;
        FToken.Integer = negative ? -value : value;
    }

    std::string_view FText;
    std::string FWhere;
    std::size_t FPos = 0;
    int FLine = 1;
    TToken FToken;
};

// The names are indexed by the enum's value, so they must stay in the order of TValue::TKind, and
// a new kind needs an entry in its place.
const std::string &KindName(TValue::TKind kind) {
    static const std::string names[] = {
        "a number",          "a string", "an identifier", "a set [...]", "a string list (...)",
        "a collection <...>"};
    return names[kind];
}

// The error carries no line or property name, since neither is known here; Assign catches it and
// adds both.
void Expect(const TValue &value, TValue::TKind kind) {
    if (value.Kind != kind)
        throw EToolkitError("expected " + KindName(kind) + ", found " + KindName(value.Kind));
}

void Assign(const TClassInfo &info, TComponent &component,
            const std::vector<TPropertyAssignment> &properties, TReader &reader,
            const TParser &parser) {
    for (const TPropertyAssignment &property : properties) {
        TPropertySetter setter = nullptr;
        // The search does not stop at the first match, so the entry added last wins: a class can
        // add a name again after a shared helper such as AddControlProperties and so override its
        // setter.
        for (const auto &[name, candidate] : info.Properties)
            if (name == property.Name)
                setter = candidate;
        std::string subject = component.Name() + " (" + info.Name + ")";
        if (setter == nullptr)
            parser.Fail(property.Line, "unknown property \"" + property.Name + "\" of " + subject);
        try {
            // Only EToolkitError gets the line and property added; any other exception from a
            // setter passes through unchanged.
            setter(component, property.Value, reader);
        } catch (const EToolkitError &error) {
            parser.Fail(property.Line,
                        "property " + property.Name + " of " + subject + ": " + error.what());
        }
    }
}

// Goes depth first: a component gets its properties before its own children or its later siblings
// exist. A setter that refers to another component by name therefore has to wait through
// TReader::Fixup.
void CreateChildren(TForm &form, TComponent &parent, const std::vector<TObjectNode> &children,
                    TReader &reader, const TParser &parser) {
    for (const TObjectNode &node : children) {
        const TClassInfo *info = FindClass(node.ClassName);
        if (info == nullptr || info->Create == nullptr)
            parser.Fail(node.Line, "unknown class \"" + node.ClassName + "\" of " + node.Name);
        // Names are unique across the whole form, not per parent, because the form owns every
        // component, and the form's own name counts too.
        if (form.FindComponent(node.Name) != nullptr || node.Name == form.Name())
            parser.Fail(node.Line, "a second component named " + node.Name);
        // Null when the parent cannot hold controls. That is an error only for a child that is a
        // TControl; other components may be nested under any parent.
        auto *holder = dynamic_cast<TWinControl *>(&parent);
        TComponent *component = info->Create(&form); // the form owns it from here
        component->SetName(node.Name);
        if (auto *control = dynamic_cast<TControl *>(component)) {
            if (holder == nullptr)
                parser.Fail(node.Line, parent.Name() + " cannot hold the control " + node.Name);
            // The parent is set before Assign, so setters run with the control already in its
            // place.
            control->SetParent(holder);
        }
        Assign(*info, *component, node.Properties, reader, parser);
        CreateChildren(form, *component, node.Children, reader, parser);
    }
}

} // namespace

// The parser accepts larger numbers than this: 3000000000 parses but is refused here, and
// $FFFFFFFF is 4294967295, not -1.
int TReader::Integer(const TValue &value) const {
    Expect(value, TValue::vkInteger);
    if (value.Integer < INT_MIN || value.Integer > INT_MAX)
        throw EToolkitError("the number " + std::to_string(value.Integer) +
                            " is out of the 32-bit range");
    return int(value.Integer);
}

int TReader::Pixels(const TValue &value) const { return ScalePixels(Integer(value)); }

// The index in the list is the truth value: False is 0, True is 1. Enum compares exactly, so
// "true" is refused.
bool TReader::Boolean(const TValue &value) const { return Enum(value, {"False", "True"}) == 1; }

std::string TReader::String(const TValue &value) const {
    Expect(value, TValue::vkString);
    return value.Text;
}

std::string TReader::Ident(const TValue &value) const {
    Expect(value, TValue::vkIdent);
    return value.Text;
}

TColor TReader::Color(const TValue &value) const {
    // Does not go through Integer, whose upper limit would refuse colours from $80000000 up.
    if (value.Kind == TValue::vkInteger) {
        if (value.Integer < 0 || value.Integer > 0xFFFFFFFF)
            throw EToolkitError("a colour is a number from $0 to $FFFFFFFF");
        return TColor(value.Integer);
    }
    TColor color = 0;
    if (!ColorFromIdent(Ident(value), color))
        throw EToolkitError("unknown colour \"" + value.Text + "\"");
    return color;
}

std::vector<std::string> TReader::Strings(const TValue &value) const {
    Expect(value, TValue::vkList);
    return value.Items;
}

std::vector<std::string> TReader::Set(const TValue &value) const {
    Expect(value, TValue::vkSet);
    return value.Items;
}

// The result is a position, so a caller that converts it to an enumeration must list the names in
// that enumeration's order.
int TReader::Enum(const TValue &value, const std::vector<std::string> &names) const {
    std::string ident = Ident(value);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == ident)
            return int(i);
    std::string allowed;
    for (const auto &name : names)
        allowed += (allowed.empty() ? "" : ", ") + name;
    throw EToolkitError("\"" + ident + "\" is not one of " + allowed);
}

TNotifyEvent TReader::NotifyHandler(const TValue &value) const {
    std::string name = Ident(value);
    auto found = FHandlers.find(name);
    if (found == FHandlers.end())
        throw EToolkitError("the form has no handler named \"" + name + "\"");
    // get_if gives null when the name is known but the handler has the other signature, which gets
    // an error of its own.
    if (auto *handler = std::get_if<TNotifyEvent>(&found->second))
        return *handler;
    throw EToolkitError("the handler \"" + name + "\" does not take (Sender)");
}

TCloseQueryEvent TReader::CloseQueryHandler(const TValue &value) const {
    std::string name = Ident(value);
    auto found = FHandlers.find(name);
    if (found == FHandlers.end())
        throw EToolkitError("the form has no handler named \"" + name + "\"");
    if (auto *handler = std::get_if<TCloseQueryEvent>(&found->second))
        return *handler;
    throw EToolkitError("the handler \"" + name + "\" does not take (Sender, CanClose)");
}

// The stable sort keeps the given order within a rank: ranks 1, 0, 1 run as the second, first,
// third action. An action must not call Fixup, as growing the vector would invalidate this loop.
// If an action throws, the remaining ones do not run.
void TReader::RunFixups() {
    std::stable_sort(FFixups.begin(), FFixups.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &fixup : FFixups)
        fixup.second();
    FFixups.clear();
}

void RegisterClass(TClassInfo info) {
    FindClass(""); // the standard classes first, so that they never replace this one
    std::string name = info.Name;
    Classes()[name] = std::move(info);
}

const TClassInfo *FindClass(const std::string &name) {
    static bool standardRegistered = false; // set first: the registration comes back here
    if (!standardRegistered) {
        standardRegistered = true;
        RegisterStandardClasses();
    }
    // The pointer stays valid while other classes are registered, since a std::map does not move
    // its elements. Registering the same name again changes the entry it points to.
    auto found = Classes().find(name);
    return found == Classes().end() ? nullptr : &found->second;
}

// On failure the form is left partly built and its caller has to discard it, as
// TApplication::Adopt does.
void ReadForm(TForm &form, std::string_view text) {
    TFormMembers members;
    form.DeclareMembers(members);
    TParser parser(text, form.ClassName() + " description");
    TObjectNode root = parser.ParseObject();
    parser.ExpectEnd();
    if (root.ClassName != form.ClassName())
        parser.Fail(root.Line,
                    "the description is of " + root.ClassName + ", not of " + form.ClassName());
    // Named before anything is assigned or created: Assign's messages use the name, and
    // CreateChildren compares each child's name with it.
    form.SetName(root.Name);
    TReader reader(form, std::move(members.FHandlers));
    // The form already exists under its own class, so only the property list registered for TForm
    // is used, and that class must be registered.
    Assign(*FindClass("TForm"), form, root.Properties, reader, parser);
    CreateChildren(form, form, root.Children, reader, parser);
    try {
        reader.RunFixups();
    } catch (const EToolkitError &error) {
        throw EToolkitError(form.ClassName() + " description: " + error.what());
    }
    // Fields are bound last, so setters and fix-ups must not rely on them. A missing component has
    // no line in the text, so these errors give the root object's.
    for (const auto &field : members.FFields) {
        TComponent *component = form.FindComponent(field.Name);
        if (component == nullptr)
            parser.Fail(root.Line, "the description creates no component " + field.Name);
        if (!field.Bind(component))
            parser.Fail(root.Line,
                        "the component " + field.Name + " has another class than its field");
    }
}
