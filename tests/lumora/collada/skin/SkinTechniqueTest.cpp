/*
 * Checks which skinning technique suits a material, what the engine factory hands out, and whether
 * software skinning computes the right vertices. The choice cases turn short pass descriptions
 * into shader programs and ask the techniques about them. The skinning tests share a fixture that
 * owns a small random mesh with two joints: init gives the entry a proxy buffer,
 * onPrepareBufferForRendering then fills it with skinned positions and normals, and the result is
 * read back and compared with a separate double-precision skinner. init has to come first, because
 * the later step works on the proxy it made.
 */
#include "SkinTestSupport.h"

#include "lumora/collada/detail/CHardwareMatrixSkinTechnique.h"
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/device/VOdeZorazoz.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/ShaderTestSupport.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::collada;

namespace {

// Both streams are needed to skin in the shader: the indices pick the matrices and the weights
// blend them. A shader that reads only one of them does not count.
constexpr std::uint32_t SkinStreams = (1u << video::EVA_SKIN_WEIGHTS) | (1u << video::EVA_SKIN_INDICES);
constexpr std::uint32_t PositionBit = 1u << video::EVA_POSITION;

// One pass's shader as a test case states it.
struct PassShader {
    // When false, the pass gets no shader at all and the other fields are ignored.
    bool present = true;
    std::uint32_t mask = PositionBit;
    // Palette size in the vertex stage; 0 for no palette parameter.
    std::uint16_t palette = 0;
};

struct ChoiceCase {
    const char* name;
    std::vector<PassShader> passes;
    // Compared with the palette size of the shader: 30 joints fit a palette of 30 but not one of
    // 29.
    std::uint32_t joints;
    bool hardware;
};

class SkinTechniqueChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SkinTechniqueChoice, HardwareOnlyWhenTheShaderSkinsWithEnoughMatrices)
{
    // Keeps the programs alive until the checks are done.
    std::vector<boost::intrusive_ptr<shadertest::TestProgram>> programs;
    // Sized once and not grown afterwards, since the technique below points into this storage.
    std::vector<video::SRenderPass> passes(GetParam().passes.size());
    for (std::size_t p = 0; p < passes.size(); ++p) {
        const PassShader& s = GetParam().passes[p];
        if (!s.present)
            continue;
        boost::intrusive_ptr<shadertest::TestProgram> program(new shadertest::TestProgram(static_cast<std::uint16_t>(p + 1), "skin", nullptr));
        program->setMask(s.mask);
        std::vector<video::SShaderParameterDef> defs;
        // Each program has this other 4x4 matrix first, so the palette has to be recognised by its
        // parameter type and not by its value type or position.
        defs.emplace_back("world", video::ESPT_CONSTANT, video::ESPVT_FLOAT4X4, 1, 0, 255);
        if (s.palette != 0)
            defs.emplace_back("bones", video::ESPT_BONE_MATRICES, video::ESPVT_FLOAT4X4, s.palette, 1, 255);
        program->setParameters(video::ESS_VERTEX, defs);
        passes[p].Shader = program;
        programs.push_back(program);
    }
    video::STechnique technique;
    technique.PassCount = static_cast<unsigned char>(passes.size());
    // A technique without passes gets a null pointer with the count 0, so the check must look at
    // the count before it reads the first pass.
    technique.Passes = passes.empty() ? nullptr : passes.data();

    EXPECT_EQ(detail::CHardwareMatrixSkinTechnique::checkAvailabilityStatic(technique, GetParam().joints),
              GetParam().hardware);
    SSkinData skin;
    SSkinCache cache;
    // Accepts the same technique in each case, even with no passes or no shader, so a mesh that
    // hardware skinning refuses still has a way to be drawn.
    detail::CSoftwareSkinTechnique software(skin, cache);
    EXPECT_TRUE(software.checkAvailability(technique, GetParam().joints)); // always the fallback
}

