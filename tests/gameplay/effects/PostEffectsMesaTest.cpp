// The post-effect manager on Mesa: each kind's output read back against a reference the test
// computes from the same input frame, read back without effects first.
#include "PostEffectsWorld.h"

#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "Effects/DecimatedEffect.h"
#include "Natives/GameNativeServices.h"

#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace lumora;
using P = PostEffects;

namespace {

// The sample points below assume this size is 1024 by 600, the full-size rectangle that the
// infra-red stage test expects. The input's edges then fall at x = 512, y = 300 and y = 450.
constexpr int W = testsupport::kMesaScreenWidth;
constexpr int H = testsupport::kMesaScreenHeight;

// Passed to StartEffects as a function pointer so that the shared fixture builds its world on
// OpenGL ES 2. The null-driver fixture calls StartEffects without a factory.
boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device)
{
    return video::createOpenGLES2Driver(device);
}

using Colour = std::array<float, 3>;

// Pixel tests follow one path: CaptureInput stores the frame drawn with no effect, the test
// activates a kind and sets its parameters, Frame draws again, and ExpectFrame compares the screen
// with a reference computed from the stored input. The order matters, because CaptureInput
// switches off whatever is active. Comparing with a read-back input rather than the colours passed
// to Fill keeps the driver's own rounding out of the comparison.
class PostEffectsMesa : public effectstest::PostEffectsWorld {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, so nothing touches the
        // effects that StartEffects would have built.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        StartEffects(&MakeGL);
    }

    // The input frame: a dark blue screen with a bright orange block over the left part of the
    // upper half and a grey bar over the lower right, drawn with scissored clears.
    void DrawInput()
    {
        // The clears overlap, so their order decides the picture: the full-screen blue goes first
        // and the other two replace parts of it. Grey is 128 of 255, just above one half, which
        // places it right at the bloom threshold used further down.
        Fill({0, 0, W, H}, video::SColor(255, 20, 40, 160));
        Fill({0, 0, W / 2, H / 2}, video::SColor(255, 250, 180, 60));
        Fill({W / 2, H * 3 / 4, W, H}, video::SColor(255, 128, 128, 128));
    }
    void Fill(core::rect<int> const& r, video::SColor colour)
    {
        // A clear ignores the viewport but respects the scissor rectangle, so this paints a plain
        // rectangle without a shader or a vertex buffer. The scissor must be off again at the end,
        // or the effect's full-screen quad would be cut to the last rectangle filled.
        driver->setScissorEnable(true);
        driver->setScissor(r);
        driver->setClearColor(colour);
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        driver->setScissorEnable(false);
    }
    // One frame: the input drawn between PreDraw and PostDraw.
    void Frame(std::function<void()> const& draw = {})
    {
        // PreDraw has to come before the scene so that the drawing lands in the effect's target,
        // and PostDraw after it to bring the result to the screen. The false argument selects the
        // main pass; true is the pass before the overlay. An empty function draws the standard
        // input.
        driver->beginScene();
        effects->PreDraw(false);
        if (draw)
            draw();
        else
            DrawInput();
        effects->PostDraw(false);
        driver->endScene();
    }
    // Clamps the coordinates to the screen and scales the bytes to 0..1, so 250 becomes about
    // 0.98. Tolerances written as n / 255 are therefore n byte steps.
    Colour At(int x, int y) const
    {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        const vntest::Pixel p = vntest::ReadScreenPixel(x, y);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    // Reads the input frame (drawn without effects) at every sample point and its neighbours.
    void CaptureInput()
    {
        // Effects left active would end up in the stored input and be applied twice in the
        // comparison. Tests therefore activate their kinds after this call.
        effects->DesactivateAllEffects();
        Frame();
        // Nine positions are stored per sample: the point itself and its neighbours 8 pixels away,
        // diagonals included. Samples that share a neighbour, such as 508 and 516, write the same
        // key twice with the same pixel, which does no harm.
        input.clear();
        for (auto [x, y] : Samples())
            for (int dy = -8; dy <= 8; dy += 8)
                for (int dx = -8; dx <= 8; dx += 8)
                    input[{x + dx, y + dy}] = At(x + dx, y + dy);
    }
    // Throws std::out_of_range for a position CaptureInput did not store, so a reference may look
    // only at a sample point or exactly 8 pixels from it on either axis.
    Colour In(int x, int y) const { return input.at({x, y}); }
    // Points at least 8 pixels from every edge of the input, and some within 8 of one.
    static std::vector<std::pair<int, int>> Samples()
    {
        // The close pairs straddle the input's edges: 508 and 516 lie either side of x = 512, 292
        // and 304 either side of y = 300, 446 and 454 either side of y = 450. An 8-pixel tap from
        // them crosses into the other colour, while 500 still reaches only 508 and stays in the
        // orange. A new point needs a margin of 8 pixels to the screen's border, or its neighbours
        // would be clamped.
        return {{100, 100}, {500, 100}, {516, 100}, {508, 100}, {100, 292}, {100, 304}, {700, 440},
                {700, 454}, {700, 446}, {900, 550}, {300, 500}, {600, 20},  {520, 296}};
    }
    // Compares the frame drawn with the effect against the reference at every sample point.
    void ExpectFrame(std::function<Colour(int, int)> const& reference, float tolerance, char const* what)
    {
        // The reference is clamped because the screen cannot hold more than 1. Bloom on the orange
        // block, for instance, computes about 1.46 for red and must read as 1.
        for (auto [x, y] : Samples()) {
            const Colour got = At(x, y);
            const Colour want = reference(x, y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], std::clamp(want[c], 0.0f, 1.0f), tolerance)
                    << what << " at (" << x << ", " << y << ") channel " << c;
        }
    }
    // The mean of a point and its four direct neighbours. With step 8 at (508, 100), four taps are
    // orange and the right one is blue, so red is (4 * 250 + 20) / 5 = 204, or 0.8. The step must
    // be 8, since In holds no other distance.
    Colour Cross5(int x, int y, int step) const
    {
        Colour sum{};
        for (auto [dx, dy] : {std::pair{0, 0}, {step, 0}, {-step, 0}, {0, step}, {0, -step}})
            for (int c = 0; c < 3; ++c)
                sum[c] += In(x + dx, y + dy)[c] * 0.2f;
        return sum;
    }

    vntest::GLTestContext context;
    std::map<std::pair<int, int>, Colour> input;
};

