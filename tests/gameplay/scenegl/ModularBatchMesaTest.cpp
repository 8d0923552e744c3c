// A modular character merged into the room batch, drawn on Mesa by the scene manager's frame:
// the categories' vertices are skinned into the batch segments their placeholders reserved while
// the batch compiled, so the pixels follow the skeleton and the modules chosen; with batching
// switched off the segments are not drawn, and the character's bound categories are not drawn
// by its own node either.
#include "FlatModels.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"
#include "support/MesaScene.h"

#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Manager/RoomObjects.h"
#include "Scene/Objects/LODSelector.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <functional>

using namespace lumora;
using namespace scenetest;
using core::vector3df;

namespace {

// The character stands 100 units up in its room, twenty times its model's size.
vector3df const kAt(0, 100, 0);
constexpr float kScale = 20.0f;

// The one room's objects: the character.
class OneObject final : public RoomObjects {
public:
    explicit OneObject(SceneObject& model) : m_model(model) {}
    void RegisterRoomObjects(SceneRoom&, Sink& sink) override { m_registered += sink.Register(m_model) ? 1 : 0; }
    int m_registered = 0;

private:
    SceneObject& m_model;
};

class ModularBatchMesa : public SceneWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The writer's modular character (a hip and its knee; a head category of one or two
        // quads, an arm category of one quad or three) with both materials drawing green.
        lsdb::Database trooper = lsdb::ModularCharacterDatabase(3, 0);
        trooper.Effects = {flatmodels::Green()};
        for (lsdb::Material& m : trooper.Materials)
            m.EffectUrl = "#" + trooper.Effects[0].Id;
        // Named bones, as a character's are: the model's load keeps named leaves.
        std::function<void(lsdb::Node&)> name = [&](lsdb::Node& n) {
            n.Name = n.Id;
            for (lsdb::Node& child : n.Children)
                name(child);
        };
        for (lsdb::Node& n : trooper.VisualScenes.front().Nodes)
            name(n);
        auto files = flatmodels::Shaders();
        files.push_back({"data/models/trooper.lsdb", lsdb::WriteDatabase(trooper)});
        // The same character in two detail levels, both skinned by the one skeleton.
        lsdb::Database levels = trooper;
        std::vector<lsdb::Node>& nodes = levels.VisualScenes.front().Nodes;
        for (lsdb::Node& n : nodes)
            if (n.Id == "character")
                n.Name = n.Id = "l0_character";
        nodes.push_back(nodes.back());
        nodes.back().Name = nodes.back().Id = "l1_character";
        files.push_back({"data/models/squad.lsdb", lsdb::WriteDatabase(levels)});
        WriteData(WithDefaultEffects(files));
        StartEngine(&flatmodels::MakeGL);
        // As in the program, the device holds the driver: modules build their materials with it.
        device->setVideoDriver(driver);

        // One room around the character, with no geometry of its own.
        rooms = manager->addSceneNode("empty", nullptr);
        boost::intrusive_ptr<scene::CMesh> shell(new scene::CMesh());
        shell->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
        boost::intrusive_ptr<scene::ISceneNode> room(
            new scene::CMeshSceneNode(shell, -1, vector3df(0, 150, 0), core::quaternion(), {1000, 300, 1000}));
        room->setName("room_a");
        rooms->addChild(room);
        rooms->updateAbsolutePosition(true);
        manager->CreateRooms(rooms.get());
        ASSERT_NE(manager->PickRoomByName("room_a"), nullptr);

