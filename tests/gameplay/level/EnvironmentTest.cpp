// Room looks (blend near portals, nuke fog, what reaches the driver and the scene), the sun
// glow's visibility, screen fade, sizes and exposure, and the level's music states.
#include "LevelTestObjects.h"

#include "Level/RoomLook.h"
#include "Level/SunGlow.h"
#include "Level/WorldMusic.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "gameplay/scene/RoomLevel.h"
#include "gameplay/scene/SceneTestWorld.h"

#include "Level/WorldEnvironment.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/core/vector2d.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "vnf/base/FourCC.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Structs::RoomDescriptor;

// Gives every word of a descriptor the same value, so a blend of Look(0) and Look(100) can be read
// directly as a percentage of the second look.
RoomDescriptor Look(int fill)
{
    RoomDescriptor d;
    d.words.fill(fill);
    d.words[21] = fill;
    return d;
}

// Choose returns a reference either to the first look itself or to the caller's scratch
// descriptor. The test therefore compares addresses to learn whether a blend took place, and
// values to learn how strong it was.
TEST(RoomLook, NearAPortalTheCameraRoomsLookBlendsWithTheNextRoomsByDistance)
{
    RoomDescriptor const here = Look(0), there = Look(100);
    RoomDescriptor blend;
    struct Case {
        float distance;
        int word;        // every blended word
        int weather;     // the weather animation comes from the closer look
        bool blended;
    };
    // The next look's share falls linearly from one half at the portal to nothing at 200 units. At
    // 100 units it is 0.5 * (1 - 100/200) = 0.25, so a word of 100 gives 25. At 199 units the
    // share is 0.0025 and the integer word becomes 0, though the result is still a blend. At 200
    // the camera room's own look comes back.
    for (Case c : {Case{100.0f, 25, 0, true}, Case{0.0f, 50, 100, true}, Case{199.0f, 0, 0, true},
                   Case{200.0f, 0, 0, false}}) {
        // Choose expects the squared distance, so the readable distance of the case is squared
        // here. Passing 100 unsquared would count as only 10 units away.
        RoomDescriptor const& out = RoomLook::Choose(here, &there, c.distance * c.distance, blend);
        EXPECT_EQ(&out == &blend, c.blended) << c.distance;
        EXPECT_EQ(out.words[0], c.word) << c.distance;
        EXPECT_EQ(out.words[18], c.word) << c.distance;
        // The weather word is an animation number, so it is picked whole and not mixed. At
        // distance 0 both looks weigh the same, and the tie goes to the room beyond.
        EXPECT_EQ(out.words[21], c.weather) << c.distance;
        EXPECT_EQ(out.words[5], 0) << "curtain colours are not blended";
    }
    // Without a neighbour, or with the same descriptor on both sides, the input comes back by
    // reference and the scratch descriptor is not the result, even at distance 0 where blending
    // would be strongest.
    EXPECT_EQ(&RoomLook::Choose(here, nullptr, 0.0f, blend), &here);
    EXPECT_EQ(&RoomLook::Choose(here, &here, 0.0f, blend), &here) << "the same look is not blended";
}

