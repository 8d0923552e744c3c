// The level designers' instruction set: every opcode of the set runs on a fully furnished object
// (and on a bare one) without harm, opcodes outside it are refused, and the instructions the
// object answers itself have their effects, one row per opcode.
#include "AnimatedModel.h"
#include "StagedCharacter.h"
#include "gameplay/ai/awareness/Fighter.h"

#include "Data/GameSettings.h"
#include "Level/MusicEmitters.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/World.h"
#include "World/States/ScriptedCharacter.h"
#include "World/WorldMatchRole.h"
#include "World/Zones/AreaEffectTarget.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Sound/SoundManager.h"
#include "World/Zones/SpawnPoint.h"
#include "World/Zones/TriggerZone.h"
#include "support/TempDir.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using G = GameObject;

// Every opcode of the set.
std::vector<int> const kOpcodes = {
    21,  22,  27,  28,  29,  30,  31,  32,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,
    66,  67,  68,  69,  70,  71,  72,  76,  88,  89,  91,  92,  93,  94,  95,  96,  97,  99,  100, 101, 103, 104,
    105, 106, 107, 108, 109, 110, 111, 112, 113, 121, 122, 123, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
    135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
    157, 158, 159, 160, 162, 163, 164, 172, 173, 174, 175, 176, 177, 180, 181, 197, 198, 199, 200, 201, 202, 203,
    204, 205, 206, 207, 208, 210, 212, 216, 217, 218, 219, 220, 221, 227, 229, 230, 231, 232, 233, 234, 235, 236,
    237, 238, 240, 241, 242, 243, 253, 255, 257, 260, 261, 262, 263, 268, 269, 270, 272, 273, 274, 275, 277, 279,
    280, 281, 282, 283, 284, 285, 286, 289, 290, 291, 292, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308,
    309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 328, 329, 330, 331, 332,
    333, 334, 335, 336, 337, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356,
    357, 358, 359, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 379, 383, 384, 395,
    428, 429, 430, 433, 434, 435, 436, 437, 438, 439, 440, 449, 455, 468, 469, 470, 471, 474, 475, 476, 477, 478,
    479, 480, 481, 482, 483, 485, 494, 495, 496, 497, 498, 499, 500, 501, 502, 503, 504};

// Supplies a small cast around one object: self runs the instructions, target is its target, other
// is the target's own target, and pooled waits to be spawned. Tests with tables call SetUp again
// for each row to get fresh objects.
struct Script : ::testing::Test {
    // Objects made here are given no mesh id, and the metatype defaults to -1, so pooled is the
    // one that instructions can find under a metatype.
    G* Add(char const* name, int metatype = -1)
    {
        auto* o = new G(0, nullptr, &world);
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        r->metatype = metatype;
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }
    // A fresh set-up with a character of that kind as the player or as the target.
    template <class C>
    C* Cast(bool asPlayer)
    {
        // Googletest has already run SetUp once, so the manager may still hold an earlier self at
        // this point. The name is set again because expected lines such as "grab self" quote it.
        SetUp();
        self->Rename("self");
        auto* character = new C(&world);
        manager.Add(character, false);
        // The character takes one role at a time. As the player it leaves self's ordinary target
        // in place, so a call that goes to the wrong one of the two is not logged.
        if (asPlayer)
            world.SetPlayer(character);
        else
            self->m_target = character;
        return character;
    }
    // Adds new objects and points the members at them, without clearing the manager. World
    // settings such as the cutscene or the mission state are not reset here; a test that changes
    // them has to put them back.
    void SetUp() override
    {
        self = Add("self");
        target = Add("target");
        other = Add("other");
        player = Add("player");
        pooled = Add("pooled", 7);
        // Marked as pooled and out of play, so the instructions that spawn metatype 7 have an
        // object to bring in.
        pooled->m_status |= G::POOLED | G::UNSPAWNED;
        world.SetPlayer(player);
        self->m_target = target;
        // Gives the instructions that work on the target's own target something to find, as when
        // 198 moves target to where other stands.
        target->m_target = other;
        // The list holds both objects, so an instruction for the list can be told from one that
        // reaches the target alone.
        G* list[2] = {target, other};
        self->CopyTargetList(list, 2);
        // Position, yaw and the target's place differ from one another, so a row that expects a
        // copied position or rotation cannot hold unless the copy was made.
        self->m_position = G::vec3(1, 2, 3);
        self->m_rotation = G::vec3(0, 0.5f, 0);
        target->m_position = G::vec3(100, 0, 0);
    }

    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    G* self = nullptr;
    G* target = nullptr;
    G* other = nullptr;
    G* player = nullptr;
    G* pooled = nullptr;
};

// Compares Find with the list over a range wider than the set on both sides. The binary search
// needs kOpcodes to stay in ascending order; a new opcode put in the wrong place would make this
// test fail for the wrong reason.
TEST_F(Script, TheSetHoldsExactlyItsOpcodes)
{
    for (int opcode = -5; opcode <= 600; ++opcode) {
        bool const inSet = std::binary_search(kOpcodes.begin(), kOpcodes.end(), opcode);
        EXPECT_EQ(ScriptInstructionSet::Find(opcode) != nullptr, inSet) << opcode;
    }
    int count = 0;
    ScriptInstructionSet::Row const* rows = ScriptInstructionSet::Rows(count);
    // A row covers the opcodes from first to last. Demanding that each row end strictly below the
    // start of the next rules out both disorder and a shared opcode.
    for (int i = 1; i < count; ++i)
        EXPECT_LT(rows[i - 1].last, rows[i].first) << "rows are in order and do not overlap";
}

// Checks that opcodes are accepted, which 0 reports, and not what they do. The bare object has no
// owner and no world, so handlers must cope without either.
TEST_F(Script, EveryOpcodeRunsOnAFurnishedAndOnABareObject)
{
    // This object is not rebuilt between opcodes, so it also carries along whatever earlier
    // instructions left on it.
    G bare(0, nullptr, nullptr);
    for (int opcode : kOpcodes) {
        // Besides ordinary values the arguments include zero, a negative number and the largest
        // int, since many instructions use the argument as an index, an id or an amount.
        for (int arg : {0, 1, -1, 99, 0x7fffffff}) {
            EXPECT_EQ(self->ProcessScriptInstruction(opcode, arg), 0) << opcode;
            EXPECT_EQ(bare.ProcessScriptInstruction(opcode, arg), 0) << opcode;
        }
        // New objects for the next opcode, because some instructions unspawn self or clear its
        // target. The five arguments of one opcode do run on the same objects.
        SetUp();
    }
}

// The values are chosen at the edges: 20 lies just below the first opcode, 505 just above the
// last, and 102 and 239 fall in gaps inside the set. A refusal returns -1 and leaves flags and
// status untouched.
TEST_F(Script, OpcodesOutsideTheSetAreSkipped)
{
    for (int opcode : {-1, 0, 20, 102, 239, 505, 100000}) {
        std::uint32_t const flags = self->m_flags, status = self->m_status;
        EXPECT_EQ(self->ProcessScriptInstruction(opcode, 1), -1) << opcode;
        EXPECT_EQ(self->m_flags, flags);
        EXPECT_EQ(self->m_status, status);
    }
}

// One row of the table below: the instruction to run and a predicate that looks at the fixture
// afterwards and says whether the effect is there.
struct Effect {
    int opcode;
    int arg;
    std::function<bool(Script&)> holds;
};

