// The post-effect manager on the null driver: the effect list's rules, the levels PreDraw and
// PostDraw take, the full-screen quad, and what each kind sends to its material.
#include "PostEffectsWorld.h"

#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

using namespace lumora;
using P = PostEffects;

namespace {

// StartEffects without a factory gives the null driver, so these tests read no pixels. They look
// at the state the manager keeps instead: the active list, the level counter, the flags of the
// kinds and the state of their materials.
class PostEffectsNull : public effectstest::PostEffectsWorld {
protected:
    void SetUp() override { StartEffects(); }
};

TEST_F(PostEffectsNull, EffectListFollowsValuesAloneRulesAndTheDefault)
{
    struct Step {
        P::EPostEffects id;
        int value;
    };
    // The expected entries are written value first, the reverse of a Step, which names the kind
    // first. A defaultEffect of None means that no default is set for the case.
    struct Case {
        char const* name;
        std::vector<Step> activate;
        P::EPostEffects defaultEffect;
        std::vector<P::PostEffectInfo> want;
    };
    // An activated kind that runs alone only is dropped whatever its value: MotionBlur at 4 loses
    // to Bloom at 2. A default enters the list with value 0, which is enough to drop Desaturate in
    // the sixth case. In the last case Blur would still come first if reactivation kept its old
    // place.
    const std::vector<Case> cases = {
        {"larger values first, equal values in activation order",
         {{P::Blur, 1}, {P::Bloom, 5}, {P::Photo, 1}},
         P::None,
         {{5, P::Bloom}, {1, P::Blur}, {1, P::Photo}}},
        {"the default comes after activated entries of value 0 and before lower ones",
         {{P::Blur, 0}, {P::Photo, -1}, {P::Lens, 3}},
         P::Filter,
         {{3, P::Lens}, {0, P::Blur}, {0, P::Filter}, {-1, P::Photo}}},
        {"radial circle blur runs alone only", {{P::RadialCircleBlur, 0}, {P::Bloom, 2}}, P::None, {{2, P::Bloom}}},
        {"radial circle blur alone runs", {{P::RadialCircleBlur, 0}}, P::None, {{0, P::RadialCircleBlur}}},
        {"motion blur and desaturate drop beside others",
         {{P::MotionBlur, 4}, {P::Desaturate, -2}, {P::Bloom, 2}},
         P::None,
         {{2, P::Bloom}}},
        {"the default counts as another effect", {{P::Desaturate, -2}}, P::Null, {{0, P::Null}}},
        {"reactivation moves the entry to the end with its new value",
         {{P::Blur, 1}, {P::Bloom, 1}, {P::Blur, 1}},
         P::None,
         {{1, P::Bloom}, {1, P::Blur}}},
    };
    for (Case const& c : cases) {
        // This has to clear the default as well as the activated kinds. The second case leaves
        // Filter as the default, and the third would otherwise find it beside Bloom.
        effects->DesactivateAllEffects();
        for (Step const& s : c.activate)
            effects->ActivateEffect(s.id, s.value);
        if (c.defaultEffect != P::None)
            effects->ActivateDefaultEffect(c.defaultEffect);
        EXPECT_EQ(effects->GetActiveEffects(), c.want) << c.name;
    }
}

TEST_F(PostEffectsNull, ActivatingTheDefaultEffectClearsTheDefault)
{
    effects->ActivateDefaultEffect(P::Bloom);
    EXPECT_FALSE(effects->IsEffectActive(P::Bloom)) << "the default is not in the active list";
    // Without clearing the default, Bloom would stand in the list twice, once with value 3 and
    // once with the default's 0. The default does not come back when Bloom is deactivated, so the
    // list ends up empty.
    effects->ActivateEffect(P::Bloom, 3);
    EXPECT_EQ(effects->GetDefaultEffect(), P::None);
    EXPECT_EQ(effects->GetActiveEffects(), (std::vector<P::PostEffectInfo>{{3, P::Bloom}}));
    effects->DesactivateEffect(P::Bloom);
    EXPECT_TRUE(effects->GetActiveEffects().empty());

    profile.defaultPostEffect = true;
    effects->ActivateDefaultEffect(P::Blur);
    effects->DesactivateDefaultEffect();
    EXPECT_EQ(effects->GetDefaultEffect(), P::Null) << "the profile leaves Null instead of none";
}

TEST_F(PostEffectsNull, OnOffFlagsAreKeptForCallers)
{
    EXPECT_FALSE(effects->IsEffectActiveBool(P::MotionBlur));
    // The flag and the active list are separate: setting the flag activates nothing, and a caller
    // has to ask for it itself.
    effects->SetEnableBoolEffect(P::MotionBlur, true);
    EXPECT_TRUE(effects->IsEffectActiveBool(P::MotionBlur));
    EXPECT_FALSE(effects->IsEffectActive(P::MotionBlur));
}

TEST_F(PostEffectsNull, LevelsRiseInPreDrawAndFallInPostDraw)
{
    effects->PreDraw(false);
    EXPECT_EQ(effects->GetCounter(), 0) << "no effect, no level";
    effects->ActivateEffect(P::Bloom, 1);
    effects->ActivateEffect(P::Blur, 0);
    // Two active kinds take two levels, one each, and a single PostDraw gives both back. The
    // earlier PreDraw needed no PostDraw, as it took none.
    effects->PreDraw(false);
    EXPECT_EQ(effects->GetCounter(), 2);
    effects->PostDraw(false);
    EXPECT_EQ(effects->GetCounter(), 0);
    EXPECT_TRUE(effects->EffectAs<P::EffectParamBloom>(P::Bloom).IsApplied());
}

TEST_F(PostEffectsNull, DistortionStaysOnlyWhileFieldsAreDrawn)
{
    // Drawing a field is what requests the effect; there is no call to ActivateEffect. The next
    // main PreDraw then lists Distortion, but the level waits for the pass before the overlay.
    effects->PreDrawDistortionField();
    effects->PostDrawDistortionField();
    effects->PreDraw(false);
    EXPECT_TRUE(effects->IsEffectActive(P::Distortion));
    EXPECT_TRUE(effects->HasBeforeOverlayEffect());
    EXPECT_TRUE(effects->HasPartialSceneEffect());
    EXPECT_FALSE(effects->HasNonPartialSceneEffect());
    EXPECT_EQ(effects->GetCounter(), 0) << "the distortion level is taken before the overlay";
    effects->PreDraw(true);
    EXPECT_EQ(effects->GetCounter(), 1);
    // The passes are closed in the reverse order of their opening, the one before the overlay
    // first.
    effects->PostDraw(true);
    effects->PostDraw(false);
    EXPECT_EQ(effects->GetCounter(), 0);
    // No field was drawn since the previous main PreDraw, so this one takes Distortion out of the
    // list again.
    effects->PreDraw(false);
    EXPECT_FALSE(effects->IsEffectActive(P::Distortion)) << "no field drawn since the last frame";
}

TEST_F(PostEffectsNull, FreezeAndFlashRedirectOnlyOnTheFirstFrameAfterActivation)
{
    for (P::EPostEffects id : {P::Freeze, P::Flash}) {
        P::EffectParam& effect = effects->Effect(id);
        effects->ActivateEffect(id, 0);
        EXPECT_TRUE(effect.NeedsBufferRefresh());
        effects->PreDraw(false);
        effects->PostDraw(false);
        EXPECT_FALSE(effect.NeedsBufferRefresh()) << P::KindName(id);
        // The kind is still active here, so activating it again has to renew the request and not
        // be skipped as a repeat.
        effects->ActivateEffect(id, 0);
        EXPECT_TRUE(effect.NeedsBufferRefresh()) << P::KindName(id);
        // Keeps Freeze out of the list while Flash has its turn.
        effects->DesactivateAllEffects();
    }
}

TEST_F(PostEffectsNull, QualityPicksNoTechniqueTheMaterialLacks)
{
    // All kinds below Count must be left on technique 0 once the world has started. The number in
    // the message tells which kind failed.
    for (int id = 0; id < P::Count; ++id)
        EXPECT_EQ(MaterialOf(static_cast<P::EPostEffects>(id)).getState().Technique, 0) << id;
}

} // namespace