TEST_F(PostEffectsMesa, NullShowsTheFrameUnchangedAndUpright)
{
    CaptureInput();
    // Guards the references themselves: an input read upside down would show blue here, and a
    // comparison of two equally flipped frames would not notice.
    EXPECT_GT(In(100, 100)[0], 0.9f) << "the orange block is at the top left of the input";
    effects->ActivateEffect(P::Null, 0);
    Frame();
    ExpectFrame([this](int x, int y) { return In(x, y); }, 2.5f / 255, "Null");
}

TEST_F(PostEffectsMesa, NullKeepsEveryEdgeAndBorderPixelAsItIs)
{
    // Both sides of each of the input's edges, and the screen's corners: a copy that read
    // between texels would mix each of them with its neighbour. The quad stops a 128th of a pixel
    // short of the border pixels' centres, so a pixel may take that much of each neighbour.
    std::vector<std::pair<int, int>> const points = {
        {W / 2 - 1, 100}, {W / 2, 100}, {100, H / 2 - 1}, {100, H / 2}, {W / 2 - 1, H / 2 - 1}, {W / 2, H / 2},
        {W / 2 - 1, H - 10}, {W / 2, H - 10}, {W - 10, H * 3 / 4 - 1}, {W - 10, H * 3 / 4}, {0, 0}, {W - 1, 0},
        {0, H - 1}, {W - 1, H - 1}};
    effects->DesactivateAllEffects();
    Frame();
    std::vector<Colour> plain;
    for (auto [x, y] : points)
        plain.push_back(At(x, y));
    effects->ActivateEffect(P::Null, 0);
    Frame();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Colour got = At(points[i].first, points[i].second);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], plain[i][c], 5.0f / 255) << "at (" << points[i].first << ", " << points[i].second << ") channel " << c;
    }
}

