/*
 * Keeps a driver's textures in a collection by name and creates them from descriptions, CPU images
 * or files. A file load finds a loader, creates the texture from the header, asks the policy how
 * to treat it, and then either reads the data at once or attaches a small substitute and leaves
 * the rest to a loading task. applyUsagePolicy later swaps in the substitute while the full data
 * is missing. The collection, the placeholder slots and the plain pointer list of unloadable
 * textures refer to the same objects, so removal has to touch them all.
 */
#include "lumora/video/texture/CTextureManager.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/core/getStrings.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/os/Printer.h"
#include "lumora/video/texture/CDefaultTexturePolicySelector.h"
#include "lumora/video/image/CImageLoaderBMP.h"
#include "lumora/video/image/CImageLoaderDDS.h"
#include "lumora/video/image/CImageLoaderJPG.h"
#include "lumora/video/image/CImageLoaderPVR.h"
#include "lumora/video/image/CImageLoaderPng.h"
#include "lumora/video/image/CImageLoaderTGA.h"
#include "lumora/video/image/CImageWriterDDS.h"
#include "lumora/video/image/CImageWriterJPG.h"
#include "lumora/video/image/CImageWriterPNG.h"
#include "lumora/video/image/CImageWriterPVR.h"
#include "lumora/video/image/CImageWriterTGA.h"
#include "lumora/video/texture/ITexturePolicy.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "vnf/thread/Thread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace lumora::video {

