#include "lumora/video/image/IImageLoader.h"

#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"

#include <algorithm>
#include <memory>
#include <new>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

std::uint32_t highestBit(std::uint32_t v)
{
    std::uint32_t bit = 0;
    while (v > 1) {
        v >>= 1;
        ++bit;
    }
    return bit;
}

std::uint32_t side(std::uint32_t v, std::uint32_t level)
{
    return level >= 32 ? 1 : std::max<std::uint32_t>(1, v >> level);
}

// The state of one loadData call. Reads go face by face, level by level, in file order; a level
// the texture does not keep is skipped in the file. Every read lands inside a block whose size
// is known: the texture's level, or the temporary block sized for one face of the file.
class CTextureDataLoading {
public:
    CTextureDataLoading(io::IReadFile* file, const IImageLoader::IDataInfo& info, const STextureDesc& desc,
                        ITexture* texture)
        : File(file), Info(info), Desc(desc), Texture(texture)
    {
    }

    bool load();

private:
    bool read(void* destination, std::uint32_t size);
    bool skip(std::uint64_t size);
    // Bytes of one level in the file, and its row pitch there.
    std::uint64_t fileLevelSize(std::uint32_t level) const;
    std::uint32_t filePitch(std::uint32_t level) const;
    std::uint64_t textureLevelSize(std::uint32_t level) const;
    // Pointer of a face and level of the texture's storage (remapping a device mapping).
    unsigned char* levelPointer(std::uint32_t face, std::uint32_t level);
    bool convertLevel(const unsigned char* source, std::uint32_t sourcePitch, unsigned char* destination,
                      std::uint32_t level);
    void fail() { Error = true; }

    io::IReadFile* File;
    const IImageLoader::IDataInfo& Info;
    const STextureDesc& Desc;
    ITexture* Texture;

    E_PIXEL_FORMAT FileFormat = EPF_UNKNOWN;
    E_PIXEL_FORMAT TextureFormat = EPF_UNKNOWN;
    std::uint32_t Width = 1, Height = 1, Depth = 1;
    std::uint32_t Faces = 1;
    std::uint32_t FileLevels = 1;  // levels of one face in the file
    std::uint32_t StoredLevels = 1; // levels the texture keeps
    bool Swap = false;
    bool Convert = false;
    bool Flip = false;
    bool UseTemporary = false;
    bool CpuCopy = false;
    unsigned char Access = EBMA_WRITE_CLIENT;
    unsigned char* Mapped = nullptr;
    std::uint32_t MappedFace = 0, MappedLevel = 0;
    std::unique_ptr<unsigned char[]> Temporary;
    std::uint64_t TemporarySize = 0;
    bool Error = false;
};

std::uint32_t CTextureDataLoading::filePitch(std::uint32_t level) const
{
    std::uint32_t const pitch = Info.getFilePitch(level);
    return pitch != 0 ? pitch : pf::computePitch(FileFormat, side(Width, level));
}

std::uint64_t CTextureDataLoading::fileLevelSize(std::uint32_t level) const
{
    if (Info.getFilePitch(level) != 0)
        return static_cast<std::uint64_t>(Info.getFilePitch(level)) * side(Height, level) * side(Depth, level);
    return pf::computeMipmapSizeInBytes(FileFormat, Width, Height, Depth, static_cast<std::uint8_t>(level), false);
}

std::uint64_t CTextureDataLoading::textureLevelSize(std::uint32_t level) const
{
    return pf::computeMipmapSizeInBytes(TextureFormat, Width, Height, Depth, static_cast<std::uint8_t>(level),
                                        Texture->getLayout() == ETL_LINEAR_UNIFORM_PITCH);
}

bool CTextureDataLoading::read(void* destination, std::uint32_t size)
{
    if (File->read(destination, size) != static_cast<int>(size)) {
        os::Printer::logf(ELL_ERROR, "loading %s: read error", File->getFileName());
        fail();
        return false;
    }
    if (Swap)
        pf::swapBytes(FileFormat, destination, size, Info.isLittleEndian(), destination);
    return true;
}

bool CTextureDataLoading::skip(std::uint64_t size)
{
    if (size == 0)
        return true;
    if (size > static_cast<std::uint64_t>(File->getSize()) || !File->seek(static_cast<long>(size), true)) {
        fail();
        return false;
    }
    return true;
}

