// Forms on FLTK windows and the application's message loop. A post that finds the
// queue empty bumps an eventfd that FLTK watches, and its handler dispatches: so
// posted messages reach their windows in every loop FLTK runs (an open combo list,
// a menu, a box), not only in ours, and nothing fills however fast the driver posts.
#include "platform/toolkit/Forms.h"

#include "platform/toolkit/Clipboard.h"
#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/WindowManager.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xresource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

TApplication Application;

class TForm::TWindow : public Fl_Window {
  public:
    explicit TWindow(TForm &form) : Fl_Window(0, 0, 100, 100), FForm(form) {
        box(FL_FLAT_BOX);
        callback(
            [](Fl_Widget *, void *data) {
                // FLTK closes windows on Escape; the close box and Close() are the only ways here.
                if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
                    return;
                static_cast<TForm *>(data)->Close();
            },
            &form);
    }
    void resize(int x, int y, int w, int h) override {
        Fl_Window::resize(x, y, w, h);
        FForm.Resized(x, y, w, h);
    }

  private:
    TForm &FForm;
};

namespace {

void RealizeAll(TWinControl &parent) {
    for (TControl *child : parent.Controls()) {
        child->Realize();
        if (auto *group = dynamic_cast<TWinControl *>(child))
            RealizeAll(*group);
    }
}

} // namespace

TForm::TForm(std::string className, const char *description)
    : TWinControl(nullptr), FClassName(std::move(className)), FDescription(description) {
    FWindow = NewWidget<TWindow>(*this);
    SetWidget(FWindow);
    FVisible = false; // a form appears when shown
    FFont.Height = ScalePixels(FFont.Height);
    SetColor(clBtnFace);
    FHandle = AllocateWindowHandle(*this);
}

TForm::~TForm() {
    ReleaseWindowHandle(FHandle);
    DestroyComponents();
}

void TForm::WndProc(TMessage &) {}

void TForm::Show() {
    bool centre = false; // placed in the centre of the screen, on the first showing only
    if (!FVisible) {
        FVisible = true;
        if (OnShow)
            OnShow(this);
        if (!FEverShown && Application.HasDisplay()) {
            RealizeAll(*this);
            centre = FPosition == poScreenCenter;
        }
        FEverShown = true;
    }
    if (FVisible && Application.HasDisplay()) {
        auto centreFrame = [this] {
            SetBounds((Fl::w() - Width()) / 2, (Fl::h() - Height()) / 2, Width(), Height());
        };
        bool created = !FWindow->shown(); // hiding takes the X11 window down with it
        if (created) {
            ApplyTitle();
            TForm *main = Application.MainForm();
            if (FIcon.Empty() && main != nullptr)
                ApplyIcon(main->Icon()); // the application's icon, which the main form shows
            // FLTK then writes WM_TRANSIENT_FOR before it maps the window, which is when the
            // window manager reads it (for the window shown last: the main window here).
            if (FBorderStyle == bsDialog && main != nullptr && main != this)
                FWindow->set_non_modal();
        }
        if (centre)
            centreFrame(); // as far as the frame is known yet
        UpdateWidget();
        FWindow->show(); // also raises a window that is already shown
        if (created) {
            ApplyKind();
            ApplyFrame();
            if (FFormStyle == fsStayOnTop)
                RequestStayOnTop(*FWindow, true);
            // A window manager frames the window only now: Left and Top are the frame's place,
            // so the client area moves in by the frame the manager reports.
            AwaitFrame(*FWindow);
            if (centre)
                centreFrame();
            UpdateWidget();
        }
        RequestFocus(*FWindow);
    }
}

void TForm::Hide() {
    FVisible = false;
    if (FWindow->shown())
        FWindow->hide();
}

void TForm::Close() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    Hide();
    if (Application.MainForm() == this)
        Application.Terminate();
}

void TForm::SetVisible(bool value) {
    if (value)
        Show();
    else
        Hide();
}

bool TForm::Showing() const { return FVisible; }

void TForm::SetCaption(const std::string &value) {
    FCaption = value;
    FWindow->copy_label(FCaption.c_str());
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    FBorderStyle = value;
    ApplyFrame();
}

void TForm::SetBorderIcons(int value) {
    FBorderIcons = value & AllBorderIcons;
    ApplyFrame();
}

void TForm::SetFormStyle(TFormStyle value) {
    FFormStyle = value;
    RequestStayOnTop(*FWindow, FFormStyle == fsStayOnTop);
}

int TForm::Width() const {
    TFrameExtents frame = FrameExtents(*FWindow);
    return ClientWidth() + frame.Left + frame.Right;
}

