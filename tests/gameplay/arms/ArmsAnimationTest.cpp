// The arms play what their owner does: the rig's state machine (written by the game-data writer)
// asks the owner's conditions through the rig, and each state's animation, named with the rig's
// prefix, is resolved into the rig's model and played.
#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/FileManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/data/GameDataFolder.h"
#include "gameplay/world/AnimatedModel.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace gd = vntools::gamedata;

using ArmsModel = gametest::AnimatedModel;

// The arms' states in the order of the machine.
enum { kIdle, kWalk, kRun, kSprint, kShoot, kReload, kSwitch, kStates };
char const* const kNames[kStates] = {"idle", "walk", "run", "sprint", "shoot", "reload", "switch"};
// The owner's condition that holds each state (idle: none).
constexpr int kConditions[kStates] = {-1, 99, 100, 101, 268, 275, 294};

// Data flows one way here: SetUp writes a machine file and one animation file per state,
// FileManager gives them ids, the rig loads with those ids and the "arms_" prefix, and Playing()
// turns the model's current animation back into a state name.
struct ArmsAnimation : ::testing::Test {
    void SetUp() override
    {
        // From idle the first condition in order wins; every other state returns to idle when
        // its condition ends.
        std::vector<gd::MachineState> states;
        for (int s = 0; s < kStates; ++s) {
            gd::ObjectStateFields fields;
            fields.anim = kNames[s];
            std::vector<std::vector<std::int32_t>> transitions;
            if (s == kIdle) {
                // The order is the priority. A player firing on the run meets both the shoot
                // condition (268) and the run condition (100); shoot is listed first, so it wins.
                // Putting kRun ahead of kShoot would make that situation play "run".
                for (int to : {kShoot, kReload, kSwitch, kSprint, kRun, kWalk})
                    transitions.push_back({kConditions[to], to});
            } else {
                // Only idle leads to the other states, so a change from walk to reload passes
                // through idle and needs more than one update. This is why the tests run several
                // frames after each change.
                transitions.push_back({gd::sm::Not, kConditions[s], kIdle});
            }
            states.push_back(gd::ObjectState(9, transitions, fields));
        }
        std::vector<gd::File> files = {{{"data/sm/arms.sm", "machine_arms"}, gd::StateMachineFile(states)}};
        // The names must be the rig's prefix, the state's name and "_lsdb", as Playing() builds
        // the same string to look up the id. The content is a mere "x", because the tests compare
        // which animation plays and not what is in it.
        for (char const* name : kNames)
            files.push_back({{std::string("data/anims/arms_") + name + "_lsdb.bin", std::string("arms_") + name + "_lsdb"}, "x"});
        ASSERT_TRUE(folder.WriteGameData(files));
        // Init comes after the files are written and before the rig's record is filled, since the
        // record below already asks s_mgr for the id of "machine_arms".
        ASSERT_TRUE(FileManager::Init());

        player = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
        player->SetHasHeadBone(true);
        player->Load(CharacterRecord("player", Character::CF_MAIN, 100));
        manager.Add(player, false);

        auto arms = std::make_unique<Structs::FPArms>();
        arms->type = GameObject::kTypeFPArms;
        arms->name = "fp_arms";
        arms->animPrefix = "arms_";
        arms->meshId = 7;
        arms->stateMachineIds = {FileManager::s_mgr->_GetId("machine_arms")};
        rig = new FPArms(GameObject::kTypeFPArms, player, &world, &context);
        rig->Load(std::move(arms));
        manager.Add(rig, false);
        player->SetFPArms(rig);
        // Done last, when the rig has its record, its machine and its owner. It ties the states'
        // animation names to the model, which Playing() then reads.
        rig->ResolveStateAnims();
    }

    // The animation the rig's model plays, by its state name ("" when none of them).
    std::string Playing() const
    {
        // The cast is unchecked, so it relies on the fixture's scene giving the rig a
        // gametest::AnimatedModel.
        auto const* model = static_cast<ArmsModel const*>(rig->Get3DObject());
        if (!model)
            return "no model";
        for (char const* name : kNames)
            if (model->FindAnim(FileManager::s_mgr->_GetId((std::string("arms_") + name + "_lsdb").c_str())) ==
                model->GetCurrentAnim())
                return name;
        return "";
    }
    void Frames(int n)
    {
        // Only the rig is updated, never the player, so the owner's situation stays exactly as the
        // test set it while the machine reacts.
        for (int i = 0; i < n; ++i)
            rig->Update(16);
    }
    // Clears each input that a situation sets, on the player as well as the stick in the context.
    // One left over would hold its condition and keep the machine out of idle.
    void Still()
    {
        player->SetMoveDir({});
        player->SetSprintMode(false);
        player->SetAction(Character::ACTION_NONE);
        context.moveStick = 0.0f;
    }

