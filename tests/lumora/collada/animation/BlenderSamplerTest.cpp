// The blender sampler measures blended poses of a built scene, and blend spaces placed and
// refined by sampling put their corners where the blended bone really lands.
#include "ParametricFixture.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/animation/CAnimatorBlenderSampler.h"
#include "lumora/collada/animation/CPlanarParametricController2d.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"
#include "lumora/collada/animation/CSphericalParametricController2d.h"

#include <cmath>

namespace {

using namespace animtest;
using core::vector2df;
using core::vector4df;

constexpr float Eps = 1e-4f;

void ExpectVector(const vector3df& got, const vector3df& want, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.X, want.X, Eps);
    EXPECT_NEAR(got.Y, want.Y, Eps);
    EXPECT_NEAR(got.Z, want.Z, Eps);
}

// The hand's relative position when clip `clip` of every file has played to its end, blended.
vector3df Blend(const vector4df& w, int clip = 1)
{
    // This is the reference the sampler is measured against: a mean of the four hand positions
    // divided by the sum of the weights. The weights need not add up to 1, but their sum must not
    // be 0.
    const float ws[4] = {w.X, w.Y, w.Z, w.W};
    vector3df sum(0, 0, 0);
    float total = 0;
    for (int k = 0; k < 4; ++k) {
        // Clip 1 ends at HandEnd, while clip 0 ends midway between HandStart and HandEnd.
        const vector3df end = clip == 1 ? HandEnd[k] : (HandStart[k] + HandEnd[k]) * 0.5f;
        sum += end * ws[k];
        total += ws[k];
    }
    return sum * (1.0f / total);
}

// Gives each test a hero scene, a compiled set of four walk files and a sampler on the bone
// "hand". The files are written first because the set adds its libraries by name, and the set is
// compiled before the sampler gets it.
class SamplerTest : public AnimationSetTest {
protected:
    SamplerTest()
    {
        for (int k = 0; k < 4; ++k)
            Write(WalkName(k), WalkDatabase(k));
        Hero = Open("hero.lsdb", HeroDatabase());
        Set = new CAnimationSet();
        for (int k = 0; k < 4; ++k)
            Set->addAnimationLibrary(WalkName(k).c_str());
        Set->compile();
        Sampler = new CAnimatorBlenderSampler(Device.get(), Hero, Set, "hand");
        // Player k plays clip 1 of file k, so weight k in the tests belongs to file k.
        const int animations[4] = {0, 1, 2, 3}, clips[4] = {1, 1, 1, 1};
        Sampler->setAnimationClip4iv(animations, clips);
    }

    CColladaDatabase Hero;
    boost::intrusive_ptr<CAnimationSet> Set;
    boost::intrusive_ptr<CAnimatorBlenderSampler> Sampler;
};

TEST_F(SamplerTest, BonePositionIsTheBlendOfTheClipEnds)
{
    ASSERT_TRUE(Sampler->getRoot());
    EXPECT_EQ(Sampler->getBlender()->getNonZeroWeightCount(), 1) << "the first player starts at full weight";
    const vector4df cases[] = {{1, 0, 0, 0}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 0.25f}, {0.1f, 0.2f, 0.3f, 0.4f}};
    for (const vector4df& w : cases) {
        Sampler->setWeights(w);
        ExpectVector(Sampler->getBonePosition(), HipPosition + Blend(w), "absolute position");
    }
    // Players can play other clips: the "half" clips end half way.
    const int animations[4] = {3, 2, 1, 0}, clips[4] = {0, 0, 0, 0};
    // The files are now assigned in reverse, so full weight on the fourth player shows file 0.
    // That is why the expected blend puts its weight on the first entry, with clip 0.
    Sampler->setAnimationClip4iv(animations, clips);
    Sampler->setWeights(vector4df(0, 0, 0, 1));
    ExpectVector(Sampler->getBonePosition(), HipPosition + Blend(vector4df(1, 0, 0, 0), 0), "file 0 half way");
}

TEST_F(SamplerTest, ThreeWeightsZeroTheFourthAndKeepTheCountExact)
{
    CSceneNodeAnimatorBlender& blender = *Sampler->getBlender();
    struct Step {
        bool Four;
        vector4df Weights;
        int NonZero;
    };
    // The steps share one blender, so each starts from the weights of the one before. Going from
    // four weights to three must clear the fourth (the count drops from 4 to 2), and repeating the
    // same call must not lower the count again.
    const Step steps[] = {
        {true, {0.1f, 0.2f, 0.3f, 0.4f}, 4}, {false, {0.5f, 0.5f, 0, 0}, 2}, {false, {0.5f, 0.5f, 0, 0}, 2},
        {true, {0, 0, 0, 1}, 1},              {false, {0, 0, 0.7f, 0}, 1},   {true, {0, 0, 0, 0}, 0},
    };
    for (const Step& s : steps) {
        if (s.Four)
            Sampler->setWeights(s.Weights);
        else
            Sampler->setWeights(vector3df(s.Weights.X, s.Weights.Y, s.Weights.Z));
        EXPECT_EQ(blender.getNonZeroWeightCount(), s.NonZero);
        EXPECT_EQ(blender.getWeight(3), s.Weights.W);
    }
}

