// The weapon's scene side: the iron-sight camera it looks through (its own or the arms'), the
// muzzle flash shown for its time as the shot turned and scaled it, where bullets leave, and the
// weapon hung in the arms' hand.
#include "gameplay/arms/ArmsFixture.h"

#include "Weapons/WeaponAttachment.h"

#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <cmath>

namespace {

using Node = ArmsModel::Node;

// A gun model: a muzzle flash (scaled 2, turned a quarter about Y), its light and, when asked,
// a camera of its own with an up node.
struct GunModel {
    // Without ownCamera both camera and up stay null, and a weapon bound to this model has to find
    // its camera elsewhere.
    explicit GunModel(bool ownCamera)
    {
        root->setName("gun");
        muzzle = model.Add(root, "muzzle_flash", {0, 5, 60});
        // The flash gets a scale and a rotation of its own, so that a test can tell whether a
        // shot's values are combined with the model's or overwrite them.
        muzzle->setScale({2, 2, 2});
        muzzle->setRotation(lumora::core::quaternion(0.0f, 1.5707964f, 0.0f));
        light = model.Add(root, "muzzleLight_0", {0, 5, 65});
        if (ownCamera) {
            camera = model.Camera(root, "WeaponCam");
            up = model.Add(root, "UpVector", {0, 50, 0});
        }
        // Works out the absolute positions once the whole tree is built.
        root->updateAbsolutePosition(true);
    }
    ArmsModel model;  // only its node makers
    Node root{new lumora::scene::CEmptySceneNode()};
    Node muzzle, light, up;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera;
};

struct WeaponScene : ArmsWorld {
    // Builds the arms on the first call, then gives the player one more rifle, takes it in hand
    // and binds it to the nodes of gun. Weapons from earlier calls stay with the player.
    Weapon* Held(GunModel& gun)
    {
        if (!player)
            Rig();
        Weapon* w = Rifle(player);
        // The new rifle is the last in the list, so its index is the size less one: 0 on the first
        // call if the player had none, 1 on the next.
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        w->BindScene(gun.root.get(), nullptr);
        return w;
    }
};

TEST_F(WeaponScene, IronSightCameraIsTheModelsOwnElseTheArmsWeaponCamera)
{
    GunModel plain(false);
    Weapon* w = Held(plain);
    EXPECT_EQ(w->GetCamera(), model.weaponCamera.get());
    EXPECT_TRUE(w->IsUsingFPArmWeaponCamera());

    GunModel sighted(true);
    Weapon* own = Held(sighted);
    EXPECT_EQ(own->GetCamera(), sighted.camera.get());
    EXPECT_FALSE(own->IsUsingFPArmWeaponCamera());

    // This model has the same camera as the one before, so the holder is what makes the
    // difference.
    GunModel soldiers(true);
    Weapon* theirs = Rifle(Soldier());
    theirs->BindScene(soldiers.root.get(), nullptr);
    EXPECT_EQ(theirs->GetCamera(), nullptr) << "only the player looks through a weapon";
}

TEST_F(WeaponScene, TheArmsWeaponCameraLooksAlongTheArmsCameraWithTheUpNode)
{
    GunModel plain(false);
    Weapon* w = Held(plain);
    // Moves the arms off the origin so that local and absolute positions differ; the update that
    // follows is needed before the camera's absolute position is read.
    model.root->setPosition({100, 50, -20});
    model.root->updateAbsolutePosition(true);
    // The arms' camera looks at its target, wherever its node is turned: 100 ahead along that.
    lumora::core::vector3df const eye = model.camera->getAbsolutePosition();
    // The offset (30, 0, -40) is 50 long, so a point 100 ahead lies at twice that: (60, 0, -80)
    // from the eye.
    model.camera->setTarget(eye + lumora::core::vector3df(30, 0, -40));
    w->UpdateAfterProcessedCamera();
    lumora::core::vector3df const want = eye + lumora::core::vector3df(60, 0, -80);
    EXPECT_TRUE(model.weaponCamera->getTarget().getDistanceFrom(want) < 1e-3f);
    // The up direction is the way from the weapon camera to the up node, taken between absolute
    // positions.
    lumora::core::vector3df const up = model.upVector->getAbsolutePosition() - model.weaponCamera->getAbsolutePosition();
    EXPECT_TRUE(model.weaponCamera->getUpVector().getDistanceFrom(up) < 1e-3f);
}

TEST_F(WeaponScene, MuzzleFlashShowsForItsTimeTurnedAndScaledAsTheShotDrewIt)
{
    GunModel gun(false);
    Weapon* w = Held(gun);
    w->m_muzzleSpin = 1.0f;
    w->m_ammo = 10;
    w->Update(10);
    EXPECT_FALSE(gun.muzzle->isVisible()) << "no shot, no flash";
    // The shot draws its random numbers in this order, so the list must change if Shoot draws
    // more, fewer or in another order.
    context.Script({1, 16383, 32767});  // quarter +2, mid spin, largest scale
    w->Shoot();
    w->Update(10);
    EXPECT_TRUE(gun.muzzle->isVisible());
    EXPECT_TRUE(w->IsMuzzleLightOn());
    float const turn = w->GetMuzzleTurn();
    // The shot's turn about X is combined with the model's quarter turn about Y. Quaternion
    // products depend on their order, so swapping the factors describes another rotation.
    lumora::core::quaternion const want = lumora::core::quaternion(turn, 0.0f, 0.0f) * lumora::core::quaternion(0.0f, 1.5707964f, 0.0f);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1;
    // hence the absolute value.
    EXPECT_NEAR(std::fabs(gun.muzzle->getRotation().dotProduct(want)), 1.0f, 1e-5f);
    // The model's scale of 2 is kept as a factor: with the largest draw the node ends near 2 * 1.2
    // = 2.4.
    EXPECT_NEAR(gun.muzzle->getScale().X, 2.0f * w->GetMuzzleScale(), 1e-5f);
    EXPECT_NEAR(w->GetMuzzleScale(), 1.2f, 1e-3f);
    w->Update(30);  // 23 ms were left: shown this frame, then over
    w->Update(10);
    EXPECT_FALSE(gun.muzzle->isVisible());
    EXPECT_FALSE(w->IsMuzzleLightOn());
}

TEST_F(WeaponScene, ASoldiersFlashHiderHidesItsFlash)
{
    GunModel gun(false);
    Weapon* w = Rifle(Soldier());
    // Puts the rifle in the soldier's hand, as Held does for the player.
    w->GetOwnerCharacter()->SetCurrentWeaponIndex(0);
    w->BindScene(gun.root.get(), nullptr);
    WeaponAttachment* hider = Part();
    hider->m_flashHider = true;
    ASSERT_TRUE(w->AddAttachment(hider));
    w->m_ammo = 10;
    w->Shoot();
    // Ten milliseconds after the shot a bare muzzle still shows its flash, as the test above
    // finds, so here it is the hider that keeps it dark.
    w->Update(10);
    EXPECT_FALSE(gun.muzzle->isVisible());
    EXPECT_FALSE(w->IsMuzzleLightOn());
}

TEST_F(WeaponScene, AnimationsAreNamedAfterTheArmsThatHoldTheWeapon)
{
    // The arms must exist before the rifle is given, because the prefix for the player's weapon is
    // taken from them.
    Rig();
    Weapon* mine = Rifle(player);
    EXPECT_EQ(mine->m_animPrefix, "arms_" + mine->GetWeaponName());
    Character* s = Soldier();
    // Set before the rifle is given: the weapon joins its holder's prefix and its own name at that
    // moment.
    s->m_animPrefix = "grunt_";
    Weapon* theirs = Rifle(s);
    EXPECT_EQ(theirs->m_animPrefix, "grunt_" + theirs->GetWeaponName());
    // An empty name would let the two comparisons above pass on the prefix alone.
    EXPECT_FALSE(theirs->GetWeaponName().empty());
}

TEST_F(WeaponScene, BulletsLeaveFromTheMuzzle)
{
    GunModel gun(false);
    Weapon* w = Held(gun);
    // The root is moved without an update of the absolute positions, so ComputeBulletOrigin has to
    // bring them up to date. The muzzle at (0, 5, 60) then lies at (10, 25, 90).
    gun.root->setPosition({10, 20, 30});
    EXPECT_TRUE(w->ComputeBulletOrigin().getDistanceFrom({10, 25, 90}) < 1e-4f);
    GunModel bare(false);
    // Removed before Held binds the model, so the weapon finds no muzzle and falls back to its own
    // position.
    bare.muzzle->remove();
    Weapon* plain = Held(bare);
    plain->SetPosition({7, 8, 9});
    EXPECT_EQ(plain->ComputeBulletOrigin(), GameObject::vec3(7, 8, 9));
}

// Raising or lowering the sight starts the spine's lag behind turning from rest, with or
// without a weapon in hand.
TEST_F(WeaponScene, AChangeOfSightSettlesTheArmsLagBehindTurning)
{
    GunModel gun(false);
    Weapon* w = Held(gun);
    FPArms* rig = dynamic_cast<FPArms*>(player->GetFPArms());
    ASSERT_NE(rig, nullptr);
    // Feeds one turning step to the spine and asserts that both lags are off zero. It runs anew
    // for every case, since the case before has left them at zero and the checks would otherwise
    // prove nothing.
    auto sway = [rig] {
        CameraEffects::SpineInput in;
        in.yawChange = 0.4f;
        in.pitchChange = -0.2f;
        rig->Effects().UpdateSpine(33, in);
        ASSERT_NE(rig->Effects().SwayYaw(), 0.0f);
        ASSERT_NE(rig->Effects().SwayPitch(), 0.0f);
    };
    struct Case {
        bool armed, enter;
    };
    for (Case const c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "armed " << c.armed << " enter " << c.enter);
        // An index of -1 leaves the hands empty; the lag must be reset then too.
        player->SetCurrentWeaponIndex(c.armed ? static_cast<int>(player->GetWeapons().size()) - 1 : -1);
        sway();
        if (c.enter)
            player->EnterIronSight(-1);
        else
            player->ExitIronSight(-1);
        // Compared with exact zero: the lag is cleared at once and does not fade out.
        EXPECT_EQ(rig->Effects().SwayYaw(), 0.0f);
        EXPECT_EQ(rig->Effects().SwayPitch(), 0.0f);
    }
    (void)w;
}

