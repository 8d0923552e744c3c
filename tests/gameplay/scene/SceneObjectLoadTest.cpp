// Scene objects load models by resource id (low-detail variants on devices without high
// detail), prune the exporter's auxiliary nodes, prepare every node for the game, measure the
// model's own box, share one cached file between objects, and leave an empty, harmless object
// when the file does not load.
#include "SceneTestWorld.h"

#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "Scene/Objects/SceneNodeChildren.h"

using namespace lumora;
using namespace scenetest;

namespace {

// The fixture adds nothing of its own. Each test calls WriteData, then StartEngine, and only then
// constructs its objects, since a SceneObject loads its model in the constructor.
class SceneObjectLoad : public SceneWorld {};

// Gathers the names of the nodes that CallRecursively visits from the given node. The callback
// captures nothing, so the vector reaches it through the void pointer. A null name is stored as an
// empty string, because building a std::string from null is undefined. The const_cast only fits
// the callback's signature; the nodes are just read.
std::vector<std::string> Names(scene::ISceneNode const* node)
{
    std::vector<std::string> out;
    SceneObject::CallRecursively(
        [](scene::ISceneNode* n, void* p) {
            static_cast<std::vector<std::string>*>(p)->push_back(n->getName() ? n->getName() : "");
            return true;
        },
        &out, const_cast<scene::ISceneNode*>(node));
    return out;
}

TEST_F(SceneObjectLoad, LowDetailVariantsReplaceTheModelOnlyWithoutHighDetail)
{
    // Each case lists the model files that exist, the two profile flags and the resource that must
    // end up loaded. The second and third cases have the same files and differ only in highEnd:
    // off loads lrm_crate, on stays with crate.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool highDetail;
        bool highEnd;
        const char* loaded;
    } const cases[] = {
        {"both variants", {"crate", "lr_crate", "lrm_crate"}, false, false, "lr_crate_lsdb"},
        {"only lrm, high-end off", {"crate", "lrm_crate"}, false, false, "lrm_crate_lsdb"},
        {"only lrm, high-end on", {"crate", "lrm_crate"}, false, true, "crate_lsdb"},
        {"high detail", {"crate", "lr_crate", "lrm_crate"}, true, false, "crate_lsdb"},
        {"no variant", {"crate"}, false, false, "crate_lsdb"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::vector<std::pair<std::string, std::string>> data;
            for (std::string const& f : c.files)
                data.push_back({"data/models/" + f + ".lsdb", lsdb::WriteDatabase(Model({MeshNode(f + "_mesh")}))});
            WriteData(data);
            StartEngine();
            // Both flags must be set before the object below is constructed, because the
            // constructor picks the variant.
            profile.highDetail = c.highDetail;
            profile.highEndEffects = c.highEnd;
            SceneObject object(Id("crate_lsdb"), false);
            ASSERT_TRUE(object.IsLoaded());
            EXPECT_EQ(object.GetLoadedResId(), Id(c.loaded));
            // The animation name stays that of the requested id even when a variant was loaded: in
            // the first case GetLoadedResId gives lr_crate_lsdb while this is still crate_lsdb.
            // Index -1 gives the same name.
            EXPECT_STREQ(object.GetAnimName(0), "crate_lsdb");
            EXPECT_STREQ(object.GetAnimName(-1), "crate_lsdb");
            EXPECT_EQ(object.GetRootNode()->getParent(), manager->getRootSceneNode());
        }
        // The inner scope has already destroyed the object, so its tree goes while the scene
        // manager still exists. GoogleTest calls TearDown once more after the body, so TearDown
        // must bear a repeated call.
        TearDown();
    }
}

