// The cells scene nodes and meshes are allocated from: every size class and the heap beyond
// the largest, blocks never overlapping while held, from several threads at once.
#include "lumora/collada/construction/SceneObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace lumora::collada;

TEST(SceneObjectPool, BlocksOfEverySizeStayApartAcrossThreads)
{
    const std::size_t sizes[] = {1, 63, 64, 65, 448, SceneObjectMaxCellSize, SceneObjectMaxCellSize + 1, 4000};
    auto work = [&](unsigned char mark) {
        for (int round = 0; round < 50; ++round) {
            std::vector<std::pair<unsigned char*, std::size_t>> held;
            for (std::size_t size : sizes) {
                for (int k = 0; k < 3; ++k) {
                    auto* block = static_cast<unsigned char*>(allocSceneObject(size));
                    ASSERT_NE(block, nullptr);
                    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
                    std::memset(block, mark, size);
                    held.emplace_back(block, size);
                }
            }
            // A block written by another holder would show another mark.
            for (auto [block, size] : held) {
                EXPECT_EQ(block[0], mark);
                EXPECT_EQ(block[size - 1], mark);
            }
            for (auto [block, size] : held)
                freeSceneObject(block, size);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned char mark = 1; mark <= 4; ++mark)
        threads.emplace_back(work, mark);
    for (std::thread& t : threads)
        t.join();
    freeSceneObject(nullptr, 64); // nothing to give back
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_HEAP_ONLY 1
#endif
#endif

namespace {

// A thread keeps the cells it gives back and hands them out again; when it ends they go back to
// the pools, where another thread finds them.
TEST(SceneObjectPool, CellsAThreadKeptGoBackWhenItEnds)
{
#ifdef POOL_TEST_HEAP_ONLY
    GTEST_SKIP() << "the pools are off under AddressSanitizer";
#else
    constexpr std::size_t Size = 960; // a class no other test here uses
    constexpr int Count = 8;
    std::vector<void*> kept;
    std::thread first([&] {
        for (int i = 0; i < Count; ++i)
            kept.push_back(allocSceneObject(Size));
        for (void* cell : kept)
            freeSceneObject(cell, Size);
        // Handed out again on this thread, last given back first.
        void* again = allocSceneObject(Size);
        EXPECT_EQ(again, kept.back());
        freeSceneObject(again, Size);
    });
    first.join();
    std::vector<void*> found;
    std::thread second([&] {
        for (int i = 0; i < Count; ++i)
            found.push_back(allocSceneObject(Size));
        for (void* cell : found)
            freeSceneObject(cell, Size);
    });
    second.join();
    std::sort(kept.begin(), kept.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, kept);
#endif
}

} // namespace
