// The small XML reader and writer: trees from the feed's shapes, what the parser keeps and drops,
// its refusals, the writer's exact text, nesting bounds and the UTF conversions.
#include "online/xml/XmlDocument.h"
#include "online/xml/XmlUtf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using slim::XmlDocument;
using slim::XmlNode;

bool Load(XmlDocument& doc, std::string const& text)
{
    // An exact-size copy, so a read past the end shows under AddressSanitizer.
    std::vector<char> bytes(text.begin(), text.end());
    // No terminating zero is added, so the size argument alone tells the parser where the input
    // ends.
    return doc.loadFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The tree as "name=value[children]" text, comments as "#text".
std::string Shape(XmlNode const* node)
{
    std::string out;
    // Prints what lies below the node, not the node itself, so a document can be passed. An item
    // with two attributes reads "item=x id:7 name:a b;".
    for (XmlNode const* c : node->getChildren()) {
        if (c->getType() == slim::COMMENT) {
            out += "#" + c->getName() + ";";
            continue;
        }
        out += c->getName();
        if (!c->getValue().empty())
            out += "=" + c->getValue();
        for (slim::XmlAttribute const* a : c->getAttributes())
            out += " " + a->getName() + ":" + a->getValue();
        if (!c->getChildren().empty())
            out += "[" + Shape(c) + "]";
        out += ";";
    }
    return out;
}

// The tree is compared for refused inputs too: a failed load keeps the nodes built before the
// error, so "<a><b>x</b>" is refused yet reads "a[b=x;];". The doctype case shows how a "<!" label
// is cut: it loses four characters in front and three behind, so "<!DOCTYPE rss>" leaves "CTYPE
// r".
TEST(SlimXml, ParseCases)
{
    struct Case {
        char const* name;
        char const* text;
        bool ok;
        char const* shape;
    } const cases[] = {
        {"feed tree", "<rss><channel><title>News</title></channel></rss>", true, "rss[channel[title=News;];];"},
        {"text beside a child dropped", "<a><b>x</b>more</a>", true, "a[b=x;];"},
        {"entity kept", "<t>a &amp; b</t>", true, "t=a &amp; b;"},
        {"end tag names not compared", "<a><b>x</a></zz>", true, "a[b=x;];"},
        {"unclosed start tag", "<a><b>x</b>", false, "a[b=x;];"},
        {"declaration skipped, empty element", "<?xml version=\"1.0\"?><a/><b>y</b>", true, "a;b=y;"},
        {"comment keeps its spaces", "<!-- word -->", true, "# word ;"},
        {"attributes", "<item id=\"7\" name=\"a b\">x</item>", true, "item=x id:7 name:a b;"},
        {"single quotes are no quotes", "<i id='7'/>", true, "i;"},
        {"tab is no separator", "<i\tid=\"7\"/>", true, "i\tid=\"7\";"},
        {"end tag with nothing open", "</a>", false, ""},
        {"short bang label", "<a><!x></a>", false, "a;"},
        {"doctype as comment", "<!DOCTYPE rss><rss/>", true, "#CTYPE r;rss;"},
        {"comment without end", "<a><!-- never", false, "a;"},
        {"label without end", "<a><b", false, "a;"},
        {"text at document level dropped", "hello <a>x</a> bye", true, "a=x;"},
        {"whitespace value kept", "<a>\r\n  </a>", true, "a=\r\n  ;"},
    };
    for (Case const& c : cases) {
        XmlDocument doc;
        EXPECT_EQ(Load(doc, c.text), c.ok) << c.name;
        EXPECT_EQ(Shape(&doc), c.shape) << c.name;
    }
}

TEST(SlimXml, RefusedInputsLeaveAnEmptyTree)
{
    XmlDocument doc;
    // Fills the tree first, so that the failed load of "<a" has to clear an old tree rather than
    // merely add nothing.
    ASSERT_TRUE(Load(doc, "<a>x</a>"));
    for (std::string text : {std::string("<a"), std::string("\xEF\xBB\xBF<a/>"), std::string("\xFF\xFE<a/>"),
                             std::string("\xFE\xFF<a/>")}) {
        EXPECT_FALSE(Load(doc, text));
        EXPECT_TRUE(doc.getChildren().empty());
    }
    EXPECT_FALSE(doc.loadFromMemory(nullptr, 100));
}

TEST(SlimXml, NestingIsBounded)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    XmlDocument doc;
    // The unclosed tags would fail this load anyway, so the bound shows in the depth counted
    // below, not in this result.
    EXPECT_FALSE(Load(doc, deep));
    int depth = 0;
    // Goes down by first children and leaves the document out of the count. The element that
    // crosses the limit is still added before the parser gives up, hence one more than kMaxDepth.
    for (XmlNode const* n = &doc; !n->getChildren().empty(); n = n->getChildren().front())
        ++depth;
    EXPECT_EQ(depth, XmlDocument::kMaxDepth + 1);

    std::string ok;
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        ok += "<a>";
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        ok += "</a>";
    EXPECT_TRUE(Load(doc, ok));
}

