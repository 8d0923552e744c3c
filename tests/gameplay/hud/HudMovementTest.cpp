#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Data/GameSettings.h"
#include "support/TempDir.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace hudtest;
using vntools::gamedata::HudLayoutControl;
using V = HUDControl::Vec;

namespace {

// A HUD whose layout holds the movement stick (radius 100, dead zone 10) at (200, 400).
struct HudMovement : CharacterWorld {
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    int now = 0;

    void SetUp() override
    {
        ASSERT_TRUE(hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({1}, {2})));
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        root.children.push_back(StickLayout("Thumbstick_move"));
        std::string bytes = vntools::gamedata::HudLayoutFile(root);
        BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)));
        hud.SetEngine(std::move(engine));
    }
    void Frame(int ms = 100)
    {
        now += ms;
        tracker.update(now);
        hud.GetEngine()->Update(ms);
        hud.UpdateMovementControls(ms);
    }
};

} // namespace

TEST_F(HudMovement, ATouchOnTheStickMovesThePlayer)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    Frame();
    EXPECT_FALSE(player->IsMoving());

    tracker.touchBegan({200, 400}, 1);
    Frame();
    // Half a deflection to the right: half speed sideways.
    tracker.touchMoved({255, 400}, 1);
    Frame();
    EXPECT_NEAR(player->GetMoveInput().X, 0.5f, 1e-5f);
    EXPECT_NEAR(player->GetMoveInput().Z, 0.0f, 1e-5f);
    EXPECT_TRUE(player->IsMoving());
    EXPECT_NEAR(hud.m_previousMoveMagnitude, 0.5f, 1e-5f);

    // Pushed beyond the rim diagonally: never faster than a full stick.
    tracker.touchMoved({320, 280}, 1);
    Frame();
    float const speed = std::sqrt(player->GetMoveInput().X * player->GetMoveInput().X + player->GetMoveInput().Z * player->GetMoveInput().Z);
    EXPECT_NEAR(speed, 1.0f, 1e-5f);
    EXPECT_GT(player->GetMoveInput().Z, 0.0f);

    hud.m_invertMoveX = true;
    Frame();
    EXPECT_LT(player->GetMoveInput().X, 0.0f);

    // The joystick switched off stops the player at once and ignores the stick.
    hud.ActivateJoystick(false);
    EXPECT_FALSE(player->IsMoving());
    Frame();
    EXPECT_EQ(player->GetMoveInput().X, 0.0f);
    hud.ActivateJoystick(true);

    tracker.touchEnded({320, 280}, 1);
    Frame();
    EXPECT_EQ(hud.GetMoveJoystickValue(), V(0, 0));
    EXPECT_FALSE(player->IsMoving());
}

// Counts the sound events reset.
class ResetCounting : public SoundManager {
public:
    int ResetEvent(int id) override
    {
        resets.push_back(id);
        return 0;
    }
    std::vector<int> resets;
};

// The steps' event is reset each time the player starts moving from standing, not while he keeps
// moving nor when he stops.
TEST_F(HudMovement, StartingToMoveFromStandingResetsTheStepsEventOnce)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    SoundManager* const own = SoundManager::s_instance;
    ResetCounting sound;
    SoundManager::s_instance = &sound;
    struct Step {
        char const* what;
        void (*act)(Tracker&);
        std::size_t resets;  // so far
    };
    Step const steps[] = {
        {"standing", [](Tracker&) {}, 0},
        {"a finger on the stick's middle", [](Tracker& t) { t.touchBegan({200, 400}, 1); }, 0},
        {"pushed", [](Tracker& t) { t.touchMoved({255, 400}, 1); }, 1},
        {"pushed further", [](Tracker& t) { t.touchMoved({300, 400}, 1); }, 1},
        {"let go", [](Tracker& t) { t.touchEnded({300, 400}, 1); }, 1},
        {"standing again", [](Tracker&) {}, 1},
        {"touched and pushed again", [](Tracker& t) { t.touchBegan({200, 400}, 2); }, 1},
        {"pushed again", [](Tracker& t) { t.touchMoved({200, 330}, 2); }, 2},
    };
    for (Step const& s : steps) {
        s.act(tracker);
        Frame();
        EXPECT_EQ(sound.resets.size(), s.resets) << s.what;
    }
    SoundManager::s_instance = own;
    EXPECT_EQ(sound.resets, (std::vector<int>{Hud::kMoveStartSoundEvent, Hud::kMoveStartSoundEvent}));
    EXPECT_EQ(Hud::kMoveStartSoundEvent, 6788);
}