TEST(RoomLook, FogAndAmbientComeFromTheLookAndANukeFlashPullsTheFogToWhite)
{
    RoomDescriptor d{};
    // The words used below are 0 to 3 for ambient alpha, blue, green and red, 12 for fog alpha,
    // 13, 16 and 17 for fog blue, green and red, 14 for density in hundredths, 15 for fog end, 18
    // for fog start, 20 for sky height and 21 for weather. The three fog colour words are not
    // adjacent, so a change of order breaks the colour silently.
    d.words = {255, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 128, 40, 150, 4000, 50, 60, 100, 0, 700, 2};
    RoomLook const plain = RoomLook::FromDescriptor(d, 0.0f, 0.0f);
    EXPECT_EQ(plain.fogColor.getRed(), 60u);
    EXPECT_EQ(plain.fogColor.getGreen(), 50u);
    EXPECT_EQ(plain.fogColor.getBlue(), 40u);
    EXPECT_EQ(plain.fogColor.getAlpha(), 128u);
    EXPECT_EQ(plain.fogStart, 100.0f);
    EXPECT_EQ(plain.fogEnd, 4000.0f);
    // Density is stored as an integer in hundredths: 150 becomes 1.5.
    EXPECT_FLOAT_EQ(plain.fogDensity, 1.5f);
    EXPECT_FLOAT_EQ(plain.ambient.r, 30.0f / 255.0f);
    EXPECT_FLOAT_EQ(plain.ambient.g, 20.0f / 255.0f);
    EXPECT_FLOAT_EQ(plain.ambient.b, 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(plain.ambient.a, 1.0f);
    EXPECT_EQ(plain.skyHeight, 700);
    EXPECT_EQ(plain.weatherAnim, 2);

    // The second argument is the flash strength and acts as 1 when it is larger. Fog start goes
    // from 100 to 300 at full strength, where an unlimited 1.2 would have given 340.
    RoomLook const flash = RoomLook::FromDescriptor(d, 1.2f, 0.8f);
    EXPECT_EQ(flash.fogColor, lumora::video::SColor(255, 255, 245, 235));
    EXPECT_EQ(flash.fogStart, 300.0f);
    EXPECT_EQ(flash.fogEnd, 10000.0f);
    // The sign of the third argument decides whether the flash touches the fog: with a negative
    // value even full strength leaves the plain colour.
    EXPECT_EQ(RoomLook::FromDescriptor(d, 1.0f, -0.25f).fogColor, plain.fogColor) << "a fading flash leaves the fog";
    RoomLook const half = RoomLook::FromDescriptor(d, 0.5f, 0.8f);
    // Half strength lands midway between the look and the flash: red is 60 + (255 - 60) * 0.5 =
    // 157.5, cut to 157, and fog start is halfway from 100 to 300.
    EXPECT_EQ(half.fogColor.getRed(), 157u);
    EXPECT_EQ(half.fogStart, 200.0f);
}

// Adds nothing to the base fixture and only gives these tests their own suite name. Each test
// calls StartEngine before it touches the driver or the scene manager.
class RoomLookScene : public scenetest::SceneWorld {};

TEST_F(RoomLookScene, TheLookReachesTheDriversFogParametersAndTheScenesAmbientLight)
{
    StartEngine();
    RoomDescriptor d{};
    d.words = {255, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 128, 40, 150, 4000, 50, 60, 100, 0, 700, 2};
    // Apply writes to two places, the driver's global material parameters for fog and the scene
    // manager for ambient light. Both are read back below.
    RoomLook::FromDescriptor(d, 0.0f, 0.0f).Apply(*driver, manager.get());
    auto* globals = driver->getGlobalMaterialParameterManager();
    ASSERT_NE(globals, nullptr);
    // The three fog parameters have consecutive ids from this one: colour, then density, then the
    // start and end pair. 0xFFFF stands for no id, so it has to be ruled out before the additions
    // below.
    unsigned short const first = driver->getFirstFogParameterId();
    ASSERT_NE(first, 0xFFFF);
    lumora::video::SColor colour;
    float density = 0;
    lumora::core::vector2d<float> range;
    ASSERT_TRUE(globals->getParameter(first, 0u, colour));
    ASSERT_TRUE(globals->getParameter(static_cast<unsigned short>(first + 1), 0u, density));
    ASSERT_TRUE(globals->getParameter(static_cast<unsigned short>(first + 2), 0u, range));
    // SColor takes alpha first, so this is alpha 128 with red 60, green 50 and blue 40.
    EXPECT_EQ(colour, lumora::video::SColor(128, 60, 50, 40));
    EXPECT_FLOAT_EQ(density, 1.5f);
    EXPECT_EQ(range.X, 100.0f);
    EXPECT_EQ(range.Y, 4000.0f);
    EXPECT_FLOAT_EQ(manager->getAmbientLight().r, 30.0f / 255.0f);
}

TEST_F(RoomLookScene, TheCameraRoomsLookBlendsWithTheNextRoomNearThePortalBetweenThem)
{
    StartEngine();
    // The scene's factors are process-wide: given back at the end.
    std::array<float, 4> const lightmap = {SceneObject::c_lightmapFactor[0], SceneObject::c_lightmapFactor[1],
                                           SceneObject::c_lightmapFactor[2], SceneObject::c_lightmapFactor[3]};
    roomlevel::Builder level{*manager};
    level.Room("r0", 0, 0);
    level.Room("r1", 1, 0);
    level.Portal("r0", "r1", 0, 0, 1, 0);
    // Rooms exist in the manager only after this call, which is why they are looked up by name
    // afterwards, with the prefix room_ in front of the builder's name.
    manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    SceneRoom* r1 = manager->PickRoomByName("room_r1");
    ASSERT_TRUE(r0 && r1);
    RoomDescriptor defaults = Look(0);
    RoomDescriptor dark = Look(0), bright = Look(100);
    dark.words[19] = 0;
    bright.words[19] = 100;
    // The two rooms get opposite looks, all 0 and all 100, so each blended word read below shows
    // the share of r1 directly.
    r0->InitDescriptor(dark, defaults, nullptr);
    r1->InitDescriptor(bright, defaults, nullptr);

    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(0, lumora::core::vector3df(0, 100, 0), lumora::core::vector3df(1000, 100, 0)));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    WorldScene scene;
    World world(scene);
    world.SetLightmapFactor(0, 1.5f);
    for (int axis = 0; axis < 3; ++axis)
        world.SetSunFactor(axis, 0.5f);
    WorldEnvironment environment(world, *manager);
    LevelSceneObject sky(1), weather(2);
    // The environment gets plain pointers to objects on the stack. It must not delete them, and
    // they have to live for as long as it is updated.
    environment.m_skyBox = &sky;
    environment.m_weatherBox = &weather;

    environment.UpdateRoomDescriptor();
    EXPECT_EQ(environment.Current(), nullptr) << "no camera room yet";

    // Makes r0 the camera room. It stays so for all three positions below, so the changing look
    // comes from the distance to the portal and not from a change of room.
    manager->CollectVisibleRooms(r0);
    struct Case {
        float x;
        int fogStart;
    };
    // The expected values fit a portal at x = 500: from 0 it is out of the 200 unit range, from
    // 400 it is 100 units away and gives 25, and at 500 the two looks are mixed evenly.
    for (Case c : {Case{0.0f, 0}, Case{400.0f, 25}, Case{500.0f, 50}}) {
        camera->setPosition({c.x, 100, 0});
        // No frame is rendered here, so the absolute position has to be refreshed by hand.
        // Otherwise the update could still see the camera at its previous place.
        camera->updateAbsolutePosition(false);
        environment.UpdateRoomDescriptor();
        ASSERT_NE(environment.Current(), nullptr);
        EXPECT_EQ(environment.Current()->words[18], c.fogStart) << c.x;
        EXPECT_EQ(environment.Applied().fogStart, static_cast<float>(c.fogStart)) << c.x;
    }
    EXPECT_EQ(sky.GetPlace().position[1], 50.0f) << "the sky box at the blended height";
    EXPECT_EQ(weather.GetCurrentAnim(), 100) << "half way the weather comes from the room beyond";
    EXPECT_EQ(SceneObject::c_lightmapFactor[0], 1.5f);

    // The blended brightness (50) overexposes the sun factor while the exposure catches up.
    environment.m_sun.exposure = 0.0f;
    // A time step of 0 leaves the exposure at 0, so the whole boost of 0.4 shows on top of the
    // base sun factor of 0.5.
    environment.UpdateExposure(0, 1.0f);
    EXPECT_FLOAT_EQ(SceneObject::c_sunFactor[0], 0.5f + 0.4f);
    // 300 steps of 33 add up to 9900, more than the exposure needs to catch up, so the boost must
    // be gone completely and not merely small.
    for (int i = 0; i < 300; ++i)
        environment.UpdateExposure(33, 1.0f);
    EXPECT_FLOAT_EQ(SceneObject::c_sunFactor[0], 0.5f);
    camera->remove();
    std::copy(lightmap.begin(), lightmap.end(), SceneObject::c_lightmapFactor);
    std::fill(std::begin(SceneObject::c_sunFactor), std::end(SceneObject::c_sunFactor), 0.0f);
}

