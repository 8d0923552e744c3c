#include "lumora/video/image/CImageLoaderBMP.h"

#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "lumora/video/image/PixelFormatCopy.h"
#include "vnf/base/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t HeaderSize = FileHeaderSize + InfoHeaderSize;

struct SHeader {
    std::uint16_t Id = 0;
    std::uint32_t FileSize = 0;
    std::uint32_t DataOffset = 0;
    std::uint32_t InfoSize = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint16_t BitsPerPixel = 0;
    std::uint32_t Compression = 0;
    std::uint32_t ImageSize = 0;
};

// Output position of the run-length decoders, in units of one pixel (a byte, or a nibble), and
// the row being decoded. A run that fills its row up to the pitch leaves the position at the
// start of the next row while the row being decoded is still the filled one, so "end of line"
// goes by the row, not by the position.
class CRunOutput {
public:
    CRunOutput(std::vector<std::uint8_t>& block, std::uint32_t rowPitch, bool nibbles)
        : Block(block), RowUnits(std::uint64_t(rowPitch) * (nibbles ? 2 : 1)), Nibbles(nibbles)
    {
    }
    bool full() const { return Pos >= std::uint64_t(Block.size()) * (Nibbles ? 2 : 1); }
    // Writes one pixel (a byte, or a nibble in its low four bits).
    void put(std::uint8_t value)
    {
        if (full())
            return;
        // Runs longer than the row go on in the next one.
        Row = Pos / RowUnits;
        if (!Nibbles) {
            Block[Pos++] = value;
            return;
        }
        std::uint8_t& b = Block[Pos / 2];
        b = (Pos & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                      : static_cast<std::uint8_t>((b & 0x0F) | (value << 4));
        ++Pos;
    }
    void nextRow()
    {
        ++Row;
        Pos = Row * RowUnits;
    }
    // Moves are in pixels, whichever half of a byte the position is at.
    void move(std::uint32_t dx, std::uint32_t dy)
    {
        Pos += dx + std::uint64_t(dy) * RowUnits;
        Row += dy;
    }

private:
    std::vector<std::uint8_t>& Block;
    std::uint64_t RowUnits;
    bool Nibbles;
    std::uint64_t Pos = 0;
    std::uint64_t Row = 0;
};

// Run-length 8 (nibbles false) or 4 data into rows of rowPitch bytes.
std::vector<std::uint8_t> decodeRunLength(const std::vector<std::uint8_t>& input, std::uint32_t rowPitch,
                                          std::uint32_t height, bool nibbles)
{
    std::vector<std::uint8_t> out(std::size_t(rowPitch) * height, 0);
    CRunOutput o(out, rowPitch, nibbles);
    vnf::ByteReader r(input.data(), input.size());
    while (!o.full()) {
        std::uint8_t const n = r.u8();
        std::uint8_t const v = r.u8();
        if (!r.ok())
            break;
        if (n > 0) {
            // A 4-bit run alternates the two nibbles of its byte, high first, wherever it starts.
            for (std::uint32_t i = 0; i < n && !o.full(); ++i)
                o.put(nibbles ? ((i & 1) ? v & 0x0F : v >> 4) : v);
            continue;
        }
        if (v == 0) {
            o.nextRow();
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            std::uint8_t const dx = r.u8();
            std::uint8_t const dy = r.u8();
            if (!r.ok())
                break;
            o.move(dx, dy);
        } else {
            std::uint32_t const bytes = nibbles ? (v + 1u) / 2 : v;
            auto const run = r.bytes(bytes);
            if (run.size() != bytes)
                break;
            for (std::uint32_t i = 0; i < v; ++i) {
                std::uint8_t const b = nibbles ? run[i / 2] : run[i];
                o.put(nibbles ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            if (bytes & 1)
                r.skip(1);
        }
    }
    return out;
}

void corrupt(io::IReadFile* file)
{
    os::Printer::log("corrupt BMP file", file->getFileName(), ELL_ERROR);
}

} // namespace

bool CImageLoaderBMP::isALoadableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".bmp") != nullptr || std::strstr(fileName, ".BMP") != nullptr);
}

bool CImageLoaderBMP::isALoadableFileFormat(io::IReadFile* file) const
{
    unsigned char id[2];
    return file != nullptr && file->read(id, 2) == 2 && id[0] == 'B' && id[1] == 'M';
}

