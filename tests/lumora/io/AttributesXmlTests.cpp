// Attribute sets as XML blocks: the exact form, round trips and malformed blocks.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "lumora/io/CAttributes.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/CXMLWriter.h"

using namespace lumora;
using namespace lumora::io;
using xmltest::BytesWriteFile;
using xmltest::utf32;

namespace {

// Runs the attributes writer over an in-memory file and returns what reached it. The bytes are
// copied out by the return statement while the writer is still alive, so they hold what write()
// had put out by then. The optional result separates a write that reported failure from one that
// produced few bytes.
std::vector<std::uint8_t> writeBlock(IAttributes* set, bool header, const wchar_t* blockName = nullptr,
                                     bool* result = nullptr) {
    boost::intrusive_ptr<BytesWriteFile> file(new BytesWriteFile);
    CXMLAttributesWriter writer(new CXMLWriter(file, false), header, blockName);
    const bool ok = writer.write(set);
    if (result) *result = ok;
    return file->bytes;
}

// Wraps the bytes in a memory file and puts an XML reader over it. Nothing here frees the block,
// so the memory file has to take it over, which is what the final true asks for. The block is one
// byte larger than the content, but the size handed on is that of the content alone.
boost::intrusive_ptr<IXMLReader> readerOver(const std::vector<std::uint8_t>& bytes) {
    auto* block = static_cast<std::uint8_t*>(::operator new(bytes.size() + 1));
    std::copy(bytes.begin(), bytes.end(), block);
    return createIXMLReader(createMemoryReadFile(block, static_cast<long>(bytes.size()), "a.xml", true));
}

// Reads a whole document into a fresh set. The false means that the reader has not yet been moved
// to the block's element, and the null name selects the default element name, attributes. The set
// is returned even when read() reports failure, so a test can look at whatever was loaded.
boost::intrusive_ptr<CAttributes> readBlock(const std::vector<std::uint8_t>& bytes, bool* result = nullptr) {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    CXMLAttributesReader reader(readerOver(bytes), false, nullptr);
    const bool ok = reader.read(set.get());
    if (result) *result = ok;
    return set;
}

// Fixes the layout byte for byte: each group level adds one tab, empty elements end in a space and
// a slash, and an array stores its count ahead of numbered values. Changing any of this changes
// the stored format, even if the reader would still accept the result.
TEST(AttributesXml, ExampleBlockIsByteExact) {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addInt("Id", -1);
    set->push("Render");
    set->addArray("Tags", {L"a", L"b"});
    set->pop();
    bool ok = false;
    const auto bytes = writeBlock(set.get(), true, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, utf32(U"\uFEFF<?xml version=\"1.0\"?>\n"
                           U"<attributes>\n"
                           U"\t<int name=\"Id\" value=\"-1\" />\n"
                           U"\t<group name=\"Render\">\n"
                           U"\t\t<stringwarray name=\"Tags\" count=\"2\" value0=\"a\" value1=\"b\" />\n"
                           U"\t</group>\n"
                           U"</attributes>\n"));
}

// With the header off, neither the byte order mark nor the declaration is written. A block name
// given to the writer replaces the default in both the opening and the closing tag.
TEST(AttributesXml, EmptySetWithoutHeaderIsJustTheBlockElement) {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    EXPECT_EQ(writeBlock(set.get(), false), utf32(U"<attributes>\n</attributes>\n"));
    EXPECT_EQ(writeBlock(set.get(), false, L"userData"), utf32(U"<userData>\n</userData>\n"));
}

// A failure in the underlying file has to travel through the XML writer and come back as false
// from write(). The same answer is required when there is no XML writer at all, instead of a null
// access.
TEST(AttributesXml, AFailingFileMakesTheWriteFail) {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addInt("Id", 1);
    boost::intrusive_ptr<BytesWriteFile> file(new BytesWriteFile);
    file->failAfter = 40;
    CXMLAttributesWriter writer(new CXMLWriter(file, false), true, nullptr);
    EXPECT_FALSE(writer.write(set.get()));
    CXMLAttributesWriter noWriter(nullptr, true, nullptr);
    EXPECT_FALSE(noWriter.write(set.get()));
}

// Sends one attribute of each kind through the writer and the reader, then compares type, wide
// text and array form by name. Comparing by name rather than by index is needed because dropped
// attributes shift the later indices.
TEST(AttributesXml, WriteThenReadRestoresEveryReadableKind) {
    static const char* const literals[] = {"Low", "High", nullptr};
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addInt("i", -7);
    set->addFloat("f", 0.25f);
    set->addString("s", "say \"hi\" & <go>\n");
    set->addString("w", L"wide \u00E9");
    set->addBool("b", true);
    set->addEnum("e", "High", literals);
    set->addColor("c", video::SColor(128, 255, 16, 1));
    set->addColorf("cf", video::SColorf(0.5f, 0.25f, 0.f, 1.f));
    set->addVector2d("v2", {1.5f, -2.f});
    set->addVector3d("v3", {1.f, 2.f, 3.f});
    set->addVector4d("v4", {1.f, 2.f, 3.f, 4.f});
    set->addRect("r", core::rect<int>(1, 2, 3, 4));
    core::CMatrix4<float> m;
    m[12] = 5.f;
    set->addMatrix("m", m);
    set->addQuaternion("q", core::quaternion(0.f, 0.f, 0.f, 1.f));
    set->addBox3d("box", core::aabbox3d<float>(0, 1, 2, 3, 4, 5));
    set->addPlane3d("p", core::plane3d<float>(core::vector3d<float>(0, 0, 1), 2.f));
    set->addTriangle3d("t", core::triangle3d<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    set->addLine2d("l2", core::line2d<float>(1, 2, 3, 4));
    set->addLine3d("l3", core::line3d<float>(1, 2, 3, 4, 5, 6));
    set->addArray("arr", {L"x", L"", L"z\""});
    set->addVector2di("v2i", {1, -2});
    set->addVector3di("v3i", {1, 2, 3});
    set->addVector4di("v4i", {1, 2, 3, 4});
    // Written but not read back.
    const std::uint8_t bin[] = {1, 2};
    set->addBinary("bin", bin, 2);
    int x = 0;
    set->addUserPointer("ptr", &x);
    set->push("outer");
    set->addInt("inner", 1);
    set->push("deep");
    set->addInt("deeper", 2);
    set->pop();
    set->pop();
    set->push("");
    set->addInt("unnamed", 3);
    set->pop();

    const auto back = readBlock(writeBlock(set.get(), true));
    const char* dropped[] = {"bin", "ptr"};
    for (const char* d : dropped) {
        EXPECT_FALSE(back->existsAttribute(d)) << d;
    }
    EXPECT_EQ(back->getVector2di("v2i"), core::vector2d<int>(1, -2));
    // The unnamed group's content lands in its parent.
    EXPECT_EQ(back->getInt("unnamed"), 3);
    // The count covers the current group alone. The root holds 25 attributes; two are dropped and
    // the int of the unnamed group moves up, so 25 - 2 + 1 = 24 come back. The ints inside outer
    // and deep are not part of either number.
    EXPECT_EQ(back->getAttributeCount(), set->getAttributeCount() - 2 + 1);
    for (int i = 0; i < set->getAttributeCount(); ++i) {
        const char* name = set->getAttributeName(i);
        if (!back->existsAttribute(name)) {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(back->getAttributeType(name), set->getAttributeType(i));
        EXPECT_EQ(back->getStringW(name), set->getStringW(i));
        EXPECT_EQ(back->getArray(name), set->getArray(i));
    }
    // The vector starts with an entry so that an empty result proves the call cleared it. An
    // enumeration comes back with its value but without its list of literals.
    std::vector<std::string> lits = {"untouched"};
    back->getAttributeEnumerationLiteralsOfEnumeration("e", lits);
    EXPECT_TRUE(lits.empty());
    // Two groups were pushed at the root, but the unnamed one dissolves into its parent, which
    // leaves outer.
    EXPECT_EQ(back->getGroupsCount(), 1);
    back->push("outer");
    EXPECT_EQ(back->getInt("inner"), 1);
    back->push("deep");
    EXPECT_EQ(back->getInt("deeper"), 2);
}

// The reader must not depend on the writer's layout: single quotes, line breaks inside a tag, a
// separate end tag and comments are accepted. The binary element and the unknown kind are skipped
// without stopping the read, so two attributes remain. Reading ends at the block's end tag, which
// is why the int after it is absent.
TEST(AttributesXml, HandWrittenFormsReadLikeTheWritersForm) {
    const auto set = readBlock(xmltest::encode(xmltest::u32(
        "<attributes>\n<int\n   name='a'\n   value='5'></int>\n"
        "<!-- comment --><float name=\"b\" value=\"1.5\"/><binary name='x' value='00'/>"
        "<unknownKind name='u' value='1'/>\n</attributes><int name='after' value='1'/>"),
        xmltest::Enc::Bytes));
    EXPECT_EQ(set->getAttributeCount(), 2);
    EXPECT_EQ(set->getInt("a"), 5);
    EXPECT_EQ(set->getFloat("b"), 1.5f);
    EXPECT_FALSE(set->existsAttribute("after"));
}

TEST(AttributesXml, ReadingInContextChecksTheBlockName) {
    auto reader = readerOver(xmltest::encode(xmltest::u32("<node><int name='a' value='1'/></node><int name='b' value='2'/>"),
                                             xmltest::Enc::Utf32LE));
    // Reading in context expects the caller to have moved the reader onto the block's element
    // already. This call puts it on node.
    ASSERT_TRUE(reader->read());
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addInt("stale", 1);
    CXMLAttributesReader wrongName(reader, true, nullptr);
    // A null name stands for attributes, which does not match node, so the read is refused. The
    // set is emptied all the same: a caller loses its old content even on failure.
    EXPECT_FALSE(wrongName.read(set.get()));
    EXPECT_EQ(set->getAttributeCount(), 0);
    CXMLAttributesReader right(reader, true, L"node");
    // The refused attempt left the reader on node, so a second attributes reader with the right
    // name can still use it. It stops at the end of node and never sees b.
    EXPECT_TRUE(right.read(set.get()));
    EXPECT_EQ(set->getInt("a"), 1);
    EXPECT_FALSE(set->existsAttribute("b"));
}

TEST(AttributesXml, MalformedBlocksLoadWithoutHarm) {
    // The checks after the loop pick documents by index (0, 1, 2, 3 and 5), so new cases belong at
    // the end. The second string is just the label shown when a case fails.
    const struct {
        const char* doc;
        const char* check;
    } cases[] = {
        {"<attributes><string name='s'/><int name='i'/><enum name='e'/><color name='c'/></attributes>", "missing values"},
        {"<attributes></group></group><int name='i' value='1'/></attributes>", "surplus group ends"},
        {"<attributes><stringwarray name='l' count='5' value0='a' value3='d'/></attributes>", "count too large"},
        {"<attributes><stringwarray name='l' count='2000000000' value0='a'/></attributes>", "huge count"},
        {"<attributes><stringwarray name='l' count='-4'/></attributes>", "negative count"},
        {"<attributes><int value='1'/><group><int name='g' value='2'/>", "no names, truncated"},
        {"<attributes><int name='i' value='1", "cut inside a value"},
    };
    // Damaged content is not an error for read(): it returns true and keeps what it could use. The
    // loop feeds UTF-32 text and the checks below feed single bytes, so both input paths are
    // exercised.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        bool ok = false;
        auto set = readBlock(xmltest::encode(xmltest::u32(c.doc), xmltest::Enc::Utf32LE), &ok);
        EXPECT_TRUE(ok);
    }
    // An attribute without a value is still added, holding the empty or zero value of its kind.
    auto missing = readBlock(xmltest::encode(xmltest::u32(cases[0].doc), xmltest::Enc::Bytes));
    EXPECT_EQ(missing->getStringW("s"), L"");
    EXPECT_EQ(missing->getInt("i"), 0);
    EXPECT_STREQ(missing->getEnum("e"), "");
    // Group ends with no open group are ignored. If they ended the block or moved above the root,
    // the int that follows would be lost.
    auto surplus = readBlock(xmltest::encode(xmltest::u32(cases[1].doc), xmltest::Enc::Bytes));
    EXPECT_EQ(surplus->getInt("i"), 1);
    // The count is an upper bound for the indices tried. With 5, the reader looks at value0 to
    // value4, finds 0 and 3, and appends them without filling the gaps, so the list has two
    // entries.
    auto counted = readBlock(xmltest::encode(xmltest::u32(cases[2].doc), xmltest::Enc::Bytes));
    EXPECT_EQ(counted->getArray("l"), (std::vector<std::wstring>{L"a", L"d"}));
    // The list's size follows the values present, not the stated two billion. Reserving or filling
    // by the count would exhaust memory here.
    auto huge = readBlock(xmltest::encode(xmltest::u32(cases[3].doc), xmltest::Enc::Bytes));
    EXPECT_EQ(huge->getArray("l"), (std::vector<std::wstring>{L"a"}));
    // A fractional count is cut to a whole number: 2.7 becomes 2, so value0 and value1 are taken
    // and value2 is left out.
    auto noCount = readBlock(xmltest::encode(xmltest::u32("<attributes><stringwarray name='l' count='2.7' value0='a' value1='b' value2='c'/></attributes>"), xmltest::Enc::Bytes));
    EXPECT_EQ(noCount->getArray("l"), (std::vector<std::wstring>{L"a", L"b"}));
    auto unnamed = readBlock(xmltest::encode(xmltest::u32(cases[5].doc), xmltest::Enc::Bytes));
    // The truncated block leaves the set at its root group again.
    EXPECT_EQ(unnamed->getGroupName(), "");
    // An element without a name is stored under the empty name rather than dropped.
    EXPECT_EQ(unnamed->getInt(""), 1);
    unnamed->push("");
    EXPECT_EQ(unnamed->getInt("g"), 2);
}

// Checks that hostile-looking depth costs neither stack nor position: groups are kept down to a
// fixed level, deeper ones are folded into the last kept one, and their end tags still have to be
// consumed so that later content reaches the root.
TEST(AttributesXml, DeeplyNestedGroupsLoadAndTheSetCanBeWrittenAndFreed) {
    // A 2 MB file of nested groups once overflowed the stack when the set was freed.
    const int depth = 300000;
    std::string doc = "<attributes><int name='top' value='1'/>";
    for (int i = 0; i < depth; ++i) doc += "<group name='g'>";
    doc += "<int name='deep' value='7'/>";
    for (int i = 0; i < depth; ++i) doc += "</group>";
    doc += "<int name='after' value='2'/></attributes>";
    bool ok = false;
    auto set = readBlock(std::vector<std::uint8_t>(doc.begin(), doc.end()), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(set->getInt("top"), 1);
    EXPECT_EQ(set->getInt("after"), 2) << "the group ends bring the set back to the root";
    int levels = 0;
    // Walks down the first child of each group and counts the steps. Of 300000 nested groups 256
    // are kept, and the int from the innermost one is found in the last of these.
    while (set->getGroupsCount() > 0) {
        set->setGroup(0);
        ++levels;
    }
    EXPECT_EQ(levels, 256);
    EXPECT_EQ(set->getInt("deep"), 7) << "content below the deepest kept group lands in it";
    // Climbs back the same number of levels, so the set stands at its root before it is written.
    for (int i = 0; i < levels; ++i) set->pop();
    bool written = false;
    writeBlock(set.get(), false, nullptr, &written);
    EXPECT_TRUE(written);

    // A deep tree built directly is freed without recursion as well.
    boost::intrusive_ptr<CAttributes> built(new CAttributes(false));
    // The tree is released when the test's scope ends, so a failure would show as a crash there
    // and not as a failed expectation.
    for (int i = 0; i < depth; ++i) built->push("g");
}

// The scene and the attribute block share one XML writer, so the block is appended at the current
// place in the file. Its header flag puts a second mark and declaration in the middle of the
// document, and the reader has to get past them.
TEST(AttributesXml, BlockInsideALargerDocumentKeepsItsOwnHeader) {
    // A scene-like document: the node's block is written with its own mark and declaration.
    boost::intrusive_ptr<BytesWriteFile> file(new BytesWriteFile);
    boost::intrusive_ptr<CXMLWriter> xml(new CXMLWriter(file, false));
    xml->writeXMLHeader();
    xml->writeElement(L"scene", false);
    xml->writeLineBreak();
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addInt("Id", 3);
    set->addString("Name", "crate");
    CXMLAttributesWriter writer(xml, true, nullptr);
    EXPECT_TRUE(writer.write(set.get()));
    xml->writeElement(L"int", true, L"name", L"outside", L"value", L"9");
    xml->writeClosingTag(L"scene");

    auto reader = readerOver(file->bytes);
    // Skips nodes until the reader stands on the attributes element, as reading in context
    // requires. The node type is tested first, so an end tag of the same name does not match.
    while (reader->read() && !(reader->getNodeType() == EXNK_ELEMENT && std::wstring(reader->getNodeName()) == L"attributes")) {
    }
    boost::intrusive_ptr<CAttributes> back(new CAttributes(false));
    CXMLAttributesReader attrReader(reader, true, nullptr);
    EXPECT_TRUE(attrReader.read(back.get()));
    EXPECT_EQ(back->getAttributeCount(), 2);
    EXPECT_EQ(back->getInt("Id"), 3);
    EXPECT_EQ(back->getString("Name"), "crate");
    // The reader stops at the block's end tag; what follows stays unread.
    ASSERT_TRUE(reader->readToNextElement());
    EXPECT_STREQ(reader->getAttributeValue(L"name"), L"outside");
}

// A missing count is treated as 0, so value0 is ignored. The attribute itself still exists with
// the string list type.
TEST(AttributesXml, StringListWithoutCountIsEmpty) {
    auto set = readBlock(xmltest::encode(
        xmltest::u32("<attributes><stringwarray name='a' value0='x'/><stringwarray name='b' count='0'/></attributes>"),
        xmltest::Enc::Bytes));
    EXPECT_EQ(set->getAttributeType("a"), EAK_STRINGWARRAY);
    EXPECT_TRUE(set->getArray("a").empty());
    EXPECT_TRUE(set->getArray("b").empty());
}

// Cuts the written block at each length from nothing to complete. The text is UTF-32, so most cuts
// fall inside a character as well as inside tags and values. Each read must succeed, even on no
// bytes at all, and must leave the set at its root when the cut falls inside Render.
TEST(AttributesXml, EveryPrefixOfABlockLoads) {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addInt("Id", -1);
    set->push("Render");
    set->addArray("Tags", {L"a", L"b"});
    set->addVector3d("Pos", {1.f, 2.f, 3.f});
    set->pop();
    const auto full = writeBlock(set.get(), true);
    for (std::size_t len = 0; len <= full.size(); ++len) {
        bool ok = false;
        auto back = readBlock(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len)), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(back->getGroupName(), "");
    }
}

TEST(AttributesXml, BlockTextIsTheSameUnderACommaLocale) {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    set->addFloat("f", 1.5f);
    set->addVector3d("v", {0.25f, -1.5f, 1e-05f});
    // The reference text is taken before the locale changes. Written later, it would carry the
    // same commas as the text it is compared with, and the test would prove nothing.
    const auto plain = writeBlock(set.get(), false);
    xmltest::ScopedCommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    EXPECT_EQ(writeBlock(set.get(), false), plain);
    auto back = readBlock(writeBlock(set.get(), true));
    EXPECT_EQ(back->getFloat("f"), 1.5f);
    const core::vector3d<float> v = back->getVector3d("v");
    EXPECT_EQ(v.X, 0.25f);
    EXPECT_EQ(v.Y, -1.5f);
    // 0.25 and -1.5 are exact in binary and are compared exactly. 1e-05 is not, so a few units in
    // the last place are allowed after the trip through text.
    EXPECT_FLOAT_EQ(v.Z, 1e-05f);
}

} // namespace
