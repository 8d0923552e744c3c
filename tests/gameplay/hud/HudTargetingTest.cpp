// The render pass's aiming on a live layout: which soldier becomes the lock target (and the
// player's shoot target) by where he stands and his own auto-lock range, what the targetter
// shows for the soldier under the reticle, the aim point a flick of the view chooses, the strike's
// target held off the screen, the lock held through a shot and the reticle bases.
#include "HudTestSupport.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "App/Application.h"
#include "Arms/FPArms.h"
#include "Hud/Aim/HudCharacterJudge.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "vnf/app/Globals.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"
#include "Hud/Aim/HudLockTarget.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace hudtest;

// The camera of the other HUD tests, with knees on the skeleton and the player's perception
// seeing `points` body points of every soldier.
struct AimView : CameraView {
    // How many body points count as seen, from 3 for a soldier in full view down to 1, when only
    // his head shows.
    int points = 3;
    bool knees = true;
    bool Knees(Character const& c, vec3& right, vec3& left) const override
    {
        // Answers false with the two places untouched, as for a body without knee bones.
        if (!knees)
            return false;
        right = c.GetPosition() + vec3(12, 50, 0);
        left = c.GetPosition() + vec3(-12, 50, 0);
        return true;
    }
    int SeenPoints(Character const&, GameObject const&) const override { return points; }
    // Sight lines are clear but to the blocked objects; the last one asked is kept.
    std::set<GameObject const*> blocked;
    // Mutable because the sight query is const; tests read them to learn where the line was drawn.
    mutable vec3 sightFrom, sightTo;
    bool LineOfSight(Character&, GameObject& target, vec3 const& from, vec3 const& d, GameObject*& blocker) const override
    {
        // Stored before the answer, so a blocked line is recorded as well. The query gets an
        // offset and not an end point, hence the sum. The blocker stays null even when the sight
        // is blocked.
        sightFrom = from;
        sightTo = from + d;
        blocker = nullptr;
        return blocked.count(&target) == 0;
    }
};

// The reticle at (480, 350): a soldier x units aside stands at 440 + x to 520 + x, 270 to 460
// on the screen, his torso at (480 + x, 420), knees at (480 + x -+ 12, 410), head at
// (480 + x, 380).
class HudTargetingTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        // The targetter is a child of the reticle, while the markers and bases are children of the
        // root. The hud finds them by these names, so a renamed control would no longer be
        // switched by it.
        gd::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        gd::HudLayoutControl reticle = Control(5, "Reticle", 480, 350, -1, -1);
        gd::HudLayoutControl targetter = Control(10, "ReticleTargetter", 0, 0, 40, 40);
        targetter.clipPath = "targetter";
        // This number, and not the control's own 40 by 40 box, is the reticle size the hud
        // reports.
        targetter.typeInts = {100};
        reticle.children.push_back(targetter);
        root.children.push_back(reticle);
        for (char const* name : {"ReticleTarget", "ReticleReturn", "ReticleBase", "ReticleBaseIronSightTransition",
                                 "ReticleBaseMeleeTransition"})
            root.children.push_back(Control(1, name, 100, 100, 20, 20));
        movie.clips["targetter"] = {40, 40};
        hud.SetClipSource(&movie);
        ASSERT_TRUE(SetLayout(hud, &tracker, root));
        hud.SetTargetView(&view);

        player = Player();
        gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
        // All ranges lie far beyond the usual 600 at which soldiers stand, so range decides
        // nothing unless a test places one farther off, as at 6000.
        r.ints[66] = 5000;  // range
        r.ints[32] = 5000;  // head shots from the hip
        r.ints[33] = 5000;  // and in iron sight
        r.ints[35] = 0;     // locks nothing on
        rifle = Give(player, r);
        rifle->m_autoAim = true;
        // Give adds the rifle behind the weapons the player already has, so the last index selects
        // it. The hud is attached after that and finds the rifle in hand.
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        hud.AttachCharacter(player);
    }
    Character* Enemy(float x, float z)
    {
        Character* s = Soldier("enemy", 100);
        s->SetPosition({x, 0.0f, z});
        s->SetAutoLockZoneScale(100);
        // A soldier becomes a target only through the list of those seen, so tests take him away
        // by clearing this list. The zone scale of 100 is set because a scale of 0 would keep him
        // from being locked.
        view.seen.push_back(s);
        return s;
    }
    // Asks the engine at each call, so it also serves a test that sets a layout of its own.
    HUDControl* Find(char const* name) { return hud.GetEngine()->FindControlByName(name); }

    FakeMovie movie;
    AimView view;
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
};

} // namespace

