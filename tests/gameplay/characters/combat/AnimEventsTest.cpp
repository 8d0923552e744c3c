// Animation events reaching the characters: a sheet written by the game-data writer drives a
// soldier's shot, reload and melee at the frames their times fall in; the world picks the
// character an event acts on (the object, the owner of arms or of a weapon) and the events a
// network copy leaves out; quick-time events land on the HUD's reference screen.
#include "gameplay/weapons/WeaponFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Sound/SoundManager.h"
#include "Characters/Combat/CharacterAnimEvents.h"
#include "World/States/AnimScript.h"
#include "World/WorldScene.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/world/SheetScene.h"
#include "vntools/AnimEventsFile.h"
#include "vntools/GameData.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using D = Structs::AnimDope;

using gametest::SheetScene;

// The rifle of a test: counts the shoot animations the events ask of it.
struct AnimRifle : TestRifle {
    bool IsInShootAnim() const override { return inShootAnim; }
    void SwitchToShootAnim() override { ++shootAnims; }
    bool inShootAnim = false;
    int shootAnims = 0;
};

// Every call the world makes, by name and the object's name; the sounds the objects play
// through the game's sound manager join the same list.
struct RecordedActions : AnimEventActions {
    bool IsNetworkSlave(GameObject&) override { return slave; }
    bool IsHuman(GameObject&) override { return human; }
    float Health(GameObject&) override { return health; }
    // Follows the health answer, so the rows marked dead change both at once.
    bool MayFire(GameObject&) override { return health > 0.0f; }
    bool HasWeaponAmmo(GameObject&) override { return ammo; }
    bool HasSilencer(GameObject&) override { return silenced; }
    bool IsReloading(GameObject&) override { return reloading; }
    void Shoot(GameObject& c, int id, bool) override { Note("shoot", c, id); }
    void WeaponShootAnim(GameObject& c) override { Note("shootanim", c); }
    void Reload(GameObject& c) override { Note("reload", c); }
    void Melee(GameObject& c) override { Note("melee", c); }
    void Kick(GameObject& c) override { Note("kick", c); }
    void ThrowGrenade(GameObject& c) override { Note("throw", c); }
    void GrabGrenade(GameObject& c) override { Note("grab", c); }
    // A fixed screen makes the percentages of an event easy to follow: 50 percent of 960 is 480
    // and 25 percent of 640 is 160.
    void HudReferenceSize(int& w, int& h) override { w = 960, h = 640; }
    void StartQTE(GameObject& o, char const* dummy, float x, float y, int) override
    {
        // An event tied to a named dummy is noted by that name and its coordinates are left out;
        // without one the position is noted, cut to whole units.
        Note(dummy ? "qte " + std::string(dummy) : "qte " + std::to_string(int(x)) + "," + std::to_string(int(y)), o);
    }
    void EndQTE(GameObject& o) override { Note("endqte", o); }

    void Note(std::string const& what, GameObject& o, int id = -1)
    {
        // A negative id means the call has none and is left out, so the entries read "shoot 501
        // owner" or "reload owner".
        calls.push_back(what + (id >= 0 ? " " + std::to_string(id) : "") + " " + o.m_name);
    }
    std::vector<std::string> calls;
    // The defaults let events through: ammunition is there and a reload is under way, since a
    // reload event is dropped otherwise.
    bool slave = false, human = false, ammo = true, silenced = false, reloading = true;
    float health = 100.0f;
};

struct RecordedSounds : SoundManager {
    // Takes the place of the game's sound manager for as long as it lives, so only one may exist
    // at a time and it must be made before anything loads or plays a sound. The list is held by
    // reference and has to outlive it.
    explicit RecordedSounds(std::vector<std::string>& calls) : calls(calls) { s_instance = this; }
    ~RecordedSounds() override { s_instance = nullptr; }
    int PlayEx(int id, vector3d const* at, bool loop, float, float, int, bool, void*, int, float, float last) override
    {
        // A sound without a position is noted without one, which is how the table tells flat
        // sounds from placed ones.
        std::string where = at ? " at " + std::to_string(int(at->X)) + "," + std::to_string(int(at->Y)) : "";
        calls.push_back("sound " + std::to_string(id) + (loop ? " loop" : "") + where +
                        (last > 0.0f ? " range " + std::to_string(int(last)) : ""));
        return 1;
    }
    void Stop(int id, int) override { calls.push_back("stop " + std::to_string(id)); }
    // Just one id can be playing; -1 matches none of the ids used here.
    bool IsPlaying(int id, bool) override { return id == playing; }
    void LoadSound(int id, bool) override { loaded.push_back(id); }
    std::vector<std::string>& calls;
    std::vector<int> loaded;
    int playing = -1;
};