namespace {

struct SPlaceHolderKind {
    const char* name;
    unsigned char bytes[4];
};

// Indexed by placeholder kind, so the rows must keep the order of that enum.
constexpr SPlaceHolderKind PlaceHolderKinds[CTextureManager::EPH_COUNT] = {
    {"lumora::texture-not-found", {255, 0, 128, 255}},
    {"lumora::texture-bind-failed", {55, 215, 55, 255}},
    {"lumora::texture-default-alpha", {255, 255, 255, 255}},
};

// Log level under which nothing is printed.
class ScopedQuietLog {
public:
    ScopedQuietLog() : mSaved(os::Printer::getLogLevel()) { os::Printer::setLogLevel(ELL_NONE); }
    ~ScopedQuietLog() { os::Printer::setLogLevel(mSaved); }
    ScopedQuietLog(const ScopedQuietLog&) = delete;
    ScopedQuietLog& operator=(const ScopedQuietLog&) = delete;

private:
    E_LOG_LEVEL mSaved;
};

E_BUFFER_USAGE usageForFlags(std::uint32_t flags, E_BUFFER_USAGE otherwise)
{
    if (flags & CTextureManager::EF_USAGE_SYSTEM)
        return EBU_SYSTEM;
    if (flags & CTextureManager::EF_USAGE_DYNAMIC)
        return EBU_DYNAMIC;
    return otherwise;
}

// Texels are little-endian words; read and written byte by byte.
std::uint16_t load16(const unsigned char* p)
{
    // Bytes 0x34, 0x12 give 0x1234 whatever the byte order of the machine.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void store16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Rounds down: 256 and 300 both give 8. Both 0 and 1 give 0, so the loop ends for zero as well.
unsigned floorLog2(std::uint32_t v)
{
    unsigned l = 0;
    while (v > 1) {
        v >>= 1;
        ++l;
    }
    return l;
}

} // namespace

CTextureManager::CTextureManager(IVideoDriver* driver) : Driver(driver)
{
    // Without a driver or device FileSystem stays empty, and the methods that open files test for
    // that.
    if (Driver && Driver->getDevice())
        FileSystem = Driver->getDevice()->getFileSystem();
    // PolicySelector is set here and setPolicySelector refuses null, so loadTextureFromFile can
    // use it without a test. Loader order matters below: getImageLoader takes the first one that
    // accepts the file.
    PolicySelector =
        std::make_unique<CDefaultTexturePolicySelector>(CDefaultTexturePolicySelector::DefaultBudget, this);
    // Built-in readers and writers come first, in this order; those added later follow.
    ImageLoaders.emplace_back(createImageLoaderPVR());
    ImageLoaders.emplace_back(createImageLoaderDDS());
    ImageLoaders.emplace_back(createImageLoaderBMP());
    ImageLoaders.emplace_back(createImageLoaderJPG());
    ImageLoaders.emplace_back(createImageLoaderTGA());
    ImageLoaders.emplace_back(createImageLoaderPNG());
    ImageWriters.emplace_back(createImageWriterJPG());
    ImageWriters.emplace_back(createImageWriterTGA());
    ImageWriters.emplace_back(createImageWriterPNG());
    ImageWriters.emplace_back(createImageWriterDDS());
    ImageWriters.emplace_back(createImageWriterPVR());
}

// removeAll comes first, while the selector and its policies still exist. What it could not remove
// is cut loose from the manager, and only then may the selector go.
CTextureManager::~CTextureManager()
{
    removeAll();
    // Textures that outlive the manager must neither reach it through the release rule nor
    // call into the policy that goes with the selector.
    for (auto it = Textures.idBegin(); it != Textures.idEnd(); ++it) {
        ITexture* texture = Textures.get(*it).get();
        texture->setPolicy(nullptr);
        texture->setId(InvalidId);
    }
    PolicySelector.reset();
    Unloadable.clear();
    ImageWriters.clear();
    ImageLoaders.clear();
    for (auto& kind : PlaceHolders)
        for (auto& slot : kind)
            slot.reset();
    FileSystem.reset();
}

void CTextureManager::setPolicySelector(std::unique_ptr<ITexturePolicySelector> selector)
{
    if (!selector)
        return;
    // Textures keep plain pointers to their policies: those of the old selector go with it.
    for (auto it = Textures.idBegin(); it != Textures.idEnd(); ++it) {
        const boost::intrusive_ptr<ITexture>& texture = Textures.get(*it);
        // The old selector is asked again what it would choose, and only a policy equal to its
        // answer is cleared; one set from elsewhere stays. The question has to come before the
        // selector is replaced.
        if (texture->getPolicy() && PolicySelector->selectPolicy(texture) == texture->getPolicy())
            texture->setPolicy(nullptr);
    }
    PolicySelector = std::move(selector);
}

// Registers a finished texture and stores the requested format and file name beside it, since the
// texture itself may have ended up in another format. Returns InvalidId, with nothing stored, for
// a null texture, a refused insert or a replaced texture the collection does not hold.
unsigned short CTextureManager::addTexture(const boost::intrusive_ptr<ITexture>& texture,
                                           E_PIXEL_FORMAT requested, const char* fileName,
                                           const boost::intrusive_ptr<ITexture>& replaced)
{
    if (!texture)
        return InvalidId;
    unsigned short id;
    if (replaced) {
        // makeTexture recreates a replaced texture in place, so the entry already holds the right
        // object and keeps its id; only the properties are renewed.
        id = replaced->getId();
        // The new texture takes over the entry only when the entry is really the replaced one.
        if (Textures.get(id) != replaced)
            return InvalidId;
    } else {
        // The key is the texture's own name storage, not a copy, so a registered texture's name
        // should change through renameTexture, which moves the entry first.
        id = Textures.insert(texture->getName().c_str(), texture, false);
    }
    if (id == InvalidId)
        return id;
    auto& properties = Textures.getProperties(id);
    properties.RequestedPixelFormat = requested;
    if (fileName)
        properties.FileName = fileName;
    texture->setId(id);
    return id;
}

// Settles the name before a texture is made. A texture in the result is what the caller returns at
// once; otherwise the second member is the name to use, either the given one or a unique variant.
// That variant lives in scratch, so scratch must outlive the use of the name.
std::pair<boost::intrusive_ptr<ITexture>, const char*> CTextureManager::getTexture(
    const char* name, bool failIfExists, core::SScopedProcessArray<char>& scratch) const
{
    if (!name)
        return {nullptr, name};
    const boost::intrusive_ptr<ITexture>& existing = Textures.get(Textures.getId(name));
    if (!existing)
        return {nullptr, name};
    // With the flag set, a taken name yields the texture that has it instead of a second one.
    if (failIfExists) {
        os::Printer::logf(ELL_INFORMATION, "adding texture %s: name exists already", name);
        return {existing, name};
    }
    char* unique = core::detail::createUniqueName(name, UniqueNameMaxLength, SHasTextureName{Textures});
    scratch.reset(unique);
    if (unique)
        return {nullptr, unique};
    os::Printer::logf(ELL_ERROR, "adding texture %s: Could not generate a unique name", name);
    return {existing, name};
}

boost::intrusive_ptr<ITexture> CTextureManager::addTexture(const char* name, const STextureDesc& desc,
                                                           bool failIfExists)
{
    core::SScopedProcessArray<char> scratch;
    auto [existing, useName] = getTexture(name, failIfExists, scratch);
    if (existing)
        return existing;
    if (!Driver)
        return nullptr;
    boost::intrusive_ptr<ITexture> texture = Driver->createTexture(useName, desc);
    if (!texture)
        return nullptr;
    addTexture(texture, desc.Format, nullptr, nullptr);
    // Has to follow the registration, as markTextureAsUnloadable ignores textures the collection
    // does not hold.
    if (desc.IsUnloadable)
        markTextureAsUnloadable(texture);
    return texture;
}

boost::intrusive_ptr<ITexture> CTextureManager::addTexture(const core::dimension2d<int>& size,
                                                           const char* name, E_PIXEL_FORMAT format,
                                                           bool failIfExists)
{
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = format;
    desc.Size = size;
    desc.Depth = 1;
    desc.HasMipmaps = Driver && Driver->getOption(EVDO_GENERATE_MIPMAPS);
    desc.Usage = usageForFlags(Flags, EBU_STATIC);
    return addTexture(name, desc, failIfExists);
}

// Takes no entry out itself: it drops the caller's reference and tells whether at most two were
// held before, such as the caller's and the collection's. The count is read first because the
// pointer is empty after reset.
bool CTextureManager::removeTexture(boost::intrusive_ptr<ITexture>& texture)
{
    if (!texture)
        return false;
    const int count = texture->getReferenceCount();
    texture.reset();
    return count < 3;
}

bool CTextureManager::removeTexture(ITexture* texture)
{
    if (!texture)
        return false;
    // Taken off the list first, as the removal below may free the texture and the list would keep
    // a dangling pointer. This happens even when the removal is then refused.
    auto listed = std::find(Unloadable.begin(), Unloadable.end(), texture);
    if (listed != Unloadable.end())
        Unloadable.erase(listed);
    const unsigned short id = texture->getId();
    // A stale or foreign id must not take another texture's entry.
    if (id == InvalidId || Textures.get(id).get() != texture)
        return false;
    // Read before the removal, after which the texture may no longer exist.
    const E_TEXTURE_TYPE type = texture->getType();
    const bool removed = Textures.remove(id, false);
    if (removed)
        clearPlaceHolder(type, texture);
    return removed;
}

unsigned short CTextureManager::removeAll()
{
    // Failed companion lookups are forgotten, and the placeholder slots are emptied before the
    // walk because they hold references of their own.
    MissingCompanions.clear();
    for (auto& kind : PlaceHolders)
        for (auto& slot : kind)
            slot.reset();

    unsigned short count = 0;
    std::string next;
    for (auto it = Textures.idBegin(); it != Textures.idEnd();) {
        const unsigned short id = *it;
        ++it;
        // Removing a texture may remove its alpha texture, which may be the next entry: the
        // walk resumes from the next name, copied while it is alive.
        const bool last = it == Textures.idEnd();
        if (!last)
            next = it.getName();
        ITexture* texture = Textures.get(id).get();
        const boost::intrusive_ptr<ITexture>& alpha = texture->getAlphaTexture();
        // Noted before the removal, because alpha refers to a member of the texture that may be
        // freed by it.
        const unsigned short alphaId = alpha ? alpha->getId() : InvalidId;
        if (removeTexture(texture)) {
            ++count;
            // An alpha texture that went along counts too: removing "hero" together with its alpha
            // entry adds 2.
            if (alphaId != InvalidId && !Textures.get(alphaId))
                ++count;
        }
        if (!last)
            it = Textures.idLowerBound(next.c_str());
    }
    return count;
}

bool CTextureManager::renameTexture(const boost::intrusive_ptr<ITexture>& texture, const char* newName)
{
    if (!texture || !newName)
        return false;
    const unsigned short id = texture->getId();
    if (id == InvalidId || Textures.get(id) != texture)
        return false;
    // The entry is renamed first, while the old characters it points at are alive, and under
    // a name the collection owns: the texture's name storage changes right after.
    const std::size_t length = std::strlen(newName);
    char* key = new char[length + 1];
    std::memcpy(key, newName, length + 1);
    // On success the collection owns key. On failure the buffer is still ours to free, and the
    // texture's own name has not been touched.
    if (!Textures.rename(id, key, true)) {
        delete[] key;
        return false;
    }
    texture->setName(newName);
    return true;
}

// Builds the collection key for a file name. EF_HASH_OPENED_NAME wins over EF_HASH_ABSOLUTE_PATH
// and opens the file just to learn the name it reports; a file that does not open falls back to
// the given name. With neither flag the name is used as it is, so two spellings of one path give
// two keys.
std::string CTextureManager::getHashName(const char* fileName) const
{
    if (!fileName)
        return std::string();
    if (Flags & EF_HASH_OPENED_NAME) {
        boost::intrusive_ptr<io::IReadFile> file =
            FileSystem ? FileSystem->createAndOpenFile(fileName) : nullptr;
        return file ? std::string(file->getFileName()) : std::string(fileName);
    }
    if (Flags & EF_HASH_ABSOLUTE_PATH)
        return FileSystem ? FileSystem->getAbsolutePath(fileName) : std::string(fileName);
    return fileName;
}

// Null means either an unused id or a texture without a file name. The pointer leads into the
// entry's properties and does not outlast a change made by setTextureFileName.
const char* CTextureManager::getTextureFileName(unsigned short id) const
{
    if (!Textures.get(id))
        return nullptr;
    const std::string& fileName = Textures.getProperties(id).FileName;
    return fileName.empty() ? nullptr : fileName.c_str();
}

void CTextureManager::setTextureFileName(unsigned short id, const char* fileName)
{
    if (!Textures.get(id))
        return;
    Textures.getProperties(id).FileName = fileName ? fileName : "";
}

E_PIXEL_FORMAT CTextureManager::getTextureRequestedPixelFormat(unsigned short id) const
{
    if (!Textures.get(id))
        return EPF_UNKNOWN;
    return Textures.getProperties(id).RequestedPixelFormat;
}

// Makes the placeholder on first use and keeps it in its slot. It is a 1 by 1 texture with a fixed
// colour, registered under a name built from kind and type. A failed attempt leaves the slot null,
// so the next call tries again.
ITexture* CTextureManager::getPlaceHolder(E_PLACE_HOLDER kind, E_TEXTURE_TYPE type)
{
    if (kind >= EPH_COUNT || type >= PlaceHolderTypes)
        return nullptr;
    boost::intrusive_ptr<ITexture>& slot = PlaceHolders[kind][type];
    if (slot)
        return slot.get();

    ScopedQuietLog quiet;
    STextureDesc desc;
    desc.Type = type;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(1, 1);
    desc.Depth = 1;
    desc.HasMipmaps = false;

    char name[64];
    std::snprintf(name, sizeof name, "%s-%s", PlaceHolderKinds[kind].name,
                  core::getStrings<E_TEXTURE_TYPE>()[type]);
    // Lower case with dashes for spaces. The cast to unsigned char is needed because tolower is
    // undefined for negative values other than EOF.
    for (char* c = name; *c; ++c)
        *c = *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));

    const unsigned short before = Textures.size();
    boost::intrusive_ptr<ITexture> texture = addTexture(name, desc, true);
    // addTexture also returns a texture that already had this name. Only growth of the collection
    // shows that a new one was made, and just that one is filled, so existing texels are left
    // alone.
    if (texture && Textures.size() > before) {
        const unsigned faces = type == ETT_CUBE_MAP ? 6 : 1;
        for (unsigned face = 0; face < faces; ++face) {
            auto* texel = static_cast<unsigned char*>(
                texture->map(EBMA_WRITE_CLIENT, static_cast<E_TEXTURE_CUBE_MAP_FACE>(face), 0));
            if (!texel)
                continue;
            std::memcpy(texel, PlaceHolderKinds[kind].bytes, 4);
            texture->unmap();
        }
        texture->setMinFilter(ETFT_NEAREST);
        texture->setMagFilter(ETFT_NEAREST);
    }
    slot = texture;
    return slot.get();
}