TEST_F(PostEffectsMesa, DesaturateMixesTowardsLuminance)
{
    CaptureInput();
    effects->ActivateEffect(P::Desaturate, -2);
    for (float scale : {1.0f, 0.5f}) {
        // Set after activation, so each new scale has to reach the material with the next frame.
        // For orange the luminance is about 187, so red goes from 250 to 187 at scale 1 and to
        // about 219 at scale 0.5.
        effects->EffectAs<P::EffectParamDesaturate>(P::Desaturate).scale = scale;
        Frame();
        ExpectFrame(
            [&](int x, int y) {
                const Colour c = In(x, y);
                const float grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
                return Colour{c[0] + (grey - c[0]) * scale, c[1] + (grey - c[1]) * scale, c[2] + (grey - c[2]) * scale};
            },
            3.0f / 255, "Desaturate");
    }
}

TEST_F(PostEffectsMesa, FilterIsAKernelScaledByItsMultiplier)
{
    CaptureInput();
    // The reference stays valid across frames, so the second half of the test changes the same
    // parameters that the first half drew with. The starting kernel has just its centre weight
    // set, which is why half weight simply halves the picture: 250 becomes 125.
    auto& filter = effects->EffectAs<P::EffectParamFilter>(P::Filter);
    effects->ActivateEffect(P::Filter, 0);
    filter.weightMultiplier = 0.5f;
    Frame();
    ExpectFrame(
        [this](int x, int y) {
            const Colour c = In(x, y);
            return Colour{c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f};
        },
        3.0f / 255, "identity kernel at half weight");

    // A horizontal three-tap mean, eight pixels apart.
    filter.weightMultiplier = 1.0f;
    // Offsets are in texture coordinates, so 8 / W is eight pixels and the outer taps land on
    // positions that CaptureInput stored. The components of weight1 weigh the left, centre and
    // right taps. At (508, 100) red becomes (250 + 250 + 20) / 3, about 173.
    filter.offsetX = 8.0f / W;
    filter.weight1 = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    Frame();
    ExpectFrame(
        [this](int x, int y) {
            Colour sum{};
            for (int dx : {-8, 0, 8})
                for (int c = 0; c < 3; ++c)
                    sum[c] += In(x + dx, y)[c] / 3;
            return sum;
        },
        4.0f / 255, "horizontal mean");
}

TEST_F(PostEffectsMesa, BlurSpreadsAFifthOfEachNeighbourAtFullStrength)
{
    CaptureInput();
    // The strength is left at its starting value. The reference holds for a strength of 1, which
    // is sent as a scale of 0.2 for each tap. Both offsets are divided by their own screen
    // dimension to give 8 pixels on either axis.
    auto& blur = effects->EffectAs<P::EffectParamBlur>(P::Blur);
    blur.blurOffsetX = 8.0f / W;
    blur.blurOffsetY = 8.0f / H;
    effects->ActivateEffect(P::Blur, 0);
    Frame();
    ExpectFrame([this](int x, int y) { return Cross5(x, y, 8); }, 4.0f / 255, "Blur");
}

TEST_F(PostEffectsMesa, BloomBrightensHighlightsOnly)
{
    CaptureInput();
    auto& bloom = effects->EffectAs<P::EffectParamBloom>(P::Bloom);
    bloom.blurOffsetX = 8.0f / W;
    bloom.blurOffsetY = 8.0f / H;
    effects->ActivateEffect(P::Bloom, 2);
    Frame();
    ExpectFrame(
        [this](int x, int y) {
            const Colour c = In(x, y);
            const Colour b = Cross5(x, y, 8);
            Colour out;
            // Adds just the part of the blurred colour above 0.5, channel by channel. In the even
            // blue area, blue is 160 and gains 160 - 127.5, giving about 192, while red at 20 is
            // below the threshold and stays as it was.
            for (int k = 0; k < 3; ++k)
                out[k] = c[k] + std::max(b[k] - 0.5f, 0.0f);
            return out;
        },
        4.0f / 255, "Bloom");
    EXPECT_EQ(At(900, 550), In(900, 550)) << "grey at one half is no highlight";
}

