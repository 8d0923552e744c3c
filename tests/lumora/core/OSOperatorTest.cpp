/*
 * Checks what the operating system object reports: its version text, its memory figures, and the
 * clipboard and processor speed calls that have no effect here.
 */
#include "lumora/core/COSOperator.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(COSOperator, version_text_is_widened_and_lives_with_the_object)
{
    boost::intrusive_ptr<lumora::COSOperator> os(new lumora::COSOperator("tablet - VNF"));
    wchar_t const* text = os->getOperationSystemVersion();
    EXPECT_EQ(std::wstring(text), L"tablet - VNF");
    // The same address on a second call shows that the text is stored, not built anew for each
    // caller.
    EXPECT_EQ(os->getOperationSystemVersion(), text);
}

TEST(COSOperator, bytes_above_0x7f_widen_with_sign_extension)
{
    lumora::COSOperator os("\xE9");
    // The byte 0xE9 is 233 unsigned and 233 - 256 = -23 as a signed char; the wide character must
    // come from -23.
    EXPECT_EQ(static_cast<long>(os.getOperationSystemVersion()[0]), static_cast<long>(static_cast<wchar_t>(-23)));
}

TEST(COSOperator, clipboard_and_processor_speed_do_nothing)
{
    lumora::COSOperator os("x");
    os.copyToClipboard("text");
    EXPECT_EQ(os.getTextFromClipboard(), nullptr);
    unsigned int mhz = 77;
    EXPECT_FALSE(os.getProcessorSpeedMHz(&mhz));
    // A failed query must leave the caller's variable alone.
    EXPECT_EQ(mhz, 77u);
}

TEST(COSOperator, system_memory_in_kib_with_optional_outputs)
{
    lumora::COSOperator os("x");
    EXPECT_TRUE(os.getSystemMemory(nullptr, nullptr));
    unsigned int total = 0;
    unsigned int available = 0;
    ASSERT_TRUE(os.getSystemMemory(&total, &available));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    unsigned int onlyTotal = 0;
    EXPECT_TRUE(os.getSystemMemory(&onlyTotal, nullptr));
    EXPECT_EQ(onlyTotal, total);
}

} // namespace
