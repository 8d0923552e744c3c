// The level's effects in play, read back from Mesa while the in-game state draws the level: the
// player's shot draws a bullet tracer from its weapon's muzzle, the muzzle flash's point light
// brightens a lit block for the frame the flash lasts, and the level script's light switch
// fades the block's lightmaps from the first light set to the second and back; with blob
// shadows on, an object registered for drawing darkens the floor under it.
#include "PlayedLevelMesa.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "support/MesaScene.h"
#include "support/GLSLRenderer.h"

#include "Effects/BulletTraceManager.h"
#include "Effects/LightManager.h"
#include "Effects/LightSwitch.h"
#include "Effects/ShadowManager.h"
#include "Characters/Context/CharacterContext.h"
#include "Level/ScreenEffects.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponAttachment.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/States/ScriptInstructionSet.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"
#include "vntools/LsdbEffectSpec.h"
#include "vntools/WeaponRecordFile.h"

#include <cstdint>
#include <string>
#include <numbers>
#include <vector>

using namespace lumora;
using core::vector3df;
namespace lsdb = vntools::lsdb;

namespace {

char const* const kLitVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
// The lightmaps of the two light sets blended by the set factor; the point-light technique adds
// half the light's colour.
std::string const kLitMaps = R"(precision mediump float;
uniform sampler2D lightMap;
uniform sampler2D lightMap2;
uniform float lightMapSetFactor;
uniform vec3 pointLightPosition;
uniform vec3 pointLightIntensity;
vec3 maps() { return mix(texture2D(lightMap, vec2(0.5)).rgb, texture2D(lightMap2, vec2(0.5)).rgb, lightMapSetFactor); }
)";
std::string const kLitFragment =
    kLitMaps + "void main() { gl_FragColor = vec4(maps() + (pointLightPosition + pointLightIntensity) * 0.00001, 1.0); }\n";
std::string const kLitPointFragment =
    kLitMaps + "void main() { gl_FragColor = vec4(maps() + pointLightIntensity * 0.5 + pointLightPosition * 0.00001, 1.0); }\n";

lsdb::Database LitDatabase()
{
    using namespace lsdb::spec;
    EffectSpec spec{"Lit", "lit.vert", "lit.frag", 0, {}, {}};
    spec.Params = {SamplerParam("LightMapSampler"), SamplerParam("LightMapSampler2"), FloatsParam("lightMapSetFactor", {0}),
                   FloatsParam("pointLightPosition", {0, 0, 0}), FloatsParam("pointLightIntensity", {0, 0, 0})};
    char const* const symbols[] = {"lightMap", "lightMap2", "lightMapSetFactor", "pointLightPosition", "pointLightIntensity"};
    for (std::uint32_t i = 0; i < 5; ++i)
        spec.Bindings.push_back(Bind(symbols[i], i, i < 2 ? static_cast<std::uint16_t>(TextureType) : 0));
    lsdb::Effect effect = MakeEffect(spec);
    for (auto& profile : effect.Profiles) {
        if (profile.Techniques.empty())
            continue;
        lsdb::Technique point = profile.Techniques[0];
        point.Name = "PointLight";
        for (auto& pass : point.Passes)
            pass.FragmentProgram = "litpoint.frag";
        profile.Techniques.push_back(point);
    }
    lsdb::Database d;
    d.Effects = {effect};
    return d;
}

// A 1 x 1 (or larger) texture of one opaque grey level, registered under name.
boost::intrusive_ptr<video::ITexture> Grey(video::IVideoDriver& driver, char const* name, std::uint8_t level, int size = 1)
{
    boost::intrusive_ptr<video::ITexture> texture =
        driver.getTextureManager()->addTexture({size, size}, name, video::EPF_R8G8B8A8, false);
    if (!texture)
        return nullptr;
    if (auto* p = static_cast<std::uint32_t*>(texture->map(video::EBMA_WRITE))) {
        std::uint32_t const v = level;
        for (int i = 0; i < size * size; ++i)
            p[i] = 0xFF000000u | v << 16 | v << 8 | v;
        texture->unmap();
    }
    return texture;
}

