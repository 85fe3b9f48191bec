// A window for wave-in tests that keeps every message posted to it and can
// act on each one as it is dispatched.
#pragma once

#include "platform/toolkit/Messages.h"

#include <functional>
#include <vector>

struct TRecorder final : TMessageTarget {
    TRecorder() : Handle(AllocateWindowHandle(*this)) {}
    ~TRecorder() { ReleaseWindowHandle(Handle); }
    void Dispatch(TMessage &message) override {
        Messages.push_back(message);
        if (OnMessage)
            OnMessage(message);
    }
    // Dispatches what is pending, then hands over the message numbers kept so far.
    std::vector<UINT> Take() {
        DispatchPostedMessages();
        std::vector<UINT> numbers;
        for (const TMessage &m : Messages)
            numbers.push_back(m.Msg);
        Messages.clear();
        return numbers;
    }

    HWND Handle;                                     // the window's handle
    std::vector<TMessage> Messages;                  // dispatched, oldest first
    std::function<void(const TMessage &)> OnMessage; // runs on each dispatch
};
