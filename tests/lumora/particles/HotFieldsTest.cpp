// Particle-cloud billboards run their update and bake on the hot fields kept in arrays of their
// own: frame after frame they give the same vertices, box, count and (when asked for) the same
// records as a system that runs every step over the records (one with a force that does
// nothing), through births, deaths, reorderings and record access between frames.
#include "lumora/core/Init.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::ps;
using namespace lumora::video;

namespace {

// Keeps a system on the records: with a force its steps do not all work on each particle alone.
class NoForce : public PForce<SParticle> {
public:
    NoForce() : PForce<SParticle>(this, 0) {}
    void apply(iterator, iterator, IParticleContext<SParticle>&) override {}
};

struct SCase {
    const char* Name;
    float Speed;
    float SpeedVariation;
    float Life;
    float LifeVariation;
    float BirthRate;
    int MaxParticles;
    float SpinTime;
    float SizeGrowthTime;
    float SizeFadeTime;
    bool AlignToVelocity;
    // Every so many frames the records are read (and one written) between updates; 0: never.
    int TouchEvery;
    // A texture transform written into one record: the bake needs the records then.
    bool TextureTransform;
    // From this frame on the first system has a force too (its steps go back to the records,
    // with the particles born in that frame); 0: never.
    int ForceFrom = 0;
    // 1 a sphere; any shape past the known ones puts every particle at the emitter.
    int EmitterType = 1;
};

const SCase kCases[] = {
    {"Moving", 2.0f, 0.5f, 100.0f, 0.0f, 1e6f, 3000, 0.0f, 0.0f, 0.0f, false, 0, false},
    {"Still", 0.0f, 0.0f, 100.0f, 0.0f, 1e6f, 3000, 0.0f, 0.0f, 0.0f, false, 0, false},
    {"ShortLivesAndBirths", 1.5f, 1.0f, 0.4f, 0.6f, 4000.0f, 2500, 0.0f, 0.1f, 0.2f, false, 0, false},
    {"SpinningAlongTheVelocity", 1.0f, 0.8f, 1.0f, 1.0f, 1500.0f, 1200, 0.7f, 0.0f, 0.3f, true, 0, false},
    {"RecordsReadBetweenFrames", 1.5f, 1.0f, 0.5f, 0.5f, 3000.0f, 2000, 0.5f, 0.2f, 0.0f, false, 3, false},
    {"ATextureTransform", 1.0f, 0.5f, 0.6f, 0.4f, 2000.0f, 1500, 0.0f, 0.0f, 0.0f, false, 4, true},
    {"AFewParticles", 0.5f, 1.0f, 0.3f, 0.2f, 60.0f, 40, 0.3f, 0.0f, 0.1f, false, 0, false},
    {"AForceOnTheWay", 1.5f, 1.0f, 0.5f, 0.5f, 3000.0f, 2500, 0.5f, 0.1f, 0.1f, false, 0, false, 25},
    // Every particle at one point: all at one distance, so the drawing order is the ties' order
    // alone, through births and deaths (their sizes differ, so the quads show it).
    {"TiesAtOnePoint", 0.0f, 0.0f, 0.3f, 0.6f, 3000.0f, 1500, 0.0f, 0.1f, 0.1f, false, 5, false, 0, 99},
};

class HotFields : public ::testing::TestWithParam<SCase> {
protected:
    void SetUp() override
    {
        lumora::init();
        driver = new CNullDriver(static_cast<video::IDriverHost*>(nullptr));
        quad = IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
        lanes.reset(make());
        records.reset(make());
        records->addPForce(new NoForce); // the system owns its forces
    }
    void TearDown() override
    {
        lanes.reset();
        records.reset();
        quad.reset();
        IParticleSystemSceneNode::deleteSharedBuffer();
        driver.reset();
        lumora::exit();
    }

    IParticleSystem<SParticle>* make()
    {
        const SCase& c = GetParam();
        IParticleSystem<SParticle>* s = manager.createPCloudSystem(true, true);
        auto set = [&](const char* name, auto value) {
            void* p = s->getParameter(name);
            EXPECT_NE(p, nullptr) << name;
            *static_cast<decltype(value)*>(p) = value;
        };
        set("MaxParticles", c.MaxParticles);
        set("BirthRate", c.BirthRate);
        set("Life", c.Life);
        set("LifeVariation", c.LifeVariation);
        set("Speed", c.Speed);
        set("SpeedVariation", c.SpeedVariation);
        set("SpinTime", c.SpinTime);
        set("SpinVariation", 0.5f);
        set("SpinPhaseVariation", 1.0f);
        set("TargetSize", 0.5f);
        set("SizeVariation", 0.4f);
        set("SizeGrowthTime", c.SizeGrowthTime);
        set("SizeFadeTime", c.SizeFadeTime);
        set("EmitterType", c.EmitterType);
        set("RenderMesh", static_cast<const scene::CMeshBuffer*>(quad.get()));
        core::matrix4 view;
        view.setTranslation(core::vector3df(0.5f, -1.0f, 6.0f));
        set("ViewMatrix", view);
        s->AlignToVelocity = c.AlignToVelocity;
        s->init();
        return s;
    }

