// Baking: the vertex bytes the billboard and mesh compositions write for known particles, the
// back-to-front order, the box, and the shared billboard geometry of the particle nodes.
#include "lumora/core/Init.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

using namespace lumora;
using namespace lumora::ps;
using namespace lumora::video;

namespace {

// One baked vertex of the billboard layout (Position, TexCoord0, Normal, Color0).
struct SBakedVertex {
    float Position[3];
    float TexCoord[2];
    float Normal[3];
    std::uint8_t Color[4];
};
static_assert(sizeof(SBakedVertex) == 36);

class Bakers : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        driver = new CNullDriver(static_cast<video::IDriverHost*>(nullptr));
    }
    void TearDown() override
    {
        system.reset();
        IParticleSystemSceneNode::deleteSharedBuffer();
        driver.reset();
        lumora::exit();
    }

    template <class T>
    T& param(const char* name)
    {
        void* p = system->getParameter(name);
        EXPECT_NE(p, nullptr) << name;
        return *static_cast<T*>(p);
    }

    // A system of n particles at rest whose fields the test then sets.
    void make(bool billboard, int n, const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh = nullptr)
    {
        system.reset(manager.createPCloudSystem(billboard, true));
        param<int>("MaxParticles") = n;
        param<float>("BirthRate") = static_cast<float>(n);
        param<float>("Life") = 100.0f;
        template_ = mesh ? mesh : IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
        param<const scene::CMeshBuffer*>("RenderMesh") = template_.get();
        param<boost::intrusive_ptr<IBuffer>>("OutIndexBuffer") =
            IParticleSystemSceneNode::getIndiceBuffer(driver.get(), static_cast<unsigned>(n), template_);
        system->init();
        SColor white(0xFFFFFFFFu);
        system->update(1.0f, white);
        ASSERT_EQ(system->getParticleCount(), n);
    }

    // Bakes into a process buffer and copies the vertices out.
    std::vector<unsigned char> bake(std::uint32_t& vertexCount, std::uint32_t& indexCount)
    {
        system->applyPRenderData(system->Particles.begin(), system->Particles.end());
        const boost::intrusive_ptr<CVertexStreams> streams = system->getRenderVertexStreams();
        const std::uint32_t mask = template_->getVertexStreams()->getActiveAttributeMask();
        const std::uint32_t vpp = template_->getVertexStreams()->getVertexCount();
        const std::uint32_t n = static_cast<std::uint32_t>(system->getParticleCount());
        EXPECT_EQ(driver->getProcessBuffer(EPBT_SHARED, 0, vpp * n, mask, streams, nullptr, false), EDAR_SUCCESS);
        PRenderData* data = system->getRenderData(0);
        vertexCount = data->VertexStreams->getVertexCount();
        indexCount = data->PrimitiveStream.IndexCount;
        const SVertexStream* position = streams->findStream(EVA_POSITION);
        const auto* bytes = static_cast<const unsigned char*>(position->Buffer->getData());
        std::vector<unsigned char> out(bytes, bytes + std::size_t{vertexCount} * data->VertexSize);
        driver->releaseProcessBuffer(EPBT_SHARED, streams, 0, mask, nullptr);
        return out;
    }

    PSManager manager;
    boost::intrusive_ptr<CNullDriver> driver;
    std::unique_ptr<IParticleSystem<SParticle>> system;
    boost::intrusive_ptr<const scene::CMeshBuffer> template_;
};

TEST_F(Bakers, BillboardQuadsFaceTheCameraFarthestFirstWithTheirColoursAndTexCoords)
{
    make(true, 2);
    SParticle& a = system->Particles[0];
    SParticle& b = system->Particles[1];
    a.Position = {1, 2, 3};
    a.Size = 2.0f;
    a.Color = SColor(255, 10, 20, 30);
    b.Position = {0, 0, 10};
    b.Size = 1.0f;
    b.Color = SColor(128, 1, 2, 3);
    // A texture transform moving u by a half.
    b.TexTransform[2] = 0.5f;
    std::uint32_t vertices = 0, indices = 0;
    const std::vector<unsigned char> bytes = bake(vertices, indices);
    ASSERT_EQ(vertices, 8u);
    EXPECT_EQ(indices, 12u);
    ASSERT_EQ(bytes.size(), 8u * sizeof(SBakedVertex));
    SBakedVertex v[8];
    std::memcpy(v, bytes.data(), sizeof(v));
    // The identity view looks along +Z from the origin: b is farther and comes first.
    // Corners: upper left, lower left, lower right, upper right; half axes of size / 2.
    const float expectedB[4][3] = {{-0.5f, 0.5f, 10}, {-0.5f, -0.5f, 10}, {0.5f, -0.5f, 10}, {0.5f, 0.5f, 10}};
    const float expectedA[4][3] = {{0, 3, 3}, {0, 1, 3}, {2, 1, 3}, {2, 3, 3}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(v[k].Position[c], expectedB[k][c]) << k << c;
            EXPECT_FLOAT_EQ(v[4 + k].Position[c], expectedA[k][c]) << k << c;
        }
        EXPECT_FLOAT_EQ(v[k].TexCoord[0], uv[k][0] + 0.5f);
        EXPECT_FLOAT_EQ(v[k].TexCoord[1], uv[k][1]);
        EXPECT_FLOAT_EQ(v[4 + k].TexCoord[0], uv[k][0]);
        // The view axis as the normal.
        EXPECT_EQ(v[k].Normal[2], 1.0f);
        EXPECT_EQ((std::array<int, 4>{v[k].Color[0], v[k].Color[1], v[k].Color[2], v[k].Color[3]}),
                  (std::array<int, 4>{1, 2, 3, 128}));
        EXPECT_EQ((std::array<int, 4>{v[4 + k].Color[0], v[4 + k].Color[1], v[4 + k].Color[2], v[4 + k].Color[3]}),
                  (std::array<int, 4>{10, 20, 30, 255}));
    }
    // The box holds both particles with their half sizes.
    const auto& box = param<core::aabbox3df>("BBox");
    EXPECT_EQ(box.MinEdge, core::vector3df(-0.5f, -0.5f, 2));
    EXPECT_EQ(box.MaxEdge, core::vector3df(2, 3, 10.5f));
}

