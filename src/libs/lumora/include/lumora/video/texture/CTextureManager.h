#pragma once
// The registry of a video driver's named textures. Textures live in an ID'ed collection under
// their own names (the collection's key points at the texture's name characters) with a 16-bit
// id that the texture also keeps. The manager makes textures through the driver, loads them
// from files, builds 1 x 1 placeholder textures, applies colour keys, keeps the list of
// textures whose device memory may be dropped, and owns the policy selector that decides how
// loaded textures are streamed.
//
// A texture stays registered while anything besides the manager holds it: the texture release
// rule removes it when its last outside holder lets go.
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/SIDedCollection.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/image/EPixelFormat.h"
#include "lumora/video/image/IImageLoader.h"
#include "lumora/video/image/IImageWriter.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumora::io {
class IFileSystem;
class IReadFile;
}

namespace lumora::video {

class IVideoDriver;
class ITexturePolicy;
class ITexturePolicySelector;

namespace detail::texturemanager {

struct STextureProperties {
    std::string FileName;
    E_PIXEL_FORMAT RequestedPixelFormat = EPF_UNKNOWN;
};

} // namespace detail::texturemanager

class CTextureManager {
public:
    using TextureCollection =
        core::detail::SIDedCollection<boost::intrusive_ptr<ITexture>, unsigned short, false,
                                      detail::texturemanager::STextureProperties,
                                      core::detail::sidedcollection::SValueTraits>;

    static constexpr unsigned short InvalidId = 0xFFFF;
    // Longest name that unique-name generation may produce.
    static constexpr unsigned UniqueNameMaxLength = 1015;

    enum E_PLACE_HOLDER : unsigned char {
        EPH_TEXTURE_NOT_FOUND = 0,
        EPH_TEXTURE_BIND_FAILED = 1,
        EPH_TEXTURE_DEFAULT_ALPHA = 2,
        EPH_COUNT = 3,
    };

    // Behaviour bits of the flags word.
    enum E_FLAG : std::uint32_t {
        EF_KEEP_CPU_COPY = 0x01,
        EF_UPLOAD_AT_ONCE = 0x02,
        EF_HASH_ABSOLUTE_PATH = 0x04,
        EF_HASH_OPENED_NAME = 0x08,
        EF_USAGE_DYNAMIC = 0x10,
        EF_USAGE_SYSTEM = 0x20,
        EF_KEEP_MIPMAPS = 0x40,
    };

    // One deferred load of a texture's full data, run where it is pushed (no CPU worker runs).
    struct SImageLoaderTask {
        SImageLoaderTask(CTextureManager* manager, const boost::intrusive_ptr<ITexture>& texture,
                         const STextureDesc& desc, bool dropCopy, bool upload);
        void operator()() const;

        CTextureManager* Manager;
        boost::intrusive_ptr<ITexture> Texture;
        STextureDesc Desc;
        bool DropCopy;
        bool Upload;
    };

    // Reports a name as taken when a texture is registered under it.
    struct SHasTextureName {
        const TextureCollection& Textures;
        bool operator()(const char* name) const { return Textures.getId(name) != InvalidId; }
    };

    explicit CTextureManager(IVideoDriver* driver);
    ~CTextureManager();
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    // Registry.
    unsigned short addTexture(const boost::intrusive_ptr<ITexture>& texture,
                              E_PIXEL_FORMAT requested, const char* fileName,
                              const boost::intrusive_ptr<ITexture>& replaced);
    boost::intrusive_ptr<ITexture> addTexture(const char* name, const STextureDesc& desc,
                                              bool failIfExists);
    boost::intrusive_ptr<ITexture> addTexture(const core::dimension2d<int>& size,
                                              const char* name, E_PIXEL_FORMAT format,
                                              bool failIfExists);
    boost::intrusive_ptr<ITexture> addTexture(const char* name, const boost::intrusive_ptr<CImage>& image,
                                              bool failIfExists, E_TEXTURE_LAYOUT layout);
    // The registered texture of that name (or null) and the name a new texture should take:
    // the name itself, or a unique variant written into scratch.
    std::pair<boost::intrusive_ptr<ITexture>, const char*> getTexture(
        const char* name, bool failIfExists, core::SScopedProcessArray<char>& scratch) const;
    // Clears the caller's pointer; true when only the caller and the manager held it.
    bool removeTexture(boost::intrusive_ptr<ITexture>& texture);
    // True when the manager was the last holder and the texture is gone.
    bool removeTexture(ITexture* texture);
    unsigned short removeAll();
    bool renameTexture(const boost::intrusive_ptr<ITexture>& texture, const char* newName);
    std::string getHashName(const char* fileName) const;

