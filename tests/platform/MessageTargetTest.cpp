#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zv::CMessageTarget;
using zv::CQueueMessageTarget;
using zv::Message;

TEST(RegisteredMessages, SameNameSameNumberDistinctNamesDiffer) {
    const auto a = zv::RegisterMessage("NvdxNewDiscovery");
    const auto b = zv::RegisterMessage("NvdxFinishDiscovery");
    EXPECT_GE(a, zv::MSG_REGISTERED_FIRST);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, zv::RegisterMessage("NvdxNewDiscovery"));
    EXPECT_EQ(0u, zv::RegisterMessage(""));
}

TEST(MessageTarget, PostsFromOtherThreadsArriveInOrderOnTheOwner) {
    CQueueMessageTarget target;
    std::vector<uintptr_t> seen;
    const auto owner = std::this_thread::get_id();
    bool onOwner = true;
    target.SetHandler([&](const Message& m) {
        onOwner = onOwner && std::this_thread::get_id() == owner;
        seen.push_back(m.lParam);
    });
    std::thread poster([&] {
        for (uintptr_t i = 0; i < 100; ++i) {
            EXPECT_TRUE(CMessageTarget::Post(&target, 0xC123, 0, i));
        }
    });
    poster.join();
    EXPECT_EQ(100u, target.Pump());
    ASSERT_EQ(100u, seen.size());
    for (uintptr_t i = 0; i < 100; ++i) {
        EXPECT_EQ(i, seen[i]);
    }
    EXPECT_TRUE(onOwner);
}

TEST(MessageTarget, GoneTargetIsInvalidAndRefusesPosts) {
    auto target = std::make_unique<CQueueMessageTarget>();
    void* handle = target.get();
    EXPECT_TRUE(CMessageTarget::IsValid(handle));
    target.reset();
    EXPECT_FALSE(CMessageTarget::IsValid(handle));
    EXPECT_FALSE(CMessageTarget::Post(handle, 1, 0, 0));
    int local = 0;
    EXPECT_FALSE(CMessageTarget::IsValid(&local));
    EXPECT_FALSE(CMessageTarget::IsValid(nullptr));
}

namespace {

std::atomic<int> g_lateDeliveries{0};

// A backend that keeps the rule every backend keeps (enlist last, retire
// first) and counts every message that reaches it while it is not alive:
// still being built, or already destroyed. It lives in storage that
// outlasts it, so that a late delivery is counted instead of landing in
// freed memory.
class CWatchedTarget final : public CMessageTarget {
public:
    CWatchedTarget() {
        m_alive = true;
        Enlist();
    }
    ~CWatchedTarget() override {
        Retire();
        m_alive = false;
    }
    bool SetTimer(unsigned int, std::chrono::milliseconds) override { return false; }
    bool KillTimer(unsigned int) override { return false; }

protected:
    void Enqueue(const Message&) override {
        // A backend slow to take a message: time for a destruction that
        // does not wait for the post to finish.
        for (int i = 0; i < 200; ++i) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        if (!m_alive) {
            ++g_lateDeliveries;
        }
    }

private:
    std::atomic<bool> m_alive{false};
};

// Targets built and destroyed at one address, over and over, while a poster
// keeps posting to that address; how many of its posts were taken and
// refused.
template <class Target>
std::pair<long, long> ChurnUnderPosts() {
    alignas(Target) static unsigned char slot[sizeof(Target)];
    void* const address = slot;
    std::atomic<bool> done{false};
    std::atomic<long> delivered{0}, refused{0};
    std::thread poster([&] {
        while (!done) {
            (CMessageTarget::Post(address, 7, 0, 0) ? delivered : refused)++;
        }
    });
    while (refused == 0) {
        std::this_thread::yield();
    }
    // Until posts have met many live targets, within reason.
    const auto end = std::chrono::steady_clock::now() + 5s;
    for (int i = 0; i < 20000 || (delivered < 1000 && std::chrono::steady_clock::now() < end);
         ++i) {
        auto* target = new (slot) Target;
        target->~Target();
    }
    done = true;
    poster.join();
    return {delivered.load(), refused.load()};
}

}  // namespace

// Every post reaches a live target or none. The watched backend counts what
// reaches it unbuilt or destroyed; a post that reaches the queue backend or
// the base class half-built or half-destroyed ends the run.
TEST(MessageTarget, PostsRacingDestructionNeverReachADeadTarget) {
    g_lateDeliveries = 0;
    const auto [delivered, refused] = ChurnUnderPosts<CWatchedTarget>();
    EXPECT_EQ(0, g_lateDeliveries.load());
    // The race did happen: posts met live targets, and were refused
    // between them.
    EXPECT_GT(delivered, 0);
    EXPECT_GT(refused, 0);

    const auto [queued, none] = ChurnUnderPosts<CQueueMessageTarget>();
    EXPECT_GT(queued, 0);
    EXPECT_GT(none, 0);
}

TEST(MessageTarget, TimerRepeatsUntilKilled) {
    CQueueMessageTarget target;
    int ticks = 0;
    target.SetHandler([&](const Message& m) {
        if (m.id == zv::MSG_TIMER && m.wParam == 31337) {
            ++ticks;
        }
    });
    ASSERT_TRUE(target.SetTimer(31337, 10ms));
    EXPECT_TRUE(target.PumpUntil([&] { return ticks >= 3; }, 2s));
    EXPECT_TRUE(target.KillTimer(31337));
    EXPECT_FALSE(target.KillTimer(31337));
    const int after = ticks;
    Message m;
    EXPECT_FALSE(target.WaitMessage(m, 50ms));
    EXPECT_EQ(after, ticks);
}