// The cases show two different rules. The skin streams may be read by any pass, as their masks are
// taken together, while the palette must be in the first pass: 64 matrices in the second pass do
// not help if the first has none.
INSTANTIATE_TEST_SUITE_P(
    Techniques, SkinTechniqueChoice,
    ::testing::Values(
        ChoiceCase{"PaletteLargeEnough", {{true, PositionBit | SkinStreams, 30}}, 30, true},
        ChoiceCase{"PaletteTooSmall", {{true, PositionBit | SkinStreams, 29}}, 30, false},
        ChoiceCase{"NoPalette", {{true, PositionBit | SkinStreams, 0}}, 1, false},
        ChoiceCase{"ReadsOnlyTheWeights", {{true, PositionBit | (1u << video::EVA_SKIN_WEIGHTS), 64}}, 1, false},
        ChoiceCase{"ReadsNoSkinStreams", {{true, PositionBit, 64}}, 1, false},
        ChoiceCase{"StreamsReadByALaterPass", {{true, PositionBit, 64}, {true, SkinStreams, 0}}, 1, true},
        ChoiceCase{"PaletteOnlyInALaterPass", {{true, SkinStreams, 0}, {true, SkinStreams, 64}}, 1, false},
        ChoiceCase{"FirstPassWithoutShader", {{false}, {true, SkinStreams, 64}}, 1, false},
        ChoiceCase{"NoPasses", {}, 1, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return vntest::CaseName(info.param.name); });

// The factory hands out both techniques over the mesh's skin and cache, and no resource manager.
TEST(EngineFactorySkinSlots, DefaultsMakeTheTwoTechniques)
{
    // Both objects must outlive the techniques, which refer to them instead of copying them; the
    // address comparisons at the end check that.
    SSkinData skin;
    SSkinCache cache;
    VOdeZorazoz* factory = VOdeZorazoz::getInstance();
    EXPECT_EQ(factory->createResourceManager(), nullptr);
    std::unique_ptr<detail::ISkinTechnique> software = factory->createSoftwareSkinTechnique(skin, cache);
    std::unique_ptr<detail::ISkinTechnique> hardware = factory->createHardwareMatrixSkinTechnique(skin, cache);
    ASSERT_NE(dynamic_cast<detail::CSoftwareSkinTechnique*>(software.get()), nullptr);
    ASSERT_NE(dynamic_cast<detail::CHardwareMatrixSkinTechnique*>(hardware.get()), nullptr);
    // Software skinning writes finished vertices and needs somewhere to put them. With the
    // hardware technique the vertex shader transforms the source vertices, so no output is needed.
    EXPECT_TRUE(software->needOutputBuffer());
    EXPECT_FALSE(hardware->needOutputBuffer());
    EXPECT_EQ(&software->getSkin(), &skin);
    EXPECT_EQ(&hardware->getCache(), &cache);
}

// A factory that replaces a single slot. It answers a request for the hardware technique with the
// software one, so the replacement can be recognised by needOutputBuffer.
class ReplacingFactory : public VOdeZorazoz {
public:
    std::unique_ptr<detail::ISkinTechnique> createHardwareMatrixSkinTechnique(SSkinData& skin,
                                                                              SSkinCache& cache) override
    {
        ++hardwareMade;
        // The qualified call goes straight to the base version of the other slot, so an override
        // of that slot would not be used here.
        return VOdeZorazoz::createSoftwareSkinTechnique(skin, cache);
    }
    int hardwareMade = 0;
};

TEST(EngineFactorySkinSlots, AReplacementOverridesOneSlotAndKeepsTheOthers)
{
    SSkinData skin;
    SSkinCache cache;
    {
        // Constructing the object is enough to make it the current instance. The enclosing block
        // ends its life before the last check.
        ReplacingFactory replacement;
        ASSERT_EQ(VOdeZorazoz::getInstance(), &replacement);
        auto hardware = VOdeZorazoz::getInstance()->createHardwareMatrixSkinTechnique(skin, cache);
        EXPECT_EQ(replacement.hardwareMade, 1);
        EXPECT_TRUE(hardware->needOutputBuffer());
        // Not overridden, so the call ends in the base class although the instance is the
        // replacement.
        auto software = VOdeZorazoz::getInstance()->createSoftwareSkinTechnique(skin, cache);
        EXPECT_NE(dynamic_cast<detail::CSoftwareSkinTechnique*>(software.get()), nullptr);
        EXPECT_EQ(VOdeZorazoz::getInstance()->createResourceManager(), nullptr);
    }
    // Once the replacement is destroyed, there must still be an instance to ask.
    EXPECT_NE(VOdeZorazoz::getInstance(), nullptr);
}

} // namespace