TEST_F(SamplerTest, TranslationAndDirection)
{
    const vector4df w(0.1f, 0.2f, 0.3f, 0.4f);
    Sampler->setWeights(w);
    // These weights add up to 1, so the blended start needs no division. The translation is then
    // the blended end minus this point.
    const vector3df start = HandStart[0] * w.X + HandStart[1] * w.Y + HandStart[2] * w.Z + HandStart[3] * w.W;
    ExpectVector(Sampler->getBoneTranslation(), Blend(w) - start, "from the clips' starts to their ends");
    vector3df direction = Blend(w);
    direction.normalize();
    ExpectVector(Sampler->getBoneDirection(), direction, "from the hip to the hand");
    // The hip does not move: its translation is 0; the scene's root has no parent.
    ExpectVector(Sampler->getBoneTranslation("hip"), vector3df(0, 0, 0), "a bone that stays");
    ExpectVector(Sampler->getBoneDirection(Sampler->getRoot()->getUID()), vector3df(0, 0, 0), "the root");
    // Earlier messages are dropped so that the error found below can only come from the missing
    // bone.
    Log->Lines.clear();
    ExpectVector(Sampler->getBonePosition("nowhere"), vector3df(0, 0, 0), "a missing bone");
    EXPECT_TRUE(Log->has(ELL_ERROR, "nowhere"));
}

TEST_F(SamplerTest, ADatabaseWithoutSceneGivesZeros)
{
    Log->Lines.clear();
    // The sampler can still be constructed when its database does not exist. It logs an error, has
    // no root, and answers zero vectors.
    CAnimatorBlenderSampler empty(Device.get(), CColladaDatabase("absent.lsdb"), Set, "hand");
    EXPECT_FALSE(empty.getRoot());
    EXPECT_FALSE(Log->at(ELL_ERROR).empty());
    ExpectVector(empty.getBonePosition(), vector3df(0, 0, 0), "no scene");
    ExpectVector(empty.getBoneDirection(), vector3df(0, 0, 0), "no scene");
}

// Spherical angles of a direction in the frame forward (0, 0, 1), up (0, 1, 0), side (1, 0, 0).
vector2df Angles(vector3df d)
{
    // X is the turn around the up axis, 0 when facing forward, and Y is the angle away from up:
    // (0, 0, 1) gives (0, pi / 2). A zero-length vector has no angles and must not be passed.
    return vector2df(std::atan2(d.X, d.Z), std::acos(d.Y / d.getLength()));
}

TEST_F(SamplerTest, SurfacesAreCornersAndSampledEdgePoints)
{
    // The planar space places a corner by the bone's X and Y, while the spherical one uses the
    // angles of its direction.
    CPlanarParametricController2d planar({1, 0, 0}, {0, 1, 0});
    CSphericalParametricController2d sphere({0, 0, 1}, {0, 1, 0});
    planar.addSurface(1, 2, 3, *Sampler);
    sphere.addSurface(1, 2, 3, *Sampler);
    // Corner c is file c + 1 alone at the end of clip 0, "half" (the clips given are 0).
    auto shifted = [](int c) { return Blend(vector4df(0, c == 0, c == 1, c == 2), 0); };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The planar corner is an absolute position and so includes the hip. The spherical corner
        // is the direction from hip to hand, so the hip is left out of it.
        const vector3df p = HipPosition + shifted(c);
        const vector2df got = planar.getGrid().getElements().at(0).Corners[c];
        EXPECT_NEAR(got.X, p.X, Eps);
        EXPECT_NEAR(got.Y, p.Y, Eps);
        const vector2df a = Angles(shifted(c));
        EXPECT_NEAR(sphere.getGrid().getElements().at(0).Corners[c].X, a.X, Eps);
        EXPECT_NEAR(sphere.getGrid().getElements().at(0).Corners[c].Y, a.Y, Eps);
    }

    sphere.subdivideSurfaces(1, *Sampler);
    planar.subdivideSurfaces(2, *Sampler);
    // Each pass cuts a triangle into four, so two passes give 4 * 4 = 16. The pieces keep pointing
    // at the one parameter entry of the surface they came from.
    EXPECT_EQ(planar.getGrid().getElements().size(), 16u);
    EXPECT_EQ(planar.getParams().size(), 1u);
    for (const auto& e : planar.getGrid().getElements())
        EXPECT_EQ(e.Surface.ParamIndex, 0);
    EXPECT_FALSE(planar.getGrid().hasCells()) << "cells wait for setup";

    // The middle triangle's corners are the edge points, placed by sampling their blends.
    const auto& elements = sphere.getGrid().getElements();
    ASSERT_EQ(elements.size(), 4u);
    // Weights of the edge points: m[0] lies between corners 0 and 1, m[1] between 1 and 2, and
    // m[2] between 2 and 0.
    const vector3df m[3] = {{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(elements[1].Surface.Weights[k], m[k]);
        // The surface was made from files 1 to 3, so its three weights move up one place and file
        // 0 gets none.
        const vector2df a = Angles(Blend(vector4df(0, m[k].X, m[k].Y, m[k].Z), 0));
        EXPECT_NEAR(elements[1].Corners[k].X, a.X, Eps);
        EXPECT_NEAR(elements[1].Corners[k].Y, a.Y, Eps);
    }
    // Not half way between the corners: the blended direction bends.
    const vector2df halfway = (elements[0].Corners[0] + elements[2].Corners[0]) * 0.5f;
    // Triangles 0 and 2 start at the original corners 0 and 1, so their average is where plain
    // interpolation would put the edge point. The gap proves the point was sampled.
    EXPECT_GT(std::fabs(halfway.Y - elements[1].Corners[0].Y), 1e-2f);
    // The corner triangle order: (corner 0, m0, m2), (m0, m1, m2), (corner 1, m1, m0), (corner 2, m2, m1).
    EXPECT_EQ(elements[0].Surface.Weights[0], SurfaceDefaultWeights[0]);
    EXPECT_EQ(elements[2].Surface.Weights[0], SurfaceDefaultWeights[1]);
    EXPECT_EQ(elements[3].Surface.Weights[0], SurfaceDefaultWeights[2]);
    EXPECT_EQ(elements[3].Surface.Weights[1], m[2]);

    // A point inside gets weights that rebuild the corner blends.
    sphere.setup();
    SAnimationWeight out[3];
    vector3df towards = Blend(vector4df(0, 0.6f, 0.3f, 0.1f), 0);
    // Only the sum and the animation numbers are checked. Weights are interpolated between sampled
    // points while the angles bend, so they need not be exactly 0.6, 0.3 and 0.1.
    ASSERT_EQ(sphere.getAnimationWeights(towards, out), 3);
    EXPECT_EQ(out[0].Animation, 1);
    EXPECT_EQ(out[2].Animation, 3);
    EXPECT_NEAR(out[0].Weight + out[1].Weight + out[2].Weight, 1.0f, Eps);
}