TEST_F(SceneObjectLoad, AuxiliaryNodesArePrunedAndCinematicModelsKeepTheirToes)
{
    // Models hang each geometry as an unnamed mesh node under its named node.
    lsdb::Node pivot = MeshNode("door_PIVOT", 2.0f);
    pivot.Position[1] = 5.0f;
    lsdb::Node unnamed = Node("", {Node("keep_a"), Node("keep_b")});
    // The name is absent here, not just empty, while the id stays set.
    unnamed.Name.reset();
    unnamed.Id = "group";
    unnamed.Position[2] = 3.0f;
    lsdb::Node box = Node("crate_box");
    // The named node crate_box must survive while the mesh node below it is dropped, so the prune
    // has to go by the geometry's UID, Box01, and not by the node's name.
    box.Instances = {lsdb::GeometryInstance("#Box01", {0})};
    std::vector<lsdb::Node> nodes = {Node("top", {pivot, Node("Bip01_Nub"), Node("Bone_3"), Node("L_Toe0"),
                                                  unnamed, box, MeshNode("body")})};
    lsdb::Database model = Model(nodes);
    model.Geometries.push_back(lsdb::Geometry{"Box01", 0, lsdb::QuadsMesh(1)});
    // Both files hold the same model, so only the file name can explain why the toe node survives
    // in one and not in the other.
    WriteData({{"data/models/soldier.lsdb", lsdb::WriteDatabase(model)},
               {"data/models/cin_soldier.lsdb", lsdb::WriteDatabase(model)}});
    StartEngine();
    {
        SceneObject plain(Id("soldier_lsdb"), false);
        ASSERT_TRUE(plain.IsLoaded());
        const std::vector<std::string> names = Names(plain.GetRootNode());
        for (const char* gone : {"door_PIVOT", "Bip01_Nub", "Bone_3", "L_Toe0"})
            EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
        for (const char* kept : {"top", "keep_a", "keep_b", "body", "crate_box"})
            EXPECT_EQ(std::count(names.begin(), names.end(), kept), 1) << kept;
        scene::ISceneNode* crateBox = plain.FindNodeByNameInThisLSDBOnly("crate_box");
        ASSERT_NE(crateBox, nullptr);
        EXPECT_TRUE(crateBox->getChildren().empty()) << "a mesh whose UID begins with Box goes";
        // The pivot's child took its place with the combined transformation.
        scene::ISceneNode* top = plain.FindNodeByPrefix("top");
        ASSERT_NE(top, nullptr);
        bool found = false;
        for (auto const& child : top->getChildren()) {
            // Only the pivot's mesh can match directly under top: the mesh of body hangs one level
            // lower, under body itself.
            if (std::string(child.getUID()) == "quad" && child.getName()[0] == 0) {
                found = true;
                // The mesh has no offset of its own, so it shows the pivot's translation, X 2 and
                // Y 5. Had the pivot been dropped without passing its transformation on, both
                // would be 0.
                EXPECT_FLOAT_EQ(child.getRelativeTransformation().getTranslation().X, 2.0f);
                EXPECT_FLOAT_EQ(child.getRelativeTransformation().getTranslation().Y, 5.0f);
            }
        }
        EXPECT_TRUE(found) << "the pivot's mesh hangs under the pivot's parent";
        scene::ISceneNode* keep = plain.FindNodeByNameInThisLSDBOnly("keep_a");
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(keep->getParent(), top) << "an unnamed group hands its children up";
        EXPECT_FLOAT_EQ(keep->getRelativeTransformation().getTranslation().Z, 3.0f);
        // The model starts with three meshes. Box01 is pruned, which leaves those of door_PIVOT
        // and body.
        EXPECT_EQ(plain.GetMeshNode(), nullptr) << "two static meshes: no single mesh node";
    }
    {
        SceneObject cinematic(Id("cin_soldier_lsdb"), false);
        const std::vector<std::string> names = Names(cinematic.GetRootNode());
        EXPECT_EQ(std::count(names.begin(), names.end(), "L_Toe0"), 1);
        // The exception covers toes only; bone nodes are pruned from cinematic models too.
        EXPECT_EQ(std::count(names.begin(), names.end(), "Bone_3"), 0);
    }
}

TEST_F(SceneObjectLoad, EveryNodeCarriesGameDataAndTheBoxIgnoresPlacement)
{
    lsdb::Node holder = Node("holder", {MeshNode("crate_mesh", 4.0f)});
    holder.Position[1] = 10.0f;
    WriteData({{"data/models/crate.lsdb", lsdb::WriteDatabase(Model({holder}))}});
    StartEngine();
    SceneObject object(Id("crate_lsdb"), false);
    ASSERT_TRUE(object.IsLoaded());
    SceneObject::CallRecursively(
        [](scene::ISceneNode* n, void*) {
            EXPECT_NE(SceneObjectUserData::Of(n), nullptr) << n->getName();
            EXPECT_EQ(SceneObject::GetGameData(n), 0u);
            EXPECT_EQ(n->getAutomaticCulling(), scene::EAC_OFF);
            return true;
        },
        nullptr, object.GetRootNode());
    ASSERT_NE(object.GetMeshNode(), nullptr);
    EXPECT_STREQ(SceneObject::GetDebugName(object.GetMeshNode()), "crate_mesh");
    core::aabbox3df const box = object.GetInitialBoundingBox();
    // The quad reaches 1 to each side of its centre. The mesh sits at X 4 and its holder at Y 10,
    // so the box runs from 3 to 5 and from 9 to 11: offsets inside the model count.
    EXPECT_FLOAT_EQ(box.MinEdge.X, 3.0f);
    EXPECT_FLOAT_EQ(box.MaxEdge.X, 5.0f);
    EXPECT_FLOAT_EQ(box.MinEdge.Y, 9.0f);
    EXPECT_FLOAT_EQ(box.MaxEdge.Y, 11.0f);

    // Placed elsewhere, the model's own box is the same.
    object.GetRootNode()->setPosition(core::vector3df(100, 0, 0));
    object.GetRootNode()->setScale(core::vector3df(2, 2, 2));
    // If the root's placement leaked into the box, its X range would become 2 * 3 + 100 = 106 to 2
    // * 5 + 100 = 110 instead of 3 to 5.
    object.ComputeBoundingBox();
    EXPECT_EQ(object.GetRootNode()->getBoundingBox(), box);
    // Measuring must also leave the root where the game put it.
    EXPECT_FLOAT_EQ(object.GetRootNode()->getPosition().X, 100.0f);
}