        camera = new scene::CCameraSceneNode(-1, vector3df(80, 130, -300), vector3df(80, 130, 0), false);
        camera->setFOV(1.0f);
        manager->getRootSceneNode()->addChild(camera);
        camera->updateAbsolutePosition(false);
        manager->setActiveCamera(camera);
    }

    void TearDown() override
    {
        if (manager) {
            manager->SetRoomObjects(nullptr);
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        camera.reset();
        rooms.reset();
        if (device)
            device->setVideoDriver(nullptr);
        SceneWorld::TearDown();
    }

    void Frame()
    {
        os::Timer::tick();
        flatmodels::DrawFrame(*driver, *manager);
    }

    // Whether the model's point (in its own units) shows green.
    bool Green(float x, float y)
    {
        vector3df const p = kAt + vector3df(x, y, 0) * kScale;
        auto const xy = testsupport::ProjectToScreen(*camera, p);
        vntest::Pixel const pixel = vntest::ReadGLPixel(xy[0], xy[1]);
        return pixel[0] < 30 && pixel[1] > 200 && pixel[2] < 30;
    }

    // The model at its place in the one room, compiled into the batch as a pooled object.
    void PlaceAndBatch(SceneObject& model, OneObject& objects)
    {
        scene::ISceneNode* root = model.GetRootNode();
        root->setPosition(kAt);
        root->setScale({kScale, kScale, kScale});
        manager->getRootSceneNode()->addChild(boost::intrusive_ptr<scene::ISceneNode>(root));
        root->updateAbsolutePosition(true);
        manager->SetRoomObjects(&objects);
        manager->CompileBatch(nullptr, {&model});
    }

    static collada::CModularSkinnedMesh* Modular(SceneObject& object)
    {
        auto* node = dynamic_cast<collada::CModularSkinnedMeshSceneNode*>(object.GetMeshNode());
        return node ? dynamic_cast<collada::CModularSkinnedMesh*>(node->getMesh().get()) : nullptr;
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<scene::ISceneNode> rooms;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

TEST_F(ModularBatchMesa, TheCharactersCategoriesSkinIntoTheirBatchSegmentsAndFollowTheSkeleton)
{
    SceneObject trooper(Id("trooper_lsdb"), false);
    ASSERT_TRUE(trooper.IsLoaded());
    collada::CModularSkinnedMesh* mesh = Modular(trooper);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getCategoryCount(), 3);
    // The head (one quad at x 0..1) and the long arm (three quads at x 5..8).
    trooper.UpdateModules(0 | (1 << 4));
    scene::ISceneNode* root = trooper.GetRootNode();
    OneObject objects(trooper);
    PlaceAndBatch(trooper, objects);
    ManualBatchSceneNode* batch = manager->GetBatchNode();
    ASSERT_NE(batch, nullptr);
    ASSERT_NE(trooper.GetSegmentGroup(), nullptr) << "the character draws through segments of its own";
    // The head's material is bound to a segment of the batch (the arm's segment is keyed by the
    // first of its alike materials, which is another module's).
    ASSERT_NE(mesh->getModule(0), nullptr);
    boost::intrusive_ptr<scene::CMeshBuffer> bound =
        mesh->getCategoryMaterialBinding(0, mesh->getModule(0)->getMaterial(0));
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(bound->getDriverBinding(), nullptr);
    EXPECT_EQ(bound->getDriverBinding()->getSegmentedMesh(), batch->getBatchMesh().get());

    Frame();
    EXPECT_GE(objects.m_registered, 1);
    EXPECT_TRUE(Green(0.5f, 0.5f)) << "the head";
    EXPECT_TRUE(Green(6.5f, 0.5f)) << "the arm";
    EXPECT_FALSE(Green(1.5f, 0.5f)) << "nothing beside the head";
    EXPECT_FALSE(Green(0.5f, 3.5f));

    // The hip rises three units: the skinned vertices follow it into the segments.
    scene::ISceneNode* hip = trooper.FindNodeByNameInThisLSDBOnly("hip");
    ASSERT_NE(hip, nullptr);
    hip->setPosition({0, 3, 0});
    root->updateAbsolutePosition(true);
    Frame();
    EXPECT_TRUE(Green(0.5f, 3.5f)) << "the head, raised";
    EXPECT_TRUE(Green(6.5f, 3.5f)) << "the arm, raised";
    EXPECT_FALSE(Green(0.5f, 0.5f)) << "where the head was";

    // Another module of the head: the helmet's two quads in the head's segment.
    trooper.UpdateModules(1 | (1 << 4));
    Frame();
    EXPECT_TRUE(Green(0.5f, 3.5f));
    EXPECT_TRUE(Green(1.5f, 3.5f)) << "the helmet's second quad";

    // Without batching the segments are not drawn, and the node draws no bound category itself.
    manager->EnableBatching(false);
    Frame();
    EXPECT_FALSE(Green(0.5f, 3.5f));
    EXPECT_FALSE(Green(6.5f, 3.5f));
    manager->EnableBatching(true);
    Frame();
    EXPECT_TRUE(Green(6.5f, 3.5f));
    root->remove();
}

// A character of two detail levels in the batch: the level drawn far away goes through the
// segments the batch bound for level 0, every category included.
TEST_F(ModularBatchMesa, EveryDetailLevelOfACharacterDrawsThroughTheBatchSegments)
{
    SceneObject squad(Id("squad_lsdb"), false);
    ASSERT_TRUE(squad.IsLoaded());
    squad.UpdateModules(0 | (1 << 4));
    scene::ISceneNode* root = squad.GetRootNode();
    OneObject objects(squad);
    PlaceAndBatch(squad, objects);
    ASSERT_NE(squad.GetLODSelector(), nullptr);
    ASSERT_EQ(squad.GetLODSelector()->GetNumLevels(), 2);
    auto modularOf = [](scene::ISceneNode* node) {
        auto* n = dynamic_cast<collada::CModularSkinnedMeshSceneNode*>(node);
        return n ? dynamic_cast<collada::CModularSkinnedMesh*>(n->getMesh().get()) : nullptr;
    };
    collada::CModularSkinnedMesh* near = modularOf(squad.GetLODSelector()->GetMeshForLevel(0));
    collada::CModularSkinnedMesh* far = modularOf(squad.GetLODSelector()->GetMeshForLevel(1));
    ASSERT_TRUE(near && far);
    // The head's segment is keyed by its own material; the arm's by another module's alike one.
    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        ASSERT_NE(near->getCategoryBoundBuffer(c), nullptr);
        EXPECT_EQ(far->getCategoryBoundBuffer(c), near->getCategoryBoundBuffer(c));
    }
    // The far level wears the helmet (two quads), the near one the head (one).
    far->setCategoryModule(0, 1, true);

    squad.UpdateLOD();
    ASSERT_EQ(squad.GetCurrentLOD(), 1) << "the default distances choose the last level";
    Frame();
    EXPECT_TRUE(Green(0.5f, 0.5f)) << "the helmet";
    EXPECT_TRUE(Green(1.5f, 0.5f)) << "the helmet's second quad";
    EXPECT_TRUE(Green(6.5f, 0.5f)) << "the arm";
    manager->EnableBatching(false);
    Frame();
    EXPECT_FALSE(Green(1.5f, 0.5f)) << "the far level draws only through the segments";
    EXPECT_FALSE(Green(6.5f, 0.5f));
    manager->EnableBatching(true);

    // Back to the near level: the head alone in the same segment.
    squad.GetLODSelector()->SelectLevel(0);
    near->forceUpdateBuffer();
    Frame();
    EXPECT_TRUE(Green(0.5f, 0.5f)) << "the head";
    EXPECT_FALSE(Green(1.5f, 0.5f)) << "no helmet";
    EXPECT_TRUE(Green(6.5f, 0.5f)) << "the arm";
    root->remove();
}

} // namespace