TEST_F(Script, InstructionsTheObjectAnswersItself)
{
    // Triggers are bits: 159 with argument 3 sets 1 << 3 = 8 on both objects of the list. For 160
    // the two masks are joined before the comparison, so it does not matter which object got the
    // bit. Percentages become fractions: 262 with 50 gives a speed factor of 0.5, and 232 with 40
    // gives a yaw ratio of 0.6, the remainder of 100.
    std::vector<Effect> const effects = {
        {21, 0, [](Script& s) { return (s.target->m_flags & G::VISIBLE) != 0; }},
        {22, 0, [](Script& s) { return (s.target->m_flags & G::VISIBLE) == 0 && (s.target->m_status & G::DIRTY); }},
        {32, 4, [](Script& s) { return s.world.GetFailTextIndex() == 4; }},
        {52, 0, [](Script& s) { return (s.self->m_flags & G::ACTIVE) && s.self->m_user == s.self; }},
        {53, 0, [](Script& s) { return (s.self->m_flags & G::ACTIVE) == 0; }},
        {54, 0, [](Script& s) { return (s.self->m_flags & G::VISIBLE) != 0; }},
        {56, 0, [](Script& s) { return (s.self->m_flags & G::OBSTRUCT) != 0; }},
        {62, 0, [](Script& s) { return (s.target->m_flags & G::ACTIVE) && s.target->m_user == s.self; }},
        {64, 0, [](Script& s) { return (s.target->m_flags & G::ACTIVE) && (s.other->m_flags & G::ACTIVE); }},
        {69, 25, [](Script& s) { return s.target->m_damage == 25; }},
        {88, 0, [](Script& s) { return s.target->IsUnspawned() && !s.self->m_target; }},
        {92, 0, [](Script& s) { return s.self->IsUnspawned(); }},
        {93, 0, [](Script& s) { return s.target->IsUnspawned(); }},
        {95, 0, [](Script& s) { return s.self->IsUnspawned() && (s.self->m_status & G::RESPAWN_PENDING); }},
        {96, 7, [](Script& s) { return !s.pooled->IsUnspawned() && s.pooled->m_position == s.self->m_position; }},
        {97, 7, [](Script& s) { return s.self->m_target == s.pooled && s.pooled->m_rotation == s.self->m_rotation; }},
        {99, 7, [](Script& s) { return s.pooled->m_owner == s.self && s.pooled->m_position == s.target->m_position; }},
        {100, 7, [](Script& s) { return s.pooled->m_followObject == s.target; }},
        {125, 0, [](Script& s) { return s.self->m_triggers == 1u; }},
        {131, 0, [](Script& s) { return s.self->m_triggers == 1u << 5; }},
        {142, 0, [](Script& s) { return s.target->m_triggers == 1u && s.target->m_user == s.self; }},
        {158, 0, [](Script& s) { return s.target->m_triggers == 1u << 15; }},
        {159, 3, [](Script& s) { return s.target->m_triggers == 8u && s.other->m_triggers == 8u; }},
        {160, 2, [](Script& s) { return (s.target->m_triggers | s.other->m_triggers) == 4u; }},
        {162, 0, [](Script& s) { return s.self->m_triggers == 0u; }},
        {163, 0, [](Script& s) { return s.self->m_target == nullptr; }},
        {164, 0, [](Script& s) { return s.self->m_targetCount == 0; }},
        {173, 0x41, [](Script& s) { return (s.self->m_flags & 0x41u) == 0x41u; }},
        {174, 0x2, [](Script& s) { return (s.self->m_flags & 0x2u) == 0; }},
        {176, 0x40, [](Script& s) { return (s.target->m_flags & 0x40u) != 0; }},
        {177, 0x2, [](Script& s) { return (s.target->m_flags & 0x2u) == 0; }},
        {197, 0, [](Script& s) { return s.self->m_warpDuration == 500 && s.self->m_warpElapsed == 0 && s.self->m_warpRotates; }},
        {197, -1, [](Script& s) { return s.self->m_position == s.target->m_position && s.self->m_warpElapsed < 0; }},
        {198, 0, [](Script& s) { return s.target->m_position == s.other->m_position; }},
        {202, 50, [](Script& s) { return s.target->m_warpDuration == 50 && s.target->m_warpToPosition == s.self->m_position; }},
        {203, 0, [](Script& s) { return s.target->m_position == s.self->m_position && s.target->m_rotation.Y == 0; }},
        {206, 0, [](Script& s) { return s.target->m_position.Y == 0 && s.target->m_position.X != 100; }},
        {207, 0, [](Script& s) { return s.self->m_position == G::vec3(0, 0, 0); }},
        {208, 0, [](Script& s) { return s.self->m_rotation == s.target->m_rotation; }},
        {210, 12, [](Script& s) { return s.world.GetCutsceneId() == 12 && s.world.GetCutsceneObject() == s.self; }},
        {212, 0, [](Script& s) { return s.world.GetCutsceneId() == 0 && !s.world.GetCutsceneObject(); }},
        {227, 1, [](Script& s) { return s.world.IsAirStrikeSelectorShown(); }},
        {227, 0, [](Script& s) { return s.world.IsAirStrikeSelectorShown(); }},
        {229, 0, [](Script& s) { return s.self->m_followObject == nullptr; }},
        {230, 0, [](Script& s) { return s.self->m_followObject == s.target; }},
        {231, 0, [](Script& s) { return s.target->m_followObject == s.other; }},
        {232, 40, [](Script& s) { return s.player->m_followObject == s.target && s.player->m_followYawRatio == 0.6f; }},
        {233, 1, [](Script& s) { return s.player->m_smoothFollow; }},
        {235, 0, [](Script& s) { return (s.self->m_flags & G::SNAP_TO_FLOOR) != 0; }},
        {262, 50, [](Script& s) { return s.world.GetSpeedFactorTarget() == 0.5f; }},
        {263, 0, [](Script& s) { return s.world.GetSpeedFactorTarget() == 1.0f; }},
        {274, 0, [](Script& s) { return s.target->m_followObject == s.self; }},
        {290, 2, [](Script& s) { return s.world.IsMissionFailed() && s.world.GetFailTextIndex() == 2; }},
        {291, 9, [](Script& s) { return s.world.GetHiddenFrames() == 9; }},
        {314, 77, [](Script& s) { return s.self->m_scriptArg == 77; }},
        {315, 78, [](Script& s) { return s.self->m_scriptValue == 78; }},
        {311, 5, [](Script& s) { return s.world.GetMusicState().requestedState == 5 && s.world.GetMusicState().stateLocked; }},
        {503, 0, [](Script& s) { return s.world.GetNukeEffectRate() == 0.8f && s.world.GetNukeEffectLevel() == 0.0f; }},
        {494, 0, [](Script& s) { return s.self->m_owner == nullptr; }},
        {496, 0, [](Script& s) { return s.self->m_instigator == s.target->m_instigator; }},
    };
    for (Effect const& e : effects) {
        SetUp();
        // Both objects start with VISIBLE and nothing else, so a row that expects ACTIVE or
        // OBSTRUCT sees a bit that its own instruction has set.
        self->m_flags = G::VISIBLE;
        target->m_flags = G::VISIBLE;
        // Neither 0.5 nor 1, the two values that rows 262 and 263 expect, so each of them has to
        // write the factor itself.
        world.SetSpeedFactorTarget(2.0f);
        // Gives the target an instigator, so that row 496 compares self's instigator with a real
        // object and not with null.
        target->m_instigator = other;
        ASSERT_EQ(self->ProcessScriptInstruction(e.opcode, e.arg), 0);
        EXPECT_TRUE(e.holds(*this)) << "opcode " << e.opcode << " arg " << e.arg;
        // The world outlives the rows, so its state is put back by hand. Without this the second
        // row for 227 would find the selector still shown by the first and hold whatever its
        // instruction did.
        manager.Clear();
        world.SetCutscene(0, nullptr);
        world.SetMissionFailed(false);
        world.SetAirStrikeSelectorShown(false);
    }
}

