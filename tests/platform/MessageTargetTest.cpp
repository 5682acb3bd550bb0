#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

TEST(MessageTarget, PostsRacingDestructionNeverReachADeadTarget) {
    std::atomic<void*> current{nullptr};
    std::atomic<bool> done{false};
    std::thread poster([&] {
        while (!done) {
            CMessageTarget::Post(current.load(), 7, 0, 0);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto target = std::make_unique<CQueueMessageTarget>();
        current = target.get();
        current = nullptr;
    }
    done = true;
    poster.join();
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