TEST_F(RoomLookScene, TheWorldsCameraPreparationPutsTheCameraRoomsLookOnTheScreen)
{
    StartEngine();
    // The scene's factors are process-wide: given back at the end.
    std::array<float, 4> const lightmap = {SceneObject::c_lightmapFactor[0], SceneObject::c_lightmapFactor[1],
                                           SceneObject::c_lightmapFactor[2], SceneObject::c_lightmapFactor[3]};
    roomlevel::Builder level{*manager};
    level.Room("r0", 0, 0);
    manager->CreateRoomsAndPortalsToExport(level.root.get(), 100);
    SceneRoom* r0 = manager->PickRoomByName("room_r0");
    ASSERT_NE(r0, nullptr);
    RoomDescriptor defaults = Look(0);
    RoomDescriptor look = Look(0);
    // Only the fog start differs from the defaults, so the 40 found at the end can have come only
    // from this room's descriptor. With a single room and no portal there is nothing to blend it
    // with.
    look.words[18] = 40;
    r0->InitDescriptor(look, defaults, nullptr);
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(0, lumora::core::vector3df(0, 100, 0), lumora::core::vector3df(1000, 100, 0)));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    manager->CollectVisibleRooms(r0);

    WorldScene scene;
    World world(scene);
    // Preparing without a room scene must be harmless and must not create an environment. The same
    // call is repeated once the scene is set.
    world.PrepareRenderForCameraDependentObjects();
    EXPECT_EQ(world.GetEnvironment(), nullptr) << "no rooms, no look";
    world.SetRoomScene(manager.get());
    world.PrepareRenderForCameraDependentObjects();
    ASSERT_NE(world.GetEnvironment(), nullptr);
    ASSERT_NE(world.GetEnvironment()->Current(), nullptr);
    EXPECT_EQ(world.GetEnvironment()->Applied().fogStart, 40.0f);
    camera->remove();
    std::copy(lightmap.begin(), lightmap.end(), SceneObject::c_lightmapFactor);
    std::fill(std::begin(SceneObject::c_sunFactor), std::end(SceneObject::c_sunFactor), 0.0f);
}