// Instruction 175 restores the flags named by its argument to their initial state by issuing 173
// to set them or 174 to clear them. These go through the virtual method, so a subclass that
// overrides it sees them too.
TEST_F(Script, RestoreFlagsGoesThroughTheDispatcher)
{
    struct Recorder : G {
        using G::G;
        int ProcessScriptInstruction(int opcode, int arg) override
        {
            // Noted before the call is passed on, so an instruction issued from inside another
            // appears after it in the list.
            seen.push_back(opcode);
            return G::ProcessScriptInstruction(opcode, arg);
        }
        std::vector<int> seen;
    };
    Recorder r(0, nullptr, nullptr);
    r.m_initialFlags = G::VISIBLE;
    r.m_flags = G::ACTIVE;
    // The three calls cover the three situations. VISIBLE was set initially and is missing, so 173
    // follows; ACTIVE was clear and is set, so 174 follows; SHINE is clear in both, so nothing
    // follows.
    r.ProcessScriptInstruction(175, G::VISIBLE);
    r.ProcessScriptInstruction(175, G::ACTIVE);
    r.ProcessScriptInstruction(175, G::SHINE);
    EXPECT_EQ(r.seen, (std::vector<int>{175, 173, 175, 174, 175}));
    EXPECT_EQ(r.m_flags, static_cast<std::uint32_t>(G::VISIBLE));
}

// Sounds asked of the sound manager, one line each.
struct SoundLog : SoundManager {
    int PlayEx(int id, vector3d const* at, bool loop, float, float pitch, int fadeInMs, bool top, void*, int, float,
               float) override
    {
        // Each property is written only when it applies, so an expected line that lacks "loop",
        // "top" or "placed" also states that the property was absent. The fade is written even
        // when it is 0.
        log.push_back("play " + std::to_string(id) + (loop ? " loop" : "") + (top ? " top" : "") + " fade " +
                      std::to_string(fadeInMs) + (at ? " placed" : "") + (pitch == 1.0f ? "" : " pitched"));
        return 1;
    }
    void Stop(int id, int fadeOutMs) override { log.push_back("stop " + std::to_string(id) + " fade " + std::to_string(fadeOutMs)); }
    // Answers from the set that the test fills, not from the sounds asked for, so a case decides
    // by itself whether the sound counts as already playing.
    bool IsPlaying(int id, bool) override { return playing.count(id) != 0; }
    void SetGroupCustomVolume(int mask, float volume) override
    {
        // std::to_string writes six decimals; the first four characters keep two of them, so 0.5
        // reads "0.50".
        log.push_back("groups " + std::to_string(mask) + " volume " + std::to_string(volume).substr(0, 4));
    }
    void BlockDialogCustomEvents(bool blocked) override { log.push_back(blocked ? "voices blocked" : "voices free"); }
    std::vector<std::string> log;
    std::set<int> playing;
};

// 105, 106 and 107 are the forms that start a sound unless it is already playing, so they appear
// twice. The plain and the looping forms otherwise differ in priority and in whether they fade in
// over 1000 ms.
TEST_F(Script, SoundInstructionsPlayAndStopAtTheObject)
{
    struct Case {
        int opcode;
        bool alreadyPlaying;
        char const* expected;  // empty: nothing asked
    };
    Case const cases[] = {
        {101, false, "play 40 fade 0 placed"},
        {103, false, "play 40 loop fade 0 placed"},
        {104, false, "play 40 loop fade 1000 placed"},
        {105, false, "play 40 fade 0 placed"},
        {105, true, ""},
        {106, false, "play 40 loop fade 0 placed"},
        {106, true, ""},
        {107, false, "play 40 loop fade 1000 placed"},
        {107, true, ""},
        {108, false, "play 40 top fade 0 placed"},
        {109, false, "play 40 loop top fade 1000 placed"},
        {110, false, "stop 40 fade 0"},
        {111, false, "stop 40 fade 1500"},
    };
    SoundLog sounds;
    // The log is a local object, so the earlier manager is remembered and put back at the end;
    // otherwise the global pointer would outlive what it points to. The checks in between use
    // EXPECT, which carries on after a failure, so the restoring line is reached.
    SoundManager* const previous = SoundManager::s_instance;
    SoundManager::s_instance = &sounds;
    for (Case const& c : cases) {
        sounds.log.clear();
        sounds.playing.clear();
        if (c.alreadyPlaying)
            sounds.playing.insert(40);
        self->ProcessScriptInstruction(c.opcode, 40);
        std::vector<std::string> const expected = *c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
        EXPECT_EQ(sounds.log, expected) << "opcode " << c.opcode;
    }
    // While a cutscene is skipped nothing starts.
    sounds.log.clear();
    // The same instruction played a sound in the first case, so the silence here is due to the
    // skipped cutscene.
    world.SetSkippingCutscene(true);
    self->ProcessScriptInstruction(101, 40);
    world.SetSkippingCutscene(false);
    EXPECT_TRUE(sounds.log.empty());
    SoundManager::s_instance = previous;
}

// A character of the level that records what reaches it.
struct Victim : G, AreaEffectTarget {
    // Loads its own record in the constructor, so a test merely has to add it to the manager. The
    // tests use faction 2 for enemies and 1 for the player's side.
    Victim(World* world, int faction, int characterFlags = 0) : G(kTypeCharacter, nullptr, world)
    {
        auto r = std::make_unique<Structs::Character>();
        r->type = kTypeCharacter;
        r->name = "victim";
        r->params[35] = faction;
        r->params[23] = characterFlags;
        Load(std::move(r));
    }
    int GetHealth() const override { return health; }
    // Takes the damage off and reports whether the character is now dead. With 100 health, 30
    // returns false and 150 returns true; that answer is what lets instruction 66 drop its target
    // after a kill.
    bool DamageFromArea(GameObject* source, int damage, int type) override
    {
        from = source;
        lastDamage = damage;
        lastType = type;
        health -= damage;
        return health <= 0;
    }
    vec3 GetHeadPosition() const override { return m_position; }
    void StunFromArea(GameObject*, int ms) override { stunMs = ms; }
    void FlashFromArea(GameObject* source, int ms, bool) override
    {
        from = source;
        flashMs = ms;
    }
    int health = 100;
    // Starts at -1, so no damage at all can be told from damage of 0.
    int lastDamage = -1;
    int lastType = -1;
    int flashMs = 0;
    int stunMs = 0;
    GameObject* from = nullptr;
};

// The part played in a match, with one switch between host and client. Giving the world no role at
// all means there is no match.
struct MatchRole : WorldMatchRole {
    bool IsMatchHost() const override { return host; }
    bool HasPeers() const override { return true; }
    int GetGameMode() const override { return 0; }
    void IncHit(GameObject*, GameObject*, float) override {}
    bool host = true;
};

