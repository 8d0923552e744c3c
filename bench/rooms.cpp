// The per-frame portal walk of a generated 100-room level (a 10 x 10 grid of rooms, every pair
// of neighbours joined by a portal, so the walk meets many cycles) on the null driver, the camera
// in a corner room looking across the level. Goal: under 2% of a 60 Hz frame (333 us) in a
// Release build; the "frame_share" counter gives the share of a 16.7 ms frame.
#include "gameplay/scene/RoomLevel.h"

#include "Scene/CustomSceneManager.h"
#include "Scene/SceneRoom.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

} // namespace

BENCHMARK(PortalWalk100Rooms)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