// ETT_UNKNOWN takes the slot from the texture's own type. Clearing a slot with a null texture
// therefore needs an explicit type.
void CTextureManager::setPlaceHolder(E_PLACE_HOLDER kind, const boost::intrusive_ptr<ITexture>& texture,
                                     E_TEXTURE_TYPE type)
{
    if (type == ETT_UNKNOWN) {
        if (!texture)
            return;
        type = texture->getType();
    }
    if (kind >= EPH_COUNT || type >= PlaceHolderTypes)
        return;
    boost::intrusive_ptr<ITexture>& slot = PlaceHolders[kind][type];
    if (slot == texture)
        return;
    if (slot)
        removeTexture(slot);
    slot = texture;
}

// texture is only compared, not followed, because removeTexture calls this when the object may
// already be gone.
void CTextureManager::clearPlaceHolder(E_TEXTURE_TYPE type, ITexture* texture)
{
    if (type >= PlaceHolderTypes)
        return;
    for (auto& kind : PlaceHolders)
        if (kind[type].get() == texture)
            kind[type].reset();
}

boost::intrusive_ptr<ITexture> CTextureManager::addTexture(const char* name, const boost::intrusive_ptr<CImage>& image,
                                                           bool failIfExists, E_TEXTURE_LAYOUT layout)
{
    if (!image)
        return nullptr;
    core::SScopedProcessArray<char> scratch;
    auto [existing, useName] = getTexture(name, failIfExists, scratch);
    if (existing)
        return existing;
    boost::intrusive_ptr<ITexture> texture = createTextureFromImage(useName, image, layout, nullptr);
    // The requested format recorded is the image's, even when the driver made the texture in
    // another one and the pixels were converted.
    if (texture)
        addTexture(texture, image->getColorFormat(), nullptr, nullptr);
    return texture;
}

boost::intrusive_ptr<CImage> CTextureManager::createImage(E_PIXEL_FORMAT format,
                                                          const core::dimension2d<int>& size) const
{
    return new CImage(format, size);
}

boost::intrusive_ptr<CImage> CTextureManager::createImage(E_PIXEL_FORMAT format,
                                                          const boost::intrusive_ptr<CImage>& image) const
{
    return image ? new CImage(format, image.get()) : nullptr;
}

boost::intrusive_ptr<CImage> CTextureManager::createImage(const boost::intrusive_ptr<CImage>& image,
                                                          const core::vector2d<int>& position,
                                                          const core::dimension2d<int>& size) const
{
    return image ? new CImage(image.get(), position, size) : nullptr;
}

boost::intrusive_ptr<CImage> CTextureManager::createImageFromData(E_PIXEL_FORMAT format,
                                                                  const core::dimension2d<int>& size, void* data,
                                                                  bool useGivenMemory, bool ownsMemory) const
{
    return new CImage(format, size, data, useGivenMemory, ownsMemory);
}

// A loader that reads files only straight into textures cannot give an image, so it counts as no
// loader here.
boost::intrusive_ptr<CImage> CTextureManager::createImageFromFile(const boost::intrusive_ptr<io::IReadFile>& file) const
{
    boost::intrusive_ptr<IImageLoader> loader = getImageLoader(file.get());
    if (!loader || !loader->hasImageLoadInterface())
        return nullptr;
    return loader->loadImage(file.get());
}

boost::intrusive_ptr<CImage> CTextureManager::createImageFromFile(const char* fileName) const
{
    if (!fileName)
        return nullptr;
    boost::intrusive_ptr<io::IReadFile> file = FileSystem ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file) {
        os::Printer::log("Could not open file of image", fileName, ELL_WARNING);
        return nullptr;
    }
    return createImageFromFile(file);
}

// Tries the writers that accept the extension in list order until one succeeds; a later candidate
// opens the file afresh. False means no writer took the extension, or each that did failed.
bool CTextureManager::writeImageToFile(const boost::intrusive_ptr<CImage>& image, const char* fileName,
                                       std::uint32_t parameter) const
{
    if (!image || !fileName || !FileSystem)
        return false;
    for (const auto& writer : ImageWriters) {
        if (!writer->isAWriteableFileExtension(fileName))
            continue;
        boost::intrusive_ptr<io::IWriteFile> file = FileSystem->createAndWriteFile(fileName, false, false);
        if (file && writer->writeImage(file.get(), image.get(), parameter)) {
            // The written file may be a companion looked for before.
            MissingCompanions.clear();
            return true;
        }
    }
    return false;
}

