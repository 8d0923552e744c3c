// The interaction button's object: the nearest object of the player's room flagged usable,
// within 300 units, at about his height and inside the camera's view; a dropped weapon he
// already holds is no offer; objects of the seen kind also need a clear line and free hands.
// On Mesa the button shows the offered rack's weapon icon and goes when the player looks away.
#include "HudMesaSupport.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "HudTestSupport.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "Hud/Controls/ClickableObject.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/WeaponRack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace hudtest;

namespace {

using vec3 = lumora::core::vector3df;

// The player's room and the camera's look, as the test sets them.
struct RoomView : CameraView {
    std::vector<GameObject*> room;
    std::vector<GameObject const*> clear;
    vec3 look{0, 0, 1};
    float fov = 1.0f;
    bool camera = true;
    bool blendDone = true;
    std::vector<GameObject*> RoomObjects(Character const&) const override { return room; }
    bool CameraBlendDone() const override { return blendDone; }
    bool CameraLook(vec3& direction, float& f) const override
    {
        direction = look;
        f = fov;
        return camera;
    }
    bool ClearFromCamera(GameObject const& o) const override
    {
        return std::find(clear.begin(), clear.end(), &o) != clear.end();
    }
};

// An object that counts who used it.
struct Usable : GameObject {
    using GameObject::GameObject;
    void Trigger(GameObject* user, int bit, GameObject* triggerer) override
    {
        (void)bit;
        (void)triggerer;
        users.push_back(user);
    }
    std::vector<GameObject*> users;
};

struct Racks : WeaponWorld {
    void TestBody() override {}
    // A rack of the type whose first button offers the weapon, flagged usable, at the place.
    WeaponRack* Rack(int type, int weaponId, vec3 at)
    {
        auto* rack = new WeaponRack(type, nullptr, &world);
        rack->m_buttonFrames = {weaponId};
        rack->m_buttonWeaponIds = {weaponId};
        rack->m_ammo = rack->m_initialAmmo = {30};
        rack->m_flags |= GameObject::ACTIVE | GameObject::INTERACTABLE;
        rack->SetPosition(at);
        manager.Add(rack, false);
        return rack;
    }
    Usable* Object(int metatype, vec3 at)
    {
        auto* o = new Usable(GameObject::kTypeObject, nullptr, &world);
        o->m_metatype = metatype;
        o->m_flags |= GameObject::ACTIVE | GameObject::INTERACTABLE;
        o->SetPosition(at);
        manager.Add(o, false);
        return o;
    }
};

class HudInteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        rig.movie.clips["ClickableObject"] = {100, 60};
        gd::HudLayoutControl c = Control(9, "ClickableObject", 480, 300, 100, 60);
        c.clipPath = "ClickableObject";
        c.activeAtStart = false;
        root.children.push_back(c);
        ASSERT_TRUE(hudtest::SetLayout(hud, &rig.tracker, root));
        player = racks.Player();
        racks.Rifle(player);
        player->SetCurrentWeaponIndex(0);
        hud.AttachCharacter(player);
        hud.SetTargetView(&view);
    }
    void TearDown() override
    {
        hud.SetTargetView(nullptr);
        hud.SetEngine(nullptr);
    }
    ClickableObject& Clickable() { return *dynamic_cast<ClickableObject*>(hud.GetEngine()->FindControlByName("ClickableObject")); }
    // The object the button offers after a control frame's search (null: the button is gone).
    GameObject* Offered()
    {
        hud.UpdateMeleeButton();
        return Clickable().IsActive() ? Clickable().GetTargetObject() : nullptr;
    }

    Racks racks;
    Rig rig;
    Hud& hud = rig.hud;
    RoomView view;
    Character* player = nullptr;
};

} // namespace

