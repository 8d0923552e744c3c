// On Mesa, read back: the damage display over a generated HUD movie. The health overlay shows
// with the strength the player's lost health gives it, the splatter facing an attacker lights at
// full strength where the layout puts it and fades with time, the others stay dark; the hit mark
// blinks in over the reticle targetter, or at its own place while the targetter is hidden.
#include "Core/MathConstants.h"
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "Hud/Widgets/HudDamageSplatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
namespace gd = vntools::gamedata;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{200, 40, 200};
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr int kOverlayX = 512, kOverlayY = 300;
// Splatter k stands at its direction, 200 pixels from the overlay's centre.
constexpr int kSplatterReach = 200;
constexpr int kTargetterX = 700, kTargetterY = 150;
constexpr int kMarkX = 300, kMarkY = 500;
// The layout gives the blink's strength in percent.
constexpr int kBlinkPercent = 60;
constexpr int kBlinkAlpha = kBlinkPercent * 255 / 100;

struct Characters : CharacterWorld {
    void TestBody() override {}
};

// The colour a clip of that colour shows over black at the control's alpha (the movie takes
// alpha as a whole percentage).
Rgb Faded(Rgb c, int alpha)
{
    int const percent = static_cast<int>(static_cast<float>(alpha) / 2.55f);
    return {c[0] * percent / 100, c[1] * percent / 100, c[2] * percent / 100};
}

class HudDamageMesaTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        // Shapes: 1 the overlay's, 2 a splatter's, 3 the mark's; a sprite of each.
        std::vector<Bytes> defs = {rectShape(1, -15, -15, 15, 15, {200, 40, 200, 255}),
                                   defineSprite(2, 1, concat({placeObject2(place(1, 1)), showFrame(), endTag()})),
                                   rectShape(3, -10, -10, 10, 10, {220, 30, 30, 255}),
                                   defineSprite(4, 1, concat({placeObject2(place(3, 1)), showFrame(), endTag()})),
                                   rectShape(5, -8, -8, 8, 8, {30, 200, 40, 255}),
                                   defineSprite(6, 1, concat({placeObject2(place(5, 1)), showFrame(), endTag()}))};
        std::vector<Bytes> screen;
        auto clip = [&](int sprite, int depth, std::string const& name) {
            PlaceObject2 p = place(sprite, depth);
            p.name = name;
            screen.push_back(placeObject2(p));
        };
        clip(2, 1, "overlay");
        for (int k = 0; k < 8; ++k)
            clip(4, 2 + k, "splat" + std::to_string(k));
        clip(6, 10, "mark");
        screen.push_back(showFrame());
        screen.push_back(endTag());
        defs.push_back(defineSprite(7, 1, concat(screen)));

        hud = std::make_unique<Hud>(hudtest::ReferenceScreen());
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        gd::HudLayoutControl overlay = hudtest::Control(1, "damage_overlay1", kOverlayX, kOverlayY, -1, -1);
        overlay.clipPath = "overlay";
        root.children.push_back(overlay);
        for (int k = 0; k < 8; ++k) {
            int x = 0, y = 0;
            SplatterPlace(k, x, y);
            gd::HudLayoutControl s = hudtest::Control(1, HudDamageSplatter::kNames[static_cast<std::size_t>(k)], x, y, -1, -1);
            s.clipPath = "splat" + std::to_string(k);
            root.children.push_back(s);
        }
        root.children.push_back(hudtest::Control(1, "ReticleTargetter", kTargetterX, kTargetterY, 20, 20));
        gd::HudLayoutControl mark = HiddenControl(1, "hit_success_x", "mark", kMarkX, kMarkY);
        mark.activeAtStart = true;
        mark.blinkAlpha = kBlinkPercent;
        mark.blinkScale = 0;
        root.children.push_back(mark);
        ASSERT_TRUE(Load(*hud, ScreenMovie(concat(defs), 7), root));

        player = chars.Player();
        CharacterWorld::Arm(player, rifle);
        player->SetHealthPoints(100.0f);
        hud->AttachCharacter(player);
        hud->SetTargetView(&view);
        // As after a world load: nothing shows.
        hud->ClearDamage();
    }
    void TearDown() override
    {
        hud.reset();
        HudMovieFixture::TearDown();
    }
    static void SplatterPlace(int k, int& x, int& y)
    {
        float const a = static_cast<float>(k) * kPi / 4.0f;
        x = kOverlayX + static_cast<int>(std::lround(kSplatterReach * std::sin(a)));
        y = kOverlayY - static_cast<int>(std::lround(kSplatterReach * std::cos(a)));
    }
    void Draw() { HudMovieFixture::Draw(*hud); }
    // A soldier 500 units away at the direction (degrees clockwise from where the player looks).
    Character* AttackerAt(float degrees)
    {
        Character* s = chars.Soldier("attacker", 100);
        float const heading = hud->GetTargetView().CameraHeading(*player) + degrees * kPi / 180.0f + kPi / 2.0f;
        s->SetPosition(player->GetPosition() + lumora::core::vector3df(std::cos(heading), 0.0f, std::sin(heading)) * 500.0f);
        return s;
    }

    Characters chars;
    TestRifle rifle;
    hudtest::CameraView view;
    std::unique_ptr<Hud> hud;
    Character* player = nullptr;
};

} // namespace

