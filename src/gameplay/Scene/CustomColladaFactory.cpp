/*
 * Steps into the loading of a scene database at three points: finding the texture of an image,
 * choosing the platform of an effect and building a node. Images and nodes also call the
 * application's refresh callback, so it runs again and again through a long load. Node building
 * itself is left to the base factory.
 */
#include "Scene/CustomColladaFactory.h"

#include "Scene/CustomLumoraFactory.h"
#include "Scene/SceneSettings.h"

#include "App/Application.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"

#include <cctype>
#include <cstring>
#include <string>

using namespace lumora;

CustomColladaFactory CustomColladaFactory::factory;

boost::intrusive_ptr<video::ITexture> CustomColladaFactory::createImage(collada::CColladaDatabase const& db,
                                                                      video::IVideoDriver* driver,
                                                                      collada::SImage const* image)
{
    // Comes before the early returns, so images that yield no texture still refresh.
    Application::LoadingRefreshCallback();
    if (!driver || !image || !driver->getTextureManager())
        return nullptr;
    char const* file = db.text(image->File);
    if (!file || !*file)
        return nullptr;
    // Image files are looked up by their lower-case names (the file image itself stays as read).
    std::string name(file);
    // The cast matters: tolower is undefined for the negative values a plain char can have.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char const* hashName = useImageIDAsTextureHashName(db, image) ? db.text(image->Id) : nullptr;
    video::CTextureManager& textures = *driver->getTextureManager();
    boost::intrusive_ptr<video::ITexture> texture;
    io::IFileSystem* fs = collada::CResFileManager::Inst ? collada::CResFileManager::Inst->getFileSystem() : nullptr;
    // The database's own folder is tried first, then the bare name, so a file beside the model
    // wins over one found by name alone.
    if (fs)
        texture = textures.getTexture((fs->getFileDir(db.getFileName()) + "/" + name).c_str(), hashName);
    if (!texture)
        texture = textures.getTexture(name.c_str(), hashName);
    SetupTexture(texture.get());
    return texture;
}

std::uint32_t CustomColladaFactory::getEffectPlatform(collada::CColladaDatabase const& db, collada::SEffect const*,
                                                      collada::SPlatformTechniqueMap const& platformMap)
{
    // The result is an index into the map's platforms: with "LowEnd" then "HighEnd" listed, a
    // high-end device gets 1.
    char const* wanted = SceneSettings::Get().highEndEffects ? "HighEnd" : "LowEnd";
    auto platforms = db.get(platformMap.Platforms, platformMap.PlatformCount);
    for (std::uint32_t i = 0; i < platforms.size(); ++i) {
        char const* name = db.text(platforms[i]);
        if (name && std::strcmp(name, wanted) == 0)
            return i;
    }
    // With no match, the first platform is used.
    return 0;
}

boost::intrusive_ptr<scene::ISceneNode> CustomColladaFactory::createNode(collada::CColladaDatabase const& db,
                                                                       collada::SNode const* node)
{
    Application::LoadingRefreshCallback();
    return CColladaFactory::createNode(db, node);
}
