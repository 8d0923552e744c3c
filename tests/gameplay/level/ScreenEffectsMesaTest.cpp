// The in-game state draws the level through the post-effect stack on Mesa: an orange block in
// front of the camera shows orange while the player is well, and grey once the player's health
// falls to a tenth (read back from the screen).
#include "PlayedLevelMesa.h"

#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Level/ScreenEffects.h"

using namespace lumora;

namespace {

using gametest::PlayedLevelMesa;

TEST_F(PlayedLevelMesa, ThePlayersLowHealthGreysTheDrawnLevel)
{
    EXPECT_EQ(PostEffects::s_instance, effects.get());
    gameplay->GetScreenEffects().m_options = {false, false, true};
    gameplay->Update(33);
    vntest::Pixel const well = Frame();
    EXPECT_NEAR(well[0], 255, 2);
    EXPECT_NEAR(well[1], 128, 2);
    EXPECT_NEAR(well[2], 0, 2);

    Character& player = *Character::Cast(gameplay->GetWorld()->GetPlayer());
    player.SetCurrentHealth(player.GetFullHealth() * 0.1f);
    gameplay->Update(33);
    EXPECT_TRUE(effects->IsEffectActive(PostEffects::Desaturate));
    // Nearly full desaturation (the player's health regenerates a little during the step): each
    // channel moves toward the block's luminance by the effect's scale.
    float const scale = effects->EffectAs<PostEffects::EffectParamDesaturate>(PostEffects::Desaturate).scale;
    EXPECT_GT(scale, 0.9f);
    vntest::Pixel const hurt = Frame();
    float const grey = 0.299f * 255 + 0.587f * 128 + 0.114f * 0;
    float const want[3] = {255 + (grey - 255) * scale, 128 + (grey - 128) * scale, 0 + (grey - 0) * scale};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(hurt[c], want[c], 3.0f) << "channel " << c;
    EXPECT_LT(hurt[0] - hurt[2], 20) << "grey, not orange";

    // Health back: the colour comes back.
    player.SetCurrentHealth(player.GetFullHealth());
    gameplay->Update(33);
    vntest::Pixel const healed = Frame();
    EXPECT_NEAR(healed[0], 255, 2);
    EXPECT_NEAR(healed[1], 128, 2);
}

} // namespace