TEST_F(HudMovement, TheLevelsSwitchesMirrorTheStickUntilTheHudIsReset)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    tracker.touchBegan({200, 400}, 1);
    Frame();
    // Right and forward.
    tracker.touchMoved({250, 350}, 1);
    struct Case {
        std::vector<int> switches;
        float x, z;  // the signs of the move
    } const cases[] = {
        {{}, 1, 1}, {{0}, -1, 1}, {{1}, 1, -1}, {{0, 1}, -1, -1}, {{2, -1}, 1, 1},
    };
    for (Case const& c : cases) {
        hud.ResetHud();
        for (int which : c.switches)
            hud.SetMovementSwitch(which, true);
        Frame();
        EXPECT_GT(player->GetMoveInput().X * c.x, 0.1f) << c.switches.size();
        EXPECT_GT(player->GetMoveInput().Z * c.z, 0.1f) << c.switches.size();
    }
    hud.ResetHud();
    Frame();
    EXPECT_GT(player->GetMoveInput().X, 0.1f) << "reset: not mirrored";
    EXPECT_GT(player->GetMoveInput().Z, 0.1f) << "reset: not mirrored";
}

namespace {

// The movement stick and, at (760, 400), the camera stick.
struct HudLooking : HudMovement {
    void SetUp() override { LoadSticks({}); }
    // The two sticks and the further controls as the HUD's layout.
    void LoadSticks(std::vector<HudLayoutControl> const& more)
    {
        ASSERT_TRUE(hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({1}, {2})));
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        root.children.push_back(StickLayout("Thumbstick_move"));
        HudLayoutControl camera = StickLayout("Thumbstick_camera");
        camera.children[0].x = 760;
        root.children.push_back(camera);
        root.children.insert(root.children.end(), more.begin(), more.end());
        std::string bytes = vntools::gamedata::HudLayoutFile(root);
        BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)));
        hud.SetEngine(std::move(engine));
    }
    void Look(int ms = 100)
    {
        now += ms;
        tracker.update(now);
        hud.UpdateControls(ms, false);
    }
};

} // namespace

TEST_F(HudLooking, TheCameraStickTurnsThePlayerAndTiltsTheViewWithinItsLimits)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    float const yaw = player->GetRotation().Y;
    tracker.touchBegan({760, 400}, 1);
    Look();
    // Half a deflection to the right: the yaw grows by 0.5 x 0.13 a frame.
    tracker.touchMoved({815, 400}, 1);
    Look();
    EXPECT_NEAR(player->GetRotation().Y, yaw + 0.5f * 0.13f, 1e-5f);
    EXPECT_NEAR(hud.m_lastCameraInput.Y, 0.5f, 1e-5f);
    hud.Update(100);
    EXPECT_NEAR(hud.m_swayOffset.X, -15.0f * 0.5f, 1e-4f) << "the HUD drifts against the look";
    // Down: the stick's y is taken away from the pitch, never past the limit.
    tracker.touchMoved({760, 500}, 1);
    for (int i = 0; i < 40; ++i)
        Look();
    EXPECT_NEAR(hud.m_cameraPitch, -1.3962634f, 1e-5f);
    {
        // The settings' inverted look: the same finger tilts the view the other way.
        vntest::TempDir saves;
        GameSettings settings{saves.Path() + "/"};
        settings.ToggleInvertedYAxis();
        for (int i = 0; i < 40; ++i)
            Look();
        EXPECT_NEAR(hud.m_cameraPitch, 1.2217305f, 1e-5f);
    }
    tracker.touchEnded({760, 500}, 1);
    Look();
    Look();
    float const still = player->GetRotation().Y;
    Look();
    EXPECT_EQ(player->GetRotation().Y, still) << "let go, the view stays";
}

