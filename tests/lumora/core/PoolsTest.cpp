/*
 * Checks the fixed-size cell pools: cell sizes, reuse of freed cells, growth beyond the first
 * chunk and use from several threads. The pools outlive a single test, so each test gives back the
 * cells it took.
 */
#include "lumora/memory/Pools.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using namespace lumora::memory;

TEST(Pools, cells_have_the_specified_sizes_and_are_reused)
{
    EXPECT_GE(Matrix4Pool().get_requested_size(), 68u);
    EXPECT_GE(Aabbox3dfPool().get_requested_size(), 24u);
    EXPECT_GE(RenderTreePool().get_requested_size(), 20u);

    void* a = allocMatrix4Cell(68);
    void* b = allocMatrix4Cell(68);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    freeMatrix4Cell(b);
    void* c = allocMatrix4Cell(68);
    EXPECT_EQ(c, b); // the free list hands back the last freed cell
    freeMatrix4Cell(c);
    freeMatrix4Cell(a);
    freeMatrix4Cell(nullptr);
}

TEST(Pools, pool_grows_past_its_first_chunk_with_distinct_cells)
{
    std::vector<void*> cells;
    std::set<void*> unique;
    for (std::size_t i = 0; i < PoolFirstChunkCells * 3; ++i) {
        void* p = allocMatrix4Cell(68);
        // Byte 67 is the last of the 68 requested, so a cell that is too small would be overrun
        // here.
        static_cast<unsigned char*>(p)[67] = 1;
        cells.push_back(p);
        unique.insert(p);
    }
    EXPECT_EQ(unique.size(), cells.size());
    for (void* p : cells)
        freeMatrix4Cell(p);
}

TEST(Pools, matrix_cells_are_shared_safely_between_threads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // There is no expectation in the loop: a cell given to two threads at once, or a
            // damaged free list, would show as a crash or a sanitizer report.
            for (int i = 0; i < 2000; ++i) {
                void* p = allocMatrix4Cell(68);
                static_cast<unsigned char*>(p)[0] = static_cast<unsigned char>(i);
                freeMatrix4Cell(p);
            }
        });
    for (auto& t : threads)
        t.join();
}

} // namespace