// A node that answers as a lens-flare billboard.
class FlareNode : public lumora::scene::CEmptySceneNode {
public:
    lumora::scene::E_SCENE_NODE_TYPE getType() const override
    {
        // The sun glow code has to recognise the billboard among the flare's children by its node
        // type, and a plain empty node would not report this one.
        return static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeb"));
    }
};

TEST_F(RoomLookScene, TheSunGlowFadesInWhenNothingHidesItAndTheLastOccluderIsTestedFirst)
{
    StartEngine();
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(0, lumora::core::vector3df(0, 0, 0), lumora::core::vector3df(0, 0, 100)));
    camera->setAspectRatio(1024.0f / 600.0f);
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    camera->updateAbsolutePosition(false);
    // Both updates are needed before the first glow update, because the sun's place on the screen
    // depends on the camera's matrices and no render pass computes them here.
    camera->recalculateMatrices();
    boost::intrusive_ptr<lumora::scene::ISceneNode> root(new lumora::scene::CEmptySceneNode);
    boost::intrusive_ptr<lumora::scene::ISceneNode> glow(new lumora::scene::CEmptySceneNode);
    boost::intrusive_ptr<lumora::scene::ISceneNode> flare(new lumora::scene::CEmptySceneNode);
    boost::intrusive_ptr<lumora::scene::ISceneNode> billboard(new FlareNode);
    manager->getRootSceneNode()->addChild(root);
    root->addChild(glow);
    root->addChild(flare);
    flare->addChild(billboard);
    glow->setPosition({0, 0, 5000});

    WorldScene scene;
    World world(scene);
    for (int axis = 0; axis < 3; ++axis)
        world.SetSunFactor(axis, 0.5f);
    WorldEnvironment environment(world, *manager);
    environment.m_sunRoot = root.get();
    environment.m_sunGlowNode = glow.get();
    environment.m_lensFlareNode = flare.get();
    int casts = 0;
    bool blocked = false;
    // Stands in for the level's ray test. It captures by reference, so the test can count the rays
    // and switch the obstacle on later. The triangle is filled in even on a miss and lies right on
    // the line to the sun.
    environment.m_castRay = [&](lumora::core::vector3df const&, lumora::core::vector3df const& ray,
                                lumora::core::triangle3df& hit) {
        ++casts;
        hit = lumora::core::triangle3df({-10, -10, 50}, {10, -10, 50}, {0, 10, 50});
        return blocked;
    };

    // The frame count is set by hand because it decides when a ray is due. Frames 0 and 8 cast
    // one; the cast at frame 8 also shows that the triangle from the missed ray at frame 0 was not
    // kept as an occluder.
    for (int frame = 0; frame < 16; ++frame) {
        world.SetFrameCount(frame);
        environment.UpdateSunGlow(33);
    }
    EXPECT_EQ(casts, 2) << "one ray every eighth frame";
    EXPECT_NEAR(environment.m_sun.visibility, 1.0f, 1e-5f);
    EXPECT_NEAR(environment.Strength(), 1.0f, 1e-5f) << "the sun at the screen centre";
    EXPECT_TRUE(root->isVisible());
    EXPECT_FLOAT_EQ(glow->getScale().X, 10.0f);
    EXPECT_NEAR(billboard->getScale().X, 0.96875f, 1e-5f);
    // The glow node is 5000 units away, but the flare is placed in the same direction at 1000
    // units from the camera.
    EXPECT_NEAR(flare->getPosition().Z, 1000.0f, 1e-3f);
    EXPECT_NEAR(SceneObject::c_sunFactor[0], 0.5f, 1e-5f);

    // Something in front: the triangle is remembered and tested before any new ray.
    blocked = true;
    // Frame 16 is a multiple of 8, so a ray is due and hits. Only the target drops to 0 at once;
    // the visibility eases down over the following frames.
    world.SetFrameCount(16);
    environment.UpdateSunGlow(33);
    EXPECT_EQ(casts, 3);
    EXPECT_EQ(environment.m_sun.target, 0.0f);
    world.SetFrameCount(24);
    environment.UpdateSunGlow(33);
    EXPECT_EQ(casts, 3) << "the remembered triangle still hides the sun";
    // Fading out loses about 0.05 a frame at a step of 33, so these 35 frames are more than the
    // roughly 21 needed to go from 1 to 0.
    for (int frame = 25; frame < 60; ++frame) {
        world.SetFrameCount(frame);
        environment.UpdateSunGlow(33);
    }
    EXPECT_EQ(environment.m_sun.visibility, 0.0f);
    EXPECT_FALSE(root->isVisible());

    // Behind the camera the sun gives no glow at all.
    blocked = false;
    // Obstacle and remembered triangle are both cleared, so an occluder can no longer explain a
    // hidden sun. The 36 frames that follow would be enough to fade in fully, at about 0.099 a
    // frame.
    environment.m_sun.ForgetOccluder();
    glow->setPosition({0, 0, -5000});
    for (int frame = 64; frame < 100; ++frame) {
        world.SetFrameCount(frame);
        environment.UpdateSunGlow(33);
    }
    EXPECT_EQ(environment.Strength(), 0.0f);
    EXPECT_FALSE(root->isVisible());
    root->remove();
    camera->remove();
    std::fill(std::begin(SceneObject::c_sunFactor), std::end(SceneObject::c_sunFactor), 0.0f);
}

