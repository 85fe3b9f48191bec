// Frame requests through the window manager's X11 properties: _MOTIF_WM_HINTS for
// the buttons, _NET_WM_WINDOW_TYPE and WM_TRANSIENT_FOR for a dialog, messages for
// "above" (_NET_WM_STATE) and the focus (_NET_ACTIVE_WINDOW), _NET_FRAME_EXTENTS for
// the frame.
#include "platform/toolkit/WindowManager.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Motif window-manager hints, as window managers read them.
constexpr unsigned long MwmHintsFunctions = 1, MwmHintsDecorations = 2;
constexpr unsigned long MwmFuncResize = 2, MwmFuncMove = 4, MwmFuncMinimize = 8,
                        MwmFuncMaximize = 16, MwmFuncClose = 32;
constexpr unsigned long MwmDecorBorder = 2, MwmDecorResizeH = 4, MwmDecorTitle = 8,
                        MwmDecorMenu = 16, MwmDecorMinimize = 32, MwmDecorMaximize = 64;

Atom Intern(const char *name) { return XInternAtom(fl_display, name, False); }

// Whether the window has the property, of any type.
bool HasProperty(Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = XGetWindowProperty(fl_display, window, property, 0, 0, False, AnyPropertyType,
                                    &type, &format, &count, &after, &data) == Success &&
                 type != None;
    if (data != nullptr)
        XFree(data);
    return found;
}

// Whether a window manager runs that reports the frames it draws (_NET_FRAME_EXTENTS).
bool ManagerReportsFrames() {
    Window root = RootWindow(fl_display, fl_screen);
    if (!HasProperty(root, Intern("_NET_SUPPORTING_WM_CHECK")))
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool reports = false;
    if (XGetWindowProperty(fl_display, root, Intern("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        Atom wanted = Intern("_NET_FRAME_EXTENTS");
        auto *atoms = reinterpret_cast<Atom *>(data); // 32-bit items arrive as longs
        reports = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data != nullptr)
        XFree(data);
    return reports;
}

} // namespace

void RequestFrame(Fl_Window &window, const TFrameRequest &request) {
    if (!window.shown())
        return;
    unsigned long functions = MwmFuncMove, decorations = MwmDecorBorder | MwmDecorTitle;
    if (request.CloseBox) {
        functions |= MwmFuncClose;
        decorations |= MwmDecorMenu;
    }
    if (request.MinimizeBox) {
        functions |= MwmFuncMinimize;
        decorations |= MwmDecorMinimize;
    }
    if (request.MaximizeBox) {
        functions |= MwmFuncMaximize;
        decorations |= MwmDecorMaximize;
    }
    if (request.Resizable) {
        functions |= MwmFuncResize;
        decorations |= MwmDecorResizeH;
    }
    long hints[5] = {long(MwmHintsFunctions | MwmHintsDecorations), long(functions),
                     long(decorations), 0, 0};
    Atom motif = Intern("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(hints), 5);
    XFlush(fl_display);
}

void RequestDialog(Fl_Window &window, Fl_Window &owner) {
    if (!window.shown() || !owner.shown())
        return;
    Atom dialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(fl_display, fl_xid(&window), Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(&dialog), 1);
    XSetTransientForHint(fl_display, fl_xid(&window), fl_xid(&owner));
}

void RequestFocus(Fl_Window &window) {
    if (!window.shown())
        return;
    // The window of ours that has the focus now, as the request names it.
    Fl_Window *active = Fl::focus() != nullptr ? Fl::focus()->top_window() : nullptr;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from an application
    event.xclient.data.l[1] = long(fl_event_time);
    event.xclient.data.l[2] = active != nullptr && active->shown() ? long(fl_xid(active)) : 0;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
}

void RequestStayOnTop(Fl_Window &window, bool above) {
    if (!window.shown())
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = Intern("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = long(Intern("_NET_WM_STATE_ABOVE"));
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
}

TFrameExtents FrameExtents(Fl_Window &window) {
    TFrameExtents extents;
    if (!window.shown())
        return extents;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(fl_display, fl_xid(&window), Intern("_NET_FRAME_EXTENTS"), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 4) {
        auto *sides = reinterpret_cast<long *>(data); // 32-bit items arrive as longs
        extents = {int(sides[0]), int(sides[1]), int(sides[2]), int(sides[3])};
    }
    if (data != nullptr)
        XFree(data);
    return extents;
}

void AwaitFrame(Fl_Window &window) {
    if (!window.shown() || !ManagerReportsFrames())
        return;
    // The manager, another process, frames the window meanwhile: nothing here needs to run.
    // It has done so once it reported the frame and mapped the window into it; a move asked
    // for before that may be lost to the place the manager chooses while it frames.
    const Window id = fl_xid(&window);
    const Atom extents = Intern("_NET_FRAME_EXTENTS");
    auto framed = [id, extents] {
        XWindowAttributes attributes{};
        return HasProperty(id, extents) && XGetWindowAttributes(fl_display, id, &attributes) &&
               attributes.map_state == IsViewable;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!framed() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void AwaitPlace(Fl_Window &window, int x, int y) {
    if (!window.shown() || !HasProperty(fl_xid(&window), Intern("_NET_FRAME_EXTENTS")))
        return;
    // A manager that is still busy with earlier requests for the window may answer a move
    // with the place they named: the move is asked for again until it holds.
    const Window id = fl_xid(&window);
    auto placed = [id, x, y] {
        int atX = 0, atY = 0;
        Window child = 0;
        return XTranslateCoordinates(fl_display, id, RootWindow(fl_display, fl_screen), 0, 0, &atX,
                                     &atY, &child) &&
               atX == x && atY == y;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int pass = 1; !placed() && std::chrono::steady_clock::now() < end; ++pass) {
        if (pass % 25 == 0)
            XMoveWindow(fl_display, id, x, y);
        XFlush(fl_display);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
