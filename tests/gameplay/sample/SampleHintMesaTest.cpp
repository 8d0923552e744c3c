// On Mesa, the sample mission's hint as a player sees it: a hint the level asks for comes in over
// the view (the HUD movie's blue panel with the hint's text in white), and the movies' native
// that closes hints takes it away again at once, long before its ten seconds are up.
#include "gameplay/sample/SampleMesaRun.h"

#include "Hud/Hud.h"
#include "Hud/Overlays/MenuHUD.h"
#include "InGame/Gameplay.h"
#include "Natives/OptionNatives.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASValue.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace sample = vntools::sample;

// The hint panel's pixels and the white ones within the panel's bounds.
struct HintPixels {
    int panel = 0, text = 0;
};

HintPixels CountHint()
{
    HintPixels n;
    int x0 = sampletest::kMesaWidth, y0 = sampletest::kMesaHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kHudHintColour, 6)) {
                ++n.panel;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n.text += sampletest::NearColour(sampletest::MesaPixel(x, y), {255, 255, 255}, 40) ? 1 : 0;
    return n;
}

// The native as a movie's script calls it (no arguments).
void CallCloseHints()
{
    vecta::ASValue result;
    vecta::ASValue const self;
    vecta::FunctionCall const call{&result, nullptr, self, nullptr, 0, 0, "NativeCloseHints"};
    NativeCloseHints(call);
}

struct HintSeen {
    std::string why;
    HintPixels before, shown, closed;
    bool shownState = false, hiddenState = false;
};

TEST(SampleHintMesa, AHintShowsOverThePlayAndTheMoviesCloseHintsTakesItAway)
{
    HintSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        MenuHUD* overlay = hud ? hud->GetHintOverlay() : nullptr;
        if (!overlay || !sampletest::HasMesaFrame()) {
            seen.why = !hud ? "no HUD" : !overlay ? "the HUD movie has no hint overlay" : "no frame";
            return;
        }
        auto frames = [&game](int n) {
            for (int i = 0; i < n; ++i)
                game.Frame();
        };
        frames(2);
        seen.before = CountHint();
        // As the level's script asks for one: the mission's name as the hint's text.
        hud->ShowHint(gameplay->GetNameOfSection(0, 0));
        frames(6);
        seen.shown = CountHint();
        seen.shownState = overlay->GetPanel().GetState() == HudHintPanel::kShown;
        CallCloseHints();
        frames(6);
        seen.closed = CountHint();
        seen.hiddenState = overlay->GetPanel().GetState() == HudHintPanel::kHidden;
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_EQ(seen.before.panel, 0) << "no hint before the level asks for one";
    // The panel is 420 x 50 HUD units: over 10,000 pixels on this screen.
    EXPECT_GT(seen.shown.panel, 10000);
    EXPECT_TRUE(seen.shownState);
    EXPECT_GT(seen.shown.text, 100) << "the hint's text drawn in white on its panel";
    // Closed well within its ten seconds (12 frames have passed).
    EXPECT_TRUE(seen.hiddenState) << "the native left the hint shown";
    EXPECT_EQ(seen.closed.panel, 0);
}

} // namespace