TEST_F(Bakers, BothAxisLocksKeepQuadsParallelToXYWhateverTheCamera)
{
    make(true, 1);
    system->AxisLock1 = true;
    system->AxisLock2 = true;
    system->Particles[0].Position = {0, 0, 5};
    system->Particles[0].Size = 4.0f;
    // A camera turned a quarter about Y.
    core::matrix4& view = param<core::matrix4>("ViewMatrix");
    view = core::matrix4();
    view[0] = 0;
    view[2] = -1;
    view[8] = 1;
    view[10] = 0;
    std::uint32_t vertices = 0, indices = 0;
    const std::vector<unsigned char> bytes = bake(vertices, indices);
    SBakedVertex v[4];
    std::memcpy(v, bytes.data(), sizeof(v));
    // The axes are used as given, then scaled: half extents 0.5 size along X and Y.
    EXPECT_FLOAT_EQ(v[0].Position[0], -2.0f);
    EXPECT_FLOAT_EQ(v[0].Position[1], 2.0f);
    EXPECT_FLOAT_EQ(v[2].Position[0], 2.0f);
    EXPECT_FLOAT_EQ(v[2].Position[1], -2.0f);
    for (const SBakedVertex& x : v)
        EXPECT_FLOAT_EQ(x.Position[2], 5.0f);
}

