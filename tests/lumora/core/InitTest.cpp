/*
 * Checks that engine start and stop are counted, so that nested pairs run the registered steps
 * once. Two recording steps append to the shared gCalls, which each test clears before it starts.
 * The step list belongs to the whole process, so each test cuts it back to its former length at
 * the end.
 */
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/Init.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

void stepA(bool starting)
{
    gCalls.push_back(std::string("A") + (starting ? "+" : "-"));
}

void stepB(bool starting)
{
    gCalls.push_back(std::string("B") + (starting ? "+" : "-"));
}

TEST(EngineInit, nested_init_and_exit_run_the_steps_once_in_order_and_reverse)
{
    // Other steps may already be registered, so the expected counts are relative to this length.
    int const before = static_cast<int>(lumora::getInitializationSteps().size());
    EXPECT_EQ(lumora::registerInitStep(&stepA), before + 1);
    EXPECT_EQ(lumora::registerInitStep(&stepB), before + 2);
    gCalls.clear();

    EXPECT_TRUE(lumora::init());
    EXPECT_FALSE(lumora::init());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A+", "B+"}));
    // The initialising thread has its working scratch heap.
    EXPECT_EQ(lumora::core::getProcessBufferHeapSize(), lumora::core::MainThreadProcessBufferHeapSize);

    // Two inits are open, so this exit only closes the inner one and gCalls keeps its two entries.
    EXPECT_FALSE(lumora::exit());
    EXPECT_EQ(gCalls.size(), 2u);
    EXPECT_TRUE(lumora::exit());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A+", "B+", "B-", "A-"}));
    EXPECT_EQ(lumora::core::getProcessBufferHeapSize(), 0);

    // A later cycle runs them again.
    gCalls.clear();
    EXPECT_TRUE(lumora::init());
    EXPECT_TRUE(lumora::exit());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A+", "B+", "B-", "A-"}));

    // Leave the list as it was for other tests.
    auto& steps = lumora::getInitializationSteps();
    steps.resize(static_cast<std::size_t>(before));
}

TEST(EngineInit, exit_without_init_runs_no_step)
{
    int const before = static_cast<int>(lumora::getInitializationSteps().size());
    lumora::registerInitStep(&stepA);
    gCalls.clear();
    // The count drops below zero here, which is why the next init reports false and runs nothing.
    EXPECT_FALSE(lumora::exit());
    EXPECT_TRUE(gCalls.empty());
    // Back to balance: this init only undoes the stray exit.
    EXPECT_FALSE(lumora::init());
    EXPECT_TRUE(gCalls.empty());
    lumora::getInitializationSteps().resize(static_cast<std::size_t>(before));
}

} // namespace
