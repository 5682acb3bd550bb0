// Registered messages and message targets: the way worker threads reach the
// UI thread. A target is posted to from any thread; its messages and timers
// are carried out on the thread that owns it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

namespace zv {

using MessageId = unsigned int;

// The message a target's timer delivers; wParam is the timer id.
constexpr MessageId MSG_TIMER = 0x0113;
// Registered messages are numbered from here on.
constexpr MessageId MSG_REGISTERED_FIRST = 0xC000;

struct Message {
    MessageId id = 0;
    uintptr_t wParam = 0;
    uintptr_t lParam = 0;
};

// The same name gives the same number for the life of the process; 0 for
// an empty name.
MessageId RegisterMessage(std::string_view name);

class CMessageTarget {
public:
    using Handler = std::function<void(const Message&)>;

    CMessageTarget();
    virtual ~CMessageTarget();
    CMessageTarget(const CMessageTarget&) = delete;
    CMessageTarget& operator=(const CMessageTarget&) = delete;

    // Whether target is a live target (the "is this still a window" test).
    static bool IsValid(const void* target);
    // Posts to target when it is live; false otherwise. Any thread.
    static bool Post(void* target, MessageId id, uintptr_t wParam, uintptr_t lParam);

    bool PostMessage(MessageId id, uintptr_t wParam, uintptr_t lParam) {
        return Post(this, id, wParam, lParam);
    }
    // A repeating timer: MSG_TIMER with wParam = id every interval. Setting
    // an id again restarts it. Any thread.
    virtual bool SetTimer(unsigned int id, std::chrono::milliseconds interval) = 0;
    virtual bool KillTimer(unsigned int id) = 0;

    void SetHandler(Handler handler);

protected:
    // Called with the registry locked: must only queue, never call back.
    virtual void Enqueue(const Message& message) = 0;
    // Hands a message to the handler; the backend calls it on its own thread.
    void Dispatch(const Message& message);
    // Every backend calls Enlist last in its constructor and Retire first in
    // its destructor, so that no post reaches a half-built or half-destroyed
    // target.
    void Enlist();
    void Retire();

private:
    std::mutex m_handlerLock;
    Handler m_handler;
};

// The plain backend: messages wait in a queue until the owning thread
// fetches them. Core tests and programs without a GUI use it.
class CQueueMessageTarget : public CMessageTarget {
public:
    CQueueMessageTarget() { Enlist(); }
    ~CQueueMessageTarget() override;

    bool SetTimer(unsigned int id, std::chrono::milliseconds interval) override;
    bool KillTimer(unsigned int id) override;

    // Next posted message or due timer; false when none came within timeout.
    bool WaitMessage(Message& message, std::chrono::milliseconds timeout);
    // Dispatches everything that is waiting now; returns how many.
    size_t Pump();
    // Dispatches messages until pred() holds or timeout passes.
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

protected:
    void Enqueue(const Message& message) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    bool TakeLocked(Message& message, Clock::time_point now);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Message> m_queue;
    std::map<unsigned int, Timer> m_timers;
};

}  // namespace zv
