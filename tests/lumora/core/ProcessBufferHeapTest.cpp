/*
 * Checks a per-thread scratch heap that hands out buffers from one block in stack fashion. A
 * buffer goes on top; releasing one below the top only marks it free, and the space returns once
 * everything above it is gone. Requests that don't fit go to the general heap unless that is
 * switched off. The later tests reach the heap through the thread functions, and use threads of
 * their own so that the heap of the test thread is left alone.
 */
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/os/Printer.h"
#include "lumora/thread/ThisThread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using lumora::core::CProcessBufferHeap;
// The size table fixes this at 16 bytes: a 1000-byte request takes 63 payload units plus one for
// its tags, 64 in all.
constexpr int U = CProcessBufferHeap::UnitBytes;

// Keeps each message as its level number, a space and the text, so an error, level 3, reads "3
// ...". Hints and wide texts are dropped, and formatted text is cut to 255 characters by the
// buffer in logv.
class LineLogger : public lumora::ILogger {
public:
    lumora::E_LOG_LEVEL getLogLevel() const override { return lumora::ELL_TRACE; }
    void setLogLevel(lumora::E_LOG_LEVEL) override {}
    void log(char const* text, lumora::E_LOG_LEVEL level) override { lines.push_back(std::to_string(level) + " " + text); }
    void log(char const* text, char const* hint, lumora::E_LOG_LEVEL level) override { log(text, level); }
    void log(wchar_t const*, lumora::E_LOG_LEVEL) override {}
    void logv(lumora::E_LOG_LEVEL level, char const* format, std::va_list args) override
    {
        char buf[256];
        std::vsnprintf(buf, sizeof buf, format, args);
        log(buf, level);
    }
    std::vector<std::string> lines;
};

// Routes the printer's output to a LineLogger for the length of a test. The plain pointer is there
// to read the lines and must not be used after the destructor has reset the printer's logger.
class LoggerInstalled {
public:
    LoggerInstalled() : logger(new LineLogger) { lumora::os::Printer::Logger = logger; }
    ~LoggerInstalled() { lumora::os::Printer::Logger.reset(); }
    LineLogger* logger;
};