TEST_F(HudTargetingTest, ASoldierIsLockedNearTheReticleAndWithinHisAutoLockRange)
{
    // The soldier is 600 away, so limits of 599 and 601 lie one unit to either side of him. A
    // maximum of 0 means no limit, as the first case shows. At 60 aside he falls between the edges
    // of the zone at scale 100 and at scale 150.
    struct Case {
        char const* what;
        float x;
        int min, max, zoneScale;
        bool locked;
    } const cases[] = {
        {"under the reticle", 0, 0, 0, 100, true},
        {"nearer than his minimum", 0, 601, 0, 100, false},
        {"beyond his maximum", 0, 0, 599, 100, false},
        {"within his maximum", 0, 0, 601, 100, true},
        {"aside, in the pick zone", 45, 0, 0, 100, true},
        {"aside, beyond the pick zone", 60, 0, 0, 100, false},
        {"a wider zone reaches him", 60, 0, 0, 150, true},
        {"a zone of 0", 0, 0, 0, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Soldiers of earlier cases stay in the world; without this they would still be seen, and
        // an old lock could be kept instead of a new one being picked.
        view.seen.clear();
        hud.ClearLockTarget();
        player->ClearShootTarget();
        Character* soldier = Enemy(c.x, 600.0f);
        soldier->SetAutoLockDistanceMin(c.min);
        soldier->SetAutoLockDistanceMax(c.max);
        soldier->SetAutoLockZoneScale(c.zoneScale);
        hud.UpdateAutoAim(33);
        EXPECT_EQ(hud.GetLockTarget().object, c.locked ? soldier : nullptr);
        EXPECT_EQ(player->GetShootingTarget(), c.locked ? soldier : nullptr);
        // The two markers are opposites: one shows while a target is locked, the other while none
        // is.
        EXPECT_EQ(Find("ReticleTarget")->IsActive(), c.locked);
        EXPECT_EQ(Find("ReticleReturn")->IsActive(), !c.locked);
        if (c.locked) {
            // The marker sits on the torso, the aim point chosen when the view is not flicked: for
            // 45 aside that is (525, 420).
            EXPECT_EQ(Find("ReticleTarget")->GetAbsolutePosition(), HUDControl::Vec(480 + c.x, 420));
        }
    }
}

TEST_F(HudTargetingTest, TheTargetUnderTheReticleSetsTheTargettersAnimation)
{
    // The targetter shows 3 for a target under the reticle and in range, 1 for one there but out
    // of range, 2 for a lock beside the reticle and 0 otherwise. A soldier 45 aside has his left
    // edge at 485, just past the reticle at 480, so he can be locked without being under it.
    struct Case {
        char const* what;
        float x, z;
        bool autoAim, under;
        int anim;
    } const cases[] = {
        {"in range under the reticle", 0, 600, true, true, 3},
        {"beyond the rifle's range", 0, 6000, true, false, 1},
        {"locked beside the reticle", 45, 600, true, false, 2},
        {"away from the reticle", 200, 600, true, false, 0},
        {"under the reticle without auto-aim", 0, 600, false, true, 3},
        {"beside the reticle without auto-aim", 45, 600, false, false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        view.seen.clear();
        hud.ClearLockTarget();
        // Auto-aim governs the lock alone; the target under the reticle is still found without it,
        // so animation 3 appears in both settings and 2 only with auto-aim.
        rifle->m_autoAim = c.autoAim;
        Character* soldier = Enemy(c.x, c.z);
        hud.UpdateAutoAim(33);
        EXPECT_EQ(hud.GetTargetUnderReticle(), c.under ? soldier : nullptr);
        EXPECT_EQ(hud.m_onTarget, c.under);
        EXPECT_EQ(hud.GetReticleAnim(), c.anim);
        EXPECT_EQ(Find("ReticleTargetter")->GetAnim(), c.anim);
        if (!c.autoAim) {
            EXPECT_FALSE(hud.HasLockTarget());
        }
    }
}

// The frame's update aims only when the application's draw mask lacks the HUD's bit; with the
// bit (the default mask has it) the render pass does, and the update leaves the aim alone.
TEST_F(HudTargetingTest, TheFramesUpdateAimsOnlyWhenTheDrawMaskLacksTheHudsBit)
{
    // The mask is a static that other tests share, so the destructor puts it back however the test
    // is left.
    struct MaskKept {
        int const mask = Application::s_drawMask;
        ~MaskKept() { Application::s_drawMask = mask; }
    } const kept;
    // The HUD's bit is 0x1000. 0x3037 contains it, so that update must leave the aim alone; 0x2037
    // and 0 do not, so there the update does the aiming.
    struct Case {
        char const* what;
        int mask;
        bool aimed;
    } const cases[] = {
        {"the default mask", 0x3037, false},
        {"the HUD's bit alone", 0x1000, false},
        {"the default mask without the HUD's bit", 0x2037, true},
        {"nothing drawn", 0, true},
    };
    Character* soldier = Enemy(0, 600);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        hud.ClearLockTarget();
        player->ClearShootTarget();
        // Set by hand because an update that does not aim leaves the old value standing, which
        // would hide the difference between the cases.
        hud.m_onTarget = false;
        Application::s_drawMask = c.mask;
        hud.Update(33);
        EXPECT_EQ(hud.GetLockTarget().object, c.aimed ? soldier : nullptr);
        EXPECT_EQ(player->GetShootingTarget(), c.aimed ? soldier : nullptr);
        EXPECT_EQ(hud.m_onTarget, c.aimed);
        EXPECT_EQ(hud.GetTargetUnderReticle(), c.aimed ? soldier : nullptr);
    }
}

TEST_F(HudTargetingTest, AFlickOfTheViewChoosesTheAimPoint)
{
    // An upward flick wins over a downward one, as the case with both set shows. The point also
    // has to be among those seen: with one point it is the head whatever the flick.
    struct Case {
        int seen;
        bool up, down, knees;
        int part;
    } const cases[] = {
        {3, false, false, true, HudLockTarget::kTorso},
        {3, false, true, true, HudLockTarget::kFirstKnee},
        {3, true, false, true, HudLockTarget::kHead},
        {2, true, true, true, HudLockTarget::kHead},
        // Only his head shows: it is chosen without a flick, never the torso or the knees.
        {1, false, false, true, HudLockTarget::kHead},
        {1, false, true, true, HudLockTarget::kHead},
        // Without knees the head follows the torso in the record; a downward flick still does
        // not choose it.
        {3, false, true, false, HudLockTarget::kTorso},
        {3, true, false, false, HudLockTarget::kHead},
    };
    Character* soldier = Enemy(0, 600);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seen << " seen, up " << c.up << ", down " << c.down << ", knees " << c.knees);
        // Without a lock the aim point is picked afresh; the cases ask for that first choice and
        // not for a change on a held target.
        hud.ClearLockTarget();
        view.points = c.seen;
        view.knees = c.knees;
        hud.m_flickUp = c.up;
        hud.m_flickDown = c.down;
        hud.UpdateAutoAim(33);
        HudLockTarget const& lock = hud.GetLockTarget();
        ASSERT_EQ(lock.object, soldier);
        // The chosen point is an index into the lock's record, and the same part can stand at
        // different indices, so the part is read through it instead of comparing the index.
        EXPECT_EQ(lock.parts[lock.chosenPoint], c.part);
    }
}