D Event(int type, std::vector<int> values = {}, std::string text = "")
{
    D e;
    e.type = type;
    // Values past the sixth are dropped, and those not given keep the defaults of the event.
    for (std::size_t i = 0; i < values.size() && i < 6; ++i)
        e.values[i] = values[i];
    e.text[0] = std::move(text);
    return e;
}

} // namespace

// Each test gets its own game-data folder with a model, its event sheet and one animation, and a
// world to put objects in. The scene is declared before the world because the world is built on
// it, and so it is also destroyed after it.
struct AnimEvents : ::testing::Test {
    void SetUp() override
    {
        namespace gd = vntools::gamedata;
        // Times are in milliseconds: a shot at 100 with sound 501, or 502 when silenced, a reload
        // at 400 and a melee strike at 700. The tests below rely on these numbers.
        gd::AnimEventBlock fire{"fire",
                                {gd::ShotEvent(100, 501, 502, false), gd::PlainEvent(400, D::kReload),
                                 gd::PlainEvent(700, D::kMelee)}};
        // The names tie the files together: the sheet carries the model's name followed by "dope",
        // so renaming one without the other leaves the model without events.
        std::vector<gd::File> files = {
            {{"data/chars/gunner.bin", "gunner"}, "m"},
            {{"data/chars/gunnerdope.bin", "gunnerdope"}, gd::AnimEventsFile({fire})},
            {{"data/chars/gunner/animations/fire.bin", "fire_lsdb"}, "a"},
        };
        // The files have to be written before the file manager starts, and ids can be looked up
        // only after that.
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        scene.anims = {FileManager::s_mgr->_GetId("fire_lsdb")};
    }
    // The actions are held in a static pointer, and some tests set it to a local object. Clearing
    // it keeps the next test from calling into an object that is gone.
    void TearDown() override { AnimScript::SetActions(nullptr); }