// An engine mesh node the scene layer takes for a scene database's (the level's lit models are
// those): their materials get the game's parameters when drawn.
class DatabaseMeshNode : public scene::CMeshSceneNode {
public:
    DatabaseMeshNode(boost::intrusive_ptr<scene::IMesh> const& mesh, vector3df const& position)
        : scene::CMeshSceneNode(mesh, -1, position)
    {
    }
    scene::E_SCENE_NODE_TYPE getType() const override { return collada::CMeshSceneNode::Type; }
};

constexpr std::uint8_t kFirstSet = 100;
constexpr std::uint8_t kSecondSet = 20;
vector3df const kMuzzle(-200, 150, 0);
vector3df const kLitBlock(-150, 60, 200);
constexpr float kLitBlockSize = 80.0f;

class EffectsInPlay : public gametest::PlayedLevelMesa {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() const override
    {
        return WithDefaultEffects({{"data/lit.lsdb", lsdb::WriteDatabase(LitDatabase())},
                                   {"data/shaders/lit.vert", kLitVertex},
                                   {"data/shaders/lit.frag", kLitFragment},
                                   {"data/shaders/litpoint.frag", kLitPointFragment}});
    }
    void BeforeLevel() override
    {
        // The scene manager as the application starts it: light and water managers.
        manager->Init();
        ASSERT_NE(manager->GetLightManager(), nullptr);
        // The built-in materials (the tracers' among them) and the lit effect, read while their
        // files are there.
        ASSERT_TRUE(driver->getMaterialRendererManager()->createMaterialInstance(video::EMT_UNLIT_TEXTURED_BLEND));
        collada::CColladaDatabase db("lit.lsdb");
        lit = db.constructEffect(driver.get(), "Lit");
        ASSERT_TRUE(lit);
        // The tracers' streak texture: plain white.
        streak = Grey(*driver, "gunfire_3_tga", 255, 4);
        ASSERT_TRUE(streak);
        // The blob shadows' texture: opaque black.
        blob = Grey(*driver, "shadow_tga", 0, 4);
        ASSERT_TRUE(blob);
        maps[0] = Grey(*driver, "room_set1_lm", kFirstSet);
        maps[1] = Grey(*driver, "room_set2_lm", kSecondSet);
        ASSERT_TRUE(maps[0] && maps[1]);
    }
    void SetUp() override
    {
        PlayedLevelMesa::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        world = gameplay->GetWorld();
        player = Character::Cast(world->GetPlayer());
        // Only the lit block stands in the view: the orange one goes; no blur from the camera.
        block->setVisible(false);
        gameplay->GetScreenEffects().m_options = {false, false, false};
        boost::intrusive_ptr<scene::IMesh> mesh =
            Tinted(scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), kLitBlockSize, video::EBU_STATIC), lit);
        litMaterial = mesh->getMaterial(0);
        SetupMaterial(litMaterial.get());
        CustomMaterialUserData* data = CustomMaterialUserData::Of(litMaterial.get());
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->m_pointLightTechnique, CustomMaterialUserData::k_noTechnique);
        data->m_lightMapSet = {maps[0], maps[1]};
        litBlock = new DatabaseMeshNode(mesh, kLitBlock);
        manager->GetAlwaysRenderNode()->addChild(litBlock);
        litBlock->updateAbsolutePosition(true);

        // The player's rifle, its model holding the muzzle flash and the flash's light.
        std::string const bytes = vntools::gamedata::ObjectRecordBytes(vntools::gamedata::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3));
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
        ASSERT_TRUE(record);
        rifle = new Weapon(GameObject::kTypeWeapon, player, world);
        rifle->Load(std::move(record));
        world->GetGameObjectManager()->Add(rifle, false);
        player->AddWeapon(rifle);
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        rifle->m_traceWidth = 60;
        rifle->m_traceLength = 600;
        rifle->m_traceCycle = 1;
        rifle->m_muzzleLightColor = Weapon::vec3(1.0f, 0.5f, 0.0f);
        model = new scene::CEmptySceneNode;
        model->setName("rifle");
        model->setPosition(kMuzzle);
        for (char const* name : {"muzzle_flash", "muzzleLight_flash"}) {
            boost::intrusive_ptr<scene::ISceneNode> node(new scene::CEmptySceneNode);
            node->setName(name);
            model->addChild(node);
        }
        manager->getRootSceneNode()->addChild(model);
        model->updateAbsolutePosition(true);
        rifle->BindScene(model.get(), manager.get());
        ASSERT_EQ(rifle->GetMuzzleNode()->getAbsolutePosition(), kMuzzle);
    }
    void TearDown() override
    {
        if (model)
            model->remove();
        if (litBlock)
            litBlock->remove();
        model.reset();
        litBlock.reset();
        litMaterial.reset();
        PlayedLevelMesa::TearDown();
        lit.reset();
        maps[0].reset();
        maps[1].reset();
        streak.reset();
        blob.reset();
    }

    // The player fires along +x (no target, nothing hit).
    void Shoot()
    {
        player->m_rotation.Y = -std::numbers::pi_v<float> / 2.0f;
        player->SetUpperBodyPitch(0.0f);
        CharacterShot(*player).PerformAction_Shoot([](int, CharacterShot::Hit*, int, lumora::core::vector2df&) { return 0; });
    }
    // Where p falls on the screen, rows counted from the top.
    std::array<int, 2> ScreenAt(vector3df const& p) const
    {
        auto const xy = testsupport::ProjectToScreen(*camera, p);
        return {xy[0], H - 1 - xy[1]};
    }
    vntest::Pixel At(vector3df const& p) const
    {
        auto const xy = ScreenAt(p);
        return vntest::ReadScreenPixel(xy[0], xy[1]);
    }
    vntest::Pixel LitBlockPixel() const { return At(kLitBlock - vector3df(0, 0, kLitBlockSize / 2)); }
    // White pixels of the screen column through a point 500 units along the shot, within 100
    // units above and below the shot's line.
    int TracerPixels() const { return StreakPixels(kMuzzle + vector3df(500, 0, 0), 100.0f); }
    // White pixels of the screen column through a point, within reach units above and below.
    int StreakPixels(vector3df const& along, float reach) const
    {
        auto const top = ScreenAt(along + vector3df(0, reach, 0));
        auto const bottom = ScreenAt(along - vector3df(0, reach, 0));
        int white = 0;
        for (int y = top[1]; y <= bottom[1]; ++y) {
            vntest::Pixel const p = vntest::ReadScreenPixel(top[0], y);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
        return white;
    }

    boost::intrusive_ptr<video::CMaterialRenderer> lit;
    boost::intrusive_ptr<video::ITexture> maps[2];
    boost::intrusive_ptr<video::ITexture> streak;
    boost::intrusive_ptr<video::ITexture> blob;
    boost::intrusive_ptr<video::CMaterial> litMaterial;
    boost::intrusive_ptr<scene::ISceneNode> litBlock;
    boost::intrusive_ptr<scene::ISceneNode> model;
    World* world = nullptr;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
};