TEST_F(HudTargetingTest, TheStrikesTargetIsLockedWhereverHeStands)
{
    // The angles come from the soldier's place 2000 aside and 600 ahead: the arctangent of
    // 2000/600 is about 73 degrees, and the mirrored place gives 360 - 73 = 287. The screen is 960
    // by 640, so mid height is 320.
    struct Case {
        float x;
        HUDControl::Vec point;
    } const cases[] = {
        {0, {480, 420}}, // his torso
        // Off the screen: at mid height, on the right edge when his direction from the player's
        // heading is below 180 degrees (73 here), else on the left (287).
        {-2000, {960, 320}},
        {2000, {0, 320}},
    };
    // Auto-aim off; the trigger held keeps the strike's target (a tap on the reticle lets it go).
    rifle->m_autoAim = false;
    hud.m_shotRequested = true;
    Character* soldier = nullptr;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.x);
        view.seen.clear();
        hud.ClearLockTarget();
        soldier = Enemy(c.x, 600.0f);
        // The strike's target is set after the old lock was cleared and before the update, which
        // has to lock him even though auto-aim is off and, in two cases, he is off the screen.
        hud.SetMeleeTarget(soldier);
        hud.UpdateAutoAim(33);
        HudLockTarget const& lock = hud.GetLockTarget();
        ASSERT_EQ(lock.object, soldier);
        EXPECT_EQ(lock.points[lock.chosenPoint], c.point);
        EXPECT_EQ(player->GetShootingTarget(), soldier);
        EXPECT_TRUE(hud.HasMeleeTarget());
    }
    // He is still seen here, so the released trigger is the one thing that changed and the only
    // reason for letting him go.
    hud.m_shotRequested = false;
    hud.UpdateAutoAim(33);
    EXPECT_FALSE(hud.HasMeleeTarget()) << "the reticle was tapped, not dragged";
    // Out of sight the strike's target is let go.
    hud.SetMeleeTarget(soldier);
    view.seen.clear();
    hud.m_shotRequested = true;
    hud.UpdateAutoAim(33);
    EXPECT_FALSE(hud.HasLockTarget());
    EXPECT_FALSE(hud.HasMeleeTarget());
}

