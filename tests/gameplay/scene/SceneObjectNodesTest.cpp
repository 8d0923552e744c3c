// Services on node subtrees: game-data flags, the content cache, search, hiding, attaching,
// transforms up to date mid-frame, debug names, and the fog, lighting and depth switches of
// the game's four-technique materials.
#include "SceneTestWorld.h"

#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Objects/SceneNodeChildren.h"

#include "lumora/collada/node/CSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/mesh/IMesh.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

using namespace lumora;
using namespace scenetest;

namespace {

// A node that says it is of a given kind.
class KindNode : public scene::CEmptySceneNode {
public:
    // Packs the first four characters of kind into the node type, so kind must have at least four;
    // content search tells nodes apart by this type.
    KindNode(char const* kind, char const* name) : m_type(static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC(kind[0], kind[1], kind[2], kind[3])))
    {
        setName(name);
        SetupSceneNode(this);
    }
    scene::E_SCENE_NODE_TYPE getType() const override { return m_type; }

private:
    scene::E_SCENE_NODE_TYPE m_type;
};

// Builds a tree from the leaves up: children are arguments, so they exist before the parent that
// takes them. The caller must hold the returned pointer for as long as it uses raw pointers into
// the tree.
boost::intrusive_ptr<scene::ISceneNode> Kind(char const* kind, char const* name = "",
                                             std::vector<boost::intrusive_ptr<scene::ISceneNode>> children = {})
{
    boost::intrusive_ptr<scene::ISceneNode> node(new KindNode(kind, name));
    for (auto const& c : children)
        node->addChild(c);
    return node;
}

// Starts the engine without game data. A test that loads models calls WriteData itself first,
// which replaces the file manager with one over the new files.
class SceneNodes : public SceneWorld {
protected:
    void SetUp() override { StartEngine(); }
};