bool CTextureManager::writeTextureToFile(const boost::intrusive_ptr<ITexture>& texture, const char* fileName,
                                         std::uint32_t parameter) const
{
    if (!texture || !fileName || !FileSystem)
        return false;
    for (const auto& writer : ImageWriters) {
        if (!writer->isAWriteableFileExtension(fileName))
            continue;
        boost::intrusive_ptr<io::IWriteFile> file = FileSystem->createAndWriteFile(fileName, false, false);
        if (file && writer->writeTexture(file.get(), texture, parameter)) {
            // The written file may be a companion looked for before.
            MissingCompanions.clear();
            return true;
        }
    }
    return false;
}

void CTextureManager::addExternalImageLoader(const boost::intrusive_ptr<IImageLoader>& loader)
{
    if (loader)
        ImageLoaders.push_back(loader);
}

void CTextureManager::addExternalImageWriter(const boost::intrusive_ptr<IImageWriter>& writer)
{
    if (writer)
        ImageWriters.push_back(writer);
}

// Content decides before the extension, so a file with a misleading extension can still reach a
// loader that knows its bytes. Only when no loader recognises the content is the name used. A null
// file gives null, which applyUsagePolicy and the loading task rely on, as they ask before testing
// the file.
boost::intrusive_ptr<IImageLoader> CTextureManager::getImageLoader(io::IReadFile* file) const
{
    if (!file)
        return nullptr;
    for (const auto& loader : ImageLoaders) {
        const long position = file->getPos();
        const bool takes = loader->isALoadableFileFormat(file);
        // Put back after each probe, so the next loader and later the real load start at the
        // position the caller left.
        file->seek(position, false);
        if (takes)
            return loader;
    }
    for (const auto& loader : ImageLoaders)
        if (loader->isALoadableFileExtension(file->getFileName()))
            return loader;
    return nullptr;
}

namespace {

// Turns the texels equal in colour to the key into transparent black and makes every other
// texel opaque. key is a texel of the texture's format (two or four bytes).
void applyColorKey(unsigned char* data, E_PIXEL_FORMAT format, int width, int height,
                   const unsigned char* key)
{
    const std::uint32_t pitch = pixel_format::computePitch(format, static_cast<std::uint32_t>(width));
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(y);
        if (format == EPF_A1R5G5B5) {
            const std::uint16_t keyColor = load16(key) & 0x7FFF;
            for (int x = 0; x < width; ++x) {
                unsigned char* texel = row + 2 * x;
                const std::uint16_t v = load16(texel);
                // Bit 15 is the alpha bit and takes no part in the comparison. With key 0xFC00,
                // texels 0x7C00 and 0xFC00 both become 0, while 0x03E0 becomes 0x83E0.
                store16(texel, (v & 0x7FFF) == keyColor ? 0 : static_cast<std::uint16_t>(v | 0x8000));
            }
        } else {
            // Bytes A, R, G, B.
            for (int x = 0; x < width; ++x) {
                unsigned char* texel = row + 4 * x;
                // Byte 0 is alpha, so a texel matches the key whatever its alpha was.
                if (texel[1] == key[1] && texel[2] == key[2] && texel[3] == key[3])
                    std::memset(texel, 0, 4);
                else
                    texel[0] = 0xFF;
            }
        }
    }
}

// Maps level 0 of face 0 for a colour key; null (after the message) when it cannot be done.
unsigned char* mapForColorKey(const boost::intrusive_ptr<ITexture>& texture)
{
    if (!texture)
        return nullptr;
    // The two formats applyColorKey knows, two and four bytes per texel. A non-null result leaves
    // the texture mapped, and the caller has to unmap it.
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    if (format != EPF_A1R5G5B5 && format != EPF_A8R8G8B8) {
        os::Printer::log("Error: Unsupported texture color format for making color key channel.", ELL_ERROR);
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(texture->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, 0));
    if (!data)
        os::Printer::log("Could not lock texture for making color key channel.", ELL_ERROR);
    return data;
}

} // namespace

void CTextureManager::makeColorKeyTexture(const boost::intrusive_ptr<ITexture>& texture, SColor color) const
{
    unsigned char* data = mapForColorKey(texture);
    if (!data)
        return;
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    unsigned char key[4];
    if (format == EPF_A1R5G5B5) {
        // Reduces each component to five bits: pure red 255, 0, 0 gives 31 << 10 = 0x7C00 and with
        // the alpha bit 0xFC00. Reds from 248 to 255 end up the same.
        store16(key, static_cast<std::uint16_t>(0x8000 | ((color.getRed() >> 3) << 10) |
                                                ((color.getGreen() >> 3) << 5) | (color.getBlue() >> 3)));
    } else {
        key[0] = 0xFF;
        key[1] = static_cast<unsigned char>(color.getRed());
        key[2] = static_cast<unsigned char>(color.getGreen());
        key[3] = static_cast<unsigned char>(color.getBlue());
    }
    applyColorKey(data, format, texture->getWidth(), texture->getHeight(), key);
    texture->unmap();
}

void CTextureManager::makeColorKeyTexture(const boost::intrusive_ptr<ITexture>& texture,
                                          const core::vector2d<int>& position) const
{
    unsigned char* data = mapForColorKey(texture);
    if (!data)
        return;
    const int width = texture->getWidth();
    const int height = texture->getHeight();
    // A position outside the texture names no texel.
    if (position.X < 0 || position.Y < 0 || position.X >= width || position.Y >= height) {
        // The texture is mapped already, so this exit has to unmap it too.
        texture->unmap();
        return;
    }
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    const std::uint32_t pitch = pixel_format::computePitch(format, static_cast<std::uint32_t>(width));
    const std::size_t bytes = format == EPF_A1R5G5B5 ? 2 : 4;
    unsigned char key[4];
    // The key is copied out before the change, because its own texel is cleared along the way and
    // later texels would then be compared with 0. With four bytes per texel, position (3, 2) lies
    // at 2 * pitch + 12.
    std::memcpy(key,
                data + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(position.Y) +
                    bytes * static_cast<std::size_t>(position.X),
                bytes);
    applyColorKey(data, format, width, height, key);
    texture->unmap();
}

void CTextureManager::markTextureAsUnloadable(const boost::intrusive_ptr<ITexture>& texture)
{
    // The list holds no reference: only registered textures, which leave it through
    // removeTexture before they go, may be listed.
    if (!texture || Textures.get(texture->getId()) != texture)
        return;
    // One entry per texture: removeTexture erases a single one, and a second would be left
    // dangling.
    if (std::find(Unloadable.begin(), Unloadable.end(), texture.get()) == Unloadable.end())
        Unloadable.push_back(texture.get());
}

void CTextureManager::unloadTexturesMarkedAsUnloadable()
{
    for (ITexture* texture : Unloadable)
        texture->unbind(ITexture::EBF_DRIVER | ITexture::EBF_RESIDENCY, 0);
}