TEST_F(HudInteractionTest, AnObjectIsOfferedWhenFlaggedNearAtHeightAndInView)
{
    // The player stands at the origin looking along +z; a field of view of 1 rad admits a
    // cosine above 1 - 2 / pi (about 0.364).
    struct Case {
        char const* what;
        vec3 at;
        bool flagged;
        bool offered;
    } const cases[] = {
        {"ahead", {0, 0, 200}, true, true},
        {"not flagged", {0, 0, 200}, false, false},
        {"out of reach", {0, 0, 301}, true, false},
        {"just in reach", {0, 0, 299}, true, true},
        {"a floor up", {0, 150, 100}, true, false},
        {"a little higher", {0, 149, 100}, true, true},
        {"to the side, in view (cosine 0.55)", {150, 0, 100}, true, true},
        {"to the side, out of view (cosine 0.30)", {250, 0, 80}, true, false},
        {"behind", {0, 0, -100}, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        WeaponRack* rack = racks.Rack(GameObject::kTypeWeaponRack, 4, c.at);
        if (!c.flagged)
            rack->m_flags &= ~GameObject::INTERACTABLE;
        view.room = {rack};
        EXPECT_EQ(Offered(), c.offered ? rack : nullptr);
        if (c.offered) {
            EXPECT_EQ(Clickable().GetAnimFrame(), 4) << "the rack's weapon icon";
        }
    }
    // Without a camera nothing is in view.
    view.camera = false;
    EXPECT_EQ(Offered(), nullptr);
}

TEST_F(HudInteractionTest, TheNearestIsOfferedAndUsedByATap)
{
    Usable* far = racks.Object(0, {0, 0, 250});
    Usable* near = racks.Object(0, {60, 0, 120});
    view.room = {far, near};
    EXPECT_EQ(Offered(), near);
    view.room = {near, far};
    EXPECT_EQ(Offered(), near) << "whatever the room's order";
    hud.SetEvent(34);
    hud.UpdateActions(33);
    view.clear = {near};
    view.blendDone = false;
    hud.SetEvent(34);
    hud.UpdateActions(33);
    EXPECT_TRUE(near->users.empty()) << "not while the camera blends";
    view.blendDone = true;
    hud.SetEvent(34);
    hud.UpdateActions(33);
    ASSERT_EQ(near->users.size(), 1u) << "used once the camera sees it";
    EXPECT_EQ(near->users[0], player);
    // The near one taken away: the far one is offered; nothing left, the button goes.
    near->m_flags &= ~GameObject::INTERACTABLE;
    EXPECT_EQ(Offered(), far);
    view.room.clear();
    EXPECT_EQ(Offered(), nullptr);
    EXPECT_FALSE(Clickable().IsActive());
}

TEST_F(HudInteractionTest, ADroppedWeaponHeldAlreadyAndUnseenTargetsAreNoOffer)
{
    int const rifleId = dynamic_cast<Weapon*>(player->GetWeapons()[0])->GetWeaponId();
    WeaponRack* same = racks.Rack(GameObject::kTypeDroppedWeapon, rifleId, {0, 0, 100});
    view.room = {same};
    EXPECT_EQ(Offered(), nullptr) << "the player holds this weapon";
    player->SetWeaponUnlockedAt(0, false);
    EXPECT_EQ(Offered(), same) << "a locked one is worth taking";
    WeaponRack* other = racks.Rack(GameObject::kTypeDroppedWeapon, rifleId + 1, {0, 0, 100});
    player->SetWeaponUnlockedAt(0, true);
    view.room = {other};
    EXPECT_EQ(Offered(), other);

    // The seen kind: a clear line from the camera, out of iron sight, free hands.
    Usable* target = racks.Object(1505, {0, 0, 150});
    view.room = {target};
    EXPECT_EQ(Offered(), nullptr) << "behind a wall";
    view.clear = {target};
    hud.m_framesSinceIntro += 10;
    EXPECT_EQ(Offered(), target);
    EXPECT_EQ(Clickable().GetAnimFrame(), 22);
    player->SetAction(Character::ACTION_RELOAD);
    EXPECT_EQ(Offered(), nullptr) << "busy hands";
    player->SetAction(Character::ACTION_NONE);
    hud.m_sightBlend = true;
    EXPECT_EQ(Offered(), nullptr) << "while the sight changes";
    hud.m_sightBlend = false;
    EXPECT_EQ(Offered(), target);
}

TEST_F(HudInteractionTest, ARackShowsItsIcon)
{
    auto* grenades = new GrenadeRack(GameObject::kTypeGrenadeRack, nullptr, &racks.world);
    grenades->m_value = 12;
    racks.manager.Add(grenades, false);
    WeaponRack* weapons = racks.Rack(GameObject::kTypeWeaponRack, 9, {});
    Usable* plain = racks.Object(0, {});
    EXPECT_EQ(hud.ClickableIconIndex(grenades), 12);
    EXPECT_EQ(hud.ClickableIconIndex(weapons), 9);
    EXPECT_EQ(hud.ClickableIconIndex(plain), -1);
    EXPECT_EQ(hud.ClickableIconIndex(nullptr), -1);
}

namespace {

using vectatest::Rgb;
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kBlack{0, 0, 0};

class HudInteractionMesaTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        using namespace swfwriter;
        // The button's clip: the red icon for weapon 4, the green one for weapon 9.
        PlaceObject2 p = place(14, 1);
        p.name = "clickable";
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        root.children.push_back(HiddenControl(9, "ClickableObject", "clickable", 480, 300));
        ASSERT_TRUE(Load(*hud, ScreenMovie(concat({hudtest::TwoIconClip(10, 4, 9), defineSprite(4, 1, concat({placeObject2(p), showFrame(), endTag()}))}), 4),
                         root));
        hud->AttachCharacter(racks.Player());
        hud->SetTargetView(&view);
    }
    void TearDown() override
    {
        hud.reset();
        HudMovieFixture::TearDown();
    }
    void Frame()
    {
        hud->UpdateMeleeButton();
        hud->GetEngine()->Update(33);
        Draw(*hud);
    }

    Racks racks;
    RoomView view;
    std::unique_ptr<Hud> hud = std::make_unique<Hud>(hudtest::ReferenceScreen());
};

} // namespace

TEST_F(HudInteractionMesaTest, TheButtonShowsTheNearestRacksWeaponUntilThePlayerLooksAway)
{
    WeaponRack* far = racks.Rack(GameObject::kTypeWeaponRack, 4, {0, 0, 250});
    WeaponRack* near = racks.Rack(GameObject::kTypeWeaponRack, 9, {-80, 0, 120});
    near->m_flags &= ~GameObject::INTERACTABLE;
    view.room = {far, near};
    Frame();
    Expect(480, 300, kRed, "the far rack's weapon");
    // The near rack offers its weapons too: its icon takes the button.
    near->m_flags |= GameObject::INTERACTABLE;
    Frame();
    Expect(480, 300, kGreen, "the near rack's weapon");
    // Looking back along -z: no rack in view, the button goes.
    view.look = {0, 0, -1};
    Frame();
    Expect(480, 300, kBlack, "nothing offered");
    view.look = {0, 0, 1};
    Frame();
    Expect(480, 300, kGreen, "offered again");
}
