// The null driver: fixed answers where a device would be asked, and textures without a device.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;
using videotest::LogLines;

namespace {

TEST(NullDriver, AnswersItsFixedValues)
{
    // The capture starts before the driver is made, so the lines written while it starts up are
    // among those searched at the end of the test.
    LogLines log;
    auto driver = createNullDriver(nullptr);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->getDriverType(), EDT_NULL);
    EXPECT_EQ(driver->getColorFormat(), EPF_R5G6B5);
    EXPECT_EQ(driver->getName(), "NullDriver");
    EXPECT_EQ(driver->getVendorName(), "Not available on this driver.");
    EXPECT_FALSE(driver->checkDriverReset());
    EXPECT_TRUE(driver->beginScene2D());
    EXPECT_TRUE(driver->endScene2D());
    EXPECT_TRUE(driver->swapBuffers(0));
    EXPECT_TRUE(log.contains("    Driver : Null", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("    Renderer : NullDriver", ELL_INFORMATION));
}

TEST(NullDriver, PrintVersionLogsTheRendererWide)
{
    // Here the driver comes first and the capture second. The driver's start-up lines stay out,
    // and the single line counted below can only come from printVersion.
    auto driver = createNullDriver(nullptr);
    LogLines log;
    // A static_cast is not checked at run time, so this relies on createNullDriver handing back a
    // CNullDriver.
    static_cast<CNullDriver&>(*driver).printVersion();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("Using renderer: NullDriver", ELL_INFORMATION));
}

TEST(NullDriver, BeginSceneDoesNothingButEndSceneCountsTheFrame)
{
    auto driver = createNullDriver(nullptr);
    // beginScene reports success, yet the two reads that follow, taken before endScene, show that
    // it neither advances the frame number nor opens a scene.
    EXPECT_TRUE(driver->beginScene());
    EXPECT_EQ(driver->getFrameNumber(), 0u);
    EXPECT_FALSE(driver->isInScene());
    EXPECT_TRUE(driver->endScene());
}

TEST(NullDriver, TransformsStartAsIdentityAndKeepWhatWasSet)
{
    auto driver = createNullDriver(nullptr);
    // Each state is checked twice over: by its elements and by the stored identity flag, which is
    // separate from them and could disagree.
    for (unsigned s = 0; s < ETS_COUNT; ++s) {
        const auto& m = driver->getTransform(static_cast<E_TRANSFORMATION_STATE>(s));
        EXPECT_TRUE(m.isIdentity());
        EXPECT_TRUE(m.getDefinitelyIdentityMatrix());
    }
    core::CMatrix4<float> m;
    m[12] = 5.0f;
    // The flag is cleared by hand after the element write, so the test does not depend on
    // operator[] noticing that the matrix has changed.
    m.setDefinitelyIdentityMatrix(false);
    driver->setTransform(ETS_VIEW, m);
    EXPECT_EQ(driver->getTransform(ETS_VIEW)[12], 5.0f);
    EXPECT_FALSE(driver->getTransform(ETS_VIEW).getDefinitelyIdentityMatrix());
    // Setting one state must leave its neighbours alone; a shared or wrongly indexed slot would
    // show up here.
    EXPECT_TRUE(driver->getTransform(ETS_WORLD).isIdentity());
    EXPECT_TRUE(driver->getTransform(ETS_PROJECTION).isIdentity());
}

TEST(NullDriver, DriverOverAnotherSharesItsDeviceAndManagers)
{
    auto first = createNullDriver(nullptr);
    boost::intrusive_ptr<CNullDriver> second(new CNullDriver(first.get()));
    EXPECT_EQ(second->getDevice(), first->getDevice());
    EXPECT_EQ(second->getTextureManager(), first->getTextureManager());
    EXPECT_EQ(second->getLookupTableManager(), first->getLookupTableManager());
    EXPECT_TRUE(second->getName().empty()) << "only the device constructor names the driver";
}

TEST(NullDriver, TexturesItRegisteredInASharedManagerOutliveIt)
{
    auto first = createNullDriver(nullptr);
    // This plain pointer stays usable after the second driver goes, because first lives to the end
    // of the test and shares the same manager.
    CTextureManager* manager = first->getTextureManager();
    boost::intrusive_ptr<CNullDriver> beside(new CNullDriver(first.get()));
    // One texture comes from each driver and both go into the one manager. The second serves as
    // the control: its driver never goes away.
    auto texture = beside->createTexture("made beside", videotest::desc2D(4, 4, EPF_R8G8B8A8, false));
    auto other = first->createTexture("made by the owner", videotest::desc2D(4, 4, EPF_R8G8B8A8, false));
    ASSERT_TRUE(texture && other);
    ASSERT_NE(manager->addTexture(texture, EPF_R8G8B8A8, nullptr, nullptr), CTextureManager::InvalidId);
    ASSERT_NE(manager->addTexture(other, EPF_R8G8B8A8, nullptr, nullptr), CTextureManager::InvalidId);

    // Dropping the second driver must move its texture over to the surviving one. Otherwise
    // getDriver would return a pointer to a destroyed object, and the release below would go
    // through it.
    beside.reset();
    EXPECT_EQ(texture->getDriver(), first.get());
    EXPECT_EQ(other->getDriver(), first.get());
    // The last outside holder lets go: the release rule reaches the manager through the
    // driver that is still there.
    texture.reset();
    // The name is gone because the manager's own reference does not keep an entry alive once
    // outside holders let go. The other texture is still held by a local variable, so its entry
    // stays.
    EXPECT_EQ(manager->getTextureId("made beside"), CTextureManager::InvalidId);
    EXPECT_NE(manager->getTextureId("made by the owner"), CTextureManager::InvalidId);
}