// Empties the texture but leaves it registered. Clearing the pending mark lets applyUsagePolicy
// start a new load for it.
void CTextureManager::unloadTexture(const boost::intrusive_ptr<ITexture>& texture)
{
    if (!texture)
        return;
    texture->setData(nullptr, true, false);
    texture->setDirtyFlags(ITexture::EDF_PENDING_LOAD, false);
    texture->unbind(ITexture::EBF_RESIDENCY, 0);
}

void CTextureManager::clearDriverSpecificResources()
{
    for (auto it = Textures.idBegin(); it != Textures.idEnd(); ++it)
        Textures.get(*it)->unbind(ITexture::EBF_DRIVER | ITexture::EBF_RESIDENCY, 0);
}

// Gets the data to the driver and, unless EF_KEEP_CPU_COPY is set, drops the CPU copy. A bound
// texture is bound again only while it still holds data to drop. An unbound one is bound now only
// under EF_UPLOAD_AT_ONCE; otherwise it stays as it is for a later bind.
void CTextureManager::bindTexture(const boost::intrusive_ptr<ITexture>& texture)
{
    if (!texture)
        return;
    if (texture->isBound()) {
        if (texture->getData() && !(Flags & EF_KEEP_CPU_COPY))
            texture->bind(ITexture::EBF_DROP_DATA | ITexture::EBF_DRIVER, 0);
    } else if (Flags & EF_UPLOAD_AT_ONCE) {
        texture->bind((Flags & EF_KEEP_CPU_COPY) ? ITexture::EBF_DRIVER
                                                 : ITexture::EBF_DROP_DATA | ITexture::EBF_DRIVER,
                      0);
    }
}

// Finds the texture by key and loads the file only on a miss. A given name replaces the key made
// from the file name; with a name alone, existing textures can be found but the main texture is
// not loaded.
boost::intrusive_ptr<ITexture> CTextureManager::getTexture(const char* fileName, const char* name)
{
    if (!name && !fileName)
        return nullptr;
    const std::string key = name ? std::string(name) : getHashName(fileName);
    boost::intrusive_ptr<ITexture> texture = Textures.get(Textures.getId(key.c_str()));
    if (!texture) {
        boost::intrusive_ptr<io::IReadFile> file =
            FileSystem && fileName ? FileSystem->createAndOpenFile(fileName) : nullptr;
        if (file)
            texture = getTextureInternal(file.get(), key, false, nullptr);
        else
            os::Printer::log("Could not find texture file", fileName ? fileName : "", ELL_ERROR);
        if (!texture)
            return nullptr;
    }

    // The alpha companion: the part from the last '_' replaced by "_alpha_tga". A key without
    // '_' has none.
    const std::size_t underscore = key.rfind('_');
    if (underscore != std::string::npos) {
        // "hero_diffuse.tga" looks for "hero_alpha_tga". This runs for textures found in the
        // collection as well, so a companion added later is still picked up.
        const std::string companion = key.substr(0, underscore) + "_alpha_tga";
        boost::intrusive_ptr<ITexture> alpha = Textures.get(Textures.getId(companion.c_str()));
        // A failed lookup is remembered, which saves opening a missing file on each request.
        // Writing a file or removeAll empties that memory.
        if (!alpha && FileSystem && MissingCompanions.count(companion) == 0) {
            boost::intrusive_ptr<io::IReadFile> file = FileSystem->createAndOpenFile(companion.c_str());
            if (file)
                alpha = getTextureInternal(file.get(), companion, false, nullptr);
            else
                MissingCompanions.insert(companion);
        }
        if (alpha && alpha != texture->getAlphaTexture())
            texture->setAlphaTexture(alpha, 0);
    }
    return texture;
}

boost::intrusive_ptr<ITexture> CTextureManager::getTexture(const boost::intrusive_ptr<io::IReadFile>& file,
                                                           const char* name, bool flag)
{
    if (!file)
        return nullptr;
    const std::string key = name ? std::string(name) : getHashName(file->getFileName());
    boost::intrusive_ptr<ITexture> texture = Textures.get(Textures.getId(key.c_str()));
    if (texture)
        return texture;
    return getTextureInternal(file.get(), key, flag, nullptr);
}

boost::intrusive_ptr<ITexture> CTextureManager::getTextureInternal(
    io::IReadFile* file, const std::string& key, bool flag, const boost::intrusive_ptr<ITexture>& replaced)
{
    if (!file)
        return nullptr;
    E_PIXEL_FORMAT requested = EPF_UNKNOWN;
    boost::intrusive_ptr<ITexture> texture = loadTextureFromFile(file, key.c_str(), requested, flag, replaced);
    if (texture) {
        os::Printer::log("Loaded texture", file->getFileName(), ELL_INFORMATION);
        addTexture(texture, requested, file->getFileName(), replaced);
    } else {
        os::Printer::log("Could not load texture", file->getFileName(), ELL_ERROR);
    }
    return texture;
}

// Creates a new texture or, with replaced, recreates that object in place, so holders of the old
// pointer see the new content. A refused recreation gives null.
boost::intrusive_ptr<ITexture> CTextureManager::makeTexture(const char* key, const STextureDesc& desc,
                                                            const boost::intrusive_ptr<ITexture>& replaced)
{
    if (!Driver)
        return nullptr;
    if (replaced)
        return Driver->recreateTexture(replaced, desc) ? replaced : nullptr;
    return Driver->createTexture(key, desc);
}

// On the main thread the load is queued as a CPU task; on another thread it runs to its end before
// this method returns.
void CTextureManager::startLoadingTask(const SImageLoaderTask& task)
{
    if (vnf::Thread::sIsMain())
        (new task::CCpuTask(task, true))->push();
    else
        task();
}

boost::intrusive_ptr<ITexture> CTextureManager::loadSubstitute(io::IReadFile* file, const IImageLoader& loader,
                                                               const char* key, const STextureDesc& desc,
                                                               const ITexturePolicy& policy,
                                                               const ITexture& texture)
{
    STextureDesc small = desc;
    // getMinimumMipmapForFormat wants the base-two logarithm of the longer edge, hence levels - 1.
    // Five levels are 16, 8, 4, 2 and 1, so 4 is passed and a 256 by 256 texture gets a 16 by 16
    // substitute, if a block is no larger.
    const unsigned levels = policy.getMipmapCountForSubstitute(&texture);
    getMinimumMipmapForFormat(small, levels > 0 ? levels - 1 : 0);
    boost::intrusive_ptr<ITexture> substitute = Driver ? Driver->createTexture(key, small) : nullptr;
    if (!substitute || !loader.loadTextureData(file, substitute, small)) {
        os::Printer::logf(ELL_ERROR, "loading %s: failed to load data", file->getFileName());
        return nullptr;
    }
    bindTexture(substitute);
    return substitute;
}

