// What a user does with ombrel on a desktop, for tests on a private X server:
// start it, find its windows, look at them (screenshots), click, type, copy
// from the memo, close a window as its close box does, and wait for the end.
#pragma once

#include "platform/toolkit/Graphics.h"

#include <sys/types.h>

#include <string>
#include <vector>

// The output of a shell command and its exit status.
struct TShellResult {
    std::string Out;
    int ExitCode = -1;
};
TShellResult Shell(const std::string &command);

// An RGB screenshot of one window.
struct TShot {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;
    TColor Pixel(int x, int y) const; // RGB(r, g, b); black outside the shot
};

// The running program, stopped (and waited for) when this goes out of scope.
class TOmbrel {
  public:
    // Starts ombrel with the arguments; extra environment as "NAME=value".
    explicit TOmbrel(const std::vector<std::string> &args = {},
                     const std::vector<std::string> &env = {});
    ~TOmbrel();
    TOmbrel(const TOmbrel &) = delete;
    TOmbrel &operator=(const TOmbrel &) = delete;

    // The id of the first shown window with exactly this title, or 0 after the timeout.
    unsigned long FindWindow(const std::string &title, double seconds = 20) const;
    // Waits up to the timeout for the program to end; its exit code, or -1 if it still runs
    // or a signal ended it.
    int WaitForExit(double seconds);
    bool Running();
    // What the program wrote to standard error so far.
    std::string Errors() const;
    pid_t ProcessId() const { return Pid; }

  private:
    pid_t Pid = -1;
    int ExitStatus = -1; // from waitpid once it ended
    bool Ended = false;
    std::string ErrFile;
};

TShot Screenshot(unsigned long window);
// Size of a window as the X server has it.
void WindowSize(unsigned long window, int &width, int &height);
// Moves the pointer to (x, y) of the window and clicks the left button.
void Click(unsigned long window, int x, int y);
// Presses keys (xdotool names, e.g. "ctrl+a") at the window under the pointer.
void Keys(const std::string &keys);
// Selects the memo's whole text at (x, y) of the window, copies it, and returns the clipboard.
std::string CopyAll(unsigned long window, int x, int y);
// Clicks at (x, y) of the window and waits up to the timeout until a further window shows (a
// drop-down list, a box); returns its id, or 0 if none showed.
unsigned long ClickAndAwaitWindow(unsigned long window, int x, int y, double seconds = 5);
// Where a window lies on the screen with the frame the window manager drew around it.
struct TFramePlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Framed = false; // the window manager reported a frame
};
TFramePlace FramePlace(unsigned long window);
// The screen's size in pixels.
void ScreenSize(int &width, int &height);
// Whether the window manager keeps the window above others (_NET_WM_STATE_ABOVE).
bool KeptAbove(unsigned long window);
// The managed windows from the bottom of the stack to the top.
std::vector<unsigned long> StackingOrder();
// How many connections the process holds to the X server at DISPLAY.
int XServerConnections(pid_t pid);
// Asks the window to close, as a click on its close box does.
void CloseWindow(unsigned long window);
// Lets the program run for a while.
void Wait(double seconds);