boost::intrusive_ptr<CImage> CImageLoaderBMP::loadImage(io::IReadFile* file) const
{
    if (file == nullptr)
        return nullptr;
    std::uint8_t bytes[HeaderSize];
    if (file->read(bytes, HeaderSize) != static_cast<int>(HeaderSize)) {
        corrupt(file);
        return nullptr;
    }
    vnf::ByteReader r(bytes, sizeof bytes);
    SHeader h;
    h.Id = r.u16();
    h.FileSize = r.u32();
    r.skip(4);
    h.DataOffset = r.u32();
    h.InfoSize = r.u32();
    h.Width = r.i32();
    h.Height = r.i32();
    r.skip(2);
    h.BitsPerPixel = r.u16();
    h.Compression = r.u32();
    h.ImageSize = r.u32();
    if (h.Id != 0x4D42)
        return nullptr;
    if (h.Compression >= 4) {
        os::Printer::log("Compression mode not supported.", ELL_ERROR);
        return nullptr;
    }
    long const fileSize = file->getSize();
    // Rows stored top first have a negative height; the sign only tells the order.
    bool const bottomUp = h.Height >= 0;
    std::int64_t const height64 = h.Height < 0 ? -static_cast<std::int64_t>(h.Height) : h.Height;
    std::uint32_t const bpp = h.BitsPerPixel;
    if (h.Width <= 0 || height64 <= 0 || height64 > 0x7FFFFFFF || h.DataOffset < HeaderSize
        || h.DataOffset > static_cast<std::uint64_t>(fileSize)
        || static_cast<std::uint64_t>(h.Width) * static_cast<std::uint64_t>(height64) > MaxDecodedPixels) {
        corrupt(file);
        return nullptr;
    }
    auto const width = static_cast<std::uint32_t>(h.Width);
    auto const height = static_cast<std::uint32_t>(height64);
    std::uint32_t const rowPitch = static_cast<std::uint32_t>(((std::uint64_t(width) * bpp + 7) / 8 + 3) & ~3ull);

    // The bit-field masks, then the palette, between the 54 bytes and the pixel data. The masks
    // are at 54 whatever the header: after a 40-byte header, or inside the longer ones. The
    // palette follows the header the file declares (108 or 124 bytes hold masks, colour space
    // and more); a declared size of 40 or less, or one that runs into the pixel data, keeps 54.
    std::uint32_t const entryCount = (h.DataOffset - HeaderSize) / 4;
    std::vector<std::uint32_t> entries(entryCount);
    std::vector<std::uint8_t> entryBytes(std::size_t(entryCount) * 4);
    if (entryCount > 0 && file->read(entryBytes.data(), static_cast<unsigned>(entryBytes.size()))
                              != static_cast<int>(entryBytes.size())) {
        corrupt(file);
        return nullptr;
    }
    vnf::ByteReader er(entryBytes.data(), entryBytes.size());
    for (std::uint32_t& e : entries)
        e = er.u32();
    std::uint64_t const infoEnd = std::uint64_t(FileHeaderSize) + h.InfoSize;
    std::size_t const paletteSkip = h.InfoSize > InfoHeaderSize && h.InfoSize % 4 == 0 && infoEnd <= h.DataOffset
        ? static_cast<std::size_t>((infoEnd - HeaderSize) / 4)
        : 0;
    std::vector<std::uint32_t> const palette(entries.begin() + static_cast<std::ptrdiff_t>(paletteSkip), entries.end());

    std::uint64_t imageSize = h.ImageSize == 0 ? static_cast<std::uint64_t>(fileSize) - h.DataOffset
                                               : (std::uint64_t(h.ImageSize) + 3) & ~3ull;
    // Never more than the file holds; uncompressed data must hold every row.
    imageSize = std::min<std::uint64_t>(imageSize, static_cast<std::uint64_t>(fileSize) - h.DataOffset);
    std::uint64_t const needed = std::uint64_t(rowPitch) * height;
    if ((h.Compression == 0 || h.Compression == 3) && imageSize < needed) {
        corrupt(file);
        return nullptr;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(imageSize));
    if (!file->seek(h.DataOffset)
        || (imageSize > 0 && file->read(data.data(), static_cast<unsigned>(imageSize)) != static_cast<int>(imageSize))) {
        corrupt(file);
        return nullptr;
    }
    if (h.Compression == 1 || h.Compression == 2) {
        if ((h.Compression == 1 && bpp != 8) || (h.Compression == 2 && bpp != 4)) {
            corrupt(file);
            return nullptr;
        }
        data = decodeRunLength(data, rowPitch, height, h.Compression == 2);
    }

    bool const masks = h.Compression == 3;
    auto mask = [&](std::uint32_t i) { return i < entries.size() ? entries[i] : 0u; };
    E_PIXEL_FORMAT fileFormat = EPF_UNKNOWN;
    E_PIXEL_FORMAT imageFormat = EPF_UNKNOWN;
    switch (bpp) {
    case 1:
    case 4:
    case 8:
        imageFormat = EPF_R5G5B5A1;
        break;
    case 16:
        if (!masks) {
            fileFormat = EPF_A1R5G5B5;
            imageFormat = EPF_R5G5B5A1;
        } else {
            std::uint32_t const alpha = 0xFFFFu & ~(mask(0) | mask(1) | mask(2));
            fileFormat = pf::getFormat(mask(0), mask(1), mask(2), alpha);
            imageFormat = fileFormat == EPF_A1R5G5B5 ? EPF_R5G5B5A1
                : fileFormat == EPF_A4R4G4B4         ? EPF_R4G4B4A4
                                                     : fileFormat;
        }
        break;
    case 24:
        fileFormat = EPF_B8G8R8;
        imageFormat = EPF_R8G8B8;
        break;
    case 32:
        if (!masks) {
            fileFormat = imageFormat = EPF_B8G8R8A8;
        } else {
            std::uint32_t const alpha = ~(mask(0) | mask(1) | mask(2));
            fileFormat = imageFormat = pf::getFormat(mask(0), mask(1), mask(2), alpha);
        }
        break;
    default:
        return nullptr;
    }
    if (bpp >= 16 && (imageFormat == EPF_UNKNOWN || pf::detail::getDesc(fileFormat).BitsPerPixel != bpp)) {
        os::Printer::log("BMP format not supported", ELL_ERROR);
        return nullptr;
    }

    boost::intrusive_ptr<CImage> image(new CImage(imageFormat, core::dimension2d<int>(h.Width, static_cast<int>(height))));
    if (image->getData() == nullptr)
        return nullptr;
    std::uint32_t const pixelBytes = bpp / 8;
    // Sets bits on every pixel of the file data (pixel words are little-endian).
    auto orPixels = [&](std::uint32_t bits) {
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* p = data.data() + std::size_t(y) * rowPitch + std::size_t(x) * pixelBytes;
                for (std::uint32_t k = 0; k < pixelBytes; ++k)
                    p[k] |= static_cast<std::uint8_t>(bits >> (8 * k));
            }
    };

    bool ok = false;
    if (bpp <= 8) {
        // The palette as opaque B8G8R8A8 words, every index covered (missing entries are
        // opaque black), then in the image's format.
        std::uint32_t const count = 1u << bpp;
        std::vector<std::uint8_t> wide(std::size_t(count) * 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t colour = 0xFF000000u;
            if (bpp == 1)
                colour = i == 0 ? 0xFF000000u : 0xFFFFFFFFu;
            else if (i < palette.size())
                colour = palette[i] | 0xFF000000u;
            for (int k = 0; k < 4; ++k)
                wide[std::size_t(i) * 4 + k] = static_cast<std::uint8_t>(colour >> (8 * k));
        }
        std::vector<std::uint8_t> palette(std::size_t(count) * 2);
        ok = pf::convert(EPF_B8G8R8A8, wide.data(), count * 4, EPF_R5G5B5A1, palette.data(), count * 2, count, 1, false)
            && pf::unpackPalettized(data.data(), rowPitch, static_cast<std::uint8_t>(bpp), EPF_R5G5B5A1, palette.data(),
                                    image->getData(), image->getPitch(), width, height, bottomUp);
    } else {
        if (bpp == 16 && !masks)
            orPixels(0x8000);
        if (bpp == 16 && masks) {
            std::uint32_t const alpha = 0xFFFFu & ~(mask(0) | mask(1) | mask(2));
            if (alpha != 0 && (entries.size() < 4 || mask(3) != alpha))
                orPixels(alpha);
        }
        if (bpp == 32 && masks) {
            std::uint32_t const alpha = ~(mask(0) | mask(1) | mask(2));
            if (entries.size() >= 4 && mask(3) != alpha && alpha != 0)
                orPixels(alpha);
        }
        ok = pf::convert(fileFormat, data.data(), rowPitch, imageFormat, image->getData(), image->getPitch(), width,
                         height, bottomUp);
    }
    return ok ? image : nullptr;
}

IImageLoader* createImageLoaderBMP()
{
    return new CImageLoaderBMP();
}

} // namespace lumora::video