    const char* getTextureFileName(unsigned short id) const;
    void setTextureFileName(unsigned short id, const char* fileName);
    E_PIXEL_FORMAT getTextureRequestedPixelFormat(unsigned short id) const;

    const boost::intrusive_ptr<ITexture>& getTexture(unsigned short id) const
    {
        return Textures.get(id);
    }
    unsigned short getTextureId(const char* name) const { return Textures.getId(name); }
    unsigned short getTextureCount() const { return Textures.size(); }
    TextureCollection::SIdIterator idBegin() const { return Textures.idBegin(); }
    TextureCollection::SIdIterator idEnd() const { return Textures.idEnd(); }

    // Placeholders, made on first request.
    ITexture* getPlaceHolder(E_PLACE_HOLDER kind, E_TEXTURE_TYPE type);
    void setPlaceHolder(E_PLACE_HOLDER kind, const boost::intrusive_ptr<ITexture>& texture,
                        E_TEXTURE_TYPE type);
    void clearPlaceHolder(E_TEXTURE_TYPE type, ITexture* texture);

    // CPU images.
    boost::intrusive_ptr<CImage> createImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size) const;
    boost::intrusive_ptr<CImage> createImage(E_PIXEL_FORMAT format, const boost::intrusive_ptr<CImage>& image) const;
    boost::intrusive_ptr<CImage> createImage(const boost::intrusive_ptr<CImage>& image,
                                             const core::vector2d<int>& position,
                                             const core::dimension2d<int>& size) const;
    boost::intrusive_ptr<CImage> createImageFromData(E_PIXEL_FORMAT format, const core::dimension2d<int>& size,
                                                     void* data, bool useGivenMemory, bool ownsMemory) const;
    boost::intrusive_ptr<CImage> createImageFromFile(const boost::intrusive_ptr<io::IReadFile>& file) const;
    boost::intrusive_ptr<CImage> createImageFromFile(const char* fileName) const;

    // Image files: the built-in readers and writers are asked first, then those added later.
    bool writeImageToFile(const boost::intrusive_ptr<CImage>& image, const char* fileName,
                          std::uint32_t parameter) const;
    bool writeTextureToFile(const boost::intrusive_ptr<ITexture>& texture, const char* fileName,
                            std::uint32_t parameter) const;
    void addExternalImageLoader(const boost::intrusive_ptr<IImageLoader>& loader);
    void addExternalImageWriter(const boost::intrusive_ptr<IImageWriter>& writer);
    // The first loader that takes the file by its content, else by its name; null when none.
    boost::intrusive_ptr<IImageLoader> getImageLoader(const boost::intrusive_ptr<io::IReadFile>& file) const
    {
        return getImageLoader(file.get());
    }
    boost::intrusive_ptr<IImageLoader> getImageLoader(io::IReadFile* file) const;

    // Colour keys (A1R5G5B5 and A8R8G8B8 textures only, level 0 of face 0).
    void makeColorKeyTexture(const boost::intrusive_ptr<ITexture>& texture, SColor color) const;
    void makeColorKeyTexture(const boost::intrusive_ptr<ITexture>& texture,
                             const core::vector2d<int>& position) const;