TEST_F(HudDamageMesaTest, TheOverlayShowsTheLostHealthAndTheSplatterFacingTheAttackerFades)
{
    Draw();
    Expect(kOverlayX, kOverlayY, kBlack, "full health");

    for (float health : {70.0f, 40.0f, 10.0f}) {
        player->SetHealthPoints(health);
        hud->RefreshOverlays(33);
        int const alpha = static_cast<int>((1.0f - health / 100.0f) * 255.0f);
        Draw();
        Expect(kOverlayX, kOverlayY, Faded(kMagenta, alpha), ("overlay at health " + std::to_string(int(health))).c_str());
        Expect(kOverlayX + 20, kOverlayY, kBlack, "beside the overlay");
    }

    // An attacker on the right: only the right splatter, at full strength.
    player->SetHealthPoints(100.0f);
    player->AddAttacker(AttackerAt(90.5f));
    hud->RefreshDamageDirection(33);
    player->ClearAttackers();
    hud->RefreshOverlays(0);
    Draw();
    for (int k = 0; k < 8; ++k) {
        int x = 0, y = 0;
        SplatterPlace(k, x, y);
        Expect(x, y, k == 2 ? kRed : kBlack, HudDamageSplatter::kNames[static_cast<std::size_t>(k)]);
    }
    Expect(kOverlayX, kOverlayY, kBlack, "healed");

    // Half of its 5 s fade: alpha 255 less int(2500 / 5000 x 255).
    hud->RefreshOverlays(2500);
    int x = 0, y = 0;
    SplatterPlace(2, x, y);
    Draw();
    Expect(x, y, Faded(kRed, 255 - 127), "half faded");
    hud->RefreshOverlays(2500);
    Draw();
    Expect(x, y, kBlack, "faded out");
}

TEST_F(HudDamageMesaTest, TheHitMarkBlinksInOverTheTargetterOrAtItsPlace)
{
    Draw();
    Expect(kTargetterX, kTargetterY, kBlack, "no mark yet");
    Expect(kMarkX, kMarkY, kBlack, "no mark at its place");

    hud->ShowHitMark();
    Draw();
    Expect(kTargetterX, kTargetterY, Faded(kGreen, kBlinkAlpha), "on the targetter");
    Expect(kTargetterX + 12, kTargetterY, kBlack, "beside it");
    Expect(kMarkX, kMarkY, kBlack, "not at its place");

    hud->HideHitMark();
    Draw();
    Expect(kTargetterX, kTargetterY, kBlack, "hidden");

    hud->GetEngine()->FindControlByName("ReticleTargetter")->SetVisible(false);
    hud->ShowHitMark();
    Draw();
    Expect(kMarkX, kMarkY, Faded(kGreen, kBlinkAlpha), "at its place");
    Expect(kTargetterX, kTargetterY, kBlack, "not on the hidden targetter");
}
