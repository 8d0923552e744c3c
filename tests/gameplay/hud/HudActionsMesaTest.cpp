// On Mesa, read back: what the action buttons show the player. With grenades aimed by hand the
// throw display (blue) comes up in place of the usable movement stick (green, still drawn) when
// a grenade is taken and goes when it is put away; the throw-back button (red) shows for a
// grenade within reach and goes once it rolls away; the kill-streak button (yellow) goes with
// the last kill streak called.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Data/GameSettings.h"
#include "Weapons/Grenade.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
namespace gd = vntools::gamedata;

constexpr Rgb kBlue{40, 60, 230};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kYellow{230, 220, 30};
constexpr Rgb kBlack{0, 0, 0};

// A button: a square of its colour, 40 pixels wide, around its place.
struct Button {
    char const* control;
    char const* clip;
    int x, y;
    Rgb colour;
    bool shown;
};
constexpr Button kButtons[] = {
    {"grenadeThrow", "throw", 600, 400, kBlue, false},   {"Thumbstick_move", "move", 150, 450, kGreen, true},
    {"GrenadeThrowback", "throwback", 700, 200, kRed, false}, {"killchain", "killchain", 80, 200, kYellow, true},
};

struct Characters : CharacterWorld {
    void TestBody() override {}
};

class HudActionsMesaTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        std::vector<Bytes> tags;
        Bytes screenTags;
        int id = 1;
        for (Button const& b : kButtons) {
            tags.push_back(rectShape(id, -20, -20, 20, 20, {std::uint8_t(b.colour[0]), std::uint8_t(b.colour[1]), std::uint8_t(b.colour[2]), 255}));
            tags.push_back(defineSprite(id + 1, 1, concat({placeObject2(place(id, 1)), showFrame(), endTag()})));
            PlaceObject2 clip = place(id + 1, id + 1);
            clip.name = b.clip;
            screenTags = concat({screenTags, placeObject2(clip)});
            id += 2;
        }
        tags.push_back(defineSprite(100, 1, concat({screenTags, showFrame(), endTag()})));
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        for (Button const& b : kButtons) {
            gd::HudLayoutControl c = hudtest::Control(1, b.control, b.x, b.y, -1, -1);
            c.clipPath = b.clip;
            c.visibleAtStart = b.shown;
            c.activeAtStart = b.shown;
            root.children.push_back(c);
        }
        ASSERT_TRUE(Load(*hud, ScreenMovie(concat(tags), 100), root));
        player = chars.Player();
        hud->AttachCharacter(player);
    }
    void TearDown() override
    {
        hud.reset();
        HudMovieFixture::TearDown();
    }
    // Whether each button is drawn, as a string of 0 and 1 in the table's order.
    std::string Drawn()
    {
        Draw(*hud);
        std::string out;
        for (Button const& b : kButtons) {
            bool const lit = near(at(b.x, b.y), b.colour, 12);
            EXPECT_TRUE(lit || near(at(b.x, b.y), kBlack, 12)) << b.control;
            out += lit ? '1' : '0';
        }
        return out;
    }

    Characters chars;
    std::unique_ptr<Hud> hud = std::make_unique<Hud>(hudtest::ReferenceScreen());
    Character* player = nullptr;
};

} // namespace

TEST_F(HudActionsMesaTest, TheThrowDisplayComesWithAGrenadeInHandAndTheThrowBackWithAGrenadeNear)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.m_autoAimGrenade = false;
    player->SetNumGrenades(2, 0);
    // A kill chain held keeps its button drawn beside the others.
    hud->GetKillChains().Resize(6);
    hud->GetKillChains().SetCount(0, 1);
    hud->GetKillChains().Select(0);
    EXPECT_EQ(Drawn(), "0101");

    hud->SetEvent(21);
    hud->UpdateActions(33);
    EXPECT_EQ(Drawn(), "1101") << "the throw display over the stick, which stays drawn";
    hud->SetEvent(18);
    hud->UpdateActions(33);
    EXPECT_EQ(Drawn(), "0101") << "put away";

    auto* g = new Grenade(GameObject::kTypeGrenade, nullptr, &chars.world, &chars.context);
    g->m_metatype = 7;
    g->m_thrower = chars.Soldier("thrower");
    g->SetPosition({0, 0, 300});
    chars.manager.Add(g, false);
    ASSERT_TRUE(hud->AddGrenadeInProximity(g));
    EXPECT_EQ(Drawn(), "0111");
    g->SetPosition({0, 0, 1500});
    hud->UpdateGrenadesInProximity(33);
    EXPECT_EQ(Drawn(), "0101") << "rolled away";
}

TEST_F(HudActionsMesaTest, TheKillStreakButtonGoesWithTheLastKillStreakCalled)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.GetMatchSettings().SetMilitarySupport(true);
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_DEATHMATCH);
    hud->m_multiplayer = true;
    hud->SetMatch(match.sync.get());
    HudKillChains& chains = hud->GetKillChains();
    chains.Resize(6);
    chains.SetCount(3, 2);
    chains.Select(3);
    EXPECT_EQ(Drawn(), "0101");
    hud->SetEvent(35);
    hud->UpdateActions(33);
    EXPECT_EQ(Drawn(), "0101") << "one left";
    hud->SetEvent(35);
    hud->UpdateActions(33);
    EXPECT_EQ(Drawn(), "0100") << "none left";
    EXPECT_EQ(match.world.events.size(), 2u);
}
