// Bullet tracers on the null driver: path set-up, flight and removal, following the muzzle,
// and the camera-facing triangle in the shared vertex buffer.
#include "gameplay/scene/SceneTestWorld.h"

#include "Effects/BulletTraceManager.h"

#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"

#include <cstring>

using namespace lumora;
using core::vector3d;

namespace {

class Tracers : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        StartEngine();
        tracers = new BulletTraceManager(manager.get());
        muzzle = new scene::CEmptySceneNode;
        // Brings the node's absolute transform up to date before a test fires from it.
        muzzle->updateAbsolutePosition(false);
    }
    void TearDown() override
    {
        // The tracers and the muzzle are released before the base class takes down the engine they
        // were created on.
        tracers.reset();
        muzzle.reset();
        SceneWorld::TearDown();
    }
    boost::intrusive_ptr<BulletTraceManager> tracers;
    boost::intrusive_ptr<scene::CEmptySceneNode> muzzle;
};

TEST_F(Tracers, ShortShotsAreStretchedToTheTracerLength)
{
    // The target is 100 away but the tracer is 600 long, so the end is pushed out to 600 along the
    // same direction. A pass covers 400 units, which gives step 400 / 600.
    tracers->PlayBulletTrace(muzzle.get(), {100, 0, 0}, 6, 600);
    ASSERT_EQ(tracers->GetCount(), 1);
    BulletTraceManager::Tracer const& t = tracers->GetTracer(0);
    EXPECT_EQ(t.end, vector3d<float>(600, 0, 0));
    EXPECT_FLOAT_EQ(t.lengthFraction, 1.0f);
    EXPECT_FLOAT_EQ(t.step, 400.0f / 600.0f);
    // Starts at about 0.332: one pass brings it to 0.999, just short of the end, and the second
    // takes it past 1 and removes it.
    EXPECT_NEAR(t.progress, 1.0f - 400.0f / 600.0f - 0.001f, 1e-6f);
    tracers->onAnimate(0);
    EXPECT_EQ(tracers->GetCount(), 1);
    tracers->onAnimate(0);
    EXPECT_EQ(tracers->GetCount(), 0) << "gone on the second pass";
}

TEST_F(Tracers, LongShotsStartOneLengthAheadAndFlyToTheEnd)
{
    // The start progress varies from shot to shot, so the bounds are tried over twenty shots. Each
    // one is flown to its end, which keeps the next at index 0.
    for (int shot = 0; shot < 20; ++shot) {
        tracers->PlayBulletTrace(muzzle.get(), {0, 0, 4000}, 6, 600);
        BulletTraceManager::Tracer const& t = tracers->GetTracer(0);
        EXPECT_FLOAT_EQ(t.step, 0.1f);
        EXPECT_FLOAT_EQ(t.lengthFraction, 0.15f);
        EXPECT_GE(t.progress, 0.15f - 0.099f - 1e-6f);
        EXPECT_LE(t.progress, 0.15f);
        int passes = 0;
        while (tracers->GetCount() > 0 && passes < 100) {
            tracers->onAnimate(0);
            ++passes;
        }
        // From 0.15 the end is passed on the ninth step (1.05); from 0.051 nine steps reach only
        // 0.951 and a tenth is needed.
        EXPECT_GE(passes, 9);
        EXPECT_LE(passes, 10);
    }
}

TEST_F(Tracers, ANinthTracerAndAShotAtTheMuzzleAreDropped)
{
    for (int i = 0; i < 9; ++i)
        tracers->PlayBulletTrace(muzzle.get(), {float(1000 + i), 0, 0}, 6, 600);
    EXPECT_EQ(tracers->GetCount(), 8);
    // The eighth shot still holds the last slot, so the ninth is dropped and does not push out an
    // older one.
    EXPECT_EQ(tracers->GetTracer(7).end.X, 1007.0f);
    tracers->RemoveBullets();
    // A shot at the muzzle itself has no direction to be stretched along.
    tracers->PlayBulletTrace(muzzle.get(), {0, 0, 0}, 6, 600);
    EXPECT_EQ(tracers->GetCount(), 0);
}

TEST_F(Tracers, TheTriangleFacesTheCameraAndFollowsTheMuzzle)
{
    tracers->PlayBulletTrace(muzzle.get(), {4000, 0, 0}, 6, 600);
    // Progress partly varies between shots, so the expected positions below are worked out from
    // the value this shot got.
    const float progress = tracers->GetTracer(0).progress;
    muzzle->setPosition({0, 50, 0});
    muzzle->updateAbsolutePosition(false);
    tracers->UpdateVertices({0, 50, 100});
    BulletTraceManager::Tracer const& t = tracers->GetTracer(0);
    EXPECT_EQ(t.start, vector3d<float>(0, 50, 0));
    EXPECT_EQ(t.end, vector3d<float>(4000, 50, 0)) << "the whole path moves with the muzzle";
    video::SVertexStream const* p = tracers->GetVertexStreams()->getStream(video::EVA_POSITION);
    auto const* bytes = static_cast<unsigned char const*>(p->Buffer->map(video::EBRMA_READ));
    // Vertices are 24 bytes apart and the first 20 bytes are read: the position, then two more
    // floats.
    float v[3][5];
    for (int k = 0; k < 3; ++k)
        std::memcpy(v[k], bytes + k * 24, 20);
    p->Buffer->unmap();
    // The tail trails the head by 600 / 4000 = 0.15 of the path. Since a new shot starts at 0.15
    // or less, its tail is at or behind the muzzle here.
    const float head = 4000 * progress, tail = 4000 * (progress - 0.15f);
    EXPECT_NEAR(v[0][0], head, 1e-2f);
    EXPECT_NEAR(v[0][1], 50, 1e-4f);
    // Side = (tail - head) x (camera - head): along -x cross +z toward the camera is +y.
    EXPECT_NEAR(v[1][0], head, 1e-2f);
    EXPECT_NEAR(v[1][1], 56, 1e-3f);
    EXPECT_NEAR(v[2][0], tail, 1e-2f);
    EXPECT_EQ(v[2][3], 0.5f);
    EXPECT_EQ(v[2][4], 1.0f);
}

} // namespace