TEST_F(PostEffectsMesa, NestedLevelsApplyTheLowerValueFirst)
{
    // Desaturate runs only alone; Flash (value 1) is applied after Filter (value 0).
    CaptureInput();
    // The order shows in the result: halving first and then flashing gives 0.25 * v + 0.5, the
    // other way round 0.25 * v + 0.25. The difference of a quarter is far beyond the tolerance, so
    // a swapped order fails at all the sample points.
    effects->EffectAs<P::EffectParamFilter>(P::Filter).weightMultiplier = 0.5f;
    effects->EffectAs<P::EffectParamFlash>(P::Flash).threshold = 0.5f;
    effects->ActivateEffect(P::Filter, 0);
    effects->ActivateEffect(P::Flash, 1);
    Frame();
    ExpectFrame(
        [this](int x, int y) {
            Colour c = In(x, y);
            for (float& v : c)
                v = v * 0.5f + (1.0f - v * 0.5f) * 0.5f;
            return c;
        },
        3.0f / 255, "flash over the halved frame");
}

TEST_F(PostEffectsMesa, FreezeKeepsShowingTheFrameItCaptured)
{
    CaptureInput();
    effects->ActivateEffect(P::Freeze, 0);
    // The first frame after activation is the one that is captured, so it must draw the standard
    // input before the green frame comes.
    Frame();
    // Later frames draw another picture, which the frozen level no longer shows.
    Frame([this] { Fill({0, 0, W, H}, video::SColor(255, 0, 255, 0)); });
    ExpectFrame([this](int x, int y) { return In(x, y); }, 2.5f / 255, "frozen frame");
    // Activating a kind that is already active asks for a new capture. The frame that captures
    // also shows its own picture, so green is expected at once rather than one frame later.
    effects->ActivateEffect(P::Freeze, 0);
    Frame([this] { Fill({0, 0, W, H}, video::SColor(255, 0, 255, 0)); });
    ExpectFrame([](int, int) { return Colour{0, 1, 0}; }, 2.5f / 255, "recaptured after activation");
}

TEST_F(PostEffectsMesa, SingleTargetServesEveryLevel)
{
    profile.postEffectTargetCount = 1;
    // The changed count takes effect through Reset, which rebuilds the targets. It has to come
    // before CaptureInput and the activation, so that everything drawn afterwards uses the single
    // target.
    effects->Reset();
    ASSERT_EQ(effects->GetTargetCount(), 1);
    EXPECT_EQ(effects->GetRenderTarget(1), nullptr);
    CaptureInput();
    effects->ActivateEffect(P::Desaturate, 0);
    Frame();
    ExpectFrame(
        [this](int x, int y) {
            const Colour c = In(x, y);
            const float grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
            return Colour{grey, grey, grey};
        },
        3.0f / 255, "one target");
}

TEST_F(PostEffectsMesa, TargetsFollowTheRatio)
{
    ASSERT_NE(effects->GetRenderTarget(0), nullptr);
    EXPECT_EQ(effects->GetRenderTarget(0)->getSize(), (core::dimension2d<int>{W, H}));
    // Half the ratio gives targets of 512 by 300. The static screen size must not follow, since
    // the quad's corners and the radial blur centres are derived from it.
    effects->SetRatioAndReset(0.5f);
    ASSERT_NE(effects->GetRenderTarget(1), nullptr);
    EXPECT_EQ(effects->GetRenderTarget(1)->getSize(), (core::dimension2d<int>{W / 2, H / 2}));
    EXPECT_EQ(P::k_screenSize, (core::dimension2d<int>{W, H})) << "the screen keeps its size";
}