TEST_F(HudLooking, LeftAloneThreeSecondsTheViewDriftsBackToRestWhenTheOptionIsOn)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    Character* player = Player();
    hud.AttachCharacter(player);
    hud.m_cameraPitch = 0.5f;
    // A look holds the drift back for 3 s from its last frame.
    tracker.touchBegan({760, 400}, 1);
    Look();
    tracker.touchMoved({760, 450}, 1);
    Look();
    EXPECT_EQ(hud.m_recenterTimer, 3000);
    tracker.touchEnded({760, 450}, 1);
    float pitch = hud.m_cameraPitch;
    int frames = 0;
    for (; frames < 60 && hud.m_cameraPitch == pitch; ++frames)
        Look();
    EXPECT_EQ(frames, 30) << "3000 ms in frames of 100 ms";
    // Towards the rest pitch at 430 degrees a second (the look's speed factor applies), never past it.
    EXPECT_LT(hud.m_cameraPitch, pitch);
    for (int i = 0; i < 300; ++i)
        Look();
    EXPECT_NEAR(hud.m_cameraPitch, HudCamera::kRestPitch, 1e-4f);
    EXPECT_GE(hud.m_cameraPitch, HudCamera::kRestPitch);

    // With the option off the view stays where it was left, unless the level's switch is on.
    struct Case {
        bool option, levelSwitch, drifts;
    };
    for (Case const c : {Case{false, false, false}, Case{false, true, true}, Case{true, true, true}}) {
        settings.m_camRecenter = c.option;
        hud.SetCameraRecenterSwitch(c.levelSwitch);
        hud.m_cameraPitch = 0.5f;
        // The 3 s wait, then the drift all the way to rest.
        for (int i = 0; i < 330; ++i)
            Look();
        if (c.drifts)
            EXPECT_NEAR(hud.m_cameraPitch, HudCamera::kRestPitch, 1e-4f) << c.option << " " << c.levelSwitch;
        else
            EXPECT_EQ(hud.m_cameraPitch, 0.5f) << c.option << " " << c.levelSwitch;
    }
}

namespace {

// The scene's camera blends, finished when the test says.
struct BlendView : CameraView {
    bool blendDone = false;
    bool fovDone = false;
    bool CameraBlendDone() const override { return blendDone; }
    bool FovBlendDone() const override { return fovDone; }
};

// Arms whose camera moves on its own while the counter is above 0.
struct MovingArms : GameObject, CharacterArms {
    MovingArms() : GameObject(GameObject::kTypeFPArms, nullptr, nullptr) {}
    int counter = 0;
    int CameraTransitionCounter() const override { return counter; }
    bool Shake(int, float) override { return false; }
    bool Shake(int, float, float) override { return false; }
    void StopAllCameraShake() override {}
    void StartShootingDamping(float, float, float, float, int) override {}
    void StopShootingDamping() override {}
    bool IsShootingDampingActive() const override { return false; }
    void StartCameraRecoil() override {}
    void StartJumpDownBounce() override {}
    void StopJumpDownBounce() override {}
    void StartSprintFOV() override {}
    void StopSprintFOV() override {}
    void ResetPitchAndSnap() override {}
    void SetOverlay(bool) override {}
    void TryStartKillCam(Character*, bool) override {}
    lumora::scene::ISceneNode* GetModelNode() const override { return nullptr; }
    lumora::scene::ICameraSceneNode* GetCamera() const override { return nullptr; }
    lumora::scene::ICameraSceneNode* GetWeaponCamera() const override { return nullptr; }
    lumora::scene::ISceneNode* GetCameraUpNode() const override { return nullptr; }
    bool HasCameraFocus() const override { return true; }
    float GetFollowFloorY() const override { return 0.0f; }
};

} // namespace

