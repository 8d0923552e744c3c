/*
 * Calls InitMemory twice and checks that the first call leaves an empty, named time set, that the
 * second keeps the same object, and that neither changes the current allocator.
 */
#include "Core/Memory.h"
#include "Core/Performance.h"

#include "vnf/memory/CustomAllocator.h"

#include <gtest/gtest.h>

namespace {

TEST(InitMemory, CreatesTheTimeSetOnceAndLeavesTheAllocatorStackAlone)
{
    // Remembered before the first call, since the check compares the allocator with itself from
    // before.
    CustomAllocator* top = GetCustomAllocator();

    EXPECT_EQ(InitMemory(0), 1);
    ASSERT_NE(gPerformanceTime, nullptr);
    EXPECT_STREQ(gPerformanceTime->GetName(), " TIME ");
    EXPECT_TRUE(gPerformanceTime->m_points.empty());
    EXPECT_TRUE(gPerformanceTime->m_previous.empty());
    EXPECT_EQ(GetCustomAllocator(), top);

    Performance* first = gPerformanceTime;
    EXPECT_EQ(InitMemory(0), 1);
    EXPECT_EQ(gPerformanceTime, first) << "a second call keeps the set";

    // The hooks still serve the process as before.
    void* p = CustomAlloc(24);
    ASSERT_NE(p, nullptr);
    CustomFree(p);
}

} // namespace
