// Window handles and the posted-message queue: any thread may post a message
// to a window; the UI thread dispatches them, in the order posted, to the
// window's procedure. The queue grows as needed and never drops a message.
#pragma once

#include <cstdint>

using HWND = std::uintptr_t;   // a window's handle; 0 names no window
using UINT = std::uint32_t;    // message number
using WPARAM = std::uintptr_t; // first message parameter
using LPARAM = std::intptr_t;  // second message parameter (may carry an address)

struct TMessage {
    HWND Handle; // the window it was posted to
    UINT Msg;    // message number
    WPARAM WParam;
    LPARAM LParam;
};

// Receives the messages posted to one window handle, on the UI thread.
class TMessageTarget {
  public:
    virtual void Dispatch(TMessage &message) = 0;

  protected:
    ~TMessageTarget() = default;
};

// Gives target a new, never reused handle. UI thread.
HWND AllocateWindowHandle(TMessageTarget &target);

// Forgets the handle; messages still queued for it are dropped at dispatch. UI thread.
void ReleaseWindowHandle(HWND handle);

// Queues a message for the window; any thread. False when no window has that handle.
bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);

// Dispatches queued messages oldest first, at most as many as were queued at the call: a
// handler may dispatch nested and take some first, and messages posted meanwhile wait for the
// next call. Returns how many this call dispatched itself. UI thread.
int DispatchPostedMessages();

// True while any posted message waits for dispatch; any thread.
bool PostedMessagesPending();

// Called (from the posting thread) when a post finds the queue empty, so the UI loop wakes up.
void SetPostedMessageWakeUp(void (*wakeUp)());