// The amount is the argument, or the object's own m_damage when the argument is 0. The type is 3
// unless the object's metatype brings its own, as 215 and 217 do for instruction 66; 67 keeps to 3
// even then. A client deals nothing for 215 but still deals for 217.
TEST_F(Script, DamageAndFlashInstructionsReachCharacters)
{
    enum Match { kNone, kHost, kClient };
    struct Case {
        int opcode;
        int arg;
        int selfDamage;
        int selfMetatype;
        Match match;
        int expectDamage;  // -1: none dealt
        int expectType;
        // Tells 66 from 67: both can kill with 150, but only the first lets go of its target
        // afterwards.
        bool targetCleared;
    };
    Case const cases[] = {
        {66, 30, 0, -1, kNone, 30, 3, false},
        {66, 0, 12, -1, kNone, 12, 3, false},
        {66, 150, 0, -1, kNone, 150, 3, true},  // the kill clears the target
        {66, 30, 0, 215, kHost, 30, 4, false},  // the host deals the metatype's type
        {66, 30, 0, 215, kClient, -1, -1, false},
        {66, 30, 0, 217, kClient, 30, 8, false},
        {67, 0, 9, 215, kHost, 9, 3, false},
        {67, 150, 0, -1, kNone, 150, 3, false},  // a kill here keeps the target
    };
    for (Case const& c : cases) {
        SetUp();
        auto* victim = new Victim(&world, 2);
        manager.Add(victim, false);
        MatchRole role;
        role.host = c.match == kHost;
        // The role is a local of this iteration and the world is given its address, so it must be
        // taken away again before the iteration ends.
        world.SetMatchRole(c.match == kNone ? nullptr : &role);
        self->m_target = victim;
        self->m_damage = c.selfDamage;
        self->m_metatype = c.selfMetatype;
        self->ProcessScriptInstruction(c.opcode, c.arg);
        EXPECT_EQ(victim->lastDamage, c.expectDamage) << "opcode " << c.opcode << " arg " << c.arg;
        EXPECT_EQ(victim->lastType, c.expectType) << "opcode " << c.opcode << " arg " << c.arg;
        EXPECT_EQ(self->m_target == nullptr, c.targetCleared) << "opcode " << c.opcode << " arg " << c.arg;
        world.SetMatchRole(nullptr);
        manager.Clear();
    }

    // An object that is not a character takes no damage and no flash, but a flashed target
    // keeps its rooms active.
    SetUp();
    // Flags are emptied so that ACTIVATE_ROOMS, checked below, can have come only from the flash
    // instruction.
    target->m_flags = 0;
    self->ProcessScriptInstruction(66, 30);
    EXPECT_EQ(self->m_target, target);
    self->ProcessScriptInstruction(72, 0);
    EXPECT_TRUE(target->m_flags & G::ACTIVATE_ROOMS);
    auto* victim = new Victim(&world, 2);
    manager.Add(victim, false);
    self->m_target = victim;
    self->ProcessScriptInstruction(72, 0);
    // An argument of 0 gives the flash its default length of 6500 ms.
    EXPECT_EQ(victim->flashMs, 6500);
    EXPECT_EQ(victim->from, self);
    EXPECT_TRUE(victim->m_flags & G::ACTIVATE_ROOMS);
    manager.Clear();
}

// The argument is the radius here, and for 70 and 71 zero stands for a default. Each radius is
// tried with a victim inside and one outside it.
TEST_F(Script, AreaInstructionsUseTheirRadiusOrTheDefault)
{
    struct Case {
        int opcode;
        int arg;
        float distance;
        bool host;
        bool reached;
    };
    Case const cases[] = {
        {68, 400, 100.0f, true, true},
        {68, 400, 800.0f, true, false},
        {68, 0, 100.0f, true, false},    // no radius: an ordinary object damages nothing
        {68, 400, 100.0f, false, false}, // a match's client leaves area damage to the host
        {70, 0, 2500.0f, true, true},    // 3000 by default
        {70, 0, 3500.0f, true, false},
        {70, 200, 500.0f, true, false},
        {71, 0, 800.0f, true, true},     // 1000 by default
        {71, 0, 1200.0f, true, false},
    };
    for (Case const& c : cases) {
        SetUp();
        auto* victim = new Victim(&world, 2, G::kCanBeFlashed | G::kCanBeStunned);
        // The character flags and FLASHABLE remove the other reasons for which a flash or stun
        // might be refused, leaving range and match role to decide.
        victim->m_flags |= G::FLASHABLE;
        // The victim also stands 70 higher, so the true distance is a little more than the row
        // says: 100 becomes about 122 and 800 about 803. The rows keep well clear of their limits
        // for that reason.
        victim->m_position = self->m_position + G::vec3(c.distance, 70.0f, 0.0f);
        manager.Add(victim, false);
        MatchRole role;
        role.host = c.host;
        // A role is installed just for the client row. In the others the host column means that no
        // match is running.
        world.SetMatchRole(c.opcode == 68 && !c.host ? &role : nullptr);
        // The damage for 68 comes from the object, since the argument is taken up by the radius.
        self->m_damage = 50;
        self->ProcessScriptInstruction(c.opcode, c.arg);
        // A stun flashes characters other than the player.
        bool const reached = c.opcode == 68 ? victim->lastDamage > 0 : victim->flashMs > 0 || victim->stunMs > 0;
        EXPECT_EQ(reached, c.reached) << "opcode " << c.opcode << " arg " << c.arg << " at " << c.distance;
        world.SetMatchRole(nullptr);
        manager.Clear();
    }
}

// 91 kills and 94 unspawns, and both pick the same characters. The loop therefore shares its
// checks on the two that must be spared: an enemy already out of play and a character of the
// player's faction.
TEST_F(Script, EnemyInstructionsTakeOnlyEnemyHumansInPlay)
{
    for (int opcode : {91, 94}) {
        SetUp();
        auto* enemy = new Victim(&world, 2);
        auto* gone = new Victim(&world, 2);
        auto* friendly = new Victim(&world, 1);
        for (Victim* v : {enemy, gone, friendly})
            manager.Add(v, false);
        // Taken out of play before the instruction runs; its damage must stay at the initial -1.
        gone->Unspawn(false);
        self->ProcessScriptInstruction(opcode, 0);
        if (opcode == 91) {
            EXPECT_EQ(enemy->lastDamage, 100) << "all its health";
            EXPECT_EQ(enemy->from, self);
        } else {
            EXPECT_TRUE(enemy->IsUnspawned());
        }
        EXPECT_EQ(gone->lastDamage, -1);
        EXPECT_EQ(friendly->lastDamage, -1);
        EXPECT_FALSE(friendly->IsUnspawned());
        manager.Clear();
    }
}

// The spot is drawn at random around the target's initial position, in a square from -250 up to
// but not including 250 on x and z. The height is kept. Because it is random, 200 draws are made
// so that an overstepped bound is likely to show.
TEST_F(Script, ScatterNearEnemyStaysWithinRangeOfTheTargetsStart)
{
    // The base lies far from where the target stands, so scattering around the current position
    // would fail at once.
    target->m_initialPosition = G::vec3(1000, 20, -500);
    for (int i = 0; i < 200; ++i) {
        self->ProcessScriptInstruction(205, 0);
        G::vec3 const d = target->m_position - target->m_initialPosition;
        ASSERT_GE(d.X, -250.0f);
        ASSERT_LT(d.X, 250.0f);
        ASSERT_GE(d.Z, -250.0f);
        ASSERT_LT(d.Z, 250.0f);
        ASSERT_EQ(d.Y, 0.0f);
    }
}

// When the object is a character with an enemy and an awareness record, the square is centred on
// the place where the record last saw that enemy. If either is missing, it falls back to the
// target's start as for an ordinary object.
TEST_F(Script, ACharacterScattersItsTargetNearWhereItLastSawItsEnemy)
{
    using awarenesstest::Fighter;
    auto* runner = new Fighter(&world, {}, 1);
    auto* enemy = new Fighter(&world, {3000, 40, 4000}, 2);
    manager.Add(runner, false);
    manager.Add(enemy, false);
    AwarenessInfo seen(&world);
    seen.SetOwner(runner);
    // The record is a local of this test while the runner belongs to the fixture's world, so the
    // pointer is set back to null at the end.
    runner->record = &seen;
    // The enemy has to be entered while it still stands at its first position. Once it is moved
    // below, the record and the real position differ, and the first case can tell which of them
    // was used.
    seen.AddActiveEnemy(enemy, 100.0f);
    seen.AddVisibleCharacter(enemy, 2);
    enemy->m_position = G::vec3(-9000, 0, -9000);  // gone on since
    runner->sighted = enemy;
    runner->m_target = target;
    target->m_initialPosition = G::vec3(1000, 20, -500);
    struct Case {
        bool sighted, record;
        G::vec3 base;
    };
    Case const cases[] = {
        {true, true, {3000, 40, 4000}},
        {false, true, {1000, 20, -500}},  // no enemy: the target's start
        {true, false, {1000, 20, -500}},  // no awareness record
    };
    for (Case const& c : cases) {
        // The enemy and the record are switched on and off separately, so each is shown to be
        // necessary.
        runner->sighted = c.sighted ? enemy : nullptr;
        runner->record = c.record ? &seen : nullptr;
        for (int i = 0; i < 50; ++i) {
            runner->ProcessScriptInstruction(205, 0);
            G::vec3 const d = target->m_position - c.base;
            // The height must equal that of the base exactly, 40 for the seen position and 20 for
            // the start, which also shows which base was taken.
            ASSERT_TRUE(d.X >= -250.0f && d.X < 250.0f && d.Z >= -250.0f && d.Z < 250.0f && d.Y == 0.0f)
                << c.sighted << c.record << " at " << target->m_position.X << " " << target->m_position.Z;
        }
    }
    runner->record = nullptr;
}