// With blob shadows switched on for the level.
class ShadowsInPlay : public EffectsInPlay {
protected:
    WorldSettings Settings() const override
    {
        WorldSettings settings;
        settings.shadows = true;
        return settings;
    }
};

TEST_F(EffectsInPlay, TheLevelHoldsItsTracersAndLightSwitch)
{
    ASSERT_NE(world->GetBulletTraceManager(), nullptr);
    EXPECT_EQ(world->GetBulletTraceManager()->getParent(), manager->GetAlwaysRenderNode());
    ASSERT_NE(world->GetLightSwitch(), nullptr);
    EXPECT_EQ(world->GetLightManager(), manager->GetLightManager());
    EXPECT_EQ(world->GetShadowManager(), nullptr) << "blob shadows are off in these settings";
}

TEST_F(ShadowsInPlay, AnObjectRegisteredForDrawingLeavesItsShadowOnTheFloorForThatFrame)
{
    ShadowManager* shadows = world->GetShadowManager();
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(shadows->getParent(), manager->GetAlwaysRenderNode());
    // The floor's top face lies 3 units up.
    vector3df const spot(150, 3, 100);
    gameplay->Update(33);
    Frame();
    vntest::Pixel const floor = At(spot);
    EXPECT_NEAR(floor[0], 255, 2) << "the orange floor";
    EXPECT_NEAR(floor[1], 128, 2);

    // The player stands there on the floor, as the scene registers it for drawing.
    player->m_position = spot;
    player->m_localBox = GameObject::box3(-40, 0, -40, 40, 180, 40);
    player->m_floor.m_position = spot;
    player->m_floor.m_distance = 10.0f;
    shadows->RegisterShadow(player);
    Frame();
    vntest::Pixel const shaded = At(spot);
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(shaded[c], 3) << "under the player, channel " << c;
    EXPECT_EQ(shadows->GetPendingCount(), 0) << "drawn and emptied";

    // A frame that registers none draws none.
    Frame();
    EXPECT_NEAR(At(spot)[0], 255, 2);
}