TEST(SunGlow, VisibilityEasesUpFasterThanDownAndNeverOvershoots)
{
    SunGlow sun;
    sun.target = 1.0f;
    sun.Ease(33);
    // Rising, the visibility gains 0.003 per unit of time: 33 * 0.003 = 0.099. The 20 further
    // steps would take it past 2, so the exact 1 below shows the limit at the target.
    EXPECT_NEAR(sun.visibility, 0.099f, 0.001f);
    for (int i = 0; i < 20; ++i)
        sun.Ease(33);
    EXPECT_EQ(sun.visibility, 1.0f);
    sun.target = 0.0f;
    sun.Ease(100);
    // Falling is half as fast, 0.0015 per unit: 100 of them take 0.15 off 1. The huge step after
    // it must stop exactly at 0 and not go negative.
    EXPECT_NEAR(sun.visibility, 0.85f, 0.001f);
    sun.Ease(100000);
    EXPECT_EQ(sun.visibility, 0.0f);
}

TEST(SunGlow, TheScreenEdgeFadesTheGlowAndTheFlare)
{
    SunGlow::ScreenFade const centre = SunGlow::Fade(true, 512, 300, 1024, 600);
    EXPECT_EQ(centre.glow, 1.0f);
    EXPECT_FLOAT_EQ(centre.flare, 0.9375f);
    SunGlow::ScreenFade const edge = SunGlow::Fade(true, 1000, 300, 1024, 600);
    // The glow fades over the last 100 pixels before the screen edge. At x = 1000 of 1024 there
    // are 24 pixels left, which gives 0.24; past the edge the value is held at 0.
    EXPECT_FLOAT_EQ(edge.glow, 0.24f);
    SunGlow::ScreenFade const outside = SunGlow::Fade(true, 1100, 300, 1024, 600);
    EXPECT_EQ(outside.glow, 0.0f);
    // A false first argument means no glow wherever the point lies, here at the very centre. This
    // is what keeps a sun behind the camera dark.
    EXPECT_EQ(SunGlow::Fade(false, 512, 300, 1024, 600).glow, 0.0f);

    SunGlow sun;
    sun.visibility = 1.0f;
    EXPECT_EQ(sun.Strength(centre), 1.0f);
    EXPECT_EQ(SunGlow::GlowScale(1.0f), 10.0f);
    EXPECT_EQ(SunGlow::GlowGrey(1.0f), 255u);
    EXPECT_FLOAT_EQ(SunGlow::GlowScale(0.15f), 3.0f);
    EXPECT_EQ(SunGlow::GlowGrey(0.15f), 127u);
    // The limit itself does not count as shown: the strength has to be above 0.05.
    EXPECT_FALSE(SunGlow::Shown(0.05f));
    EXPECT_TRUE(SunGlow::Shown(0.051f));
    // The flare's scale lies halfway between 1 and its screen fade: (1 + 0.9375) / 2 = 0.96875.
    EXPECT_FLOAT_EQ(sun.FlareScale(centre), 0.96875f);
    sun.enabled = false;
    EXPECT_EQ(sun.Strength(centre), 0.0f);
}

