/*
 * Writes images as PNG files through libpng. writeImage refuses formats that PNG cannot hold,
 * converts the pixels first if writtenFormat asks for another layout, and builds a table of row
 * pointers. writeRows then makes the library calls that produce the file, with user_write_data_fcn
 * passing the bytes on. An error in these calls is logged and jumps back into writeRows, which
 * returns false so that writeImage can release its objects normally.
 */
#include "lumora/video/image/CImageWriterPNG.h"

#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

void user_write_data_fcn(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<io::IWriteFile*>(png_get_io_ptr(png));
    // The length is limited to what an int can hold, since write reports its count as one.
    // png_error does not return; it ends in png_cpexcept_error_write.
    if (length > 0x7FFFFFFF || file->write(data, static_cast<unsigned int>(length)) != static_cast<int>(length))
        png_error(png, "Write Error");
}

// libpng does not allow an error handler to return, so it logs the message and jumps to the setjmp
// in writeRows.
void png_cpexcept_error_write(png_structp png, png_const_charp message)
{
    os::Printer::log("PNG FATAL ERROR", message, ELL_ERROR);
    png_longjmp(png, 1);
}

// Holds no C++ objects: the library's escape skips no destructor.
bool writeRows(png_structp png, png_infop info, io::IWriteFile* file, png_uint_32 width, png_uint_32 height,
               int depth, int colorType, png_bytepp rows, int transforms)
{
    // Set before the other library calls in this function, so that an error in one of them comes
    // back here. The objects they use belong to the caller and are released there.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, user_write_data_fcn, nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    // Writes header, rows and end in one call and applies the transforms on the way, so the
    // image's own memory is not reordered.
    png_write_png(png, info, transforms, nullptr);
    return true;
}

// The format the rows are written from: the image's own, or the one it is converted to first
// when its bytes match no PNG colour type as they stand.
E_PIXEL_FORMAT writtenFormat(E_PIXEL_FORMAT format)
{
    const auto& d = pf::detail::getDesc(format);
    bool const alpha = (d.Flags & pf::EPFF_ALPHA) != 0;
    // Packed formats keep several channels in shared bytes, while PNG rows written here need whole
    // samples, so they are widened to 8 bits per channel.
    if ((d.Flags & pf::EPFF_PACKED) != 0)
        return alpha ? EPF_R8G8B8A8 : EPF_R8G8B8;
    switch (format) {
    // PNG has no type with alpha alone, so A8 is written as a full colour image with alpha.
    case EPF_A8:
    case EPF_A8B8G8R8:
        return EPF_R8G8B8A8;
    case EPF_A8L8:
        return EPF_L8A8;
    case EPF_B8G8R8:
        return EPF_R8G8B8;
    // Other formats go out without a copy. A8R8G8B8 and B8G8R8A8 are among them: their byte order
    // is put right by a libpng transform at the end of writeImage.
    default:
        return format;
    }
}

} // namespace

bool CImageWriterPNG::isAWriteableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".png") != nullptr || std::strstr(fileName, ".PNG") != nullptr);
}

bool CImageWriterPNG::writeImage(io::IWriteFile* file, CImage* image, std::uint32_t) const
{
    if (file == nullptr || image == nullptr)
        return false;
    E_PIXEL_FORMAT const format = image->getColorFormat();
    const auto& d = pf::detail::getDesc(format);
    if ((d.Flags & (pf::EPFF_FLOAT | pf::EPFF_COMPRESSED | pf::EPFF_DEPTH | pf::EPFF_STENCIL)) != 0
        || format == EPF_UNKNOWN) {
        os::Printer::log("PGNWriter: can only handle fixed bit width RGB/L+A formats", ELL_ERROR);
        return false;
    }
    core::dimension2d<int> const size = image->getDimension();
    if (image->getData() == nullptr || size.Width <= 0 || size.Height <= 0)
        return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_cpexcept_error_write, nullptr);
    if (png == nullptr) {
        os::Printer::log("PNGWriter: Internal PNG create write struct failure\n", file->getFileName(), ELL_ERROR);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        os::Printer::log("PNGWriter: Internal PNG create info struct failure\n", file->getFileName(), ELL_ERROR);
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Takes over cleanup once both structs exist, so the later returns need no destroy calls. It
    // is declared before the pixel copy and the row table and is therefore destroyed after them.
    struct SDestroy {
        png_structp& Png;
        png_infop& Info;
        ~SDestroy() { png_destroy_write_struct(&Png, &Info); }
    } destroy{png, info};

    auto const width = static_cast<std::uint32_t>(size.Width);
    auto const height = static_cast<std::uint32_t>(size.Height);
    E_PIXEL_FORMAT const outFormat = writtenFormat(format);
    const unsigned char* pixels = static_cast<const unsigned char*>(image->getData());
    std::uint32_t pitch = image->getPitch();
    // Declared outside the branch because the row pointers refer to this memory until writeRows
    // has returned.
    std::unique_ptr<unsigned char[]> converted;
    if (outFormat != format) {
        pitch = pf::computePitch(outFormat, width);
        // Widened to size_t before multiplying, so a large image does not overflow 32 bits.
        converted.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(pitch) * height]);
        if (!converted) {
            os::Printer::log("PNGWriter: Internal PNG create image failure\n", file->getFileName(), ELL_ERROR);
            return false;
        }
        if (!pf::convert(format, pixels, image->getPitch(), outFormat, converted.get(), pitch, width, height, false))
            return false;
        pixels = converted.get();
    }

    const auto& od = pf::detail::getDesc(outFormat);
    bool const alpha = (od.Flags & pf::EPFF_ALPHA) != 0;
    bool const luminance = (od.Flags & pf::EPFF_LUMINANCE) != 0;
    // L16 is the one format written with 16 bits per sample. Wider packed formats have been
    // brought down to 8 by now.
    int const depth = outFormat == EPF_L16 ? 16 : 8;
    // The type follows from the flags of the written format, not of the image: a packed image with
    // alpha was converted to R8G8B8A8 and so becomes RGB_ALPHA.
    int colorType = PNG_COLOR_TYPE_RGB;
    if (luminance)
        colorType = alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    else if (alpha)
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;

    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[height]);
    if (!rows) {
        os::Printer::log("PNGWriter: Internal PNG create row pointers failure\n", file->getFileName(), ELL_ERROR);
        return false;
    }
    // Each entry points at the start of a row, top row first, and steps by the pitch so that
    // padding at the end of a row is passed over. The const_cast is needed because libpng's row
    // type is not const.
    for (std::uint32_t i = 0; i < height; ++i)
        rows[i] = const_cast<unsigned char*>(pixels) + static_cast<std::size_t>(i) * pitch;

    // Starts from no change; the formats below differ from PNG's byte order in one respect each,
    // so one transform is enough.
    int transforms = PNG_TRANSFORM_IDENTITY;
    if (outFormat == EPF_A8R8G8B8)
        transforms = PNG_TRANSFORM_SWAP_ALPHA;
    else if (outFormat == EPF_B8G8R8A8)
        transforms = PNG_TRANSFORM_BGR;
    else if (outFormat == EPF_L16)
        transforms = PNG_TRANSFORM_SWAP_ENDIAN; // PNG samples are big-endian, ours little-endian
    return writeRows(png, info, file, width, height, depth, colorType, rows.get(), transforms);
}

IImageWriter* createImageWriterPNG()
{
    return new CImageWriterPNG();
}

} // namespace lumora::video
