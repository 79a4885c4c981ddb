// The item list that holds the selection snapshot: resizing, and a growth the
// allocator refuses.
#include <gtest/gtest.h>

#include <cstdint>

#include "commands/item_id_list.h"
#include "commands/memory.h"

namespace {

TEST(ItemIdList, ResizeKeepsTheFirstIdsAndAFailedGrowthKeepsTheOldStorage) {
    ItemIdList list;
    for (std::uintptr_t i = 1; i <= 15; ++i)
        list.append(reinterpret_cast<ItemId>(i));
    EXPECT_EQ(list.capacity, 20u);
    EXPECT_TRUE(list.resize(12));
    EXPECT_EQ(list.count, 12u);
    EXPECT_EQ(list.items[11], reinterpret_cast<ItemId>(12));
    EXPECT_TRUE(list.resize(12));
    moduleAllocFailAt(1, true);
    EXPECT_FALSE(list.resize(40));
    list.append(reinterpret_cast<ItemId>(99));  // full: cannot grow, the ID is dropped
    moduleAllocDisarm();
    EXPECT_EQ(list.count, 12u);
    EXPECT_EQ(list.capacity, 12u);
    list.release();
    EXPECT_EQ(list.items, nullptr);
}

}  // namespace