TEST_F(SamplerTest, VolumesAreVerticesAndSampledEdgePoints)
{
    CParametricController3d volumes;
    const int animations[4] = {0, 1, 2, 3}, clips[4] = {1, 1, 1, 1};
    volumes.addVolume(animations, clips, *Sampler, VolumeDefaultWeights);
    ASSERT_EQ(volumes.getGrid().getVolumes().size(), 1u);
    for (int k = 0; k < 4; ++k)
        ExpectVector(volumes.getGrid().getVolumes()[0].Vertices[k], HipPosition + HandEnd[k], "a vertex");

    volumes.subdivideVolumes(0, *Sampler);
    // Zero passes leave the volume whole. Each further pass makes eight out of one, so two passes
    // give 64.
    EXPECT_EQ(volumes.getGrid().getVolumes().size(), 1u);
    volumes.subdivideVolumes(2, *Sampler);
    EXPECT_EQ(volumes.getGrid().getVolumes().size(), 64u);
    EXPECT_EQ(volumes.getParams().size(), 1u);

    // After one pass, sub-volume 4 is (M0, M1, M3, M4); its weights and sampled positions.
    CParametricController3d once;
    once.addVolume(animations, clips, *Sampler, VolumeDefaultWeights);
    once.subdivideVolumes(1, *Sampler);
    const auto& v = once.getGrid().getVolumes();
    ASSERT_EQ(v.size(), 8u);
    // Each is the middle of one edge of the parent: m0 joins vertices 0 and 1, m1 joins 1 and 2,
    // m3 joins 0 and 3, and m4 joins 1 and 3.
    const vector4df m0(0.5f, 0.5f, 0, 0), m1(0, 0.5f, 0.5f, 0), m3(0.5f, 0, 0, 0.5f), m4(0, 0.5f, 0, 0.5f);
    const vector4df want[4] = {m0, m1, m3, m4};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(v[4].Volume.Weights[k], want[k]);
        ExpectVector(v[4].Vertices[k], HipPosition + Blend(want[k]), "an edge point");
    }
    EXPECT_EQ(v[3].Volume.Weights[0], VolumeDefaultWeights[3]) << "sub-volume 3 starts at the parent's vertex 3";

    // The blend space answers at sampled points with the weights that made them.
    once.setup();
    SAnimationWeight out[4];
    const vector4df inside(0.4f, 0.3f, 0.2f, 0.1f);
    // For weights that add up to 1 the blended position is linear in them. Interpolating inside a
    // sub-volume therefore returns the original 0.4, 0.3, 0.2 and 0.1, up to the tolerance below.
    ASSERT_EQ(once.getAnimationWeights(HipPosition + Blend(inside), out), 4);
    const float expected[4] = {inside.X, inside.Y, inside.Z, inside.W};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out[k].Animation, k);
        EXPECT_EQ(out[k].Clip, 1);
        EXPECT_NEAR(out[k].Weight, expected[k], 1e-3f);
    }
}

} // namespace