    Character* Make(char const* name, bool human, int meshId = -1)
    {
        auto r = CharacterRecord(name, Character::CF_VULNERABLE, 100);
        // -1 leaves the character without a model, and so without a sheet. It goes into the record
        // before Load, which takes the record over.
        r->meshId = meshId;
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
        c->SetHasHeadBone(human);
        c->Load(std::move(r));
        manager.Add(c, false);
        return c;
    }
    GameObject* Plain(char const* name, int type, GameObject* owner)
    {
        auto* o = new GameObject(type, owner, &world);
        o->m_name = name;
        manager.Add(o, false);
        return o;
    }
    Weapon* Hold(Character* c)
    {
        gd::ObjectRecord r = gd::WeaponRecord("spas", Weapon::CLASS_SHOTGUN, 7);
        r.ints[60] = 1;
        r.ints[21] = 21;
        r.ints[56] = 10;
        r.ints[25] = r.ints[26] = 10;
        r.ints[57] = -1;
        r.ints[85] = 1;
        auto* w = new Weapon(GameObject::kTypeWeapon, c, &world, &context);
        w->Load(ReadWeaponRecord(r));
        manager.Add(w, false);
        c->AddWeapon(w);
        // The new weapon is the last in the list, so its index is the size minus one.
        c->SetCurrentWeaponIndex(static_cast<int>(c->GetWeapons().size()) - 1);
        // Raises the unlocked total to match, so that the weapon just added is counted too.
        c->SetUnlockedWeaponTotal(c->UnlockedWeaponCount());
        // Hits whatever it aims at within 5000 units.
        w->m_nearDistance = 5000;
        w->m_farDistance = 6000;
        w->m_accuracyNear = 100;
        return w;
    }
    // Fire sounds go to the game's sound manager on the character's emitters.
    int Played(int id) const
    {
        std::string const call = "sound " + std::to_string(id);
        return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](std::string const& c) {
            // After the id the entry must end or go on with a space, so that asking for 50 does
            // not count an entry for 501.
            return c.compare(0, call.size(), call) == 0 && (c.size() == call.size() || c[call.size()] == ' ');
        }));
    }

    std::vector<std::string> heard;
    gametest::GameDataFolder folder;
    CharacterContext context;
    SheetScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(AnimEvents, ASheetDrivesAGunnersShotReloadAndMeleeAtTheirFrames)
{
    AnimScript::SetActions(&CharacterAnimEvents::Instance());
    // Made before InitAnimScripts, because the sounds of the sheet are loaded there and the test
    // checks that list.
    RecordedSounds sounds(heard);
    // Not human on purpose: a human's shot event only starts the weapon's shoot animation, while
    // here the event itself has to fire the gun.
    Character* gunner = Make("gunner", false, FileManager::s_mgr->_GetId("gunner"));
    ASSERT_NE(gunner->Get3DObject(), nullptr);
    gunner->InitAnimScripts();
    ASSERT_NE(gunner->GetAnimScript(), nullptr) << "the sheet is found as <model>dope";
    EXPECT_EQ(sounds.loaded, (std::vector<int>{501, 502})) << "the shot's sounds load with the sheet";
    Weapon* gun = Hold(gunner);
    // One round is enough for the shot, and any count above 1 later on can only come from the
    // reload.
    gun->SetAmmo(1);
    CharacterInventory(*gunner).SetAmmo(gun->GetAmmoType(), 40);
    gunner->m_damage = 25;
    Character* target = Make("target", true);
    // Enough health to survive both the shot and the strike, so the damage of each can be seen.
    target->SetHealthPoints(1000.0f);
    target->SetFaction(1);
    target->SetPosition({0.0f, 0.0f, 300.0f});
    gunner->SetShootTarget(target);
    gunner->SetMeleeTarget(target);
    gunner->m_rotation.Y = 0.0f;  // facing the target along +z
    // Ready to strike at once; the cooldown turning positive is what marks the frame of the melee
    // event.
    gunner->SetMeleeCooldown(0);
    // The reload event only completes a reload that has been started, so without this the magazine
    // would stay empty.
    ASSERT_TRUE(gunner->StartAction_Reload());
    gunner->SwitchAnim(0, 0);

    // 30 frames a second: the shot falls in frame 4 (99..132 ms), the reload in frame 13, the
    // melee in frame 22.
    float health = target->GetHealthPoints();
    int shotAt = -1, reloadAt = -1, meleeAt = -1;
    // 25 frames of 33 ms make 825 ms, enough to pass the last event at 700.
    for (int frame = 1; frame <= 25; ++frame) {
        // The model moves first and reports whether its animation wrapped. The script then runs
        // the events between the old and the new time, so swapping the two would shift every event
        // by a frame.
        bool const wrapped = gunner->Get3DObject()->Update(33);
        gunner->AdvanceAnimScript(wrapped);
        if (shotAt < 0 && Played(501) > 0)
            shotAt = frame;
        if (reloadAt < 0 && gun->GetAmmo() > 1)
            reloadAt = frame;
        if (meleeAt < 0 && gunner->GetMeleeCooldown() > 0)
            meleeAt = frame;
        // Compares with the health at the end of the previous frame, so a loss in any other frame
        // would not pass for the shot.
        if (frame == shotAt) {
            EXPECT_LT(target->GetHealthPoints(), health) << "the shot hit its target";
        }
        health = target->GetHealthPoints();
    }
    EXPECT_EQ(shotAt, 4) << "33*3=99 < 100 <= 132";
    EXPECT_EQ(reloadAt, 13) << "396 < 400 <= 429";
    EXPECT_EQ(meleeAt, 22) << "693 < 700 <= 726";
    EXPECT_EQ(Played(501), 1) << "each event once in the pass";
    EXPECT_EQ(gun->GetAmmo(), gun->GetMaxAmmo()) << "the reload filled the magazine from the reserve";
    // At least the 25 points of the melee strike must be gone, with half a point allowed for
    // rounding.
    EXPECT_LT(target->GetHealthPoints(), 1000.0f - 25.0f + 0.5f);
}

