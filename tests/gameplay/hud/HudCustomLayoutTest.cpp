/*
 * Checks how a player's arrangement of HUD controls is written, refused, read back and applied,
 * and how element states and the list of layouts behave beside it. The first tests work on bytes
 * and records alone. The next push a small control tree into a Rig and take it through Save, Reset
 * and Load, comparing positions and sizes with those noted beforehand. The last joins the parts in
 * one Hud, which works out its file name from its folder, screen mode and layout index. Most input
 * bytes come from the vntools writers, so the game's readers are checked against a separate
 * writer.
 */
#include "HudTestSupport.h"

#include "Hud/Layout/CustomHudFile.h"
#include "Hud/Layout/HudCustomLayout.h"
#include "Hud/Layout/HudElementTable.h"
#include "Hud/Layout/HudLayoutList.h"

#include "support/TempDir.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace hudtest;
using vntools::gamedata::CustomHudControl;
using vntools::gamedata::HudLayoutControl;
using V = HUDControl::Vec;

namespace {

// Stamped into each arrangement file and asked for again on reading. A file carrying another
// number, such as kLayout + 1, is refused.
constexpr int kLayout = 2001;

// Pause, crouch and (optionally) fire, plus a control outside the file's list.
HudLayoutControl Layout(bool withFire)
{
    HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    root.children.push_back(Control(1, "PauseButton", 900, 20, 60, 60));
    root.children.push_back(Control(1, "crouch", 800, 500, 80, 80));
    // Fire decides how many listed controls the tree has: three with it, two without. The saved
    // file grows or shrinks by one record accordingly.
    if (withFire)
        root.children.push_back(Control(1, "Fire", 850, 400, 100, 100));
    root.children.push_back(Control(1, "Jump", 100, 100, 80, 80));
    return root;
}

// Packs values as little-endian 32-bit words, for inputs whose counts are deliberately wrong. 3
// becomes the bytes 03 00 00 00.
std::string Ints(std::initializer_list<std::int32_t> values)
{
    std::string s;
    // The cast to unsigned comes before the shift, so a negative value yields its two's complement
    // bytes: -1 gives four times 0xFF.
    for (std::int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> shift) & 0xFF));
    return s;
}

} // namespace

TEST(CustomHudFile, NameCarriesDualScreenAndTheLayoutIndex)
{
    struct Case {
        bool dual;
        int index;
        char const* name;
    } const cases[] = {
        {false, 0, "/save/CustomHud0.bin"},
        // Left-handed layout 1 of three is index 4.
        {false, 4, "/save/CustomHud4.bin"},
        {true, 4, "/save/CustomHudDualScreen4.bin"},
    };
    // The folder is passed with its trailing slash and simply precedes the name, so a caller has
    // to supply the slash.
    for (Case const& c : cases)
        EXPECT_EQ(CustomHudFile::FileName("/save/", c.dual, c.index), c.name);
}

TEST(CustomHudFile, TheGameReadsWhatTheToolWrites)
{
    std::string const bytes = vntools::gamedata::CustomHudFile(kLayout, {{1.5f, 2.5f, 1.25f}, {-3, 4, 0.5f}});
    // Equal bytes from both writers mean either one can produce the input of the tests below.
    EXPECT_EQ(bytes, CustomHudFile::Write(kLayout, {{1.5f, 2.5f, 1.25f}, {-3, 4, 0.5f}}));
    std::vector<CustomHudFile::Record> records;
    ASSERT_TRUE(CustomHudFile::Read(bytes, kLayout, 2, records));
    ASSERT_EQ(records.size(), 2u);
    // These values are exact in binary floating point, so plain equality is fair; the negative one
    // also shows that the sign survives.
    EXPECT_EQ(records[1].x, -3.0f);
    EXPECT_EQ(records[1].y, 4.0f);
    EXPECT_EQ(records[0].scale, 1.25f);
}