TEST_F(Bakers, SpinTurnsTheQuadAndAlignToVelocityAtRestCollapsesIt)
{
    make(true, 1);
    SParticle& p = system->Particles[0];
    p.Position = {0, 0, 5};
    p.Size = 2.0f;
    p.SpinAngle = 3.1415927f / 2.0f;
    p.SpinAxis = {0, 0, 1};
    std::uint32_t vertices = 0, indices = 0;
    std::vector<unsigned char> bytes = bake(vertices, indices);
    SBakedVertex v[4];
    std::memcpy(v, bytes.data(), sizeof(v));
    // A quarter turn: the upper-left corner (-1, 1) goes to (-1, -1) or (1, 1) by the turn's sign.
    EXPECT_NEAR(std::fabs(v[0].Position[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[0].Position[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(v[0].Position[0] * v[0].Position[1], 1.0f, 1e-5f);

    p.SpinAngle = 0.0f;
    system->AlignToVelocity = true;
    bytes = bake(vertices, indices);
    std::memcpy(v, bytes.data(), sizeof(v));
    for (const SBakedVertex& x : v) {
        EXPECT_EQ(x.Position[0], 0.0f);
        EXPECT_EQ(x.Position[1], 0.0f);
        EXPECT_EQ(x.Position[2], 5.0f);
    }
}

// A mesh template of 24 vertices (a cube's faces) with its own normals and texture coordinates.
boost::intrusive_ptr<scene::CMeshBuffer> cube(IVideoDriver& driver)
{
    const std::uint32_t mask = (1u << EVA_TEXCOORD0) | (1u << EVA_NORMAL);
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    boost::intrusive_ptr<IBuffer> vertices = driver.createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, true);
    const std::uint16_t stride = streams->setupStreams(vertices, mask | 1u);
    std::vector<float> data(24u * stride / 4u);
    for (unsigned i = 0; i < 24; ++i) {
        float* v = &data[i * stride / 4u];
        v[0] = static_cast<float>(i % 2);
        v[1] = static_cast<float>((i / 2) % 2);
        v[2] = static_cast<float>((i / 4) % 2);
        v[3] = 0.25f * static_cast<float>(i % 4);
        v[4] = 0.5f;
        v[5] = 0.0f;
        v[6] = 1.0f;
        v[7] = static_cast<float>(i);
    }
    auto* owned = new unsigned char[data.size() * 4];
    std::memcpy(owned, data.data(), data.size() * 4);
    vertices->reset(static_cast<unsigned>(data.size() * 4), owned, true);
    streams->setVertexCount(24);
    static std::uint16_t indexData[36];
    for (unsigned i = 0; i < 36; ++i)
        indexData[i] = static_cast<std::uint16_t>(i % 24);
    boost::intrusive_ptr<IBuffer> indices = driver.createBuffer(EBT_INDEX, EBU_NONE, sizeof(indexData), indexData, false);
    return new scene::CMeshBuffer(streams, CPrimitiveStream(indices, 0, 36, 0, 24, EIT_16BIT, EPT_TRIANGLES));
}

// Vertex memory on a 16-byte boundary takes each quad whole; off it, vertex by vertex: the
// same bytes either way, with and without normals in the layout.
TEST_F(Bakers, BillboardQuadsAreTheSameBytesOnAndOffA16ByteBoundary)
{
    for (const std::uint32_t mask : {0x60003u, 0x40003u}) {
        constexpr int kCount = 37;
        make(true, kCount, IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), mask));
        for (int i = 0; i < kCount; ++i) {
            SParticle& p = system->Particles[static_cast<std::size_t>(i)];
            const float f = static_cast<float>(i);
            p.Position = {0.5f * f - 9.0f, 0.25f * f, 3.0f + 0.125f * f};
            p.Velocity = {1.0f, f, -2.0f};
            p.Size = 0.1f + 0.05f * f;
            p.Color = SColor(0xFF000000u | static_cast<std::uint32_t>(i * 0x010203));
            p.TexTransform[2] = 0.01f * f;
            p.TexTransform[4] = 1.0f - 0.02f * f;
            p.SpinAngle = i % 3 == 0 ? 0.0f : 0.3f * f;
            p.SpinAxis = {i % 2 == 0 ? 1.0f : -1.0f, 0.0f, 0.0f};
        }
        system->applyPRenderData(system->Particles.begin(), system->Particles.end());
        const unsigned size = system->getRenderBufferSizeNeeded();
        ASSERT_GT(size, 0u);
        std::vector<unsigned char> memory(size + 32u);
        unsigned char* aligned = memory.data() + (16u - reinterpret_cast<std::uintptr_t>(memory.data()) % 16u);
        auto bakeAt = [&](unsigned char* at, int fill) {
            std::memset(at, fill, size);
            const boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(EBT_VERTEX, EBU_NONE, size, at, false);
            system->getRenderVertexStreams()->setupStreams(buffer, mask);
            const PRenderData* data = system->getRenderData(0);
            EXPECT_EQ(data->VertexStreams->getVertexCount(), 4u * kCount) << std::hex << mask;
            return std::vector<unsigned char>(at, at + std::size_t{4u * kCount} * data->VertexSize);
        };
        const std::vector<unsigned char> whole = bakeAt(aligned, 0xA5);
        const std::vector<unsigned char> byVertex = bakeAt(aligned + 4, 0xA5);
        ASSERT_EQ(whole.size(), std::size_t{4u * kCount} * (mask == 0x60003u ? 36u : 24u));
        EXPECT_TRUE(whole == byVertex) << std::hex << mask;
        // Every byte is written: memory filled otherwise gives the same bytes.
        EXPECT_TRUE(bakeAt(aligned, 0x5A) == whole) << std::hex << mask;
        system.reset();
    }
}

TEST_F(Bakers, MeshParticlesCopyTheTemplateAndMoveOnlyItsPositions)
{
    boost::intrusive_ptr<scene::CMeshBuffer> mesh = cube(*driver);
    make(false, 2, mesh);
    system->Particles[0].Position = {10, 0, 0};
    system->Particles[0].Size = 2.0f;
    system->Particles[1].Position = {0, 0, 20};
    system->Particles[1].Size = 1.0f;
    std::uint32_t vertices = 0, indices = 0;
    const std::vector<unsigned char> bytes = bake(vertices, indices);
    ASSERT_EQ(vertices, 48u);
    EXPECT_EQ(indices, 72u);
    const auto* out = reinterpret_cast<const float*>(bytes.data());
    const auto* in = static_cast<const float*>(mesh->getVertexStreams()->findStream(EVA_POSITION)->Buffer->getData());
    // Particle 1 is farther from the origin view: it comes first.
    for (unsigned p = 0; p < 2; ++p) {
        const float size = p == 0 ? 1.0f : 2.0f;
        const core::vector3df at = p == 0 ? core::vector3df(0, 0, 20) : core::vector3df(10, 0, 0);
        for (unsigned k = 0; k < 24; ++k) {
            const float* v = out + (p * 24 + k) * 8;
            const float* t = in + k * 8;
            EXPECT_FLOAT_EQ(v[0], at.X + t[0] * size);
            EXPECT_FLOAT_EQ(v[1], at.Y + t[1] * size);
            EXPECT_FLOAT_EQ(v[2], at.Z + t[2] * size);
            for (unsigned c = 3; c < 8; ++c)
                EXPECT_EQ(v[c], t[c]) << p << " " << k << " " << c;
        }
    }
}

TEST_F(Bakers, WithoutParticlesTheBoxStaysInvertedAndNothingIsDrawn)
{
    make(true, 1);
    system->Particles.clear();
    SColor white(0xFFFFFFFFu);
    system->update(0.0f, white);
    const auto& box = param<core::aabbox3df>("BBox");
    EXPECT_GT(box.MinEdge.X, box.MaxEdge.X);
    PRenderData* data = system->getRenderData(0);
    EXPECT_EQ(data->PrimitiveStream.IndexCount, 0u);
    EXPECT_EQ(data->PrimitiveStream.VertexEnd, 0u);
}

TEST_F(Bakers, BufferSizeNeededFollowsMaxParticles)
{
    make(true, 3);
    EXPECT_EQ(param<unsigned>("RBufferSizeNeeded"), 3u * 4u * 36u);
    param<int>("MaxParticles") = 0;
    system->init();
    EXPECT_EQ(param<unsigned>("RBufferSizeNeeded"), 0u);
}

TEST_F(Bakers, SharedBillboardGeometryPerLayoutAndIndexPatterns)
{
    auto first = IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
    auto second = IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
    auto other = IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x40003u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(IParticleSystemSceneNode::getBillboardMeshBufferCount(), 2u);

    auto indices = IParticleSystemSceneNode::getBillboardIndiceBuffer(driver.get(), 2);
    ASSERT_TRUE(indices);
    const auto* i16 = static_cast<const std::uint16_t*>(indices->getData());
    EXPECT_EQ(std::vector<std::uint16_t>(i16, i16 + 12),
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // A smaller request reuses it unchanged; a larger one refills it.
    EXPECT_EQ(IParticleSystemSceneNode::getBillboardIndiceBuffer(driver.get(), 1), indices);
    EXPECT_EQ(indices->getSize(), 24u);
    IParticleSystemSceneNode::getBillboardIndiceBuffer(driver.get(), 200);
    EXPECT_EQ(indices->getSize(), 200u * 12u);
    // 16-bit indices reach 16384 quads at most.
    IParticleSystemSceneNode::getBillboardIndiceBuffer(driver.get(), 20000);
    EXPECT_EQ(indices->getSize(), 16384u * 12u);
    const auto* all = static_cast<const std::uint16_t*>(indices->getData());
    EXPECT_EQ(all[16384u * 6u - 1u], 65535u);

    IParticleSystemSceneNode::deleteSharedBuffer();
    EXPECT_EQ(IParticleSystemSceneNode::getBillboardMeshBufferCount(), 0u);
    EXPECT_NE(IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u), first);
}

} // namespace

