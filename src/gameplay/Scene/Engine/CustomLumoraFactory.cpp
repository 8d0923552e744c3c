/*
 * Hands the engine the game's file system and scene manager when it asks its factory for them. Two
 * free helpers complete the set-up of objects made elsewhere: one sets a texture's filters from
 * the device profile, the other gives a scene node its user data. Both accept null and do nothing
 * with it.
 */
#include "Scene/Engine/CustomLumoraFactory.h"

#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObjectUserData.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/texture/ITexture.h"

CustomLumoraFactory CustomLumoraFactory::factory;

CustomLumoraFactory* CustomLumoraFactory::Register()
{
    return &factory;
}

boost::intrusive_ptr<lumora::io::IFileSystem> CustomLumoraFactory::createFileSystem(vnf::Fs& fs)
{
    return boost::intrusive_ptr<lumora::io::IFileSystem>(new CustomFileSystem(fs));
}

boost::intrusive_ptr<lumora::scene::CSceneManager> CustomLumoraFactory::createSceneManager(
    boost::intrusive_ptr<lumora::video::IVideoDriver> const& driver,
    boost::intrusive_ptr<lumora::io::IFileSystem> const& fileSystem,
    boost::intrusive_ptr<lumora::gui::ICursorControl> const& cursorControl,
    boost::intrusive_ptr<lumora::gui::IGUIEnvironment> const& guiEnvironment)
{
    return boost::intrusive_ptr<lumora::scene::CSceneManager>(
        new CustomSceneManager(driver, fileSystem, cursorControl, nullptr, guiEnvironment));
}

void SetupTexture(lumora::video::ITexture* texture)
{
    using namespace lumora::video;
    if (!texture)
        return;
    DeviceProfile const& profile = SceneSettings::Get();
    texture->setMagFilter(ETFT_LINEAR);
    const auto deviceFilter = static_cast<E_TEXTURE_FILTER_TYPE>(profile.minFilter);
    if (texture->getMipmapCount() >= 2) {
        // With two or more levels there is a mipmap chain for the device's filter and anisotropy
        // to work on.
        texture->setMinFilter(deviceFilter);
        texture->setAnisotropy(profile.maxAnisotropy);
    } else if (texture->getType() == ETT_CUBE_MAP) {
        texture->setMinFilter(deviceFilter);
        // Clamping stops filtering at a face's border from wrapping round to the opposite edge,
        // which would show as seams.
        texture->setWrap(ETCO_S, ETC_CLAMP_TO_EDGE);
        texture->setWrap(ETCO_T, ETC_CLAMP_TO_EDGE);
        texture->setWrap(ETCO_R, ETC_CLAMP_TO_EDGE);
    } else {
        // A single-level texture has no further levels for a mipmapping filter to read, so the
        // device's choice is not used.
        texture->setMinFilter(ETFT_LINEAR);
    }
}

void SetupSceneNode(lumora::scene::ISceneNode* node)
{
    if (!node)
        return;
    node->setUserData(boost::intrusive_ptr<lumora::IUserData>(new SceneObjectUserData()));
}