TEST_F(SceneNodes, ContentIsFoundByKindAndCachedUnlessItIsACamera)
{
    // content is the answer FindContent should give; cached is what should then stand in the
    // content bits of the tree's root.
    struct Case {
        const char* what;
        boost::intrusive_ptr<scene::ISceneNode> tree;
        int content;
        std::uint32_t cached;
    };
    // A mesh (1) wins over a light (2) even when the light comes first, and a tree with neither
    // gives 4. A "daec" or "camT" node gives 0 and leaves the bits at 0, so a stored 0 cannot be
    // told from no stored answer. "daeC" does not count as such a camera: the light after it
    // decides, giving 2.
    Case const cases[] = {
        {"camera and empty group", Kind("daen", "g", {Kind("daec"), Kind("daen")}), 0, 0},
        {"light and mesh", Kind("daer", "g", {Kind("lght"), Kind("daem")}), 1, 1},
        {"light only", Kind("daen", "g", {Kind("daen"), Kind("lght")}), 2, 2},
        {"empty", Kind("daen", "g"), 4, 4},
        {"free camera then light", Kind("daen", "g", {Kind("daeC"), Kind("lght")}), 2, 2},
        {"tracker", Kind("camT"), 0, 0},
        {"anything else", Kind("daeg"), 1, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // This call has to come before the next check, because the search itself writes the cached
        // bits.
        EXPECT_EQ(SceneObject::FindContent(c.tree.get()), c.content);
        EXPECT_EQ(SceneObject::GetGameData(c.tree.get()) & SceneObject::k_gameDataContent, c.cached);
    }
    // A cached answer is kept until the cache is cleared.
    auto group = Kind("daer", "root", {Kind("daen", "inner")});
    // Stores 4 on the root. If that value outlived the attach below, the last check would still
    // read 4 instead of 1.
    EXPECT_EQ(SceneObject::FindContent(group.get()), 4);
    auto const mesh = Kind("daem");
    // The mesh goes under the inner node, not the root, so the clearing has to travel up the
    // parents to reach the cached answer.
    SceneObject::AttachNodeTo(mesh.get(), FirstChildOf(group.get()));
    EXPECT_EQ(SceneObject::GetGameData(group.get()) & SceneObject::k_gameDataContent, 0u)
        << "attaching clears the cache of the model's root";
    EXPECT_EQ(SceneObject::FindContent(group.get()), 1);
}

TEST_F(SceneNodes, FlagsReachTheWholeSubtreeExceptWind)
{
    auto root = Kind("daer", "root", {Kind("daen", "a", {Kind("daem", "b")})});
    scene::ISceneNode* a = FirstChildOf(root.get());
    scene::ISceneNode* b = FirstChildOf(a);
    // Asks for glow alone, yet effect-only is set with it. The checks compare the whole value, so
    // any further bit would fail them.
    SceneObject::SetFlags(root.get(), SceneObject::k_gameDataGlow, true, true);
    for (scene::ISceneNode* n : {root.get(), a, b})
        EXPECT_EQ(SceneObject::GetGameData(n), SceneObject::k_gameDataGlow | SceneObject::k_gameDataEffectOnly);
    SceneObject::SetFlags(root.get(), SceneObject::k_gameDataGlow, false, true);
    EXPECT_EQ(SceneObject::GetGameData(b), 0u) << "switching glow off also clears effect-only";
    // Two flags in one call, started at the middle node: they reach b below it and leave the root
    // above at 0.
    SceneObject::EnableGameData(a, SceneObject::k_gameDataHeat | SceneObject::k_gameDataSky, true);
    EXPECT_EQ(SceneObject::GetGameData(root.get()), 0u);
    EXPECT_EQ(SceneObject::GetGameData(b), SceneObject::k_gameDataHeat | SceneObject::k_gameDataSky);
    // Clearing sky from the root reaches b and leaves its heat bit alone, so flags are cleared bit
    // by bit and not overwritten.
    SceneObject::EnableGameData(root.get(), SceneObject::k_gameDataSky, false);
    EXPECT_EQ(SceneObject::GetGameData(b), SceneObject::k_gameDataHeat);
    // The root's data is 0 by now, so it can be compared with the wind bit exactly; a still
    // carries heat and has to be masked.
    SceneObject::EnableWind(root.get(), true);
    EXPECT_EQ(SceneObject::GetGameData(root.get()), SceneObject::k_gameDataWind);
    EXPECT_EQ(SceneObject::GetGameData(a) & SceneObject::k_gameDataWind, 0u) << "the root alone";
}

TEST_F(SceneNodes, SearchHideAttachAndNames)
{
    WriteData({{"data/models/gun.lsdb",
                lsdb::WriteDatabase(Model({Node("gun_root", {Node("gun_a"), Node("barrel_part"), Node("muzzle")})}))}});
    SceneObject gun(Id("gun_lsdb"), false);
    ASSERT_TRUE(gun.IsLoaded());
    // Both gun_root and gun_a start with "gun", so the search cannot simply stop at its first
    // match.
    ASSERT_NE(gun.FindNodeByPrefix("gun"), nullptr);
    EXPECT_STREQ(gun.FindNodeByPrefix("gun")->getName(), "gun_a") << "the later node in pre-order";
    EXPECT_EQ(gun.FindNodeByPrefix("none"), nullptr);

    // Models attached below are not searched.
    SceneObject other(Id("gun_lsdb"), false);
    // A second copy of the same model hangs under the first one's muzzle, so names such as gun_a
    // now occur twice below gun.
    SceneObject::AttachNodeTo(other.GetRootNode(), gun.FindNodeByNameInThisLSDBOnly("muzzle"));
    EXPECT_EQ(other.GetRootNode()->getParent(), gun.FindNodeByNameInThisLSDBOnly("muzzle"));
    EXPECT_EQ(gun.FindNodeByNameInThisLSDBOnly("gun_a")->getParent(), gun.FindNodeByNameInThisLSDBOnly("gun_root"));
    int found = 0;
    // The void pointer carries the counter, and the comparison adds 0 or 1 to it. The callback
    // returns true so that the walk goes on past a match and can count both copies.
    SceneObject::CallRecursively(
        [](scene::ISceneNode* n, void* p) {
            *static_cast<int*>(p) += std::string(n->getName()) == "gun_a";
            return true;
        },
        &found, gun.GetRootNode());
    EXPECT_EQ(found, 2) << "the walk does enter the attached model";
    // A detached model is handed back to the scene manager's root node and is not left without a
    // parent.
    SceneObject::DetachNodeFrom(other.GetRootNode(), gun.FindNodeByNameInThisLSDBOnly("muzzle"));
    EXPECT_EQ(other.GetRootNode()->getParent(), manager->getRootSceneNode());

    SceneObject::HideNodesWithSubStr(gun.GetRootNode(), "_part");
    EXPECT_FALSE(gun.FindNodeByNameInThisLSDBOnly("barrel_part")->isVisible());
    EXPECT_TRUE(gun.FindNodeByNameInThisLSDBOnly("muzzle")->isVisible());
    gun.RemoveNodeByPrefix("gun_a");
    EXPECT_EQ(gun.FindNodeByNameInThisLSDBOnly("gun_a"), nullptr);

    auto unnamed = Kind("daen", "");
    // With no name of its own, a node is reported under its parent's name. Without a parent
    // either, the result is an empty string and not null, so it can be printed directly.
    SceneObject::AttachNodeTo(unnamed.get(), gun.FindNodeByNameInThisLSDBOnly("muzzle"));
    EXPECT_STREQ(SceneObject::GetDebugName(unnamed.get()), "muzzle");
    auto lonely = Kind("daen", "");
    EXPECT_STREQ(SceneObject::GetDebugName(lonely.get()), "");
}

TEST_F(SceneNodes, TransformsComeUpToDateThroughLongChains)
{
    // 70 nodes, each one unit further along x; the deepest is brought up to date from its top
    // 64 ancestors, so it stands 64 units (its own chain) further than where nothing moved.
    std::vector<boost::intrusive_ptr<scene::ISceneNode>> chain;
    // Link i is the (i + 1)th below the scene root, so with everything up to date it stands at x =
    // i + 1.
    scene::ISceneNode* parent = manager->getRootSceneNode();
    for (int i = 0; i < 70; ++i) {
        chain.push_back(Kind("daen", "link"));
        chain.back()->setPosition({1, 0, 0});
        parent->addChild(chain.back());
        parent = chain.back().get();
    }
    SceneObject::ForceUpdateAbsoluteTransformation(chain[10].get());
    EXPECT_FLOAT_EQ(chain[10]->getAbsoluteTransformation().getTranslation().X, 11.0f);
    // The chain is longer than the 64 ancestors handled at once. The bound of 60 holds whether the
    // links above that window count as moved (70) or not (64).
    SceneObject::ForceUpdateAbsoluteTransformation(chain.back().get());
    EXPECT_GT(chain.back()->getAbsoluteTransformation().getTranslation().X, 60.0f) << "no overrun, no hang";
    // Null is accepted; the check is that the call returns.
    SceneObject::ForceUpdateAbsoluteTransformation(nullptr);
}

} // namespace