TEST_F(AnimEvents, AHumansShotEventPlaysTheWeaponsShootAnimationOnlyWithAmmunition)
{
    AnimScript::SetActions(&CharacterAnimEvents::Instance());
    Character* soldier = Make("soldier", true);
    AnimRifle rifle;
    CharacterWorld::Arm(soldier, rifle);
    RecordedSounds sounds(heard);
    // -1 stands for no sheet: the events are handed straight to Execute, so no animation or timing
    // takes part.
    AnimScript script(-1, *soldier);
    D const shot = Event(D::kShot, {501, 502, 0});
    script.Execute(0, shot);
    EXPECT_EQ(rifle.shootAnims, 1);
    EXPECT_EQ(Played(501), 0) << "a human's shot comes from its controls";
    rifle.magazine = 0;
    script.Execute(0, shot);
    EXPECT_EQ(rifle.shootAnims, 1) << "no ammunition, no shoot animation";
    // Rounds are back, so the next refusal can only be due to the soldier's health.
    rifle.magazine = 5;
    soldier->SetHealthPoints(0.0f);
    script.Execute(0, shot);
    EXPECT_EQ(rifle.shootAnims, 1) << "a dead soldier does not fire";
    soldier->SetRolledChance(true);
    script.Execute(0, shot);
    EXPECT_EQ(rifle.shootAnims, 2) << "unless its last-stand chance came up";
}

