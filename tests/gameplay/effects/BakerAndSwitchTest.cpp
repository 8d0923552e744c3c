// The irradiance baker over an in-memory mesh buffer, and the light switch's transitions.
#include "gameplay/scene/SceneTestWorld.h"

#include "Effects/IrradianceBaker.h"
#include "Effects/IrradianceShaderHelper.h"
#include "Effects/LightManager.h"
#include "Effects/LightSwitch.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"

#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <cstring>

using namespace lumora;
using core::vector3d;

namespace {

// Position, normal and colour interleaved: 28 bytes a vertex.
struct Vertex {
    // The three fields must stay in this order with no padding: Buffer() describes them by the
    // byte offsets 0, 12 and 24, and Read() casts the mapped bytes straight back to this type.
    float position[3];
    float normal[3];
    std::uint32_t colour;
};

class Baker : public scenetest::SceneWorld {
protected:
    void SetUp() override { StartEngine(); }

    // Builds a mesh buffer over one interleaved vertex buffer and keeps that buffer in the
    // fixture, so Read() sees what the baker wrote. With withColour false the colour bytes are
    // still stored at offset 24, but no stream describes them. A second call replaces the buffer
    // that Read() looks at.
    boost::intrusive_ptr<scene::CMeshBuffer> Buffer(std::vector<Vertex> const& vertices, bool withColour = true)
    {
        // The mask names the normal and, if wanted, the colour. Position is not in it, yet its
        // stream is fetched and filled below like the others.
        boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(
            (1u << video::EVA_NORMAL) | (withColour ? 1u << video::EVA_COLOR0 : 0u));
        buffer = driver->createBuffer(video::EBT_VERTEX, video::EBU_STATIC, 0, nullptr, true);
        // The streams share the one buffer and step by sizeof(Vertex), so an attribute of vertex i
        // lies at i * 28 + offset; the colour of vertex 1 is at byte 52.
        auto set = [&](video::E_VERTEX_ATTRIBUTE a, unsigned offset, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE type,
                       std::uint8_t count) {
            video::SVertexStream* s = streams->getStream(a);
            s->Buffer = buffer;
            s->Offset = offset;
            s->ValueType = type;
            s->ComponentCount = count;
            s->Stride = sizeof(Vertex);
        };
        set(video::EVA_POSITION, 0, video::EVAVT_FLOAT, 3);
        set(video::EVA_NORMAL, 12, video::EVAVT_FLOAT, 3);
        if (withColour)
            set(video::EVA_COLOR0, 24, video::EVAVT_UBYTE, 4);
        streams->setVertexCount(static_cast<std::uint32_t>(vertices.size()));
        auto* block = new unsigned char[vertices.size() * sizeof(Vertex)];
        std::memcpy(block, vertices.data(), vertices.size() * sizeof(Vertex));
        buffer->reset(static_cast<unsigned>(vertices.size() * sizeof(Vertex)), block, true);
        return new scene::CMeshBuffer(streams, video::CPrimitiveStream());
    }
    // The vertex count comes from the buffer's size, 56 bytes giving two vertices. They are copied
    // out before unmap(), after which the mapped pointer may no longer be read.
    std::vector<Vertex> Read() const
    {
        auto const* p = static_cast<Vertex const*>(buffer->map(video::EBRMA_READ));
        std::vector<Vertex> out(p, p + buffer->getSize() / sizeof(Vertex));
        buffer->unmap();
        return out;
    }
    boost::intrusive_ptr<video::IBuffer> buffer;
};

TEST_F(Baker, VertexColoursTakeTheClampedDiffuseLightAndKeepTheirAlpha)
{
    IrradianceManager irradiance;
    // A spacing of 0 gives the volume a single point, so one SetPoint fills it and the whole box
    // has the same light.
    IrradianceVolume* volume = irradiance.CreateVolume(1, core::aabbox3d<float>(0, 0, 0, 10, 10, 10), 0);
    volume->CreatePoints(0);
    IrradiancePoint light;
    light.Clear();
    // Coefficient 0 is the constant term, scaled by 1 / (2 sqrt(pi)) when evaluated. Multiplying
    // by 2 sqrt(pi) here cancels that, so the diffuse light is 1.2 for any normal while the other
    // coefficients stay cleared.
    light.SetChannelCoefficient(0, 0, 2.0f * std::sqrt(3.14159265f) * 1.2f); // red 1.2 everywhere
    light.SetChannelCoefficient(1, 0, 2.0f * std::sqrt(3.14159265f) * 0.5f);
    light.SetChannelCoefficient(2, 0, 2.0f * std::sqrt(3.14159265f) * -0.1f);
    volume->SetPoint(0, 0, 0, 0, light);
    IrradianceBaker baker(&irradiance);
    baker.SetQuality(IrradianceBaker::PerMesh);
    auto mesh = Buffer({{{1, 1, 1}, {0, 1, 0}, 0x80123456u}, {{2, 2, 2}, {1, 0, 0}, 0x00000000u}});
    baker.BakeMeshBuffer(mesh, {5, 5, 5});
    std::vector<Vertex> v = Read();
    // The colour is packed as alpha, red, green, blue from the top byte down. 0.5 * 255 = 127.5 is
    // cut to 127 (0x7F), not rounded, and the top byte 0x80 is the one the vertex came with.
    EXPECT_EQ(v[0].colour, 0x80FF7F00u) << "red 1.2 -> 255, green 0.5 -> 127, blue -0.1 -> 0";
    EXPECT_EQ(v[1].colour, 0x00FF7F00u);
}

TEST_F(Baker, FarFromEveryVolumeEachVertexGetsTheDefaultLightForItsNormal)
{
    IrradianceManager irradiance;
    IrradianceBaker baker(&irradiance);
    baker.SetQuality(IrradianceBaker::PerMesh);
    // Both vertices share a position and differ only in their normal, straight up and straight
    // down, so a difference in colour can come from the normal alone.
    auto mesh = Buffer({{{0, 0, 0}, {0, 1, 0}, 0xFF000000u}, {{0, 0, 0}, {0, -1, 0}, 0xFF000000u}});
    baker.BakeMeshBuffer(mesh, {0, 0, 0});
    std::vector<Vertex> v = Read();
    for (int i = 0; i < 2; ++i) {
        vector3d<float> c;
        IrradianceShaderHelper::EvalDiffuse(irradiance.GetDefaultPoint(), {0, i ? -1.0f : 1.0f, 0}, c);
        // Repeats the baker's arithmetic: clamp to 0..1, scale by 255, cut to an integer, then
        // pack under the vertex's own alpha of 0xFF.
        const std::uint32_t want = 0xFF000000u | std::uint32_t(std::clamp(c.X, 0.0f, 1.0f) * 255) << 16 |
                                   std::uint32_t(std::clamp(c.Y, 0.0f, 1.0f) * 255) << 8 |
                                   std::uint32_t(std::clamp(c.Z, 0.0f, 1.0f) * 255);
        EXPECT_EQ(v[i].colour, want) << i;
    }
    // If the default light were the same both ways, the loop above would also pass for a baker
    // that ignores normals; this rules that out.
    EXPECT_NE(v[0].colour, v[1].colour) << "sky and ground differ";
}

TEST_F(Baker, BuffersWithoutColoursAreLeftAlone)
{
    IrradianceManager irradiance;
    IrradianceBaker baker(&irradiance);
    // The colour bytes are in the buffer but undeclared, so a write to them would show up as a
    // changed 0x11223344.
    auto mesh = Buffer({{{0, 0, 0}, {0, 1, 0}, 0x11223344u}}, false);
    baker.BakeMeshBuffer(mesh, {0, 0, 0});
    EXPECT_EQ(Read()[0].colour, 0x11223344u);
}

TEST_F(Baker, PerVertexQualitySamplesAtEachPosition)
{
    IrradianceManager irradiance;
    // Two one-point volumes 100 units apart on x, the first black and the second full red. The
    // vertices below lie at their centres, so one sample shared by the mesh could not give both
    // expected colours.
    for (int i = 0; i < 2; ++i) {
        IrradianceVolume* v = irradiance.CreateVolume(i, core::aabbox3d<float>(i * 100.0f, 0, 0, i * 100.0f + 10, 10, 10), 0);
        v->CreatePoints(0);
        IrradiancePoint p;
        p.FromAmbiantLight({i ? 1.0f : 0.0f, 0, 0});
        v->SetPoint(0, 0, 0, 0, p);
    }
    IrradianceBaker baker(&irradiance);
    baker.SetQuality(IrradianceBaker::PerVertex);
    auto mesh = Buffer({{{5, 5, 5}, {0, 1, 0}, 0}, {{105, 5, 5}, {0, 1, 0}, 0}});
    baker.BakeMeshBuffer(mesh, {0, 0, 0});
    std::vector<Vertex> v = Read();
    EXPECT_EQ(v[0].colour, 0x00000000u);
    EXPECT_EQ(v[1].colour, 0x00FF0000u);
}

TEST(LightSwitches, TransitionsEaseTheFactorBetweenTheSets)
{
    LightManager lights(nullptr);
    LightSwitch light(&lights);
    EXPECT_EQ(light.GetEvaluatedFactor(), 0.0f) << "a fresh switch shows the first set";
    light.m_duration = 2.0f;
    light.SetToSecond();
    // Update() takes milliseconds while m_duration is in seconds: five steps of 100 are 500 ms of
    // 2 s, a factor of 0.25. The steps must add up rather than replace each other.
    for (int i = 0; i < 5; ++i)
        light.Update(100);
    EXPECT_NEAR(lights.GetFactor(), 0.25f, 1e-6f);
    // 500 + 1500 ms is exactly the 2 s duration, so the end value must be reached at the limit and
    // not only beyond it.
    light.Update(1500);
    EXPECT_FLOAT_EQ(lights.GetFactor(), 1.0f);
    light.Update(500);
    EXPECT_FLOAT_EQ(lights.GetFactor(), 1.0f) << "stays at the end";

    // With no duration there is no elapsed fraction to divide out, so the first update has to
    // finish the transition, however short it is.
    light.m_duration = 0.0f;
    light.SetToFirst();
    light.Update(1);
    EXPECT_FLOAT_EQ(lights.GetFactor(), 0.0f) << "no duration jumps to the end";

    struct Case {
        int easing;
        float progressMs; // of a 1 s transition to the second set
        float want;
    };
    // Easing 0 holds the old value until the very end, 7 is linear, 2 and 3 give t^2 and t^3, and
    // 12 and 13 give 1 - (1 - t)^2 and 1 - (1 - t)^3. At t = 0.5 that makes 0.25, 0.125, 0.75 and
    // 0.875; 20 passes through the middle.
    const Case cases[] = {{0, 999, 0.0f}, {0, 1000, 1.0f},  {2, 500, 0.25f},   {3, 500, 0.125f},
                          {12, 500, 0.75f}, {13, 500, 0.875f}, {20, 500, 0.5f}, {7, 300, 0.3f}};
    for (Case const& c : cases) {
        light.m_duration = 1.0f;
        light.m_easing = c.easing;
        // Calling this again restarts the transition from 0 even though the switch already points
        // at the second set; otherwise the cases after a finished one would start at 1.
        light.SetToSecond();
        light.Update(int(c.progressMs));
        EXPECT_NEAR(light.GetEvaluatedFactor(), c.want, 1e-5f) << "easing " << c.easing;
    }
    light.m_easing = 20;
    // Easing 20 is at 0.5 halfway, so the way back to the first set must give the same value
    // there.
    light.SetToFirst();
    light.Update(500);
    EXPECT_NEAR(light.GetEvaluatedFactor(), 0.5f, 1e-5f);
}

TEST(LightSwitches, HeightNodesDriveTheFactorUnclamped)
{
    LightManager lights(nullptr);
    LightSwitch light(&lights);
    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    light.SetToObjectHeight(node.get());
    // One height lies inside 0..1 and one outside it, so clamping the factor would fail on 7.
    for (float y : {0.3f, 7.0f}) {
        node->setPosition({0, y, 0});
        light.Update(16);
        EXPECT_FLOAT_EQ(lights.GetFactor(), y);
    }
    EXPECT_EQ(lights.GetFirstSet(), 0);
    EXPECT_EQ(lights.GetSecondSet(), 1);
}

TEST(LightSwitches, ALevelObjectDrivesTheFactorByItsHeight)
{
    WorldScene scene;
    World world(scene);
    LightSwitch light(&world);
    GameObject lift(0, nullptr, &world);
    // A timed transition is asked for first, to show that the attached object's height takes
    // precedence over it.
    light.SetToSecond();
    light.SetToObjectHeight(&lift);
    for (float y : {0.3f, 7.0f}) {
        lift.m_position.Y = y;
        // The height is read when the factor is asked for; no Update() has run since m_position
        // changed.
        EXPECT_FLOAT_EQ(light.GetEvaluatedFactor(), y) << "not eased, not reversed, not limited";
        // A world without the scene layer's lights: nothing to drive.
        light.Update(16);
    }
    // The cast picks the GameObject overload, since a bare nullptr would fit the scene node one as
    // well. Null detaches the object, and the transition set by SetToSecond() then decides the
    // factor again.
    light.SetToObjectHeight(static_cast<GameObject const*>(nullptr));
    light.Update(2000);
    EXPECT_FLOAT_EQ(light.GetEvaluatedFactor(), 1.0f) << "timed again";
}

} // namespace