int TForm::Height() const {
    TFrameExtents frame = FrameExtents(*FWindow);
    return ClientHeight() + frame.Top + frame.Bottom;
}

void TForm::SetClientWidth(int value) { SetClientBounds(Left(), Top(), value, ClientHeight()); }

void TForm::SetClientHeight(int value) { SetClientBounds(Left(), Top(), ClientWidth(), value); }

void TForm::SetConstraints(const TSizeConstraints &value) {
    FConstraints = value;
    ApplyFrame();
}

void TForm::SetIcon(const TBitmap &value) {
    FIcon = value;
    ApplyIcon(FIcon);
}

void TForm::ApplyIcon(const TBitmap &icon) {
    if (icon.Empty())
        return;
    std::vector<unsigned char> rgba;
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x) {
            TColor c = icon.Pixel(x, y);
            bool none = c == clNone;
            rgba.insert(rgba.end(), {static_cast<unsigned char>(none ? 0 : c & 0xFF),
                                     static_cast<unsigned char>(none ? 0 : c >> 8 & 0xFF),
                                     static_cast<unsigned char>(none ? 0 : c >> 16 & 0xFF),
                                     static_cast<unsigned char>(none ? 0 : 0xFF)});
        }
    Fl_RGB_Image image(rgba.data(), icon.Width(), icon.Height(), 4);
    FWindow->icon(&image); // FLTK keeps a copy
}

void TForm::ApplyKind() {
    TForm *main = Application.MainForm();
    if (FBorderStyle != bsDialog || main == nullptr || main == this)
        return;
    RequestDialog(*FWindow, *main->FWindow);
}

void TForm::SetBounds(int l, int t, int w, int h) {
    TFrameExtents frame = FrameExtents(*FWindow);
    SetClientBounds(l, t, w - frame.Left - frame.Right, h - frame.Top - frame.Bottom);
}

void TForm::SetClientBounds(int l, int t, int w, int h) {
    bool resized = w != ClientWidth() || h != ClientHeight();
    TControl::SetBounds(l, t, w, h);
    if (resized) // the size limits; rewriting them on a move would restate an old place
        ApplyFrame();
}

void TForm::UpdateWidget() {
    TFrameExtents frame = FrameExtents(*FWindow);
    int x = Left() + frame.Left, y = Top() + frame.Top;
    bool moved = x != FWindow->x() || y != FWindow->y();
    FWindow->resize(x, y, ClientWidth(), ClientHeight());
    if (moved)
        AwaitPlace(*FWindow, x, y);
    FWindow->color(FlColor(Color()));
    FWindow->redraw();
    Realign();
}

void TForm::ClientOrigin(int &x, int &y) const {
    x = 0;
    y = 0;
}

void TForm::Resized(int x, int y, int w, int h) {
    TFrameExtents frame = FrameExtents(*FWindow);
    x -= frame.Left;
    y -= frame.Top;
    if (x == Left() && y == Top() && w == ClientWidth() && h == ClientHeight())
        return;
    FLeft = x;
    FTop = y;
    FWidth = w;
    FHeight = h;
    Realign();
}

void TForm::ApplyFrame() {
    bool dialog = FBorderStyle == bsDialog;
    if (dialog) {
        FWindow->size_range(ClientWidth(), ClientHeight(), ClientWidth(), ClientHeight());
    } else {
        // A limit is an outer size with the designed frame; 0 stays "no limit".
        auto client = [](int outer, int frame) {
            return outer > 0 ? std::max(outer - frame, 1) : 0;
        };
        int minWidth = std::max(client(FConstraints.MinWidth, DesignedFrameWidth()), 1);
        int minHeight = std::max(client(FConstraints.MinHeight, DesignedFrameHeight()), 1);
        int maxWidth = client(FConstraints.MaxWidth, DesignedFrameWidth());
        int maxHeight = client(FConstraints.MaxHeight, DesignedFrameHeight());
        FWindow->size_range(minWidth, minHeight, maxWidth > 0 ? std::max(maxWidth, minWidth) : 0,
                            maxHeight > 0 ? std::max(maxHeight, minHeight) : 0);
    }
    // After size_range, which writes FLTK's own frame hints on a shown window.
    bool systemMenu = (FBorderIcons & biSystemMenu) != 0;
    RequestFrame(*FWindow,
                 TFrameRequest{systemMenu,
                               systemMenu && !dialog && (FBorderIcons & biMinimize) != 0,
                               systemMenu && !dialog && (FBorderIcons & biMaximize) != 0, !dialog});
}

