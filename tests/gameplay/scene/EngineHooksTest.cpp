// The game's engine hooks: its factory is the one in force and makes the game's scene manager
// and file system; every loaded texture gets the game's filtering; the texture policy answers
// by mipmap count and the full-texture switch; scene nodes carry a counted game-data record;
// the scene manager's level life cycle.
#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Engine/CustomTexturePolicy.h"
#include "Scene/Objects/SceneObjectUserData.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/core/Init.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/ITexture.h"
#include "vnf/io/Fs.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;

namespace {

// Installs a device profile for the length of a block. The destructor installs null and not the
// profile that was there before, so scopes must not be nested.
class ProfileScope {
public:
    // The address installed is that of the member copy, so the caller's profile may change or go
    // away without effect on the settings in force.
    explicit ProfileScope(DeviceProfile const& p) : m_profile(p) { SceneSettings::Install(&m_profile); }
    ~ProfileScope() { SceneSettings::Install(nullptr); }

private:
    // The settings point at this object while the scope lives.
    DeviceProfile m_profile;
};

// The null driver with cube maps, which it does not offer by itself.
class CubeNullDriver : public video::CNullDriver {
public:
    // The cast gives the null a type, so that the constructor taking a driver host is the one
    // called.
    CubeNullDriver() : CNullDriver(static_cast<video::IDriverHost*>(nullptr))
    {
        // Has to be set before a cube map is created; the filter test needs one.
        setFeature(video::EVDF_TEXTURE_CUBE_MAP, true);
    }
};

// Fixture that wraps each test in the engine's init and exit and offers a driver without output.
// Managers and textures are locals of the tests, so they are gone before TearDown runs.
class EngineHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        driver = new CubeNullDriver();
    }
    void TearDown() override
    {
        // The driver has to go while the engine is still initialised, so the reset stands before
        // exit.
        driver.reset();
        lumora::exit();
    }

    // Makes a square texture. The running number gives the names "t1", "t2" and so on, so the
    // driver is never asked for the same name twice within a test.
    boost::intrusive_ptr<video::ITexture> Texture(video::E_TEXTURE_TYPE type, int size, bool mipmaps)
    {
        video::STextureDesc desc;
        desc.Type = type;
        desc.Size = {size, size};
        desc.HasMipmaps = mipmaps;
        return driver->createTexture(("t" + std::to_string(++count)).c_str(), desc);
    }

    boost::intrusive_ptr<video::CNullDriver> driver;
    int count = 0;
};

TEST_F(EngineHooks, TheGamesFactoryIsInForceAndMakesTheGamesManagerAndFiles)
{
    EXPECT_EQ(VOdeZorazoz::getInstance(), CustomLumoraFactory::Register());
    vnf::Fs fs;
    // Both objects are made through the engine's general factory interface; the dynamic casts then
    // tell whether the game's own classes came out.
    boost::intrusive_ptr<io::IFileSystem> files = VOdeZorazoz::getInstance()->createFileSystem(fs);
    EXPECT_NE(dynamic_cast<CustomFileSystem*>(files.get()), nullptr);
    boost::intrusive_ptr<scene::CSceneManager> manager =
        VOdeZorazoz::getInstance()->createSceneManager(driver, files, nullptr, nullptr);
    auto* custom = dynamic_cast<CustomSceneManager*>(manager.get());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->getVideoDriver(), driver.get());
    EXPECT_EQ(custom->getFileSystem(), files.get());
}

