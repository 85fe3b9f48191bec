// A window that counts the dispatch rounds of a wait: it reposts a message to
// itself each time one is dispatched, so every round that dispatches counts once.
#pragma once

#include "platform/toolkit/Messages.h"

#include <functional>

struct TPassCounter : TMessageTarget {
    HWND Handle = AllocateWindowHandle(*this);
    int Passes = 0;
    bool Running = false;
    std::function<void()> OnPass; // runs on each counted pass
    void Dispatch(TMessage &) override {
        if (!Running)
            return;
        ++Passes;
        if (OnPass)
            OnPass();
        PostMessage(Handle, WM_USER_COUNT, 0, 0);
    }
    void StartCounting() {
        Running = true;
        Passes = 0;
        PostMessage(Handle, WM_USER_COUNT, 0, 0);
    }
    int StopCounting() {
        Running = false;
        return Passes;
    }
    // The rounds that the action dispatched.
    template <class F> int Count(F action) {
        StartCounting();
        action();
        return StopCounting();
    }
    ~TPassCounter() { ReleaseWindowHandle(Handle); }
    static constexpr UINT WM_USER_COUNT = 0x0400;
};
