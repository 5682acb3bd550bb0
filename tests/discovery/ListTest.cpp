// The library's one list type: an ordered set with its own lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "discovery/NvdxList.h"

namespace {

using nvdx::CNvdxList;

// Count and At are separate calls, so the copy is one consistent picture only while no other
// thread changes the list.
std::vector<uint32_t> Items(const CNvdxList<uint32_t>& list) {
    std::vector<uint32_t> items;
    for (size_t i = 0; i < list.Count(); ++i) {
        items.push_back(list.At(i));
    }
    return items;
}

TEST(NvdxList, BehavesAsAnOrderedSet) {
    CNvdxList<uint32_t> list;
    // An empty list pops 0 instead of failing, so a caller storing 0 cannot tell the two apart.
    EXPECT_EQ(list.Pop(), 0u) << "empty";
    EXPECT_EQ(list.Append(10), 0);
    EXPECT_EQ(list.Append(20), 1);
    // Append returns the new value's index, or -1 for a duplicate. The refused 10 takes no index,
    // so 30 lands at 2.
    EXPECT_EQ(list.Append(10), -1);
    EXPECT_EQ(list.Append(30), 2);
    EXPECT_EQ(Items(list), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(list.At(3), 0u);

    EXPECT_TRUE(list.Find(20));
    EXPECT_FALSE(list.Find(99));
    // The callback answers like a comparison: 0 means match. Both 20 and 30 exceed 15, and the
    // earlier one is returned.
    EXPECT_EQ(list.FindIf([](const uint32_t& v) { return v > 15 ? 0 : 1; }), 20u);
    EXPECT_EQ(list.FindIf([](const uint32_t&) { return 1; }), 0u);

    EXPECT_TRUE(list.Remove(20));
    EXPECT_FALSE(list.Remove(20));
    EXPECT_EQ(list.Append(20), 2) << "a removed value may come back, at the end";
    EXPECT_EQ(Items(list), (std::vector<uint32_t>{10, 30, 20}));

    // Pop takes from the front, so values leave in the order they were appended.
    EXPECT_EQ(list.Pop(), 10u);
    EXPECT_EQ(list.Pop(), 30u);
    EXPECT_EQ(list.Pop(), 20u);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Find(10)) << "popped";
    EXPECT_EQ(list.Append(10), 0);

    EXPECT_EQ(list.Append(40), 1);
    list.Clear();
    EXPECT_FALSE(list.Find(40)) << "cleared";
    EXPECT_FALSE(list.Remove(40));
    EXPECT_EQ(list.Append(40), 0);
    EXPECT_EQ(list.Append(10), 1);
    EXPECT_EQ(Items(list), (std::vector<uint32_t>{40, 10}));
}

TEST(NvdxList, ClearHandsEveryValueToDispose) {
    CNvdxList<int*> list;
    for (int i = 0; i < 5; ++i) {
        list.Append(new int(i));
    }
    std::vector<int> disposed;
    // The list holds bare pointers, so the callback must free them. It runs once per value, in
    // list order.
    list.Clear([&](int*& value) {
        disposed.push_back(*value);
        delete value;
    });
    EXPECT_EQ(disposed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.Count(), 0u);
}

TEST(NvdxList, ConcurrentAppendsKeepEachValueOnce) {
    CNvdxList<uint32_t> list;
    constexpr uint32_t VALUES = 2000;
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            // Six threads offer the same 2000 values: 12000 attempts, of which 2000 may succeed.
            for (uint32_t v = 1; v <= VALUES; ++v) {
                if (list.Append(v) >= 0) {
                    ++accepted;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(accepted.load(), int(VALUES));
    EXPECT_EQ(list.Count(), VALUES);
}

}  // namespace