// The health is set to the stored maximum, 80, and not raised by some amount from 10.
TEST_F(Script, RestoreAllyHealthGivesTheSavedMaximum)
{
    world.GetAllyState().hp = 10;
    world.GetAllyState().maxHp = 80;
    self->ProcessScriptInstruction(76, 0);
    EXPECT_EQ(world.GetAllyState().hp, 80);
}

// A character that writes down what the script asked of it.
struct Scripted : G, ScriptedCharacter, AreaEffectTarget {
    // No record is loaded, so the character has no name until the test renames it.
    explicit Scripted(World* world) : G(kTypeCharacter, nullptr, world) {}
    bool AddLocalObstructor(GameObject* o) override { return Note("obstructor+", o); }
    void RemoveLocalObstructor(GameObject* o) override { Note("obstructor-", o); }
    void ChangeCharacterFlags(std::uint32_t bits, bool on) override { Note(on ? "flags+" : "flags-", nullptr, static_cast<int>(bits)); }
    void StartMeleeVictimBlood(bool head) override { Note("blood", nullptr, head); }
    bool StartAction_GrabTurret(GameObject* t) override { return Note("grab", t); }
    // The two switches are folded into one number, snap as the tens and keep as the units.
    // "release self 10" therefore means snap without keep.
    bool StartAction_ReleaseTurret(GameObject* t, bool snap, bool keep) override { return Note("release", t, snap * 10 + keep); }
    void ReturnTurret() override { Note("return"); }
    void StopSprintFromScript() override { Note("stop sprint"); }
    void SprintModeFromScript() override { Note("sprint mode"); }
    void ReceiveWeaponFromScript(int id, bool announced) override { Note(announced ? "receive" : "receive quietly", nullptr, id); }
    void LockThirdWeaponFromScript() override { Note("lock third"); }
    void UnlockAndSwitchWeapon(int i) override { Note("unlock and switch", nullptr, i); }
    void LockWeapon(int i) override { Note("lock", nullptr, i); }
    void UnlockAllWeapons(bool on) override { Note("unlock all", nullptr, on); }
    void AddAmmoForCurrentWeapon(int n) override { Note("ammo", nullptr, n); }
    void AllowArmsKillCam() override { Note("kill cam"); }
    void ArmsRotationCheck(bool on) override { Note("rotation check", nullptr, on); }
    int GetScriptAttackRange() const override { return range; }
    int GetHeldWeaponDamage() const override { return weaponDamage; }
    int GetHealth() const override { return 100; }
    bool DamageFromArea(GameObject*, int, int) override { return false; }
    vec3 GetHeadPosition() const override { return m_position; }
    void StunFromArea(GameObject*, int) override {}
    void FlashFromArea(GameObject* source, int ms, bool) override { Note("flash", source, ms); }

    // Builds one line from the call's name, the object's name and the number. A number of 0 is
    // left out, so "blood" is a call with false and "blood 1" one with true. It returns true so
    // that the overrides which report success can pass its result on.
    bool Note(char const* what, GameObject* o = nullptr, int n = 0)
    {
        std::string line = what;
        if (o)
            line += std::string(" ") + (o->GetName() ? o->GetName() : "?");
        if (n)
            line += " " + std::to_string(n);
        calls.push_back(line);
        return true;
    }
    std::vector<std::string> calls;
    int range = 0;
    int weaponDamage = 0;
};

// Each row runs twice on the same character: once as it is, and once with its type changed. The
// expected list has one entry, so a second or repeated call fails as well.
TEST_F(Script, CharacterInstructionsReachTheTargetOrThePlayer)
{
    struct Case {
        int opcode;
        int arg;
        bool onPlayer;  // else on the target
        char const* expected;
    };
    Case const cases[] = {
        {30, 1, true, "blood 1"},
        {30, 0, true, "blood"},
        {58, 0, false, "obstructor+ self"},
        {59, 0, false, "obstructor- self"},
        {180, 0x30, false, "flags+ 48"},
        {181, 0x10, false, "flags- 16"},
        {216, 0, true, "grab self"},
        {217, 0, true, "release self 10"},
        {218, 0, true, "return"},
        {219, 0, true, "stop sprint"},
        {220, 0, true, "sprint mode"},
        {236, 7, true, "receive 7"},
        {237, 7, true, "receive quietly 7"},
        {238, 0, true, "lock third"},
        {240, 2, true, "unlock and switch 2"},
        {241, 2, true, "lock 2"},
        {242, 1, true, "unlock all 1"},
        {242, -1, true, "unlock all"},
        {243, 30, true, "ammo 30"},
        {255, 900, true, "flash self 900"},
        {280, 0, true, "kill cam"},
        {366, 1, true, "rotation check 1"},
        {366, 0, true, "rotation check"},
    };
    for (Case const& c : cases) {
        // Builds the whole set-up anew with the character in the role that the row names, as the
        // player or as self's target.
        auto* character = Cast<Scripted>(c.onPlayer);
        character->Rename("character");
        self->ProcessScriptInstruction(c.opcode, c.arg);
        EXPECT_EQ(character->calls, std::vector<std::string>{c.expected}) << "opcode " << c.opcode;

        // An object that is not a character in the same place is left alone.
        character->calls.clear();
        // The C++ object still implements the character interfaces; just the type field has
        // changed. Silence afterwards shows that the instruction goes by the type before it uses
        // them.
        character->m_type = G::kTypeObject;
        self->ProcessScriptInstruction(c.opcode, c.arg);
        EXPECT_TRUE(character->calls.empty()) << "opcode " << c.opcode;
        manager.Clear();
    }
}

// With the argument and m_damage both 0, instruction 67 falls back on the damage of the held
// weapon, 17. With no radius, 68 takes the character's attack range: 300 reaches the victim 100
// away, 50 does not.
TEST_F(Script, ACharacterWithoutAnAmountUsesItsWeaponAndItsReach)
{
    auto* actor = new Scripted(&world);
    actor->weaponDamage = 17;
    actor->range = 300;
    actor->m_damage = 0;
    manager.Add(actor, false);
    auto* victim = new Victim(&world, 2);
    victim->m_position = actor->m_position + G::vec3(100, 0, 0);
    manager.Add(victim, false);
    actor->m_target = victim;
    actor->ProcessScriptInstruction(67, 0);
    EXPECT_EQ(victim->lastDamage, 17) << "the weapon's damage";
    // Set back to -1 between the steps, so damage from the step before cannot pass for a new hit.
    victim->lastDamage = -1;
    actor->m_damage = 40;
    actor->ProcessScriptInstruction(68, 0);
    EXPECT_GT(victim->lastDamage, 0) << "within the character's reach";
    victim->lastDamage = -1;
    actor->range = 50;
    actor->ProcessScriptInstruction(68, 0);
    EXPECT_EQ(victim->lastDamage, -1) << "beyond it";
}