namespace {

// A source buffer of `vertices` vertices with interleaved positions and normals, skinned by the
// software technique into a driver process buffer.
struct SSoftwareFixture {
    boost::intrusive_ptr<video::IVideoDriver> driver{new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    skintest::SWeightTable table;
    std::vector<float> sourceData;
    std::vector<float> inverseBind;
    std::vector<std::string> names{"a", "b"};
    // Holds plain pointers into table, inverseBind and names. Those must not grow or be replaced
    // once the constructor has filled this in, and a copied fixture would still point into the
    // first one.
    SSkinData skin;
    SSkinCache cache;
    boost::intrusive_ptr<scene::CMeshBuffer> source;
    // The cache points at these two elements, so the vector has to keep its size.
    std::vector<core::matrix4> joints{core::matrix4(), core::matrix4()};

    explicit SSoftwareFixture(std::uint32_t vertices)
    {
        // Set before the first add, because the record size depends on it: 4 * (2 + 1) = 12 bytes.
        table.influences = 2;
        // A fixed seed gives the same mesh and joints in every run, so a failure can be repeated.
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            // Even vertices get 0.25 and 0.75, odd ones 0.75 and 0.25. The weights add up to one
            // and none is zero, so both joints act on each vertex.
            const float w = 0.25f + 0.5f * static_cast<float>(v % 2);
            table.add({0, 1}, {w, 1.0f - w});
            // Six floats for each vertex: three for the position, then three for the normal.
            for (int k = 0; k < 6; ++k)
                sourceData.push_back(d(rng));
        }
        for (int j = 0; j < 2; ++j) {
            core::matrix4 ib;
            // Moves joint 1 by one along x and leaves joint 0 at the identity, so that exchanged
            // inverse bind matrices would change the result.
            ib[12] = static_cast<float>(j);
            inverseBind.insert(inverseBind.end(), ib.pointer(), ib.pointer() + 16);
            joints[j] = skintest::randomAffine(rng);
        }
        skin.JointCount = 2;
        skin.Influences = 2;
        // Taken only after the loop, since each insert may move the vector's storage.
        skin.InverseBindMatrices = inverseBind.data();
        const core::matrix4 bs;
        std::memcpy(skin.BindShapeMatrix, bs.pointer(), 64);
        // By reference, because the skin keeps the character pointers: those of a copy would
        // dangle after each pass.
        for (const std::string& n : names)
            skin.JointNames.push_back(n.c_str());
        // As with the matrices, the pointer is taken after the last add.
        skin.Weights = table.bytes.data();
        skin.WeightVertexCount = table.count();

        const std::uint32_t mask = PositionBit | (1u << video::EVA_NORMAL);
        boost::intrusive_ptr<video::IBuffer> buffer = driver->createBuffer(
            video::EBT_VERTEX, video::EBU_NONE, static_cast<unsigned>(sourceData.size() * 4), sourceData.data(), false);
        boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(mask);
        streams->setupStreams(buffer, mask);
        streams->setVertexCount(vertices);
        video::CPrimitiveStream primitives(nullptr, 0, 0, 0, vertices, video::EIT_16BIT, video::EPT_TRIANGLES);
        source = new scene::CMeshBuffer(streams, primitives);
        // Joints already resolved, as after attach.
        cache.Joints = {&joints[0], &joints[1]};
        // No skinning matrix has been computed yet, so the technique is told to build them from
        // the joints before it uses them.
        cache.Flags = SSkinCache::MatricesStale;
    }

    // Uses the engine's own function for the matrices, so expectSkinned tests the blending of
    // vertices and not the product of joint, inverse bind and bind shape matrix.
    std::vector<core::matrix4> palette() const
    {
        std::vector<core::matrix4> p(2);
        for (int j = 0; j < 2; ++j)
            detail::computeSkinningMatrix(&joints[j], &inverseBind[16 * j], skin.BindShapeMatrix, p[j]);
        return p;
    }

    // Reads the proxy's streams back and compares each vertex with the reference. A failed ASSERT
    // leaves only this function, not the test that called it.
    void expectSkinned(const scene::CMeshBuffer& proxy)
    {
        const video::SVertexStream* pos = proxy.getVertexStreams()->getStream(video::EVA_POSITION);
        const video::SVertexStream* nrm = proxy.getVertexStreams()->getStream(video::EVA_NORMAL);
        ASSERT_TRUE(pos && pos->Buffer && nrm && nrm->Buffer);
        // Mapped for reading; the mappings end with this function, before a caller gives the
        // buffer back.
        video::SVertexStream::SMapBuffer<const float> p(*pos, video::EBRMA_READ), n(*nrm, video::EBRMA_READ);
        ASSERT_TRUE(p.get() && n.get());
        const std::vector<core::matrix4> pal = palette();
        for (std::uint32_t v = 0; v < table.count(); ++v) {
            double ep[3], en[3];
            // Positions are skinned as points and take the translation, while the normals below
            // are skinned as directions and do not. For vertex 2 the position starts at float 12
            // and the normal at 15.
            skintest::referenceSkin(pal, table, v, &sourceData[6 * v], true, ep);
            skintest::referenceSkin(pal, table, v, &sourceData[6 * v + 3], false, en);
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR((&p[v])[r], ep[r], 1e-4) << v;
                EXPECT_NEAR((&n[v])[r], en[r], 1e-4) << v;
            }
        }
    }
};