TEST_F(AnimEvents, TheCharacterAnEventActsOnIsChosenByTheObjectsKind)
{
    RecordedActions actions;
    AnimScript::SetActions(&actions);
    Character* owner = Make("owner", true);
    GameObject* arms = Plain("arms", GameObject::kTypeFPArms, owner);
    GameObject* gun = Plain("gun", GameObject::kTypeWeapon, owner);
    // Two steps away from the character: the gun belongs to the arms and the arms to the owner. An
    // event on it must still reach the owner.
    GameObject* armsGun = Plain("armsgun", GameObject::kTypeWeapon, arms);
    GameObject* turret = Plain("turret", GameObject::kTypeTurret, owner);
    GameObject* prop = Plain("prop", GameObject::kTypeObject, nullptr);
    // Arms without an owner have no character to act on, so the event must be dropped without
    // following a null owner.
    GameObject* lostArms = Plain("lostarms", GameObject::kTypeFPArms, nullptr);
    // Away from the origin, so a sound placed at the object shows 40,0 and cannot be mistaken for
    // one placed at the owner.
    prop->SetPosition({40.0f, 0.0f, 0.0f});
    GameObject* flat = Plain("flat", GameObject::kTypeObject, nullptr);
    flat->m_flags |= GameObject::SOUND_2D;
    Character* remote = Make("remote", true);
    remote->m_flags |= GameObject::REMOTE_PLAYER;
    remote->SetPosition({40.0f, 0.0f, 0.0f});
    world.SetPlayer(owner);
    // Writes into the same list as the actions, so one comparison per row covers calls and sounds
    // and also catches extra ones.
    RecordedSounds sounds(actions.calls);

    struct Row {
        GameObject* object;
        D event;
        std::string setting;  // what the recorded answers say differently
        std::vector<std::string> calls;
    };
    // For a sound the values are the id, loop, start or stop, and last whether to leave one that
    // is already playing alone. For a quick-time event they are x and y in percent, a parameter,
    // and start or end. A network copy drops melee and step events but still plays plain sounds. A
    // dead owner stops a throw coming from the arms, but not one on the character itself.
    std::vector<Row> const rows = {
        {owner, Event(D::kReload), "", {"reload owner"}},
        {owner, Event(D::kReload), "not reloading", {}},
        {arms, Event(D::kMelee), "", {"melee owner"}},
        {arms, Event(D::kKick), "", {"kick owner"}},
        {arms, Event(D::kGrabGrenade), "", {"grab owner"}},
        {arms, Event(D::kThrowGrenade), "", {"throw owner"}},
        {arms, Event(D::kThrowGrenade), "dead", {}},
        {owner, Event(D::kThrowGrenade), "dead", {"throw owner"}},
        {gun, Event(D::kReload), "", {"reload owner"}},
        {armsGun, Event(D::kReload), "", {"reload owner"}},
        {gun, Event(D::kMelee), "", {}},
        {prop, Event(D::kMelee), "", {}},
        {lostArms, Event(D::kMelee), "", {}},
        {gun, Event(D::kShot, {501, 502, 0}), "", {"shoot 501 owner"}},
        {turret, Event(D::kShot, {501, 502, 0}), "silenced", {"shoot 502 owner"}},
        {turret, Event(D::kShot, {501, 502, 0}), "no ammo", {}},
        {owner, Event(D::kShot, {501, 502, 0}), "vehicle", {"shoot 501 owner"}},
        {owner, Event(D::kShot, {501, 502, 0}), "", {"shootanim owner"}},
        {arms, Event(D::kShot, {501, 502, 0}), "", {"shootanim owner"}},
        {arms, Event(D::kShot, {501, 502, 0}), "dead", {}},
        {prop, Event(D::kShot, {501, 502, 0}), "", {}},
        {prop, Event(D::kStepSound), "", {}},
        {remote, Event(D::kStepSound), "", {"sound 6789 at 40,-9 range 15"}},
        {remote, Event(D::kStepSound), "slave", {}},
        {prop, Event(D::kNamedPair), "", {}},
        {prop, Event(D::kSound, {7, 0, 1, 0, 0, 0}), "", {"sound 7 at 40,0"}},
        {prop, Event(D::kSound, {7, 1, 1, 0, 0, 0}), "", {"sound 7 loop at 40,0"}},
        {owner, Event(D::kSound, {7, 0, 1, 0, 0, 0}), "", {"sound 7 at 0,0"}},
        {flat, Event(D::kSound, {7, 0, 1, 0, 0, 0}), "", {"sound 7"}},
        {prop, Event(D::kSound, {7, 0, 0, 0, 0, 0}), "", {"stop 7"}},
        {prop, Event(D::kSound, {7, 0, 1, 0, 0, 1}), "playing", {}},
        {prop, Event(D::kSound, {7, 0, 1, 0, 0, 1}), "", {"sound 7 at 40,0"}},
        {prop, Event(D::kSound, {7, 0, 1, 0, 0, 0}), "slave", {"sound 7 at 40,0"}},
        {prop, Event(D::kSound, {7, 0, 1, 0, 0, 0}), "skipping", {}},
        {owner, Event(D::kMelee), "slave", {}},
        {prop, Event(D::kQte, {50, 25, 3, 1}), "", {"qte 480,160 prop"}},
        {prop, Event(D::kQte, {50, 25, 3, 1}, "Bip01_Hand"), "", {"qte Bip01_Hand prop"}},
        {prop, Event(D::kQte, {50, 25, 3, 0}, "Bip01_Hand"), "", {"endqte prop"}},
    };
    for (Row const& row : rows) {
        actions.calls.clear();
        // Each answer is set again from the row's setting, so nothing carries over. A setting that
        // matches none of these texts gives the defaults.
        actions.reloading = row.setting != "not reloading";
        actions.health = row.setting == "dead" ? 0.0f : 100.0f;
        actions.silenced = row.setting == "silenced";
        actions.ammo = row.setting != "no ammo";
        actions.human = row.setting != "vehicle";
        actions.slave = row.setting == "slave";
        // 7 is the sound id used in the table, so only the row marked playing finds its sound
        // already running.
        sounds.playing = row.setting == "playing" ? 7 : -1;
        world.SetSkippingCutscene(row.setting == "skipping");
        AnimScript script(-1, *row.object);
        script.Execute(0, row.event);
        EXPECT_EQ(actions.calls, row.calls) << row.object->m_name << " event " << row.event.type << " " << row.setting;
    }
}

