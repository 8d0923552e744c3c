// A weapon rack's buttons on the HUD, read back from Mesa: an active rack's weapons show as a
// row of icons about the screen's middle, each its weapon's icon; an inactive rack shows none;
// icons past the weapons take no touch; a restart from the checkpoint takes the row away.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "Weapons/WeaponRack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;

constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kBlack{0, 0, 0};
constexpr int kRedIcon = 3;
constexpr int kGreenIcon = 7;

// Racks of a world of their own, outside the fixture the Flash test stands on.
struct Racks : WeaponWorld {
    void TestBody() override {}
    WeaponRack* Rack(std::vector<std::int32_t> frames, std::vector<std::int32_t> ids)
    {
        gd::ObjectRecord r;
        r.head.type = GameObject::kTypeWeaponRack;
        r.head.name = "rack";
        r.ints[1] = -1;
        r.intArrays[2] = std::vector<std::int32_t>(frames.size(), 30);
        r.intArrays[3] = frames;
        r.intArrays[4] = ids;
        auto* rack = new WeaponRack(GameObject::kTypeWeaponRack, nullptr, &world);
        std::string const bytes = gd::ObjectRecordBytes(r);
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        rack->Load(Structs::ReadLevelObjectRecord(in));
        manager.Add(rack, false);
        return rack;
    }
};

class HudWeaponRackTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        // A button's clip (character 14): the red icon for frame 3, the green one for frame 7.
        std::vector<Bytes> buttons;
        for (int i = 0; i < 3; ++i) {
            PlaceObject2 p = place(14, i + 1);
            p.name = "weapon" + std::to_string(i);
            buttons.push_back(placeObject2(p));
        }
        buttons.push_back(showFrame());
        buttons.push_back(endTag());
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        for (int i = 0; i < 3; ++i)
            root.children.push_back(HiddenControl(1, ("Weapon" + std::to_string(i)).c_str(), ("weapon" + std::to_string(i)).c_str(), 100, 500));
        ASSERT_TRUE(Load(*hud, ScreenMovie(concat({hudtest::TwoIconClip(10, kRedIcon, kGreenIcon), defineSprite(4, 1, concat(buttons))}), 4),
                         root));
        hud->AttachCharacter(racks.Player());
    }
    void TearDown() override
    {
        hud.reset();
        HudMovieFixture::TearDown();
    }
    void Draw() { HudMovieFixture::Draw(*hud); }
    bool Shown(int slot)
    {
        HUDControl const* b = hud->GetWeaponRackButton(slot);
        return b && b->IsActive() && b->IsVisible();
    }

    Racks racks;
    std::unique_ptr<Hud> hud = std::make_unique<Hud>(hudtest::ReferenceScreen());
};

} // namespace

TEST_F(HudWeaponRackTest, AnActiveRacksWeaponsShowAsARowOfIconsAboutTheMiddle)
{
    // Two buttons on the 960-pixel screen: 80 pixels apart about 480, at 220 down.
    WeaponRack* rack = racks.Rack({kRedIcon, kGreenIcon}, {4, 9});
    rack->m_flags &= ~GameObject::ACTIVE;
    rack->DisplayButtons(*hud);
    Draw();
    EXPECT_FALSE(Shown(0)) << "an inactive rack offers nothing";
    Expect(440, 220, kBlack, "no first icon");

    rack->m_flags |= GameObject::ACTIVE;
    rack->DisplayButtons(*hud);
    Draw();
    EXPECT_TRUE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2)) << "the rack has two weapons";
    Expect(440, 220, kRed, "the first weapon's icon");
    Expect(520, 220, kGreen, "the second weapon's icon");
    Expect(480, 220, kBlack, "between the icons");
    Expect(600, 220, kBlack, "no third icon");
    EXPECT_EQ(hud->GetRackButton(1).weapon, kGreenIcon);
    EXPECT_EQ(hud->GetRackButton(1).x, 520);
    EXPECT_TRUE(hud->GetWeaponRackButton(0)->IsAutoTouchMapping()) << "a weapon's icon takes touches";

    // A swap changes what the first button offers: its icon follows.
    rack->m_buttonFrames[0] = kGreenIcon;
    rack->UpdateButtons(*hud);
    Draw();
    Expect(440, 220, kGreen, "the first button's new icon");

    // A restart from the checkpoint takes the row away and forgets it.
    static_cast<CheckPointHud&>(*hud).OnRestart();
    Draw();
    Expect(440, 220, kBlack, "gone");
    Expect(520, 220, kBlack, "gone");
    EXPECT_FALSE(Shown(0));
    EXPECT_EQ(hud->GetRackButton(0).weapon, -1);
}

TEST_F(HudWeaponRackTest, IconsPastTheWeaponsTakeNoTouchAndUnknownSlotsAreIgnored)
{
    struct Case {
        int weapon;
        bool touches;
    } const cases[] = {{0, true}, {25, true}, {26, false}, {40, false}};
    for (Case const& c : cases) {
        hud->ActivateWeaponRackButton(c.weapon, 2, 300);
        EXPECT_EQ(hud->GetWeaponRackButton(2)->IsAutoTouchMapping(), c.touches) << c.weapon;
    }
    hud->ActivateWeaponRackButton(5, 3, 300);
    hud->ActivateWeaponRackButton(5, -1, 300);
    EXPECT_EQ(hud->GetRackButton(3).weapon, -1);
    EXPECT_EQ(hud->GetWeaponRackButton(3), nullptr);
}