namespace {

TEST(RenderOrder, ParticlesEndFarthestFirstFromTheEyeNotFromTheViewTranslation)
{
    PSManager manager;
    std::unique_ptr<IParticleSystem<SParticle>> system(manager.createPCloudSystem(true, true));
    *static_cast<int*>(system->getParameter("MaxParticles")) = 200;
    *static_cast<float*>(system->getParameter("BirthRate")) = 200.0f;
    *static_cast<float*>(system->getParameter("Life")) = 100.0f;
    *static_cast<float*>(system->getParameter("Speed")) = 3.0f;
    *static_cast<int*>(system->getParameter("EmitterType")) = 1;
    // A camera at (0, 0, -10) looking along +Z: its view matrix translates by +10 along Z.
    core::matrix4& view = *static_cast<core::matrix4*>(system->getParameter("ViewMatrix"));
    view[14] = 10.0f;
    system->init();
    SColor white(0xFFFFFFFFu);
    for (int frame = 0; frame < 3; ++frame) {
        system->update(1.0f, white);
        ASSERT_EQ(system->getParticleCount(), 200);
        const core::vector3df eye(0, 0, -10);
        for (std::size_t i = 0; i < 200; ++i) {
            const SParticle p = system->getDrawnParticle(i);
            EXPECT_FLOAT_EQ(p.CameraDistance, p.Position.getDistanceFromSQ(eye));
            if (i > 0) {
                ASSERT_GE(system->getDrawnParticle(i - 1).CameraDistance, p.CameraDistance) << frame << " " << i;
            }
        }
    }
}

} // namespace

namespace {

// The cube template, damaged one way per case.
struct SBakeableCase {
    const char* Name;
    void (*Damage)(scene::CMeshBuffer& mesh, IVideoDriver& driver);
    const char* Why; // null: the bakers take it
};

} // namespace

// Templates from files reach the bakers only when the bake's block copies and index rewrites
// stay inside their buffers and land where the render layout expects each attribute.
TEST_F(Bakers, OnlyTemplatesTheBakersCanCopyAreTaken)
{
    static std::uint16_t wild[36];
    for (unsigned i = 0; i < 36; ++i)
        wild[i] = static_cast<std::uint16_t>(i == 35 ? 24 : i % 24);
    const SBakeableCase cases[] = {
        {"intact", [](scene::CMeshBuffer&, IVideoDriver&) {}, nullptr},
        {"normal stream moved",
         [](scene::CMeshBuffer& m, IVideoDriver&) { m.getVertexStreams()->findStream(EVA_NORMAL)->Offset += 4; },
         "its vertices are not laid out as the particle bakers write them"},
        {"wider stride",
         [](scene::CMeshBuffer& m, IVideoDriver&) {
             for (SVertexStream* s = m.getVertexStreams()->getStreamsBegin(); s != m.getVertexStreams()->getStreamsEnd(); ++s)
                 s->Stride = static_cast<std::uint16_t>(s->Stride + 4);
         },
         "its vertices are not laid out as the particle bakers write them"},
        {"more vertices than the buffer holds",
         [](scene::CMeshBuffer& m, IVideoDriver&) { m.getVertexStreams()->setVertexCount(25); },
         "its vertex buffer is shorter than its vertices"},
        {"too many vertices for 16-bit indices",
         [](scene::CMeshBuffer& m, IVideoDriver&) { m.getVertexStreams()->setVertexCount(70000); },
         "it has more vertices than 16-bit indices reach"},
        {"32-bit indices", [](scene::CMeshBuffer& m, IVideoDriver&) { m.getPrimitiveStream().IndexType = EIT_32BIT; },
         "its indices are not 16-bit triangles"},
        {"strips", [](scene::CMeshBuffer& m, IVideoDriver&) { m.getPrimitiveStream().PrimitiveType = EPT_TRIANGLE_STRIP; },
         "its indices are not 16-bit triangles"},
        {"indices past their buffer", [](scene::CMeshBuffer& m, IVideoDriver&) { m.getPrimitiveStream().Offset = 4; },
         "its index buffer is shorter than its indices"},
        {"an index past the vertices",
         [](scene::CMeshBuffer& m, IVideoDriver& d) {
             m.getPrimitiveStream().IndexBuffer = d.createBuffer(EBT_INDEX, EBU_NONE, sizeof(wild), wild, false);
         },
         "an index names a vertex it does not have"},
    };
    for (const SBakeableCase& c : cases) {
        SCOPED_TRACE(c.Name);
        boost::intrusive_ptr<scene::CMeshBuffer> mesh = cube(*driver);
        c.Damage(*mesh, *driver);
        const char* why = IParticleSystemSceneNode::whyNotBakeable(*mesh);
        if (c.Why == nullptr)
            EXPECT_EQ(why, nullptr) << why;
        else
            EXPECT_STREQ(why, c.Why);
    }
}

