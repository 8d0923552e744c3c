// A generated 100-room level (a 10 x 10 grid of rooms, neighbours joined by portals, each room a
// floor and 20 props of one shared mesh and material) drawn one frame at a time, the camera in a
// corner room looking across the level:
// 1. the anchor: the engine's scene manager frustum-culls every node of the level;
// 2. the game's scene manager: the portal walk picks the rooms, which draw as segments of the
//    room batch.
// On the null driver (CPU time of visibility, registration and the draw loops) the goal is 2 at
// most 0.5 times the time of 1 per frame; on the system's OpenGL ES 2.0 (a pbuffer) the
// "GL draws/frame" counter of 2 should be at least 10 times below that of 1.
#include "GLBenchContext.h"

#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/Init.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "lumora/video/mesh/IMesh.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using lumora::core::vector3df;
using lumora::scene::ISceneNode;

constexpr int k_side = 10;
constexpr int k_props = 20;
constexpr float k_roomSize = 1000.0f;
constexpr float k_roomHeight = 300.0f;

boost::intrusive_ptr<ISceneNode> Box(ISceneNode* parent, boost::intrusive_ptr<lumora::scene::IMesh> const& mesh,
                                     std::string const& name, vector3df const& at, vector3df const& scale)
{
    boost::intrusive_ptr<ISceneNode> node(new lumora::scene::CMeshSceneNode(mesh, -1, at, lumora::core::quaternion(), scale));
    node->setName(name.c_str());
    parent->addChild(node);
    node->updateAbsolutePosition(true);
    return node;
}

