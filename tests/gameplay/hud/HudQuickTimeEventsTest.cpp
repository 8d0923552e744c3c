// Quick-time events on the HUD, read back from Mesa: the tap target stands over the object the
// script names and follows it; the player's tap (event 34) during the cutscene succeeds the
// world's event, which plays the success sound, and the target shows success; an unanswered
// event ends failed and shows it. Each type's input: a slider allowing one direction, a tap
// target, shakes and tilts read from the gyroscope (taps without one).
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Input/GyroscopeBase.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
namespace gd = vntools::gamedata;
using A = As2Assembler;

constexpr Rgb kBlue{40, 60, 230};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kBlack{0, 0, 0};

struct Level : CharacterWorld {
    void TestBody() override {}
};

// A HUD whose gyroscope the test moves.
struct GyroHud : Hud {
    GyroHud() : Hud(hudtest::ReferenceScreen()) {}
    GyroscopeBase const* QteGyroscope() const override { return withGyro ? &gyro : nullptr; }
    GyroscopeBase gyro;
    bool withGyro = false;
};

// The tap target's clip: a blue square, covered by a green one on "Success" and a red one on
// "Fail" (its "setAnim" shows the square of the label).
Bytes TargetClip()
{
    A a;
    a.defineFunction("setAnim", {"l"});
    for (auto [name, label] : {std::pair<char const*, char const*>{"ok", "Success"}, {"ko", "Fail"}}) {
        a.pushString("this").op(A::kGetVariable).pushString(name).op(A::kGetMember).pushString("_visible");
        a.pushString("l").op(A::kGetVariable).pushString(label).op(A::kEquals2).op(A::kSetMember);
    }
    a.endFunction();
    a.pushString("this").op(A::kGetVariable).pushString("ok").op(A::kGetMember).pushString("_visible").pushBool(false).op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString("ko").op(A::kGetMember).pushString("_visible").pushBool(false).op(A::kSetMember);
    using menutest::Place;
    using menutest::RectShape;
    return concat({RectShape(1, -15, -15, 15, 15, {40, 60, 230, 255}),
                   RectShape(2, -15, -15, 15, 15, {30, 200, 40, 255}),
                   defineSprite(3, 1, concat({placeObject2(Place(1, 2)), showFrame(), endTag()})),
                   RectShape(4, -15, -15, 15, 15, {220, 30, 30, 255}),
                   defineSprite(5, 1, concat({placeObject2(Place(1, 4)), showFrame(), endTag()})),
                   defineSprite(6, 1,
                                concat({placeObject2(Place(1, 1)), placeObject2(Place(2, 3, "ok")), placeObject2(Place(3, 5, "ko")),
                                        doAction(a.finish()), showFrame(), endTag()}))});
}

class HudQuickTimeEventsTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        PlaceObject2 target = place(6, 1);
        target.name = "tap";
        PlaceObject2 slider = place(6, 2);
        slider.name = "slider";
        Bytes const definitions =
            concat({TargetClip(), defineSprite(7, 1, concat({placeObject2(target), placeObject2(slider), showFrame(), endTag()}))});
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        gd::HudLayoutControl drag = HiddenControl(11, "DraggableQTE", "slider", 100, 100);
        drag.typeInts = {0, 60, 0};
        root.children = {HiddenControl(9, "ClickableQTE", "tap", 100, 100), drag};
        ASSERT_TRUE(Load(hud, ScreenMovie(definitions, 7), root));
        player = level.Player();
        player->SetInCutscene(true);
        hud.AttachCharacter(player);
        hud.SetTargetView(&view);
        hud.m_world = &level.world;
        SoundManager::s_instance = &sounds;
    }
    void TearDown() override
    {
        SoundManager::s_instance = nullptr;
        hud.SetEngine(nullptr);
        HudMovieFixture::TearDown();
    }
    void Draw() { HudMovieFixture::Draw(hud); }
    GameObject* Door(float x, float z)
    {
        auto* door = new GameObject(GameObject::kTypeObject, nullptr, &level.world);
        door->m_name = "door";
        door->m_position = {x, 0, z};
        level.manager.Add(door, false);
        return door;
    }

    hudtest::RecordedSounds sounds;
    hudtest::CameraView view;
    Level level;
    GyroHud hud;
    Character* player = nullptr;
};

} // namespace