TEST(CustomHudFile, DamagedOrForeignFilesAreRefused)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::string const good = vntools::gamedata::CustomHudFile(kLayout, {{1, 2, 1}, {3, 4, 1}});
    struct Case {
        char const* name;
        // A std::string rather than a char pointer, because the bytes contain zeros and would
        // otherwise end at the first one.
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 6)},
        {"version 2", vntools::gamedata::CustomHudFile(kLayout, {{1, 2, 1}, {3, 4, 1}}, 2)},
        {"another layout", vntools::gamedata::CustomHudFile(kLayout + 1, {{1, 2, 1}, {3, 4, 1}})},
        // The last record lacks its scale: nothing may be read past the end.
        {"last record cut", good.substr(0, good.size() - 4)},
        {"one record fewer", vntools::gamedata::CustomHudFile(kLayout, {{1, 2, 1}})},
        {"not a number", vntools::gamedata::CustomHudFile(kLayout, {{1, 2, 1}, {nan, 4, 1}})},
        {"huge count in a short file", Ints({3, kLayout})},
    };
    for (Case const& c : cases) {
        // A marker record stands in the output before each call. A refused Read has to leave it
        // alone, so the size is still 1 and x still 7: neither cleared nor partly filled.
        std::vector<CustomHudFile::Record> records{{7, 7, 7}};
        EXPECT_FALSE(CustomHudFile::Read(c.bytes, kLayout, 2, records)) << c.name;
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].x, 7.0f) << c.name;
    }
}

TEST(HudCustomLayout, SavedPositionsAndScalesComeBack)
{
    vntest::TempDir dir;
    std::string const path = CustomHudFile::FileName(dir.Path() + "/", false, 1);
    Rig rig;
    ASSERT_NE(rig.Push(Layout(true)), nullptr);
    HUDControl* pause = rig.engine.FindControlByName("PauseButton");
    HUDControl* fire = rig.engine.FindControlByName("Fire");
    // Noted before the move, since Reset has to bring back exactly this place.
    V const pauseHome = pause->GetRelativePosition();
    pause->SetRelativePosition({500, 300});
    float grow = 1.5f;
    fire->AdjustScale(grow, true, true);
    ASSERT_TRUE(HudCustomLayout::Save(rig.engine, path, kLayout));
    // Three records: pause, crouch, fire; the unlisted control has none.
    EXPECT_EQ(vntest::ReadFile(path).size(), CustomHudFile::kHeaderSize + 3 * CustomHudFile::kRecordSize);

    // Resetting between Save and Load makes the later checks meaningful: the moved place and the
    // 1.5 scale can then only come from the file.
    HudCustomLayout::Reset(rig.engine);
    EXPECT_EQ(pause->GetRelativePosition(), pauseHome);
    EXPECT_FLOAT_EQ(fire->GetSize().X, fire->GetDefaultSize().X);

    ASSERT_TRUE(HudCustomLayout::Load(rig.engine, path, kLayout));
    EXPECT_EQ(pause->GetRelativePosition(), V(500, 300));
    // The scale is checked as a ratio to the default size, so the test does not depend on the
    // button's own measurements.
    EXPECT_FLOAT_EQ(fire->GetSize().X / fire->GetDefaultSize().X, 1.5f);
}

TEST(HudCustomLayout, ALayoutWithoutFireWritesOneRecordFewerAndOthersRefuseIt)
{
    vntest::TempDir dir;
    std::string const path = dir / "CustomHud0.bin";
    Rig noFire;
    ASSERT_NE(noFire.Push(Layout(false)), nullptr);
    ASSERT_TRUE(HudCustomLayout::Save(noFire.engine, path, kLayout));
    EXPECT_EQ(vntest::ReadFile(path).size(), CustomHudFile::kHeaderSize + 2 * CustomHudFile::kRecordSize);
    EXPECT_TRUE(HudCustomLayout::Load(noFire.engine, path, kLayout));

    // The layout with fire needs three records: it keeps its own positions.
    Rig withFire;
    ASSERT_NE(withFire.Push(Layout(true)), nullptr);
    HUDControl* pause = withFire.engine.FindControlByName("PauseButton");
    V const home = pause->GetRelativePosition();
    // The file holds two records and this tree asks for three. The refusal is total: pause has a
    // record in the file, yet it does not move.
    EXPECT_FALSE(HudCustomLayout::Load(withFire.engine, path, kLayout));
    EXPECT_EQ(pause->GetRelativePosition(), home);
    // A file of another layout resource is refused before any control moves.
    HUDControl* noFirePause = noFire.engine.FindControlByName("PauseButton");
    // Saved at (1, 1), then moved to (2, 2): if the refused load applied even the first record,
    // pause would jump back to (1, 1).
    noFirePause->SetRelativePosition({1, 1});
    ASSERT_TRUE(HudCustomLayout::Save(noFire.engine, path, kLayout));
    noFirePause->SetRelativePosition({2, 2});
    EXPECT_FALSE(HudCustomLayout::Load(noFire.engine, path, kLayout + 1));
    EXPECT_EQ(noFirePause->GetRelativePosition(), V(2, 2));
    EXPECT_FALSE(HudCustomLayout::Load(withFire.engine, dir / "missing.bin", kLayout));
}