TEST_F(EffectsInPlay, AShotDrawsATracerAndItsFlashLightsTheBlockForOneFrame)
{
    gameplay->Update(33);
    Frame();
    vntest::Pixel const unlit = LitBlockPixel();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(unlit[c], kFirstSet, 3) << c;
    EXPECT_EQ(TracerPixels(), 0);

    Shoot();
    BulletTraceManager const& tracers = *world->GetBulletTraceManager();
    ASSERT_EQ(tracers.GetCount(), 1);
    EXPECT_EQ(tracers.GetTracer(0).source.get(), rifle->GetMuzzleNode());
    EXPECT_EQ(tracers.GetTracer(0).width, 60);
    // The world's frame: the flash registers its light with the scene's light manager.
    gameplay->Update(33);
    EXPECT_EQ(manager->GetLightManager()->GetPointLightCount(), 1u);
    Frame();
    EXPECT_GT(TracerPixels(), 0) << "the streak crosses the column";
    vntest::Pixel const lit = LitBlockPixel();
    EXPECT_NEAR(lit[0], kFirstSet + 127, 4);
    EXPECT_NEAR(lit[1], kFirstSet + 64, 4);
    EXPECT_NEAR(lit[2], kFirstSet, 4);

    // The flash is over: the light goes with the next world frame; the tracer flies on and ends.
    gameplay->Update(33);
    EXPECT_EQ(manager->GetLightManager()->GetPointLightCount(), 0u);
    int frames = 1;
    for (Frame(); tracers.GetCount() > 0 && frames < 400; ++frames) {
        Frame();
    }
    EXPECT_EQ(tracers.GetCount(), 0);
    Frame();
    EXPECT_EQ(TracerPixels(), 0);
    vntest::Pixel const after = LitBlockPixel();
    EXPECT_NEAR(after[0], kFirstSet, 3);
}

TEST_F(EffectsInPlay, ThePlayersPelletFliesThroughItsScreenPointLeavesAnImpactAndSoundsItsHit)
{
    // A pooled impact for surfaces of no known kind, and the rifle leaving one every shot.
    auto* impact = new GameObject(0, nullptr, world);
    impact->m_metatype = world->GetShotState().defaultImpact;
    impact->m_status |= GameObject::POOLED;
    world->GetGameObjectManager()->Add(impact, false);
    impact->Unspawn(false);
    rifle->m_impactCycle = 1;
    CharacterContext sounds;
    CharacterContext* const own = player->GetContext();
    player->SetContext(&sounds);
    gameplay->Update(33);
    Frame();

    // The pellet lands on the floor's pixel right of the view's centre, though the player faces +x.
    vector3df const spot(150, 3, 100);
    auto const pixel = ScreenAt(spot);
    player->m_rotation.Y = -std::numbers::pi_v<float> / 2.0f;
    player->SetUpperBodyPitch(0.0f);
    CharacterShot::Result const shot =
        CharacterShot(*player).PerformAction_Shoot([&](int, CharacterShot::Hit*, int, lumora::core::vector2df& point) {
            point = {static_cast<float>(pixel[0]) + 0.5f, static_cast<float>(pixel[1]) + 0.5f};
            return 0;
        });
    player->SetContext(own);
    EXPECT_EQ(shot.codes[0], CharacterShot::PELLET_NOTHING);

    // The impact stands one unit off the floor under the pellet's pixel, in the player's room.
    EXPECT_FALSE(impact->IsUnspawned());
    vector3df const hit = impact->GetPosition() - vector3df(0, 1, 0);
    EXPECT_NEAR(hit.Y, 3.0f, 0.01f) << "on the floor's top face";
    EXPECT_LT(vector3df(hit.X - spot.X, 0, hit.Z - spot.Z).getLength(), 6.0f) << "under the pellet's pixel";
    EXPECT_EQ(impact->m_room, player->m_room);
    // The tracer leaves the muzzle toward that point (drawn on to its own length).
    BulletTraceManager const& tracers = *world->GetBulletTraceManager();
    ASSERT_EQ(tracers.GetCount(), 1);
    BulletTraceManager::Tracer const& tracer = tracers.GetTracer(0);
    EXPECT_EQ(tracer.start, kMuzzle);
    vector3df const along = (tracer.end - tracer.start).normalize();
    vector3df const toHit = hit - tracer.start;
    EXPECT_LT((toHit - along * toHit.dotProduct(along)).getLength(), 3.0f) << "the tracer's line passes the hit";
    EXPECT_GT(toHit.dotProduct(along), 0.0f);
    // Its hit sounds at once (a trace every shot), as a plain surface; the casings are due.
    ASSERT_EQ(sounds.m_sounds.size(), 1u);
    EXPECT_EQ(sounds.m_sounds[0].id, Character::RicochetSound(-1));
    EXPECT_FALSE(world->GetShotState().hit) << "sounded, no longer due";
    EXPECT_TRUE(world->GetShotState().shellCasingsDue);

    // On the screen the streak crosses the column halfway to the floor spot, not the line ahead.
    gameplay->Update(33);
    Frame();
    EXPECT_GT(StreakPixels((kMuzzle + hit) * 0.5f, 40.0f), 0) << "the streak toward the pellet's spot";
    EXPECT_EQ(TracerPixels(), 0) << "nothing along the facing";
}

