// On Mesa, the main menu's graded look of the 3-D scene behind it: the start menu asks for it
// as it shows (the menus' native), and every pixel of the scene around the menu's panel is then
// the menu effect's mix of the plain frame: the mean of four samples stepping towards the
// effect's centre, mixed halfway to its grey, multiplied and lifted by the effect's colours. The
// panel, drawn over the effect, keeps its own colour; the mission's level is drawn without it.
#include "gameplay/sample/SampleMenuLook.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "Effects/PostEffects.h"
#include "Menus/FrontEndMenus.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace menulookmesa {
namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;

struct LookSeen {
    std::string why;
    bool active = false, wanted = false;
    // The effect's values the frame was drawn with.
    struct {
        lumora::core::vector2d<float> center;
        float scale = 0, desaturation = 0;
        lumora::core::vector3d<float> additiveColor, multiplyColor;
    } values;
    std::vector<unsigned char> graded, plain;
    Pixel panel{-1, -1, -1}, plainPanel{-1, -1, -1};
    bool played = false, activeInPlay = true;
};

// The frame's channel k at (x, y) in its own rows, read between pixels as the effect's linear
// filter reads its texture, clamped at the borders.
float Filtered(std::vector<unsigned char> const& f, float x, float y, int k)
{
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    x = std::clamp(x, 0.0f, static_cast<float>(w - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(h - 1));
    int const x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int const x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    float const fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int px, int py) {
        return static_cast<float>(f[(static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)) * 4 + static_cast<std::size_t>(k)]);
    };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

void WatchTheMenuLook(sampletest::SampleGame& game, LookSeen& s)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    sample::MenuScreen const& logo = *sample::FindScreen(screens, "menu_Logo");
    sample::MenuScreen const& start = *sample::FindScreen(screens, "menu_StartMenu");
    sample::MenuScreen const& missions = *sample::FindScreen(screens, "menu_MissionSelect");
    sampletest::Fingers player(game);
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
        s.why = "no menu state";
        return;
    }
    player.Frames(6);
    player.Tap(*sample::FindButton(logo, "btn_start"));
    player.Frames(6);
    PostEffects* stack = PostEffects::s_instance;
    if (!stack || !sampletest::HasMesaFrame()) {
        s.why = !stack ? "no post effects" : "no frame";
        return;
    }
    s.active = stack->IsEffectActive(PostEffects::MenuBackground);
    s.wanted = FrontEndMenus::s_instance && FrontEndMenus::s_instance->IsPostEffectEnabled();
    auto const& look = stack->EffectAs<PostEffects::EffectParamMenuBackground>(PostEffects::MenuBackground);
    s.values = {look.center, look.scale, look.desaturation, look.additiveColor, look.multiplyColor};
    // Steps of no time: the scene stands still while it is drawn graded and then plain.
    game.frameMs = 0;
    game.Frame();
    s.graded = sampletest::MesaFrame();
    sampletest::ScreenPoint const inPanel = sampletest::StageOnScreen(static_cast<float>(start.x0) + 10.0f, static_cast<float>(start.y1) - 10.0f);
    s.panel = sampletest::MesaPixel(inPanel.x, inPanel.y);
    sampletest::KeepMesaShot("menu_graded");
    stack->DesactivateEffect(PostEffects::MenuBackground);
    game.Frame();
    s.plain = sampletest::MesaFrame();
    s.plainPanel = sampletest::MesaPixel(inPanel.x, inPanel.y);
    stack->ActivateEffect(PostEffects::MenuBackground, 0);
    game.frameMs = sampletest::SampleGame::kFrameMs;

    // The mission from the menus: its level comes without the menu's look.
    player.Tap(*sample::FindButton(start, "btn_campaign"));
    player.Tap(*sample::FindButton(missions, "btn_mission1"));
    if (!game.RunUntil(sampletest::SampleGame::kLoading, 10)) {
        s.why = "the mission's button did not start its loading";
        return;
    }
    auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(sampletest::SampleGame::kLoading));
    for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
        game.Frame();
    player.Frames(6);
    player.Tap(*sample::FindButton(*sample::FindScreen(sample::InGameScreens(), "menu_LOADING"), "btn_start"));
    s.played = game.RunUntil(sampletest::SampleGame::kPlay, 30);
    s.activeInPlay = PostEffects::s_instance && PostEffects::s_instance->IsEffectActive(PostEffects::MenuBackground);
}