// A remote player's legs walk under the main animation: their events run from a script of their
// own, made once, even while a main animation holds the model's own script.
TEST_F(AnimEvents, ARemotePlayersLegsRunTheirOwnEventsUnderTheMainAnimation)
{
    RecordedActions actions;
    AnimScript::SetActions(&actions);
    Character* remote = Make("remote", true, FileManager::s_mgr->_GetId("gunner"));
    remote->m_flags |= GameObject::REMOTE_PLAYER;
    remote->InitAnimScripts();
    // This is where the script for the legs is made; calling it again below must keep the same
    // one.
    remote->InitRemoteModel();
    AnimScript* legs = remote->GetBackgroundAnimScript();
    ASSERT_NE(legs, nullptr);
    EXPECT_NE(legs, remote->GetAnimScript());
    remote->InitRemoteModel();
    EXPECT_EQ(remote->GetBackgroundAnimScript(), legs) << "made once";

    // Every stance walks the sheet's one animation, a cycle per 255 units.
    for (int i = 0; i < static_cast<int>(remote->GetSlaveStances().size()); ++i)
        remote->SetSlaveStance(i, {0, 0, 0, 0, 255});
    // The sync state has to exist before one of its bytes can be set.
    remote->CreateSyncStateMP();
    remote->SetSyncStateByte(7, 0x08);  // moving
    // Keeps the model's own script busy, so the reload seen below can only have come from the
    // legs' script.
    remote->SwitchAnim(0, 0);       // the upper body plays its own animation
    // 115 of the 255 units of a cycle is 0.451 of it, which lies past the reload at 400 ms but
    // short of the melee at 700.
    remote->m_position = remote->GetLastSlavePos() + GameObject::vec3(0.0f, 0.0f, 115.0f);
    remote->UpdateSlaveLegAnim();   // 451 ms into the cycle: past the reload at 400
    // Searched for instead of comparing the whole list, because the walk also passes the shot at
    // 100 ms.
    EXPECT_NE(std::find(actions.calls.begin(), actions.calls.end(), "reload remote"), actions.calls.end());

    Character* bare = Make("bare", true);
    bare->InitRemoteModel();
    EXPECT_EQ(bare->GetBackgroundAnimScript(), nullptr) << "no model, no sheet";
}

TEST_F(AnimEvents, QuickTimeEventsStartAndEndOnTheWorld)
{
    AnimScript::SetActions(&CharacterAnimEvents::Instance());
    GameObject* door = Plain("door", GameObject::kTypeObject, nullptr);
    AnimScript script(-1, *door);
    script.Execute(0, Event(D::kQte, {50, 25, 3, 1}));
    // A reference into the shared instance, so it also shows later changes.
    auto const& qte = CharacterAnimEvents::Instance().m_qte;
    EXPECT_TRUE(world.IsQteActive());
    EXPECT_TRUE(qte.running);
    EXPECT_EQ(qte.object, "door");
    EXPECT_FLOAT_EQ(qte.x, 480.0f);
    EXPECT_FLOAT_EQ(qte.y, 160.0f);
    EXPECT_EQ(qte.param, 3);
    // The fourth value decides: 1 starts the event and 0 ends it. Ending it also leaves the shared
    // instance idle for other tests.
    script.Execute(0, Event(D::kQte, {0, 0, 0, 0}));
    EXPECT_FALSE(world.IsQteActive());
    EXPECT_FALSE(CharacterAnimEvents::Instance().m_qte.running);
}

// The fire sound a weapon's trigger shot plays is the one its animations' shot event names: the
// silenced one with a silencer, none without a sheet.
TEST_F(AnimEvents, AWeaponsFireSoundIsItsShotEventsSound)
{
    std::vector<std::string> soundCalls;
    RecordedSounds sounds(soundCalls);
    Character* owner = Make("owner", false);
    Weapon* bare = Hold(owner);
    EXPECT_EQ(bare->GetFireSound(), -1) << "no model, no sheet";

    gd::ObjectRecord r = gd::WeaponRecord("gun", Weapon::CLASS_SHOTGUN, 8);
    // The weapon borrows the gunner's model, so it finds the same sheet and with it the shot
    // sounds 501 and 502.
    r.head.meshId = FileManager::s_mgr->_GetId("gunner");
    auto* gun = new Weapon(GameObject::kTypeWeapon, owner, &world, &context);
    gun->Load(ReadWeaponRecord(r));
    manager.Add(gun, false);
    ASSERT_NE(gun->Get3DObject(), nullptr);
    // The fire sound is read from the sheet, so the scripts must be set up before it is asked for.
    gun->InitAnimScripts();
    ASSERT_NE(gun->GetAnimScript(), nullptr);
    struct Row {
        bool silencer;
        int sound;
    };
    for (Row const row : {Row{false, 501}, Row{true, 502}}) {
        gun->m_silencer = row.silencer;
        // Starts as true, so the check below passes only if GetFireSound really writes the flag.
        bool loop = true;
        EXPECT_EQ(gun->GetFireSound(&loop), row.sound) << "silencer " << row.silencer;
        EXPECT_FALSE(loop);
    }
}