TEST(SlimXml, FindingChildren)
{
    XmlDocument doc;
    ASSERT_TRUE(Load(doc, "<r><i>1</i><x/><i>2</i><I>3</I><i>4</i></r>"));
    XmlNode const* r = doc.findChild("r");
    ASSERT_NE(r, nullptr);
    std::string seen;
    XmlNode::iterator it;
    for (XmlNode const* i = r->findFirstChild("i", it); i; i = r->findNextChild("i", it))
        seen += i->getValue();
    EXPECT_EQ(seen, "124");
    EXPECT_EQ(r->findNextChild("i", it), nullptr); // already at the end
    EXPECT_EQ(r->findChild("ii"), nullptr);
    EXPECT_EQ(doc.addChild("bad", slim::DOCUMENT), nullptr);
}

TEST(SlimXml, WriterText)
{
    XmlDocument doc;
    XmlNode* item = doc.addChild("item", slim::ELEMENT);
    item->addAttribute("id", "7");
    item->setValue("x");
    std::string text;
    // Depth -1 for the document puts its children at depth 0, with no tab in front; further down,
    // c gets one tab and its comment two.
    doc.writeNode(text, -1);
    EXPECT_EQ(text, "<item id=\"7\">x</item>\r\n");

    XmlNode* rss = doc.addChild("rss", slim::ELEMENT);
    rss->addChild("c", slim::ELEMENT)->addChild(" note ", slim::COMMENT);
    // A value is written just for an element without children, so this text appears neither in the
    // output nor in the tree read back.
    rss->setValue("dropped: it has children");
    text.clear();
    doc.writeNode(text, -1);
    EXPECT_EQ(text, "<item id=\"7\">x</item>\r\n<rss>\r\n\t<c>\r\n\t\t<!-- note -->\r\n\t</c>\r\n</rss>\r\n");

    std::string path = testing::TempDir() + "slim_save.xml";
    EXPECT_FALSE(doc.save(path.c_str(), static_cast<slim::Encode>(1)));
    ASSERT_TRUE(doc.save(path.c_str(), slim::ENCODE_ANSI));
    // Binary mode keeps the line ends as written: a bare \n after the declaration, \r\n after the
    // nodes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), "<?xml version=\"1.0\" ?>\n" + text);
    XmlDocument back;
    EXPECT_TRUE(back.loadFromFile(path.c_str()));
    // The line breaks and tabs written between the tags don't come back as values of rss and c,
    // since both have children.
    EXPECT_EQ(Shape(&back), "item=x id:7;rss[c[# note ;];];");
    std::remove(path.c_str());
    EXPECT_FALSE(back.loadFromFile((testing::TempDir() + "no/such/file.xml").c_str()));
}

TEST(SlimXml, UtfConversions)
{
    wchar_t units[8] = {};
    // The result counts units written, not bytes read: 0xC3 0xA9 becomes the one unit (0x03 << 6)
    // | 0x29 = 0xE9.
    EXPECT_EQ(slim::utf8toutf16("\xC3\xA9", 2, units, 8), 1u);
    EXPECT_EQ(units[0], 0xE9);
    EXPECT_EQ(slim::utf8toutf16("a\xE2\x82\xAC", 4, units, 8), 2u);
    EXPECT_EQ(units[1], 0x20AC);
    EXPECT_EQ(slim::utf8toutf16("ab\xE2\x82", 4, units, 8), 2u); // cut short
    EXPECT_EQ(slim::utf8toutf16("a\xF0\x9F\x98\x80", 5, units, 8), 1u); // no four-byte forms
    EXPECT_EQ(slim::utf8toutf16("abc", 3, units, 2), 2u);

    wchar_t const text[] = {L'a', 0xE9, 0x20AC};
    char out[8] = {};
    EXPECT_EQ(slim::utf16toutf8(text, 3, out, 8), 6u);
    EXPECT_EQ(std::string(out, 6), "a\xC3\xA9\xE2\x82\xAC");
    // The first two characters take 1 + 2 bytes, and the two bytes left can't hold a three-byte
    // form; no part of it is counted.
    EXPECT_EQ(slim::utf16toutf8(text, 3, out, 5), 3u); // the euro sign does not fit

    // Detection accepts the four-byte form that utf8toutf16 stops at, so text that passes here may
    // still convert only in part.
    struct Case {
        std::string bytes;
        bool utf8;
    } const cases[] = {{"plain", true},        {"\xC3\xA9", true},  {"\xF0\x9F\x98\x80", true}, {"\xC3", false},
                       {"\xC3\x41", false},    {"\xFF", false},     {"\xE2\x82", false},        {"", true}};
    for (Case const& c : cases)
        EXPECT_EQ(slim::detectUtf8(c.bytes.data(), static_cast<unsigned>(c.bytes.size())), c.utf8) << c.bytes;
}

} // namespace