// The level's nodes under root: "room_<i>x<j>" boxes (a floor and the props inside) and
// "portal_<a>_<b>" slabs in the shared walls.
// With a material (GL) every mesh draws in it.
void BuildLevel(ISceneNode* root, lumora::video::IVideoDriver* driver,
                boost::intrusive_ptr<lumora::video::CMaterial> const& material = nullptr)
{
    std::uint32_t const attributes = material ? 1u << lumora::video::EVA_POSITION : 1u;
    auto const usage = material ? lumora::video::EBU_STATIC : lumora::video::EBU_NONE;
    auto const cube = lumora::scene::createCubeMesh(attributes, driver, 1.0f, usage);
    auto const prop = lumora::scene::createCubeMesh(attributes, driver, 1.0f, usage);
    for (auto const& mesh : {cube, prop})
        for (std::uint32_t i = 0; material && i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
    auto const name = [](int i, int j) { return std::to_string(i) + "x" + std::to_string(j); };
    auto const centre = [](float i, float j, float y) { return vector3df(i * k_roomSize, y, j * k_roomSize); };
    for (int i = 0; i < k_side; ++i) {
        for (int j = 0; j < k_side; ++j) {
            auto room = Box(root, cube, "room_" + name(i, j), centre(float(i), float(j), k_roomHeight / 2),
                            {k_roomSize, k_roomHeight, k_roomSize});
            Box(room.get(), cube, "floor", {0.0f, -0.5f, 0.0f}, {1.0f, 0.02f, 1.0f});
            for (int k = 0; k < k_props; ++k)
                Box(room.get(), prop, "prop", {-0.45f + 0.045f * float(k), -0.3f, 0.3f}, {0.02f, 0.2f, 0.02f});
        }
    }
    for (int i = 0; i < k_side; ++i) {
        for (int j = 0; j < k_side; ++j) {
            if (i + 1 < k_side)
                Box(root, cube, "portal_" + name(i, j) + "_" + name(i + 1, j),
                    centre(float(i) + 0.5f, float(j), 100.0f), {10.0f, 200.0f, 400.0f});
            if (j + 1 < k_side)
                Box(root, cube, "portal_" + name(i, j) + "_" + name(i, j + 1),
                    centre(float(i), float(j) + 0.5f, 100.0f), {400.0f, 200.0f, 10.0f});
        }
    }
}

void AddCamera(lumora::scene::CSceneManager& manager)
{
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(new lumora::scene::CCameraSceneNode(
        -1, vector3df(-300, 100, -300), vector3df(9000, 100, 9000), false));
    manager.getRootSceneNode()->addChild(camera);
    camera->setFarValue(CustomSceneManager::k_farClip);
    camera->updateAbsolutePosition(false);
    manager.setActiveCamera(camera);
}

std::uint64_t g_drawCalls = 0;
lumora::video::SGLDispatch const* g_system = nullptr;

lumora::video::SGLDispatch CountingTable()
{
    g_system = &lumora::video::SGLDispatch::system();
    lumora::video::SGLDispatch t = *g_system;
    t.IsMainThread = [] { return true; };
    t.HasContext = [] { return true; };
    t.DrawArrays = [](GLenum m, GLint f, GLsizei c) {
        ++g_drawCalls;
        g_system->DrawArrays(m, f, c);
    };
    t.DrawElements = [](GLenum m, GLsizei c, GLenum ty, void const* i) {
        ++g_drawCalls;
        g_system->DrawElements(m, c, ty, i);
    };
    return t;
}

template <class Frame>
void RunFrames(benchmark::State& state, lumora::video::IVideoDriver& driver, Frame frame)
{
    auto const one = [&] {
        lumora::os::Timer::tick();
        driver.beginScene();
        frame();
        driver.endScene();
    };
    // Buffers upload and programs specialise on the first frame: not measured.
    one();
    g_drawCalls = 0;
    for (auto _ : state)
        one();
    state.counters["GL draws/frame"] = static_cast<double>(g_drawCalls) / static_cast<double>(state.iterations());
}

using ManagerFrame = void (*)(benchmark::State&, lumora::video::IVideoDriver&,
                              boost::intrusive_ptr<lumora::video::CMaterial> const&);

// The engine's scene manager over the whole level.
void EngineFrames(benchmark::State& state, lumora::video::IVideoDriver& driver,
                  boost::intrusive_ptr<lumora::video::CMaterial> const& material)
{
    boost::intrusive_ptr<lumora::scene::CSceneManager> manager(new lumora::scene::CSceneManager(
        &driver, nullptr, new lumora::scene::CSceneGraphCuller(), nullptr, nullptr, nullptr));
    BuildLevel(manager->getRootSceneNode(), &driver, material);
    AddCamera(*manager);
    RunFrames(state, driver, [&] { manager->drawAll(); });
    manager->setActiveCamera(nullptr);
    manager->clear();
}

// The game's scene manager: rooms, portals and the room batch.
void GameFrames(benchmark::State& state, lumora::video::IVideoDriver& driver,
                boost::intrusive_ptr<lumora::video::CMaterial> const& material)
{
    boost::intrusive_ptr<CustomSceneManager> manager(new CustomSceneManager(&driver, nullptr, nullptr, nullptr, nullptr));
    auto root = manager->addSceneNode("empty", nullptr);
    BuildLevel(root.get(), &driver, material);
    manager->CreateRooms(root.get());
    manager->CreatePortals(root.get());
    manager->RemoveRoomAndPortalNodes();
    manager->CompileBatch(nullptr);
    manager->FreeRoomSceneNodes();
    AddCamera(*manager);
    RunFrames(state, driver, [&] { manager->drawAll(); });
    state.counters["rooms_registered"] = manager->GetRegisteredRoomCount();
    manager->setActiveCamera(nullptr);
    manager->clear();
}

void OnNullDriver(benchmark::State& state, ManagerFrame frames)
{
    lumora::init();
    {
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver(
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
        frames(state, *driver, nullptr);
    }
    lumora::exit();
}

void OnGL(benchmark::State& state, ManagerFrame frames)
{
    lumora::init();
    {
        benchgl::Context gl(CountingTable());
        if (!gl.driver) {
            state.SkipWithError("no OpenGL ES 2 context");
        } else {
            gl.driver->setOption(lumora::video::EVDO_BATCHING, false);
            boost::intrusive_ptr<lumora::video::CMaterial> material =
                lumora::video::CMaterial::allocate(gl.flatRenderer(), "flat");
            frames(state, *gl.driver, material);
        }
    }
    lumora::exit();
}

void EngineCullsEveryNode(benchmark::State& state)
{
    OnNullDriver(state, EngineFrames);
}

void GameWalksPortalsAndDrawsTheBatch(benchmark::State& state)
{
    OnNullDriver(state, GameFrames);
}

void EngineCullsEveryNodeGL(benchmark::State& state)
{
    OnGL(state, EngineFrames);
}

void GameWalksPortalsAndDrawsTheBatchGL(benchmark::State& state)
{
    OnGL(state, GameFrames);
}

} // namespace

BENCHMARK(EngineCullsEveryNode)->Unit(benchmark::kMicrosecond);
BENCHMARK(GameWalksPortalsAndDrawsTheBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineCullsEveryNodeGL)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(GameWalksPortalsAndDrawsTheBatchGL)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