namespace {

struct SBillboardCase {
    const char* Name;
    bool AlignToVelocity;
    bool AxisLock1;
    bool AxisLock2;
    bool LocalSpace;
};

} // namespace

// The bake stores each particle's four vertices from values worked out once per particle: the
// bytes are those of the bakers' per-vertex writers, whatever the orientation options.
TEST_F(Bakers, BillboardVerticesAreThoseOfThePerVertexWriters)
{
    using Position = PSBillboardPositionBaker<SParticle>;
    using Tex = PSBillboardTexCoordsBaker<SParticle>;
    using Colour = PSBillboardColorBaker<SParticle>;
    using Normal = PSBillboardNormalBaker<SParticle>;
    for (const SBillboardCase& c :
         {SBillboardCase{"facing", false, false, false, false}, SBillboardCase{"along velocity", true, false, false, false},
          SBillboardCase{"first axis locked", false, true, false, false},
          SBillboardCase{"second axis locked", false, false, true, false},
          SBillboardCase{"both axes locked", false, true, true, false}, SBillboardCase{"local space", false, false, false, true}}) {
        const int n = 50;
        make(true, n);
        system->AlignToVelocity = c.AlignToVelocity;
        system->AxisLock1 = c.AxisLock1;
        system->AxisLock2 = c.AxisLock2;
        system->LocalSpace = c.LocalSpace;
        core::matrix4 world;
        world[0] = 0.0f;
        world[1] = 1.0f;
        world[4] = -1.0f;
        world[5] = 0.0f;
        world[12] = 3.0f;
        world[14] = -2.0f;
        system->setWorldMatrixPtr(&world);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-4.0f, 4.0f);
        for (SParticle& p : system->Particles) {
            p.Position = {u(random), u(random), u(random) + 12.0f};
            p.Velocity = {u(random), u(random), u(random)};
            p.Size = 0.5f + std::fabs(u(random));
            p.SpinAngle = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? 0.0f : u(random);
            p.SpinAxis = {u(random) > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
            p.Color = SColor(static_cast<std::uint32_t>(random()));
            for (float& t : p.TexTransform)
                t = u(random);
        }
        core::matrix4& view = param<core::matrix4>("ViewMatrix");
        view = core::matrix4();
        view[0] = std::cos(0.4f);
        view[2] = -std::sin(0.4f);
        view[8] = std::sin(0.4f);
        view[10] = std::cos(0.4f);
        view[13] = -1.5f;
        std::uint32_t vertices = 0, indices = 0;
        const std::vector<unsigned char> bytes = bake(vertices, indices);
        ASSERT_EQ(vertices, 4u * n) << c.Name;

        std::vector<SBakedVertex> expected(std::size_t{4} * n);
        Normal::perSystem(view);
        Position::getPerParticleSystemPosition(*system, view);
        for (int i = 0; i < n; ++i) {
            const SParticle p = system->getDrawnParticle(static_cast<std::size_t>(i));
            Tex::perParticle(p);
            Colour::perParticle(p);
            Position::getPerParticlePosition(*system, p);
            for (unsigned k = 0; k < 4; ++k) {
                SBakedVertex& v = expected[std::size_t{4} * static_cast<unsigned>(i) + k];
                Position::write(v.Position, p, k);
                Tex::write(v.TexCoord, p, k);
                Normal::write(v.Normal);
                Colour::write(v.Color, p);
            }
        }
        ASSERT_EQ(bytes.size(), expected.size() * sizeof(SBakedVertex)) << c.Name;
        EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0) << c.Name;
        system.reset();
    }
}

namespace {

// The order a stable sort gives: larger keys first, negative keys (and -0) last in index order.
std::vector<std::uint32_t> stableDecreasing(const std::vector<float>& keys)
{
    auto rank = [&](std::uint32_t i) {
        std::uint32_t b;
        std::memcpy(&b, &keys[i], 4);
        return (b & 0x80000000u) != 0 ? 0xFFFFFFFFu : ~b;
    };
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
    return order;
}

} // namespace