TEST(HudCustomLayout, AScaleBeyondTwiceTheDefaultIsClamped)
{
    vntest::TempDir dir;
    // One factor lies above the range and one below it. 5.0 comes out as 2 and 0.1 as 0.5, so the
    // lower bound is checked as well, and the file is still accepted.
    std::string const path = dir.Write("CustomHud0.bin",
        vntools::gamedata::CustomHudFile(kLayout, {{900, 20, 5.0f}, {800, 500, 0.1f}}));
    Rig rig;
    ASSERT_NE(rig.Push(Layout(false)), nullptr);
    ASSERT_TRUE(HudCustomLayout::Load(rig.engine, path, kLayout));
    HUDControl* pause = rig.engine.FindControlByName("PauseButton");
    HUDControl* crouch = rig.engine.FindControlByName("crouch");
    EXPECT_FLOAT_EQ(pause->GetSize().X, 2.0f * pause->GetDefaultSize().X);
    EXPECT_FLOAT_EQ(crouch->GetSize().X, 0.5f * crouch->GetDefaultSize().X);
}

TEST(HudElementTable, StatesSurviveALayoutChangeAndUnknownStatesDoNothing)
{
    Rig rig;
    ASSERT_NE(rig.Push(Layout(true)), nullptr);
    HudElementTable table;
    table.Clear();
    table.Bind(rig.engine, 0);
    // Element ids are positions in the table: 6 stands for the control named Fire.
    HUDControl* fire = table.GetControl(6);
    ASSERT_EQ(fire, rig.engine.FindControlByName("Fire"));
    table.SetState(6, HudElementTable::kDeactivated);
    EXPECT_FALSE(fire->IsActive());
    EXPECT_FALSE(fire->IsVisible());
    // 3 is not a state the table takes, so the earlier deactivation has to remain.
    table.SetState(6, 3);
    EXPECT_EQ(table.GetState(6), HudElementTable::kDeactivated);
    // The pause element of this layout is present; an absent element only records its state.
    table.SetState(0, HudElementTable::kDeactivated);
    EXPECT_EQ(table.GetState(0), HudElementTable::kDeactivated);
    for (int id : {-1, 13})
        table.SetState(id, HudElementTable::kDeactivated);
    // An id outside the table reads as active, even after an attempt to deactivate it.
    EXPECT_EQ(table.GetState(13), HudElementTable::kActive);

    Rig next;
    ASSERT_NE(next.Push(Layout(true)), nullptr);
    // Bind points the table at the controls of the new tree while the recorded states stay.
    // Reapply then puts those states on the new controls, which start out knowing nothing of them.
    table.Bind(next.engine, 0);
    table.Reapply();
    HUDControl* nextFire = next.engine.FindControlByName("Fire");
    EXPECT_FALSE(nextFire->IsActive());
    table.Activate(6);
    EXPECT_TRUE(nextFire->IsActive());
    EXPECT_TRUE(nextFire->IsVisible());
}

TEST(HudElementTable, LayoutOneUsesTheStickContainer)
{
    Rig rig;
    HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    root.children.push_back(Control(1, "MoveThumbstickContainer", 0, 0, 200, 200));
    root.children.push_back(Control(1, "Thumbstick_move", 0, 0, 100, 100));
    ASSERT_NE(rig.Push(root), nullptr);
    HudElementTable table;
    // Both stick controls exist in this tree, so the layout index alone decides which one element
    // 0 means: the container for 1, the stick itself for 2.
    table.Bind(rig.engine, 1);
    EXPECT_EQ(table.GetControl(0), rig.engine.FindControlByName("MoveThumbstickContainer"));
    table.Bind(rig.engine, 2);
    EXPECT_EQ(table.GetControl(0), rig.engine.FindControlByName("Thumbstick_move"));
}