unsigned char* CTextureDataLoading::levelPointer(std::uint32_t face, std::uint32_t level)
{
    if (CpuCopy)
        return static_cast<unsigned char*>(Texture->getDataInternal(face, level));
    if (face == MappedFace && level == MappedLevel)
        return Mapped;
    // A device mapping reaches one level: map the next one in its place.
    Texture->unmap();
    Mapped = static_cast<unsigned char*>(Texture->map(static_cast<E_BUFFER_MAP_ACCESS>(Access),
                                                       static_cast<E_TEXTURE_CUBE_MAP_FACE>(face),
                                                       static_cast<unsigned char>(level)));
    MappedFace = face;
    MappedLevel = level;
    if (Mapped == nullptr)
        fail();
    return Mapped;
}

bool CTextureDataLoading::convertLevel(const unsigned char* source, std::uint32_t sourcePitch,
                                       unsigned char* destination, std::uint32_t level)
{
    if (!Convert && !Flip)
        return true;
    // A pitch from the file shorter than one row would make every row read into the next and
    // the last one past the data.
    if (sourcePitch < pf::computePitch(FileFormat, side(Width, level))) {
        os::Printer::logf(ELL_ERROR, "loading %s: level %u has a pitch of %u bytes, shorter than its rows",
                          File->getFileName(), level, sourcePitch);
        fail();
        return false;
    }
    if (!pf::convert(FileFormat, source, sourcePitch, TextureFormat, destination, Texture->getPitch(
                         static_cast<unsigned char>(level)), side(Width, level),
                     side(Height, level) * side(Depth, level), Flip)) {
        fail();
        return false;
    }
    return true;
}

bool CTextureDataLoading::load()
{
    FileFormat = Desc.Format;
    TextureFormat = Texture->getPixelFormat();
    Width = static_cast<std::uint32_t>(std::max(Texture->getWidth(), 1));
    Height = static_cast<std::uint32_t>(std::max(Texture->getHeight(), 1));
    Depth = std::max<std::uint32_t>(Texture->getDepth(), 1);
    Faces = Texture->getFaceCount();
    Flip = Info.needsFlip();
    const auto& fileDesc = pf::detail::getDesc(FileFormat);
    const auto& texDesc = pf::detail::getDesc(TextureFormat);
    if (FileFormat == EPF_UNKNOWN || TextureFormat == EPF_UNKNOWN)
        return false;

    // 1. Byte order: only multi-byte elements of a big-endian file are swapped.
    Swap = !Info.isLittleEndian() && (fileDesc.Flags & pf::EPFF_COMPRESSED) == 0
        && fileDesc.ComponentType != pf::EPCT_U8;

    // Levels of one face in the file, and the levels the texture keeps.
    std::uint32_t const chain = 1 + highestBit(std::max({Width, Height, Depth}));
    FileLevels = Desc.HasMipmaps ? chain : 1;
    std::uint32_t const mipCount = Texture->getMipmapCount();
    StoredLevels = Desc.HasMipmaps ? (Texture->hasOnlyLevel0() ? 1 : std::min(mipCount, chain)) : 1;
    bool const superfluous = mipCount < 2 && Desc.HasMipmaps;

    // 2. Conversion through a temporary block when the file's rows do not fit the texture's
    // as they stand; in place when only the channel order differs.
    std::uint32_t const p0 = Info.getFilePitch(0);
    UseTemporary = fileDesc.BitsPerPixel != texDesc.BitsPerPixel
        || (p0 != 0 && p0 != pf::computePitch(TextureFormat, Width));
    std::uint64_t faceFileBytes = 0; // the stored levels of one face in the file
    for (std::uint32_t level = 0; level < StoredLevels; ++level) {
        std::uint64_t const size = fileLevelSize(level);
        if (size == pf::SizeOverflow || size != textureLevelSize(level))
            UseTemporary = true;
        faceFileBytes += size;
    }
    // The file cannot hold more than it says it has.
    if (faceFileBytes > Info.getFileDataSize()) {
        os::Printer::logf(ELL_ERROR, "loading %s: read error", File->getFileName());
        return false;
    }
    if (UseTemporary) {
        TemporarySize = faceFileBytes;
        Temporary.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(std::max<std::uint64_t>(faceFileBytes, 1))]);
        if (!Temporary) {
            os::Printer::logf(ELL_ERROR, "loading %s: out of memory", File->getFileName());
            return false;
        }
        Convert = true;
    } else {
        Convert = FileFormat != TextureFormat;
    }
    bool const sizeMismatch = !UseTemporary && Info.getFileDataSize() != Texture->computeSizeInBytes();

    // 4. Map level 0 of face 0; the mapped data is read back when it is converted in place or
    // swapped.
    Access = ((Convert && !UseTemporary) || Flip || Swap) ? EBMA_READ_WRITE_CLIENT : EBMA_WRITE_CLIENT;
    Mapped = static_cast<unsigned char*>(Texture->map(static_cast<E_BUFFER_MAP_ACCESS>(Access), ETCMF_POSITIVE_X, 0));
    if (Mapped == nullptr) {
        os::Printer::logf(ELL_ERROR, "loading %s: map failed", File->getFileName());
        return false;
    }
    CpuCopy = (Texture->getStateFlags() & ITexture::ESF_LEVEL_0_FACE_0_MAPPED) != 0
        && (Texture->getStateFlags() & ITexture::ESF_DEVICE_MAPPED) == 0;
    if (superfluous)
        os::Printer::logf(ELL_WARNING,
                          "loading %s: superfluous texture data (texture file has mipmaps but texture requests none)",
                          File->getFileName());
    if (CpuCopy)
        Texture->setDataDirty(false);

    // 5. The whole texture in one read: the file holds exactly the texture's storage.
    if (CpuCopy && !UseTemporary && !superfluous && !sizeMismatch && Info.getFaceStartOffset() == 0
        && StoredLevels == FileLevels && Texture->getData() != nullptr) {
        if (read(Texture->getData(), Texture->computeSizeInBytes())) {
            for (std::uint32_t face = 0; face < Faces && !Error; ++face)
                for (std::uint32_t level = 0; level < StoredLevels && !Error; ++level) {
                    unsigned char* at = levelPointer(face, level);
                    if (at != nullptr)
                        convertLevel(at, Texture->getPitch(static_cast<unsigned char>(level)), at, level);
                }
        }
    } else {
        for (std::uint32_t face = 0; face < Faces && !Error; ++face) {
            if (!skip(Info.getFaceStartOffset()))
                break;
            if (UseTemporary && !read(Temporary.get(), static_cast<std::uint32_t>(TemporarySize)))
                break;
            std::uint64_t offset = 0;
            for (std::uint32_t level = 0; level < StoredLevels && !Error; ++level) {
                unsigned char* at = levelPointer(face, level);
                if (at == nullptr)
                    break;
                if (UseTemporary) {
                    convertLevel(Temporary.get() + offset, filePitch(level), at, level);
                    offset += fileLevelSize(level);
                } else if (read(at, static_cast<std::uint32_t>(textureLevelSize(level)))) {
                    convertLevel(at, Texture->getPitch(static_cast<unsigned char>(level)), at, level);
                }
            }
            // Levels the texture does not keep are passed over; the next face follows them.
            if (!Error && face + 1 < Faces)
                for (std::uint32_t level = StoredLevels; level < FileLevels && !Error; ++level)
                    skip(fileLevelSize(level));
        }
    }
    Texture->unmap();
    return !Error;
}

} // namespace

