// What a top-level window asks of the X11 window manager: which frame buttons and
// functions it offers, being another window's dialog, staying above other programs'
// windows, the focus, and the frame it drew around the window. Without a window
// manager the requests do nothing.
#pragma once

class Fl_Window;

// The frame's buttons and functions a window asks for.
struct TFrameRequest {
    bool CloseBox = true;    // close box and window menu
    bool MinimizeBox = true; // minimise (iconify) box
    bool MaximizeBox = true; // maximise box
    bool Resizable = true;   // the user may drag the edges
};

// Pixels the window manager's frame adds on each side of the client area.
struct TFrameExtents {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

// Asks the window manager for these frame functions (Motif hints); the window must be shown.
void RequestFrame(Fl_Window &window, const TFrameRequest &request);
// Marks the shown window as a dialog of the owner (_NET_WM_WINDOW_TYPE_DIALOG,
// WM_TRANSIENT_FOR): window managers keep it with the owner and offer no maximise (most, no
// minimise either). Most read both only when they take the window on, as it is mapped.
void RequestDialog(Fl_Window &window, Fl_Window &owner);
// Asks the window manager to raise the shown window and give it the input focus.
void RequestFocus(Fl_Window &window);
// Asks the window manager to keep the window above all others, or no longer; shown windows.
void RequestStayOnTop(Fl_Window &window, bool above);
// The frame the window manager reports around a shown window; all 0 without one.
TFrameExtents FrameExtents(Fl_Window &window);
// Waits, a second at most, until a window manager that reports frames has framed and mapped
// the window just shown; returns at once where no window manager reports frames.
void AwaitFrame(Fl_Window &window);
// Waits, a second at most, until the framed window's client area lies at (x, y) on the screen,
// asking for the move again while the window manager has not made it; returns at once for a
// window that no window manager frames.
void AwaitPlace(Fl_Window &window, int x, int y);