TEST(RenderOrder, TheRadixOrderIsTheStableOrderByDecreasingKey)
{
    std::mt19937 random(11);
    // The last: a single neighbour out of order.
    std::vector<std::vector<float>> tables = {{}, {3.0f}, {1, 1, 1, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {4, 3, 5, 2, 1}};
    tables.push_back({0.0f, -0.0f, -1.0f, std::numeric_limits<float>::infinity(), 2.0f, -0.0f, 0.0f,
                      std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()});
    std::vector<float> ties(5000);
    for (float& k : ties)
        k = static_cast<float>(std::uniform_int_distribution<int>(0, 40)(random));
    tables.push_back(ties);
    std::vector<float> spread(5000);
    for (float& k : spread)
        k = std::exp(std::uniform_real_distribution<float>(-30.0f, 30.0f)(random));
    tables.push_back(spread);
    // Keys differing only in their lowest bits, as particles at nearly one distance are.
    std::vector<float> close(3000);
    for (float& k : close)
        k = std::nextafter(100.0f, 200.0f) + static_cast<float>(std::uniform_int_distribution<int>(0, 3)(random)) *
                                                     std::numeric_limits<float>::epsilon() * 100.0f;
    tables.push_back(close);
    // Nearly in order, as from one frame to the next: neighbours swapped here and there, with
    // and without ties.
    std::vector<float> nearly(6000);
    for (std::size_t i = 0; i < nearly.size(); ++i)
        nearly[i] = static_cast<float>(nearly.size() - i);
    for (std::size_t i = 0; i + 1 < nearly.size(); i += 97)
        std::swap(nearly[i], nearly[i + 1 + i % 3]);
    tables.push_back(nearly);
    std::vector<float> nearlyTied(6000);
    for (std::size_t i = 0; i < nearlyTied.size(); ++i)
        nearlyTied[i] = static_cast<float>((nearlyTied.size() - i) / 4);
    for (std::size_t i = 0; i + 8 < nearlyTied.size(); i += 101)
        std::swap(nearlyTied[i], nearlyTied[i + 8]);
    tables.push_back(nearlyTied);
    // In order but for a few that belong far back (and a few far forward): one or two out of
    // place, yet most of the others move past them.
    std::vector<float> fewFar = nearly;
    fewFar.back() = 1e6f;
    fewFar[fewFar.size() - 2] = 2e6f;
    fewFar[fewFar.size() - 3] = 3e6f;
    tables.push_back(fewFar);
    std::vector<float> fewFarForward = nearly;
    fewFarForward[0] = 0.5f;
    fewFarForward[1] = 0.25f;
    tables.push_back(fewFarForward);
    // A few hundred keys or less, sorted by comparison: ties, -0 and a negative key among them,
    // on both sides of the size where the passes take over, and one neighbour out of order.
    for (const std::size_t n : {40u, 200u, 256u, 257u}) {
        std::vector<float> few(n);
        for (float& k : few)
            k = static_cast<float>(std::uniform_int_distribution<int>(0, 30)(random)) * 0.5f;
        few[n / 3] = -0.0f;
        few[n / 2] = -2.0f;
        tables.push_back(few);
    }
    std::vector<float> fewNearly(64);
    for (std::size_t i = 0; i < fewNearly.size(); ++i)
        fewNearly[i] = static_cast<float>(fewNearly.size() - i / 2);
    std::swap(fewNearly[20], fewNearly[22]);
    tables.push_back(fewNearly);
    // Many keys: spread by their top bits first, each group then finished apart: groups of
    // every size, groups whose keys differ only in their low or only in their middle bits, ties,
    // negative keys and -0.
    std::vector<float> manySpread(40000);
    for (float& k : manySpread)
        k = std::exp(std::uniform_real_distribution<float>(-30.0f, 30.0f)(random));
    manySpread[7] = -1.0f;
    manySpread[9000] = -0.0f;
    manySpread[20000] = manySpread[30000];
    tables.push_back(manySpread);
    std::vector<float> manyNear(30000);
    for (float& k : manyNear)
        k = std::uniform_real_distribution<float>(50.0f, 70.0f)(random);
    for (std::size_t i = 0; i < manyNear.size(); i += 13)
        manyNear[i] = 60.0f;
    tables.push_back(manyNear);
    std::vector<float> groups(20000);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::uint32_t r = static_cast<std::uint32_t>(random());
        // Middle bits only, low bits only, or anything.
        const std::uint32_t bits = i % 3 == 0 ? 0x42000000u | (r & 0x003FF800u)
                                   : i % 3 == 1 ? 0x43800000u | (r & 0x7FFu)
                                                : r & 0x7FFFFFFFu;
        std::memcpy(&groups[i], &bits, 4);
        if (std::isnan(groups[i]))
            groups[i] = 1.0f;
    }
    tables.push_back(groups);
    // Many keys alike in their top bits (one exponent, the same first mantissa bit): the passes
    // over the lower digits alone, ties among them.
    std::vector<float> manySameTop(12000);
    for (float& k : manySameTop)
        k = std::uniform_real_distribution<float>(1.0f, 1.49f)(random);
    for (std::size_t i = 0; i < manySameTop.size(); i += 17)
        manySameTop[i] = 1.25f;
    tables.push_back(manySameTop);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::vector<std::uint32_t> order;
        std::vector<std::uint64_t> a, b;
        ps::detail::sortByDecreasingKey(tables[t], order, a, b);
        EXPECT_EQ(order, stableDecreasing(tables[t])) << "table " << t;
    }
}

namespace {

enum class EArrangement { Sorted, Near, FewFar, Reversed, Shuffled };

struct SMoveCase {
    const char* Name;
    int Count;
    EArrangement Arrangement;
    int Reach;      // how far Near moves a record at most
    int Distances;  // distinct distances (0: all different)
};

} // namespace

