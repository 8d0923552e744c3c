// Tracks that write material parameters: float and colour members through the converting
// setter, the texture transform through the matrix setter.
#include "AnimationFixture.h"
#include "lumora/collada/animation/CTextureTransformEx.h"
#include "lumora/collada/animation/PropertyTracks.h"
#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/MaterialTestSupport.h"

#include <gtest/gtest.h>

namespace animtest {
namespace {

using namespace lumora::collada::animation_track;
using namespace lumora::video;

// Runs material tracks against one material and reads the parameters back to see what was written.
// The constructor declares four parameters on a renderer builder, builds the renderer with one
// technique and allocates the material from it, so the indices in offset, tint, amount and uv
// exist before a test body starts. A test wraps such an index in a CMaterialApplicatorInfo and
// passes it with the value to a track's applyValue.
class MaterialTracks : public ::testing::Test {
protected:
    MaterialTracks()
    {
        offset = builder.param("offset", ESPT_CONSTANT, ESPVT_FLOAT3);
        tint = builder.param("tint", ESPT_CONSTANT, ESPVT_COLOR);
        amount = builder.param("amount", ESPT_CONSTANT, ESPVT_FLOAT);
        uv = builder.param("uv", ESPT_CONSTANT, ESPVT_FLOAT4X4);
        builder.technique("base", {materialtest::PassDesc{3}});
        renderer = builder.build(driver.get(), "Tracks");
        material = CMaterial::allocate(renderer, "m");
    }

    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
    materialtest::RendererBuilder builder;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    boost::intrusive_ptr<CMaterial> material;
    unsigned short offset = 0, tint = 0, amount = 0, uv = 0;
};

TEST_F(MaterialTracks, SingleComponentWritesTheWholeParameter)
{
    HandKeys keys{Bytes<std::int32_t>({0}), Bytes<float>({5.0f})};
    // The track animates component 1 of 3, so the other two come from these defaults: the single
    // key 5 over (1, 2, 3) gives (1, 5, 3). The accessor holds a raw pointer into this string,
    // which must outlive it.
    const std::string defaults = Bytes<float>({1.0f, 2.0f, 3.0f});
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_MILLISECONDS_S32, 1, 4);
    a.samplerCount = 1;
    a.defaults = reinterpret_cast<const std::uint8_t*>(defaults.data());
    a.defaultBytes = 12;
    const auto& track = CMaterialParamEx<float, 3, 1>::getInstance();
    ASSERT_TRUE(a.check(track.getKeyLayout()));
    const CMaterialApplicatorInfo info(offset);
    track.applyValue(a, 0.0f, material.get(), &info, true);
    core::vector3df got;
    ASSERT_TRUE(material->getParameter(offset, 0u, got));
    EXPECT_EQ(got, core::vector3df(1.0f, 5.0f, 3.0f));

    const float scalar = 0.75f;
    const CMaterialApplicatorInfo amountInfo(amount);
    // This overload takes a ready value instead of an accessor, so no sampler or defaults are
    // involved.
    CMaterialParamEx<float, 1, -1>::getInstance().applyValue(&scalar, material.get(), &amountInfo);
    float back = 0;
    ASSERT_TRUE(material->getParameter(amount, 0u, back));
    EXPECT_EQ(back, 0.75f);

    // Nothing is read back from a material.
    float untouched[3] = {9, 9, 9};
    track.retrieveValue(material.get(), untouched);
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST_F(MaterialTracks, ColourBytesBecomeAnOpaqueColour)
{
    const std::uint8_t three[3] = {10, 20, 30};
    const CMaterialApplicatorInfo info(tint);
    // Three bytes carry no alpha, and the converting setter fills it with 255.
    CMaterialParamEx<std::uint8_t, 3, -1>::getInstance().applyValue(three, material.get(), &info);
    SColor c;
    ASSERT_TRUE(material->getParameter(tint, 0u, c));
    EXPECT_EQ(c.getRed(), 10u);
    EXPECT_EQ(c.getGreen(), 20u);
    EXPECT_EQ(c.getBlue(), 30u);
    EXPECT_EQ(c.getAlpha(), 255u);
    const std::uint8_t four[4] = {1, 2, 3, 4};
    CMaterialParamEx<std::uint8_t, 4, -1>::getInstance().applyValue(four, material.get(), &info);
    ASSERT_TRUE(material->getParameter(tint, 0u, c));
    // The first byte lands in the lowest bits and the fourth in the highest, so 1, 2, 3, 4 packs
    // to 0x04030201.
    EXPECT_EQ(c.color, 0x04030201u);
}

TEST_F(MaterialTracks, TextureTransformWritesTheMatrix)
{
    const CMaterialApplicatorInfo info(uv);
    const CTextureTransformEx::Value value = {0.25f, 0.0f, 0.0f, 2.0f, 1.0f};
    CTextureTransformEx::Instance.applyValue(value.data(), material.get(), &info);
    core::CMatrix4<float> m;
    ASSERT_TRUE(material->getParameter(uv, 0u, m));
    EXPECT_EQ(m[0], 2.0f);
    // The expected expression comes to 0.5 - 0.5 = 0 and ties the first entry of the value, 0.25,
    // to the fourth, 2.
    EXPECT_FLOAT_EQ(m[8], 0.5f + 2.0f * -0.25f);
    EXPECT_EQ(m[9], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST_F(MaterialTracks, WithoutParameterInfoTheMaterialIsLeftAlone)
{
    // Starting before at -1 and after at -2 keeps the two from matching unless the reads really
    // fill them.
    float before = -1;
    ASSERT_TRUE(material->getParameter(amount, 0u, before));
    const float scalar = 0.5f;
    CMaterialParamEx<float, 1, -1>::getInstance().applyValue(&scalar, material.get(), nullptr);
    // A plain info object carries no parameter index, so the track must treat it like a null
    // pointer and write nothing.
    const CApplicatorInfo plain;
    CMaterialParamEx<float, 1, -1>::getInstance().applyValue(&scalar, material.get(), &plain);
    float after = -2;
    ASSERT_TRUE(material->getParameter(amount, 0u, after));
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace animtest