TEST_F(HudTargetingTest, TheLockHoldsWhileTheShotIsFired)
{
    Character* first = Enemy(40, 600);
    hud.UpdateAutoAim(33);
    ASSERT_EQ(hud.GetLockTarget().object, first);
    // He appears after the first lock is made and stands right at the reticle, so a free choice
    // would go to him at once. That makes the shooting action the only thing that keeps the first
    // one locked.
    Character* second = Enemy(0, 600);
    player->SetAction(Character::ACTION_SHOOT);
    hud.UpdateAutoAim(33);
    EXPECT_EQ(hud.GetLockTarget().object, first) << "the lock holds during the shot";
    player->SetAction(Character::ACTION_NONE);
    hud.UpdateAutoAim(33);
    EXPECT_EQ(hud.GetLockTarget().object, second) << "then the one nearer the reticle";
}

TEST_F(HudTargetingTest, TheReticleBaseFollowsTheSightTheStrikeAndTheShot)
{
    // At most one base shows. A requested shot hides all three, a strike goes before the sight,
    // and the sight's base shows while its timer is not 0; otherwise the plain base does.
    struct Case {
        bool shot, melee;
        int sightTimer;
        bool base, sightBase, meleeBase;
    } const cases[] = {
        {false, false, 0, true, false, false},
        {false, false, 400, false, true, false},
        {false, true, 0, false, false, true},
        {false, true, 400, false, false, true},
        {true, false, 0, false, false, false},
        {true, true, 400, false, false, false},
    };
    // The strike's target stands in sight, so its lock holds.
    Character* soldier = Enemy(0, 600);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "shot " << c.shot << ", melee " << c.melee << ", sight " << c.sightTimer);
        // The strike's target lasts from one update to the next while he is seen, so a case
        // without one has to drop him. The other fields are simply set anew.
        hud.ClearMeleeTarget();
        hud.m_shotRequested = c.shot;
        hud.m_ironSightTimer = c.sightTimer;
        if (c.melee)
            hud.SetMeleeTarget(soldier);
        hud.UpdateAutoAim(33);
        EXPECT_EQ(Find("ReticleBase")->IsActive(), c.base);
        EXPECT_EQ(Find("ReticleBaseIronSightTransition")->IsActive(), c.sightBase);
        EXPECT_EQ(Find("ReticleBaseMeleeTransition")->IsActive(), c.meleeBase);
        EXPECT_EQ(Find("ReticleTargetter")->AreInteractionsSuspended(), c.shot);
    }
}