TEST_F(HudLooking, ASightChangeLeansTheViewUntilTheBlendEndsThenItsTimerRuns)
{
    BlendView view;
    hud.SetTargetView(&view);
    Character* player = Player();
    TestRifle rifle;
    Arm(player, rifle);
    hud.AttachCharacter(player);
    hud.m_recenterTimer = 0;
    hud.ToggleIronSight();
    ASSERT_TRUE(player->IsInIronSight());
    EXPECT_EQ(hud.m_ironSightTimer, 750);
    EXPECT_EQ(hud.m_recenterTimer, 3000);
    EXPECT_TRUE(hud.IsIronSightTransitionRunning());
    // Entering: the yaw grows and the pitch drops by 0.0095 a 33 ms frame while the blend runs;
    // the sight's timer waits.
    float const yaw = player->GetRotation().Y;
    float const pitch = hud.m_cameraPitch;
    for (int i = 0; i < 3; ++i)
        Look();
    EXPECT_NEAR(player->GetRotation().Y, yaw + 3 * 0.0095f * 3.0f, 1e-4f);
    EXPECT_NEAR(hud.m_cameraPitch, pitch - 3 * 0.0095f * 3.0f, 1e-4f);
    EXPECT_EQ(hud.m_ironSightTimer, 750);
    // The blend done, the timer counts down to 0 and stays.
    view.blendDone = true;
    for (int i = 0; i < 7; ++i)
        Look();
    EXPECT_FALSE(hud.IsIronSightTransitionRunning());
    EXPECT_EQ(hud.m_ironSightTimer, 750 - 7 * 100);
    Look();
    Look();
    EXPECT_EQ(hud.m_ironSightTimer, 0);
    // Leaving stops the timer at once and leans back.
    view.blendDone = false;
    hud.m_ironSightTimer = 300;
    hud.ToggleIronSight();
    EXPECT_FALSE(player->IsInIronSight());
    EXPECT_EQ(hud.m_ironSightTimer, 0);
    float const back = player->GetRotation().Y;
    Look();
    EXPECT_NEAR(player->GetRotation().Y, back - 0.0095f * 3.0f, 1e-5f);
    hud.SetTargetView(nullptr);
}

TEST_F(HudLooking, WhileTheArmsCameraMovesOnItsOwnNoShotSightOrLook)
{
    Character* player = Player();
    TestRifle rifle;
    Arm(player, rifle);
    MovingArms arms;
    player->SetFPArms(&arms);
    hud.AttachCharacter(player);
    arms.counter = 200;
    hud.SetEvent(0);
    hud.UpdateActions(33);
    EXPECT_FALSE(player->IsPressingTrigger()) << "no shot";
    hud.SetEvent(26);
    hud.UpdateActions(33);
    EXPECT_FALSE(player->IsInIronSight()) << "no sight";
    float const yaw = player->GetRotation().Y;
    tracker.touchBegan({760, 400}, 1);
    Look();
    tracker.touchMoved({815, 400}, 1);
    Look();
    EXPECT_EQ(player->GetRotation().Y, yaw) << "no look";
    // Done: the same presses act.
    arms.counter = 0;
    Look();
    EXPECT_NE(player->GetRotation().Y, yaw);
    hud.SetEvent(26);
    hud.UpdateActions(33);
    EXPECT_TRUE(player->IsInIronSight());
    player->SetFPArms(nullptr);
}

TEST_F(HudLooking, PushingIntoTheCoverLongEnoughVaultsOverIt)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    // The push's time ran out: the vault starts, the timers start again.
    hud.m_exitCoverTimer = -1;
    hud.m_exitCoverPushing = true;
    hud.m_recenterTimer = 0;
    hud.UpdateActions(33);
    EXPECT_EQ(player->GetActiveCommand(), 7) << "leaving the cover over its front";
    EXPECT_EQ(hud.m_exitCoverTimer, 0);
    EXPECT_FALSE(hud.m_exitCoverPushing);
    EXPECT_EQ(hud.m_recenterTimer, 3000);
    // Out of cover a push under way is forgotten.
    hud.m_exitCoverTimer = 100;
    hud.m_exitCoverPushing = true;
    hud.UpdateMovementControls(33);
    EXPECT_EQ(hud.m_exitCoverTimer, Hud::kExitCoverMs);
    EXPECT_FALSE(hud.m_exitCoverPushing);
}