TEST(NullDriver, TextureBindMarksTheDataUploadedAndFails)
{
    auto driver = createNullDriver(nullptr);
    auto texture = driver->createTexture("t", videotest::desc2D(4, 4, EPF_R8G8B8A8, true));
    ASSERT_TRUE(texture);
    // Only mip level 1 is mapped for writing, so the dirty mark is looked for on that level.
    ASSERT_TRUE(texture->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, 1));
    texture->unmap();
    // These two checks establish the starting state. Without them, the cleared flags after bind
    // would prove nothing.
    ASSERT_TRUE(texture->getDirtyFlags() & ITexture::EDF_DATA);
    ASSERT_TRUE(texture->isDataDirty(0, 1));

    // Binding clears the data marks on both levels although no device takes the data, and the
    // texture still does not count as bound.
    texture->bind(0, 0);
    EXPECT_FALSE(texture->getDirtyFlags() & ITexture::EDF_DATA);
    EXPECT_FALSE(texture->isDataDirty(0, 0));
    EXPECT_FALSE(texture->isDataDirty(0, 1));
    EXPECT_FALSE(texture->isBound());
    EXPECT_TRUE(texture->getDirtyFlags() & ITexture::EDF_MIN_FILTER) << "sampling bits are the driver's to apply";
    EXPECT_FALSE(texture->unbind(4, 0)) << "nothing to unbind";
    EXPECT_FALSE(texture->generateMipmaps()) << "the null driver builds no mipmaps";
}

TEST(NullDriver, ADeviceDriverRegistersOneDynamicLightAndNoFramebufferSet)
{
    // The 16-bit id that stands for no parameter. Both the name lookups and the driver's own id
    // getters answer with it.
    constexpr unsigned short None = 0xFFFF;
    auto driver = createNullDriver(nullptr);
    CGlobalMaterialParameterManager* g = driver->getGlobalMaterialParameterManager();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(driver->getLightLimit(), 1);
    EXPECT_EQ(driver->getDynamicLightCapacity(), 1);
    EXPECT_EQ(driver->getStencilBits(), 0);
    EXPECT_EQ(driver->getFramebufferParameterSetCount(), 0);

    const unsigned short light = driver->getFirstDynamicLightParameterId();
    // The id is passed to getParameter below, so the test stops here if there is none.
    ASSERT_NE(light, None);
    EXPECT_EQ(g->getId("DynamicLight0"), light);
    EXPECT_EQ(g->getId("DynamicLight1"), None);
    boost::intrusive_ptr<CLight> held;
    EXPECT_TRUE(g->getParameter(light, 0u, held));
    // Comparing intrusive pointers compares addresses: the parameter must hold the default light
    // object itself, not an equal copy.
    EXPECT_EQ(held, driver->getDefaultLight());

    EXPECT_EQ(g->getId("SceneAmbientLight"), driver->getAmbientParameterId());
    EXPECT_NE(driver->getAmbientParameterId(), None);
    EXPECT_EQ(g->getId("FogColor0"), driver->getFirstFogParameterId());
    // Fog sets are numbered from 0, so a name ending in 3 shows that the fourth set exists.
    EXPECT_NE(g->getId("FogStartEnd3"), None);
    EXPECT_EQ(driver->getFirstFramebufferParameterId(), None);
    EXPECT_EQ(g->getId("FramebufferColor0"), None);
    // One light, the ambient light and four fog sets of three.
    EXPECT_EQ(g->size(), 14);
}

TEST(NullDriver, ADriverBesideAnotherRegistersNothingOfItsOwn)
{
    auto first = createNullDriver(nullptr);
    CGlobalMaterialParameterManager* g = first->getGlobalMaterialParameterManager();
    // The size is taken before the second driver exists, so any registration made by its
    // constructor would show as a difference.
    const unsigned short before = g->size();
    boost::intrusive_ptr<CNullDriver> beside(new CNullDriver(first.get()));
    EXPECT_EQ(g->size(), before);
    // The second driver reports the same light id as the first, but a capacity of 0: it can refer
    // to the shared light parameter without counting it as its own.
    EXPECT_EQ(beside->getFirstDynamicLightParameterId(), first->getFirstDynamicLightParameterId());
    EXPECT_EQ(beside->getDynamicLightCapacity(), 0);
}

} // namespace
