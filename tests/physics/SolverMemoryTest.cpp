// Box2D's large blocks: an island that outgrows the world's fixed stack takes
// its contact arrays from the heap every step; the physics module keeps them
// for the next step and gives them back when a world goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PhysicsScript.h"
#include "SolverMemory.h"

namespace physics_test {
namespace {

using physics::SolverMemory;

TEST(SolverMemory, LargeBlocksAreKeptAndServeTheNextRequestThatFits)
{
    SolverMemory::Release();
    const size_t large = SolverMemory::kLarge;

    void* small = SolverMemory::Allocate(1000);
    ASSERT_NE(small, nullptr);
    SolverMemory::Free(small);
    EXPECT_EQ(0u, SolverMemory::GetKeptCount());

    const size_t takes = SolverMemory::GetHeapTakes();
    void* a = SolverMemory::Allocate(4 * large);
    void* b = SolverMemory::Allocate(2 * large);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(takes + 2, SolverMemory::GetHeapTakes());
    std::memset(a, 1, 4 * large);
    std::memset(b, 2, 2 * large);
    SolverMemory::Free(a);
    SolverMemory::Free(b);
    EXPECT_EQ(2u, SolverMemory::GetKeptCount());

    // The smallest block that is big enough; a little more than was asked
    // for the first time still fits the same block.
    EXPECT_EQ(b, SolverMemory::Allocate(2 * large + large / 8));
    EXPECT_EQ(a, SolverMemory::Allocate(3 * large));
    EXPECT_EQ(takes + 2, SolverMemory::GetHeapTakes());
    EXPECT_EQ(0u, SolverMemory::GetKeptCount());
    // Nothing kept is big enough: the heap's.
    SolverMemory::Free(b);
    void* c = SolverMemory::Allocate(16 * large);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(takes + 3, SolverMemory::GetHeapTakes());
    std::memset(c, 3, 16 * large);
    SolverMemory::Free(a);
    SolverMemory::Free(c);
    SolverMemory::Release();
    EXPECT_EQ(0u, SolverMemory::GetKeptCount());
}

TEST(SolverMemory, AtMostAFewBlocksAreKeptAndTheBiggestStay)
{
    SolverMemory::Release();
    const size_t large = SolverMemory::kLarge;
    std::vector<void*> blocks;
    for (size_t i = 1; i <= SolverMemory::kKept + 2; ++i)
        blocks.push_back(SolverMemory::Allocate(i * large));
    for (void* block : blocks)
        SolverMemory::Free(block);
    EXPECT_EQ(SolverMemory::kKept, SolverMemory::GetKeptCount());
    // The two smallest went back to the heap: a request of their size gets
    // the smallest kept one, which is the third.
    EXPECT_EQ(blocks[2], SolverMemory::Allocate(large));
    SolverMemory::Free(blocks[2]);
    SolverMemory::Release();
    EXPECT_EQ(0u, SolverMemory::GetKeptCount());
}

// A pile big enough that its island's contact arrays do not fit the solver's
// stack. Box2D's own calls reach the module only where the library is shared.
TEST_F(PhysicsTest, ASteadyPileTakesNoNewBlocksAndItsWorldGivesThemBack)
{
#if !defined(VELMORA_BOX2D_SHARED)
    GTEST_SKIP() << "Box2D is linked from its sources and keeps its own allocation";
#else
    SolverMemory::Release();
    Run("w = physics.createWorld()\n"
        "box(w, 8, 10.5, 8, 0.5)\n"
        "box(w, -0.5, 5, 0.5, 6)\n"
        "box(w, 16.5, 5, 0.5, 6)\n"
        "for i = 0, 799 do box(w, 0.5 + (i % 30) * 0.5, 9 - math.floor(i / 30) * 0.45, 0.2, 0.2, 2) end\n"
        "for i = 1, 250 do w:Step(1 / 50, 8, 3) end\n");
    ASSERT_EQ("", Errors());
    // Two blocks a step while it piles up without the kept ones; with them a
    // new one only when the island has grown past the old ones.
    const size_t settled = SolverMemory::GetHeapTakes();
    EXPECT_GT(settled, 1u) << "the pile's island should outgrow the stack";
    EXPECT_LT(settled, 25u);
    EXPECT_GT(SolverMemory::GetKeptCount(), 0u);
    Run("for i = 1, 50 do w:Step(1 / 50, 8, 3) end\n");
    EXPECT_EQ(settled, SolverMemory::GetHeapTakes());
    // The collector deletes a released world.
    Run("w:Release() w = nil collectgarbage() collectgarbage()\n");
    ASSERT_EQ("", Errors());
    EXPECT_EQ(0u, SolverMemory::GetKeptCount());
#endif
}

}  // namespace
}  // namespace physics_test