// On a metal floor the player's pellet leaves the metal impact and sounds a hit on metal.
TEST_F(EffectsInPlay, ThePlayersPelletOnMetalLeavesTheMetalImpactAndSoundsMetal)
{
    constexpr int kMetal = 3, kMetalImpact = 79, kMetalSound = 6774;
    auto* impact = new GameObject(0, nullptr, world);
    impact->m_metatype = kMetalImpact;
    impact->m_status |= GameObject::POOLED;
    world->GetGameObjectManager()->Add(impact, false);
    impact->Unspawn(false);
    // Any impact of the kind taken from the pool before this one stays where it was.
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o != impact && o->m_metatype == kMetalImpact)
            o->m_status &= ~static_cast<std::uint32_t>(GameObject::POOLED);
    rifle->m_impactCycle = 1;
    CharacterContext sounds;
    CharacterContext* const own = player->GetContext();
    gameplay->Update(33);
    Frame();
    SceneRoom* const room = player->m_room;
    ASSERT_TRUE(room && room->GetCollisionNode());
    // The floor's top face, all metal.
    std::vector<lumora::core::triangle3df> const floor{
        {vector3df(-5000, 3, -5000), vector3df(-5000, 3, 5000), vector3df(5000, 3, 5000)},
        {vector3df(-5000, 3, -5000), vector3df(5000, 3, 5000), vector3df(5000, 3, -5000)}};
    room->GetCollisionNode()->setTriangleSelector(new CustomOctTreeTriangleSelector(floor, {kMetal, kMetal}));

    vector3df const spot(150, 3, 100);
    auto const pixel = ScreenAt(spot);
    player->m_rotation.Y = -std::numbers::pi_v<float> / 2.0f;
    player->SetUpperBodyPitch(0.0f);
    player->SetContext(&sounds);
    CharacterShot::Result const shot =
        CharacterShot(*player).PerformAction_Shoot([&](int, CharacterShot::Hit*, int, lumora::core::vector2df& point) {
            point = {static_cast<float>(pixel[0]) + 0.5f, static_cast<float>(pixel[1]) + 0.5f};
            return 0;
        });
    player->SetContext(own);
    EXPECT_EQ(shot.codes[0], CharacterShot::PELLET_NOTHING);
    EXPECT_FALSE(impact->IsUnspawned()) << "the metal impact";
    EXPECT_LT(vector3df(impact->GetPosition().X - spot.X, 0, impact->GetPosition().Z - spot.Z).getLength(), 6.0f);
    ASSERT_EQ(sounds.m_sounds.size(), 1u);
    EXPECT_EQ(sounds.m_sounds[0].id, kMetalSound);
    EXPECT_EQ(world->GetShotState().hitMaterial, -1) << "sounded, forgotten";
}

