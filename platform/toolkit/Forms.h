// Forms and the application object. A form is a top-level window built from its
// description, with a handle that any thread may post messages to; the
// application runs the message loop, in which posted messages are dispatched to
// each form's window procedure in the order posted.
#pragma once

#include "platform/toolkit/Controls.h"
#include "platform/toolkit/FormReader.h"
#include "platform/toolkit/Messages.h"
#include "platform/toolkit/Scaling.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

enum TPosition : std::uint8_t { poDesigned, poScreenCenter };
enum TFormBorderStyle : std::uint8_t { bsSizeable, bsDialog };
enum TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
constexpr int AllBorderIcons = biSystemMenu | biMinimize | biMaximize;

// Limits of a form's outer size while the user resizes it; 0 means no limit. They are outer
// sizes of the desktop the descriptions were made on, whose frame added DesignedFrameWidth x
// DesignedFrameHeight to the client area: the client area is limited to the constraint less
// that frame, so a window of fixed width keeps its designed client width whatever frame the
// window manager here draws (or none).
struct TSizeConstraints {
    int MinWidth = 0;
    int MaxWidth = 0;
    int MinHeight = 0;
    int MaxHeight = 0;
};

// A top-level window. Left, Top, Width and Height are its outer place and size on the screen:
// the frame's, as the window manager reports the frame it draws around the client area, and
// the client area's own while there is none (no window manager, no display, or not shown yet).
// ClientWidth and ClientHeight are the size of the client area.
class TForm : public TWinControl, public TMessageTarget {
  public:
    // ClassName must match the description's top object; Description stays readable for life.
    TForm(std::string className, const char *description);
    ~TForm() override;

    const std::string &ClassName() const { return FClassName; }
    const char *Description() const { return FDescription; }
    // Where posted messages for this form go; valid for the form's life.
    HWND Handle() const { return FHandle; }
    // The window procedure: receives every message posted to Handle, on the UI thread.
    virtual void WndProc(TMessage &message);