TEST_F(PostEffectsMesa, QuadCoversTheScreenWithHalfTexelCoordinatesAndCentresTheRadialBlurs)
{
    ASSERT_NE(effects->GetQuad(), nullptr);
    video::SVertexStream const* position = effects->GetQuad()->getStream(video::EVA_POSITION);
    // Twenty bytes are five floats per vertex: x, y, z and the two texture coordinates. The
    // comparison below steps through the mapped buffer as i * 5 + k and relies on this layout.
    EXPECT_EQ(position->Stride, 20u);
    auto const* v = static_cast<float const*>(position->Buffer->map(video::EBRMA_READ));
    ASSERT_NE(v, nullptr);
    const float w = float(P::k_screenSize.Width), h = float(P::k_screenSize.Height);
    ASSERT_GT(w, 0.0f);
    // Positions (x1, y1), (x1, y0), (x0, y1), (x0, y0), each with its corner's coordinates.
    const float want[4][5] = {{w, h, 0, (w + 0.5f) / w, (h + 0.5f) / h},
                              {w, 0, 0, (w + 0.5f) / w, 0.5f / h},
                              {0, h, 0, 0.5f / w, (h + 0.5f) / h},
                              {0, 0, 0, 0.5f / w, 0.5f / h}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(v[i * 5 + k], want[i][k]) << "vertex " << i << " value " << k;
    position->Buffer->unmap();
    // The centre is the midpoint of the quad's shifted coordinates rather than 0.5: (0.5 + 1024.5)
    // / 2048 is about 0.5005. A change to the half-texel shift has to change both.
    const core::vector2d<float> centre = effects->EffectAs<P::EffectParamRadialBlur>(P::RadialBlur).center;
    EXPECT_FLOAT_EQ(centre.X, (0.5f + w + 0.5f) / (2 * w));
    EXPECT_FLOAT_EQ(centre.Y, (0.5f + h + 0.5f) / (2 * h));
}

TEST_F(PostEffectsMesa, KindsSendTheirValuesAsDeclared)
{
    // No frame is drawn for these kinds: Apply is called directly and the material's parameters
    // are read back by name.
    effects->EffectAs<P::EffectParamBlur>(P::Blur).strength = 1.0f;
    effects->Effect(P::Blur).Apply();
    EXPECT_FLOAT_EQ(Value<float>(P::Blur, "scale"), 0.2f) << "a fifth of the strength";

    auto& filter = effects->EffectAs<P::EffectParamFilter>(P::Filter);
    filter.weightMultiplier = 2.0f;
    filter.Apply();
    EXPECT_EQ(Value<core::vector3d<float>>(P::Filter, "weight0"), core::vector3d<float>(0, 0, 0));
    EXPECT_EQ(Value<core::vector3d<float>>(P::Filter, "weight1"), core::vector3d<float>(0, 2, 0));
    // The stored weight must stay unscaled, or a kernel applied once per frame would grow by the
    // multiplier each time.
    EXPECT_EQ(filter.weight1, core::vector3d<float>(0, 1, 0)) << "the multiplier is applied when sending";

    auto& bloom = effects->EffectAs<P::EffectParamBloom>(P::Bloom);
    bloom.threshold = {0.25f, 0.5f, 0.75f, 0.0f};
    bloom.Apply();
    EXPECT_EQ(Value<core::vector4d<float>>(P::Bloom, "threshold"), core::vector4d<float>(0.25f, 0.5f, 0.75f, 0.0f));

    auto& menu = effects->EffectAs<P::EffectParamMenuBackground>(P::MenuBackground);
    menu.Apply();
    EXPECT_EQ(Value<core::vector3d<float>>(P::MenuBackground, "multiplyColor"),
              core::vector3d<float>(1.473f, 1.195f, 0.933f));

    // The parameters are set by the first call of the pair, and the material holds them once the
    // second has returned, without an Apply here. The counter back at 0 shows that the pair gives
    // back what it took.
    effects->PreDrawDepthOfField(2.0f);
    auto& dof = effects->EffectAs<P::EffectParamDOFBlur>(P::DOFBlur);
    EXPECT_FLOAT_EQ(dof.blurOffsetX, 0.004f);
    EXPECT_FLOAT_EQ(dof.blurOffsetY, 0.005f);
    effects->PostDrawDepthOfField();
    EXPECT_FLOAT_EQ(Value<float>(P::DOFBlur, "blurOffsetY"), 0.005f);
    EXPECT_EQ(effects->GetCounter(), 0);
}

TEST_F(PostEffectsMesa, DownSampledTargetsAreHalfAndQuarterSizeAndShared)
{
    // The count and the textures are static, shared by all decimated effects in the process, so an
    // effect left alive by another test would upset these numbers.
    const int users = DecimatedEffect::s_colorRefCount;
    EXPECT_EQ(users, 2) << "the manager's infra-red and nuke effects";
    ASSERT_TRUE(DecimatedEffect::s_resizedColorTexture[0] && DecimatedEffect::s_resizedColorTexture[1]);
    // The textures are one texel larger each way than the area drawn: 512 + 1 by 300 + 1, and 256
    // + 1 by 150 + 1. The stage rectangles below leave that extra column and row out, and the last
    // stage covers the full screen.
    EXPECT_EQ(DecimatedEffect::s_resizedColorTexture[0]->getSize(), (core::dimension2d<int>{513, 301}));
    EXPECT_EQ(DecimatedEffect::s_resizedColorTexture[1]->getSize(), (core::dimension2d<int>{257, 151}));
    InfraEffect* infra = effects->GetInfraEffect();
    EXPECT_EQ(infra->GetStageRect(0), (core::rect<int>(0, 0, 512, 300)));
    EXPECT_EQ(infra->GetStageRect(1), (core::rect<int>(0, 0, 256, 150)));
    EXPECT_EQ(infra->GetStageRect(2), (core::rect<int>(0, 0, 1024, 600)));

    video::ITexture* half = DecimatedEffect::s_resizedColorTexture[0].get();
    {
        // The extra effect is counted once Init has run and uncounted when the block ends.
        // Comparing the texture's address shows that Init joined the existing set instead of
        // creating a second one.
        NukeEffect extra(manager.get(), false, false);
        extra.Init();
        EXPECT_EQ(DecimatedEffect::s_colorRefCount, users + 1);
        EXPECT_EQ(DecimatedEffect::s_resizedColorTexture[0].get(), half) << "one set of targets for all";
    }
    EXPECT_EQ(DecimatedEffect::s_colorRefCount, users);
    EXPECT_TRUE(DecimatedEffect::s_resizedColorTexture[0]) << "the others still use them";
    // Has to come last, because it destroys the infra-red and nuke effects; the infra pointer
    // taken above is dangling from here on.
    effects.reset();
    EXPECT_EQ(DecimatedEffect::s_colorRefCount, 0);
    EXPECT_FALSE(DecimatedEffect::s_resizedColorTexture[0]) << "the last user removes them";
}

TEST_F(PostEffectsMesa, DisabledDecimatedEffectsOnlyKeepWhatTheyAreGiven)
{
    NukeEffect nuke(manager.get(), false, false);
    nuke.Init();
    const std::size_t depth = driver->getRenderTargetCount();
    // The effect is not enabled, so it must not push a render target although it is given one. The
    // unchanged depth shows this on both sides, while IsDrawing still follows the pair of calls.
    nuke.BeginDraw(effects->GetRenderTarget(0), effects->GetColorTexture(0), nullptr);
    EXPECT_TRUE(nuke.IsDrawing());
    EXPECT_EQ(driver->getRenderTargetCount(), depth);
    nuke.EndDraw();
    EXPECT_FALSE(nuke.IsDrawing());
    EXPECT_EQ(driver->getRenderTargetCount(), depth);
}

TEST_F(PostEffectsMesa, NukeWashesTheSceneOutByItsFactor)
{
    CaptureInput();
    // A factor above zero enables the effect, and zero disables it again further down.
    effects->SetNukeEffectFactor(0.5f);
    ASSERT_TRUE(effects->GetNukeEffect()->IsEnabled());
    effects->ActivateEffect(P::Desaturate, 0); // ignored while a down-sampled effect runs
    Frame();
    // Inside the even areas the blurred copy is the area's colour.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{100, 100}, {900, 550}, {300, 500}}) {
        const Colour c = In(x, y), got = At(x, y);
        // Half the scene plus half of a copy that is itself mixed halfway to white, which comes to
        // 0.75 * c + 0.25. The grey area goes from about 0.50 to 0.63.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], 0.5f * c[k] + 0.5f * (0.5f * c[k] + 0.5f), 4.0f / 255) << x << ", " << y;
    }
    effects->SetNukeEffectFactor(0.0f);
    EXPECT_FALSE(effects->GetNukeEffect()->IsEnabled());
    Frame();
    // Desaturate stayed in the list while it was ignored, so it runs again without a new
    // activation. Red at this point falls from 0.98 to the luminance, about 0.73.
    EXPECT_NEAR(At(100, 100)[0], 0.299f * In(100, 100)[0] + 0.587f * In(100, 100)[1] + 0.114f * In(100, 100)[2],
                3.0f / 255)
        << "the effect list is back";
}