// Starting needs a track: without one the state stays at the -1 set here. With a track but no
// requested state, which is also -1, the music starts in state 1.
TEST_F(Script, AmbientMusicStartsInItsRequestedState)
{
    ASSERT_NE(world.GetMusic(), nullptr);
    world.GetMusicState().state = -1;
    self->ProcessScriptInstruction(112, 0);
    EXPECT_EQ(world.GetMusicState().state, -1) << "a level without music";
    world.GetMusicState().track = 5300;
    world.GetMusicState().requestedState = -1;
    self->ProcessScriptInstruction(112, 0);
    EXPECT_EQ(world.GetMusicState().state, 1) << "low action";
    self->ProcessScriptInstruction(113, 0);
}

// A new portal is open. Instruction 61 closes it and 60 opens it again, through the object's
// m_portal; while that is null neither has anything to act on.
TEST_F(Script, PortalInstructionsOpenAndCloseTheDoorwayTheObjectStandsIn)
{
    ScenePortal portal(nullptr, nullptr, nullptr);
    self->ProcessScriptInstruction(61, 0);
    EXPECT_TRUE(portal.IsOpen()) << "an object in no doorway changes none";
    self->m_portal = &portal;
    self->ProcessScriptInstruction(61, 0);
    EXPECT_FALSE(portal.IsOpen());
    self->ProcessScriptInstruction(60, 0);
    EXPECT_TRUE(portal.IsOpen());
    // The portal is a local and goes away before the fixture's objects do, so the object must let
    // go of it first.
    self->m_portal = nullptr;
}


// Releasing the lock does not withdraw the request: the state asked for, 3, stays after the lock
// is gone.
TEST_F(Script, TheLockedMusicStateIsReleasedAndTheNukeEffectEnds)
{
    self->ProcessScriptInstruction(311, 3);
    self->ProcessScriptInstruction(312, 0);
    EXPECT_FALSE(world.GetMusicState().stateLocked);
    EXPECT_EQ(world.GetMusicState().requestedState, 3);
    self->ProcessScriptInstruction(503, 0);
    // Moves the effect on to a level of 0.5 while keeping its rate. Since 503 starts at level 0,
    // the check after 504 would otherwise hold without the level being reset.
    world.SetNukeEffect(0.5f, world.GetNukeEffectRate());
    self->ProcessScriptInstruction(504, 0);
    EXPECT_EQ(world.GetNukeEffectRate(), 0.0f);
    EXPECT_EQ(world.GetNukeEffectLevel(), 0.0f);
}

// Instruction 270 detaches and may be repeated, as the second call finds nothing attached and
// still returns 0. 268 attaches to a named node, and these objects have no mesh that could supply
// one.
TEST_F(Script, AnAttachedObjectLetsGo)
{
    ASSERT_TRUE(self->AttachToObject(target, 0));
    EXPECT_EQ(self->ProcessScriptInstruction(270, 0), 0);
    EXPECT_FALSE(self->IsAttached());
    EXPECT_EQ(self->ProcessScriptInstruction(270, 0), 0);  // not attached: nothing
    // Without the named node on the target's model nothing is attached.
    self->m_attachNodeName = "hand";
    EXPECT_EQ(self->ProcessScriptInstruction(268, 0), 0);
    EXPECT_FALSE(self->IsAttached());
}

// The three points are in the level together and the instruction runs once, so it has to pick out
// the one that is both open and active.
TEST_F(Script, OnlyOpenActiveSpawnPointsAreKilled)
{
    struct Case {
        bool open, active, killed;
    };
    Case const cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    std::vector<SpawnPoint*> points;
    for (Case const& c : cases) {
        auto* point = new SpawnPoint(G::kTypeSpawnPoint, nullptr, &world);
        manager.Add(point, false);
        if (c.open)
            point->Open();
        // Set after Open and by assignment, so the point is active exactly when the case says so,
        // whatever Open did to the flags.
        point->m_flags = c.active ? G::ACTIVE : 0u;
        points.push_back(point);
    }
    EXPECT_EQ(self->ProcessScriptInstruction(277, 0), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(!points[i]->IsAlive(), cases[i].killed) << i;
        // A killed point is closed as well; the spared ones keep the state they were given.
        EXPECT_EQ(points[i]->IsOpen(), cases[i].open && !cases[i].killed) << i;
    }
}

// The argument is a percentage, so 25 becomes a volume of 0.25. The groups are a bit mask, and 196
// is 128 + 64 + 4, three groups changed by one call.
TEST_F(Script, SoundGroupsTakeTheirVolumeAndTheDialogueVoicesTheirSwitch)
{
    struct Case {
        int opcode;
        int arg;
        char const* expected;
    };
    Case const cases[] = {
        {476, 50, "groups 8 volume 0.50"},
        {477, 100, "groups 2 volume 1.00"},
        {478, 0, "groups 1 volume 0.00"},
        {479, 25, "groups 196 volume 0.25"},
        {481, 0, "voices blocked"},
        {480, 1, "voices free"},
    };
    SoundLog sounds;
    SoundManager* const previous = SoundManager::s_instance;
    SoundManager::s_instance = &sounds;
    for (Case const& c : cases) {
        sounds.log.clear();
        self->ProcessScriptInstruction(c.opcode, c.arg);
        EXPECT_EQ(sounds.log, std::vector<std::string>{c.expected}) << "opcode " << c.opcode;
    }
    SoundManager::s_instance = previous;
}

// The level's two music voices, one line per request.
struct MusicVoices : MusicEmitters {
    // A voice has two separate states. Play makes it both playing and filled, Stop ends the
    // playing but leaves it filled, and Clear empties it. The music code asks for both, so they
    // must not be merged into one.
    void Play(Voice v, int id, bool) override
    {
        playing[v] = true;
        empty[v] = false;
        log.push_back("play " + std::to_string(id));
    }
    bool IsPlaying(Voice v) override { return playing[v]; }
    bool IsEmpty(Voice v) const override { return empty[v]; }
    void Clear(Voice v) override { empty[v] = true; }
    void Stop(Voice v, float) override
    {
        playing[v] = false;
        log.push_back("stop");
    }
    void Pause(Voice, float) override {}
    void Resume(Voice, float) override {}
    void SetInteractiveMusicState(Voice, char const*) override {}
    bool playing[2] = {};
    bool empty[2] = {true, true};
    std::vector<std::string> log;
};

// A change of track stops the old one before it starts the new one, and the order in the log shows
// that. The requested state, 2, carries over to the new track.
TEST_F(Script, TheMusicChangesToTheTrackGivenAndStops)
{
    auto owned = std::make_unique<MusicVoices>();
    // The reference is taken before ownership moves to the world, so the log can still be read. It
    // stays valid as long as the world keeps these emitters.
    MusicVoices& voices = *owned;
    world.SetMusicEmitters(std::move(owned));
    world.GetMusicState().track = 5300;
    world.GetMusicState().requestedState = 2;
    self->ProcessScriptInstruction(112, 0);
    self->ProcessScriptInstruction(313, 6100);
    EXPECT_EQ(voices.log, (std::vector<std::string>{"play 5300", "stop", "play 6100"}));
    EXPECT_EQ(world.GetMusicState().track, 6100);
    EXPECT_EQ(world.GetMusicState().state, 2) << "the new track plays in the requested state";
    voices.log.clear();
    self->ProcessScriptInstruction(113, 0);
    // The second stop finds the voice no longer playing and must not be passed on, which is why
    // one "stop" is expected for two instructions.
    self->ProcessScriptInstruction(113, 0);
    EXPECT_EQ(voices.log, std::vector<std::string>{"stop"}) << "a silent track is not stopped again";
    // Without music a change starts the track given.
    self->ProcessScriptInstruction(313, 7000);
    EXPECT_EQ(voices.log.back(), "play 7000");
}

