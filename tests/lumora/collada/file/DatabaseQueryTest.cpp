// Look-ups of the database handle: libraries by id and by mask, the node walk, animations by
// target and kind, segments and rest values.
#include "DatabaseFixture.h"

using namespace lsdbtest;
using vntools::lsdb::Database;

namespace {

// `sub` matters only for kinds that are told apart by sub-index; animations of a material
// parameter get their Parameter text set afterwards.
vntools::lsdb::Animation Channel(const std::string& id, const std::string& target, int kind,
                                 std::uint8_t sub = 0)
{
    vntools::lsdb::Animation a;
    a.Id = id;
    a.Target = target;
    a.ChannelKind = kind;
    a.SubIndex = sub;
    return a;
}

vntools::lsdb::Node NodeWithId(const std::string& id, std::vector<vntools::lsdb::Node> children = {})
{
    vntools::lsdb::Node n;
    n.Id = id;
    n.Children = std::move(children);
    return n;
}

// Adds to the sample database the cases where a look-up has to choose: one id in two libraries, a
// repeated node id, channels of related kinds and touching segments.
class QueryTest : public CacheTest {
protected:
    void SetUp() override
    {
        Database db = vntools::lsdb::SampleDatabase();
        // "twin" names both a material and a geometry.
        vntools::lsdb::Material twinMaterial;
        twinMaterial.Id = "twin";
        // Appended after the sample's "stone", which therefore stays material 0; "twin" becomes 1.
        db.Materials.push_back(twinMaterial);
        db.Geometries.push_back({"twin", 0, {}});
        // Assignment, not appending: the sample's own animations are gone, so only the channels
        // listed here can match.
        db.Animations = {Channel("pos", "target", 1),          Channel("rot9", "target", 9),
                         Channel("kind6", "target", 6, 1),     Channel("kind6b", "target", 6, 2),
                         Channel("twist", "target", 117),      Channel("root-move", "root", 2)};
        vntools::lsdb::Animation param = Channel("param", "stone", 114);
        // The same text as the channel name of the first setting of "stone", which is what ties
        // this animation to its rest value.
        param.Parameter = "diffuse-channel";
        db.Animations.push_back(param);
        // A duplicate id three levels deep comes before a later top-level node.
        auto& top = db.VisualScenes[0].Nodes;
        top.push_back(NodeWithId("first", {NodeWithId("a", {NodeWithId("b", {NodeWithId("dup")})})}));
        top.push_back(NodeWithId("dup"));
        // The segments meet at 100, which makes that time the test of which one owns the border.
        db.Segments = {{0, 100, 2, {"a"}}, {100, 250, 2, {"b"}}};
        Write("q.lsdb", db);
        Db = CColladaDatabase("q.lsdb");
        ASSERT_TRUE(Db.isLoaded());
    }

    CColladaDatabase Db;
};

} // namespace

TEST_F(QueryTest, FindTakesTheFirstLibraryOfTheMask)
{
    // The mask goes in as the set of libraries to search and comes back as the one that held the
    // id. 0x30 asks for two; the material is found first, so 0x10 is left.
    unsigned mask = 0x30;
    EXPECT_EQ(Db.find("twin", mask), Db.getMaterial("twin"));
    EXPECT_EQ(mask, 0x10u);
    // With the material library left out, the same id leads to the geometry.
    mask = CColladaDatabase::EL_GEOMETRY;
    EXPECT_EQ(Db.find("twin", mask), Db.getGeometry("twin"));
    mask = 0xFF;
    EXPECT_EQ(Db.find("lod", mask), Db.getController("lod")) << "a controller's id is its second word";
    EXPECT_EQ(mask, 0x40u);
    // When nothing is found the mask keeps its value, so callers must test the returned pointer
    // and not the mask.
    mask = 0x0F;
    EXPECT_EQ(Db.find("nothing", mask), nullptr);
    EXPECT_EQ(mask, 0x0Fu);
}

