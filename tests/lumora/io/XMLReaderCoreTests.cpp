// The pull parser over in-memory sources: encodings, node sequences, entities, truncation.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "XmlTestSupport.h"
#include "lumora/io/CXMLReaderImpl.h"

using namespace lumora::io;
using namespace xmltest;

namespace {

// Runs one parser template, once with narrow and once with wide characters, over documents held in
// memory. encode turns the document text into bytes of a chosen encoding, make builds a reader on
// them, and dump reads the reader to its end and returns one short string for each node. Most
// checks therefore compare lists of strings, and a reader that has been dumped has no nodes left
// to give. The remaining tests step through read() themselves to look at attributes, formats and
// the state after the end.
struct PlainBase {
    virtual ~PlainBase() = default;
};

using NarrowReader = CXMLReaderImpl<char, PlainBase>;
using WideReader = CXMLReaderImpl<wchar_t, PlainBase>;

// The bytes are taken by value and moved into the callback, so a temporary costs no copy, while a
// named vector stays intact and can feed a second reader, as the prefix test does.
template <class R>
std::unique_ptr<R> make(std::vector<std::uint8_t> bytes) {
    return std::make_unique<R>(new MemoryCallBack(std::move(bytes)), true);
}

template <class R>
std::vector<std::string> nodesOf(const std::string& ascii, Enc e = Enc::Bytes) {
    auto r = make<R>(encode(u32(ascii), e));
    return dump(*r);
}

// The sample mixes the awkward forms: ">" inside quoted values, an attribute without "=", a space
// before the end of a closing tag, entities, raw CDATA, white runs of several lengths and text
// after the last tag.
const char* const kSample =
    "<?xml version=\"1.0\"?>\n"
    "<!-- x -->\n"
    "<root a=\"1\" b='v>w'>\n\t\t<a/><a />\n\t<b></b>x&lt;y&amp;z<c x = 'v>w' y='1'><d x 'v'/></c>\n"
    "<![CDATA[raw &amp; <data>]]></b ></root>tail";

// Control characters appear in hex, so the line break and two tabs after the root tag read
// "\a;\9;\9;". The shorter white runs and the final "tail" give no node, CDATA keeps "&amp;"
// undecoded, and the name in "</b >" keeps its space.
const std::vector<std::string> kSampleNodes = {
    "?",
    "C: x ",
    "<root a=1 b=v>w>",
    "T:\\a;\\9;\\9;",
    "<a/>",
    "</a>",
    "<a/>",
    "</a>",
    "<b>",
    "</b>",
    "T:x<y&z",
    "<c x=v>w y=1>",
    "<d x=v/>",
    "</d>",
    "</c>",
    "D:raw &amp; <data>",
    "</b >",
    "</root>",
};

// The UTF-8 mark is left out because it stays in the text and would put an extra node in front of
// the sample's list.
const Enc kMarkedEncodings[] = {Enc::Bytes, Enc::Utf16LE, Enc::Utf16BE, Enc::Utf32LE, Enc::Utf32BE};

TEST(XmlReaderCore, SampleGivesTheSameNodesInEveryEncodingForBothReaders) {
    for (Enc e : kMarkedEncodings) {
        SCOPED_TRACE(encName(e));
        EXPECT_EQ(nodesOf<NarrowReader>(kSample, e), kSampleNodes);
        EXPECT_EQ(nodesOf<WideReader>(kSample, e), kSampleNodes);
    }
}

TEST(XmlReaderCore, SourceFormatFollowsTheMarkAndParserFormatTheCharacterWidth) {
    const struct {
        Enc enc;
        E_XML_TEXT_ENCODING source;
    } cases[] = {
        {Enc::Bytes, EXTE_ASCII},        {Enc::Utf8Mark, EXTE_ASCII},     {Enc::Utf16LE, EXTE_UTF16_LE},
        {Enc::Utf16BE, EXTE_UTF16_BE},   {Enc::Utf32LE, EXTE_UTF32_LE},   {Enc::Utf32BE, EXTE_UTF32_BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encName(c.enc));
        auto n = make<NarrowReader>(encode(u32("<a/>"), c.enc));
        auto w = make<WideReader>(encode(u32("<a/>"), c.enc));
        EXPECT_EQ(n->getSourceFormat(), c.source);
        EXPECT_EQ(w->getSourceFormat(), c.source);
        EXPECT_EQ(n->getParserFormat(), EXTE_UTF8);
        // The parser format is the same for all six sources, as it depends on the reader's
        // character type and not on the input. A UTF-8 mark does not change the source format
        // either, which stays EXTE_ASCII.
        EXPECT_EQ(w->getParserFormat(), EXTE_UTF32_LE);
    }
}

TEST(XmlReaderCore, Utf8MarkStaysAsThreeCharactersOfText) {
    auto n = make<NarrowReader>(encode(u32("<a/>"), Enc::Utf8Mark));
    EXPECT_EQ(dump(*n), (std::vector<std::string>{"T:\\ef;\\bb;\\bf;", "<a/>", "</a>"}));
    // The wide reader widens each byte with sign extension.
    auto w = make<WideReader>(encode(u32("<a/>"), Enc::Utf8Mark));
    // As a signed 8-bit value 0xEF is -17, which is ffffffef in 32 bits. The other two bytes of
    // the mark are extended the same way.
    EXPECT_EQ(dump(*w), (std::vector<std::string>{"T:\\ffffffef;\\ffffffbb;\\ffffffbf;", "<a/>", "</a>"}));
}

TEST(XmlReaderCore, WideUnitsAreCutForTheNarrowReaderAndKeptForTheWideOne) {
    const std::u32string text = U"<a v=\"\u0141\u00E9\"/>";
    for (Enc e : {Enc::Utf16LE, Enc::Utf16BE, Enc::Utf32LE, Enc::Utf32BE}) {
        SCOPED_TRACE(encName(e));
        auto n = make<NarrowReader>(encode(text, e));
        ASSERT_TRUE(n->read());
        // The narrow reader keeps the low byte of each unit: U+0141 becomes 0x41, the letter A,
        // and U+00E9 becomes the single byte 0xE9, not a UTF-8 sequence.
        EXPECT_EQ(std::string(n->getAttributeValue(0)), "\x41\xE9");
        auto w = make<WideReader>(encode(text, e));
        ASSERT_TRUE(w->read());
        EXPECT_EQ(std::wstring(w->getAttributeValue(0)), L"\u0141\u00E9");
    }
    // An 8-bit byte above 127 becomes a negative wide character.
    auto w = make<WideReader>({'<', 'a', ' ', 'v', '=', '"', 0xE9, '"', '/', '>'});
    ASSERT_TRUE(w->read());
    // 0xE9 is 233, and read as a signed byte that is 233 - 256 = -23.
    EXPECT_EQ(static_cast<std::int32_t>(w->getAttributeValue(0)[0]), -23);
}

TEST(XmlReaderCore, SelfClosingElementsGiveAnElementThenItsEnd) {
    // Both spellings end with a closing node, so a caller can count depth the same way for either.
    // The slash in the dumped element is what still tells "<a/>" from "<a></a>".
    const struct {
        const char* doc;
        std::vector<std::string> nodes;
    } cases[] = {
        {"<a/>", {"<a/>", "</a>"}},
        {"<a />", {"<a/>", "</a>"}},
        {"<a></a>", {"<a>", "</a>"}},
        {"<a x='1'/>", {"<a x=1/>", "</a>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(nodesOf<NarrowReader>(c.doc), c.nodes);
        EXPECT_EQ(nodesOf<WideReader>(c.doc), c.nodes);
    }
}

TEST(XmlReaderCore, AttributeForms) {
    // Either quote may enclose the other, a missing "=" is tolerated, and a repeated name is kept
    // twice. Of the numeric references, 10 and 13 are decoded while "&#65;" stays as written.
    const struct {
        const char* doc;
        std::vector<std::string> nodes;
    } cases[] = {
        {"<a x = 'v>w' y='1'>", {"<a x=v>w y=1>"}},
        {"<a x 'v'>", {"<a x=v>"}},
        {"<a x=\"it's\" y='say \"hi\"'>", {"<a x=it's y=say \"hi\">"}},
        {"<a x='1' x='2'>", {"<a x=1 x=2>"}},
        {"<a v='&quot;&apos;&#10;&#13;&#65;'>", {"<a v=\"'\\a;\\d;&#65;>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(nodesOf<NarrowReader>(c.doc), c.nodes);
        EXPECT_EQ(nodesOf<WideReader>(c.doc), c.nodes);
    }
}

TEST(XmlReaderCore, EntitiesInText) {
    // Unknown and unfinished entities stay in the text unchanged. In "&&amp;&" the first and last
    // ampersands stand for themselves and the middle entity becomes one, which gives "&&&".
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"x&lt;y&amp;z", "x<y&z"}, {"&lt;x", "<x"},       {"&unknown;", "&unknown;"},
        {"&#65;", "&#65;"},        {"&apos;", "'"},       {"a&gt;", "a>"},
        {"ab&", "ab&"},            {"abc&lt", "abc&lt"},  {"&&amp;&", "&&&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An element is appended because text with no tag after it is not reported at all.
        auto r = make<NarrowReader>(encode(u32(std::string(c.text) + "<e/>"), Enc::Bytes));
        ASSERT_TRUE(r->read());
        ASSERT_EQ(r->getNodeType(), EXNK_TEXT);
        EXPECT_EQ(std::string(r->getNodeData()), c.expected);
    }
}

TEST(XmlReaderCore, ShortWhiteRunsBetweenTagsAreSkipped) {
    // Three white characters are enough for a text node, while one or two are dropped, as the next
    // two lines show. The last line has just two characters but keeps its node because one of them
    // is not white.
    EXPECT_EQ(nodesOf<NarrowReader>("<a>\n\t\t</a>"), (std::vector<std::string>{"<a>", "T:\\a;\\9;\\9;", "</a>"}));
    EXPECT_EQ(nodesOf<NarrowReader>("<a>\n</a>"), (std::vector<std::string>{"<a>", "</a>"}));
    EXPECT_EQ(nodesOf<NarrowReader>("<a>\r\n</a>"), (std::vector<std::string>{"<a>", "</a>"}));
    EXPECT_EQ(nodesOf<NarrowReader>("<a> x</a>"), (std::vector<std::string>{"<a>", "T: x", "</a>"}));
}

TEST(XmlReaderCore, TextAfterTheLastTagIsNotReported) {
    auto r = make<NarrowReader>(encode(u32("<a/>tail"), Enc::Bytes));
    EXPECT_EQ(dump(*r), (std::vector<std::string>{"<a/>", "</a>"}));
    // dump has already reached the end, so another read must fail again without clearing the
    // current node.
    EXPECT_FALSE(r->read());
    // The last node stays readable.
    EXPECT_EQ(std::string(r->getNodeName()), "a");
}

TEST(XmlReaderCore, MarkupKinds) {
    // A DOCTYPE is reported as a comment node, minus two characters at each end: "DOCTYPE abc"
    // loses "DO" and "bc". In CDATA "]]" without ">" does not close the section, and a section
    // left open gives a node with empty data. The lone "</b >" shows that closing tags are not
    // matched against open ones.
    const struct {
        const char* doc;
        std::vector<std::string> nodes;
    } cases[] = {
        {"<!DOCTYPE abc>", {"C:CTYPE a"}},
        {"<!-- <b>x</b> -->", {"C: <b>x</b> "}},
        {"<![CDATA[a]]b]]>", {"D:a]]b"}},
        {"<![CDATA[never closed", {"D:"}},
        {"<?pi x?><a/>", {"?", "<a/>", "</a>"}},
        {"</b >", {"</b >"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(nodesOf<NarrowReader>(c.doc), c.nodes);
        EXPECT_EQ(nodesOf<WideReader>(c.doc), c.nodes);
    }
}

TEST(XmlReaderCore, NodeNameAndNodeDataAreTheSameText) {
    auto r = make<WideReader>(encode(u32(kSample), Enc::Utf32LE));
    while (r->read()) {
        // For character pointers EXPECT_EQ compares addresses, so this demands the same buffer
        // behind both calls and not just equal text.
        EXPECT_EQ(r->getNodeName(), r->getNodeData());
    }
}

TEST(XmlReaderCore, AttributeLookups) {
    auto r = make<NarrowReader>(encode(u32("<a n='2.9' m='-2.9' e='1e3' x='1' x='2'>"), Enc::Bytes));
    ASSERT_TRUE(r->read());
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(r->getAttributeValueAsInt("n"), 2);
    EXPECT_EQ(r->getAttributeValueAsInt("m"), -2);
    EXPECT_EQ(r->getAttributeValueAsInt("e"), 1000);
    // Index 2 is the attribute "e". Read by index, "1e3" gives 1, while the lookup by name above
    // takes the exponent into account and gives 1000. The wide reader below shows the same
    // difference.
    EXPECT_EQ(r->getAttributeValueAsInt(2), 1);
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat(0), 2.9f);
    // Of two attributes with the same name, the lookup by name returns the first.
    EXPECT_EQ(std::string(r->getAttributeValue("x")), "1");
    EXPECT_EQ(r->getAttributeValue("missing"), nullptr);
    EXPECT_EQ(r->getAttributeValue(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(std::string(r->getAttributeValueSafe("missing")), "");
    EXPECT_EQ(r->getAttributeValue(-1), nullptr);
    // The element has five attributes, so 5 is the first index past the end. Bad indices and
    // missing names give null from the plain getters, "" from the safe one and 0 as a number.
    EXPECT_EQ(r->getAttributeValue(5), nullptr);
    EXPECT_EQ(r->getAttributeName(5), nullptr);
    EXPECT_EQ(r->getAttributeValueAsInt("missing"), 0);
    EXPECT_EQ(r->getAttributeValueAsFloat(9), 0.f);
    // Names match exactly: a prefix is not enough.
    EXPECT_EQ(r->getAttributeValue("xx"), nullptr);

    auto w = make<WideReader>(encode(u32("<a n='2.9' e='1e3' big='1e30'>"), Enc::Utf32LE));
    ASSERT_TRUE(w->read());
    EXPECT_EQ(w->getAttributeValueAsInt(L"n"), 2);
    EXPECT_EQ(w->getAttributeValueAsInt(L"e"), 1000);
    EXPECT_EQ(w->getAttributeValueAsInt(1), 1);
    // 1e30 does not fit an int, and the result is held at the largest int value.
    EXPECT_EQ(w->getAttributeValueAsInt(L"big"), 2147483647);
}

TEST(XmlReaderCore, NumberTextReadsTheSameUnderACommaLocale) {
    // The object must outlive the reads below, as the number conversion has to run while the comma
    // locale is set. A conversion that followed the locale would stop at the point and give 1
    // instead of 1.5.
    ScopedCommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    auto r = make<NarrowReader>(encode(u32("<a v='1.5'>"), Enc::Bytes));
    ASSERT_TRUE(r->read());
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("v"), 1.5f);
    // The lookup by index is checked too, since it does not convert text in the same way as the
    // one by name.
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat(0), 1.5f);
}

TEST(XmlReaderCore, UnreadableSourcesGiveAnEmptyReader) {
    NarrowReader none(nullptr, false);
    EXPECT_FALSE(none.read());
    EXPECT_EQ(none.getNodeType(), EXNK_NONE);
    // Before any successful read the name is an empty string and not null, so callers can use it
    // without a check.
    EXPECT_EQ(std::string(none.getNodeName()), "");

    // The size reported can disagree with the bytes at hand: here there are three bytes but a size
    // of -1, and in the next reader a size of 3 with no bytes to deliver.
    NarrowReader negative(new MemoryCallBack({'<', 'a', '>'}, -1), true);
    EXPECT_FALSE(negative.read());

    NarrowReader nothingRead(new MemoryCallBack({}, 3), true);
    EXPECT_FALSE(nothingRead.read());

    WideReader empty(new MemoryCallBack({}), true);
    EXPECT_FALSE(empty.read());
}

TEST(XmlReaderCore, ReadToNextElementSkipsOtherNodes) {
    auto r = make<NarrowReader>(encode(u32("<?x?><!--c-->text<a><b/></a>"), Enc::Bytes));
    ASSERT_TRUE(r->readToNextElement());
    EXPECT_EQ(std::string(r->getNodeName()), "a");
    ASSERT_TRUE(r->readToNextElement());
    EXPECT_EQ(std::string(r->getNodeName()), "b");
    // After "b" just the two closing nodes are left. They are not elements for this call, so it
    // runs to the end and returns false.
    EXPECT_FALSE(r->readToNextElement());
}

// A comment ends at "-->" whatever "<" or ">" it holds; a DOCTYPE at the ">" after its internal
// subset. Each document is a comment, a declaration and an element; the expected nodes come
// from the pieces (a comment node's text leaves out two characters at each end).
TEST(XmlReaderCore, CommentsEndAtTheirCloseAndDoctypesAfterTheirSubset) {
    // The pieces hold unbalanced "<", ">" and "]" inside comments, quoted values and the subset,
    // so a parser that merely counted brackets would end the node at the wrong place.
    const struct {
        const char* comment;     // between "<!--" and "-->"
        const char* declaration; // between "<!" and ">"
    } cases[] = {
        {" hinting off (< 8ppem) ", "DOCTYPE font"},
        {" a > b and <c ", "DOCTYPE scene [<!ENTITY e \"x>y\"> <!ELEMENT node ANY>]"},
        {" -- dashes - ", "DOCTYPE scene SYSTEM 'a>b.dtd'"},
        {"<<<", "DOCTYPE s [<!-- <unclosed> ] --> <!ATTLIST node id CDATA '>'>] "},
        {"", "DOCTYPE x []"},
    };
    for (const auto& c : cases) {
        const std::string comment = c.comment;
        const std::string declaration = c.declaration;
        // The single line breaks between the pieces are short white runs and add no nodes to the
        // expected list.
        const std::string doc = "<!--" + comment + "-->\n<!" + declaration + ">\n<node id='1'/>";
        SCOPED_TRACE(doc);
        const std::vector<std::string> expected = {
            "C:" + comment,
            "C:" + declaration.substr(2, declaration.size() - 4),
            "<node id=1/>",
            "</node>",
        };
        for (Enc e : kMarkedEncodings) {
            SCOPED_TRACE(encName(e));
            EXPECT_EQ(nodesOf<NarrowReader>(doc, e), expected);
            EXPECT_EQ(nodesOf<WideReader>(doc, e), expected);
        }
    }
    // Without its close a comment runs to the end of the text, "<" or not.
    EXPECT_EQ(nodesOf<NarrowReader>("<!-- (< 8ppem) <a/>"), std::vector<std::string>{"C:"});
    // The unclosed subset swallows the rest, including the "<a>", and as with the open comment
    // above one node with empty text remains.
    EXPECT_EQ(nodesOf<WideReader>("<!DOCTYPE x [<a>"), std::vector<std::string>{"C:"});
}

TEST(XmlReaderCore, AnEmbeddedZeroEndsTheText) {
    // The buffer goes on after the zero byte, but the second element is not reported.
    std::vector<std::uint8_t> bytes = {'<', 'a', '/', '>', 0, '<', 'b', '/', '>'};
    auto r = make<NarrowReader>(bytes);
    EXPECT_EQ(dump(*r), (std::vector<std::string>{"<a/>", "</a>"}));
}

// Every prefix of the sample, in every encoding and with both readers, parses to an end
// without reading outside the text (AddressSanitizer watches the exact-size buffers).
TEST(XmlReaderCore, EveryPrefixParsesWithoutReadingPastItsEnd) {
    for (Enc e : {Enc::Bytes, Enc::Utf8Mark, Enc::Utf16LE, Enc::Utf16BE, Enc::Utf32LE, Enc::Utf32BE}) {
        SCOPED_TRACE(encName(e));
        const std::vector<std::uint8_t> full = encode(u32(kSample), e);
        for (std::size_t len = 0; len <= full.size(); ++len) {
            // In the 16-bit and 32-bit encodings most lengths cut through a character or the mark
            // itself, so sources with leftover bytes are covered too.
            std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
            auto n = make<NarrowReader>(prefix);
            auto w = make<WideReader>(prefix);
            // The limit stops a parser that no longer moves forward. The whole sample has 18
            // nodes, so a list that reaches 1000 means the parser is stuck.
            const auto nn = dump(*n, 1000);
            const auto wn = dump(*w, 1000);
            EXPECT_LT(nn.size(), 1000u);
            EXPECT_LT(wn.size(), 1000u);
            EXPECT_FALSE(n->read());
            EXPECT_FALSE(w->read());
        }
    }
}

TEST(XmlReaderCore, TruncatedTagsStopAtTheEnd) {
    const char* const docs[] = {"<a x", "<a x=", "<a x='1", "<a x='1'", "<a/", "</a", "<!-- x", "<![CD", "<?x", "<", "<a"};
    for (const char* d : docs) {
        SCOPED_TRACE(d);
        auto r = make<NarrowReader>(encode(u32(d), Enc::Bytes));
        int reads = 0;
        // The nodes of a cut tag are not fixed here. The count just bounds the loop, and the read
        // after it must still fail, so the end is final.
        while (r->read() && reads < 10) {
            ++reads;
        }
        EXPECT_LT(reads, 10);
        EXPECT_FALSE(r->read());
    }
}

} // namespace
