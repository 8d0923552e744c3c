/*
 * Checks how a static text splits its caption into lines, measures it, and saves and loads its
 * settings. Most expectations are pixel sums: a line has the element's width less six to fill, and
 * a word that would reach that limit starts the next line. The split lines are read back through
 * getBrokenText, while getText shows the stored caption, which itself changes when line feeds are
 * stripped.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIStaticText.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

// The built-in font advances 7 pixels a character and is 7 pixels high.
namespace {

// The cast reaches getBrokenText and relies on the environment creating a CGUIStaticText. The
// returned pointer takes its own reference before e drops the one it holds.
boost::intrusive_ptr<CGUIStaticText> text(guitest::GUIWorld& w, const wchar_t* t, int width, bool wrap = true)
{
    auto e = w.Env->addStaticText(t, {0, 0, width, 100}, false, wrap);
    return static_cast<CGUIStaticText*>(e.get());
}

} // namespace

TEST(GUIStaticText, word_wrap_keeps_a_line_while_it_measures_less_than_the_width_less_six)
{
    guitest::GUIWorld w;
    // "aa bb cc": words of 14, spaces of 7. 106 wide leaves 100 pixels.
    auto t = text(w, L"aaaa bbbb cccc dddd", 106);
    // "aaaa bbbb cccc" is 98 wide, fits; adding " dddd" would be 133.
    ASSERT_EQ(t->getBrokenText().size(), 2u);
    // Three words of 28 and two spaces of 7 make 98, below the limit of 100. The space at the
    // break belongs to neither line.
    EXPECT_EQ(t->getBrokenText()[0], L"aaaa bbbb cccc");
    EXPECT_EQ(t->getBrokenText()[1], L"dddd");
    // Two lines of 7 pixels each.
    EXPECT_EQ(t->getTextHeight(), 14);
}

TEST(GUIStaticText, hyphen_stays_on_the_line_it_ends_and_a_space_is_dropped)
{
    guitest::GUIWorld w;
    // 66 leaves 60 pixels. Seven letters and the hyphen take 56 and fit, whereas all 15 characters
    // need 105.
    auto hyphen = text(w, L"aaaaaaa-bbbbbbb", 66);
    ASSERT_EQ(hyphen->getBrokenText().size(), 2u);
    EXPECT_EQ(hyphen->getBrokenText()[0], L"aaaaaaa-");
    EXPECT_EQ(hyphen->getBrokenText()[1], L"bbbbbbb");
    auto space = text(w, L"aaaaaaa bbbbbbb", 66);
    ASSERT_EQ(space->getBrokenText().size(), 2u);
    EXPECT_EQ(space->getBrokenText()[0], L"aaaaaaa");
    EXPECT_EQ(space->getBrokenText()[1], L"bbbbbbb");
}

TEST(GUIStaticText, carriage_return_line_feed_breaks_once_and_loses_the_line_feed)
{
    guitest::GUIWorld w;
    // With 294 pixels to fill, only the carriage return can break the line. It turns into a space
    // at the end of the first line, hence "ab " with three characters.
    auto t = text(w, L"ab\r\ncd", 300);
    EXPECT_STREQ(t->getText(), L"ab\rcd");
    ASSERT_EQ(t->getBrokenText().size(), 2u);
    EXPECT_EQ(t->getBrokenText()[0], L"ab ");
    EXPECT_EQ(t->getBrokenText()[1], L"cd");
}

TEST(GUIStaticText, long_word_stands_alone_and_empty_text_gives_one_empty_line)
{
    guitest::GUIWorld w;
    // The long word needs 140 pixels where 54 are free. It is not split, but pushes its neighbours
    // to lines of their own.
    auto t = text(w, L"a bbbbbbbbbbbbbbbbbbbb c", 60);
    ASSERT_EQ(t->getBrokenText().size(), 3u);
    EXPECT_EQ(t->getBrokenText()[1], L"bbbbbbbbbbbbbbbbbbbb");
    auto empty = text(w, L"", 60);
    ASSERT_EQ(empty->getBrokenText().size(), 1u);
    EXPECT_TRUE(empty->getBrokenText()[0].empty());
}

TEST(GUIStaticText, colours_and_measures)
{
    guitest::GUIWorld w;
    auto t = text(w, L"abc", 300, false);
    EXPECT_EQ(t->getTextWidth(), 21);
    EXPECT_EQ(t->getTextHeight(), 7);
    EXPECT_EQ(t->getBackgroundColor(), w.Env->getSkin()->getColor(EGDC_3D_FACE));
    EXPECT_FALSE(t->isOverrideColorEnabled());
    t->setOverrideColor(video::SColor(255, 1, 2, 3));
    EXPECT_TRUE(t->isOverrideColorEnabled());
    EXPECT_EQ(t->getOverrideColor(), video::SColor(255, 1, 2, 3));
}

TEST(GUIStaticText, attributes_round_trip)
{
    guitest::GUIWorld w;
    auto a = text(w, L"one two", 300);
    a->setOverrideColor(video::SColor(255, 9, 8, 7));
    a->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    a->setDrawBorder(true);
    auto attributes = w.Fs->createEmptyAttributes(nullptr);
    a->serializeAttributes(attributes.get(), nullptr);
    // The target starts with another width, text and wrap setting, so agreement can only come from
    // the loaded attributes.
    auto b = text(w, L"", 10, false);
    b->deserializeAttributes(attributes.get(), nullptr);
    auto again = w.Fs->createEmptyAttributes(nullptr);
    b->serializeAttributes(again.get(), nullptr);
    // The loop below pairs the attributes by index, so the counts have to match first.
    ASSERT_EQ(again->getAttributeCount(), attributes->getAttributeCount());
    for (int i = 0; i < attributes->getAttributeCount(); ++i)
        EXPECT_EQ(again->getStringW(i), attributes->getStringW(i)) << attributes->getAttributeName(i);
    EXPECT_TRUE(b->isWordWrapEnabled());
}
