#pragma once
// Reads image files. A loader keeps no state: the texture manager makes one of each and asks
// them in turn whether they take a file, by content first and then by name. A loader gives a
// whole CImage, or (the texture road, for formats that support it) a texture description from
// the file's header and then the pixel data streamed straight into a texture's storage.
//
// The texture road is one shared routine, loadData: each format describes its pixel data with
// an IDataInfo, and loadData maps the texture, reads into it, converts in place or through one
// temporary buffer, and handles cube faces, mipmap chains, skipped top levels, byte swapping and
// bottom-up rows.
//
// File position: the PVR, DDS and TGA readers seek themselves; BMP, JPEG and PNG read from the
// current position, so callers hand them the file at its start. Content tests move the position.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/dimension2d.h"
#include "lumora/io/IReadFile.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {

class IImageLoader : public IReferenceCounted {
public:
    // What a format tells loadData about the pixel data in its file.
    class IDataInfo {
    public:
        virtual ~IDataInfo() = default;
        // Bytes of pixel data from the first byte to be read.
        virtual std::uint32_t getFileDataSize() const = 0;
        // The file's row pitch of a level; 0 when it is the format's own pitch.
        virtual std::uint32_t getFilePitch(std::uint32_t level) const = 0;
        // Bytes skipped (relative seek) before each face's data.
        virtual std::uint32_t getFaceStartOffset() const = 0;
        virtual bool isLittleEndian() const = 0;
        // Rows are stored bottom-up.
        virtual bool needsFlip() const = 0;
    };

    // Decoders whose output size the file chooses freely (JPEG, PNG, run-length data) refuse
    // images of more pixels than this: a few bytes must not claim gigabytes.
    static constexpr std::uint64_t MaxDecodedPixels = 1ull << 26;

    virtual bool isALoadableFileExtension(const char* fileName) const = 0;
    virtual bool isALoadableFileFormat(io::IReadFile* file) const = 0;
    // Null on failure.
    virtual boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const = 0;
    virtual bool hasTextureLoadInterface() const { return false; }
    virtual bool hasImageLoadInterface() const { return true; }
    virtual bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const { return false; }
    virtual bool loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                 const STextureDesc& desc) const
    {
        return false;
    }

    // The level of the file's chain whose size is wantedSize, or -1 (levels with a side of 1
    // are not tested).
    static std::int32_t getMipmapToLoad(const core::dimension2d<int>& fileSize,
                                        const core::dimension2d<int>& wantedSize);
    // Bytes of the file's levels above the one of wantedSize, counted at their stored sizes
    // (block minimums included); a file's own size is its level 0 whatever its shape. False
    // when the file holds no level of that size.
    static bool getSkippedLevelBytes(E_PIXEL_FORMAT format, std::uint32_t width, std::uint32_t height,
                                     bool hasMipmaps, const core::dimension2d<int>& wantedSize,
                                     std::uint64_t& skipped);

    // Reads the pixel data that info and desc (the file's format, size, depth and mipmap flag)
    // describe into texture, whose format, size and level count may differ from the file's.
    static bool loadData(io::IReadFile* file, const IDataInfo& info, const STextureDesc& desc,
                         const boost::intrusive_ptr<ITexture>& texture);
};

} // namespace lumora::video
