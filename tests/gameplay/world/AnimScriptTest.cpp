// Animation event scripts: events fire once per pass as the animation passes their time, across
// frames that jump over several and across the loop point; sheets are shared by resource and
// freed with their last script; damaged sheets are refused; the sheet of a model is found by
// its name.
#include "World/States/AnimScript.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "gameplay/data/GameDataFolder.h"
#include "vntools/AnimEventsFile.h"
#include "gameplay/world/SheetScene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

namespace gd = vntools::gamedata;
using G = GameObject;

// Event type 126 + n sets bit n of the object's m_triggers. The tests read the bits to see which
// events fired: 129, for example, shows up as 0b1000.
constexpr int kTriggerSelfBit0 = 126;

using gametest::SheetModel;
using gametest::SheetScene;

// Writes a small data folder, opens it through FileManager and offers a world to put objects in.
// The scene's anims list decides which animations a model has, so tests set it before they add
// objects or build scripts.
struct Sheets : ::testing::Test {
    void SetUp() override
    {
        // The capitals are deliberate: the animation's file is open.bin, so the block has to be
        // matched without regard to case. Each event sets a different bit, which identifies its
        // time: 50 is bit 3, 100 bit 0, 200 bit 1 and 900 bit 2.
        gd::AnimEventBlock open{"OPEN",
                                {gd::ScriptEvent(50, "", kTriggerSelfBit0 + 3, 0), gd::ScriptEvent(100, "", kTriggerSelfBit0, 0),
                                 gd::ScriptEvent(200, "", kTriggerSelfBit0 + 1, 0),
                                 gd::ScriptEvent(900, "", kTriggerSelfBit0 + 2, 0)}};
        gd::AnimEventBlock lamp{"shut", {gd::ScriptEvent(10, "lamp", kTriggerSelfBit0 + 4, 0)}};
        // Names no animation of the model and stands first in the sheet, so the reader has to step
        // over it and still find the blocks behind it.
        gd::AnimEventBlock unknown{"nothing_here", {gd::ScriptEvent(10, "", 52, 0)}};
        std::vector<gd::File> files = {
            {{"data/props/door.bin", "door"}, "m"},
            {{"data/props/doordope.bin", "doordope"}, gd::AnimEventsFile({unknown, open, lamp})},
            {{"data/chars/soldier/animations/open.bin", "open_lsdb"}, "a"},
            {{"data/chars/soldier/animations/shut.bin", "shut_lsdb"}, "a"},
            {{"data/chars/soldier/animations/idle.bin", "idle_lsdb"}, "a"},
            {{"data/chars/soldier/animations/run.bin", "run_lsdb"}, "a"},
            {{"data/chars/soldier_dope.bin", "chars_soldier_animations_dope"}, gd::AnimEventsFile({open})},
        };
        // The folder has to be written before FileManager::Init, and the ids below can be looked
        // up only after it.
        ASSERT_TRUE(folder.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        model = Id("door");
        sheet = Id("doordope");
        openAnim = Id("open_lsdb");
        shutAnim = Id("shut_lsdb");
    }
    static int Id(char const* name) { return FileManager::s_mgr->_GetId(name); }
    // A mesh of -1 makes an object without a model, enough for one that only serves as a target.
    G* Add(char const* name, int mesh)
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        r->meshId = mesh;
        auto* o = new G(0, nullptr, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }

    gametest::GameDataFolder folder;
    SheetScene scene;
    // Declared after the scene it is built on, so it is constructed later and destroyed earlier.
    // The manager reference below needs the world in turn.
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    int model = -1, sheet = -1, openAnim = -1, shutAnim = -1;
};

TEST_F(Sheets, EventsFireOncePerPassAcrossFramesAndTheLoopPoint)
{
    scene.anims = {openAnim, shutAnim};
    G* door = Add("door", model);
    AnimScript script(sheet, *door);
    ASSERT_NE(script.Set(), nullptr);
    ASSERT_TRUE(script.Set()->Valid());
    script.AdvanceTo(0, 150, false);
    EXPECT_EQ(door->m_triggers, 0b1001u) << "50 and 100 fire at the first advance";
    script.AdvanceTo(0, 250, false);
    // The bits add up until ClearTriggers: 200 adds bit 1 to the 0b1001 already there.
    EXPECT_EQ(door->m_triggers, 0b1011u);
    door->ClearTriggers();
    script.AdvanceTo(0, 250, false);
    EXPECT_EQ(door->m_triggers, 0u) << "nothing fires twice in a pass";
    // The flag says the animation looped. From 250 this fires 900 (bit 2), then 50 of the new pass
    // (bit 3), while 100 is not reached yet.
    script.AdvanceTo(0, 60, true);
    EXPECT_EQ(door->m_triggers, 0b1100u) << "the rest of the pass (900), then the new pass up to 60";
    door->ClearTriggers();
    script.AdvanceTo(0, -1, false);
    EXPECT_EQ(door->m_triggers, 0u) << "a rewind fires nothing";
    script.AdvanceTo(0, 100, false);
    // The event at 50 had already fired in the pass before, so seeing bit 3 again shows that the
    // rewind really started a new one.
    EXPECT_EQ(door->m_triggers, 0b1001u) << "rewound: the pass starts again";
}

TEST_F(Sheets, ScriptEventTargetsByNameAndRestoresTheTarget)
{
    scene.anims = {openAnim, shutAnim};
    G* door = Add("door", model);
    G* lamp = Add("lamp", -1);
    G* keep = Add("keep", -1);
    door->m_target = keep;
    AnimScript script(sheet, *door);
    script.AdvanceTo(1, 20, false);
    // The event names the lamp, yet its type acts on the script's own object, so bit 4 appears on
    // the door.
    EXPECT_EQ(door->m_triggers, 1u << 4);
    // The name in the event changes the target only while that event runs. What the door aimed at
    // before has to be back afterwards.
    EXPECT_EQ(door->m_target, keep);
    (void)lamp;
}

TEST_F(Sheets, ObjectsShareASheetUntilTheLastScriptGoes)
{
    scene.anims = {openAnim};
    // The count is shared by all scripts, so the test compares with the value it found instead of
    // assuming zero.
    int const before = AnimScript::SetCount();
    G* a = Add("a", model);
    G* b = Add("b", model);
    {
        AnimScript first(sheet, *a);
        {
            AnimScript second(sheet, *b);
            EXPECT_EQ(first.Set(), second.Set());
            EXPECT_EQ(AnimScript::SetCount(), before + 1);
        }
        // The second script is gone, but the first still uses the sheet, so it must not be freed
        // yet.
        EXPECT_EQ(AnimScript::SetCount(), before + 1);
    }
    EXPECT_EQ(AnimScript::SetCount(), before);
}

TEST_F(Sheets, DopeFileIsNamedAfterTheModelOrItsAnimationFolder)
{
    scene.anims = {openAnim};
    EXPECT_EQ(Add("one", model)->GetDopeFileId(), sheet) << "one animation: the model's name and dope";
    scene.anims = {openAnim, shutAnim, Id("idle_lsdb"), Id("run_lsdb")};
    G* soldier = Add("soldier", model);
    // With several animations the name comes from their folder: data/chars/soldier/animations
    // becomes chars_soldier_animations, followed by _dope.
    EXPECT_EQ(soldier->GetDopeFileId(), Id("chars_soldier_animations_dope"));
    // Initialize looks up the sheet and creates the script, so GetAnimScript is asked only after
    // it.
    soldier->Initialize();
    ASSERT_NE(soldier->GetAnimScript(), nullptr);
    scene.anims = {};
    // Without animations there is nothing to script, and -1 stands for no sheet.
    EXPECT_EQ(Add("none", model)->GetDopeFileId(), -1);
}

TEST_F(Sheets, DamagedSheetsAreRefusedWhole)
{
    // Two events of different kinds, one with a name and one with six numbers, so the cuts below
    // fall inside both layouts.
    std::string const bytes =
        gd::AnimEventsFile({{"open", {gd::ScriptEvent(5, "x", 52, 0), {7, 0, {}, {1, 2, 3, 4, 5, 6}}}}});
    SheetModel m(model, {openAnim});
    // Tries each shorter length from one byte up, so a cut in the middle of a count, a name or a
    // number has to be noticed.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        std::string cut = bytes.substr(0, n);
        BufferStream buffer(1, static_cast<int>(cut.size()), cut.data());
        DataStream stream(buffer, DataStream::kLittleEndian);
        AnimScript::AnimDopeSheetSet set(stream, &m, 1);
        EXPECT_FALSE(set.Valid()) << n;
    }
    struct Bad {
        char const* why;
        std::string bytes;
    };
    // The last case is eight zero bytes and then 2147483647 as a little-endian count with no data
    // behind it. Its length of 12 is given explicitly because the string would otherwise end at
    // the first zero.
    for (Bad const& bad : {Bad{"unknown type", gd::AnimEventsFile({{"open", {{5, 11, {}, {}}}}})},
                           Bad{"out of order", gd::AnimEventsFile({{"open", {gd::ScriptEvent(9, "", 52, 0),
                                                                             gd::ScriptEvent(3, "", 52, 0)}}})},
                           Bad{"huge count", std::string("\0\0\0\0\0\0\0\0\xff\xff\xff\x7f", 12)}}) {
        std::string copy = bad.bytes;
        BufferStream buffer(1, static_cast<int>(copy.size()), copy.data());
        DataStream stream(buffer, DataStream::kLittleEndian);
        AnimScript::AnimDopeSheetSet set(stream, &m, 1);
        EXPECT_FALSE(set.Valid()) << bad.why;
    }
    std::string whole = bytes;
    BufferStream buffer(1, static_cast<int>(whole.size()), whole.data());
    DataStream stream(buffer, DataStream::kLittleEndian);
    AnimScript::AnimDopeSheetSet set(stream, &m, 1);
    // The same bytes uncut are accepted, which shows that the refusals above come from the damage
    // and not from the sheet itself.
    EXPECT_TRUE(set.Valid());
    ASSERT_NE(set.GetRow(0), nullptr);
    EXPECT_EQ(set.GetRow(0)->events.size(), 2u);
}

} // namespace
