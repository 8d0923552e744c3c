/*
 * Checks how the material renderer manager turns an XML document of technique maps into lookup
 * rows. The fixture builds two renderers on a test driver; a test then passes document text to
 * load and reads the outcome through row. A row belongs to one map and one group and holds one
 * byte per technique of the mapped renderers: the index, within the same renderer, of the
 * technique that takes its place. The layout is fixed by the renderers present at the load, so
 * they are built first. Bad documents are mostly judged by the false result and the logged
 * message.
 */
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CXMLWriter.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include "lumora/video/material/MaterialRendererTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using renderertest::TableShader;

namespace {

class TechniqueMaps : public ::testing::Test {
protected:
    TechniqueMaps() : driver(videotest::makeDriver()), manager(*driver->getMaterialRendererManager())
    {
        // Renderers in name order: "Alpha" (High, Low), "Beta" (Main, Low, Star named "*").
        build("Beta", {"Main", "Low", "*"});
        // Built second although it sorts first: the rows expected below start with Alpha, which
        // shows that the numbering follows names and not creation order.
        build("Alpha", {"High", "Low"});
    }

    // Makes a renderer with one pass per technique, all passes sharing one shader, and returns its
    // id. Techniques are added in list order, and that order gives the indices stored in the rows:
    // for Alpha, High is 0 and Low is 1.
    unsigned short build(const char* name, std::vector<const char*> techniques)
    {
        boost::intrusive_ptr<const IShader> shader(new TableShader(1, {}, 0));
        EXPECT_TRUE(manager.beginMaterialRenderer(name, true));
        for (const char* t : techniques) {
            manager.beginTechnique(t, true);
            manager.addRenderPass(shader, detail::renderpass::SRenderState());
            manager.endTechnique(false, 0);
        }
        return manager.endMaterialRenderer();
    }

    bool load(const std::string& text)
    {
        // The length comes from the string and not from a terminator, so a wide-character document
        // with zero bytes inside is passed whole.
        boost::intrusive_ptr<io::IReadFile> file(
            new io::CMemoryReadFile(const_cast<char*>(text.data()), static_cast<long>(text.size()), "maps.xml", false, false));
        return manager.loadMaterialTechniqueMaps(file, nullptr);
    }

    // The row of (map, group) as a list of bytes; empty when the pair has no row.
    std::vector<int> row(const char* map, const char* group) const
    {
        // The second argument picks the name space: 0 looks among the maps, 1 among the groups. An
        // unknown name gives -1, which must be caught before it is used as an index.
        const int m = manager.getNameID(map, 0);
        const int g = manager.getNameID(group, 1);
        if (m < 0 || g < 0)
            return {};
        const unsigned char* const* rows = manager.getTechniqueMap(static_cast<std::uint32_t>(m));
        // A map can exist without a row for a group that it never uses, so the group's pointer is
        // tested too.
        if (rows == nullptr || rows[g] == nullptr)
            return {};
        return std::vector<int>(rows[g], rows[g] + manager.getTechniqueTotal());
    }

    // Must stay declared before manager, which is a reference taken from this driver in the
    // initialiser list.
    boost::intrusive_ptr<videotest::TestDriver> driver;
    CMaterialRendererManager& manager;
    // Constructed before the constructor body builds the renderers. A test that wants the lines of
    // one particular load clears it first.
    videotest::LogLines log;
};

// The smallest document with an effect: entry 0 of the row, Alpha's High, becomes 1, Alpha's Low.
// TruncatedDocumentKeepsWhatWasRead cuts this text at its closing group tag, so that tag has to
// stay spelled as it is.
const std::string Rule = R"(<?xml version="1.0"?>
<LUMORATECHNIQUEMAPS>
  <map id="cheap">
    <group ref="props">
      <renderer ref="Alpha">
        <rule from="High" to="Low"/>
      </renderer>
    </group>
  </map>
</LUMORATECHNIQUEMAPS>
)";

} // namespace