TEST_F(HudTargetingTest, TheGunshipsWeaponsShowTheirReticleAndReload)
{
    // The frames follow the class: for 24 the animation is 24 - 18 = 6, the zoom 25 - 24 = 1 and
    // the selector 24 - 23 = 1. Progress is the percentage already reloaded: with 500 of 2000 left
    // it is 75, with all 2000 left it is 0.
    struct Case {
        int weaponClass, reloadLeft;
        int anim, zoom, selector;
        bool reloading;
        int progress;
    } const cases[] = {
        {23, 0, 5, 2, 0, false, 0},
        {24, 0, 6, 1, 1, false, 0},
        {25, 500, 7, 0, 2, true, 75},
        {24, 2000, 6, 1, 1, true, 0},
    };
    for (char const* name : {"zoom", "selector", "progress"})
        movie.clips[name] = {20, 20};
    // This layout has none of the fixture's markers and bases, so the update also has to run
    // without them.
    gd::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    gd::HudLayoutControl reticle = Control(5, "Reticle", 480, 350, -1, -1);
    gd::HudLayoutControl targetter = Control(10, "ReticleTargetter", 0, 0, 40, 40);
    targetter.clipPath = "targetter";
    targetter.typeInts = {100};
    reticle.children.push_back(targetter);
    root.children.push_back(reticle);
    // Only the first pair spells out its type; the list takes its element type from it, and the
    // other braces are converted to that.
    for (auto [control, clip] : {std::pair<char const*, char const*>{"AC130_zoom", "zoom"},
                                 {"weapon_selector_AC130", "selector"},
                                 {"AC130_reloadingProgress", "progress"}}) {
        gd::HudLayoutControl c = Control(1, control, 100, 100, 20, 20);
        c.clipPath = clip;
        root.children.push_back(c);
    }
    ASSERT_TRUE(SetLayout(hud, &tracker, root));
    rifle->m_reloadTime = 2000;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.weaponClass << ", reload left " << c.reloadLeft);
        // The same rifle changes its class in place, so the hud has to read class and timer at
        // each update.
        rifle->m_weaponClass = c.weaponClass;
        rifle->m_reloadTimer = c.reloadLeft;
        hud.UpdateAutoAim(33);
        EXPECT_EQ(hud.GetReticleAnim(), c.anim);
        EXPECT_EQ(Find("AC130_zoom")->GetAnimFrame(), c.zoom);
        EXPECT_EQ(Find("weapon_selector_AC130")->GetAnimFrame(), c.selector);
        EXPECT_EQ(Find("ReticleTargetter")->IsBlinking(), c.reloading);
        EXPECT_EQ(Find("AC130_reloadingProgress")->IsVisible(), c.reloading);
        // The progress clip is hidden when nothing is being reloaded, so its frame matters only in
        // the other cases.
        if (c.reloading) {
            EXPECT_EQ(Find("AC130_reloadingProgress")->GetAnimFrame(), c.progress);
        }
    }
}