TEST_F(PostEffectsMesa, InfraRedShowsHeatAndItsInvertedLook)
{
    CaptureInput();
    effects->EnableInfraEffect(true);
    InfraEffect* infra = effects->GetInfraEffect();
    // Stage 2 is the full-screen one, so its material is where the final look's techniques are
    // found. Looking the ids up by name keeps the test independent of their order.
    video::CMaterialRenderer const& renderer = *infra->GetStageMaterial(2)->getMaterialRenderer();
    EXPECT_EQ(infra->GetNormalTechnique(), renderer.getTechniqueID("Low")) << "quality 1";
    EXPECT_EQ(infra->GetInvertedTechnique(), renderer.getTechniqueID("Low_Inverted"));
    auto heat = [this](int x, int y) {
        const Colour c = In(x, y);
        return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    };
    Frame();
    // Heat is the input's luminance. The warm orange, about 0.73, shows it in green and the cold
    // blue area, about 0.19, shows it in blue, so two channels are checked at two points.
    // Inverted, the green at the orange point becomes about 0.27.
    EXPECT_NEAR(At(100, 100)[1], heat(100, 100), 4.0f / 255);
    EXPECT_NEAR(At(300, 500)[2], heat(300, 500), 4.0f / 255);
    effects->ToggleInfraEffectInverted();
    Frame();
    EXPECT_NEAR(At(100, 100)[1], 1.0f - heat(100, 100), 4.0f / 255);

    // The before-overlay pass and the depth of field step aside.
    const int counter = effects->GetCounter();
    // Neither call may take a level while infra-red runs, which is why no matching PostDraw or
    // PostDrawDepthOfField follows.
    effects->PreDraw(true);
    effects->PreDrawDepthOfField(1.0f);
    EXPECT_EQ(effects->GetCounter(), counter);
    effects->EnableInfraEffect(false);
    EXPECT_FALSE(infra->IsInverted()) << "switching resets the look";
}