// Moving the records into drawing order keeps every record whole and gives the stable order by
// decreasing distance, ties in their earlier order, whether the records moved a little (as
// from one frame to the next), a few far (dead particles' places taken by ones from the end)
// or all far.
TEST(RenderOrder, RecordsMovedIntoOrderStayWholeInTheStableOrder)
{
    const SMoveCase cases[] = {
        {"sorted", 1000, EArrangement::Sorted, 0, 0},
        {"neighbours", 1000, EArrangement::Near, 1, 0},
        {"near", 5000, EArrangement::Near, 7, 0},
        {"farther", 5000, EArrangement::Near, 300, 0},
        {"near with ties", 5000, EArrangement::Near, 20, 40},
        {"a few far", 5000, EArrangement::FewFar, 0, 0},
        {"a few far and near", 5000, EArrangement::FewFar, 9, 0},
        {"reversed", 1000, EArrangement::Reversed, 0, 0},
        {"reversed ties", 1000, EArrangement::Reversed, 0, 3},
        {"shuffled", 5000, EArrangement::Shuffled, 0, 0},
        {"two swapped", 2, EArrangement::Reversed, 0, 0},
        {"one", 1, EArrangement::Sorted, 0, 0},
    };
    std::mt19937 random(5);
    for (const SMoveCase& c : cases) {
        PSManager manager;
        std::unique_ptr<IParticleSystem<SParticle>> system(manager.createPCloudSystem(true, true));
        system->reserveStorage(c.Count);
        const std::size_t n = static_cast<std::size_t>(c.Count);
        system->Particles.resize(n);
        // Sorted farthest first along -Z from the eye at the origin (the identity view), then
        // arranged; each record carries its number and values of its own in every field.
        for (std::size_t i = 0; i < n; ++i) {
            SParticle& p = system->Particles[i];
            const float d = c.Distances > 0 ? static_cast<float>(c.Distances - static_cast<int>(i) * c.Distances / c.Count)
                                            : static_cast<float>(n - i);
            p.Position = {0.0f, 0.0f, -d};
            p.Velocity = {static_cast<float>(i), 1.0f, 2.0f};
            p.Color = SColor(static_cast<std::uint32_t>(random()));
            for (float& t : p.TexTransform)
                t = static_cast<float>(random() % 1000);
            p.AnimOffset = static_cast<float>(i);
            p.Age = 0.5f;
            p.LifeTime = static_cast<float>(i) + 10.0f;
            p.Size = 1.0f + static_cast<float>(i % 7);
            p.SpinAngle = static_cast<float>(i % 5);
            p.CameraDistance = p.Position.getDistanceFromSQ(core::vector3df(0, 0, 0));
        }
        auto& particles = system->Particles;
        switch (c.Arrangement) {
        case EArrangement::Sorted: break;
        case EArrangement::FewFar:
            // As when dead particles' places are taken by ones from the end.
            for (std::size_t i = 0; i < 5; ++i)
                std::swap(particles[i * 37], particles[n - 1 - i * 101]);
            [[fallthrough]];
        case EArrangement::Near:
            // Shuffled within runs of Reach + 1: no record moves farther than Reach.
            for (std::size_t i = 0; c.Reach > 0 && i < n; i += static_cast<std::size_t>(c.Reach) + 1)
                std::shuffle(particles.begin() + static_cast<std::ptrdiff_t>(i),
                             particles.begin() + static_cast<std::ptrdiff_t>(std::min(n, i + c.Reach + 1)), random);
            break;
        case EArrangement::Reversed: std::reverse(particles.begin(), particles.end()); break;
        case EArrangement::Shuffled: std::shuffle(particles.begin(), particles.end(), random); break;
        }
        const std::vector<SParticle> before = particles;
        std::vector<float> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = before[i].CameraDistance;
        const std::vector<std::uint32_t> order = stableDecreasing(keys);

        system->applyPRenderData(particles.begin(), particles.end());
        ASSERT_EQ(system->getParticleCount(), c.Count) << c.Name;
        for (std::size_t i = 0; i < n; ++i) {
            const SParticle drawn = system->getDrawnParticle(i);
            ASSERT_EQ(std::memcmp(&drawn, &before[order[i]], sizeof(SParticle)), 0) << c.Name << " " << i;
        }
    }
}

// The plan of the in-place move: each cycle of the permutation once, from its first place,
// places that keep their record left out, and the order left as the identity.
TEST(RenderOrder, TheMovePlanFollowsEachCycleOnceFromItsFirstPlace)
{
    constexpr std::uint32_t S = ps::detail::kCycleStart;
    struct SPlanCase {
        const char* Name;
        std::vector<std::uint32_t> Order;
        std::vector<std::uint32_t> Steps;
    };
    const SPlanCase cases[] = {
        {"empty", {}, {}},
        {"in order", {0, 1, 2, 3}, {}},
        {"two swapped", {1, 0}, {0 | S, 1}},
        {"three in a cycle", {2, 0, 1}, {0 | S, 2, 1}},
        {"two cycles around a kept place", {1, 0, 2, 4, 5, 3}, {0 | S, 1, 3 | S, 4, 5}},
    };
    for (const SPlanCase& c : cases) {
        std::vector<std::uint32_t> order = c.Order;
        std::vector<std::uint32_t> steps = {7u};
        ps::detail::planCycleMoves(order, steps);
        EXPECT_EQ(steps, c.Steps) << c.Name;
        for (std::uint32_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], i) << c.Name;
    }
}

