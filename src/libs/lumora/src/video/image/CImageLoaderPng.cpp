/*
 * Decodes a PNG into an 8-bit RGB or RGBA CImage with libpng. loadImage checks the signature, then
 * readHeader sets up the conversions and learns the resulting size, and readRows writes straight
 * into the image's own memory. On an error libpng calls a handler that logs and jumps back into
 * whichever of these two helpers is running, which then returns false. SReadState carries the
 * libpng handles and the converted dimensions between the steps.
 */
#include "lumora/video/image/CImageLoaderPng.h"

#include "lumora/os/Printer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace lumora::video {

namespace {

// libpng expects exactly length bytes or an error. png_error does not return, so a short read ends
// in the active helper's setjmp.
void user_read_data_fcn(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<io::IReadFile*>(png_get_io_ptr(png));
    // Reads larger than an int can say are never asked for by libpng; refuse them anyway.
    if (length > 0x7FFFFFFF || file->read(data, static_cast<unsigned int>(length)) != static_cast<int>(length))
        png_error(png, "Read Error");
}

void png_cpexcept_error_load(png_structp png, png_const_charp message)
{
    os::Printer::log("PNG FATAL ERROR", message, ELL_ERROR);
    // The handler must not return to libpng. The jump goes to the setjmp made last on this png, so
    // that function must still be running.
    png_longjmp(png, 1);
}

// Everything libpng may escape from lives in these small functions, which hold no C++ objects,
// so the jump skips no destructor.
struct SReadState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    io::IReadFile* File = nullptr;
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int ColorType = 0;
    png_size_t RowBytes = 0;
};

// Asks libpng for conversions that leave only 8-bit RGB or RGBA rows. The file must stand just
// behind the 8-byte signature.
bool readHeader(SReadState& s)
{
    if (setjmp(png_jmpbuf(s.Png)))
        return false;
    png_set_read_fn(s.Png, s.File, user_read_data_fcn);
    // loadImage has already consumed the signature, so libpng must not look for it again.
    png_set_sig_bytes(s.Png, 8);
    png_read_info(s.Png, s.Info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(s.Png, s.Info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.Png);
    // Small gray values are scaled to the full range, so a 1-bit 1 becomes 255. Palette indices
    // must keep their value and are only spread to one per byte.
    if (depth < 8) {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_expand_gray_1_2_4_to_8(s.Png);
        else
            png_set_packing(s.Png);
    }
    // Transparency given in a separate chunk becomes a real alpha channel, which turns the result
    // into RGBA.
    if (png_get_valid(s.Png, s.Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s.Png);
    // Keeps the high byte of each sample: 0x12FF becomes 0x12.
    if (depth == 16)
        png_set_strip_16(s.Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.Png);
    // Must follow all the requests above. Only then do the color type and row size describe the
    // output: a 100-pixel palette image with transparency now reports RGBA and 400 bytes per row.
    png_read_update_info(s.Png, s.Info);
    png_get_IHDR(s.Png, s.Info, &s.Width, &s.Height, &depth, &s.ColorType, nullptr, nullptr, nullptr);
    s.RowBytes = png_get_rowbytes(s.Png, s.Info);
    return true;
}

bool readRows(SReadState& s, png_bytep* rows)
{
    // Armed anew because the target set in readHeader died when that function returned.
    if (setjmp(png_jmpbuf(s.Png)))
        return false;
    // Handles interlaced files too, which is why it needs all row pointers at once.
    png_read_image(s.Png, rows);
    // Reads on to the end chunk; an error there fails the load even though the pixels are
    // complete.
    png_read_end(s.Png, nullptr);
    return true;
}

} // namespace

bool CImageLoaderPng::isALoadableFileExtension(const char* fileName) const
{
    if (fileName == nullptr)
        return false;
    // Only the part from the last dot counts, so "a.png.bak" is not accepted.
    const char* dot = std::strrchr(fileName, '.');
    return dot != nullptr && (std::strcmp(dot, ".png") == 0 || std::strcmp(dot, ".PNG") == 0);
}

// Consumes eight bytes. loadImage reads the signature itself from the current position, so the
// file must be rewound in between.
bool CImageLoaderPng::isALoadableFileFormat(io::IReadFile* file) const
{
    if (file == nullptr)
        return false;
    png_byte signature[8];
    if (file->read(signature, 8) != 8)
        return false;
    return png_sig_cmp(signature, 0, 8) == 0;
}

boost::intrusive_ptr<CImage> CImageLoaderPng::loadImage(io::IReadFile* file) const
{
    if (file == nullptr)
        return nullptr;
    png_byte signature[8];
    if (file->read(signature, 8) != 8) {
        os::Printer::log("LOAD PNG: can't read file\n", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    if (png_sig_cmp(signature, 0, 8) != 0) {
        os::Printer::log("LOAD PNG: not really a png\n", file->getFileName(), ELL_ERROR);
        return nullptr;
    }

    // The library's own version string: a fixed older one is refused by the library here.
    SReadState s;
    s.File = file;
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_cpexcept_error_load, nullptr);
    if (s.Png == nullptr) {
        os::Printer::log("LOAD PNG: Internal PNG create read struct failure\n", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    s.Info = png_create_info_struct(s.Png);
    if (s.Info == nullptr) {
        os::Printer::log("LOAD PNG: Internal PNG create info struct failure\n", file->getFileName(), ELL_ERROR);
        // The guard below does not exist yet, so the read struct is released by hand.
        png_destroy_read_struct(&s.Png, nullptr, nullptr);
        return nullptr;
    }
    // Releases both libpng structs on every return from here on. It refers to s and is declared
    // after it, so it runs while s is still alive.
    struct SDestroy {
        SReadState& S;
        ~SDestroy() { png_destroy_read_struct(&S.Png, &S.Info, nullptr); }
    } destroy{s};

    if (!readHeader(s))
        return nullptr;

    // Checked before the image is allocated, and in 64 bits: 70000 * 70000 = 4900000000 would wrap
    // in 32.
    if (static_cast<std::uint64_t>(s.Width) * s.Height > MaxDecodedPixels) {
        os::Printer::log("LOAD PNG: image too large\n", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    E_PIXEL_FORMAT const format = s.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? EPF_R8G8B8A8 : EPF_R8G8B8;
    boost::intrusive_ptr<CImage> image(
        new (std::nothrow) CImage(format, core::dimension2d<int>(static_cast<int>(s.Width), static_cast<int>(s.Height))));
    // The rows libpng writes must be exactly the image's rows.
    if (!image || image->getData() == nullptr || s.RowBytes != image->getPitch()) {
        os::Printer::log("LOAD PNG: Internal PNG create image struct failure\n", file->getFileName(), ELL_ERROR);
        return nullptr;
    }

    // Owned here and not in readRows, so a jump out of libpng cannot leak it.
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[s.Height]);
    if (!rows) {
        os::Printer::log("LOAD PNG: Internal PNG create row pointers failure\n", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(image->getData());
    for (png_uint_32 i = 0; i < s.Height; ++i)
        rows[i] = data + static_cast<std::size_t>(i) * image->getPitch();

    // On failure the smart pointer drops the partly filled image.
    if (!readRows(s, rows.get()))
        return nullptr;
    return image;
}

IImageLoader* createImageLoaderPNG()
{
    return new CImageLoaderPng();
}

} // namespace lumora::video