    // The system's vertices as baked now.
    std::vector<unsigned char> bake(IParticleSystem<SParticle>& s)
    {
        const boost::intrusive_ptr<CVertexStreams> streams = s.getRenderVertexStreams();
        const std::uint32_t mask = quad->getVertexStreams()->getActiveAttributeMask();
        const std::uint32_t n = static_cast<std::uint32_t>(s.getParticleCount());
        EXPECT_EQ(driver->getProcessBuffer(EPBT_SHARED, 0, 4 * n, mask, streams, nullptr, false), EDAR_SUCCESS);
        PRenderData* data = s.getRenderData(0);
        const SVertexStream* position = streams->findStream(EVA_POSITION);
        const auto* bytes = static_cast<const unsigned char*>(position->Buffer->getData());
        std::vector<unsigned char> out(bytes, bytes + std::size_t{data->VertexStreams->getVertexCount()} * data->VertexSize);
        driver->releaseProcessBuffer(EPBT_SHARED, streams, 0, mask, nullptr);
        return out;
    }

    static bool sameRecords(const IParticleSystem<SParticle>& a, const IParticleSystem<SParticle>& b)
    {
        return a.Particles.size() == b.Particles.size() &&
               std::memcmp(a.Particles.data(), b.Particles.data(), a.Particles.size() * sizeof(SParticle)) == 0;
    }

    PSManager manager;
    boost::intrusive_ptr<CNullDriver> driver;
    boost::intrusive_ptr<scene::CMeshBuffer> quad;
    std::unique_ptr<IParticleSystem<SParticle>> lanes;
    std::unique_ptr<IParticleSystem<SParticle>> records;
};

TEST_P(HotFields, GiveWhatTheRecordsGive)
{
    const SCase& c = GetParam();
    int seen = 0;
    for (int frame = 0; frame < 40; ++frame) {
        if (c.ForceFrom > 0 && frame == c.ForceFrom)
            lanes->addPForce(new NoForce);
        SColor colour(0xFF000000u | static_cast<std::uint32_t>(frame * 0x010305));
        SColor same = colour;
        lanes->update(0.05f, colour);
        records->update(0.05f, same);
        ASSERT_EQ(lanes->getParticleCount(), records->getParticleCount()) << frame;
        if (frame == 0) {
            // Only the first keeps its records behind.
            EXPECT_TRUE(lanes->Particles.isAhead());
            EXPECT_FALSE(records->Particles.isAhead());
        }
        seen += lanes->getParticleCount() > 0 ? 1 : 0;
        const auto* boxA = static_cast<const core::aabbox3df*>(lanes->getParameter("BBox"));
        const auto* boxB = static_cast<const core::aabbox3df*>(records->getParameter("BBox"));
        EXPECT_TRUE(*boxA == *boxB) << frame;
        const std::vector<unsigned char> a = bake(*lanes);
        const std::vector<unsigned char> b = bake(*records);
        ASSERT_EQ(a.size(), b.size()) << frame;
        ASSERT_TRUE(a == b) << frame;
        if (c.TouchEvery > 0 && frame % c.TouchEvery == 0 && lanes->getParticleCount() > 0) {
            ASSERT_TRUE(sameRecords(*lanes, *records)) << frame;
            // Written through the records, the next update must see it.
            const std::size_t last = lanes->Particles.size() - 1;
            for (IParticleSystem<SParticle>* s : {lanes.get(), records.get()}) {
                s->Particles[last].Position.Y += 0.25f;
                if (c.TextureTransform)
                    s->Particles[last].TexTransform[2] = 0.5f;
            }
        }
    }
    EXPECT_GT(seen, 30);
    EXPECT_TRUE(sameRecords(*lanes, *records));
    EXPECT_EQ(lanes->getDrawnParticle(0).CameraDistance, records->getDrawnParticle(0).CameraDistance);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotFields, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) { return std::string(info.param.Name); });

} // namespace