// The player's toggle of the sight of a weapon seen through the arms' weapon camera moves the
// weapon to the left hand (its grip for the grip-sight weapon and the sight animation variants)
// when the view blends; at once, with the second movement block, or not toggled, it stays.
TEST_F(WeaponScene, APlayersToggledSightPutsAnArmsCameraWeaponInTheLeftHand)
{
    // The engine must be up before the driver and scene are made, and they must be gone before
    // lumora::exit(). The inner block sees to that by releasing its pointers first.
    lumora::init();
    {
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver =
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        boost::intrusive_ptr<CustomSceneManager> scene = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
        // Both left-hand nodes are added before the arms are bound again below, so that the
        // binding can find them.
        Node const left = model.Add(model.hands, "HandLeftGunHold");
        Node const grip = model.Add(model.hands, "HandLeftGunHold_Grip");
        GunModel gun(false);
        Weapon* w = Held(gun);
        FPArms* rig = dynamic_cast<FPArms*>(player->GetFPArms());
        ASSERT_NE(rig, nullptr);
        // Binds the arms and then the weapon to a real scene manager, whose active camera decides
        // which of them has the camera focus.
        rig->BindScene(model.root.get(), scene.get());
        w->BindScene(gun.root.get(), scene.get());
        ASSERT_TRUE(w->IsUsingFPArmWeaponCamera());
        // Kept because the cases overwrite the weapon's id, and the rifle's own has to be set
        // again after the grip-sight one.
        int const rifleId = w->m_weaponId;
        ASSERT_NE(rifleId, Weapon::kGripSightWeaponId);

        enum Hand { Right, Left, Grip };
        struct Case {
            char const* what;
            bool exit;
            // A time of 0 changes the view at once, a positive one blends, and -1 takes the
            // weapon's own time, which is set to 100 below and therefore blends.
            int ms, id;
            bool sightVariant, attachmentVariant, moveVariant, toggled;
            Hand want;
        } const cases[] = {
            {"entering, blended", false, 200, rifleId, false, false, false, true, Left},
            {"entering by the record's time", false, -1, rifleId, false, false, false, true, Left},
            {"the grip-sight weapon", false, 200, Weapon::kGripSightWeaponId, false, false, false, true, Grip},
            {"the sight animation", false, 200, rifleId, true, false, false, true, Grip},
            {"the part's sight animation", false, 200, rifleId, false, true, false, true, Grip},
            {"the second movement block", false, 200, rifleId, false, false, true, true, Right},
            {"not toggled by the player", false, 200, rifleId, false, false, false, false, Right},
            {"entering at once", false, 0, rifleId, false, false, false, true, Right},
            {"leaving, blended", true, 150, rifleId, false, false, false, true, Left},
            {"leaving at once", true, 0, rifleId, false, false, false, true, Right},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            // Puts back the common start, since the case before may have moved the weapon: arms'
            // camera active, sight down, weapon on the right-hand node and the right-hand flag
            // set.
            scene->setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(model.camera.get()));
            player->ExitIronSight(0);
            ASSERT_TRUE(w->AttachToOwner("HandGunHold"));
            player->SetRightHand(true);
            w->m_weaponId = c.id;
            w->m_sightAnimVariant = c.sightVariant;
            w->m_attachmentSightVariant = c.attachmentVariant;
            w->m_moveAnimVariant = c.moveVariant;
            w->m_animBlendIronSight = 100;
            player->Context().ironSightToggle = c.toggled;
            if (c.exit) {
                // Leaving the sight has to begin with the weapon's camera in use, whereas entering
                // begins from the arms' camera set above.
                scene->setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(w->GetCamera()));
                ASSERT_TRUE(w->HasCameraFocus());
                player->ExitIronSight(c.ms);
            } else {
                ASSERT_TRUE(rig->HasCameraFocus());
                player->EnterIronSight(c.ms);
            }
            // Right is the node where the case began, so expecting it means that the weapon was
            // not moved.
            Node const& want = c.want == Right ? model.gunHold : c.want == Left ? left : grip;
            EXPECT_EQ(gun.root->getParent(), want.get());
            // The flag must agree with the node: the left hand and its grip both count as not
            // right.
            EXPECT_EQ(player->IsRightHand(), c.want == Right);
        }
        player->Context().ironSightToggle = false;
        // Lets go of the active camera, which belongs to the models and not to this scene, before
        // the scene is cleared and released.
        scene->setActiveCamera(nullptr);
        scene->clear();
    }
    lumora::exit();
}

TEST_F(WeaponScene, TheWeaponHangsInTheArmsHandWhileTheyHoldTheView)
{
    GunModel gun(false);
    Weapon* w = Held(gun);
    // Names the node of the arms to hang on. The weapon is attached during Update and not when it
    // is bound, so the status can still be changed before the first update.
    w->m_attachNodeName = "HandGunHold";
    player->m_status |= GameObject::MODEL_RELEASED;
    w->Update(16);
    EXPECT_FALSE(w->IsAttached()) << "an owner without its model takes nothing";
    // Clears that one bit and keeps the others, after which the next update attaches the weapon.
    player->m_status &= ~static_cast<std::uint32_t>(GameObject::MODEL_RELEASED);
    w->Update(16);
    ASSERT_TRUE(w->IsAttached());
    EXPECT_EQ(gun.root->getParent(), model.gunHold.get());
    model.root->setPosition({0, 0, 100});
    // The arms' tree alone is updated; the gun's root follows because it is now a child of the
    // hand node.
    model.root->updateAbsolutePosition(true);
    EXPECT_TRUE(gun.root->getAbsolutePosition().getDistanceFrom(model.gunHold->getAbsolutePosition()) < 1e-4f)
        << "the weapon moves with the hand";
}

} // namespace