// Takes one of three roads: a CPU image turned into a texture, a raw layout read as it is, or a
// texture described by the header and then filled or streamed. Null means that the load failed;
// registration is left to getTextureInternal.
boost::intrusive_ptr<ITexture> CTextureManager::loadTextureFromFile(io::IReadFile* file, const char* key,
                                                                    E_PIXEL_FORMAT& requested, bool,
                                                                    const boost::intrusive_ptr<ITexture>& replaced)
{
    if (!file)
        return nullptr;
    boost::intrusive_ptr<IImageLoader> loader = getImageLoader(file);
    if (!loader) {
        os::Printer::logf(ELL_ERROR, "loading %s: no available loader", file->getFileName());
        return nullptr;
    }

    // Image road: a whole CPU image, then a texture made from it.
    if (!loader->hasTextureLoadInterface() && loader->hasImageLoadInterface()) {
        boost::intrusive_ptr<CImage> image = loader->loadImage(file);
        if (!image)
            return nullptr;
        boost::intrusive_ptr<ITexture> texture = createTextureFromImage(key, image, ETL_LINEAR, replaced);
        if (texture) {
            texture->setFileName(file->getFileName());
            texture->setStateFlags(ITexture::ESF_RESIDENT, true);
            requested = image->getColorFormat();
        }
        return texture;
    }

    // Texture road: the header gives the description, the pixels go straight into the texture.
    STextureDesc desc;
    if (!loader->loadTextureHeader(file, desc)) {
        os::Printer::logf(ELL_ERROR, "loading %s: corrupt header", file->getFileName());
        return nullptr;
    }
    desc.Usage = usageForFlags(Flags, desc.Usage);

    // Raw data is read as the header describes it: mipmap options, policy and substitute play no
    // part.
    if (desc.Layout == ETL_PSP2_RAW) {
        boost::intrusive_ptr<ITexture> texture = makeTexture(key, desc, replaced);
        if (!texture)
            return nullptr;
        texture->setFileName(file->getFileName());
        if (!loader->loadTextureData(file, texture, desc)) {
            os::Printer::logf(ELL_ERROR, "loading %s: failed to load data", file->getFileName());
            return nullptr;
        }
        // A replaced texture may still carry the substitute of an earlier load.
        texture->setSubstitute(nullptr);
        texture->setStateFlags(ITexture::ESF_RESIDENT, true);
        return texture;
    }

    const bool generateMipmaps = Driver && Driver->getOption(EVDO_GENERATE_MIPMAPS);
    const bool fileHasMipmaps = desc.HasMipmaps;
    bool keepMipmaps = fileHasMipmaps && (Flags & EF_KEEP_MIPMAPS);
    // From here to the creation, HasMipmaps says what the texture should have; later it is set
    // back to what the file has, which is what the loader needs to read it.
    desc.HasMipmaps = keepMipmaps || generateMipmaps;

    boost::intrusive_ptr<ITexture> texture = makeTexture(key, desc, replaced);
    if (!texture)
        return nullptr;
    // The selector judges a texture, so one has to exist before the policy is known. If levels are
    // to be skipped, the texture is therefore made again below from the adjusted description.
    ITexturePolicy* policy = PolicySelector->selectPolicy(texture);
    texture->setPolicy(policy);

    const unsigned skip = policy ? policy->getMipmapCountToSkip(texture.get()) : 0;
    if (fileHasMipmaps && skip != 0) {
        const unsigned levels = texture->getMipmapCount();
        getMinimumMipmapForFormat(desc, levels > skip ? levels - skip : 1);
        texture = makeTexture(key, desc, replaced);
        if (!texture)
            return nullptr;
        texture->setPolicy(policy);
        keepMipmaps = true;
    }

    texture->setFileName(file->getFileName());
    requested = desc.Format;
    desc.HasMipmaps = fileHasMipmaps;
    // No pixels yet. The last argument limits the data to level 0, as createTextureFromImage does
    // with onlyLevel0, unless mipmaps are kept from the file.
    texture->setData(nullptr, true, !keepMipmaps);

    // An early device object, when the device can make one before the data is there.
    if (Driver && Driver->queryFeature(EVDF_EARLY_TEXTURE_OBJECT) && (Flags & EF_UPLOAD_AT_ONCE) &&
        !(Flags & EF_KEEP_CPU_COPY)) {
        // Uncompressed textures qualify at once. A compressed one needs to have a single level, a
        // uniform pitch the device supports for this, or power-of-two edges.
        const bool compressed = pixel_format::detail::getDesc(texture->getPixelFormat()).Flags &
                                pixel_format::EPFF_COMPRESSED;
        if (!compressed || texture->hasOnlyLevel0() ||
            (Driver->queryFeature(EVDF_COMPRESSED_UNIFORM_PITCH_OBJECT) &&
             texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH) ||
            texture->isPowerOfTwo())
            texture->bind(ITexture::EBF_DRIVER | ITexture::EBF_NO_COMMIT, 0);
    }

    bool useSubstitute = false;
    if (policy && policy->useTextureStreaming(texture.get()) && task::CCpuTaskHandler::ThreadsCount > 0) {
        const auto isPow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
        // Streaming needs something to show meanwhile: a custom substitute, or a small one from
        // the file's own mipmaps. The bit test holds for a single set bit: 256 & 255 is 0, 300 &
        // 299 is not.
        useSubstitute = policy->customSubstitute(texture.get()) ||
                        (fileHasMipmaps && generateMipmaps && isPow2(desc.Size.Width) && isPow2(desc.Size.Height));
    }
    // A policy that wants just the small version gets it without worker threads too, as long as
    // the file has mipmaps to take it from.
    if (!useSubstitute && policy)
        useSubstitute = policy->useOnlySmallSubstitute(texture.get()) && fileHasMipmaps;

    if (useSubstitute) {
        // policy cannot be null here, since both ways of setting useSubstitute test it first.
        if (boost::intrusive_ptr<ITexture> custom = policy->customSubstitute(texture.get())) {
            texture->setSubstitute(custom);
        } else {
            boost::intrusive_ptr<ITexture> substitute = loadSubstitute(file, *loader, key, desc, *policy, *texture);
            if (!substitute)
                return nullptr;
            texture->setSubstitute(substitute);
        }
        // Otherwise no load starts now, and applyUsagePolicy may start it when the texture is
        // used.
        if (!policy->useOnlySmallSubstitute(texture.get()) && policy->addToStreamingQueueOnLoad(texture.get())) {
            // desc served the file and the substitute; the task needs the description of the
            // texture as it was really made.
            texture->fillTextureDesc(desc);
            startLoadingTask(SImageLoaderTask(this, texture, desc, !(Flags & EF_KEEP_CPU_COPY),
                                              (Flags & EF_UPLOAD_AT_ONCE) != 0));
        }
        // This road does not itself mark the texture resident, so applyUsagePolicy can tell that
        // the substitute is still needed.
        return texture;
    }

    texture->setSubstitute(nullptr);
    if (!loader->loadTextureData(file, texture, desc)) {
        os::Printer::logf(ELL_ERROR, "loading %s: failed to load data", file->getFileName());
        return nullptr;
    }
    texture->setStateFlags(ITexture::ESF_RESIDENT, true);
    bindTexture(texture);
    return texture;
}

