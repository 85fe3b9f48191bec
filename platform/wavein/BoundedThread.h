// A thread that makes a client library's calls one at a time, in the order
// asked, and a caller that waits for each with a bound: a sound server that
// stops answering slows a call down to the bound but never hangs the caller,
// and the calls asked after a stuck one still get their turn once it returns.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TBoundedThread {
  public:
    TBoundedThread() : State(std::make_shared<TState>()) {
        std::thread([state = State] { Run(*state); }).detach();
    }
    // Lets the queue finish for about a second; a thread stuck in a call outlives the object.
    ~TBoundedThread() {
        std::unique_lock lock(State->Lock);
        State->Quit = true;
        State->Wake.notify_all();
        State->Wake.wait_for(lock, std::chrono::seconds(1), [this] { return State->Finished; });
    }

    // Queues a call whose result nobody waits for.
    void Post(std::function<void()> job) {
        std::lock_guard guard(State->Lock);
        State->Jobs.push_back(std::move(job));
        State->Wake.notify_all();
    }

    // Makes a call and waits at most bound for its result; none when it did not come in
    // time. A call given up on before it began is skipped; one that ends late is told so by
    // late(value), so that it can undo what it did.
    template <typename T>
    std::optional<T> Call(std::function<T()> job, std::chrono::milliseconds bound,
                          std::function<void(T)> late = {}) {
        struct TReply {
            std::optional<T> Value;
            bool Abandoned = false;
        };
        auto reply = std::make_shared<TReply>();
        auto state = State;
        Post([state, reply, job = std::move(job), late = std::move(late)] {
            {
                std::lock_guard guard(state->Lock);
                if (reply->Abandoned)
                    return;
            }
            T value = job();
            std::unique_lock lock(state->Lock);
            if (reply->Abandoned) {
                lock.unlock();
                if (late)
                    late(value);
                return;
            }
            reply->Value = value;
            state->Wake.notify_all();
        });
        std::unique_lock lock(State->Lock);
        if (!State->Wake.wait_for(lock, bound, [&] { return reply->Value.has_value(); })) {
            reply->Abandoned = true;
            return std::nullopt;
        }
        return reply->Value;
    }

  private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;           // a job, a reply, quitting or finishing
        std::deque<std::function<void()>> Jobs; // oldest first
        bool Quit = false;                      // finish the queue, then end
        bool Finished = false;                  // the thread has ended
    };

    static void Run(TState &state) {
        std::unique_lock lock(state.Lock);
        for (;;) {
            state.Wake.wait(lock, [&] { return state.Quit || !state.Jobs.empty(); });
            if (state.Jobs.empty())
                break;
            std::function<void()> job = std::move(state.Jobs.front());
            state.Jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        state.Finished = true;
        state.Wake.notify_all();
    }

    std::shared_ptr<TState> State;
};