// Instruction 260 unlocks trophy 24 and 261 unlocks trophy 20.
TEST_F(Script, TrophiesAreUnlockedInTheSettings)
{
    // Declared before the settings, so the folder is still there for as long as the settings
    // exist.
    vntest::TempDir saves;
    // The instruction is handed no settings, so constructing this object has to be enough for it
    // to be found.
    GameSettings settings{saves.Path() + "/"};
    // The list needs at least 25 entries for index 24 to exist; with 30 there are also others to
    // check that they stay locked.
    settings.m_trophies.assign(30, {});
    self->ProcessScriptInstruction(260, 0);
    EXPECT_TRUE(settings.IsTrophyUnlocked(24));
    EXPECT_FALSE(settings.IsTrophyUnlocked(20));
    self->ProcessScriptInstruction(261, 0);
    EXPECT_TRUE(settings.IsTrophyUnlocked(20));
    // Goes through the whole list, so unlocking a neighbouring trophy by mistake would show.
    for (int t = 0; t < 30; ++t)
        EXPECT_EQ(settings.IsTrophyUnlocked(t), t == 20 || t == 24) << t;
}

// The enemy comes from m_user, the character that used the object, not from the object itself. The
// spawn points in the target list are always aimed when there is such an enemy; the object's
// single target is included when the argument is 1.
TEST_F(Script, SpawnPointsAreAimedAtTheEnemyOfTheCharacterThatUsedTheObject)
{
    using awarenesstest::Fighter;
    struct Case {
        bool userIsFighter;
        bool userHasEnemy;
        int arg;
        bool listAimed, targetAimed;
    };
    Case const cases[] = {
        {true, true, 0, true, false},
        {true, true, 1, true, true},
        {true, false, 1, false, false},   // no enemy: nothing to aim at
        {false, false, 1, false, false},  // the user is no character
    };
    for (Case const& c : cases) {
        SetUp();
        auto* listed = new SpawnPoint(G::kTypeSpawnPoint, nullptr, &world);
        auto* targeted = new SpawnPoint(G::kTypeSpawnPoint, nullptr, &world);
        auto* enemy = new Fighter(&world, {}, 2);
        auto* user = new Fighter(&world, {}, 1);
        for (G* o : std::initializer_list<G*>{listed, targeted, enemy, user})
            manager.Add(o, false);
        if (c.userHasEnemy)
            user->sighted = enemy;
        // The user is a Fighter in each case, and the type field alone decides whether it counts
        // as a character.
        user->m_type = c.userIsFighter ? G::kTypeCharacter : G::kTypeObject;
        G* list[2] = {listed, other};  // the other object is no spawn point
        self->CopyTargetList(list, 2);
        self->m_target = targeted;
        self->m_user = user;
        EXPECT_EQ(self->ProcessScriptInstruction(172, c.arg), 0);
        // Both sides of the comparison are booleans, so a point that should be left alone fails if
        // it was aimed at this enemy.
        EXPECT_EQ(listed->GetEnemy() == enemy, c.listAimed) << c.arg << c.userHasEnemy;
        EXPECT_EQ(targeted->GetEnemy() == enemy, c.targetAimed) << c.arg << c.userHasEnemy;
        manager.Clear();
    }
}

// Kind 0 takes everyone inside, 1 the player's enemies and 2 the player's allies. Enemy and ally
// are therefore told apart by comparing factions with the player that is set below.
TEST_F(Script, TheTargetZoneKillsTheCharactersInsideOfTheKindAsked)
{
    struct Case {
        int kind;
        bool enemyDies, allyDies;
    };
    Case const cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (Case const& c : cases) {
        SetUp();
        auto* player = new Victim(&world, 1);
        auto* enemy = new Victim(&world, 2);
        auto* ally = new Victim(&world, 1);
        auto* outside = new Victim(&world, 2);
        outside->m_position = G::vec3(5000, 0, 0);
        for (Victim* v : {player, enemy, ally, outside})
            manager.Add(v, false);
        // The player is moved out of the zone, so kinds 0 and 2 concern the ally and not the
        // player.
        player->m_position = G::vec3(5000, 0, 5000);
        world.SetPlayer(player);
        auto* zone = new TriggerZone(G::kTypeTriggerZone, nullptr, &world);
        auto r = std::make_unique<Structs::TriggerZone>();
        r->type = G::kTypeTriggerZone;
        r->name = "zone";
        r->scaleX = r->scaleY = r->scaleZ = 200;
        // The filter matches the name that each Victim gives itself in its record.
        r->filters = {"victim"};
        zone->Load(std::move(r));
        manager.Add(zone, false);
        zone->Initialize();
        zone->m_flags |= G::ACTIVE;
        // The zone learns who is inside during an update, and it has to be initialised and active
        // for that. The instruction below works on what this update found.
        zone->Update(16);
        self->m_target = zone;
        self->ProcessScriptInstruction(285, c.kind);
        EXPECT_EQ(enemy->lastDamage == 100, c.enemyDies) << "kind " << c.kind;
        EXPECT_EQ(ally->lastDamage == 100, c.allyDies) << "kind " << c.kind;
        EXPECT_EQ(outside->lastDamage, -1) << "kind " << c.kind;
        // The damage is credited to the zone, although self ran the instruction.
        EXPECT_EQ(enemy->from == zone, c.enemyDies) << "the zone is the cause";
        // A target that is no zone kills nobody.
        enemy->lastDamage = -1;
        self->m_target = other;
        self->ProcessScriptInstruction(285, 0);
        EXPECT_EQ(enemy->lastDamage, -1);
        // The world's pointer to the player is taken away before the manager is cleared, since the
        // player is one of the objects being cleared.
        world.SetPlayer(nullptr);
        manager.Clear();
    }
}

// The argument is a percentage of the current size, not of the original one. Halving and then
// taking 300 percent gives 0.5 * 3 = 1.5 times the first reach.
TEST_F(Script, AZoneResizesAboutItsCentre)
{
    auto* zone = new TriggerZone(G::kTypeTriggerZone, nullptr, &world);
    auto r = std::make_unique<Structs::TriggerZone>();
    r->type = G::kTypeTriggerZone;
    r->name = "zone";
    r->scaleX = r->scaleY = r->scaleZ = 200;
    zone->Load(std::move(r));
    manager.Add(zone, false);
    zone->Initialize();
    // How far along x the zone reaches from its centre.
    auto const reach = [zone] {
        int x = 0;
        // Steps outwards one unit at a time and gives the last whole x that is still inside. The
        // upper bound ends the loop if the zone should never report an outside point.
        while (x < 100000 && zone->TestInZone(G::vec3(static_cast<float>(x + 1), 0.0f, 0.0f)))
            ++x;
        return x;
    };
    int const before = reach();
    // The comparisons below allow an error of 1 or 2 units. A reach close to zero would satisfy
    // them without any resizing, so the test insists on a real extent first.
    ASSERT_GT(before, 10);
    EXPECT_EQ(zone->ProcessScriptInstruction(379, 50), 0);
    // Half the reach, give or take one unit, because the walk counts in whole steps.
    EXPECT_NEAR(reach(), before / 2, 1);
    EXPECT_EQ(zone->ProcessScriptInstruction(379, 300), 0);
    EXPECT_NEAR(reach(), before * 3 / 2, 2);
    // Any other object has no zone to resize.
    EXPECT_EQ(self->ProcessScriptInstruction(379, 50), 0);
}