TEST_F(EffectsInPlay, AThermalScopesOverlayFadesIntoThermalVisionAndBackAndItsRedDotStaysOnTheSight)
{
    // The rifle's sight: a red dot straight ahead of the view and the thermal scope's cover to
    // its right, both small orange blocks; the cover's orange is weighed by its vertex colours'
    // alpha and blended; a thermal attachment on the rifle.
    vector3df const dotAt(0, 150, -200), coverAt(100, 150, -200);
    video::detail::renderpass::SRenderState blended;
    blended.setBlendEnable(true);
    blended.setBlendFactorSrc(video::EBF_SRC_ALPHA);
    blended.setBlendFactorDest(video::EBF_ONE_MINUS_SRC_ALPHA);
    auto& gles = static_cast<video::COpenGLES2Driver&>(*driver);
    boost::intrusive_ptr<video::CMaterialRenderer> const faded =
        testsupport::makeGLSLRenderer(gles, "SightFade",
                                      "attribute vec4 position;\n"
                                      "attribute vec4 color;\n"
                                      "uniform mat4 WorldViewProjection;\n"
                                      "varying vec4 tint;\n"
                                      "void main() { tint = color; gl_Position = WorldViewProjection * position; }\n",
                                      "precision mediump float;\n"
                                      "varying vec4 tint;\n"
                                      "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, tint.a); }\n",
                                      blended);
    ASSERT_TRUE(faded);
    // Behind the cover an opaque blue wall, drawn every frame: what the faded cover blends with.
    boost::intrusive_ptr<video::CMaterialRenderer> const blue =
        testsupport::makeGLSLRenderer(gles, "SightWall", kLitVertex,
                                      "precision mediump float;\n"
                                      "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    ASSERT_TRUE(blue);
    vector3df const wallAt = coverAt + vector3df(0, 0, 60);
    boost::intrusive_ptr<scene::ISceneNode> wall(
        new scene::CMeshSceneNode(Tinted(scene::createCubeMesh(1u << video::EVA_POSITION, driver.get(), 20.0f,
                                                               video::EBU_STATIC),
                                         blue),
                                  -1, wallAt, core::quaternion(), {6.0f, 6.0f, 1.0f}));
    manager->GetAlwaysRenderNode()->addChild(wall);
    wall->updateAbsolutePosition(true);
    for (auto const& [name, at] : {std::pair<char const*, vector3df>{"red_dot_a", dotAt}, {"infra_occlusion_a", coverAt}}) {
        bool const cover = at == coverAt;
        std::uint32_t const layout = (1u << video::EVA_POSITION) | (cover ? 1u << video::EVA_COLOR0 : 0u);
        boost::intrusive_ptr<scene::IMesh> const mesh =
            Tinted(scene::createCubeMesh(layout, driver.get(), 20.0f, video::EBU_STATIC), cover ? faded : nullptr);
        // The cover is a model's mesh node, as the weapon's scene database makes them.
        boost::intrusive_ptr<scene::ISceneNode> sight(
            cover ? new DatabaseMeshNode(mesh, at - kMuzzle) : new scene::CMeshSceneNode(mesh, -1, at - kMuzzle));
        sight->setName(name);
        model->addChild(sight);
    }
    // Drawn every frame, as the arms' overlay draws the player's weapon.
    model->remove();
    manager->GetAlwaysRenderNode()->addChild(model);
    model->updateAbsolutePosition(true);
    rifle->BindScene(model.get(), manager.get());
    ASSERT_NE(rifle->GetRedDotNode(), nullptr);
    ASSERT_NE(rifle->GetInfraNode(), nullptr);
    WeaponAttachment scope(GameObject::kTypeWeaponAttachment, rifle, world);
    scope.m_infra = true;
    rifle->m_attachments[0] = &scope;
    auto orange = [](vntest::Pixel p) { return std::abs(p[0] - 255) <= 3 && std::abs(p[1] - 128) <= 3 && p[2] <= 3; };
    vector3df const background = coverAt + vector3df(0, 50, 0);

    Frame();
    EXPECT_TRUE(orange(At(dotAt))) << "the dot from the hip";
    EXPECT_TRUE(orange(At(coverAt))) << "the scope's cover from the hip";
    vntest::Pixel const clear = At(background);
    EXPECT_FALSE(orange(clear));

    // Into the sight: the cover stays for 0.2 s, then fades out over 0.1 s with thermal vision on.
    player->EnterIronSight(0);
    EXPECT_TRUE(rifle->IsInIronSightTransition());
    struct Step {
        int ms;
        float opacity;
        bool thermal;
        bool shown;
    };
    auto run = [&](std::initializer_list<Step> steps) {
        for (Step const& step : steps) {
            rifle->UpdateSights(step.ms);
            EXPECT_NEAR(rifle->GetInfraOpacity(), step.opacity, 1e-4f) << step.ms;
            EXPECT_EQ(manager->IsThermalVision(), step.thermal) << step.ms;
            EXPECT_EQ(rifle->GetInfraNode()->isVisible(), step.shown) << step.ms;
        }
    };
    run({{100, 1.0f, false, true}, {150, 0.5f, true, true}});
    // Halfway: the cover's vertices carry alpha 127, and it shows half the opaque dot's colour
    // over half the wall's (in the heat look now that thermal vision is on).
    auto halfOfTheDot = [&](char const* when) {
        Frame();
        vntest::Pixel const cover = At(coverAt);
        vntest::Pixel const dot = At(dotAt);
        vntest::Pixel const behind = At(wallAt + vector3df(0, 45, 0));
        EXPECT_GT(dot[0] + dot[1] + dot[2], 3 * 50 + behind[0] + behind[1] + behind[2]) << when;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cover[c], (dot[c] + behind[c]) / 2, 4) << when << " channel " << c;
    };
    halfOfTheDot("fading out");
    run({{100, 0.0f, true, false}});
    EXPECT_FALSE(rifle->IsInIronSightTransition());
    EXPECT_TRUE(rifle->GetRedDotNode()->isVisible()) << "in the sight";
    Frame();
    EXPECT_FALSE(orange(At(coverAt))) << "the cover is gone from the view";

    // Out of the sight: the cover fades back in over 0.1 s and thermal vision ends with it.
    player->ExitIronSight(0);
    run({{50, 0.5f, true, true}});
    halfOfTheDot("fading back in");
    run({{60, 1.0f, false, true}});
    EXPECT_FALSE(rifle->IsInIronSightTransition());
    Frame();
    EXPECT_TRUE(orange(At(coverAt)));
    EXPECT_TRUE(orange(At(dotAt)));
    rifle->m_attachments[0] = nullptr;
    wall->remove();
}