// Shared mode: nothing kept; each draw takes a scratch buffer, skins into it and gives it back.
TEST(SoftwareSkinTechnique, SkinsIntoAScratchBufferBeforeEachDraw)
{
    SSoftwareFixture f(64);
    detail::CSoftwareSkinTechnique technique(f.skin, f.cache);
    SSkinBuffer entry;
    // False here and true in kept mode: with sharing, the entry gets a proxy but no output of its
    // own.
    EXPECT_FALSE(technique.init(entry, f.source.get(), f.driver.get(), true));
    ASSERT_TRUE(entry.ProxyBuffer);
    // The proxy reads the skin streams from the shared weight buffer.
    const video::SVertexStream* indices = entry.ProxyBuffer->getVertexStreams()->getStream(video::EVA_SKIN_INDICES);
    ASSERT_NE(indices, nullptr);
    // Four bytes of joint indices and two weights of four bytes each. With 64 vertices the whole
    // buffer has 768 bytes.
    EXPECT_EQ(indices->Stride, 12u);
    EXPECT_EQ(indices->Buffer->getSize(), f.table.bytes.size());
    EXPECT_EQ(entry.ProxyBuffer->getVertexStreams()->getStream(video::EVA_POSITION)->Buffer, nullptr);

    const auto result = technique.onPrepareBufferForRendering(static_cast<E_PREPARE_BUFFER_STEP>(1), 0,
                                                              f.driver.get(), entry, f.source.get());
    ASSERT_TRUE((result & video::EDAR_SUCCESS) != 0) << result;
    // Has to happen before the release below, which takes the scratch buffer away from the proxy
    // again.
    f.expectSkinned(*entry.ProxyBuffer);
    f.driver->releaseProcessBuffer(video::EPBT_SHARED, entry.ProxyBuffer->getVertexStreams(), 0,
                                   PositionBit | (1u << video::EVA_NORMAL), nullptr);
    EXPECT_EQ(entry.ProxyBuffer->getVertexStreams()->getStream(video::EVA_POSITION)->Buffer, nullptr);
}

// Kept mode: the buffer keeps its own output, skinned at registration.
TEST(SoftwareSkinTechnique, KeepsItsOwnOutputWithoutSharing)
{
    SSoftwareFixture f(10);
    detail::CSoftwareSkinTechnique technique(f.skin, f.cache);
    SSkinBuffer entry;
    EXPECT_TRUE(technique.init(entry, f.source.get(), f.driver.get(), false));
    // Step 0 fills the output in kept mode, where the shared test used step 1 just before drawing.
    const auto result = technique.onPrepareBufferForRendering(static_cast<E_PREPARE_BUFFER_STEP>(0), 0,
                                                              f.driver.get(), entry, f.source.get());
    ASSERT_TRUE((result & video::EDAR_SUCCESS) != 0) << result;
    f.expectSkinned(*entry.ProxyBuffer);
}

// A mesh without tangents or binormals: the streams it lacks are not written, so the
// quantisation records stored after the streams keep the source's values.
TEST(SoftwareSkinTechnique, LeavesTheRecordsOfAMeshWithoutTangentsAlone)
{
    SSoftwareFixture f(4);
    video::CVertexStreams& source = *f.source->getVertexStreams();
    // Six different values, so that a stray write or a mix-up of scale and offset would show.
    source.getRecords()[0].Scale.set(2.0f, 3.0f, 4.0f);
    source.getRecords()[0].Offset.set(5.0f, 6.0f, 7.0f);
    detail::CSoftwareSkinTechnique technique(f.skin, f.cache);
    SSkinBuffer entry;
    EXPECT_TRUE(technique.init(entry, f.source.get(), f.driver.get(), false));
    ASSERT_TRUE(entry.ProxyBuffer);
    const video::CVertexStreams& proxy = *entry.ProxyBuffer->getVertexStreams();
    EXPECT_EQ(proxy.findStream(video::EVA_TANGENT0), nullptr);
    EXPECT_EQ(proxy.findStream(video::EVA_BINORMAL0), nullptr);
    // Asserted first because the next lines read record 0.
    ASSERT_GE(proxy.getRecordCount(), 1u);
    EXPECT_EQ(proxy.getRecords()[0].Scale, core::vector3df(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(proxy.getRecords()[0].Offset, core::vector3df(5.0f, 6.0f, 7.0f));
    const auto result = technique.onPrepareBufferForRendering(static_cast<E_PREPARE_BUFFER_STEP>(0), 0,
                                                              f.driver.get(), entry, f.source.get());
    ASSERT_TRUE((result & video::EDAR_SUCCESS) != 0) << result;
    f.expectSkinned(*entry.ProxyBuffer);
}

// A weight table shorter than the buffer is not read past its end.
TEST(SoftwareSkinTechnique, LeavesABufferItsWeightsDoNotCover)
{
    SSoftwareFixture f(8);
    f.skin.WeightVertexCount = 4;
    detail::CSoftwareSkinTechnique technique(f.skin, f.cache);
    SSkinBuffer entry;
    technique.init(entry, f.source.get(), f.driver.get(), false);
    technique.onPrepareBufferForRendering(static_cast<E_PREPARE_BUFFER_STEP>(0), 0, f.driver.get(), entry,
                                          f.source.get());
    SUCCEED();
}

} // namespace
