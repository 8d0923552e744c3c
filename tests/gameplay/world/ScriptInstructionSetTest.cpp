// The level designers' instruction set: every opcode of the set runs on a fully furnished object
// (and on a bare one) without harm, opcodes outside it are refused, and the instructions the
// object answers itself have their effects, one row per opcode.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/World.h"
#include "World/Zones/SpawnPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

struct Script : ::testing::Test {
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
    void SetUp() override
    {
        self = Add("self");
        target = Add("target");
        other = Add("other");
        player = Add("player");
        pooled = Add("pooled", 7);
        pooled->m_status |= G::POOLED | G::UNSPAWNED;
        world.m_player = player;
        self->m_target = target;
        target->m_target = other;
        G* list[2] = {target, other};
        self->CopyTargetList(list, 2);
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

TEST_F(Script, TheSetHoldsExactlyItsOpcodes)
{
    for (int opcode = -5; opcode <= 600; ++opcode) {
        bool const inSet = std::binary_search(kOpcodes.begin(), kOpcodes.end(), opcode);
        EXPECT_EQ(ScriptInstructionSet::Find(opcode) != nullptr, inSet) << opcode;
    }
    int count = 0;
    ScriptInstructionSet::Row const* rows = ScriptInstructionSet::Rows(count);
    for (int i = 1; i < count; ++i)
        EXPECT_LT(rows[i - 1].last, rows[i].first) << "rows are in order and do not overlap";
}

TEST_F(Script, EveryOpcodeRunsOnAFurnishedAndOnABareObject)
{
    G bare(0, nullptr, nullptr);
    for (int opcode : kOpcodes) {
        for (int arg : {0, 1, -1, 99, 0x7fffffff}) {
            EXPECT_EQ(self->ProcessScriptInstruction(opcode, arg), 0) << opcode;
            EXPECT_EQ(bare.ProcessScriptInstruction(opcode, arg), 0) << opcode;
        }
        SetUp();
    }
}

TEST_F(Script, OpcodesOutsideTheSetAreSkipped)
{
    for (int opcode : {-1, 0, 20, 102, 239, 505, 100000}) {
        std::uint32_t const flags = self->m_flags, status = self->m_status;
        EXPECT_EQ(self->ProcessScriptInstruction(opcode, 1), -1) << opcode;
        EXPECT_EQ(self->m_flags, flags);
        EXPECT_EQ(self->m_status, status);
    }
}

struct Effect {
    int opcode;
    int arg;
    std::function<bool(Script&)> holds;
};

TEST_F(Script, InstructionsTheObjectAnswersItself)
{
    std::vector<Effect> const effects = {
        {21, 0, [](Script& s) { return (s.target->m_flags & G::VISIBLE) != 0; }},
        {22, 0, [](Script& s) { return (s.target->m_flags & G::VISIBLE) == 0 && (s.target->m_status & G::DIRTY); }},
        {32, 4, [](Script& s) { return s.world.m_failTextId == 4; }},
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
        {210, 12, [](Script& s) { return s.world.m_cutsceneId == 12 && s.world.m_cutsceneObject == s.self; }},
        {212, 0, [](Script& s) { return s.world.m_cutsceneId == 0 && !s.world.m_cutsceneObject; }},
        {229, 0, [](Script& s) { return s.self->m_followObject == nullptr; }},
        {230, 0, [](Script& s) { return s.self->m_followObject == s.target; }},
        {231, 0, [](Script& s) { return s.target->m_followObject == s.other; }},
        {232, 40, [](Script& s) { return s.player->m_followObject == s.target && s.player->m_followYawRatio == 0.6f; }},
        {233, 1, [](Script& s) { return s.player->m_smoothFollow; }},
        {235, 0, [](Script& s) { return (s.self->m_flags & G::SNAP_TO_FLOOR) != 0; }},
        {262, 50, [](Script& s) { return s.world.m_speedFactorTarget == 0.5f; }},
        {263, 0, [](Script& s) { return s.world.m_speedFactorTarget == 1.0f; }},
        {274, 0, [](Script& s) { return s.target->m_followObject == s.self; }},
        {290, 2, [](Script& s) { return s.world.m_missionFailed && s.world.m_failTextId == 2; }},
        {291, 9, [](Script& s) { return s.world.m_hiddenFrames == 9; }},
        {314, 77, [](Script& s) { return s.self->m_scriptArg == 77; }},
        {315, 78, [](Script& s) { return s.self->m_scriptValue == 78; }},
        {311, 5, [](Script& s) { return s.world.m_requestedMusicState == 5 && s.world.m_musicStateLocked; }},
        {503, 0, [](Script& s) { return s.world.m_nukeEffectRate == 0.8f && s.world.m_nukeEffectLevel == 0.0f; }},
        {494, 0, [](Script& s) { return s.self->m_owner == nullptr; }},
        {496, 0, [](Script& s) { return s.self->m_instigator == s.target->m_instigator; }},
    };
    for (Effect const& e : effects) {
        SetUp();
        self->m_flags = G::VISIBLE;
        target->m_flags = G::VISIBLE;
        world.m_speedFactorTarget = 2.0f;
        target->m_instigator = other;
        ASSERT_EQ(self->ProcessScriptInstruction(e.opcode, e.arg), 0);
        EXPECT_TRUE(e.holds(*this)) << "opcode " << e.opcode << " arg " << e.arg;
        manager.Clear();
        world.SetCutscene(0, nullptr);
        world.m_missionFailed = false;
    }
}

TEST_F(Script, RestoreFlagsGoesThroughTheDispatcher)
{
    struct Recorder : G {
        using G::G;
        int ProcessScriptInstruction(int opcode, int arg) override
        {
            seen.push_back(opcode);
            return G::ProcessScriptInstruction(opcode, arg);
        }
        std::vector<int> seen;
    };
    Recorder r(0, nullptr, nullptr);
    r.m_initialFlags = G::VISIBLE;
    r.m_flags = G::ACTIVE;
    r.ProcessScriptInstruction(175, G::VISIBLE);
    r.ProcessScriptInstruction(175, G::ACTIVE);
    r.ProcessScriptInstruction(175, G::SHINE);
    EXPECT_EQ(r.seen, (std::vector<int>{175, 173, 175, 174, 175}));
    EXPECT_EQ(r.m_flags, static_cast<std::uint32_t>(G::VISIBLE));
}

TEST_F(Script, TheLockedMusicStateIsReleasedAndTheNukeEffectEnds)
{
    self->ProcessScriptInstruction(311, 3);
    self->ProcessScriptInstruction(312, 0);
    EXPECT_FALSE(world.m_musicStateLocked);
    EXPECT_EQ(world.m_requestedMusicState, 3);
    self->ProcessScriptInstruction(503, 0);
    world.m_nukeEffectLevel = 0.5f;
    self->ProcessScriptInstruction(504, 0);
    EXPECT_EQ(world.m_nukeEffectRate, 0.0f);
    EXPECT_EQ(world.m_nukeEffectLevel, 0.0f);
}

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
        point->m_flags = c.active ? G::ACTIVE : 0u;
        points.push_back(point);
    }
    EXPECT_EQ(self->ProcessScriptInstruction(277, 0), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(!points[i]->IsAlive(), cases[i].killed) << i;
        EXPECT_EQ(points[i]->IsOpen(), cases[i].open && !cases[i].killed) << i;
    }
}

} // namespace