// The menus' switch reaches the running effects through the game's native services.
TEST_F(PostEffectsMesa, TheMenusInvertedSwitchReachesTheInfraRedLook)
{
    CaptureInput();
    effects->EnableInfraEffect(true);
    const float heat = 0.299f * In(100, 100)[0] + 0.587f * In(100, 100)[1] + 0.114f * In(100, 100)[2];
    // The services object is given no pointer to the effects, so it has to find the running
    // manager by itself.
    GameNativeServices services;
    struct Step {
        char const* what;
        std::function<void()> act;
        bool inverted;
    };
    // The steps build on each other, so their order matters. Asking for "on" twice tells setting
    // from toggling: a toggle would leave the second step switched off.
    const Step steps[] = {
        {"on", [&] { services.SetInfraEffectInverted(true); }, true},
        {"on again", [&] { services.SetInfraEffectInverted(true); }, true},
        {"toggle", [&] { services.ToggleInfraEffectInverted(); }, false},
        {"toggle back", [&] { services.ToggleInfraEffectInverted(); }, true},
        {"off", [&] { services.SetInfraEffectInverted(false); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(effects->GetInfraEffect()->IsInverted(), step.inverted) << step.what;
        // The flag alone does not change the screen; a new frame has to be drawn before the pixel
        // shows the look just chosen.
        Frame();
        EXPECT_NEAR(At(100, 100)[1], step.inverted ? 1.0f - heat : heat, 4.0f / 255) << step.what;
    }
}

} // namespace
