// On Mesa, the shutter in the opening between rooms a and b, seen from the player's start in room
// a through the opening: open, the frame's portal walk reaches rooms b and c and their walls show
// in the opening; told to shut, the shutter closes the opening's portal (and its other side), the
// walk stays in room a and not one pixel of b's or c's walls shows there; told to open, both come
// back as they were. In play the pad in room a tells it the same: the player walking onto the pad
// with the movement stick shuts the opening, backing off it opens it again.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "StateMachine/StateAutomat.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleShutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using lumora::core::vector3df;

struct Look {
    std::string stage;
    std::set<std::string> rooms;  // the rooms the portal walk from the camera reaches
    int area = 0;                 // pixels inside the opening as the screen shows it
    int behind = 0;               // of them, of room b's or room c's walls
    bool open = false, otherSideOpen = false;
    int state = -1;
    bool cameraInA = false;
    bool onPad = false;
};

bool OnThePad(lumora::core::vector3df const& at)
{
    float const half = static_cast<float>(sample::kShutterPadSize) / 2.0f;
    return std::fabs(at.X - static_cast<float>(sample::kShutterPadPosition[0])) < half &&
           std::fabs(at.Z - static_cast<float>(sample::kShutterPadPosition[1])) < half;
}

vector3df RoomCentre(int room)
{
    return vector3df((static_cast<float>(room) + 0.5f) * sample::kRoomSize, sample::kRoomHeight / 2, sample::kRoomSize / 2);
}

// The opening's pixels, a few in from its edges, and how many show the walls behind it.
void LookThroughOpening(CustomSceneManager& scene, Look& look)
{
    float const x = sample::kRoomSize - sample::kWallThickness / 2;
    int x0 = sampletest::kMesaWidth, y0 = sampletest::kMesaHeight, x1 = -1, y1 = -1;
    for (float const y : {0.0f, sample::kPortalHeight})
        for (float const z : {sample::kPortalNear, sample::kPortalFar}) {
            lumora::core::vector2d<int> p;
            if (!scene.GetScreenPosition(vector3df(x, y, z), p, false))
                continue;
            x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
        }
    constexpr int kInset = 6;
    x0 = std::max(x0 + kInset, 0), y0 = std::max(y0 + kInset, 0);
    x1 = std::min(x1 - kInset, sampletest::kMesaWidth - 1), y1 = std::min(y1 - kInset, sampletest::kMesaHeight - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            sampletest::Pixel const p = sampletest::MesaPixel(x, y);
            ++look.area;
            look.behind += sampletest::NearColour(p, sample::WallColour(1), 12) ||
                                   sampletest::NearColour(p, sample::WallColour(2), 12)
                               ? 1
                               : 0;
        }
}

TEST(SampleShutterMesa, TheShutterClosesTheOpeningsPortalAndNothingBehindItIsDrawn)
{
    std::string why;
    std::vector<Look> looks;
    bool bordered = false;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        GameObject* shutter = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kShutterName) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!scene || !shutter || !shutter->GetStateMachine() || !player) {
            why = !scene ? "no scene" : !shutter ? "no shutter" : !player ? "no player" : "no shutter machine";
            return;
        }
        if (!sampletest::HasMesaFrame()) {
            why = "no frame";
            return;
        }
        // It stands in the opening: it borders its portal from the start.
        ScenePortal* portal = shutter->m_portal;
        bordered = portal != nullptr && portal->GetLinkedPortal() != nullptr;
        if (!bordered)
            return;
        auto look = [&](std::string stage) {
            for (int i = 0; i < 3; ++i)
                game.Frame();
            Look l;
            l.stage = std::move(stage);
            // The portal walk the frame draws by, from the camera's room.
            for (SCollectedRoom const& r : scene->CollectVisibleRooms(scene->GetCameraRoom()))
                for (int k = 0; k < sample::kRoomCount; ++k)
                    if (r.room && r.room == scene->PickRoom(RoomCentre(k), false))
                        l.rooms.insert(sample::kRoomTokens[k]);
            l.onPad = OnThePad(player->GetPosition());
            l.cameraInA = scene->GetCameraRoom() && scene->GetCameraRoom() == scene->PickRoom(RoomCentre(0), false);
            LookThroughOpening(*scene, l);
            l.open = portal->IsOpen();
            l.otherSideOpen = portal->GetLinkedPortal()->IsOpen();
            StateAutomat const& machine = *shutter->GetStateMachine();
            for (int s : {sample::kShutterOpen, sample::kShutterShut, sample::kShutterReopened})
                if (machine.GetCurrentState() && machine.GetCurrentState() == machine.GetState(s))
                    l.state = s;
            sampletest::KeepMesaShot("shutter_" + l.stage);
            looks.push_back(l);
        };
        look("open");
        shutter->Trigger(nullptr, 1, nullptr);
        look("shut");
        shutter->Trigger(nullptr, 2, nullptr);
        look("opened again");
        // In play: put a little short of the pad facing the opening (+x), the player walks on
        // until he stands well on it, then backs off it.
        float const padX = static_cast<float>(sample::kShutterPadPosition[0]);
        float const padZ = static_cast<float>(sample::kShutterPadPosition[1]);
        float const half = static_cast<float>(sample::kShutterPadSize) / 2.0f;
        player->SetPosition(lumora::core::vector3df(padX - half - 80.0f, player->GetPosition().Y, padZ));
        player->SetRotation(lumora::core::vector3df(0.0f, -3.1415927f / 2.0f, 0.0f));
        player->InitRoom();
        player->UpdateFloor(false);
        look("by the pad");
        sampletest::HoldMoveStick(game, true, 200, [&] { return player->GetPosition().X > padX - half / 2.0f; });
        look("on the pad");
        sampletest::HoldMoveStick(game, false, 200, [&] { return player->GetPosition().X < padX - half - 40.0f; });
        look("off the pad");
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(bordered) << "the shutter borders the opening's portal";
    ASSERT_EQ(looks.size(), 6u);
    struct Expected {
        bool open;
        std::set<std::string> rooms;
        int state;
        bool onPad;
    };
    Expected const expected[] = {{true, {"a", "b", "c"}, sample::kShutterOpen, false},
                                 {false, {"a"}, sample::kShutterShut, false},
                                 {true, {"a", "b", "c"}, sample::kShutterOpen, false},
                                 {true, {"a", "b", "c"}, sample::kShutterOpen, false},
                                 {false, {"a"}, sample::kShutterShut, true},
                                 {true, {"a", "b", "c"}, sample::kShutterOpen, false}};
    for (std::size_t i = 0; i < looks.size(); ++i) {
        Look const& l = looks[i];
        Expected const& e = expected[i];
        SCOPED_TRACE(l.stage);
        EXPECT_EQ(l.onPad, e.onPad);
        EXPECT_EQ(l.state, e.state);
        EXPECT_EQ(l.open, e.open);
        EXPECT_EQ(l.otherSideOpen, e.open) << "both sides of the opening go together";
        EXPECT_TRUE(l.cameraInA) << "the camera stands in room a";
        EXPECT_EQ(l.rooms, e.rooms);
        ASSERT_GT(l.area, 2000) << "the opening fills a good part of the screen";
        if (e.open)
            EXPECT_GT(l.behind * 4, l.area) << "room b's and c's walls show through the opening: " << l.behind << " of "
                                            << l.area;
        else
            EXPECT_EQ(l.behind, 0) << "nothing behind the shut opening is drawn";
    }
}

} // namespace
