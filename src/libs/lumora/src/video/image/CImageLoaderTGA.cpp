/*
 * Reads TGA files into images or textures. The work starts in readHeader, which goes to the start
 * of the file and leaves the position behind the id field; skipColorMap then has to move past the
 * colour map before pixels can be read. From there the pixels are taken as they stand or expanded
 * from run-length packets, and rows stored right to left are mirrored in memory. Turning bottom-up
 * rows over is left to the pixel conversion for images and to loadData, through CDataInfo, for
 * textures.
 */
#include "lumora/video/image/CImageLoaderTGA.h"

#include "lumora/io/CMemoryReadFile.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "vnf/base/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

constexpr char FooterText[] = "TRUEVISION-XFILE."; // with its zero byte: 18 bytes
// Eight bytes come before the text: 8 + 18 = 26.
constexpr long FooterSize = 26;
constexpr long HeaderSize = 18;

constexpr std::uint8_t GreyType = 3;
// This and the next constant are single bits of ImageDescriptor, tested apart from each other, so
// a file can have either, both or neither.
constexpr std::uint8_t RightToLeft = 0x10;
constexpr std::uint8_t TopToBottom = 0x20;

// The format of the file's pixels; forImage gives the image format (24-bit data becomes R8G8B8).
E_PIXEL_FORMAT formatOf(const CImageLoaderTGA::SHeader& h, bool forImage)
{
    // A depth not listed here, such as 15, gives EPF_UNKNOWN and makes the callers refuse the
    // file. That refusal is what lets the rest of the code divide PixelDepth by 8 without a
    // remainder and rely on 1 to 4 bytes per pixel.
    switch (h.PixelDepth) {
    case 8:
        return EPF_L8;
    case 16:
        // Grey files of 16 bits are a grey byte and an alpha byte.
        return h.ImageType == GreyType ? EPF_L8A8 : EPF_A1R5G5B5;
    case 24:
        // The file stores blue first, so an image needs its red and blue bytes swapped, while a
        // texture keeps the order of the file.
        return forImage ? EPF_R8G8B8 : EPF_B8G8R8;
    case 32:
        return EPF_B8G8R8A8;
    default:
        return EPF_UNKNOWN;
    }
}

// A clear bit means that the first row in the file is the bottom one, so the rows have to be
// turned over.
bool flipOf(const CImageLoaderTGA::SHeader& h)
{
    return (h.ImageDescriptor & TopToBottom) == 0;
}

// Reverses the pixels of every row of file data stored right to left.
void mirrorRows(unsigned char* data, const CImageLoaderTGA::SHeader& h)
{
    if ((h.ImageDescriptor & RightToLeft) == 0)
        return;
    std::size_t const pixelBytes = h.PixelDepth / 8;
    std::size_t const pitch = pixelBytes * h.ImageWidth;
    for (std::size_t y = 0; y < h.ImageHeight; ++y) {
        unsigned char* left = data + y * pitch;
        // Points at the last pixel of the row, not behind it.
        unsigned char* right = left + pitch - pixelBytes;
        // Works inwards from both ends. With 5 pixels of 3 bytes the offsets 0 and 12 are swapped,
        // then 3 and 9, and the loop stops where both are 6; a middle pixel stays in place. Whole
        // pixels are swapped, so the byte order inside each one is kept.
        for (; left < right; left += pixelBytes, right -= pixelBytes)
            std::swap_ranges(left, left + pixelBytes, right);
    }
}

// Computed in 64 bits because the header's largest claim does not fit in 32: 65535 * 65535 * 4 is
// 17179344900. Zero comes out when either dimension is zero, which the loading paths treat as a
// corrupt file.
std::uint64_t imageBytes(const CImageLoaderTGA::SHeader& h)
{
    return static_cast<std::uint64_t>(h.ImageWidth) * h.ImageHeight * (h.PixelDepth / 8);
}

// Tells loadData how the pixels are laid out. The rows follow each other without padding and the
// data begins at the current start, hence the zero pitch and the zero offset; just the size and
// the flip differ between files.
class CDataInfo : public IImageLoader::IDataInfo {
public:
    CDataInfo(std::uint32_t fileDataSize, bool flip) : FileDataSize(fileDataSize), Flip(flip) {}
    std::uint32_t getFileDataSize() const override { return FileDataSize; }
    std::uint32_t getFilePitch(std::uint32_t) const override { return 0; }
    std::uint32_t getFaceStartOffset() const override { return 0; }
    bool isLittleEndian() const override { return true; }
    bool needsFlip() const override { return Flip; }

private:
    std::uint32_t FileDataSize;
    bool Flip;
};