bool IImageLoader::getSkippedLevelBytes(E_PIXEL_FORMAT format, std::uint32_t width, std::uint32_t height,
                                        bool hasMipmaps, const core::dimension2d<int>& wantedSize,
                                        std::uint64_t& skipped)
{
    skipped = 0;
    core::dimension2d<int> const fileSize(static_cast<int>(width), static_cast<int>(height));
    if (!hasMipmaps)
        return wantedSize == fileSize;
    std::int32_t const start = wantedSize == fileSize ? 0 : getMipmapToLoad(fileSize, wantedSize);
    if (start < 0)
        return false;
    for (std::int32_t level = 0; level < start; ++level)
        skipped += pf::computeMipmapSizeInBytes(format, width, height, static_cast<std::uint8_t>(level), false);
    return true;
}

std::int32_t IImageLoader::getMipmapToLoad(const core::dimension2d<int>& fileSize,
                                           const core::dimension2d<int>& wantedSize)
{
    if (wantedSize.Width > fileSize.Width || wantedSize.Height > fileSize.Height)
        return -1;
    int w = fileSize.Width, h = fileSize.Height;
    std::int32_t level = 0;
    while (w > 1 && h > 1) {
        if (w == wantedSize.Width && h == wantedSize.Height)
            return level;
        ++level;
        w /= 2;
        h /= 2;
    }
    return -1;
}

bool IImageLoader::loadData(io::IReadFile* file, const IDataInfo& info, const STextureDesc& desc,
                            const boost::intrusive_ptr<ITexture>& texture)
{
    if (file == nullptr || !texture)
        return false;
    // The texture is held for the whole load, whatever the caller does meanwhile.
    boost::intrusive_ptr<ITexture> held(texture);
    CTextureDataLoading loading(file, info, desc, held.get());
    return loading.load();
}

} // namespace lumora::video