TEST_F(EngineHooks, TexturesGetTheDevicesFilterOnlyWithMipmapsOrAsCubeMaps)
{
    DeviceProfile profile;
    // Nearest, so that the device's filter tells itself from the linear default; the engine
    // refuses mipmap filters on single-level textures anyway.
    profile.minFilter = video::ETFT_NEAREST;
    profile.maxAnisotropy = 3.0f;
    ProfileScope scope(profile);
    // What is expected after SetupTexture. An anisotropy of -1 stands for "unchanged", and clamped
    // false means that the wrap modes are not checked.
    struct Case {
        const char* what;
        video::E_TEXTURE_TYPE type;
        bool mipmaps;
        video::E_TEXTURE_FILTER_TYPE min;
        bool clamped;
        float anisotropy;
    } const cases[] = {
        {"mipmapped 2D", video::ETT_2D, true, video::ETFT_NEAREST, false, 3.0f},
        {"single-level 2D", video::ETT_2D, false, video::ETFT_LINEAR, false, -1.0f},
        {"single-level cube", video::ETT_CUBE_MAP, false, video::ETFT_NEAREST, true, -1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<video::ITexture> t = Texture(c.type, 8, c.mipmaps);
        ASSERT_TRUE(t);
        // Makes sure the driver really built the kind of texture the row describes, as the
        // expectations below depend on it.
        ASSERT_EQ(t->getMipmapCount() > 1, c.mipmaps);
        // Read before SetupTexture, so that the rows with -1 can be compared with the untouched
        // value.
        const float before = t->getAnisotropy();
        // Set away from linear first, so that finding linear afterwards proves that SetupTexture
        // wrote it.
        t->setMagFilter(video::ETFT_NEAREST);
        SetupTexture(t.get());
        EXPECT_EQ(t->getMagFilter(), video::ETFT_LINEAR);
        EXPECT_EQ(t->getMinFilter(), c.min);
        EXPECT_FLOAT_EQ(t->getAnisotropy(), c.anisotropy < 0 ? before : c.anisotropy);
        for (video::E_TEXTURE_COORD axis : {video::ETCO_S, video::ETCO_T, video::ETCO_R}) {
            if (c.clamped) {
                EXPECT_EQ(t->getWrap(axis), video::ETC_CLAMP_TO_EDGE);
            }
        }
    }
    // A null texture must be accepted.
    SetupTexture(nullptr);
}

TEST_F(EngineHooks, ThePolicyStreamsNothingAndUsesSmallSubstitutesOnlyForMipmaps)
{
    CustomTexturePolicySelector selector(nullptr);
    boost::intrusive_ptr<video::ITexture> mipmapped = Texture(video::ETT_2D, 16, true);
    boost::intrusive_ptr<video::ITexture> single = Texture(video::ETT_2D, 16, false);
    video::ITexturePolicy* policy = selector.selectPolicy(mipmapped);
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(selector.selectPolicy(single), policy) << "one policy for every texture";
    EXPECT_FALSE(policy->useTextureStreaming(mipmapped.get()));
    // One level fewer than the texture has: a full chain for 16 x 16 is 16, 8, 4, 2, 1, so five
    // levels give four. A single level gives none.
    EXPECT_EQ(policy->getMipmapCountForSubstitute(mipmapped.get()), mipmapped->getMipmapCount() - 1u);
    EXPECT_EQ(policy->getMipmapCountForSubstitute(single.get()), 0u);
    // The policy was obtained before either profile was installed and still follows both, so it
    // reads the setting on each call and does not store it.
    for (bool small : {true, false}) {
        DeviceProfile profile;
        profile.smallTextureSubstitutes = small;
        ProfileScope scope(profile);
        EXPECT_EQ(policy->useOnlySmallSubstitute(mipmapped.get()), small);
        EXPECT_FALSE(policy->useOnlySmallSubstitute(single.get())) << "whatever the setting";
    }
}

TEST_F(EngineHooks, ANodesGameDataRecordIsReplacedAndTheOldOneDeleted)
{
    CustomSceneManager manager(driver, nullptr, nullptr, nullptr, nullptr);
    boost::intrusive_ptr<scene::ISceneNode> node = manager.addSceneNode("empty", manager.getRootSceneNode());
    ASSERT_TRUE(node);
    EXPECT_EQ(SceneObjectUserData::Of(node.get()), nullptr);
    SetupSceneNode(node.get());
    SceneObjectUserData* first = SceneObjectUserData::Of(node.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_gameData, 0u);
    EXPECT_EQ(first->GetRefCount(), 1);
    // Marks the old record, so that the zero found after the second SetupSceneNode shows that bits
    // are not carried over.
    first->m_gameData = 0x100;
    // The second reference keeps the old record alive through the replacement. It also keeps its
    // address taken, without which the new record could be allocated there and the pointer
    // comparison below would say nothing.
    boost::intrusive_ptr<IUserData> keep(first);
    EXPECT_EQ(first->GetRefCount(), 2);
    SetupSceneNode(node.get());
    EXPECT_NE(SceneObjectUserData::Of(node.get()), first);
    EXPECT_EQ(SceneObjectUserData::Of(node.get())->m_gameData, 0u);
    EXPECT_EQ(first->GetRefCount(), 1) << "the node let go of it; the test's reference keeps it";
    keep.reset(); // deleted here: LeakSanitizer would report it otherwise
    // A null node must be accepted.
    SetupSceneNode(nullptr);
    manager.clear();
}

TEST_F(EngineHooks, TheManagersLevelLifeCycle)
{
    CustomSceneManager manager(driver, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(manager.GetLODFactor(), 1.0f);
    EXPECT_EQ(manager.GetInterpolationCamera(), nullptr);
    EXPECT_EQ(manager.GetAlwaysRenderNode(), nullptr);
    EXPECT_TRUE(manager.IsBatchingEnabled());
    EXPECT_FLOAT_EQ(manager.GetOverlayFovScale(), 1.0f);
    EXPECT_EQ(manager.GetCameraDirection(), core::vector3df(0, 0, -1));
    EXPECT_EQ(manager.GetNewFrameId(), 1);
    EXPECT_EQ(manager.GetNewFrameId(), 2);
    // Clearing must work before any level was started, when there is neither an interpolation
    // camera nor an always-render node.
    manager.clear();
    EXPECT_EQ(manager.getRootSceneNode()->getChildren().size(), 0u);

    // Has to come before InitWorld, which creates the camera with the clip values in force at that
    // moment, here 70 and 45000.
    manager.SetLongDistanceClipValues(true);
    const float factor = 2.5f;
    // The factor is passed by pointer because it is optional; the second start below passes null
    // and gets 1 again.
    manager.InitWorld(nullptr, &factor);
    EXPECT_FLOAT_EQ(manager.GetLODFactor(), 2.5f);
    // A plain pointer, good until the next InitWorld or clear, since both do away with this
    // camera.
    scene::ICameraSceneNode* camera = manager.GetInterpolationCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->getName(), "interpolated_cam");
    EXPECT_FLOAT_EQ(camera->getNearValue(), 70.0f);
    EXPECT_FLOAT_EQ(camera->getFarValue(), 45000.0f);
    EXPECT_NE(SceneObjectUserData::Of(camera), nullptr);
    EXPECT_EQ(camera->getParent(), manager.getRootSceneNode());
    ASSERT_NE(manager.GetAlwaysRenderNode(), nullptr);
    EXPECT_STREQ(manager.GetAlwaysRenderNode()->getName(), "AlwaysRenderNode");
    EXPECT_EQ(manager.GetAlwaysRenderNode()->getAutomaticCulling(), scene::EAC_OFF);
    EXPECT_FLOAT_EQ(manager.GetOverlayFovScale(), 0.8f);
    // InitWorld creates the interpolation camera but does not make it the active one.
    EXPECT_FALSE(manager.getActiveCamera());
    EXPECT_TRUE(driver->getOptions() & video::EVDO_KEEP_BATCH);

    // A second level start replaces the camera instead of adding one.
    manager.InitWorld(nullptr, nullptr);
    // The same two children as after one start; adding without removing the old nodes would leave
    // more.
    EXPECT_EQ(manager.getRootSceneNode()->getChildren().size(), 2u);
    EXPECT_FLOAT_EQ(manager.GetLODFactor(), 1.0f);

    manager.clear();
    // Clearing also sets the clip range back, to 20 and 80000, so the long-distance choice does
    // not reach the next level.
    EXPECT_FLOAT_EQ(manager.GetNearClip(), 20.0f);
    EXPECT_FLOAT_EQ(manager.GetFarClip(), 80000.0f);
    EXPECT_EQ(manager.GetInterpolationCamera(), nullptr);
    EXPECT_EQ(manager.getRootSceneNode()->getChildren().size(), 0u);
    // A second clear in a row finds nothing left and must do no harm.
    manager.clear();
}

} // namespace