TEST_F(TechniqueMaps, NotATechniqueMapFileIsRefused)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"", "empty document"},
                 {"<?xml version=\"1.0\"?><OTHER><map id=\"m\"/></OTHER>", "not a Lumora Technique Maps file"}};
    for (const auto& c : cases) {
        // Cleared per case, so that a message left by the previous document cannot satisfy the
        // check.
        log.clear();
        EXPECT_FALSE(load(c.text)) << c.message;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.message;
    }
    EXPECT_FALSE(manager.loadMaterialTechniqueMaps(boost::intrusive_ptr<io::IReadFile>(), nullptr));
}

TEST_F(TechniqueMaps, RuleRewritesOneTechniqueAndEveryOtherStaysItself)
{
    ASSERT_TRUE(load(Rule));
    EXPECT_TRUE(log.lines().empty());
    // Alpha is numbered first (name order): base 0, Beta base 2; five techniques in all.
    EXPECT_EQ(manager.getTechniqueTotal(), 5u);
    // The base is where a renderer's entries start in a row. Beta's Low, index 1, is therefore
    // found at 2 + 1 = 3.
    EXPECT_EQ(manager.getProperties(manager.getId("Alpha")).TechniqueMapBase, 0u);
    EXPECT_EQ(manager.getProperties(manager.getId("Beta")).TechniqueMapBase, 2u);
    EXPECT_EQ(row("cheap", "props"), (std::vector<int>{1, 1, 0, 1, 2}));
    // The document never mentions this group. It exists in the map anyway, as group 0, and its row
    // maps each technique to itself.
    EXPECT_EQ(row("cheap", "default"), (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_EQ(manager.getNameID("default", 1), 0);
    EXPECT_EQ(manager.getNameID("props", 1), 1);
    EXPECT_EQ(manager.getNameID("nothing like it", 0), -1);
    EXPECT_STREQ(manager.getMapName(0), "cheap");
    EXPECT_STREQ(manager.getGroupName(1), "props");
    // Loading makes the maps available but selects none of them.
    EXPECT_EQ(driver->getCurrentTechniqueMap(), nullptr);
    EXPECT_EQ(driver->getTechniqueMapManager(), &manager);
}

TEST_F(TechniqueMaps, StarFromMapsEveryTechniqueAndEscapedStarNamesOne)
{
    ASSERT_TRUE(load(R"(<LUMORATECHNIQUEMAPS><map id="m"><group ref="g">
        <renderer ref="Alpha"><rule from="*" to="Low"/></renderer>
        <renderer ref="Beta"><rule from="\*" to="Main"/></renderer>
      </group></map></LUMORATECHNIQUEMAPS>)"));
    // The bare star sets both Alpha entries to 1. The escaped one matches just the technique named
    // "*", entry 4, which becomes 0 for Main; Beta's Main and Low keep 0 and 1.
    EXPECT_EQ(row("m", "g"), (std::vector<int>{1, 1, 0, 1, 0}));
}

TEST_F(TechniqueMaps, RendererWildcardSkipsRenderersWithoutTheNamesSilently)
{
    ASSERT_TRUE(load(R"(<LUMORATECHNIQUEMAPS><map id="m"><group ref="g">
        <renderer ref="*"><rule from="Main" to="Low"/></renderer>
      </group></map></LUMORATECHNIQUEMAPS>)"));
    EXPECT_TRUE(log.lines().empty());
    // Alpha has no Main and is passed over without a log line. In Beta, entry 2 changes from 0 to
    // 1.
    EXPECT_EQ(row("m", "g"), (std::vector<int>{0, 1, 1, 1, 2}));

    log.clear();
    // The same missing name is an error once the renderer is named outright.
    EXPECT_FALSE(load(R"(<LUMORATECHNIQUEMAPS><map id="m"><group ref="g">
        <renderer ref="Alpha"><rule from="Main" to="Low"/></renderer>
      </group></map></LUMORATECHNIQUEMAPS>)"));
    EXPECT_TRUE(log.contains("rule: unknown technique name:Main in renderer Alpha", ELL_ERROR));
    // The failed load still replaced the earlier tables: entry 2 is back to 0, as the bad rule was
    // dropped and the rest of its document kept.
    EXPECT_EQ(row("m", "g"), (std::vector<int>{0, 1, 0, 1, 2}));
}

TEST_F(TechniqueMaps, ErrorsAreLoggedWithTheElementAndSkipTheElement)
{
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {R"(<map/>)", "map: missing id attribute"},
        {R"(<map id=""/>)", "map: empty id attribute"},
        {R"(<map id="m"><group/></map>)", "group: missing ref attribute"},
        {R"(<map id="m"><group ref="g"><renderer/></group></map>)", "renderer: missing url or ref attribute"},
        {R"(<map id="m"><group ref="g"><renderer ref="Gamma"/></group></map>)", "renderer: renderer not found:Gamma"},
        {R"(<map id="m"><group ref="g"><renderer url="effects.lsdb#Gamma"/></group></map>)",
         "renderer: effect file not found:effects.lsdb"},
        {R"(<map id="m"><group ref="g"><renderer ref="Alpha"><rule from="High"/></renderer></group></map>)",
         "rule: missing rule attribute:to"},
        {R"(<map id="m"><renderer ref="Alpha"><rule from="High" to="Low"/></renderer></map>)",
         "rule: presence in wrong scope"},
        {R"(<map id="m"/><default_group id="base"/>)", "default_group: misplaced default_group"},
        {R"(<default_group id="*"/>)", "default_group: wildcard not allowed"},
    };
    for (const auto& c : cases) {
        log.clear();
        // The root element is added here, so each body holds just the faulty part. One bad element
        // is enough to make the whole load return false.
        EXPECT_FALSE(load(std::string("<LUMORATECHNIQUEMAPS>") + c.body + "</LUMORATECHNIQUEMAPS>")) << c.message;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.message;
    }
}

TEST_F(TechniqueMaps, NestedMapSkipsTheRestOfTheOuterMap)
{
    EXPECT_FALSE(load(R"(<LUMORATECHNIQUEMAPS>
        <map id="outer"><map id="inner"/><group ref="lost"><renderer ref="Alpha"><rule from="High" to="Low"/></renderer></group></map>
        <map id="after"><group ref="g"><renderer ref="Alpha"><rule from="High" to="Low"/></renderer></group></map>
      </LUMORATECHNIQUEMAPS>)"));
    EXPECT_TRUE(log.contains("map: presence in wrong scope", ELL_ERROR));
    // Neither the inner map nor the group that follows it inside the outer map gets registered,
    // while the outer map keeps its default row.
    EXPECT_EQ(manager.getNameID("inner", 0), -1);
    EXPECT_EQ(manager.getNameID("lost", 1), -1);
    EXPECT_EQ(row("outer", "default"), (std::vector<int>{0, 1, 0, 1, 2}));
    // The next map is read again.
    EXPECT_EQ(row("after", "g"), (std::vector<int>{1, 1, 0, 1, 2}));
}

TEST_F(TechniqueMaps, DefaultGroupRenamesGroupZeroOnlyFirst)
{
    // Accepted because it comes before the first map. Group 0 then answers to "base" alone, and
    // the old name is no longer found.
    ASSERT_TRUE(load(R"(<LUMORATECHNIQUEMAPS><default_group id="base"/><map id="m"/></LUMORATECHNIQUEMAPS>)"));
    EXPECT_EQ(manager.getNameID("base", 1), 0);
    EXPECT_EQ(manager.getNameID("default", 1), -1);
    EXPECT_EQ(row("m", "base"), (std::vector<int>{0, 1, 0, 1, 2}));
    // After a misplaced one the rest of the document is ignored.
    EXPECT_FALSE(load(R"(<LUMORATECHNIQUEMAPS><map id="m"/><default_group id="x"/><map id="later"/></LUMORATECHNIQUEMAPS>)"));
    EXPECT_EQ(manager.getNameID("later", 0), -1);
    EXPECT_EQ(manager.getNameID("m", 0), 0);
}

TEST_F(TechniqueMaps, GroupsWithoutMapsLeaveNoTables)
{
    // Loads real tables first, so that the null checks after the second load show them being
    // dropped and not merely never made.
    ASSERT_TRUE(load(Rule));
    ASSERT_NE(manager.getTechniqueMap(0), nullptr);
    ASSERT_TRUE(load(R"(<LUMORATECHNIQUEMAPS><group id="g"/></LUMORATECHNIQUEMAPS>)"));
    EXPECT_EQ(manager.getMapCount(), 0u);
    EXPECT_EQ(manager.getTechniqueMap(0), nullptr);
    EXPECT_EQ(manager.getNameID("g", 1), -1);
}

TEST_F(TechniqueMaps, MapWildcardAppliesToEveryMapOfTheGroup)
{
    // The nesting is turned round here: a group element names its maps. The star reaches a and b,
    // which already use g, but it does not add g to c, which therefore has no row for that pair.
    ASSERT_TRUE(load(R"(<LUMORATECHNIQUEMAPS>
        <map id="a"><group ref="g"/></map>
        <map id="b"><group ref="g"/></map>
        <map id="c"><group ref="h"/></map>
        <group id="g"><map ref="*"><renderer ref="Alpha"><rule from="High" to="Low"/></renderer></map></group>
      </LUMORATECHNIQUEMAPS>)"));
    EXPECT_EQ(row("a", "g"), (std::vector<int>{1, 1, 0, 1, 2}));
    EXPECT_EQ(row("b", "g"), (std::vector<int>{1, 1, 0, 1, 2}));
    EXPECT_EQ(row("c", "h"), (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_TRUE(row("c", "g").empty());
}

TEST_F(TechniqueMaps, RendererMadeAfterTheLoadIsNotMapped)
{
    ASSERT_TRUE(load(Rule));
    const unsigned short later = build("Gamma", {"Only"});
    // A renderer without a place in the rows carries this marker instead of a base. The total
    // stays 5 although a sixth technique now exists, so the rows keep their length until another
    // load.
    EXPECT_EQ(manager.getProperties(later).TechniqueMapBase, 0xFFFFFFFFu);
    EXPECT_EQ(manager.getTechniqueTotal(), 5u);
}

TEST_F(TechniqueMaps, TruncatedDocumentKeepsWhatWasRead)
{
    // The cut falls after the closing renderer tag, so the rule has been read in full. The result
    // of load is left unchecked; what counts is the row.
    const std::string cut = Rule.substr(0, Rule.find("</group>"));
    load(cut);
    EXPECT_EQ(row("cheap", "props"), (std::vector<int>{1, 1, 0, 1, 2}));
}

namespace {

// Collects what the writer emits in memory. It only appends: seek is refused, and the position is
// the number of bytes held so far.
class BytesWriteFile : public io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override
    {
        const auto* p = static_cast<const char*>(buffer);
        Bytes.append(p, size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(Bytes.size()); }
    const char* getFileName() const override { return "maps.xml"; }
    const char* getFullPath() const override { return "maps.xml"; }
    std::string Bytes;
};

} // namespace

// The engine's own writer produces a wide-character document; the reader takes it all the same.
TEST_F(TechniqueMaps, DocumentOfTheEnginesWriterLoads)
{
    boost::intrusive_ptr<BytesWriteFile> file(new BytesWriteFile);
    {
        // The block drops this handle to the writer before Bytes is read; file is held outside it,
        // so the collected bytes stay available.
        boost::intrusive_ptr<io::CXMLWriter> w(new io::CXMLWriter(file, false));
        w->writeXMLHeader();
        w->writeElement(L"LUMORATECHNIQUEMAPS");
        w->writeElement(L"map", false, L"id", L"cheap");
        w->writeElement(L"group", false, L"ref", L"props");
        w->writeElement(L"renderer", false, L"ref", L"Alpha");
        // The flag is true for the element that gets no closing tag. The others pass false and are
        // closed below in reverse order.
        w->writeElement(L"rule", true, L"from", L"High", L"to", L"Low");
        w->writeClosingTag(L"renderer");
        w->writeClosingTag(L"group");
        w->writeClosingTag(L"map");
        w->writeClosingTag(L"LUMORATECHNIQUEMAPS");
    }
    ASSERT_TRUE(load(file->Bytes));
    EXPECT_EQ(row("cheap", "props"), (std::vector<int>{1, 1, 0, 1, 2}));
}