TEST(SunGlow, ABrighterRoomOverexposesTheSceneUntilTheExposureCatchesUp)
{
    SunGlow sun;
    sun.exposure = 0.0f;
    float const base[3] = {1.0f, 0.5f, 0.25f};
    float out[3];
    // With a step of 0 the exposure stays at 0 and the full boost is visible. It differs by
    // channel: 102, 89 and 76 parts of 255 for red, green and blue, which tints the overexposed
    // light warm.
    sun.Expose(0, 60, 1.0f, base, out);
    EXPECT_FLOAT_EQ(out[0], 1.4f);
    EXPECT_FLOAT_EQ(out[1], 0.5f + 0.34901962f);
    EXPECT_FLOAT_EQ(out[2], 0.25f + 0.29803923f);
    int frames = 0;
    // The cap of 1000 frames keeps the test from hanging if the boost never wears off. The
    // expected count of about 200 frames of 33 is some 6600 units of time.
    while (out[0] > 1.0f && frames < 1000) {
        sun.Expose(33, 60, 1.0f, base, out);
        ++frames;
    }
    EXPECT_GT(frames, 190);
    EXPECT_LT(frames, 205);
    EXPECT_EQ(sun.exposure, 1.0f);
    // The third argument scales the base, so 1.0 becomes 0.5. Going to a darker room, the exposure
    // drops back to 0 in one long step without adding any light on the way.
    sun.Expose(10000, 0, 0.5f, base, out);
    EXPECT_EQ(sun.exposure, 0.0f);
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "a darker room never overexposes";
}