TEST_F(QueryTest, IndexGettersCheckTheIndex)
{
    EXPECT_EQ(Db.getMaterial(0), Db.getMaterial("stone"));
    // "stone" and "twin" are the only materials, so 2 is the first index past the end.
    EXPECT_EQ(Db.getMaterial(2), nullptr);
    EXPECT_EQ(Db.getMaterial(-1), nullptr);
    EXPECT_EQ(Db.getVisualScene(1), nullptr);
    EXPECT_EQ(Db.getCamera(0), Db.getCamera("cam"));
}

TEST_F(QueryTest, NodeWalkIsDepthFirstPreOrder)
{
    // Depth first, the walk goes down first, a, b and reaches the inner "dup" before the top-level
    // node of the same id.
    const SNode* dup = Db.getNode("dup");
    ASSERT_NE(dup, nullptr);
    const SNode* b = Db.getNode("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dup, Db.get(b->Children)) << "the nested one, three levels down";
    EXPECT_EQ(Db.getNode("rock-node", *Db.getNode("root")), Db.getNode("rock-node"));
    // With a starting node the search stays inside its subtree, so "root" isn't found from
    // "first".
    EXPECT_EQ(Db.getNode("root", *Db.getNode("first")), nullptr);
    EXPECT_EQ(Db.getNode("absent"), nullptr);
    EXPECT_EQ(Db.getDummy("elsewhere"), Db.getDummy("elsewhere", *Db.getNode("board")));
    // The id is compared without its '#', so passing one finds nothing.
    EXPECT_EQ(Db.getDummy("#elsewhere"), nullptr);
}

TEST_F(QueryTest, AnimationsMatchByTargetAndCompatibleKind)
{
    struct Case {
        int kind;
        std::uint8_t sub;
        const char* expected;
    } cases[] = {
        {3, 0, "pos"},     {1, 7, "pos"},     {5, 0, "rot9"},   {9, 0, "rot9"},
        {6, 2, "kind6b"},  {6, 1, "kind6"},   {6, 0, nullptr},  {7, 2, nullptr},
        {115, 0, "twist"}, {119, 3, "twist"}, {10, 0, nullptr},
    };
    for (const Case& c : cases) {
        const SAnimation* found = Db.getAnimation("target", c.kind, c.sub);
        // Null means that no match is expected; otherwise the id is resolved so that the records
        // themselves are compared.
        const SAnimation* expected = c.expected ? Db.getAnimation(c.expected) : nullptr;
        EXPECT_EQ(found, expected) << "kind " << c.kind << " sub " << int(c.sub);
    }
    // The typed zero picks the sub-index overload and not the one that takes a parameter name.
    EXPECT_EQ(Db.getAnimation("other", 1, std::uint8_t{0}), nullptr);
    // Parameter names are compared without regard to case, but the kind still has to fit, as 113
    // shows on the next line.
    EXPECT_EQ(Db.getAnimation("stone", 114, "DIFFUSE-channel"), Db.getAnimation("param"));
    EXPECT_EQ(Db.getAnimation("stone", 113, "diffuse-channel"), nullptr);
    EXPECT_EQ(Db.getBlendableAnimation(Db.getAnimation("kind6b")), Db.getAnimation("kind6b"));
    EXPECT_EQ(Db.getBlendableAnimation(static_cast<const SChannel*>(nullptr)), nullptr);
}

TEST_F(QueryTest, SegmentForATimeIsTheOneHoldingItElseTheLast)
{
    const SCollada* root = Db.getRoot();
    auto segments = Db.get(*Db.get(root->Segments));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(Db.getAnimationSegment(0), &segments[0]);
    // A segment's end is exclusive: 100 ends the first and starts the second, and the second is
    // the answer.
    EXPECT_EQ(Db.getAnimationSegment(100), &segments[1]);
    EXPECT_EQ(Db.getAnimationSegment(5000), &segments[1]);
    // A time before the first segment also falls back to the last, not to the nearest.
    EXPECT_EQ(Db.getAnimationSegment(-5), &segments[1]);
}

TEST_F(QueryTest, RestValuesAreTheRecordFieldsAChannelAnimates)
{
    const SNode* root = Db.getNode("root");
    const SCamera* cam = Db.getCamera("cam");
    const SLight* lamp = Db.getLight("lamp");
    // Related kinds share one answer: 1, 2 and 4 all give the start of Position, not an address
    // within it. Kinds 0 and 21 have no field, and "nobody" has no record.
    struct Case {
        const char* target;
        int kind;
        const void* expected;
    } cases[] = {
        {"root", 1, root->Position},   {"root", 2, root->Position}, {"root", 4, root->Position},
        {"root", 5, root->Rotation},   {"root", 9, root->Rotation}, {"root", 10, root->Scale},
        {"root", 11, root->Scale},     {"root", 12, root->Scale},   {"root", 13, root->Scale},
        {"root", 24, &root->Visible},  {"cam", 14, &cam->FieldOfView}, {"cam", 15, &cam->FieldOfView},
        {"cam", 16, &cam->Near},       {"cam", 17, &cam->Far},      {"lamp", 19, lamp->Color},
        {"lamp", 20, &lamp->Intensity}, {"root", 0, nullptr},       {"root", 21, nullptr},
        {"nobody", 1, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below also proves that a failed look-up leaves
        // it alone.
        const void* out = nullptr;
        const std::uint32_t extra = 0;
        EXPECT_EQ(Db.getDefaultValue(c.target, c.kind, &out, &extra), c.expected ? 1 : 0)
            << c.target << " " << c.kind;
        EXPECT_EQ(out, c.expected) << c.target << " " << c.kind;
    }

    const SMorph* morph = Db.get(Db.getController("morph")->Data.as<SMorph>());
    const void* out = nullptr;
    // For kind 18 the extra argument is the index of the weight: 1 gives the address of the second
    // float, and 3 is refused.
    const std::uint32_t sub1 = 1;
    ASSERT_EQ(Db.getDefaultValue("morph", 18, &out, &sub1), 1);
    EXPECT_EQ(out, Db.get(morph->DefaultWeights, 2).data() + 1);
    const std::uint32_t sub3 = 3;
    EXPECT_EQ(Db.getDefaultValue("morph", 18, &out, &sub3), 0) << "only two weights stored";

    // Material parameters: the setting whose channel text is the same stored text.
    const SAnimation* param = Db.getAnimation("param");
    // Still holds the address of a weight from above, so it is cleared before the next look-up.
    out = nullptr;
    ASSERT_EQ(Db.getDefaultValue(param, &out), 1);
    const SParamSetting& diffuse = Db.get(Db.getMaterial("stone")->Params, 3)[0];
    // The answer is the address of the setting's reference field, not of the values it leads to.
    EXPECT_EQ(out, &diffuse.Values);
    // For kind 114 the extra argument is the stored channel name instead of an index, so its
    // meaning depends on the kind. An unknown material fails with a warning.
    EXPECT_EQ(Db.getDefaultValue("nomaterial", 114, &out, &diffuse.ChannelName), 0);
    EXPECT_TRUE(Log->has(ELL_WARNING, "material \"nomaterial\" not found"));
}

TEST_F(CacheTest, NodeListThatLoopsEndsTheWalk)
{
    Database db;
    vntools::lsdb::Node parent = NodeWithId("parent", {NodeWithId("child")});
    db.VisualScenes.push_back({"vs", {}, {parent}});
    vntools::lsdb::Layout layout;
    std::string bytes = vntools::lsdb::WriteDatabase(db, &layout);
    // The child's own child list points back at the parent, which lists the child again.
    const std::uint32_t parentAt = layout.FirstNode;
    // In a node record the word at 56 is the child count and the word at 60 the offset of the
    // child list. Setting both on the child makes the cycle parent, child, parent.
    const std::uint32_t childAt = Word(bytes, parentAt + 60);
    // (An offset of an ordinary file reads the same listed or not, so no entry is needed.)
    SetWord(bytes, childAt + 56, 1);
    SetWord(bytes, childAt + 60, parentAt);
    Write("loop.lsdb", bytes);
    CColladaDatabase handle("loop.lsdb");
    ASSERT_TRUE(handle.isLoaded());
    // Found before the walk comes round again; only an absent id forces it through the whole loop.
    EXPECT_NE(handle.getNode("child"), nullptr);
    EXPECT_EQ(handle.getNode("absent"), nullptr) << "returns instead of walking forever";
    EXPECT_EQ(handle.getDummy("absent"), nullptr);
}