// Expects the position that readHeader leaves, directly behind the id field. The map's content is
// not needed, since the accepted image types hold no palette indices, but its bytes lie in front
// of the pixels: 256 entries of 24 bits mean 768 bytes to pass.
bool skipColorMap(io::IReadFile* file, const CImageLoaderTGA::SHeader& h)
{
    if (h.ColorMapType == 0)
        return true;
    long const bytes = static_cast<long>(h.ColorMapEntrySize / 8) * h.ColorMapLength;
    // The end of the map is compared with the file size before seeking, so a header that claims
    // more than the file has is reported as a failure.
    return bytes == 0 || (file->getPos() + bytes <= file->getSize() && file->seek(bytes, true));
}

} // namespace

bool CImageLoaderTGA::isALoadableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".tga") != nullptr || std::strstr(fileName, ".TGA") != nullptr);
}

// Recognises a file by the text in its last 26 bytes, so a file without that footer is refused
// here. The file position is left at the end; readHeader does not depend on it because it seeks to
// 0 itself.
bool CImageLoaderTGA::isALoadableFileFormat(io::IReadFile* file) const
{
    if (file == nullptr || file->getSize() < FooterSize)
        return false;
    unsigned char footer[FooterSize];
    if (!file->seek(file->getSize() - FooterSize) || file->read(footer, FooterSize) != FooterSize)
        return false;
    // The comparison covers the zero byte too, so the 18 bytes from offset 8 reach exactly to the
    // end of the footer.
    return std::memcmp(footer + 8, FooterText, sizeof FooterText) == 0;
}

// Fills h and leaves the file behind the id field, where a colour map or the pixels begin. The
// fields are decoded one by one in file order, so the layout of SHeader in memory need not match
// the 18 bytes of the file. On failure h may already be partly or fully filled and must not be
// used.
bool CImageLoaderTGA::readHeader(io::IReadFile* file, SHeader& h) const
{
    unsigned char bytes[HeaderSize];
    if (!file->seek(0) || file->read(bytes, HeaderSize) != HeaderSize) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return false;
    }
    vnf::ByteReader r(bytes, sizeof bytes);
    h.IdLength = r.u8();
    h.ColorMapType = r.u8();
    h.ImageType = r.u8();
    h.FirstEntryIndex = r.u16();
    h.ColorMapLength = r.u16();
    h.ColorMapEntrySize = r.u8();
    h.XOrigin = r.u16();
    h.YOrigin = r.u16();
    h.ImageWidth = r.u16();
    h.ImageHeight = r.u16();
    h.PixelDepth = r.u8();
    h.ImageDescriptor = r.u8();
    // The id has a variable length of 0 to 255 bytes and is not kept; the seek is relative to the
    // end of the header.
    if (h.IdLength != 0 && !file->seek(h.IdLength, true))
        return false;
    // Accepted are raw colour (2), raw grey (3) and run-length colour (10). Later code relies on
    // this: type 10 is the one value it tests for to choose the packet decoder.
    if (h.ImageType != 2 && h.ImageType != 3 && h.ImageType != 10) {
        os::Printer::log("Unsupported TGA file type", file->getFileName(), ELL_ERROR);
        return false;
    }
    return true;
}