TEST(SampleMenuLookMesa, TheStartMenuGradesTheSceneBehindItEachPixelTheEffectsMixOfThePlainFrame)
{
    LookSeen s;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame,
                                                    [&s](sampletest::SampleGame& game) { WatchTheMenuLook(game, s); });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_TRUE(s.active) << "the start menu did not switch its look on";
    EXPECT_TRUE(s.wanted) << "the front end does not keep the menu's wish for its next scene";
    // The game draws the look with the effect's own values, those the expected colours use.
    PostEffects::EffectParamMenuBackground const& own = sampletest::MenuLookValues();
    EXPECT_EQ(s.values.center, lumora::core::vector2d<float>(0.25f, 0.3f));
    EXPECT_FLOAT_EQ(s.values.scale, -0.004f);
    EXPECT_FLOAT_EQ(s.values.desaturation, own.desaturation);
    EXPECT_EQ(s.values.additiveColor, own.additiveColor);
    EXPECT_EQ(s.values.multiplyColor, own.multiplyColor);
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.graded.size(), size);
    ASSERT_EQ(s.plain.size(), size);
    // The panel is the menu's, drawn after the effect.
    EXPECT_TRUE(sampletest::NearColour(s.panel, sample::kMenuPanelColour)) << sampletest::PixelText(s.panel);
    EXPECT_TRUE(sampletest::NearColour(s.plainPanel, sample::kMenuPanelColour)) << sampletest::PixelText(s.plainPanel);

    // Every pixel of the scene left and right of the panel, as the effect gives it from the plain
    // frame.
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    sample::MenuScreen const start = *sample::FindScreen(sample::MainMenuScreens(), "menu_StartMenu");
    int const panelLeft = sampletest::StageOnScreen(static_cast<float>(start.x0), 0).x - 8;
    int const panelRight = sampletest::StageOnScreen(static_cast<float>(start.x1), 0).x + 8;
    // The window's frame keeps five bits of red and blue, dithered: the plain frame's dither is
    // multiplied by the look's colours, the graded frame dithered again.
    constexpr int kTolerance = 12;
    int compared = 0, changed = 0, matched = 0, worst = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= panelLeft && x <= panelRight)
                continue;
            float const u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            float const v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            // The effect's second coordinate runs down the screen, from its top.
            float const du = (u - s.values.center.X) * s.values.scale, dv = (1.0f - v - s.values.center.Y) * s.values.scale;
            std::array<float, 3> mean{};
            for (int k = 0; k < 3; ++k)
                for (int step = 0; step < 4; ++step)
                    mean[static_cast<std::size_t>(k)] +=
                        0.25f * Filtered(s.plain, (u + static_cast<float>(step) * du) * static_cast<float>(w) - 0.5f,
                                         (v - static_cast<float>(step) * dv) * static_cast<float>(h) - 0.5f, k);
            std::array<float, 3> const want = sampletest::MenuLookOf(mean);
            int d = 0, moved = 0;
            for (int k = 0; k < 3; ++k) {
                float const as = Filtered(s.plain, static_cast<float>(x), static_cast<float>(y), k);
                float const got = Filtered(s.graded, static_cast<float>(x), static_cast<float>(y), k);
                moved = std::max(moved, static_cast<int>(std::lround(std::fabs(want[static_cast<std::size_t>(k)] - as))));
                d = std::max(d, static_cast<int>(std::lround(std::fabs(want[static_cast<std::size_t>(k)] - got))));
            }
            ++compared;
            changed += moved > 24 ? 1 : 0;
            if (d <= kTolerance)
                ++matched;
            else if (first.empty())
                first = std::to_string(x) + ", " + std::to_string(h - 1 - y) + " by " + std::to_string(d);
            worst = std::max(worst, d);
        }
    ASSERT_GT(compared, 100000);
    // The look changes the scene's colours well past the frame's dither nearly everywhere.
    EXPECT_GT(changed, compared * 9 / 10) << changed << " of " << compared;
    EXPECT_EQ(matched, compared) << matched << " of " << compared << " as the look gives them, the worst off by " << worst
                                 << ", the first at " << first;

    EXPECT_TRUE(s.played) << "the mission did not start from the menus";
    EXPECT_FALSE(s.activeInPlay) << "the menu's look stayed on over the level";
}

} // namespace
} // namespace menulookmesa
