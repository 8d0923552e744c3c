/*
 * Checks a list that collects formatted lines under integer keys: Printf adds a line or raises the
 * count of an equal one, Sort puts the lines in key order, and Lines gives the result. Repeats are
 * merged as they are printed, before any sort. Lines of equal key stay in the order they came.
 */
#include "Core/SortAndPrint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SortAndPrint, SameKeyAndTextIsCountedOnceOtherwiseAppended)
{
    SortAndPrint list;
    list.Printf(5, "line %d", 1);
    list.Printf(5, "line %d", 1);
    list.Printf(5, "line %d", 2);  // same key, other text
    list.Printf(6, "line %d", 1);  // same text, other key
    list.Printf(5, "line %d", 1);

    // The last Printf matches the first entry although two others lie between, so a repeat is
    // looked for beyond the latest line.
    auto const& lines = list.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].m_key, 5);
    EXPECT_EQ(lines[0].m_text, "line 1");
    EXPECT_EQ(lines[0].m_count, 3);
    EXPECT_EQ(lines[1].m_text, "line 2");
    EXPECT_EQ(lines[1].m_count, 1);
    EXPECT_EQ(lines[2].m_key, 6);
    EXPECT_EQ(lines[2].m_count, 1);
}

TEST(SortAndPrint, SortOrdersByAscendingKeyKeepingTheOrderOfEqualKeys)
{
    SortAndPrint list;
    list.Printf(3, "c");
    list.Printf(-7, "a");
    list.Printf(3, "d");
    list.Printf(0, "b");
    list.Printf(-7, "a2");
    list.Sort();

    std::string order;
    for (auto const& line : list.Lines())
        order += line.m_text + " ";
    EXPECT_EQ(order, "a a2 b c d ");

    // Enough lines that an unstable sort would reorder equal keys.
    SortAndPrint many;
    // Odd numbers get key 1 and even ones -1, so the sorted text runs 00 02 .. 62, then 01 03 ..
    // 63.
    for (int i = 0; i < 64; ++i)
        many.Printf(i % 2 ? 1 : -1, "%02d", i);
    many.Sort();
    std::string expected;
    for (int i = 0; i < 64; i += 2)
        expected += std::to_string(i / 10) + std::to_string(i % 10) + " ";
    for (int i = 1; i < 64; i += 2)
        expected += std::to_string(i / 10) + std::to_string(i % 10) + " ";
    order.clear();
    for (auto const& line : many.Lines())
        order += line.m_text + " ";
    EXPECT_EQ(order, expected);
}

TEST(SortAndPrint, TextLongerThanTheBufferIsCutNotOverrun)
{
    std::string longText(20000, 'x');
    SortAndPrint list;
    list.Printf(1, "%s", longText.c_str());
    ASSERT_EQ(list.Lines().size(), 1u);
    // 8191 characters and a terminating zero make 8192 bytes.
    EXPECT_EQ(list.Lines()[0].m_text, std::string(8191, 'x'));
}

TEST(SortAndPrint, ArgumentsAreNotReadAsFormats)
{
    SortAndPrint list;
    list.Printf(1, "%s", "100% %d %s");
    EXPECT_EQ(list.Lines()[0].m_text, "100% %d %s");
}

} // namespace
