/*
 * Decodes a JPEG into a 24-bit RGB CImage with libjpeg. loadImage reads the rest of the file into
 * memory, and decode runs the library over that block through a small source manager. Fatal errors
 * leave the library by a longjmp from error_exit back into decode, which then returns false. The
 * pixel and row buffers travel in SDecodeState, so loadImage can free them whichever way decode
 * ends.
 */
#include "lumora/video/image/CImageLoaderJPG.h"

#include "lumora/os/Printer.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace lumora::video {

namespace {

// error_exit gets only a pointer to Pub and casts it back to this struct to find Jump, which works
// only while Pub sits at offset 0.
struct SErrorManager {
    jpeg_error_mgr Pub; // first: libjpeg sees only this part
    std::jmp_buf Jump;
};

const JOCTET FakeEndOfImage[2] = {0xFF, JPEG_EOI};

// Nothing to prepare: decode sets the pointer and byte count before the library reads.
void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

// The whole file is in the buffer already. When the decoder wants more, the file was cut
// short: an end-of-image marker ends it instead of letting the decoder read past the block.
boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    // This is a warning, so decoding goes on and a cut file can still yield an image.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = FakeEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    // A skip beyond the data would move the pointer out of the block.
    if (static_cast<unsigned long>(count) > cinfo->src->bytes_in_buffer) {
        // With 300 bytes left, a skip of 500 ends the data here, while a skip of exactly 300
        // empties the buffer and the next request for data supplies the marker.
        fill_input_buffer(cinfo);
        return;
    }
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Kept outside decode's frame because locals changed between setjmp and longjmp have no defined
// value after the jump, whereas these members keep theirs.
struct SDecodeState {
    jpeg_decompress_struct Info;
    SErrorManager Error;
    jpeg_source_mgr Source;
    const unsigned char* FileData = nullptr;
    std::size_t FileSize = 0;
    unsigned char* Pixels = nullptr;
    unsigned char** Rows = nullptr;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

// Holds no C++ objects: the library's escape skips no destructor. Pixels and Rows are freed by
// the caller on every path.
bool decode(SDecodeState& s)
{
    // A zeroed struct lets jpeg_destroy_decompress run even if creation itself fails and jumps.
    std::memset(&s.Info, 0, sizeof s.Info);
    s.Info.err = jpeg_std_error(&s.Error.Pub);
    s.Error.Pub.error_exit = CImageLoaderJPG::error_exit;
    s.Error.Pub.output_message = CImageLoaderJPG::output_message;
    // Must be armed before the first library call that can fail. It returns 0 now and 1 when
    // error_exit jumps back.
    if (setjmp(s.Error.Jump)) {
        jpeg_destroy_decompress(&s.Info);
        return false;
    }
    jpeg_create_decompress(&s.Info);

    s.Source.next_input_byte = s.FileData;
    s.Source.bytes_in_buffer = s.FileSize;
    s.Source.init_source = init_source;
    s.Source.fill_input_buffer = fill_input_buffer;
    s.Source.skip_input_data = skip_input_data;
    s.Source.resync_to_restart = jpeg_resync_to_restart;
    s.Source.term_source = term_source;
    // Set after jpeg_create_decompress, which clears the struct apart from its error manager.
    s.Info.src = &s.Source;

    jpeg_read_header(&s.Info, TRUE);
    // jpeg_read_header fills in default output settings, so these choices must follow it and
    // precede jpeg_start_decompress.
    s.Info.out_color_space = JCS_RGB;
    s.Info.do_fancy_upsampling = FALSE;
    s.Info.out_color_components = 3;
    // Checked before jpeg_start_decompress so that an oversized image costs no working buffers.
    if (static_cast<std::uint64_t>(s.Info.image_width) * s.Info.image_height > IImageLoader::MaxDecodedPixels) {
        os::Printer::log("JPEG FATAL ERROR", "image too large", ELL_ERROR);
        jpeg_destroy_decompress(&s.Info);
        return false;
    }
    jpeg_start_decompress(&s.Info);
    // The row size below assumes three bytes per pixel; more components would write past each row.
    if (s.Info.output_components != 3 || s.Info.output_width == 0 || s.Info.output_height == 0) {
        jpeg_destroy_decompress(&s.Info);
        return false;
    }

    s.Width = s.Info.output_width;
    s.Height = s.Info.output_height;
    // Row bytes in full width: a 16-bit quantity would wrap for wide images.
    std::size_t const rowBytes = static_cast<std::size_t>(s.Width) * 3;
    // Stored in s at once: if a later call jumps out, or only one of the two allocations succeeds,
    // loadImage still finds what to free.
    s.Pixels = new (std::nothrow) unsigned char[rowBytes * s.Height];
    s.Rows = new (std::nothrow) unsigned char*[s.Height];
    if (s.Pixels == nullptr || s.Rows == nullptr) {
        jpeg_destroy_decompress(&s.Info);
        return false;
    }
    for (std::uint32_t i = 0; i < s.Height; ++i)
        s.Rows[i] = s.Pixels + rowBytes * i;
    // The library may deliver fewer rows than asked for. After 1 of 100 rows, the next call starts
    // at row 1 and asks for 99.
    while (s.Info.output_scanline < s.Info.output_height)
        jpeg_read_scanlines(&s.Info, s.Rows + s.Info.output_scanline, s.Info.output_height - s.Info.output_scanline);
    jpeg_finish_decompress(&s.Info);
    jpeg_destroy_decompress(&s.Info);
    return true;
}

} // namespace

void CImageLoaderJPG::output_message(jpeg_common_struct* cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    os::Printer::log("JPEG FATAL ERROR", buffer, ELL_ERROR);
}

void CImageLoaderJPG::error_exit(jpeg_common_struct* cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // libjpeg requires that this handler never return, so control goes back to the setjmp in
    // decode.
    std::longjmp(reinterpret_cast<SErrorManager*>(cinfo->err)->Jump, 1);
}

bool CImageLoaderJPG::isALoadableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".jpg") != nullptr || std::strstr(fileName, ".JPG") != nullptr);
}

