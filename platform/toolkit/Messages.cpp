// The posted-message queue: a ring that doubles when full (no allocation in
// steady state), guarded by one mutex; a wake-up hook tells the UI loop.
#include "platform/toolkit/Messages.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct TQueue {
    std::mutex Lock;
    std::vector<TMessage> Ring = std::vector<TMessage>(256); // capacity, a power of two
    std::size_t Head = 0;                                    // oldest message
    std::size_t Count = 0;                                   // messages queued
    std::unordered_map<HWND, TMessageTarget *> Targets;      // live windows
    HWND NextHandle = 0x1000;
    std::atomic<void (*)()> WakeUp{nullptr};
};

TQueue &Queue() {
    static TQueue queue;
    return queue;
}

void Grow(TQueue &q) {
    std::vector<TMessage> bigger(q.Ring.size() * 2);
    for (std::size_t i = 0; i < q.Count; ++i)
        bigger[i] = q.Ring[(q.Head + i) & (q.Ring.size() - 1)];
    q.Ring.swap(bigger);
    q.Head = 0;
}

} // namespace

HWND AllocateWindowHandle(TMessageTarget &target) {
    TQueue &q = Queue();
    std::lock_guard guard(q.Lock);
    HWND handle = q.NextHandle++;
    q.Targets[handle] = &target;
    return handle;
}

void ReleaseWindowHandle(HWND handle) {
    TQueue &q = Queue();
    std::lock_guard guard(q.Lock);
    q.Targets.erase(handle);
}

bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    TQueue &q = Queue();
    bool wasEmpty;
    {
        std::lock_guard guard(q.Lock);
        if (q.Targets.find(handle) == q.Targets.end())
            return false;
        if (q.Count == q.Ring.size())
            Grow(q);
        q.Ring[(q.Head + q.Count) & (q.Ring.size() - 1)] = TMessage{handle, msg, wParam, lParam};
        wasEmpty = q.Count++ == 0;
    }
    if (wasEmpty) {
        if (auto wakeUp = q.WakeUp.load())
            wakeUp();
    }
    return true;
}

int DispatchPostedMessages() {
    TQueue &q = Queue();
    std::size_t due;
    {
        std::lock_guard guard(q.Lock);
        due = q.Count;
    }
    int dispatched = 0;
    // One message at a time, with the lock released while the window handles it:
    // a handler may post, dispatch nested, or release windows.
    for (std::size_t i = 0; i < due; ++i) {
        TMessage message;
        TMessageTarget *target = nullptr;
        {
            std::lock_guard guard(q.Lock);
            if (q.Count == 0)
                break; // a nested dispatch took the rest
            message = q.Ring[q.Head];
            q.Head = (q.Head + 1) & (q.Ring.size() - 1);
            --q.Count;
            auto found = q.Targets.find(message.Handle);
            if (found != q.Targets.end())
                target = found->second;
        }
        if (target != nullptr) {
            target->Dispatch(message);
            ++dispatched;
        }
    }
    return dispatched;
}

bool PostedMessagesPending() {
    TQueue &q = Queue();
    std::lock_guard guard(q.Lock);
    return q.Count != 0;
}

void SetPostedMessageWakeUp(void (*wakeUp)()) { Queue().WakeUp.store(wakeUp); }