    // Shows the form without making it modal; a shown form is brought to the front.
    void Show();
    // Hides the form; it keeps its state.
    void Hide();
    // Visible() is true from Show to Hide or Close; SetVisible shows or hides the same way.
    void SetVisible(bool value) override;
    // Asks OnCloseQuery; if granted, hides the form, and ends the application for its main form.
    void Close();
    bool Showing() const override;

    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    int Width() const override;
    int Height() const override;
    int ClientWidth() const { return TControl::Width(); }
    int ClientHeight() const { return TControl::Height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    // The frame that the descriptions' desktop drew around a form of this border style, in
    // screen pixels at the layout scale.
    int DesignedFrameWidth() const { return ScalePixels(FBorderStyle == bsDialog ? 6 : 8); }
    int DesignedFrameHeight() const { return ScalePixels(FBorderStyle == bsDialog ? 25 : 27); }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // A dialog frame has a fixed size and never a minimise or maximise box.
    void SetBorderStyle(TFormBorderStyle value);
    // TBorderIcon bits: the close box and window menu, the minimise and the maximise box.
    int BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(int value);
    TFormStyle FormStyle() const { return FFormStyle; }
    // fsStayOnTop keeps the form above every window, other programs' too.
    void SetFormStyle(TFormStyle value);
    const TSizeConstraints &Constraints() const { return FConstraints; }
    void SetConstraints(const TSizeConstraints &value);
    // The form's own icon; a form without one shows the main form's, as the application's.
    const TBitmap &Icon() const { return FIcon; }
    void SetIcon(const TBitmap &value);

    TNotifyEvent OnCreate;         // once the description is read
    TNotifyEvent OnShow;           // each time a hidden form is shown
    TCloseQueryEvent OnCloseQuery; // CanClose arrives true; false keeps the form open
    TNotifyEvent OnDestroy;        // before the form is taken down

    // Places the form's frame and gives it an outer width and height.
    void SetBounds(int left, int top, int width, int height) override;
    void UpdateWidget() override;
    void ClientOrigin(int &x, int &y) const override;
    void Dispatch(TMessage &message) override { WndProc(message); }

  protected:
    // Names the member fields and handlers that the description may refer to.
    virtual void DeclareMembers(TFormMembers &members) = 0;

  private:
    friend class TApplication;
    friend void ReadForm(TForm &form, std::string_view text);
    class TWindow;
    void Resized(int x, int y, int w, int h);
    void SetClientBounds(int left, int top, int clientWidth, int clientHeight);
    void ApplyFrame();
    void ApplyTitle();
    void ApplyIcon(const TBitmap &icon);
    // A dialog frame belongs to the main form: the window manager keeps it with that window.
    void ApplyKind();

    std::string FClassName;                     // as the description's top object names it
    const char *FDescription;                   // the description text, compiled in
    HWND FHandle;                               // where posted messages go
    TWindow *FWindow;                           // the FLTK window, owned as the widget
    std::string FCaption;                       // the title bar's text
    TPosition FPosition = poDesigned;           // placement on the first showing
    TFormBorderStyle FBorderStyle = bsSizeable; // resizable, or a fixed dialog frame
    int FBorderIcons = AllBorderIcons;          // the frame's boxes, as TBorderIcon bits
    TFormStyle FFormStyle = fsNormal;           // above every other window?
    std::string FIconLabel;                     // the application's title, as the icon's name
    TSizeConstraints FConstraints;              // limits of the client size
    TBitmap FIcon;                              // the window's icon
    bool FEverShown = false;                    // the first showing has happened
};

class TApplication {
  public:
    // Builds the posted-message queue first, so that it outlives every form.
    TApplication();
    // Destroys the forms still there, with their OnDestroy.
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Connects to the X server that DISPLAY names, if one answers, sets the layout scale to the
    // desktop's (a bad OMBREL_SCALE is reported in one line on standard error), and prepares
    // the message loop and the wake-up of posted messages; once, on the UI thread.
    void Initialize();
    const std::string &Title() const { return FTitle; }
    // The name X11 shows for the application: each form's window class and icon name.
    void SetTitle(const std::string &value);

    // Creates a form of class T, sets the reference, reads its description, then runs OnCreate.
    // The first form created is the main form. Throws EToolkitError for a bad description.
    template <class T> void CreateForm(T *&reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        try {
            Adopt(std::move(form));
        } catch (...) {
            reference = nullptr;
            throw;
        }
    }

    TForm *MainForm() const { return FForms.empty() ? nullptr : FForms.front().get(); }
    // Shows the main form, runs the loop until it closes, then destroys every form; without
    // a form it returns at once. An exception that escapes a handler ends the loop: it is
    // reported in one line on standard error, the forms are destroyed as usual, and the
    // process exits with EXIT_FAILURE.
    void Run();
    // Dispatches every pending window event and posted message, then returns.
    void ProcessMessages();
    // Waits for the next window event or posted message and handles what has arrived.
    void HandleMessage();
    // Makes Run return.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Runs each form's OnDestroy, newest first, and frees the forms; every form goes even when
    // an OnDestroy throws, and the first such exception is thrown again afterwards.
    void DestroyForms();
    // True when Initialize found an X server at DISPLAY and opened the connection that every
    // window uses; otherwise forms keep their state but show no window.
    bool HasDisplay() const { return FHasDisplay; }

  private:
    void Adopt(std::unique_ptr<TForm> form);
    // Writes "<Title>: stopped by an error: <what>" on standard error.
    void ReportException(const std::exception_ptr &error) const;

    std::string FTitle;                         // the application's name
    std::vector<std::unique_ptr<TForm>> FForms; // in creation order; the first is the main form
    bool FInitialized = false;                  // Initialize has run
    bool FTerminated = false;                   // Run is to return
    bool FHasDisplay = false;                   // connected to the X server at DISPLAY
};

extern TApplication Application;
