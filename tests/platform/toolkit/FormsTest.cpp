// Forms and controls without a display: descriptions read into forms, form
// events, alignment, memo, combo box and status bar logic.
// GoogleTest first: FLTK's headers bring X11's macros, such as None.
#include <gtest/gtest.h>

#include "TestForms.h"

#include "platform/toolkit/FormReader.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>

#include <cstdlib>

namespace {

// Position and size as a control reports them. For a child, Left and Top count from its parent:
// the meter on Panel1 stays at (9, 6) wherever the panel lies in the window.
struct TBounds {
    int Left, Top, Width, Height;
    // The defaulted comparison covers all four numbers, so one EXPECT_EQ checks a whole rectangle.
    bool operator==(const TBounds &) const = default;
};

TBounds BoundsOf(const TControl &c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

// Application outlives each test, so forms created through it must go in TearDown. Otherwise the
// next test would start with a main form already in place. TearDown also runs after a failed
// ASSERT, but only once the test's local variables are gone.
class Forms : public ::testing::Test {
  protected:
    void TearDown() override { Application.DestroyForms(); }
};

// Creates main before settings because the order counts: the first form created becomes the main
// form. Neither form is shown, so the checks see only what the descriptions and the alignment set.
TEST_F(Forms, DescriptionsBuildEveryComponentWithItsProperties) {
    TTestMainForm *main = nullptr;
    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(main);
    Application.CreateForm(settings);
    // An ASSERT, because everything below dereferences main.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Application.MainForm(), main);
    EXPECT_EQ(main->Events, std::vector<std::string>{"create"});

    EXPECT_EQ(main->Name(), "TestMainForm");
    EXPECT_EQ(main->Caption(), " Test Main");
    EXPECT_EQ(main->Color(), clBlack);
    EXPECT_EQ(main->Position(), poScreenCenter);
    EXPECT_EQ(main->Constraints().MaxWidth, 308);
    EXPECT_EQ(main->ClientWidth(), 300);
    EXPECT_EQ(main->Width(), 300) << "no frame without a display";
    // Still the stated position despite poScreenCenter, since the form has not been shown.
    EXPECT_EQ(BoundsOf(*main), (TBounds{40, 30, 300, 200}));
    EXPECT_EQ(main->Icon().Pixel(1, 0), clNone);
    EXPECT_FALSE(main->Showing()) << "a created form stays hidden until shown";

    // The memo fills what the bottom panel and the status bar leave, whatever the text's order.
    EXPECT_EQ(BoundsOf(*main->Memo1), (TBounds{0, 0, 300, 150}));
    // The 200 rows are handed out from the bottom: the status bar takes 20 and starts at 180, the
    // panel takes 30 and starts at 150, and the memo keeps the 150 above.
    EXPECT_EQ(BoundsOf(*main->Panel1), (TBounds{0, 150, 300, 30}));
    EXPECT_EQ(BoundsOf(*main->StatusBar), (TBounds{0, 180, 300, 20}));
    EXPECT_EQ(main->Memo1->Font().Name, "Courier New");
    EXPECT_EQ(main->Memo1->Font().Color, clLime);
    EXPECT_EQ(main->Memo1->Font().Style, 0) << "not written: the font it started with";
    EXPECT_EQ(main->Memo1->ScrollBars(), ssVertical);
    EXPECT_EQ(main->Memo1->Text(), "");
    EXPECT_EQ(main->StatusBar->Panels.Count(), 1);
    EXPECT_EQ(main->StatusBar->Panels[0].Width(), 100);
    EXPECT_EQ(main->StatusBar->Panels[0].Bevel(), pbLowered);

    // Children of the panel, with the panel's black and the form's font where not their own.
    EXPECT_EQ(main->LedDisplay->Parent(), main->Panel1);
    EXPECT_EQ(main->LedDisplay->Color(), clBlack);
    EXPECT_EQ(main->cbAgc->Color(), clBlack);
    EXPECT_EQ(main->cbAgc->Font().Color, clGreen);
    EXPECT_EQ(main->cbAgc->Font().Name, "MS Sans Serif") << "the rest of the parent's font";
    EXPECT_EQ(main->SpeedButton2->Font().Color, clWindowText);
    EXPECT_EQ(BoundsOf(*main->ImgScale), (TBounds{10, 18, 4, 2})) << "AutoSize takes the picture's";
    EXPECT_EQ(main->ImgScale->Picture().Pixel(0, 0), RGB(0, 174, 0));
    EXPECT_EQ(main->SpeedButton1->Glyph().Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(main->SpeedButton1->Glyph().Pixel(0, 2), RGB(192, 192, 192));

    const TLedDisplay &led = *main->LedDisplay;
    EXPECT_EQ(BoundsOf(led), (TBounds{9, 6, 150, 8}));
    EXPECT_EQ(led.Orientation(), loHorizontal);
    EXPECT_FALSE(led.Ctl3D());
    EXPECT_EQ(led.Spacing(), 0);
    EXPECT_EQ(led.Max(), 32767);
    // Packs three counts into one number so that one check covers them: 40 * 10000 + 6 * 100 + 4 =
    // 400604, that is blocks of 40, 6 and 4 LEDs.
    EXPECT_EQ(led.BlockACount() * 10000 + led.BlockBCount() * 100 + led.BlockCCount(), 400604);
    EXPECT_EQ(led.ActiveColor2(), clYellow);
    EXPECT_EQ(led.DeadColor3(), clBtnShadow);

    main->SpeedButton1->Click();
    EXPECT_EQ(main->Events.back(), "clear") << "OnClick bound by name";

    EXPECT_EQ(settings->BorderStyle(), bsDialog);
    EXPECT_EQ(settings->BorderIcons(), biSystemMenu);
    EXPECT_EQ(main->BorderIcons(), AllBorderIcons);
    EXPECT_EQ(settings->FormStyle(), fsStayOnTop);
    EXPECT_EQ(BoundsOf(*settings), (TBounds{500, 100, 160, 90}));
    EXPECT_EQ(settings->PageControl->ActivePage(), settings->TabSheet2);
    EXPECT_EQ(settings->TabSheet2->Caption(), "Page");
    EXPECT_EQ(settings->Label2->Caption(), "Choose :");
    settings->Label2->SetCaption("one\r\ntwo\rthree @");
    // CR LF becomes one line break and so does a lone CR. The @ is doubled because FLTK reads a
    // single one in a label as the start of a symbol.
    EXPECT_STREQ(settings->Label2->Widget()->label(), "one\ntwo\nthree @@") << "line breaks";
    EXPECT_EQ(settings->CbWaveInDevice->Parent(), settings->TabSheet2);
    EXPECT_EQ(settings->CbWaveInDevice->ItemHeight(), 15);
    EXPECT_EQ(settings->CbWaveInDevice->Font().Charset, "RUSSIAN_CHARSET");
}

// On a desktop at twice the resolution the descriptions' pixels are twice as many screen
// pixels: positions, sizes, size limits, font heights and panel widths double, the picture
// shown at twice its size; counts and the meter's own values stay as written.
TEST_F(Forms, AtTheLayoutScaleEveryPositionSizeAndFontHeightIsScaled) {
    struct TScaleBack {
        ~TScaleBack() { SetLayoutScale(1); }
    } scaleBack;
    SetLayoutScale(2);
    TTestMainForm *main = nullptr;
    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(main);
    Application.CreateForm(settings);
    EXPECT_EQ(BoundsOf(*main), (TBounds{80, 60, 600, 400}));
    EXPECT_EQ(main->Constraints().MaxWidth, 616);
    EXPECT_EQ(main->Font().Height, -22);
    EXPECT_EQ(BoundsOf(*main->Memo1), (TBounds{0, 0, 600, 300}));
    EXPECT_EQ(main->Memo1->Font().Height, -26);
    EXPECT_EQ(BoundsOf(*main->Panel1), (TBounds{0, 300, 600, 60}));
    EXPECT_EQ(BoundsOf(*main->StatusBar), (TBounds{0, 360, 600, 40}));
    EXPECT_EQ(main->StatusBar->Panels[0].Width(), 200);
    EXPECT_EQ(BoundsOf(*main->LedDisplay), (TBounds{18, 12, 300, 16}));
    EXPECT_EQ(main->LedDisplay->CanvasWidth(), 150);
    EXPECT_EQ(main->LedDisplay->CanvasHeight(), 8);
    EXPECT_EQ(main->LedDisplay->Max(), 32767);
    EXPECT_EQ(main->LedDisplay->BlockACount(), 40);
    EXPECT_EQ(BoundsOf(*main->ImgScale), (TBounds{20, 36, 8, 4})) << "a 4 x 2 picture at 2x";
    EXPECT_EQ(BoundsOf(*main->cbAgc), (TBounds{330, 10, 90, 34}));
    EXPECT_EQ(main->cbAgc->Font().Height, -22) << "the form's font, scaled once";
    EXPECT_EQ(main->cbAgc->TabOrder(), 1);
    EXPECT_EQ(BoundsOf(*settings), (TBounds{1000, 200, 320, 180}));
    EXPECT_EQ(BoundsOf(*settings->TabSheet2), (TBounds{4, 40, 312, 136}));
    EXPECT_EQ(BoundsOf(*settings->CbWaveInDevice), (TBounds{16, 36, 260, 42}));
    EXPECT_EQ(settings->CbWaveInDevice->ItemHeight(), 30);
}

// A form whose description the test supplies; it has one handler and may declare Memo1.
class TLooseForm : public TForm {
  public:
    // The class name given to TForm must match the one in the description's first line; the
    // TOtherForm case below relies on that check. The constructor does not replace reading: the
    // tests call ReadForm themselves afterwards.
    explicit TLooseForm(const char *text, bool withMemo = false)
        : TForm("TLooseForm", text), wantMemo(withMemo) {}
    // Declared as a member only when withMemo is true; otherwise it stays null even if the
    // description has a Memo1.
    TMemo *Memo1 = nullptr;
    // Takes the sender alone, so it fits a plain notification but not OnCloseQuery, which also
    // passes CanClose. One case below depends on that mismatch.
    void Known(TObject *) {}

  protected:
    // Descriptions refer to handlers and fields by the strings registered here. A registered
    // component becomes a requirement: reading fails if the description lacks it or gives it
    // another class.
    void DeclareMembers(TFormMembers &members) override {
        members.Handler("Known", this, &TLooseForm::Known);
        if (wantMemo)
            members.Component("Memo1", Memo1);
    }

  private:
    // Initialised after the TForm base, so DeclareMembers may read it only once the form is fully
    // constructed.
    bool wantMemo;
};

// Each description carries one fault, and the error must contain both the expected fragment and
// the name of the form's description.
TEST_F(Forms, BadDescriptionsFailWithAnErrorNamingTheFault) {
    struct TCase {
        const char *Text;
        bool WantMemo;
        const char *Message; // a part of the error's text
    };
    const TCase cases[] = {
        {"object F: TLooseForm\n  object M: TMemoX\n  end\nend", false,
         "line 2: unknown class \"TMemoX\" of M"},
        {"object F: TLooseForm\n  Colour = clRed\nend", false,
         "line 2: unknown property \"Colour\" of F (TForm)"},
        {"object F: TLooseForm\n  object M: TMemo\n    Lines = 3\n  end\nend", false,
         "line 3: unknown property \"Lines\" of M (TMemo)"},
        {"object F: TLooseForm\n  OnShow = FormShoww\nend", false,
         "no handler named \"FormShoww\""},
        {"object F: TLooseForm\n  OnCloseQuery = Known\nend", false,
         "\"Known\" does not take (Sender, CanClose)"},
        {"object F: TLooseForm\n  ClientWidth = 'wide'\nend", false,
         "property ClientWidth of F (TForm): expected a number, found a string"},
        {"object F: TLooseForm\n  ClientWidth = 4294967296\nend", false, "out of the 32-bit range"},
        {"object F: TLooseForm\n  Position = poCentre\nend", false,
         "\"poCentre\" is not one of poDesigned, poScreenCenter"},
        {"object F: TLooseForm\n  Color = clPink\nend", false, "unknown colour \"clPink\""},
        {"object F: TLooseForm\n  Caption = 'open\nend", false, "line 2: a string is not closed"},
        {"object F: TLooseForm\n  Caption = 'x'\n", false, "found the end of the text"},
        {"object F: TOtherForm\nend", false, "the description is of TOtherForm, not of TLooseForm"},
        {"object F: TLooseForm\nend", true, "the description creates no component Memo1"},
        {"object F: TLooseForm\n  object Memo1: TPanel\n  end\nend", true,
         "the component Memo1 has another class than its field"},
        {"object F: TLooseForm\n  object A: TPanel\n  end\n  object A: TLabel\n  end\nend", false,
         "line 4: a second component named A"},
        {"object F: TLooseForm\n  object P: TPageControl\n    ActivePage = Nowhere\n  end\nend",
         false, "Nowhere is no tab sheet of it"},
        {"object F: TLooseForm\n  object I: TImage\n    Picture.Data = ('1 1 1 1' 'k c #000000' "
         "'x')\n  end\nend",
         false, "picture data: row 0 uses the undefined colour 'x'"},
        {"object F: TLooseForm\n  object I: TImage\n    Picture.Data = ('2 2 1 1' 'k c #000000' "
         "'kk')\n  end\nend",
         false, "picture data: expected 4 lines, found 3"},
    };
    for (const TCase &c : cases) {
        try {
            // A local form, built without Application, so each round starts with a fresh one and
            // nothing is left for TearDown.
            TLooseForm form(c.Text, c.WantMemo);
            ReadForm(form, c.Text);
            ADD_FAILURE() << "no error for:\n" << c.Text;
        } catch (const EToolkitError &error) {
            // Searches for a fragment, so the wording around it may change without breaking the
            // case. An exception of another type is not caught here and ends the whole test as a
            // failure.
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos)
                << "error: " << error.what() << "\nwanted: " << c.Message;
            EXPECT_NE(std::string(error.what()).find("TLooseForm description"), std::string::npos)
                << error.what();
        }
    }
}

// The same faults through the application: the reference is cleared and no form is kept.
class TBrokenForm : public TForm {
  public:
    // The class name matches, so reading gets past the first line and fails at the unknown
    // property on the second.
    TBrokenForm() : TForm("TBrokenForm", "object F: TBrokenForm\n  Bogus = 1\nend") {}

  protected:
    void DeclareMembers(TFormMembers &) override {}
};

TEST_F(Forms, AFormThatFailsToLoadIsNotKept) {
    TBrokenForm *broken = nullptr;
    EXPECT_THROW(Application.CreateForm(broken), EToolkitError);
    EXPECT_EQ(broken, nullptr);
    // Though it was the first form created, a form that fails to load does not take the place of
    // the main form.
    EXPECT_EQ(Application.MainForm(), nullptr);
}

// Settings goes through show, hide and close first, then main, because closing main marks the
// application as terminated. The handlers log into Events, which gives the order.
TEST_F(Forms, ShowCloseAndDestroyRunTheirEventsInOrder) {
    TTestMainForm *main = nullptr;
    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(main);
    Application.CreateForm(settings);

    EXPECT_FALSE(main->Visible());
    main->Show();
    main->Show(); // already shown: brought to the front, no second OnShow
    EXPECT_TRUE(main->Showing());
    EXPECT_TRUE(main->Visible());
    settings->Show();
    settings->sbOk->Click();
    EXPECT_FALSE(settings->Visible());
    settings->SetVisible(true); // as Show, with its OnShow
    EXPECT_TRUE(settings->Visible());
    settings->Close(); // the close box of a form that is not the main one only hides it
    EXPECT_FALSE(settings->Showing());
    EXPECT_FALSE(settings->Visible());
    settings->SetVisible(true);
    settings->SetVisible(false);
    EXPECT_FALSE(settings->Visible());
    // The shows come from Show and the two SetVisible(true) calls, the ok from the click on sbOk.
    // Hiding adds no entry, whether through Close or SetVisible(false).
    EXPECT_EQ(settings->Events, (std::vector<std::string>{"show", "ok", "show", "show"}));
    EXPECT_FALSE(Application.Terminated());

    // With AllowClose false the close is refused: the form stays on view and the application is
    // not terminated.
    main->AllowClose = false;
    main->Close();
    EXPECT_TRUE(main->Showing());
    EXPECT_FALSE(Application.Terminated());
    main->AllowClose = true;
    main->Close();
    // Closing the main form hides it but does not destroy it, so main may still be used until
    // DestroyForms.
    EXPECT_FALSE(main->Showing());
    EXPECT_TRUE(Application.Terminated());

    std::vector<std::string> *events = &main->Events;
    std::vector<std::string> seen;
    // Writing to the form's own Events shows that its members are still alive while OnDestroy
    // runs. The result goes into seen, which belongs to the test, because Events dies with the
    // form.
    main->OnDestroy = [&seen, events](TObject *) {
        *events = {};
        seen.push_back("destroy");
    };
    // Called here rather than left to TearDown, which runs after seen has gone out of scope while
    // the handler still refers to it.
    Application.DestroyForms();
    EXPECT_EQ(seen, std::vector<std::string>{"destroy"});
    EXPECT_EQ(Application.MainForm(), nullptr);
}

// A label that reports its destruction.
class TCountedLabel : public TLabel {
  public:
    // Keeps a reference to the caller's counter, so the counter must outlive the label.
    TCountedLabel(TComponent *owner, int &destroyed) : TLabel(owner), FDestroyed(destroyed) {}
    ~TCountedLabel() override { ++FDestroyed; }

  private:
    int &FDestroyed;
};

// Owner and parent are separate: the owner destroys a component, while the parent holds it among
// its controls. The three labels cover owned by the form, deleted by hand, and owned by the panel.
TEST_F(Forms, ControlsCreatedInCodeAreDestroyedByTheirOwner) {
    TTestMainForm *main = nullptr;
    Application.CreateForm(main);
    int destroyed = 0;
    int before = main->ComponentCount();
    auto *kept = new TCountedLabel(main, destroyed);
    kept->SetName("Extra");
    kept->SetParent(main->Panel1);
    auto *early = new TCountedLabel(main, destroyed);
    early->SetParent(main->Panel1);
    new TCountedLabel(main->Panel1, destroyed); // owned by a control, not by the form
    EXPECT_EQ(main->FindComponent("Extra"), kept);
    // Two more, not three: the label owned by Panel1 is not counted among the form's components.
    EXPECT_EQ(main->ComponentCount(), before + 2);

    delete early; // by hand: it leaves its owner and its parent
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(main->ComponentCount(), before + 1);
    // Counts kept, but neither early, which has left, nor the panel's own label, which was never
    // given a parent.
    EXPECT_EQ(main->Panel1->Controls().size(), 6u);

    // Must happen while destroyed is in scope, because the remaining labels add to it in their
    // destructors. With early already counted, kept and the panel's label bring it to 3.
    Application.DestroyForms();
    EXPECT_EQ(destroyed, 3) << "the rest go with their owners, once each";
}

TEST_F(Forms, ChangingTheHeightResizesOnlyTheClientAlignedControl) {
    TTestMainForm *main = nullptr;
    Application.CreateForm(main);
    // Of the 60 extra rows the memo takes all: 150 becomes 210. The panel and the status bar move
    // down by 60 at the same height, and the meter keeps its place relative to the panel.
    main->SetHeight(260);
    EXPECT_EQ(BoundsOf(*main->Memo1), (TBounds{0, 0, 300, 210}));
    EXPECT_EQ(BoundsOf(*main->Panel1), (TBounds{0, 210, 300, 30}));
    EXPECT_EQ(BoundsOf(*main->StatusBar), (TBounds{0, 240, 300, 20}));
    EXPECT_EQ(BoundsOf(*main->LedDisplay), (TBounds{9, 6, 150, 8}));
}

// Tab moves the focus along the stated tab order, not along the order of the text; each
// control takes its place however the places before it were stated.
TEST_F(Forms, TabOrderAsStatedWhateverTheOrderOfTheText) {
    struct TCase {
        const char *Text;
        const char *Order; // the controls' names in tab order
    };
    // In the last case neither L nor A states a place, so they keep the order of the text; B then
    // goes to the front, giving BLA. The label takes a place like any other control.
    const TCase cases[] = {
        {"object F: TLooseForm\n"
         "  object B: TCheckBox\n    TabOrder = 1\n  end\n"
         "  object C: TCheckBox\n    TabOrder = 2\n  end\n"
         "  object A: TCheckBox\n    TabOrder = 0\n  end\nend",
         "ABC"},
        {"object F: TLooseForm\n"
         "  object A: TCheckBox\n    TabOrder = 2\n  end\n"
         "  object B: TCheckBox\n    TabOrder = 1\n  end\n"
         "  object C: TCheckBox\n    TabOrder = 0\n  end\nend",
         "CBA"},
        {"object F: TLooseForm\n"
         "  object L: TLabel\n  end\n"
         "  object A: TCheckBox\n  end\n"
         "  object B: TCheckBox\n    TabOrder = 0\n  end\nend",
         "BLA"},
    };
    for (const TCase &c : cases) {
        TLooseForm form(c.Text);
        ReadForm(form, c.Text);
        const std::string names = c.Order;
        // The cast holds because every name looked up here belongs to a check box or a label, both
        // of them controls.
        auto control = [&form](char name) {
            return static_cast<TControl *>(form.FindComponent(std::string(1, name)));
        };
        // A place claimed twice leaves a question mark elsewhere, so the comparison fails. A place
        // out of range, including -1, makes at() throw.
        std::string order(names.size(), '?');
        for (char name : names)
            order.at(control(name)->TabOrder()) = name;
        EXPECT_EQ(order, c.Order) << c.Text;
        // FLTK moves the focus along the window's children in their order.
        std::string widgets;
        Fl_Group *window = form.Widget()->as_group();
        // Collects the names in the order of FLTK's children; a child that belongs to none of the
        // named controls adds nothing.
        for (int i = 0; i < window->children(); ++i)
            for (char name : names)
                if (control(name)->Widget() == window->child(i))
                    widgets += name;
        EXPECT_EQ(widgets, c.Order) << c.Text;
    }
    // Set in code: to the front, and beyond the last place to the last.
    TLooseForm form(cases[0].Text);
    ReadForm(form, cases[0].Text);
    auto *c = static_cast<TControl *>(form.FindComponent("C"));
    // From A, B, C this gives C, A, B, so A moves to place 1 and C's widget becomes the window's
    // first child.
    c->SetTabOrder(0);
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(static_cast<TControl *>(form.FindComponent("A"))->TabOrder(), 1);
    EXPECT_EQ(form.Widget()->as_group()->child(0), c->Widget());
    c->SetTabOrder(9);
    EXPECT_EQ(c->TabOrder(), 2);
    EXPECT_EQ(TCheckBox(nullptr).TabOrder(), -1) << "no parent, no place";
}

// Lines.Add starts a new line only when the memo has text that does not already end in a line
// break, whereas Append joins straight on to the last character.
TEST(Memo, TextAppendAndLinesAdd) {
    struct TCase {
        const char *Before;
        const char *Line;
        const char *After;
    };
    const TCase cases[] = {{"", ">", ">"},
                           {">12 : 05.03.2024 09:07:02", ">", ">12 : 05.03.2024 09:07:02\n>"},
                           {"a\n", ">", "a\n>"}};
    // Has no owner, so it lives and dies as a local variable. All cases share it, as SetText
    // replaces the text of the one before.
    TMemo memo(nullptr);
    for (const TCase &c : cases) {
        memo.SetText(c.Before);
        memo.Lines.Add(c.Line);
        EXPECT_EQ(memo.Text(), c.After) << "before: \"" << c.Before << "\"";
    }
    memo.SetText(">");
    memo.SetText(memo.Text() + "5");
    memo.Append("6");
    EXPECT_EQ(memo.Text(), ">56");
    EXPECT_EQ(memo.TextLength(), 3);
    memo.Clear();
    EXPECT_EQ(memo.Text(), "");
}

TEST(ComboBox, ChangeIsRaisedByTheUserAndNotByCode) {
    TComboBox combo(nullptr);
    std::vector<int> changes;
    // Records the index as the handler sees it, so the lists below also show that ItemIndex is
    // already up to date when OnChange runs.
    combo.OnChange = [&](TObject *) { changes.push_back(combo.ItemIndex()); };
    // FLTK gives / and & a special meaning in menu text: a submenu and a shortcut. The entry must
    // still come out as one line with its characters unchanged.
    combo.Items.Add("0 : Line/In & more_");
    combo.Items.Add("1 : Unsupported Device");
    EXPECT_EQ(combo.ItemIndex(), -1);

    combo.SetItemIndex(1);
    EXPECT_EQ(combo.Text(), "1 : Unsupported Device");
    // An index past the last entry selects nothing and empties the text, leaving no trace of the
    // earlier choice.
    combo.SetItemIndex(5);
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Text(), "");
    combo.SetItemIndex(0);
    EXPECT_TRUE(changes.empty()) << "ItemIndex set by code raised OnChange";

    // A choice in the drop-down list, the way FLTK delivers a click on an entry; twice the same.
    auto *choice = static_cast<Fl_Input_Choice *>(combo.Widget());
    Fl_Menu_Button *menu = choice->menubutton();
    // Relies on the menu's items lining up with the entries, so item 1 is the second entry.
    menu->picked(&menu->menu()[1]);
    EXPECT_EQ(combo.Text(), "1 : Unsupported Device");
    // Choosing the entry already selected raises OnChange again, hence the two 1s before the 0.
    menu->picked(&menu->menu()[1]);
    menu->picked(&menu->menu()[0]);
    EXPECT_EQ(combo.Text(), "0 : Line/In & more_") << "the entry is shown as added";
    EXPECT_EQ(changes, (std::vector<int>{1, 1, 0}));

    // An edit of the text field selects the entry it matches, or none.
    changes.clear();
    // Setting the value raises no callback in FLTK, so the test marks the field as changed and
    // runs the callback itself, as typing would.
    choice->input()->value("1 : Unsupported Device");
    choice->input()->set_changed();
    choice->input()->do_callback();
    // Only the beginning of an entry, which is not a match: the index becomes -1.
    choice->input()->value("1 : Unsupp");
    choice->input()->set_changed();
    choice->input()->do_callback();
    EXPECT_EQ(changes, (std::vector<int>{1, -1}));
}

} // namespace

// DISPLAY has to be removed before Initialize, and Initialize has to run before the tests, which
// all share the one Application.
int main(int argc, char **argv) {
    unsetenv("DISPLAY"); // these tests show that form logic runs without one
    Application.Initialize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
