/*
 * Writes a CImage as an uncompressed TGA file: an 18-byte header, the pixel rows, then a footer.
 * The image's bit depth picks a 16, 24 or 32-bit target format, and each row is converted into one
 * reused buffer before it is written. A failed row ends the loop but the footer is still
 * attempted, and the result is true only when both parts were written.
 */
#include "lumora/video/image/CImageWriterTGA.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "vnf/base/ByteWriter.h"

#include <cstring>
#include <vector>

namespace lumora::video {

namespace pf = pixel_format;

bool CImageWriterTGA::isAWriteableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".tga") != nullptr || std::strstr(fileName, ".TGA") != nullptr);
}

bool CImageWriterTGA::writeImage(io::IWriteFile* file, CImage* image, std::uint32_t) const
{
    if (file == nullptr || image == nullptr)
        return false;
    E_PIXEL_FORMAT const imageFormat = image->getColorFormat();
    // Rows of blocks cannot be converted one pixel row at a time.
    if ((pf::detail::getDesc(imageFormat).Flags & pf::EPFF_COMPRESSED) != 0)
        return false;
    core::dimension2d<int> const size = image->getDimension();
    // The header stores each side in 16 bits, so a larger one would be cut off by the casts below.
    if (size.Width < 0 || size.Height < 0 || size.Width > 0xFFFF || size.Height > 0xFFFF)
        return false;

    // Depths other than 16 and 24 end up as 32-bit pixels, so an 8-bit image grows to four bytes
    // per pixel.
    E_PIXEL_FORMAT format = EPF_B8G8R8A8;
    std::uint8_t depth = 32;
    // Bit 0x20 puts the first row at the top, which lets rows go out in memory order. The low bits
    // count alpha bits, hence 0x21 for the one in A1R5G5B5.
    std::uint8_t descriptor = 0x20;
    switch (image->getBitsPerPixel()) {
    case 16:
        format = EPF_A1R5G5B5;
        depth = 16;
        descriptor = 0x21;
        break;
    case 24:
        format = EPF_B8G8R8;
        depth = 24;
        break;
    default:
        break;
    }

    std::vector<std::uint8_t> header;
    vnf::ByteWriter w(header);
    // No identification text and no colour map; type 2 is uncompressed true colour.
    w.u8(0).u8(0).u8(2).u16(0).u16(0).u8(0).u16(0).u16(0);
    w.u16(static_cast<std::uint16_t>(size.Width)).u16(static_cast<std::uint16_t>(size.Height));
    w.u8(depth).u8(descriptor);
    if (file->write(header.data(), static_cast<unsigned int>(header.size())) != static_cast<int>(header.size()))
        return false;
    if (image->getData() == nullptr)
        return false;

    auto const width = static_cast<std::uint32_t>(size.Width);
    std::uint32_t const rowBytes = pf::computePitch(format, width);
    bool const excess = core::isProcessBufferHeapExcessEnabled();
    core::setProcessBufferHeapExcessEnabled(true);
    core::SScopedProcessArray<unsigned char> row(static_cast<int>(rowBytes));
    // A failure is noted here instead of returned, so that control still reaches the call that
    // restores the heap setting saved above.
    bool rowsWritten = true;
    const auto* pixels = static_cast<const unsigned char*>(image->getData());
    for (int y = 0; y < size.Height && rowsWritten; ++y) {
        if (row.get() == nullptr
            || !pf::convert(imageFormat, pixels + static_cast<std::size_t>(y) * image->getPitch(), image->getPitch(),
                            format, row.get(), rowBytes, width, 1, false)
            || file->write(row.get(), rowBytes) != static_cast<int>(rowBytes))
            rowsWritten = false;
    }
    core::setProcessBufferHeapExcessEnabled(excess);

    std::vector<std::uint8_t> footer;
    vnf::ByteWriter f(footer);
    // The two zero offsets say that there is no extension area and no developer area.
    f.u32(0).u32(0).cstr("TRUEVISION-XFILE.");
    bool const footerWritten =
        file->write(footer.data(), static_cast<unsigned int>(footer.size())) == static_cast<int>(footer.size());
    return rowsWritten && footerWritten;
}

IImageWriter* createImageWriterTGA()
{
    return new CImageWriterTGA();
}

} // namespace lumora::video