TEST(SunGlow, TheRememberedOccluderHidesTheSunOnlyWhereTheRayCrossesIt)
{
    SunGlow sun;
    GameObject::vec3 const camera(0, 0, 0);
    EXPECT_FALSE(sun.OccluderHides(camera, {0, 0, 100})) << "no occluder";
    sun.occluder[0] = {-10, -10, 50};
    sun.occluder[1] = {10, -10, 50};
    sun.occluder[2] = {0, 10, 50};
    EXPECT_TRUE(sun.OccluderHides(camera, {0, 0, 100}));
    // Where this ray reaches the triangle's plane at z = 50 it is at x = 50, while at y = 0 the
    // triangle spans only -5 to 5.
    EXPECT_FALSE(sun.OccluderHides(camera, {100, 0, 100})) << "beside the triangle";
    EXPECT_FALSE(sun.OccluderHides(camera, {0, 0, -100})) << "behind the camera";
    // A parallel ray never meets the plane, so the intersection has no solution and must count as
    // not hidden.
    EXPECT_FALSE(sun.OccluderHides(camera, {100, 0, 0})) << "parallel to its plane";
    sun.ForgetOccluder();
    EXPECT_FALSE(sun.OccluderHides(camera, {0, 0, 100}));
}

// Emitters that remember what they were told; a voice plays until the test ends it.
class FakeEmitters : public MusicEmitters {
public:
    void Play(Voice v, int id, bool loop) override
    {
        // Only Stop or the test itself resets this flag. Pause and Resume leave it alone, so a
        // paused voice still reports that it is playing.
        playing[v] = true;
        empty[v] = false;
        log.push_back("play " + std::to_string(v) + " " + std::to_string(id) + (loop ? " loop" : ""));
    }
    bool IsPlaying(Voice v) override { return playing[v]; }
    bool IsEmpty(Voice v) const override { return empty[v]; }
    void Clear(Voice v) override { empty[v] = true; }
    void Stop(Voice v, float fade) override
    {
        playing[v] = false;
        // to_string writes six decimals, such as 0.500000, and the first three characters keep the
        // log short. This works for fades below 10.
        log.push_back("stop " + std::to_string(v) + " " + std::to_string(fade).substr(0, 3));
    }
    void Pause(Voice v, float fade) override { log.push_back("pause " + std::to_string(v) + " " + std::to_string(fade).substr(0, 3)); }
    void Resume(Voice v, float fade) override { log.push_back("resume " + std::to_string(v) + " " + std::to_string(fade).substr(0, 3)); }
    void SetInteractiveMusicState(Voice v, char const* s) override { log.push_back("state " + std::to_string(v) + " " + s); }

    // Indexed by voice: 0 carries the ambient track and 1 the one-shot piece.
    bool playing[2] = {};
    bool empty[2] = {true, true};
    std::vector<std::string> log;
};

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameObjectManager& objects = world.CreateGameObjectManager();
        for (int i = 0; i < 3; ++i) {
            auto* c = new leveltest::TestCharacter(&world, "enemy");
            enemies.push_back(c);
            // The music counts fighters through the world's object manager, so the enemies must be
            // added there. The fixture's own list only lets the tests change them and never
            // deletes them.
            objects.Add(c, false);
        }
        // Both tracks are set because they are used separately: the current one by
        // StartAmbientMusic, the default one by RestoreDefaultMusic after a change.
        world.GetMusicState().track = world.GetMusicState().defaultTrack = 5300;
    }
    WorldScene scene;
    World world{scene};
    FakeEmitters emitters;
    // Holds on to the world and the emitters, so it is declared after both: members are built in
    // this order and destroyed in reverse.
    WorldMusic music{world, emitters};
    std::vector<leveltest::TestCharacter*> enemies;
};