TEST_F(EffectsInPlay, TheLevelScriptFadesTheLightsToTheSecondSetAndBack)
{
    GameObject& script = *player;
    gameplay->Update(33);
    Frame();
    EXPECT_NEAR(LitBlockPixel()[0], kFirstSet, 3);

    // Linear easing, half a second toward the second set.
    ScriptInstructionSet::Run(script, 497, 1);
    ScriptInstructionSet::Run(script, 499, 500);
    for (int i = 0; i < 8; ++i)
        gameplay->Update(33);
    float const factor = world->GetLightSwitch()->GetEvaluatedFactor();
    EXPECT_NEAR(factor, 8 * 33 / 500.0f, 1e-4f);
    Frame();
    EXPECT_NEAR(LitBlockPixel()[0], kFirstSet + (kSecondSet - kFirstSet) * factor, 3) << "between the sets";
    for (int i = 0; i < 10; ++i)
        gameplay->Update(33);
    EXPECT_EQ(manager->GetLightManager()->GetFactor(), 1.0f);
    Frame();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(LitBlockPixel()[c], kSecondSet, 3) << "the second set only";

    // At once back to the first.
    ScriptInstructionSet::Run(script, 498, 0);
    gameplay->Update(33);
    EXPECT_EQ(manager->GetLightManager()->GetFactor(), 0.0f);
    Frame();
    EXPECT_NEAR(LitBlockPixel()[0], kFirstSet, 3);

    // Tied to the height of the script's target (a lift the level moves, here the rifle).
    script.m_target = rifle;
    ScriptInstructionSet::Run(script, 500, 0);
    rifle->m_position.Y = 0.25f;
    gameplay->Update(33);
    EXPECT_FLOAT_EQ(manager->GetLightManager()->GetFactor(), 0.25f);
    Frame();
    EXPECT_NEAR(LitBlockPixel()[0], kFirstSet + (kSecondSet - kFirstSet) * 0.25f, 3);

    // A restart in place makes the level's objects again: the tie goes with the old ones.
    world->CreateGameObjectManager();
    rifle = nullptr;
    player = nullptr;
    EXPECT_FLOAT_EQ(world->GetLightSwitch()->GetEvaluatedFactor(), 0.0f) << "timed again, at the first set";
}

} // namespace
