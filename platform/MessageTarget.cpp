/*
 * Lets any thread hand messages to an object that may be destroyed at any moment. A process-wide
 * registry holds the addresses of live targets, and Post looks there before it queues anything. In
 * the queue backend, the owning thread takes messages and due timers through WaitMessage, and Pump
 * and PumpUntil pass them to the handler by Dispatch. Locks are taken in the order registry, then
 * queue, so code holding a queue lock must not post.
 */
#include "platform/MessageTarget.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zv {

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_set<const void*> targets;
};

Registry& Targets() {
    static Registry* registry = new Registry;  // never destroyed: posts may come late
    return *registry;
}

}  // namespace

MessageId RegisterMessage(std::string_view name) {
    static std::mutex lock;
    static auto* names = new std::unordered_map<std::string, MessageId>;
    if (name.empty()) {
        return 0;
    }
    std::lock_guard guard(lock);
    auto [it, added] = names->try_emplace(std::string(name), 0);
    if (added) {
        // The new entry is already counted, hence the minus one: the first name gets 0xC000, the
        // second 0xC001.
        it->second = MSG_REGISTERED_FIRST + static_cast<MessageId>(names->size() - 1);
    }
    return it->second;
}

CMessageTarget::CMessageTarget() = default;

void CMessageTarget::Enlist() {
    Registry& registry = Targets();
    std::lock_guard guard(registry.lock);
    registry.targets.insert(this);
}

CMessageTarget::~CMessageTarget() { Retire(); }

void CMessageTarget::Retire() {
    Registry& registry = Targets();
    std::lock_guard guard(registry.lock);
    registry.targets.erase(this);
}

bool CMessageTarget::IsValid(const void* target) {
    if (target == nullptr) {
        return false;
    }
    Registry& registry = Targets();
    std::lock_guard guard(registry.lock);
    return registry.targets.count(target) != 0;
}

bool CMessageTarget::Post(void* target, MessageId id, uintptr_t wParam, uintptr_t lParam) {
    if (target == nullptr) {
        return false;
    }
    Registry& registry = Targets();
    std::lock_guard guard(registry.lock);
    if (registry.targets.count(target) == 0) {
        return false;
    }
    // The registry lock is still held here, so Retire in another thread waits and the target
    // cannot go away during Enqueue.
    static_cast<CMessageTarget*>(target)->Enqueue(Message{id, wParam, lParam});
    return true;
}

void CMessageTarget::SetHandler(Handler handler) {
    std::lock_guard guard(m_handlerLock);
    m_handler = std::move(handler);
}

void CMessageTarget::Dispatch(const Message& message) {
    Handler handler;
    {
        std::lock_guard guard(m_handlerLock);
        // The handler runs from a copy, outside the lock, so it may call SetHandler itself without
        // a deadlock.
        handler = m_handler;
    }
    if (handler) {
        handler(message);
    }
}

// Retire has to run here, while the queue and its lock still exist; the base destructor's own call
// comes after they are gone and then finds nothing to erase.
CQueueMessageTarget::~CQueueMessageTarget() { Retire(); }

void CQueueMessageTarget::Enqueue(const Message& message) {
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(message);
    }
    m_wake.notify_all();
}

bool CQueueMessageTarget::SetTimer(unsigned int id, std::chrono::milliseconds interval) {
    // A timer with a zero interval would be due at every look, and Pump would never run out of
    // messages.
    if (interval.count() <= 0) {
        interval = std::chrono::milliseconds(1);
    }
    {
        std::lock_guard guard(m_lock);
        m_timers[id] = Timer{interval, Clock::now() + interval};
    }
    m_wake.notify_all();
    return true;
}

bool CQueueMessageTarget::KillTimer(unsigned int id) {
    // Timer messages are made when taken and never queued, so none for this id can be fetched
    // after the erase.
    std::lock_guard guard(m_lock);
    return m_timers.erase(id) != 0;
}

// The caller holds m_lock. Posted messages go before timers, and among due timers the lowest id
// goes first.
bool CQueueMessageTarget::TakeLocked(Message& message, Clock::time_point now) {
    if (!m_queue.empty()) {
        message = m_queue.front();
        m_queue.pop_front();
        return true;
    }
    // Like a window timer: a late timer fires once, not once per missed period.
    for (auto& [id, timer] : m_timers) {
        if (timer.due <= now) {
            // The next period counts from now: a 100 ms timer due at 1000 and taken at 1350 fires
            // once and is next due at 1450.
            timer.due = now + timer.interval;
            message = Message{MSG_TIMER, id, 0};
            return true;
        }
    }
    return false;
}

bool CQueueMessageTarget::WaitMessage(Message& message, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::unique_lock guard(m_lock);
    for (;;) {
        const auto now = Clock::now();
        // Looking before the deadline test lets a zero timeout, as Pump uses, still take what is
        // waiting.
        if (TakeLocked(message, now)) {
            return true;
        }
        if (now >= deadline) {
            return false;
        }
        auto wake = deadline;
        for (const auto& [id, timer] : m_timers) {
            wake = std::min(wake, timer.due);
        }
        // Waking proves nothing by itself, since a post, a timer change or chance can cause it, so
        // the loop looks again.
        m_wake.wait_until(guard, wake);
    }
}

size_t CQueueMessageTarget::Pump() {
    size_t count = 0;
    Message message;
    while (WaitMessage(message, std::chrono::milliseconds(0))) {
        Dispatch(message);
        ++count;
    }
    return count;
}

bool CQueueMessageTarget::PumpUntil(const std::function<bool()>& pred,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!pred()) {
        // The remainder is cut to whole milliseconds, so less than one left counts as time over,
        // and pred gets a last look.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return pred();
        }
        Message message;
        if (WaitMessage(message, left)) {
            Dispatch(message);
        }
    }
    return true;
}

}  // namespace zv