TEST_F(Music, TheAmbientTrackStartsOnceInLowActionAndFollowsTheFighting)
{
    music.StartAmbientMusic();
    music.StartAmbientMusic();
    EXPECT_EQ(emitters.log, (std::vector<std::string>{"play 0 5300 loop", "state 0 low_action"}));
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kLowAction);

    // Awareness 3 makes an enemy count as a fighter. High action begins with the third fighter but
    // ends only when none is left, so the music does not flip back and forth around a single
    // number.
    enemies[0]->awareness = enemies[1]->awareness = 3;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kLowAction) << "two fighters are not enough";
    enemies[2]->awareness = 3;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kHighAction);
    EXPECT_EQ(emitters.log.back(), "state 0 high_action");
    // An enemy without health no longer counts, whatever its awareness. Below, the last one is
    // taken out by the unspawned flag instead, with its health untouched.
    enemies[0]->health = enemies[1]->health = 0.0f;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kHighAction) << "one fighter left keeps high action";
    enemies[2]->m_status |= GameObject::UNSPAWNED;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kLowAction);

    // Locked, paused, frozen, failed or in a match, the state only moves when asked.
    for (leveltest::TestCharacter* enemy : enemies) {
        // Awareness is still 3 from before, so all three count as fighters again and would bring
        // high action. The low state kept below is therefore due to the lock and then to the
        // match.
        enemy->health = 100.0f;
        enemy->m_status &= ~static_cast<std::uint32_t>(GameObject::UNSPAWNED);
    }
    world.GetMusicState().stateLocked = true;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kLowAction);
    world.GetMusicState().stateLocked = false;
    music.m_inMatch = true;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kLowAction);
    // A requested state is taken over even during a match, where the count of fighters is ignored.
    world.GetMusicState().requestedState = WorldMusic::kAmbient;
    music.UpdateAmbientMusic();
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kAmbient);
    EXPECT_EQ(emitters.log.back(), "state 0 ambient");
}

TEST_F(Music, AOneShotPiecePausesTheAmbientTrackUntilItEnds)
{
    music.StartAmbientMusic();
    emitters.log.clear();
    music.PlayNoneLoopingMusic(700);
    // The ambient voice is paused before the piece starts on the other voice, and the piece is
    // played without looping so that it can end.
    EXPECT_EQ(emitters.log, (std::vector<std::string>{"pause 0 0.5", "play 1 700"}));
    EXPECT_TRUE(music.IsOneShotPlaying());
    music.UpdateAmbientMusic();
    EXPECT_TRUE(music.IsOneShotPlaying());
    // Plays the part of the piece running out. The next update notices it and resumes the ambient
    // voice without starting the track anew.
    emitters.playing[1] = false;
    emitters.log.clear();
    music.UpdateAmbientMusic();
    EXPECT_FALSE(music.IsOneShotPlaying());
    EXPECT_EQ(emitters.log, (std::vector<std::string>{"resume 0 0.5"}));
}

TEST_F(Music, ChangingTheMusicStopsTheTrackAndNoMusicPlaysNothing)
{
    music.StartAmbientMusic();
    emitters.log.clear();
    // -1 means no music: the running track fades out, and the next StartAmbientMusic adds nothing
    // to the log, which still holds one entry.
    music.ChangeMusic(-1);
    EXPECT_EQ(emitters.log, (std::vector<std::string>{"stop 0 2.0"}));
    music.StartAmbientMusic();
    EXPECT_EQ(emitters.log.size(), 1u);
    // Starts the default track by itself, with no StartAmbientMusic in between. The log is not
    // cleared, so entry 0 is still the stop and the new play is entry 1.
    music.RestoreDefaultMusic();
    EXPECT_EQ(emitters.log.back(), "state 0 low_action");
    EXPECT_EQ(emitters.log[1], "play 0 5300 loop");
}

TEST_F(Music, TheWorldsFrameDrivesItsOwnMusic)
{
    auto owned = std::make_unique<FakeEmitters>();
    // The world takes ownership in the next line and leaves the local pointer empty. The reference
    // stays valid because the object itself does not move.
    FakeEmitters& voices = *owned;
    world.SetMusicEmitters(std::move(owned));
    ASSERT_NE(world.GetMusic(), nullptr);
    // This is the world's own music object, not the fixture's, and it reports to the emitters
    // handed over above. It reads the same music state, hence track 5300.
    world.GetMusic()->StartAmbientMusic();
    EXPECT_EQ(voices.log, (std::vector<std::string>{"play 0 5300 loop", "state 0 low_action"}));
    for (leveltest::TestCharacter* enemy : enemies)
        enemy->awareness = 3;
    world.Update(33);
    EXPECT_EQ(world.GetMusicState().state, WorldMusic::kHighAction);
    EXPECT_EQ(voices.log.back(), "state 0 high_action");
}

} // namespace