TEST_F(HudQuickTimeEventsTest, TheTapTargetFollowsItsObjectAndATapSucceedsTheEventOnMesa)
{
    // The camera puts (x, 0, z) at (480 + x, 460).
    GameObject* door = Door(100, 300);
    hud.StartQTE(*door, "handle", 0, 0, 0);
    EXPECT_TRUE(level.world.IsQteActive());
    EXPECT_EQ(level.world.GetQteResult(), -1);
    EXPECT_EQ(hud.GetQteState(), 0);
    Draw();
    Expect(580, 460, kBlue, "the tap target over the door");

    door->m_position = {-100, 0, 300};
    hud.UpdateControls(33, true);
    Draw();
    Expect(380, 460, kBlue, "it follows the door");
    Expect(580, 460, kBlack, "not where the door was");

    // A tap while the player vaults out of cover answers nothing.
    int const command = player->GetActiveCommand();
    player->SetActiveCommand(7);
    hud.SetEvent(34);
    hud.UpdateControls(33, true);
    EXPECT_TRUE(level.world.IsQteActive()) << "leaving the cover";
    player->SetActiveCommand(command);
    // The target's script raises event 34 on the tap.
    hud.SetEvent(34);
    hud.UpdateControls(33, true);
    EXPECT_EQ(level.world.GetQteResult(), 1);
    EXPECT_FALSE(level.world.IsQteActive());
    EXPECT_EQ(sounds.played, std::vector<int>{653});
    EXPECT_EQ(hud.GetQteState(), -1);
    Draw();
    // The target blinks while it waits: the square under its outcome shows through a little.
    Expect(380, 460, kGreen, "the target shows success", 24);
}

TEST_F(HudQuickTimeEventsTest, AnUnansweredEventAtAScreenPointEndsFailedOnMesa)
{
    GameObject* door = Door(0, 300);
    hud.StartQTE(*door, nullptr, 300, 200, 0);
    Draw();
    Expect(300, 200, kBlue, "the tap target at the script's point");
    hud.UpdateControls(33, true);
    EXPECT_TRUE(level.world.IsQteActive()) << "nothing answered yet";
    hud.EndQTE();
    EXPECT_EQ(level.world.GetQteResult(), 0);
    EXPECT_EQ(sounds.played, std::vector<int>{652});
    Draw();
    Expect(300, 200, kRed, "the target shows failure", 24);

    // A tap outside an event answers nothing.
    hud.SetEvent(34);
    hud.UpdateControls(33, true);
    EXPECT_EQ(level.world.GetQteResult(), 0);
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(HudQuickTimeEventsTest, EachTypesInput)
{
    struct Case {
        int type;
        bool gyro;
        int state;
        bool slider, tap;
        int mask;
    } const cases[] = {
        {0, false, 0, false, true, 0},  {1, false, 1, true, false, 1},    {3, false, 3, true, false, 4},
        {8, false, 8, true, false, 0x80}, {9, false, 0, false, true, 0}, {10, false, 0, false, true, 0},
        {9, true, 9, false, true, 0},   {11, true, 11, false, true, 0},
    };
    for (Case const& c : cases) {
        hud.withGyro = c.gyro;
        hud.ClearQTE();
        GameObject* door = Door(0, 300);
        hud.StartQTE(door, -1, c.type);
        EXPECT_EQ(hud.GetQteState(), c.state) << c.type;
        auto* slider = dynamic_cast<DraggableSWF*>(hud.GetEngine()->FindControlByName("DraggableQTE"));
        auto* tap = dynamic_cast<ClickableObject*>(hud.GetEngine()->FindControlByName("ClickableQTE"));
        EXPECT_EQ(slider->IsActive(), c.slider) << c.type;
        EXPECT_EQ(tap->IsActive(), c.tap) << c.type;
        if (c.slider) {
            EXPECT_EQ(slider->GetDirectionBits(), c.mask) << "only the event's direction drags";
            EXPECT_EQ(slider->GetDragThreshold(), 100) << c.type;
            EXPECT_EQ(slider->GetDragRange(), 60) << "the event took the layout's slide away";
        }
    }
}

TEST_F(HudQuickTimeEventsTest, AShakeOrATiltOfTheDeviceAnswersTheEvent)
{
    struct Case {
        int type;
        float pitchStep, rollStep; // radians per frame
        int framesToAnswer;        // -1: never
    } const cases[] = {
        {9, 0.02f, 0.02f, 14},   // 2.29 degrees a frame: past 30 after 14 frames
        {10, -0.02f, 0.0f, 4},  // 1.15 degrees down a frame: below -3.5 after 4
        {11, 0.02f, 0.0f, 4},
        {11, -0.02f, 0.0f, -1}, // tilted the wrong way
    };
    hud.withGyro = true;
    for (Case const& c : cases) {
        GameObject* door = Door(0, 300);
        hud.gyro.m_smoothedPitch = hud.gyro.m_smoothedRoll = 0.0f;
        hud.StartQTE(door, -1, c.type);
        int answeredAfter = -1;
        for (int frame = 1; frame <= 20 && answeredAfter < 0; ++frame) {
            hud.gyro.m_smoothedPitch += c.pitchStep;
            hud.gyro.m_smoothedRoll += c.rollStep;
            hud.UpdateControls(33, true);
            if (!level.world.IsQteActive())
                answeredAfter = frame;
        }
        // The movement that makes the answer answers in its own frame.
        EXPECT_EQ(answeredAfter, c.framesToAnswer) << c.type;
        hud.ClearQTE();
    }
}