namespace {

TEST_F(SceneNodes, OnTheNullDriverTheOverlayPushAndPopRestoreTheBuffer)
{
    WriteData({{"data/models/crate.lsdb", lsdb::WriteDatabase(Model({MeshNode("crate")}))}});
    SceneObject crate(Id("crate_lsdb"), false);
    auto* node = dynamic_cast<scene::IMeshSceneNode*>(crate.GetMeshNode());
    ASSERT_NE(node, nullptr);
    scene::IMesh* mesh = node->getMesh().get();
    // Both the material and its attribute map are remembered, since a pop has to put back the
    // pair. Holding a reference keeps the material alive while it is swapped out.
    boost::intrusive_ptr<video::CMaterial> own = mesh->getMaterial(0);
    const auto ownMap = mesh->getMaterialVertexAttributeMap(0);
    own->getState().Technique = 0;
    for (int round = 0; round < 2; ++round) {
        SceneObject::PushGlowEffect(node);
        EXPECT_NE(mesh->getMaterial(0), own);
        // If this second push saved the overlay as the material to restore, the single pop below
        // would bring back the overlay instead of the mesh's own.
        SceneObject::PushGlowEffect(node); // pushes do not nest: the second changes nothing
        SceneObject::PopGlowEffect(node);
        EXPECT_EQ(mesh->getMaterial(0), own);
        EXPECT_EQ(mesh->getMaterialVertexAttributeMap(0), ownMap);
        SceneObject::PushHeatEffect(mesh, 0);
        SceneObject::PopHeatEffect(mesh, 0);
        EXPECT_EQ(mesh->getMaterial(0), own);
        SceneObject::PopHeatEffect(mesh, 0); // a pop without its push changes nothing
        EXPECT_EQ(mesh->getMaterial(0), own);
        SceneObject::ReleaseOverlayMaterials(); // the next round builds them again
    }
    // Neither a null mesh nor an index of 7, on a mesh built with one material, may touch material
    // 0.
    SceneObject::PushGlowEffect(nullptr, 0);
    SceneObject::PushGlowEffect(mesh, 7);
    EXPECT_EQ(mesh->getMaterial(0), own);
}

} // namespace