    // Device memory.
    void markTextureAsUnloadable(const boost::intrusive_ptr<ITexture>& texture);
    void unloadTexturesMarkedAsUnloadable();
    void unloadTexture(const boost::intrusive_ptr<ITexture>& texture);
    void clearDriverSpecificResources();
    void bindTexture(const boost::intrusive_ptr<ITexture>& texture);

    // Loading from files.
    boost::intrusive_ptr<ITexture> getTexture(const char* fileName, const char* name);
    boost::intrusive_ptr<ITexture> getTexture(const boost::intrusive_ptr<io::IReadFile>& file,
                                              const char* name, bool flag);
    boost::intrusive_ptr<ITexture> getTextureInternal(io::IReadFile* file, const std::string& key,
                                                      bool flag,
                                                      const boost::intrusive_ptr<ITexture>& replaced);
    boost::intrusive_ptr<ITexture> loadTextureFromFile(io::IReadFile* file, const char* key,
                                                       E_PIXEL_FORMAT& requested, bool flag,
                                                       const boost::intrusive_ptr<ITexture>& replaced);
    boost::intrusive_ptr<ITexture> createTextureFromImage(const char* key, const boost::intrusive_ptr<CImage>& image,
                                                          E_TEXTURE_LAYOUT layout,
                                                          const boost::intrusive_ptr<ITexture>& replaced);
    // Shrinks desc to the smallest size that still holds a whole block of its format, at
    // least count levels above 1 x 1; answers the levels the chosen size has below it.
    static std::uint32_t getMinimumMipmapForFormat(STextureDesc& desc, std::uint32_t count);
    // The driver's step before it binds a texture: may replace the pointer by the texture's
    // substitute while the full data is not resident.
    void applyUsagePolicy(boost::intrusive_ptr<ITexture>& texture);
    // Unloads the texture and loads it again from fileName into the same object (same id);
    // false when the file does not open or does not load, the texture then stays unloaded.
    bool reloadTexture(const boost::intrusive_ptr<ITexture>& texture, const char* fileName);

    ITexturePolicySelector* getPolicySelector() const { return PolicySelector.get(); }
    // Replaces (and destroys) the previous selector; a null selector is ignored, as loading
    // always needs one.
    void setPolicySelector(std::unique_ptr<ITexturePolicySelector> selector);
    IVideoDriver* getDriver() const { return Driver; }
    io::IFileSystem* getFileSystem() const { return FileSystem.get(); }
    const std::vector<ITexture*>& getUnloadableTextures() const { return Unloadable; }

    // The application reads and writes the flags directly.
    std::uint32_t Flags = EF_UPLOAD_AT_ONCE | EF_KEEP_MIPMAPS;

private:
    static constexpr unsigned PlaceHolderTypes = 8;

    // Creates the texture, or rebuilds replaced from desc; null when refused.
    boost::intrusive_ptr<ITexture> makeTexture(const char* key, const STextureDesc& desc,
                                               const boost::intrusive_ptr<ITexture>& replaced);
    // Runs a loading task at once, or through the task system on the main thread.
    static void startLoadingTask(const SImageLoaderTask& task);
    // Makes the substitute of texture from the file (the policy's substitute levels).
    boost::intrusive_ptr<ITexture> loadSubstitute(io::IReadFile* file, const IImageLoader& loader,
                                                  const char* key, const STextureDesc& desc,
                                                  const ITexturePolicy& policy, const ITexture& texture);

    TextureCollection Textures;
    IVideoDriver* Driver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<ITexture> PlaceHolders[EPH_COUNT][PlaceHolderTypes];
    std::vector<boost::intrusive_ptr<IImageLoader>> ImageLoaders;
    std::vector<boost::intrusive_ptr<IImageWriter>> ImageWriters;
    std::vector<ITexture*> Unloadable;
    std::unique_ptr<ITexturePolicySelector> PolicySelector;
    // Alpha companion names whose file did not open: not asked for again until the textures
    // are all removed or the manager writes a file.
    mutable std::unordered_set<std::string> MissingCompanions;
};

} // namespace lumora::video