TEST_F(HudTargetingTest, AMatchsLockOnWeaponAlsoTargetsTheEnemiesHelicoptersAndTurretsInSight)
{
    // The player is on team 0, the enemy on team 1 and the ally on team 0. Neither soldier is put
    // into the seen list, so the targets found below can only be the bodies.
    context.inMatch = true;
    player->SetMatchTeam(0);
    Character* enemy = Soldier("enemy", 100);
    enemy->SetMatchTeam(1);
    Character* ally = Soldier("ally", 100);
    ally->SetMatchTeam(0);
    // Bodies that are not human, 800 ahead, x aside.
    auto body = [&](int metatype, GameObject* user, float x) {
        Character* b = Make(CharacterRecord("body", Character::CF_VULNERABLE, 100), false);
        b->m_metatype = metatype;
        b->m_user = user;
        b->SetPosition({x, 0.0f, 800.0f});
        return b;
    };
    Character* helicopter = body(224, enemy, -300);
    Character* turret = body(48, enemy, -200);
    Character* otherTurret = body(49, enemy, -100);
    // From here on each body fails for one reason of its own: an ally as user, another metatype,
    // no health left, not spawned, no user, and last a blocked sight line. If one of them turns up
    // in the list, its place x tells which rule broke.
    body(224, ally, 0);
    body(50, enemy, 100);
    body(224, enemy, 200)->SetHealthPoints(0.0f);
    body(48, enemy, 250)->m_status |= GameObject::UNSPAWNED;
    body(224, nullptr, 300);
    Character* hidden = body(49, enemy, 350);
    view.blocked.insert(hidden);
    // Keeps the order of the hud's list, so the comparison below also checks that targets come in
    // the order in which the bodies were made.
    auto targets = [&] {
        std::vector<GameObject*> out;
        for (HudLockTarget const& t : hud.GetAutoAim().GetScreenTargets())
            out.push_back(t.object);
        return out;
    };

    struct Case {
        char const* what;
        bool match;
        int lockOn;
        bool found;
    } const cases[] = {
        {"a lock-on weapon in a match", true, 1, true},
        {"a weapon that locks nothing on", true, 0, false},
        {"outside a match", false, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The match setting of the hud is switched here while the world's own stays on, so the
        // case outside a match tests the hud's setting alone.
        hud.m_multiplayer = c.match;
        rifle->m_rocketHoming = c.lockOn;
        hud.RefreshScreenTargets();
        std::vector<GameObject*> const want = c.found ? std::vector<GameObject*>{helicopter, turret, otherTurret} : std::vector<GameObject*>{};
        EXPECT_EQ(targets(), want);
    }
    // The sight line runs from the player's head to the body's place.
    EXPECT_EQ(view.sightFrom, player->GetHeadPosition());
    EXPECT_EQ(view.sightTo, hidden->GetPosition());

    // Such a body marked for lock-on weapons is locked when it is under the reticle.
    hud.m_multiplayer = true;
    rifle->m_rocketHoming = 1;
    Character* overhead = body(224, enemy, 0);
    // Being on the target list is not enough for a lock: this body also gets the flag and a zone
    // scale. The ally's body stands at the same place but was never listed.
    overhead->SetCharacterFlag(Hud::kLockOnTargetFlag, true);
    overhead->SetAutoLockZoneScale(100);
    hud.UpdateAutoAim(33);
    EXPECT_EQ(hud.GetLockTarget().object, overhead);
}

TEST_F(HudTargetingTest, TheArmsSwayByTheTargettersPlaceOffTheReticle)
{
    auto* arms = new FPArms(GameObject::kTypeFPArms, player, &world, &context);
    manager.Add(arms, false);
    player->SetFPArms(arms);
    HUDControl* targetter = Find("ReticleTargetter");
    // The targetter of the layout is 100 units across.
    EXPECT_EQ(hud.GetReticleSize(), HUDControl::Vec(100, 100));
    struct Case {
        HUDControl::Vec place;
    } const cases[] = {{{0, 0}}, {{30, -12}}, {{-45, 20}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.place.X << ", " << c.place.Y);
        // The place is measured from the reticle, which is at (480, 350): {30, -12} puts the
        // targetter at (510, 338), and the hud must give back the difference.
        targetter->SetAbsolutePosition(Find("Reticle")->GetAbsolutePosition() + c.place);
        EXPECT_EQ(hud.GetReticlePosRelativeToCenter(), c.place);
        // A value the pass would not produce, so an untouched field is noticed. This matters most
        // for the first case, where {0, 0} might otherwise already be there.
        arms->Hud().reticle = {999.0f, 999.0f};
        hud.Render();
        EXPECT_EQ(arms->Hud().reticle, c.place) << "told to the arms by the frame's pass";
    }
}

namespace {

// A running application without states.
class DebugApplication : public Application {
public:
    GameState* GetCurrentState() override { return nullptr; }
};

} // namespace

// With the application's debug-render switch on, the pass outlines each lockable screen target
// and the frame's update outlines the shot candidates' head, chest and legs; off, nothing.
TEST_F(HudTargetingTest, TheDebugRenderSwitchOutlinesTheTargetsAndTheShotsCandidates)
{
    using Item = CustomSceneManager::SDebugListItem;
    using Colour = lumora::video::SColor;
    vnf::init();
    lumora::init();
    {
        // The inner block ends the lives of the driver, the scene and the application before the
        // globals are destroyed at the end of the test.
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver(
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
        boost::intrusive_ptr<CustomSceneManager> scene(new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr));
        world.SetRoomScene(scene.get());
        DebugApplication app;
        Character* soldier = Enemy(0, 600);
        // A second judge over the same view and player; it supplies the chest and legs boxes
        // wanted, so the test need not repeat their projection.
        HudCharacterJudge judge(view);
        judge.SetAttacker(player);
        // Builds an outline the way it is expected in the scene's list: a rectangle as a flat box,
        // with both depths 0.
        auto rect = [](HudBox const& b, std::uint32_t colour) {
            Item item;
            item.type = Item::k_rect;
            item.box = lumora::core::aabbox3df(b.left, b.top, 0, b.right, b.bottom, 0);
            item.colour = Colour(colour);
            return item;
        };
        auto same = [](std::vector<Item> const& got, std::vector<Item> const& want) {
            // Sizes are compared first so that the loop can index both lists. Shapes must also
            // agree in order, and the message names the first that differs.
            if (got.size() != want.size())
                return testing::AssertionFailure() << got.size() << " shapes, " << want.size() << " wanted";
            for (std::size_t i = 0; i < got.size(); ++i)
                if (got[i].type != want[i].type || got[i].box != want[i].box || got[i].colour != want[i].colour)
                    return testing::AssertionFailure() << "shape " << i << " differs";
            return testing::AssertionSuccess();
        };
        Hud::Vec head;
        ASSERT_TRUE(view.ScreenPoint(soldier->GetHeadPosition(), head));
        HudBox const chest = judge.GetChestScreenRect(soldier), legs = judge.GetLegsScreenRect(soldier);
        // Guards against an empty box, left beyond right, which would mean the body part was not
        // projected and the outline says nothing.
        ASSERT_LE(chest.left, chest.right);
        ASSERT_LE(legs.left, legs.right);
        for (bool on : {false, true}) {
            SCOPED_TRACE(on ? "switch on" : "switch off");
            app.SetDebugRender(on);
            // Shapes pile up in the scene until flushed, so each pass is preceded by a flush and
            // its list holds that pass alone.
            scene->FlushRenderDebug2D();
            hud.UpdateAutoAim(33);
            EXPECT_TRUE(same(scene->GetDebugItems2D(),
                             on ? std::vector<Item>{rect({440, 270, 520, 460}, Hud::kDebugScreenTargetColour)} : std::vector<Item>{}));
            scene->FlushRenderDebug2D();
            // The update outlines the candidates, and these are chosen by PrepareShoot from the
            // targets found by the aiming above, so the three calls have to come in this order.
            hud.PrepareShoot();
            hud.Update(33);
            // The head's square reaches as far as 15 units above the head on the screen.
            std::vector<Item> const want{rect({head.X - 15, head.Y - 15, head.X + 15, head.Y + 15}, Hud::kDebugHeadColour),
                                         rect(chest, Hud::kDebugChestColour), rect(legs, Hud::kDebugLegsColour)};
            EXPECT_TRUE(same(scene->GetDebugItems2D(), on ? want : std::vector<Item>{}));
        }
        // The world holds a plain pointer to the scene, so it is cleared while the scene is still
        // alive.
        world.SetRoomScene(nullptr);
    }
    // The application is gone by now; the static pointer is cleared so that later tests do not
    // reach it.
    Application::s_instance = nullptr;
    vnf::DestroyGlobals();
}