bool aligned16(void const* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// Bytes taken from the block so far.
int used(CProcessBufferHeap const& heap)
{
    // getAvailableMemory already leaves out the unit that the next buffer's tags would take, so it
    // is subtracted here as well. An empty 1024-byte heap offers 1008, which gives 1024 - 1008 -
    // 16 = 0.
    return heap.getSize() - heap.getAvailableMemory() - U;
}

// Units are the payload rounded up to whole units, plus one that header and footer share. So 16
// bytes take 1 + 1 = 2 units, 17 take 2 + 1 = 3, and 0 takes just the tag unit.
struct SizeCase {
    int request;
    int units;
};

class RunSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RunSize, request_takes_header_payload_and_footer_units)
{
    CProcessBufferHeap heap(1024);
    void* p = heap.alloc(GetParam().request);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(heap.isInside(p));
    EXPECT_TRUE(aligned16(p));
    EXPECT_EQ(used(heap), GetParam().units * U);
    heap.release(p);
    EXPECT_EQ(used(heap), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RunSize,
                         ::testing::Values(SizeCase{0, 1}, SizeCase{1, 2}, SizeCase{15, 2}, SizeCase{16, 2},
                                           SizeCase{17, 3}, SizeCase{32, 3}, SizeCase{33, 4}, SizeCase{1000, 64}),
                         [](auto const& info) { return "request" + std::to_string(info.param.request); });

TEST(ProcessBufferHeap, zero_byte_request_gives_a_non_null_pointer)
{
    CProcessBufferHeap heap(256);
    void* a = heap.alloc(0);
    void* b = heap.alloc(0);
    ASSERT_NE(a, nullptr);
    // Each empty buffer still uses its tag unit, which keeps the two addresses apart.
    EXPECT_NE(a, b);
    heap.release(b);
    heap.release(a);
    EXPECT_TRUE(heap.isEmpty());
}

TEST(ProcessBufferHeap, every_payload_is_16_byte_aligned_and_writable)
{
    CProcessBufferHeap heap(4096);
    std::vector<unsigned char*> ps;
    for (int size : {1, 3, 7, 12, 16, 20, 31, 48, 5, 100}) {
        auto* p = static_cast<unsigned char*>(heap.alloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned16(p)) << size;
        for (int i = 0; i < size; ++i)
            p[i] = 0xAB; // a tag overwrite would break the releases below
        ps.push_back(p);
    }
    for (auto it = ps.rbegin(); it != ps.rend(); ++it)
        heap.release(*it);
    EXPECT_TRUE(heap.isEmpty());
}

TEST(ProcessBufferHeap, releases_below_top_wait_until_the_top_goes)
{
    CProcessBufferHeap heap(1024);
    void* a = heap.alloc(10);
    void* b = heap.alloc(20);
    void* c = heap.alloc(30);
    // The three runs take 2 + 3 + 3 units, 128 bytes in all, and that figure must hold until c
    // goes.
    int const full = used(heap);
    heap.release(b);
    EXPECT_EQ(used(heap), full);
    heap.release(a);
    EXPECT_EQ(used(heap), full); // top still above C
    heap.release(c);
    EXPECT_TRUE(heap.isEmpty());
    EXPECT_EQ(used(heap), 0);
}

TEST(ProcessBufferHeap, releasing_top_also_drops_the_free_run_beneath)
{
    CProcessBufferHeap heap(1024);
    void* a = heap.alloc(16);
    int const afterA = used(heap);
    void* b = heap.alloc(16);
    void* c = heap.alloc(16);
    heap.release(b);
    heap.release(c);
    // Three runs of 32 bytes make 96. With b already free, releasing c takes the top from 96 down
    // to 32, not just to 64.
    EXPECT_EQ(used(heap), afterA);
    heap.release(a);
    EXPECT_TRUE(heap.isEmpty());
}

// The orders make a freed run meet free neighbours below, above, on both sides or not at all, so
// that each way of merging is passed through.
struct MergeCase {
    char const* name;
    std::vector<int> releaseOrder; // indices of runs 0..4; run 4 is the top
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, freed_neighbours_merge_and_top_returns_to_begin)
{
    CProcessBufferHeap heap(2048);
    void* runs[5];
    int const sizes[5] = {8, 40, 24, 56, 16};
    for (int i = 0; i < 5; ++i)
        runs[i] = heap.alloc(sizes[i]);
    // The sizes take 2 + 4 + 3 + 5 + 2 = 16 units, so 256 bytes stay in use for as long as run 4
    // is held.
    int const full = used(heap);
    bool topReleased = false;
    for (int index : GetParam().releaseOrder) {
        heap.release(runs[index]);
        if (index == 4)
            topReleased = true;
        // Once the top run is gone, the amount in use depends on which lower runs are free
        // already, so no fixed figure can be expected.
        if (!topReleased) {
            EXPECT_EQ(used(heap), full) << GetParam().name;
        }
    }
    EXPECT_TRUE(heap.isEmpty()) << GetParam().name;
    // The space is whole again: one request can take all of it.
    void* all = heap.alloc(heap.getAvailableMemory());
    // The request is 2048 - 16 = 2032 bytes, or 127 units plus one for tags: exactly the whole
    // block. A leftover piece of an old run would make it miss.
    EXPECT_TRUE(heap.isInside(all));
    heap.release(all);
}

INSTANTIATE_TEST_SUITE_P(Table, Merge,
                         ::testing::Values(MergeCase{"down", {1, 2, 3, 0, 4}}, MergeCase{"up", {3, 2, 1, 0, 4}},
                                           MergeCase{"both sides", {1, 3, 2, 0, 4}},
                                           MergeCase{"top first", {4, 3, 2, 1, 0}},
                                           MergeCase{"bottom first", {0, 1, 2, 3, 4}},
                                           MergeCase{"alternate", {0, 2, 1, 3, 4}}),
                         [](auto const& info) {
                             // Google Test accepts only letters, digits and underscores in these
                             // names, so "both sides" becomes "both_sides".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST(ProcessBufferHeap, merged_hole_is_reused_only_after_top_drops)
{
    CProcessBufferHeap heap(1024);
    void* a = heap.alloc(16);
    void* b = heap.alloc(16);
    void* c = heap.alloc(16);
    heap.release(a);
    heap.release(b);
    // A new buffer goes on top, above C; the hole below is not searched.
    void* d = heap.alloc(16);
    EXPECT_GT(d, c);
    // This only widens the hole, as d now holds the top; releasing d then empties the heap.
    heap.release(c);
    heap.release(d);
    EXPECT_TRUE(heap.isEmpty());
}

TEST(ProcessBufferHeap, request_that_does_not_fit_switches_to_general_heap_when_excess_enabled)
{
    CProcessBufferHeap heap(64);
    ASSERT_TRUE(heap.isExcessEnabled());
    // 100 bytes need 7 + 1 units, 128 bytes, and the block has 64.
    auto* p = static_cast<unsigned char*>(heap.alloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(heap.isInside(p));
    for (int i = 0; i < 100; ++i)
        p[i] = 1;
    // A buffer from the general heap leaves no trace in the block, so the heap counts as empty
    // while p is still held.
    EXPECT_TRUE(heap.isEmpty());
    heap.release(p); // frees the array (ASan checks the pairing)

    heap.setExcessEnabled(false);
    EXPECT_EQ(heap.alloc(100), nullptr);
    // 48 bytes plus the tag unit fill the 64-byte block to the end. Nothing is left even for tags,
    // hence the available figure of -16, and a request for 0 bytes fails too.
    void* fits = heap.alloc(64 - U);
    EXPECT_TRUE(heap.isInside(fits));
    EXPECT_EQ(heap.getAvailableMemory(), -U);
    EXPECT_EQ(heap.alloc(0), nullptr);
    heap.release(fits);
}

TEST(ProcessBufferHeap, negative_request_gives_null)
{
    CProcessBufferHeap heap(64);
    // The general heap is enabled at this point, yet a negative size must not be passed on to it.
    EXPECT_EQ(heap.alloc(-1), nullptr);
    EXPECT_TRUE(heap.isEmpty());
}

TEST(ProcessBufferHeap, block_is_made_on_first_allocation_with_the_default_size)
{
    CProcessBufferHeap heap(256);
    // Size 0 gives the block up, but the 256 from the constructor is remembered. The next
    // allocation makes a block of that size, although 8 bytes would need only 32.
    ASSERT_EQ(heap.setSize(0, false), 0);
    EXPECT_EQ(heap.getSize(), 0);
    void* p = heap.alloc(8);
    EXPECT_EQ(heap.getSize(), 256);
    EXPECT_TRUE(heap.isInside(p));
    heap.release(p);
}

TEST(ProcessBufferHeap, resizing_is_refused_while_buffers_are_allocated_unless_forced)
{
    CProcessBufferHeap heap(256);
    void* p = heap.alloc(8);
    EXPECT_EQ(heap.setSize(256, false), 0); // same size: nothing to do
    // 250 bytes round up to 16 units, which is 256 again, so the call succeeds even with p
    // allocated.
    EXPECT_EQ(heap.setSize(250, false), 0); // rounds to the same units
    EXPECT_EQ(heap.setSize(512, false), 1);
    EXPECT_TRUE(heap.isInside(p));
    heap.release(p);
    EXPECT_EQ(heap.setSize(512, false), 0);
    EXPECT_EQ(heap.getSize(), 512);
    // Left allocated on purpose: the forced resize must free the block regardless, and the
    // buffer's address is dead from then on.
    heap.alloc(8);
    EXPECT_EQ(heap.setSize(0, true), 0);
    EXPECT_EQ(heap.getSize(), 0);
}

TEST(ProcessBufferHeap, empty_main_size_heap_offers_its_size_less_one_unit)
{
    CProcessBufferHeap heap(lumora::core::MainThreadProcessBufferHeapSize);
    EXPECT_EQ(heap.getSize(), 0x21800);
    // 0x21800 is 137216, so a single request can be up to 137200 bytes.
    EXPECT_EQ(heap.getAvailableMemory(), 0x21800 - U);
}

TEST(ProcessBufferHeap, release_of_a_pointer_that_is_not_a_live_buffer_is_refused)
{
    LoggerInstalled installed;
    CProcessBufferHeap heap(256);
    auto* a = static_cast<unsigned char*>(heap.alloc(32));
    void* b = heap.alloc(32);
    // With b on top, the freed run stays in the block. The second release therefore finds a run
    // already marked free, and must refuse it instead of merging it again.
    heap.release(a);
    heap.release(a);      // twice
    heap.release(a + 16); // inside a buffer
    // One line for each refused call; the first release of a logs nothing.
    EXPECT_EQ(installed.logger->lines.size(), 2u);
    heap.release(b);
    EXPECT_TRUE(heap.isEmpty());
}

TEST(ProcessBufferHeap, release_inside_a_buffer_whose_data_looks_like_a_huge_tag_is_refused)
{
    LoggerInstalled installed;
    CProcessBufferHeap heap(256);
    auto* a = static_cast<std::int64_t*>(heap.alloc(64));
    void* b = heap.alloc(32);
    // Payload data around a + 2 posing as a header and footer: a run so long that its end,
    // reckoned in wrapping arithmetic, lands back inside the buffer.
    std::int64_t const tag = (std::int64_t{1} << 60) + 1;
    // The count stands for 2^60 + 1 units of 16 bytes, or 2^64 + 16 bytes, which wraps to 16. A
    // run of 16 bytes starting at a[1] has its footer at a[2], so the two forged tags agree with
    // each other and only a range check can tell.
    a[1] = tag;
    a[2] = tag;
    heap.release(a + 2);
    EXPECT_EQ(installed.logger->lines.size(), 1u);
    // A refused release must not write to the caller's data.
    EXPECT_EQ(a[1], tag);
    heap.release(b);
    heap.release(a);
    EXPECT_TRUE(heap.isEmpty());
}

TEST(ProcessBufferHeap, dump_lists_allocated_buffers_with_address_and_size)
{
    LineLogger logger;
    CProcessBufferHeap heap(256);
    void* a = heap.alloc(10);
    void* b = heap.alloc(40);
    void* c = heap.alloc(0);
    heap.release(b);
    // The count covers a and c; b is free and is skipped.
    EXPECT_EQ(heap.dump(&logger, lumora::ELL_ERROR), 2);
    ASSERT_EQ(logger.lines.size(), 2u);
    char want[64];
    // The size shown is the payload in whole units, so the 10 bytes asked for appear as 16, and an
    // empty buffer as 0.
    std::snprintf(want, sizeof want, "3 0x%08lx: %8d", reinterpret_cast<unsigned long>(a), 16);
    EXPECT_EQ(logger.lines[0], want);
    std::snprintf(want, sizeof want, "3 0x%08lx: %8d", reinterpret_cast<unsigned long>(c), 0);
    EXPECT_EQ(logger.lines[1], want);
    // Without a logger the buffers are still counted.
    EXPECT_EQ(heap.dump(nullptr, lumora::ELL_ERROR), 2);
    heap.release(c);
    heap.release(a);
}

TEST(ProcessBufferHeap, destroying_with_allocated_buffers_logs_them_and_frees_the_block)
{
    LoggerInstalled installed;
    {
        CProcessBufferHeap heap(256);
        heap.alloc(8);
    }
    // A heading and one line for the single buffer left behind.
    ASSERT_EQ(installed.logger->lines.size(), 2u);
    EXPECT_EQ(installed.logger->lines[0], "3 Destroying process buffer heap with allocated blocks:");
}

TEST(ProcessBufferHeap, shutdown_step_frees_the_heap_even_with_buffers_left)
{
    LoggerInstalled installed;
    std::thread([&] {
        lumora::thread::this_thread::init();
        lumora::core::processBufferHeapInit(true);
        EXPECT_EQ(lumora::core::getProcessBufferHeapSize(), 0x21800);
        void* p = lumora::core::allocProcessBuffer(24);
        EXPECT_TRUE(lumora::core::getProcessBufferHeap()->isInside(p));
        // The heap must be shut down before uninit, which takes the thread's heap away altogether.
        lumora::core::processBufferHeapInit(false);
        EXPECT_EQ(lumora::core::getProcessBufferHeapSize(), 0);
        lumora::thread::this_thread::uninit();
        EXPECT_EQ(lumora::core::getProcessBufferHeap(), nullptr);
    }).join();
    auto const& lines = installed.logger->lines;
    // Heading, one line for the 24-byte buffer, and the closing notice. The lines are read after
    // the join, so the thread is no longer writing them.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "3 Freeing process buffer heap would fail due to the following allocated blocks:");
    EXPECT_EQ(lines[2], "3 Freeing anyways (at Lumora exit)");
}

TEST(ProcessBufferHeap, thread_without_a_heap_uses_the_general_heap)
{
    std::thread([] {
        // A failed ASSERT returns from the lambda only, which ends this thread's work but not the
        // test function.
        ASSERT_EQ(lumora::core::getProcessBufferHeap(), nullptr);
        void* p = lumora::core::allocProcessBuffer(40);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned16(p));
        lumora::core::releaseProcessBuffer(p);
        lumora::core::releaseProcessBuffer(nullptr);
        // The result 2 means the thread has no heap to resize, as opposed to 0 for success.
        EXPECT_EQ(lumora::core::setProcessBufferHeapSize(64), 2);
    }).join();
}

TEST(ProcessBufferHeap, thread_init_gives_an_empty_heap_whose_buffers_overflow)
{
    std::thread([] {
        lumora::thread::this_thread::init();
        ASSERT_NE(lumora::core::getProcessBufferHeap(), nullptr);
        EXPECT_EQ(lumora::core::getProcessBufferHeapSize(), 0);
        void* p = lumora::core::allocProcessBuffer(40);
        // The heap exists but has size 0, so the 40 bytes come from the general heap, and p must
        // be released there again.
        EXPECT_FALSE(lumora::core::getProcessBufferHeap()->isInside(p));
        lumora::core::releaseProcessBuffer(p);
        EXPECT_EQ(lumora::core::setProcessBufferHeapSize(128), 0);
        {
            // Eight floats are 32 bytes, 48 with the tag unit, so they fit the new 128-byte block.
            lumora::core::SScopedProcessArray<float> floats(8);
            EXPECT_TRUE(lumora::core::getProcessBufferHeap()->isInside(floats.get()));
            floats[7] = 1.0f;
        }
        EXPECT_TRUE(lumora::core::getProcessBufferHeap()->isEmpty());
        // No uninit: the thread's end gives the heap back (LeakSanitizer checks).
    }).join();
}

TEST(ProcessBufferHeap, scoped_array_taking_another_buffer_gives_the_old_one_back)
{
    std::thread([] {
        lumora::thread::this_thread::init();
        ASSERT_EQ(lumora::core::setProcessBufferHeapSize(1024), 0);
        {
            lumora::core::SScopedProcessArray<char> scratch;
            EXPECT_EQ(scratch.get(), nullptr);
            scratch.reset(static_cast<char*>(lumora::core::allocProcessBuffer(32)));
            char* second = static_cast<char*>(lumora::core::allocProcessBuffer(32));
            // The first buffer lies below second, so its release leaves a hole that goes away when
            // second is released at the end of the scope. An empty heap afterwards proves that
            // both were given back.
            scratch.reset(second);
            EXPECT_EQ(scratch.get(), second);
            // Releasing here would leave scratch holding a dead buffer, and the scope's end would
            // release it a second time.
            scratch.reset(second); // the same buffer again is kept, not released
            EXPECT_EQ(scratch.get(), second);
        }
        EXPECT_TRUE(lumora::core::getProcessBufferHeap()->isEmpty());
    }).join();
}

} // namespace
