// The per-frame portal walk of a generated 100-room level (a 10 x 10 grid of rooms, every pair
// of neighbours joined by a portal, so the walk meets many cycles) on the null driver, the camera
// in a corner room looking across the level. Goal: under 2% of a 60 Hz frame (333 us) in a
// Release build; the "frame_share" counter gives the share of a 16.7 ms frame. Rays against a
// room's collision over a 51,200-triangle hilly floor against the brute-force test over the same
// triangles: goal at least 20 times faster ("speedup" counter).
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

namespace {

void PortalWalk100Rooms(benchmark::State& state)
{
    lumora::init();
    {
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver(
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
        boost::intrusive_ptr<CustomSceneManager> manager(new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr));
        {
            roomlevel::Builder level{*manager};
            auto name = [](int i, int j) { return std::to_string(i) + "x" + std::to_string(j); };
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j)
                    level.Room(name(i, j), i, j);
            for (int i = 0; i < 10; ++i) {
                for (int j = 0; j < 10; ++j) {
                    if (i + 1 < 10)
                        level.Portal(name(i, j), name(i + 1, j), i, j, 1, 0);
                    if (j + 1 < 10)
                        level.Portal(name(i, j), name(i, j + 1), i, j, 0, 1);
                }
            }
            // Rooms found by their boxes: no map is needed for the walk.
            manager->CreateRooms(level.root.get());
            manager->CreatePortals(level.root.get());
            auto camera = roomlevel::Camera(*manager, lumora::core::vector3df(-300, 100, -300),
                                            lumora::core::vector3df(9000, 100, 9000));
            SceneRoom* start = manager->PickRoom(camera->getAbsolutePosition(), true);
            std::size_t rooms = 0;
            auto const begin = std::chrono::steady_clock::now();
            for (auto _ : state) {
                rooms = manager->CollectVisibleRooms(start).size();
                benchmark::DoNotOptimize(rooms);
            }
            double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            state.counters["rooms_seen"] = static_cast<double>(rooms);
            state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / (1.0 / 60.0);
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
    }
    lumora::exit();
}

void RoomRays50kTriangles(benchmark::State& state)
{
    lumora::init();
    {
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver(
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
        boost::intrusive_ptr<CustomSceneManager> manager(new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr));
        {
            roomlevel::Builder level{*manager};
            auto room = level.Box(level.root.get(), "room_hill", lumora::core::vector3df(0, 0, 0), lumora::core::vector3df(1, 1, 1));
            auto hills = lumora::scene::createHillPlaneMesh(1u, driver.get(), {25.0f, 25.0f}, {160, 160}, nullptr, nullptr,
                                                            150.0f, {4.0f, 3.0f}, {1.0f, 1.0f});
            boost::intrusive_ptr<lumora::scene::ISceneNode> floor(new lumora::scene::CMeshSceneNode(hills, -1));
            room->addChild(floor);
            room->updateAbsolutePosition(true);
            manager->CreateRooms(level.root.get());
            SceneRoom* hill = manager->GetRoom(0);
            auto const& selector = hill->GetCollisionNode()->getTriangleSelector();
            std::vector<lumora::core::triangle3df> triangles(static_cast<std::size_t>(selector->getTriangleCount()));
            int count = 0;
            selector->getTriangles(triangles.data(), static_cast<int>(triangles.size()), count, nullptr);
            triangles.resize(static_cast<std::size_t>(count));
            if (state.range(0) != 0)
                hill->BuildCollisionOctTree();
            std::mt19937 random(7);
            std::uniform_real_distribution<float> across(-2000.0f, 2000.0f);
            std::uniform_real_distribution<float> height(-100.0f, 400.0f);
            std::vector<std::pair<lumora::core::vector3df, lumora::core::vector3df>> rays;
            for (int r = 0; r < 64; ++r) {
                lumora::core::vector3df const a(across(random), height(random), across(random));
                lumora::core::vector3df const b(across(random), height(random), across(random));
                rays.emplace_back(a, b - a);
            }
            // The anchor: every ray through every triangle, timed once.
            auto const bruteBegin = std::chrono::steady_clock::now();
            for (auto const& [start, dir] : rays)
                benchmark::DoNotOptimize(roomlevel::NearestHit(triangles, start, dir));
            double const brute = std::chrono::duration<double>(std::chrono::steady_clock::now() - bruteBegin).count();
            auto const begin = std::chrono::steady_clock::now();
            for (auto _ : state) {
                for (auto const& [start, dir] : rays) {
                    float distance = 0.0f;
                    benchmark::DoNotOptimize(hill->CollideRay(start, dir, distance));
                }
            }
            double const tree = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
                                static_cast<double>(state.iterations());
            state.counters["triangles"] = static_cast<double>(count);
            state.counters["speedup"] = brute / tree;
            manager->clear();
        }
    }
    lumora::exit();
}

} // namespace

// Argument 0: the engine's selectors; 1: the room's own oct-tree.
BENCHMARK(RoomRays50kTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PortalWalk100Rooms)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