// Makes a texture with the image's pixels, either by pointing at the image's memory for the time
// of the upload or by copying level by level into a buffer of its own. Layout overrides that do
// not suit an image are reported in the log. The result is not registered here.
boost::intrusive_ptr<ITexture> CTextureManager::createTextureFromImage(const char* key,
                                                                       const boost::intrusive_ptr<CImage>& image,
                                                                       E_TEXTURE_LAYOUT layout,
                                                                       const boost::intrusive_ptr<ITexture>& replaced)
{
    if (!image)
        return nullptr;
    const E_PIXEL_FORMAT imageFormat = image->getColorFormat();
    const core::dimension2d<int> imageSize = image->getDimension();
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = imageFormat;
    desc.Size = imageSize;
    desc.Depth = 1;
    const bool wantMipmaps = image->hasMipMaps() && (Flags & EF_KEEP_MIPMAPS);
    desc.HasMipmaps = wantMipmaps || (Driver && Driver->getOption(EVDO_GENERATE_MIPMAPS));
    desc.Usage = usageForFlags(Flags, EBU_STATIC);
    desc.Layout = ETL_LINEAR;

    const char* const* layoutNames = core::getStrings<E_TEXTURE_LAYOUT>();
    const char* layoutName = layout <= ETL_PSP2_RAW ? layoutNames[layout] : "unknown";
    const char* name = key ? key : "";
    const bool pvrtc = imageFormat >= EPF_COMPRESSED_RGB_PVRTC_2BPP && imageFormat <= EPF_COMPRESSED_RGBA_PVRTCII_4BPP;
    if (layout == ETL_LINEAR_UNIFORM_PITCH) {
        if (image->hasMipMaps())
            os::Printer::logf(ELL_WARNING,
                              "adding texture %s: ignoring layout override %s (not supported when creating "
                              "textures from images with mipmaps)",
                              name, layoutName);
        else
            desc.Layout = ETL_LINEAR_UNIFORM_PITCH;
    } else if (pvrtc) {
        if (layout == ETL_SWIZZLED) {
            os::Printer::logf(ELL_WARNING,
                              "adding texture %s: ignoring layout override %s (not supported when creating "
                              "textures from images)",
                              name, layoutName);
        } else {
            os::Printer::logf(ELL_WARNING,
                              "adding texture %s: ignore layout override %s (not supported when creating "
                              "textures from images in some PVRTC format)",
                              name, layoutName);
            desc.Layout = ETL_SWIZZLED;
        }
    } else if (layout != ETL_LINEAR) {
        os::Printer::logf(ELL_WARNING,
                          "adding texture %s: ignoring layout override %s (not supported when creating textures "
                          "from images)",
                          name, layoutName);
    }

    boost::intrusive_ptr<ITexture> texture = makeTexture(key, desc, replaced);
    if (!texture)
        return nullptr;
    const E_PIXEL_FORMAT format = texture->getPixelFormat();
    const int width = texture->getWidth();
    const int height = texture->getHeight();
    // A chain counts as complete when the image has one further level per halving of the longer
    // edge: 8 for 256 by 64. The edges are the texture's, as the driver may have chosen a size
    // other than the image's. Without a full chain, or with mipmaps not wanted, level 0 is used
    // alone.
    const bool onlyLevel0 =
        image->getMipMapCount() != floorLog2(static_cast<std::uint32_t>(std::max(1, std::max(width, height)))) ||
        !wantMipmaps;

    void* pixels = image->getData();
    bool inPlace = false;
    if (!pixels) {
        texture->setData(nullptr, false, onlyLevel0);
    } else {
        // Pointing into the image saves a copy but needs equal format and pitch, a matching total
        // size when more levels are used, and an upload that happens at once with no CPU copy
        // kept. The false passed to setData leaves the memory with the image.
        inPlace = format == imageFormat && !(Flags & EF_KEEP_CPU_COPY) && (Flags & EF_UPLOAD_AT_ONCE) &&
                  image->getPitch() == pixel_format::computePitch(format, static_cast<std::uint32_t>(width)) &&
                  (texture->getMipmapCount() == 1 || onlyLevel0 ||
                   texture->computeSizeInBytes() == image->getDataSize());
        if (inPlace) {
            texture->setData(pixels, false, onlyLevel0);
        } else {
            const std::uint32_t bytes =
                onlyLevel0 ? pixel_format::computeMipmapSizeInBytes(format, static_cast<std::uint32_t>(width),
                                                                    static_cast<std::uint32_t>(height), 0,
                                                                    texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH)
                           : texture->computeSizeInBytes();
            // Owned by the texture from here on, so the failure return below leaves nothing to
            // free.
            texture->setData(new unsigned char[bytes], true, onlyLevel0);

            if (format != imageFormat) {
                const char* const* formatNames = core::getStrings<E_PIXEL_FORMAT>();
                os::Printer::logf(ELL_WARNING, "adding texture %s: slow path pixel format conversion from %s to %s",
                                  name, imageFormat < EPF_COUNT ? formatNames[imageFormat] : "unknown",
                                  format < EPF_COUNT ? formatNames[format] : "unknown");
            } else if (!(Flags & EF_KEEP_CPU_COPY) &&
                       (image->getPitch() != pixel_format::computePitch(format, static_cast<std::uint32_t>(width)) ||
                        (texture->getMipmapCount() > 1 && texture->computeSizeInBytes() != image->getDataSize()))) {
                os::Printer::logf(ELL_WARNING, "adding texture %s: repacking", name);
            }

            const unsigned levels = onlyLevel0 ? 1u : texture->getMipmapCount();
            std::uint32_t w = static_cast<std::uint32_t>(width);
            std::uint32_t h = static_cast<std::uint32_t>(height);
            for (unsigned level = 0; level < levels; ++level) {
                const void* source = image->getLevelData(level);
                void* destination =
                    texture->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, static_cast<unsigned char>(level));
                // An image without that level, or a refused mapping or conversion, gives no texture.
                const bool copied =
                    source && destination &&
                    pixel_format::convert(imageFormat, source, 0, format, destination,
                                          texture->getPitch(static_cast<unsigned char>(level)), w, h, false);
                // Unmapped before the result is tested, so a failed copy does not leave the level
                // mapped.
                if (destination)
                    texture->unmap();
                if (!copied)
                    return nullptr;
                // Each level halves both edges but not below 1: 8 by 2, 4 by 1, 2 by 1, 1 by 1.
                w = std::max(1u, w / 2);
                h = std::max(1u, h / 2);
            }
        }
    }

    if (Flags & EF_UPLOAD_AT_ONCE)
        texture->bind((Flags & EF_KEEP_CPU_COPY) ? ITexture::EBF_DRIVER : ITexture::EBF_DROP_DATA | ITexture::EBF_DRIVER,
                      0);
    // A device that did not take the pixels leaves the texture pointing into the image, which
    // its owner may free at any time: the texture keeps a copy of its own instead.
    if (inPlace && texture->getData() == pixels)
        texture->copy();
    return texture;
}