// Expands run-length packets from the current position into a block of imageBytes(h) bytes, or
// returns null. The caller owns the block and has to release it with operator delete. The depth
// must have passed formatOf before, because pixelBytes is used as a divisor.
unsigned char* CImageLoaderTGA::loadCompressedImage(io::IReadFile* file, const SHeader& h) const
{
    std::uint32_t const pixelBytes = h.PixelDepth / 8;
    std::uint64_t const size = imageBytes(h);
    long const remaining = file->getSize() - file->getPos();
    // A packet of at least 1 + pixelBytes bytes gives at most 128 pixels: larger claims are
    // not from a real file.
    if (size == 0 || remaining <= 0 || size > static_cast<std::uint64_t>(remaining) * 128 * pixelBytes) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    // Takes in the whole rest of the file, which may include a footer. Those extra bytes do no
    // harm, as decoding stops once the image is full.
    std::vector<unsigned char> input(static_cast<std::size_t>(remaining));
    int const got = file->read(input.data(), static_cast<unsigned int>(remaining));
    // After a short read the reader covers just the bytes that arrived, so the decoder runs out of
    // input instead of using the unfilled part of the vector.
    vnf::ByteReader r(input.data(), got > 0 ? static_cast<std::size_t>(got) : 0);

    // Plain operator new: a memory read file that takes the block frees it with operator delete.
    auto* data = static_cast<unsigned char*>(::operator new(static_cast<std::size_t>(size), std::nothrow));
    if (data == nullptr)
        return nullptr;
    std::uint64_t filled = 0;
    while (filled < size) {
        std::uint8_t const count = r.u8();
        if (!r.ok())
            break;
        // The top bit marks a repeated pixel, the low seven bits hold the number of pixels less
        // one. So 0x83 (131) gives 131 - 127 = 4 copies of one pixel and 0x03 gives 3 + 1 = 4
        // separate pixels; both kinds reach at most 128.
        std::uint64_t pixels = (count & 0x80) ? count - 127u : count + 1u;
        // A packet running past the image is cut at its end.
        pixels = std::min<std::uint64_t>(pixels, (size - filled) / pixelBytes);
        if (count & 0x80) {
            auto const pixel = r.bytes(pixelBytes);
            if (pixel.size() != pixelBytes)
                break;
            for (std::uint64_t i = 0; i < pixels; ++i, filled += pixelBytes)
                std::memcpy(data + filled, pixel.data(), pixelBytes);
        } else {
            // Reads the full packet by its own count, not by the cut number of pixels, so the
            // reader stays in step with the packets. A run has at least one pixel, so an empty
            // result means the input has ended.
            auto const run = r.bytes(static_cast<std::size_t>((count + 1u) * pixelBytes));
            if (run.empty())
                break;
            std::memcpy(data + filled, run.data(), static_cast<std::size_t>(pixels * pixelBytes));
            filled += pixels * pixelBytes;
        }
        if (pixels == 0)
            break;
    }
    // The breaks above end up here as well. An image that is only partly filled is dropped rather
    // than returned with undefined bytes.
    if (filled < size) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        ::operator delete(data);
        return nullptr;
    }
    return data;
}

// Counterpart of loadCompressedImage with the same contract: it starts at the current position,
// returns a block for operator delete or null, and compares the claimed size with the rest of the
// file before allocating.
unsigned char* CImageLoaderTGA::loadUncompressedImage(io::IReadFile* file, const SHeader& h) const
{
    std::uint64_t const size = imageBytes(h);
    long const remaining = file->getSize() - file->getPos();
    if (size == 0 || remaining <= 0 || size > static_cast<std::uint64_t>(remaining)) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(::operator new(static_cast<std::size_t>(size), std::nothrow));
    if (data == nullptr)
        return nullptr;
    if (file->read(data, static_cast<unsigned int>(size)) != static_cast<int>(size)) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        ::operator delete(data);
        return nullptr;
    }
    return data;
}