bool CImageLoaderJPG::isALoadableFileFormat(io::IReadFile* file) const
{
    if (file == nullptr || file->getSize() < 6)
        return false;
    unsigned char id[4];
    // In a JFIF file the tag follows the start marker, the APP0 marker and the segment length: 2 +
    // 2 + 2 = 6 bytes. The file is left at byte 10.
    if (!file->seek(6) || file->read(id, 4) != 4)
        return false;
    return std::memcmp(id, "JFIF", 4) == 0 || std::memcmp(id, "FIFJ", 4) == 0;
}

boost::intrusive_ptr<CImage> CImageLoaderJPG::loadImage(io::IReadFile* file) const
{
    if (file == nullptr)
        return nullptr;
    // Takes everything from the current position on, so the caller must have the file at the start
    // of the JPEG, also after a format check.
    long const size = file->getSize() - file->getPos();
    if (size <= 0 || size > 0x7FFFFFFF)
        return nullptr;
    std::unique_ptr<unsigned char[]> input(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
    if (!input)
        return nullptr;
    // A short read is accepted: the decoder is told the bytes really received.
    int const got = file->read(input.get(), static_cast<unsigned int>(size));
    if (got <= 0)
        return nullptr;

    auto state = std::make_unique<SDecodeState>();
    state->FileData = input.get();
    state->FileSize = static_cast<std::size_t>(got);
    bool const ok = decode(*state);
    // The row pointers serve decoding only and may be null here. Pixels goes on to the image if
    // there is one.
    delete[] state->Rows;
    if (!ok) {
        delete[] state->Pixels;
        return nullptr;
    }
    boost::intrusive_ptr<CImage> image(new (std::nothrow) CImage(
        EPF_R8G8B8, core::dimension2d<int>(static_cast<int>(state->Width), static_cast<int>(state->Height)),
        state->Pixels, true, true));
    if (!image)
        delete[] state->Pixels;
    return image;
}

IImageLoader* createImageLoaderJPG()
{
    return new CImageLoaderJPG();
}

} // namespace lumora::video