// Shrinks desc until its longer edge is about 2 to the power of count, but stops before it falls
// below one block, and returns the exponent reached. For 256 by 64, 4 by 4 blocks and count 3, top
// is 8 and shift 5 gives 8 by 2, too low; shift 4 gives 16 by 4, and 4 is returned. A count of top
// or more keeps the full size.
std::uint32_t CTextureManager::getMinimumMipmapForFormat(STextureDesc& desc, std::uint32_t count)
{
    const int width = std::max(1, desc.Size.Width);
    const int height = std::max(1, desc.Size.Height);
    const unsigned top = floorLog2(static_cast<std::uint32_t>(std::max(width, height)));
    const auto& format = pixel_format::detail::getDesc(desc.Format);
    const int blockWidth = std::max<int>(1, format.BlockWidth);
    const int blockHeight = std::max<int>(1, format.BlockHeight);
    // The search stops at level 0: a texture smaller than one block keeps its own size.
    unsigned shift = count < top ? top - count : 0;
    for (;; --shift) {
        desc.Size.Width = std::max(1, width >> shift);
        desc.Size.Height = std::max(1, height >> shift);
        if ((desc.Size.Width >= blockWidth && desc.Size.Height >= blockHeight) || shift == 0)
            return top - shift;
    }
}

// May swap the caller's pointer for the substitute while the full data is missing. Resident
// textures and those without a policy pass unchanged, and a failure to bring back the substitute
// leaves the pointer as it was.
void CTextureManager::applyUsagePolicy(boost::intrusive_ptr<ITexture>& texture)
{
    if (!texture || texture->isResident() || !texture->getPolicy())
        return;
    ITexturePolicy* policy = texture->getPolicy();
    // The pending mark keeps a second task from being started for the same texture on each use.
    if (!policy->useOnlySmallSubstitute(texture.get()) && !(texture->getDirtyFlags() & ITexture::EDF_PENDING_LOAD)) {
        STextureDesc desc;
        texture->fillTextureDesc(desc);
        startLoadingTask(SImageLoaderTask(this, texture, desc, !(Flags & EF_KEEP_CPU_COPY),
                                          (Flags & EF_UPLOAD_AT_ONCE) != 0));
        // The task runs where it is started: a texture it completed is drawn itself.
        if (texture->isResident())
            return;
    }

    boost::intrusive_ptr<ITexture> substitute = texture->getSubstitute();
    // Loading always leaves a streamed texture a substitute; one without is drawn as it is.
    if (!substitute)
        return;
    // An unbound substitute is built again from the file, header first, as its CPU copy may have
    // been dropped at the upload.
    if (!substitute->isBound()) {
        boost::intrusive_ptr<io::IReadFile> file =
            FileSystem ? FileSystem->createAndOpenFile(texture->getFileName().c_str()) : nullptr;
        boost::intrusive_ptr<IImageLoader> loader = getImageLoader(file.get());
        STextureDesc desc;
        if (!file || !loader || !loader->loadTextureHeader(file.get(), desc)) {
            os::Printer::logf(ELL_ERROR, "loading %s: corrupt header",
                              file ? file->getFileName() : texture->getFileName().c_str());
            return;
        }
        substitute = loadSubstitute(file.get(), *loader, texture->getName().c_str(), desc, *policy, *texture);
        if (!substitute)
            return;
        texture->setSubstitute(substitute);
    }
    // So the substitute is drawn with the settings of the texture it replaces; this has to precede
    // the assignment, which overwrites the source pointer.
    substitute->copyParametersFrom(texture);
    texture = substitute;
}

CTextureManager::SImageLoaderTask::SImageLoaderTask(CTextureManager* manager,
                                                    const boost::intrusive_ptr<ITexture>& texture,
                                                    const STextureDesc& desc, bool dropCopy, bool upload)
    : Manager(manager), Texture(texture), Desc(desc), DropCopy(dropCopy), Upload(upload)
{
    os::Printer::logf(ELL_TRACE, "- TASK: creating loading task for texture: %s", Texture->getFileName().c_str());
    // Set when the task is created, not when it runs, so the mark covers the time in the queue.
    Texture->setDirtyFlags(ITexture::EDF_PENDING_LOAD, true);
}

// Enters the texture in the policy's pool, then loads the file and binds the result. Space is made
// before the texture is added, and add is not tried when that fails.
void CTextureManager::SImageLoaderTask::operator()() const
{
    ITexturePolicy* policy = Texture->getPolicy();
    // The pool accounts the full data the task is about to load.
    const std::uint32_t bytes = Texture->computeSizeInBytes();
    if (!policy || !policy->clearSpace(bytes) || !policy->add(Texture.get())) {
        os::Printer::logf(ELL_TRACE, "- TASK: not enough memory to load texture: %s", Texture->getFileName().c_str());
        // With the mark gone, a later applyUsagePolicy can try again when there may be room.
        Texture->setDirtyFlags(ITexture::EDF_PENDING_LOAD, false);
        return;
    }
    io::IFileSystem* fileSystem = Manager->getFileSystem();
    boost::intrusive_ptr<io::IReadFile> file =
        fileSystem ? fileSystem->createAndOpenFile(Texture->getFileName().c_str()) : nullptr;
    boost::intrusive_ptr<IImageLoader> loader = Manager->getImageLoader(file.get());
    // The header is read to check the file before its data; the load itself uses Desc, the
    // description of the existing texture.
    STextureDesc header;
    if (!file || !loader || !loader->loadTextureHeader(file.get(), header)) {
        // A vanished or unreadable file ends like a refused header; the texture leaves the
        // pool it was entered in, as it holds no data.
        os::Printer::logf(ELL_ERROR, "loading %s: corrupt header",
                          file ? file->getFileName() : Texture->getFileName().c_str());
        Texture->setDirtyFlags(ITexture::EDF_PENDING_LOAD, false);
        policy->remove(Texture.get());
        return;
    }
    os::Printer::logf(ELL_TRACE, "- TASK: loading texture: %s", file->getFileName());
    loader->loadTextureData(file.get(), Texture, Desc);
    // A texture with a driver object is bound again only if new data is marked; one without is
    // bound only if Upload asks for it.
    if (Texture->isBound()) {
        if (Texture->getDirtyFlags() & ITexture::EDF_DATA)
            Texture->bind(DropCopy ? 5 : 4, 0);
    } else if (Upload) {
        Texture->bind(DropCopy ? 7 : 6, 0);
    }
}

// Loads a file into an existing texture, which keeps its object, name and id. The unload comes
// first, so a false result can leave the texture without data.
bool CTextureManager::reloadTexture(const boost::intrusive_ptr<ITexture>& texture, const char* fileName)
{
    if (!texture)
        return false;
    unloadTexture(texture);
    boost::intrusive_ptr<io::IReadFile> file =
        FileSystem && fileName ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file)
        return false;
    return getTextureInternal(file.get(), texture->getName(), false, texture) != nullptr;
}

} // namespace lumora::video