TEST(HudLayoutList, BothHandsAndTheWrap)
{
    HudLayoutList list;
    // The left half may be longer than the right one. The right half's count of three governs
    // both, so the fourth left entry, 23, takes no part.
    ASSERT_TRUE(list.Parse(vntools::gamedata::HudLayoutListFile({10, 11, 12}, {20, 21, 22, 23})));
    EXPECT_EQ(list.GetCount(), 3);
    // Left-handed layout 1 of three is table entry 4.
    EXPECT_EQ(list.IndexOf(1, true), 4);
    EXPECT_EQ(list.GetResource(4), 21);
    // Resource lookups wrap over both halves together, 2 x 3 = 6 entries: 6 comes back to 0, which
    // holds 10, and -1 becomes 5, which holds 22.
    EXPECT_EQ(list.GetResource(6), 10);
    EXPECT_EQ(list.GetResource(-1), 22);
    EXPECT_EQ(list.IndexOf(2, false), 2);
    // A scheme beyond the count wraps within its half.
    EXPECT_EQ(list.IndexOf(4, true), 4);
    // 4 modulo 3 is 1, giving 1 on the right and 3 + 1 = 4 on the left. A negative scheme wraps
    // upwards, so -1 becomes 2.
    EXPECT_EQ(list.IndexOf(4, false), 1);
    EXPECT_EQ(list.IndexOf(-1, false), 2);

    // The words are the right count, its resources, the left count and its resources. A left half
    // shorter than the right is refused, as is a count that the remaining bytes cannot fill.
    struct Case {
        char const* name;
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"no layouts", Ints({0, 0})},
        {"negative count", Ints({-1})},
        {"left half shorter", Ints({2, 10, 11, 1, 20})},
        {"cut", Ints({2, 10, 11, 2, 20})},
        {"count beyond the bytes", Ints({1000000, 1})},
    };
    for (Case const& c : cases) {
        HudLayoutList bad;
        EXPECT_FALSE(bad.Parse(c.bytes)) << c.name;
        // After a failed parse the lookup answers -1 instead of a resource.
        EXPECT_EQ(bad.GetResource(0), -1) << c.name;
    }
}

TEST(HudLayouts, TheHudKeepsElementStatesAndTheArrangementOfItsLayout)
{
    vntest::TempDir dir;
    Hud hud(Hud::Screen{});
    // The slash is needed here because the file name is appended directly to the folder.
    hud.m_saveFolder = dir.Path() + "/";
    ASSERT_TRUE(hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({kLayout}, {kLayout + 10})));
    Tracker tracker;
    auto engine = std::make_unique<HUDEngine>(hud, &tracker);
    std::string bytes = vntools::gamedata::HudLayoutFile(Layout(true));
    // The buffer is given a pointer into bytes, so the string has to be a local that lives through
    // the load.
    BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
    DataStream stream(buffer, DataStream::kLittleEndian);
    ASSERT_TRUE(engine->Push(engine->CreateAndLoadControl(stream, nullptr, kLayout, 0)));
    hud.SetEngine(std::move(engine));

    // Set before InitHUDControls, the state has to hold after it; the unknown state 3 in between
    // changes nothing.
    hud.SetHudElementState(6, HudElementTable::kDeactivated);
    hud.SetHudElementState(6, 3);
    hud.InitHUDControls();
    HUDControl* fire = hud.GetEngine()->FindControlByName("Fire");
    EXPECT_FALSE(fire->IsActive());
    EXPECT_FALSE(hud.IsElementActive(6));
    EXPECT_EQ(hud.GetHudElementState(6), HudElementTable::kDeactivated);
    hud.ActivateElement(6);
    EXPECT_TRUE(fire->IsActive());
    EXPECT_TRUE(hud.IsElementActive(6));

    EXPECT_EQ(hud.GetCustomHudsFile(), dir.Path() + "/CustomHud0.bin");
    hud.GetEngine()->FindControlByName("crouch")->SetRelativePosition({10, 20});
    ASSERT_TRUE(hud.SaveHUDPositions());
    // Reset moves the controls but leaves the file alone, which is why InitHUDControls can bring
    // (10, 20) back.
    hud.ResetHUDPositions();
    EXPECT_NE(hud.GetEngine()->FindControlByName("crouch")->GetRelativePosition(), V(10, 20));
    hud.InitHUDControls();
    EXPECT_EQ(hud.GetEngine()->FindControlByName("crouch")->GetRelativePosition(), V(10, 20));

    hud.m_dualScreen = true;
    EXPECT_EQ(hud.GetCustomHudsFile(), dir.Path() + "/CustomHudDualScreen0.bin");
    // The left-handed layout is not among the resources: refused, the index still names it.
    EXPECT_FALSE(hud.ChangeHUD(0, true));
    // With one layout for each hand, the left-handed layout 0 has index 1 + 0 = 1.
    EXPECT_EQ(hud.GetCurrentLayoutIndex(), 1);
    // With the HUD removed there is no current layout: the index is -1 and saving is refused.
    hud.RemoveHUD();
    EXPECT_EQ(hud.GetCurrentLayoutIndex(), -1);
    EXPECT_FALSE(hud.SaveHUDPositions());
}