TEST_F(SceneObjectLoad, ObjectsOfOneModelShareTheCachedFile)
{
    WriteData({{"data/models/crate.lsdb", lsdb::WriteDatabase(Model({MeshNode("m")}))}});
    StartEngine();
    {
        SceneObject a(Id("crate_lsdb"), false);
        SceneObject b(Id("crate_lsdb"), false);
        ASSERT_TRUE(a.IsLoaded() && b.IsLoaded());
        EXPECT_EQ(cache->size(), 1u);
        EXPECT_EQ(SceneObject::LoadSharedResFile(Id("crate_lsdb")), SceneObject::LoadSharedResFile(Id("crate_lsdb")));
        // Only the file is shared: each object still hangs its own tree under the scene root.
        EXPECT_EQ(manager->getRootSceneNode()->getChildren().size(), 2u);
    }
    EXPECT_EQ(manager->getRootSceneNode()->getChildren().size(), 0u) << "each object takes its tree away";
}

TEST_F(SceneObjectLoad, AModelThatDoesNotLoadGivesAnEmptyHarmlessObject)
{
    WriteData({{"data/models/broken.lsdb", "not a scene database"}, {"data/models/ok.lsdb", "x"}});
    // The stored file is deleted after WriteData, so this load meets a missing file, while
    // broken.lsdb meets content that is no database.
    std::remove(folder.Stored("data/models/ok.lsdb", gd::Storage::SoftHashed).c_str());
    StartEngine();
    // The last two ids, -1 and 99999, stand for no model written here.
    for (int id : {Id("broken_lsdb"), Id("ok_lsdb"), -1, 99999}) {
        SCOPED_TRACE(id);
        SceneObject object(id, true);
        EXPECT_FALSE(object.IsLoaded());
        EXPECT_EQ(object.GetNumAnims(), 0);
        EXPECT_FALSE(object.Update(100));
        EXPECT_FALSE(object.Animate());
        // The calls without an expectation only have to return on an object that has no model.
        object.InitMotion("Bip01", true, 0.0f);
        object.EnableGlow(true, false);
        object.ComputeBoundingBox();
        object.ResetToInitialState();
        EXPECT_EQ(object.FindNodeByPrefix("a"), nullptr);
        core::vector3df point;
        core::triangle3df triangle;
        EXPECT_FALSE(object.CollideRay({0, 0, 0}, {0, 0, 1}, point, triangle));
        EXPECT_EQ(object.GetCurrentLOD(), -1);
    }
    // A failed load must not leave an entry in the cache.
    EXPECT_EQ(cache->size(), 0u);
}

} // namespace

namespace {

TEST_F(SceneObjectLoad, ACollisionMeshComesFromTheColModelAndAnswersRays)
{
    WriteData({{"data/models/crate.lsdb", lsdb::WriteDatabase(Model({MeshNode("crate_mesh")}))},
               {"data/models/col_crate.lsdb", lsdb::WriteDatabase(Model({MeshNode("hull", 0.0f)}))},
               {"data/models/barrel.lsdb", lsdb::WriteDatabase(Model({MeshNode("barrel_mesh")}))}});
    StartEngine();
    SceneObject crate(Id("crate_lsdb"), false);
    crate.InitCollisionMesh("crate_mesh");
    ASSERT_TRUE(crate.GetRootNode()->getTriangleSelector()) << "the col_ model gives the selector";
    core::vector3df point;
    core::triangle3df triangle;
    // The second argument is the whole segment, not just a direction: from Z 5 it ends at Z -5 and
    // crosses the quad at Z 0. With (0, 0, -1), as below, it ends at Z 4 and misses.
    EXPECT_TRUE(crate.CollideRay({0.5f, 0.5f, 5.0f}, {0, 0, -10}, point, triangle));
    EXPECT_NEAR(point.Z, 0.0f, 1e-4f);
    EXPECT_NEAR(point.X, 0.5f, 1e-4f);
    EXPECT_FALSE(crate.CollideRay({5.0f, 5.0f, 5.0f}, {0, 0, -10}, point, triangle)) << "beside the quad";
    EXPECT_FALSE(crate.CollideRay({0.5f, 0.5f, 5.0f}, {0, 0, -1}, point, triangle)) << "a segment short of it";
    EXPECT_EQ(manager->getRootSceneNode()->getChildren().size(), 1u) << "the col_ model is gone";

    SceneObject barrel(Id("barrel_lsdb"), false);
    barrel.InitCollisionMesh("barrel_mesh");
    EXPECT_FALSE(barrel.GetRootNode()->getTriangleSelector()) << "no col_ model, no collision mesh";
    // This segment passes through the middle of the barrel's visible quad, so a miss shows that
    // the visible mesh does not stand in for a collision mesh.
    EXPECT_FALSE(barrel.CollideRay({0, 0, 5}, {0, 0, -10}, point, triangle));
}

} // namespace