boost::intrusive_ptr<CImage> CImageLoaderTGA::loadImage(io::IReadFile* file) const
{
    if (file == nullptr)
        return nullptr;
    SHeader h;
    if (!readHeader(file, h))
        return nullptr;
    if (!skipColorMap(file, h)) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    // The two formats differ for 24-bit data only, and there both take 3 bytes per pixel. The
    // direct path below relies on this when it reads file data straight into the image's memory.
    E_PIXEL_FORMAT const fileFormat = formatOf(h, false);
    E_PIXEL_FORMAT const imageFormat = formatOf(h, true);
    if (imageFormat == EPF_UNKNOWN) {
        os::Printer::log("Unsupported TGA format", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    std::uint64_t const bytes = imageBytes(h);
    if (bytes == 0) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    bool const flip = flipOf(h);
    core::dimension2d<int> const size(h.ImageWidth, h.ImageHeight);

    if (h.ImageType == 10) {
        // The decoded block comes from plain operator new, so it must go back through operator
        // delete and not through the default deleter's delete expression.
        struct SFree {
            void operator()(unsigned char* p) const { ::operator delete(p); }
        };
        std::unique_ptr<unsigned char, SFree> decoded(loadCompressedImage(file, h));
        if (!decoded)
            return nullptr;
        // Mirroring comes before the conversion, while the data is still in the file's tight
        // layout that mirrorRows assumes; the conversion then handles byte order and the vertical
        // flip.
        mirrorRows(decoded.get(), h);
        boost::intrusive_ptr<CImage> image(new CImage(imageFormat, size));
        if (image->getData() == nullptr
            || !pf::convert(fileFormat, decoded.get(), 0, imageFormat, image->getData(), 0, h.ImageWidth,
                            h.ImageHeight, flip))
            return nullptr;
        return image;
    }

    // The pixels must be in the file before a block of their size is made.
    if (static_cast<std::uint64_t>(file->getSize() - file->getPos()) < bytes) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    boost::intrusive_ptr<CImage> image(new CImage(imageFormat, size));
    if (image->getData() == nullptr)
        return nullptr;
    if (file->read(image->getData(), static_cast<unsigned int>(bytes)) != static_cast<int>(bytes)) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    mirrorRows(static_cast<unsigned char*>(image->getData()), h);
    // Source and destination are the same block, so no second buffer is needed. The call is made
    // even when the formats are equal, because the rows may still have to be flipped.
    if (!pf::convert(fileFormat, image->getData(), 0, imageFormat, image->getData(), 0, h.ImageWidth,
                     h.ImageHeight, flip))
        return nullptr;
    return image;
}

// Reads the header alone and sets just Format and Size, leaving the other fields of desc as the
// caller had them. For 24-bit files the format is B8G8R8, the file's own order, where loadImage
// would give R8G8B8.
bool CImageLoaderTGA::loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const
{
    if (file == nullptr)
        return false;
    SHeader h;
    if (!readHeader(file, h))
        return false;
    E_PIXEL_FORMAT const format = formatOf(h, false);
    if (format == EPF_UNKNOWN) {
        os::Printer::log("Unsupported TGA format", file->getFileName(), ELL_ERROR);
        return false;
    }
    desc.Format = format;
    desc.Size = core::dimension2d<int>(h.ImageWidth, h.ImageHeight);
    return true;
}

bool CImageLoaderTGA::loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                      const STextureDesc& desc) const
{
    if (file == nullptr || !texture)
        return false;
    // The header is read again rather than taken from an earlier loadTextureHeader call, so the
    // current file position does not matter.
    SHeader h;
    if (!readHeader(file, h))
        return false;
    // The file holds one size only. A request for a smaller level, say 128x128 from a 256x256
    // file, is therefore refused.
    if (desc.Size != core::dimension2d<int>(h.ImageWidth, h.ImageHeight)) {
        os::Printer::log("TGA Format does not support loading of low res mipmap", file->getFileName(), ELL_ERROR);
        return false;
    }
    E_PIXEL_FORMAT const format = formatOf(h, false);
    if (format == EPF_UNKNOWN) {
        os::Printer::log("Unsupported TGA format", file->getFileName(), ELL_ERROR);
        return false;
    }
    if (!skipColorMap(file, h)) {
        os::Printer::log("corrupt TGA file", file->getFileName(), ELL_ERROR);
        return false;
    }
    // What loadData reads is described by the file itself, whatever the caller's description.
    STextureDesc fileDesc;
    fileDesc.Format = format;
    fileDesc.Size = core::dimension2d<int>(h.ImageWidth, h.ImageHeight);
    bool const flip = flipOf(h);

    // Run-length data, and rows stored right to left, are made ready in memory first.
    if (h.ImageType == 10 || (h.ImageDescriptor & RightToLeft) != 0) {
        // A raw file gets here only because its rows run right to left. Both loaders return the
        // same kind of block, so the steps after them are shared; mirrorRows leaves the pixels
        // alone if the file is run-length coded but stored left to right.
        unsigned char* pixels = h.ImageType == 10 ? loadCompressedImage(file, h) : loadUncompressedImage(file, h);
        if (pixels == nullptr)
            return false;
        mirrorRows(pixels, h);
        std::uint64_t const bytes = imageBytes(h);
        // The memory file owns the block from here on.
        boost::intrusive_ptr<io::IReadFile> memory(
            new io::CMemoryReadFile(pixels, static_cast<long>(bytes), file->getFileName(), true, false));
        CDataInfo info(static_cast<std::uint32_t>(bytes), flip);
        return loadData(memory.get(), info, fileDesc, texture);
    }
    // Here loadData reads from the file itself, starting at the first pixel. The size passed on is
    // the whole rest of the file, which can be more than the pixels when a footer follows, and it
    // has to fit the 32-bit field of CDataInfo.
    long const remaining = file->getSize() - file->getPos();
    if (remaining <= 0 || static_cast<std::uint64_t>(remaining) > 0xFFFFFFFFull)
        return false;
    CDataInfo info(static_cast<std::uint32_t>(remaining), flip);
    return loadData(file, info, fileDesc, texture);
}

IImageLoader* createImageLoaderTGA()
{
    return new CImageLoaderTGA();
}

} // namespace lumora::video