// Some requests lead to more than one call: 433 first makes the character stand and then sets its
// stance, so the expected value is a list and its order counts.
TEST_F(Script, PlayerAndTargetRequestsReachTheLevelsCharacter)
{
    struct Case {
        int opcode;
        int arg;
        bool onPlayer;  // else on the target
        std::vector<std::string> expected;
    };
    std::vector<Case> const cases = {
        {253, 0, true, {"regen off"}},
        {253, 1, true, {"regen on"}},
        {279, 6, false, {"cut 6 100"}},
        {428, 3, true, {"swap weapon self 3"}},
        {429, 0, true, {"remove weapons"}},
        {430, 2, true, {"swap grenade self 2"}},
        {433, 0, true, {"stand", "stance 0"}},
    };
    for (Case const& c : cases) {
        auto* character = Cast<gametest::Staged>(c.onPlayer);
        self->ProcessScriptInstruction(c.opcode, c.arg);
        EXPECT_EQ(character->calls, c.expected) << "opcode " << c.opcode;
        character->calls.clear();
        // As a plain object the same instance must be left alone, even though it still has the
        // character's methods.
        character->m_type = G::kTypeObject;
        self->ProcessScriptInstruction(c.opcode, c.arg);
        EXPECT_TRUE(character->calls.empty()) << "opcode " << c.opcode << " on an object that is no character";
        manager.Clear();
    }
    // Without dismemberment the target keeps its limbs.
    SetUp();
    auto* character = new gametest::Staged(&world);
    manager.Add(character, false);
    // The same instruction with the same argument cut a limb in the table above, so this switch is
    // the one difference.
    character->dismemberment = false;
    self->m_target = character;
    self->ProcessScriptInstruction(279, 6);
    EXPECT_TRUE(character->calls.empty());
    manager.Clear();
}

// Like the other fixture, but its records name a mesh and its scene supplies animated models, so
// the objects have a model that can play animations and carry nodes.
struct ScriptOnModels : ::testing::Test {
    G* Add(char const* name)
    {
        auto* o = new G(G::kTypeObject, nullptr, &world);
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        r->meshId = 1;
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }
    gametest::AnimatedScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

// Finishing moves the animation to its last millisecond, 999, and marks the object dirty, so that
// the ordinary update still gets to see the end. Stopping leaves the model with no animation and
// time 0.
TEST_F(ScriptOnModels, AStateAnimationIsFinishedOrStopped)
{
    G* self = Add("self");
    LevelSceneObject* model = self->Get3DObject();
    ASSERT_NE(model, nullptr);
    struct Case {
        int opcode;
        // This is the object's own field and differs from the model's animation 10. Its value
        // decides whether there is a state animation to finish at all.
        int stateAnim;  // the object's state animation, -1 none
        int time;       // expected animation time afterwards
        int anim;       // expected model animation afterwards
        bool dirty;
    };
    Case const cases[] = {
        {272, 3, 999, 10, true},   // one millisecond before the end
        {272, -1, 300, 10, false}, // no state animation: left playing
        {273, 3, 0, -1, false},
    };
    for (Case const& c : cases) {
        // Each case starts again with animation 10 played for 300 ms, since the case before may
        // have moved or stopped it.
        model->SwitchAnim(10, 0);
        model->Update(300);
        self->m_currentAnim = c.stateAnim;
        // Cleared after the preparation, so that DIRTY seen afterwards was set by the instruction.
        self->m_status &= ~static_cast<std::uint32_t>(G::DIRTY);
        EXPECT_EQ(self->ProcessScriptInstruction(c.opcode, 0), 0);
        EXPECT_EQ(model->GetAnimTime(), c.time) << "opcode " << c.opcode;
        EXPECT_EQ(model->GetCurrentAnim(), c.anim) << "opcode " << c.opcode;
        EXPECT_EQ((self->m_status & G::DIRTY) != 0, c.dirty) << "opcode " << c.opcode;
    }
}

// Outside a match the distance plays no part: at 9000 the shake is still full. In a match it is
// full at 300, has half its strength at 2750 and is gone at 5001, where the player receives no
// call at all rather than one of strength 0.
TEST_F(ScriptOnModels, TheCameraShakesFullyInSinglePlayerAndFadesWithDistanceInAMatch)
{
    G* self = Add("quake");
    auto* player = new gametest::Staged(&world);
    manager.Add(player, false);
    world.SetPlayer(player);
    struct Case {
        bool match;
        float distance;
        char const* expected;  // empty: no shake
    };
    Case const cases[] = {
        {false, 9000.0f, "shake 4 1.00"},
        {true, 300.0f, "shake 4 1.00"},
        {true, 2750.0f, "shake 4 0.50"},
        {true, 5001.0f, ""},
    };
    for (Case const& c : cases) {
        player->calls.clear();
        world.SetMultiplayer(c.match);
        // The object is moved and the player stays where it is, so the z coordinate is the
        // distance the case names.
        self->m_position = G::vec3(0, 0, c.distance);
        self->ProcessScriptInstruction(471, 4);
        std::vector<std::string> const expected = *c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
        EXPECT_EQ(player->calls, expected) << c.distance << (c.match ? " in a match" : "");
    }
    world.SetMultiplayer(false);
}

// Two steps of targets are followed: self's target is the rider that gets attached, and the
// rider's target is the truck that has the node. The node name is read from the rider, not from
// self.
TEST_F(ScriptOnModels, ATargetIsAttachedToTheNamedNodeOfItsOwnTarget)
{
    G* self = Add("self");
    G* rider = Add("rider");
    G* truck = Add("truck");
    // The node must exist on the truck's model before the instruction runs, because it is looked
    // up by name at that moment.
    truck->Get3DObject()->SetNode("seat", LevelSceneObject::matrix4());
    self->m_target = rider;
    rider->m_target = truck;
    rider->m_attachNodeName = "seat";
    EXPECT_EQ(self->ProcessScriptInstruction(269, 0), 0);
    EXPECT_TRUE(rider->IsAttached());
    EXPECT_EQ(rider->m_attachObject, truck);
    EXPECT_EQ(rider->m_attachNode, truck->FindDummy("seat"));
    // A node the target's model lacks attaches nothing; without its own target nothing happens.
    rider->Detach();
    rider->m_attachNodeName = "roof";
    self->ProcessScriptInstruction(269, 0);
    EXPECT_FALSE(rider->IsAttached());
    rider->m_attachNodeName = "seat";
    rider->m_target = nullptr;
    self->ProcessScriptInstruction(269, 0);
    EXPECT_FALSE(rider->IsAttached());
}

// The scene layer as far as the world asks it for its scene manager.
class ManagedScene : public WorldScene {
public:
    CustomSceneManager* GetSceneManager() const override { return manager; }
    // Starts as null, so a test can run instructions before a scene manager exists and supply one
    // later.
    CustomSceneManager* manager = nullptr;
};

TEST(ScriptScene, ThermalVisionIsSwitchedOnAndOff)
{
    // The engine has to be initialised before the driver and the scene manager are made. Both are
    // declared ahead of the world, so they are released after it.
    lumora::init();
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver =
        new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
    boost::intrusive_ptr<CustomSceneManager> sceneManager = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
    ManagedScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    auto* goggles = new G(G::kTypeObject, nullptr, &world);
    manager.Add(goggles, false);
    goggles->ProcessScriptInstruction(501, 0);  // no scene manager yet: nothing
    scene.manager = sceneManager.get();
    EXPECT_FALSE(sceneManager->IsThermalVision());
    goggles->ProcessScriptInstruction(501, 0);
    EXPECT_TRUE(sceneManager->IsThermalVision());
    // Run a second time to tell switching on from toggling, which would end with thermal vision
    // off here.
    goggles->ProcessScriptInstruction(501, 0);
    EXPECT_TRUE(sceneManager->IsThermalVision()) << "on stays on";
    goggles->ProcessScriptInstruction(502, 0);
    EXPECT_FALSE(sceneManager->IsThermalVision());
    // From here on the scene reports no scene manager, so the world is taken down without reaching
    // it through the scene.
    scene.manager = nullptr;
}

} // namespace
