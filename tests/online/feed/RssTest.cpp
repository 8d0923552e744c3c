// News feeds: channels and items read from the reader's tree in document order, missing texts
// kept, exact names, a second read replacing all, and the markup trimmer.
#include "online/feed/Rss.h"
#include "online/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses the text and reads its "rss" element into feed, which is taken by value: the caller's
// object changes only if the result is assigned back. Without that element the feed is returned as
// it was passed in.
rss Read(std::string const& text, rss feed = rss())
{
    slim::XmlDocument doc;
    doc.loadFromMemory(text.data(), static_cast<unsigned>(text.size()));
    if (slim::XmlNode const* node = doc.findChild("rss"))
        feed.read(node);
    return feed;
}

TEST(NewsFeed, ChannelsAndItemsInDocumentOrder)
{
    // The capitalised Title follows the real title and must not overwrite it, and the unknown
    // element between the items must be skipped without ending the list or adding an entry.
    rss feed = Read("<rss><channel><title>A</title><Title>no</Title><link>l</link>"
                    "<item><id>1</id><title>t1</title><description>d1</description><link>k</link>"
                    "<attachment_id>7</attachment_id><fileType>png</fileType><fileSize>10</fileSize>"
                    "<width>64</width><height>32</height></item>"
                    "<item><id>2</id></item><other/><item><id>3</id></item></channel>"
                    "<channel><description>B</description><item><id>4</id><times>9</times>"
                    "<button_left>L</button_left><button_right>R</button_right></item></channel></rss>");
    ASSERT_EQ(feed.m_channels.size(), 2u);
    channel const& a = feed.m_channels[0];
    EXPECT_EQ(a.m_title, "A");
    EXPECT_EQ(a.m_link, "l");
    EXPECT_EQ(a.m_description, "");
    ASSERT_EQ(a.m_items.size(), 3u);
    item const& first = a.m_items[0];
    // Joining the fields checks nine of them at once: 1, t1, d1, k, 7, png, 10, 64 and 32 run
    // together to the expected text.
    EXPECT_EQ(first.m_id + first.m_title + first.m_description + first.m_link + first.m_attachmentId +
                  first.m_fileType + first.m_fileSize + first.m_width + first.m_height,
              "1t1d1k7png106432");
    EXPECT_EQ(first.m_times, "");
    EXPECT_EQ(first.m_buttonRight, "");
    EXPECT_EQ(a.m_items[2].m_id, "3");
    ASSERT_EQ(feed.m_channels[1].m_items.size(), 1u);
    item const& last = feed.m_channels[1].m_items[0];
    EXPECT_EQ(last.m_times + last.m_buttonLeft + last.m_buttonRight, "9LR");
}

TEST(NewsFeed, RereadingReplacesAndMissingFeedsKeep)
{
    rss feed = Read("<rss><channel/><channel/></rss>");
    EXPECT_EQ(feed.m_channels.size(), 2u);
    // The feed already holds two channels, so a size of one shows that reading replaces the list;
    // appending would give three.
    feed = Read("<rss><channel><title>only</title></channel></rss>", feed);
    ASSERT_EQ(feed.m_channels.size(), 1u);
    EXPECT_EQ(feed.m_channels[0].m_title, "only");
    feed = Read("<feed><channel/></feed>", feed); // no "rss": unchanged
    EXPECT_EQ(feed.m_channels.size(), 1u);
    // Unlike a missing "rss" element, an empty one is read and clears the channels.
    feed = Read("<rss/>", feed);
    EXPECT_TRUE(feed.m_channels.empty());

    // For a single item, only the elements present are assigned: the id is set, while the title
    // from before stays.
    item i;
    i.m_title = "kept";
    slim::XmlDocument doc;
    std::string text = "<item><id>5</id></item>";
    doc.loadFromMemory(text.data(), static_cast<unsigned>(text.size()));
    i.read(doc.findChild("item"));
    EXPECT_EQ(i.m_id, "5");
    EXPECT_EQ(i.m_title, "kept");
}

TEST(NewsFeed, TrimHtml)
{
    // Decoded brackets count as markup: "a&lt;b&gt;c" becomes "a<b>c" and then "ac". An escaped
    // ampersand can leave a literal "&lt;" behind. An unclosed tag drops the rest of the text, a
    // lone ">" stays, and in "<<b>>" the tag ends at the first ">", leaving the second.
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"a&lt;b&gt;c", "ac"},        {"x<br>y", "xy"},           {"&amp;amp;", "&"},
        {"&amp;lt;", "&lt;"},          {"&quot;q&quot; &apos;", "\"q\" '"}, {"open <tag", "open "},
        {"a > b", "a > b"},            {"<<b>>", ">"},             {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(trimHTMLstr(c.in), c.out) << c.in;
    // Long inputs are handled in linear time.
    std::string big;
    // The 800,000 characters decode to nothing but "<", an unclosed tag from the start, so the
    // result is empty.
    for (int i = 0; i < 200000; ++i)
        big += "&lt;";
    EXPECT_EQ(trimHTMLstr(big), "");
}

} // namespace