void TForm::ApplyTitle() {
    FIconLabel = Application.Title();
    if (FIconLabel.empty())
        return;
    if (!FWindow->shown())
        FWindow->xclass(FIconLabel.c_str()); // read when the X11 window is made
    FWindow->iconlabel(FIconLabel.c_str());
}

void TApplication::SetTitle(const std::string &value) {
    FTitle = value;
    for (const auto &form : FForms)
        form->ApplyTitle();
}

namespace {

int WakeUpFd = -1; // readable while posted messages wait; set before any post can use it
constexpr int DesignedScrollBar = 16; // a scroll bar's width on the descriptions' desktop

// The desktop's font resolution from the X resources (Xft.dpi), or "" where none is set.
std::string XftDpi(Display *connection) {
    const char *resources = XResourceManagerString(connection);
    if (resources == nullptr)
        return "";
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    std::string dpi;
    char *type = nullptr;
    XrmValue value{};
    if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
        value.addr != nullptr)
        dpi.assign(value.addr, strnlen(value.addr, value.size));
    if (database != nullptr)
        XrmDestroyDatabase(database);
    return dpi;
}

void WakeUp() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(WakeUpFd, &one, sizeof one); // full only at 2^64
}

void PostedMessagesArrived(int fd, void *) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
    DispatchPostedMessages();
    // Messages posted while those were handled found the queue busy and woke nobody.
    if (PostedMessagesPending())
        WakeUp();
}

} // namespace

TApplication::TApplication() {
    // Statics are destroyed in the reverse order of their construction: the queue, built
    // here, is gone only after the forms have released their handles.
    PostedMessagesPending();
}

TApplication::~TApplication() {
    try {
        DestroyForms();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

void TApplication::Initialize() {
    if (FInitialized)
        return;
    FInitialized = true;
    const char *display = std::getenv("DISPLAY");
    std::string xftDpi;
    if (display != nullptr && *display != '\0') {
        // FLTK would end the process where no server answers; given an open connection, it
        // uses that one for the whole run.
        if (Display *connection = XOpenDisplay(nullptr)) {
            fl_open_display(connection);
            FHasDisplay = true;
            ReceiveLargePastes();
            xftDpi = XftDpi(connection);
        }
    }
    std::string warning;
    SetLayoutScale(DesktopScale({std::getenv("OMBREL_SCALE"), std::getenv("GDK_SCALE"),
                                 xftDpi.empty() ? nullptr : xftDpi.c_str()},
                                warning));
    if (!warning.empty())
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, warning.c_str());
    Fl::scrollbar_size(ScalePixels(DesignedScrollBar));
    WakeUpFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (WakeUpFd < 0)
        throw EToolkitError("no eventfd for the message loop's wake-up");
    Fl::add_fd(WakeUpFd, FL_READ, PostedMessagesArrived);
    SetPostedMessageWakeUp(WakeUp);
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    TForm *created = form.get();
    FForms.push_back(std::move(form));
    try {
        ReadForm(*created, created->Description());
    } catch (...) {
        FForms.pop_back();
        throw;
    }
    if (created->OnCreate)
        created->OnCreate(created);
}

void TApplication::Run() {
    FTerminated = false;
    TForm *main = MainForm();
    if (main == nullptr)
        return; // nothing could ever end the loop
    bool failed = false;
    try {
        main->Show();
        while (!FTerminated)
            HandleMessage();
    } catch (...) {
        ReportException(std::current_exception());
        failed = true;
    }
    try {
        DestroyForms();
    } catch (...) {
        ReportException(std::current_exception());
        failed = true;
    }
    if (failed)
        std::exit(EXIT_FAILURE);
}

void TApplication::ProcessMessages() {
    Fl::check();
    DispatchPostedMessages();
}

void TApplication::HandleMessage() {
    if (PostedMessagesPending())
        Fl::check();
    else
        Fl::wait();
    DispatchPostedMessages();
}

void TApplication::DestroyForms() {
    std::exception_ptr first;
    while (!FForms.empty()) {
        TForm *form = FForms.back().get();
        try {
            if (form->OnDestroy)
                form->OnDestroy(form);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        form->Hide();
        FForms.pop_back();
    }
    if (first)
        std::rethrow_exception(first);
}

void TApplication::ReportException(const std::exception_ptr &error) const {
    std::string what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &known) {
        what = known.what();
    } catch (...) {
        what = "an exception of unknown type";
    }
    for (char &c : what)
        if (c == '\n' || c == '\r')
            c = ' '; // one line, whatever the text
    std::string line = (FTitle.empty() ? std::string("application") : FTitle) +
                       ": stopped by an error: " + what + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