namespace {

// FNV-1a over bytes, carried from one call to the next.
std::uint64_t fnv(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ b[i]) * 0x100000001B3ull;
    return hash;
}

struct SPinnedRun {
    const char* Name;
    bool Billboard;
    bool Normals;
    float Speed;
    bool AlignToVelocity;
    bool LocalSpace;
    // What the particles and their vertices hash to over the whole run.
    std::uint64_t Records;
    std::uint64_t Vertices;
};

} // namespace

// A whole run pinned to its bytes: thousands of particles born, dying, growing, fading, spinning
// and passing one another before a turning camera, each frame's records back to front and baked
// vertices hashed. Any change to how the particles are kept, ordered or baked must leave every
// byte as it was.
TEST_F(Bakers, AWholeRunKeepsEveryRecordAndVertexByteForByte)
{
    const SPinnedRun runs[] = {
        {"passing", true, true, 2.0f, false, false, 0xf3a2b73917b6ed93ull, 0x442bbfc985e99da4ull},
        {"along velocity, local", true, false, 1.0f, true, true, 0xe7d290bf9ed215c4ull, 0x493a18275f414e1cull},
        {"still", true, true, 0.0f, false, false, 0xe99a0d27c921408cull, 0x7ac71522c2896304ull},
        {"mesh", false, true, 2.0f, false, false, 0xf3a2b73917b6ed93ull, 0x10e8f62f4732987dull},
    };
    for (const SPinnedRun& run : runs) {
        constexpr int kMax = 3000;
        system.reset(manager.createPCloudSystem(run.Billboard, run.Normals));
        param<int>("MaxParticles") = kMax;
        param<float>("BirthRate") = 20000.0f;
        param<float>("Life") = 0.6f;
        param<float>("LifeVariation") = 0.8f;
        param<float>("Speed") = run.Speed;
        param<float>("SpeedVariation") = 0.5f;
        param<int>("EmitterType") = run.Speed == 0.0f ? 0 : 1;
        param<float>("TargetSize") = 0.5f;
        param<float>("SizeVariation") = 0.5f;
        param<float>("SizeGrowthTime") = 0.1f;
        param<float>("SizeFadeTime") = 0.2f;
        param<float>("SpinTime") = 0.7f;
        param<float>("SpinVariation") = 0.3f;
        param<float>("SpinPhase") = 1.0f;
        const std::uint32_t mask = run.Normals ? 0x60003u : 0x40003u;
        template_ = IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), mask);
        param<const scene::CMeshBuffer*>("RenderMesh") = template_.get();
        param<boost::intrusive_ptr<IBuffer>>("OutIndexBuffer") =
            IParticleSystemSceneNode::getIndiceBuffer(driver.get(), static_cast<unsigned>(kMax), template_);
        system->AlignToVelocity = run.AlignToVelocity;
        system->LocalSpace = run.LocalSpace;
        core::matrix4 world;
        system->setWorldMatrixPtr(&world);
        system->init();
        std::uint64_t records = 0xCBF29CE484222325ull;
        std::uint64_t vertices = 0xCBF29CE484222325ull;
        SColor colour(0xFF406080u);
        int most = 0;
        for (int frame = 0; frame < 30; ++frame) {
            world[12] = 0.25f * static_cast<float>(frame);
            world[13] = std::sin(0.3f * static_cast<float>(frame));
            const float a = 0.1f * static_cast<float>(frame);
            core::matrix4& view = param<core::matrix4>("ViewMatrix");
            view = core::matrix4();
            view[0] = std::cos(a);
            view[2] = -std::sin(a);
            view[8] = std::sin(a);
            view[10] = std::cos(a);
            view[14] = 6.0f;
            system->update(0.05f, colour);
            const std::uint32_t n = static_cast<std::uint32_t>(system->getParticleCount());
            most = std::max(most, static_cast<int>(n));
            for (std::uint32_t i = 0; i < n; ++i) {
                const SParticle p = system->getDrawnParticle(i);
                records = fnv(records, &p, sizeof p);
            }
            records = fnv(records, &param<core::aabbox3df>("BBox"), sizeof(core::aabbox3df));
            const boost::intrusive_ptr<CVertexStreams> streams = system->getRenderVertexStreams();
            const std::uint32_t vpp = template_->getVertexStreams()->getVertexCount();
            ASSERT_EQ(driver->getProcessBuffer(EPBT_SHARED, 0, vpp * n, mask, streams, nullptr, false), EDAR_SUCCESS);
            PRenderData* data = system->getRenderData(0);
            ASSERT_EQ(data->VertexStreams->getVertexCount(), vpp * n) << run.Name;
            const auto* bytes = static_cast<const unsigned char*>(streams->findStream(EVA_POSITION)->Buffer->getData());
            vertices = fnv(vertices, bytes, std::size_t{vpp} * n * data->VertexSize);
            driver->releaseProcessBuffer(EPBT_SHARED, streams, 0, mask, nullptr);
        }
        // The run fills the system.
        EXPECT_GT(most, kMax / 2) << run.Name;
        EXPECT_EQ(records, run.Records) << run.Name << std::hex << " records 0x" << records;
        EXPECT_EQ(vertices, run.Vertices) << run.Name << std::hex << " vertices 0x" << vertices;
        system.reset();
    }
}