// In a low cover by its front edge (a zone facing +z on an open floor), the stick pushed on
// towards the cover counts down to the vault over it only while the root motion has held the
// player against the wall with the vault open (cover move state 1); pulling back ends that.
TEST_F(HudMovement, OnlyAPushHeldAgainstTheCoversWallCountsDownToTheVault)
{
    LayOpenFloor();
    Character* player = Player();
    player->m_position = player->m_lastPosition = {1050, 0, 990};
    player->InitFloor();
    CoverZone* zone = AddCoverZone({1050, 0, 850});
    zone->Update(16);
    ASSERT_EQ(player->GetCover(), zone);
    hud.AttachCharacter(player);
    tracker.touchBegan({200, 400}, 1);
    Frame();
    tracker.touchMoved({200, 300}, 1);
    Frame();
    ASSERT_GT(player->GetMoveInput().Z, 0.9f) << "the stick pushed towards the cover";

    struct Case {
        char const* why;
        int state;
        int timer;
    } const cases[] = {{"held against it, the vault open", 1, Hud::kExitCoverMs - 200},
                       {"never held against it", 0, Hud::kExitCoverMs},
                       {"held, but the floor beyond out of reach", 3, Hud::kExitCoverMs}};
    for (Case const& c : cases) {
        hud.ResetExitCoverTimer();
        player->SetPlayerCoverMoveState(c.state);
        Frame();
        Frame();
        EXPECT_EQ(hud.m_exitCoverTimer, c.timer) << c.why;
        EXPECT_EQ(hud.m_exitCoverPushing, c.state == 1) << c.why;
        EXPECT_EQ(player->GetPlayerCoverMoveState(), c.state) << c.why;
    }
    // Pushed on long enough, the vault starts.
    player->SetPlayerCoverMoveState(1);
    hud.ResetExitCoverTimer();
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_LT(hud.m_exitCoverTimer, 0);
    hud.UpdateActions(100);
    EXPECT_EQ(player->GetActiveCommand(), 7) << "leaving the cover over its front";
    // Back in it and held against the wall, the stick pulled back: the push and the state end.
    player->SetActiveCommand(-1);
    player->SetInCutscene(false);
    zone->Update(16);
    ASSERT_EQ(player->GetCover(), zone);
    player->SetPlayerCoverMoveState(1);
    hud.ResetExitCoverTimer();
    Frame();
    ASSERT_TRUE(hud.m_exitCoverPushing);
    tracker.touchMoved({200, 480}, 1);
    Frame();
    EXPECT_EQ(player->GetPlayerCoverMoveState(), 0);
    EXPECT_EQ(hud.m_exitCoverTimer, Hud::kExitCoverMs);
    EXPECT_FALSE(hud.m_exitCoverPushing);
}

namespace {

// The looking sticks and, at (200, 150), the sprint stick.
struct HudSprinting : HudLooking {
    void SetUp() override
    {
        HudLayoutControl sprint = StickLayout("sprint");
        sprint.children[0].y = 150;
        LoadSticks({sprint});
    }
};

} // namespace

// The sprint stick: a finger on it sprints while the character may; when he may not (the
// trigger held) or the match warms up, the stick is greyed and off, and it comes back with the
// character's leave to sprint.
TEST_F(HudSprinting, AFingerOnTheSprintStickSprintsWhileTheCharacterMayAndTheStickGreysWhenHeMayNot)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    HUDControl* sprint = hud.GetEngine()->FindControlByName("sprint");
    ASSERT_NE(sprint, nullptr);
    Look();
    EXPECT_TRUE(sprint->IsActive());
    EXPECT_FALSE(player->IsSprintMode()) << "no finger";

    tracker.touchBegan({200, 150}, 1);
    Look();
    Look();
    EXPECT_TRUE(player->IsSprintMode());
    // The finger sliding sideways on it turns the view as the camera stick would.
    float const yaw = player->GetRotation().Y;
    tracker.touchMoved({255, 150}, 1);
    Look();
    EXPECT_NEAR(player->GetRotation().Y, yaw + 0.5f * 0.13f, 1e-5f);
    tracker.touchEnded({255, 150}, 1);
    Look();
    EXPECT_FALSE(player->IsSprintMode()) << "the finger lifted";

    struct Case {
        char const* why;
        bool triggerHeld, warmUp;
    } const cases[] = {{"the trigger held", true, false}, {"the warm-up", false, true}};
    for (Case const& c : cases) {
        player->Context().triggerHeld = c.triggerHeld;
        hud.m_warmUpControls = c.warmUp;
        tracker.touchBegan({200, 150}, 2);
        Look();
        Look();
        EXPECT_FALSE(sprint->IsActive()) << c.why;
        EXPECT_EQ(sprint->GetAlpha(), 127) << c.why;
        EXPECT_FALSE(player->IsSprintMode()) << c.why;
        tracker.touchEnded({200, 150}, 2);
        Look();
        player->Context().triggerHeld = false;
        hud.m_warmUpControls = false;
        Look();
        EXPECT_TRUE(sprint->IsActive()) << c.why << ": back";
        EXPECT_EQ(sprint->GetAlpha(), 255) << c.why;
    }
    tracker.touchBegan({200, 150}, 3);
    Look();
    Look();
    EXPECT_TRUE(player->IsSprintMode()) << "the stick sprints again ";
}