    gametest::GameDataFolder folder;
    // Members are built in the order they are declared: the scene must exist before the world that
    // takes it, and the world before the manager it creates.
    gametest::AnimatedScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    CharacterContext context;
    Character* player = nullptr;
    FPArms* rig = nullptr;
};

// The first field is only a label for failure messages; the next four are applied to the owner,
// and the last is the state name expected from Playing().
struct Situation {
    char const* owner;
    float stick;
    bool moving, sprint;
    int action;
    char const* playing;
};

TEST_F(ArmsAnimation, EachOwnerSituationPlaysItsArmsAnimation)
{
    Frames(2);
    ASSERT_EQ(Playing(), "idle");
    for (Situation s : {Situation{"standing", 0.0f, false, false, Character::ACTION_NONE, "idle"},
                        Situation{"walking", 0.3f, true, false, Character::ACTION_NONE, "walk"},
                        Situation{"running", 0.8f, true, false, Character::ACTION_NONE, "run"},
                        Situation{"sprinting", 0.8f, true, true, Character::ACTION_NONE, "sprint"},
                        Situation{"firing", 0.0f, false, false, Character::ACTION_SHOOT, "shoot"},
                        Situation{"firing on the run", 0.8f, true, false, Character::ACTION_SHOOT, "shoot"},
                        Situation{"reloading", 0.0f, false, false, Character::ACTION_RELOAD, "reload"},
                        Situation{"reloading walking", 0.3f, true, false, Character::ACTION_RELOAD, "reload"},
                        Situation{"switching", 0.0f, false, false, Character::ACTION_SWITCH_NEXT, "switch"},
                        Situation{"switching to a slot", 0.0f, false, false, Character::ACTION_SWITCH_TO, "switch"}}) {
        // Each situation starts from idle, so a pass can't come from the animation of the one
        // before, as with two "shoot" rows in a row.
        Still();
        Frames(3);
        ASSERT_EQ(Playing(), "idle") << "before " << s.owner;
        context.moveStick = s.stick;
        player->SetMoveDir(s.moving ? GameObject::vec3(1, 0, 0) : GameObject::vec3());
        player->SetSprintMode(s.sprint);
        player->SetAction(s.action);
        Frames(3);
        EXPECT_EQ(Playing(), s.playing) << s.owner;
        // Every state was written with type 9, so this shows the machine is in one of the written
        // states whatever the animation.
        EXPECT_EQ(rig->GetStateMachine()->GetCurrentStateType(), 9);
    }
    Still();
    Frames(3);
    EXPECT_EQ(Playing(), "idle") << "back at rest";
}

TEST_F(ArmsAnimation, ACutsceneTakesACrouchedPlayerOutOfCoverUnlessItKeepsHisState)
{
    struct Case {
        bool crouched, keepState;
        bool leavesCover;
    };
    GameObject cover(GameObject::kTypeCoverZone, nullptr, &world);
    player->SetCharacterFlag(Character::CF_MAY_CROUCH, true);
    // Crouched without keepState: the cover is dropped and the player stands. Crouched with
    // keepState: both remain. Standing: the cover remains even without keepState, so it is the
    // crouch that makes the cutscene act.
    for (Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        if (c.crouched)
            player->Crouch(true);
        else
            player->Stand();
        player->SetCoverObject(&cover);
        player->SetIsInCoverSpot(true);
        ASSERT_EQ(player->IsCrouched(), c.crouched);
        rig->StartCutscene(true, c.keepState, false);
        EXPECT_EQ(player->GetCoverObject(), c.leavesCover ? nullptr : &cover) << c.crouched << c.keepState;
        EXPECT_EQ(player->IsCrouched(), c.crouched && !c.leavesCover) << c.crouched << c.keepState;
        EXPECT_TRUE(player->IsInCoverSpot()) << "the spot mark stays as it was";
        rig->EndCutscene(false);
        // The cover object is local to this test while the player belongs to the fixture's world,
        // so the pointer is cleared before the object goes. It also resets the player for the next
        // case.
        player->SetCoverObject(nullptr);
        player->SetIsInCoverSpot(false);
    }
}

} // namespace
