// The match's perk icon, read back from Mesa: the armory preset's first skill once the player
// holds its match loadout, the detonator while its placed explosive stands, nothing in the
// warm-up or before the loadout; the explosive found among the match's perk objects.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
namespace gd = vntools::gamedata;

// Red and green are the two frames of the icon's clip, and black is the empty screen, so one pixel
// tells which icon is drawn, if any.
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kBlack{0, 0, 0};
constexpr int kSkill = 2;
constexpr int kIconX = 700, kIconY = 500;

// The base is a test fixture with an abstract TestBody(); the empty override lets it be created as
// an ordinary object.
struct Level : CharacterWorld {
    void TestBody() override {}
};

// A match HUD whose preset and explosive the test sets.
struct MatchHud : Hud {
    // Only the two inputs are replaced; the choice between skill, detonator and nothing remains
    // the HUD's own.
    MatchHud() : Hud(hudtest::ReferenceScreen()) { m_multiplayer = true; }
    int ArmorySkill() const override { return skill; }
    bool HoldsDetonatorPerk() const override { return detonator; }
    int skill = kSkill;
    bool detonator = false;
};

class HudPerkIconTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        // A skip in the base's SetUp() only returns from that function, so it has to be checked
        // here before anything is loaded.
        if (IsSkipped())
            return;
        // The icon's clip (character 14): red for the skill, green for the detonator's frame.
        PlaceObject2 icon = place(14, 1);
        // This instance name is the clip path the layout below gives its control, which is how the
        // two are joined.
        icon.name = "perk";
        Bytes const definitions = concat({hudtest::TwoIconClip(10, kSkill, Hud::kDetonatorFrame),
                                          defineSprite(15, 1, concat({placeObject2(icon), showFrame(), endTag()}))});
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        root.children = {HiddenControl(1, "perk", "perk", kIconX, kIconY)};
        ASSERT_TRUE(Load(hud, ScreenMovie(definitions, 15), root));
        player = level.Player();
        hud.AttachCharacter(player);
    }
    void TearDown() override
    {
        // The HUD lets go of its engine before the base fixture tears down.
        hud.SetEngine(nullptr);
        HudMovieFixture::TearDown();
    }
    // Each call draws a new frame first, so a state set just before it is already visible in the
    // pixel.
    Rgb Icon()
    {
        Draw(hud);
        return at(kIconX, kIconY);
    }

    Level level;
    MatchHud hud;
    Character* player = nullptr;
};

} // namespace

TEST_F(HudPerkIconTest, TheSkillOfThePresetThenTheDetonatorAndNothingInTheWarmUpOnMesa)
{
    EXPECT_TRUE(near(Icon(), kBlack, 8)) << "no loadout given yet";
    player->SetMatchLoadoutGiven(true);
    EXPECT_TRUE(near(Icon(), kRed, 8)) << "the preset's first skill";
    EXPECT_EQ(hud.CurrentPerkIcon().frame, kSkill);

    hud.detonator = true;
    EXPECT_TRUE(near(Icon(), kGreen, 8)) << "the placed explosive's detonator";

    hud.SetControlForWarmUp(true);
    EXPECT_TRUE(near(Icon(), kBlack, 8)) << "off in the warm-up";
    // Drawn twice, so that a later frame cannot quietly bring the icon back during the warm-up.
    EXPECT_TRUE(near(Icon(), kBlack, 8)) << "and stays off";
    hud.SetControlForWarmUp(false);
    EXPECT_TRUE(near(Icon(), kGreen, 8)) << "back after the warm-up";

    // Dead, the player has no loadout: nothing (the dead HUD draws no icon at all).
    hud.detonator = false;
    // The loadout flag set earlier is not withdrawn; the unspawned status alone has to take the
    // icon away.
    player->m_status |= GameObject::UNSPAWNED;
    EXPECT_FALSE(hud.CurrentPerkIcon().on);
    EXPECT_TRUE(near(Icon(), kBlack, 8)) << "no loadout, no icon";
}

TEST(HudPerkIconObjects, TheDetonatorIsThePlayersStandingExplosive)
{
    Level level;
    Character* player = level.Player();
    Character* other = level.Soldier("other");
    auto* explosive = new GameObject(GameObject::kTypeObject, nullptr, &level.world);
    explosive->m_metatype = Hud::kDetonatorPerkMetatype;
    level.manager.Add(explosive, false);
    auto* sensor = new GameObject(GameObject::kTypeObject, nullptr, &level.world);
    sensor->m_metatype = 48;
    level.manager.Add(sensor, false);
    WorldMatchWorld objects(level.world, 0);
    // The objects are cached once, after both were added. The rows below change owner and status
    // without caching again, so these are read from the objects at each query.
    objects.CacheObjects();
    MultiplayerMatchSettings settings;
    WorldSynchronizer match(objects, nullptr, settings);
    // A plain Hud is used instead of MatchHud, whose override would bypass the search under test.
    Hud hud(hudtest::ReferenceScreen());
    hud.m_multiplayer = true;
    hud.SetMatch(&match);
    hud.AttachCharacter(player);

    struct Case {
        char const* what;
        GameObject* owner;
        bool unspawned;
        GameObject* sensorOwner;
        bool detonator;
    } const cases[] = {
        {"the player's standing explosive", player, false, nullptr, true},
        {"another's explosive", other, false, nullptr, false},
        {"the player's explosive gone", player, true, nullptr, false},
        {"the player's sensor is no explosive", nullptr, false, player, false},
    };
    // The explosive counts only if it belongs to the attached player and is not unspawned; the
    // last row gives him just the sensor, whose metatype does not match.
    for (Case const& c : cases) {
        explosive->m_owner = c.owner;
        explosive->m_status = c.unspawned ? GameObject::UNSPAWNED : 0u;
        sensor->m_owner = c.sensorOwner;
        EXPECT_EQ(hud.HoldsDetonatorPerk(), c.detonator) << c.what;
    }
    hud.SetMatch(nullptr);
}
