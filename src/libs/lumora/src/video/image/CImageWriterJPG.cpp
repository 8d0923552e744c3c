/*
 * Compresses images to JPEG through libjpeg. writeImage checks its input and provides a scratch
 * row, then encode converts the image line by line to R8G8B8 in that row and feeds it to the
 * library. Compressed bytes gather in a 4096-byte buffer that the destination callbacks pass on to
 * the file. Errors from the library or from a failed write leave by longjmp to the setjmp in
 * encode, which cleans up and returns false.
 */
#include "lumora/video/image/CImageWriterJPG.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

constexpr std::size_t OutputBufferSize = 4096;

struct SDestination {
    jpeg_destination_mgr Pub; // first: libjpeg sees only this part
    io::IWriteFile* File;
    JOCTET Buffer[OutputBufferSize];
};

// libjpeg calls this from jpeg_start_compress; it offers the whole buffer as free space.
void jpeg_init_destination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SDestination*>(cinfo->dest);
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = OutputBufferSize;
}

// Called when the buffer is full. It writes all 4096 bytes without looking at free_in_buffer,
// because libjpeg does not keep that field current at this point, and then offers the buffer again
// from its start.
boolean jpeg_empty_output_buffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SDestination*>(cinfo->dest);
    // A short write counts as a failure. ERREXIT ends in writer_error_exit and does not return, so
    // the buffer is not reset after it.
    if (dest->File->write(dest->Buffer, OutputBufferSize) != static_cast<int>(OutputBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = OutputBufferSize;
    return TRUE;
}

void jpeg_term_destination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SDestination*>(cinfo->dest);
    // Only the used part is left to write at the end: with 1000 bytes free, 4096 - 1000 = 3096
    // bytes go out.
    auto const count = static_cast<unsigned int>(OutputBufferSize - dest->Pub.free_in_buffer);
    if (count > 0 && dest->File->write(dest->Buffer, count) != static_cast<int>(count))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Pub has to stay the first member, because writer_error_exit casts the library's error pointer
// back to this struct to reach Jump.
struct SErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

void writer_output_message(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    os::Printer::log("JPEG FATAL ERROR", buffer, ELL_ERROR);
}

// The standard manager would end the process; the write ends with false instead.
void writer_error_exit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<SErrorManager*>(cinfo->err)->Jump, 1);
}

// Lives in the caller and not in encode, so its content is still valid after the longjmp, when
// changed local variables of encode could no longer be relied on.
struct SEncodeState {
    jpeg_compress_struct Info;
    SErrorManager Error;
    io::IWriteFile* File = nullptr;
    const CImage* Image = nullptr;
    unsigned char* Row = nullptr; // scratch row, released by the caller
    int Quality = 75;
};

// Holds no C++ objects: the library's escape skips no destructor.
bool encode(SEncodeState& s)
{
    // Clearing comes first so that jpeg_destroy_compress finds a null memory manager, and has
    // nothing to free, if creating the compressor fails early.
    std::memset(&s.Info, 0, sizeof s.Info);
    s.Info.err = jpeg_std_error(&s.Error.Pub);
    s.Error.Pub.error_exit = writer_error_exit;
    s.Error.Pub.output_message = writer_output_message;
    // The jump target is set before jpeg_create_compress, since that call can already report an
    // error. After a longjmp the code continues here with the value 1.
    if (setjmp(s.Error.Jump)) {
        jpeg_destroy_compress(&s.Info);
        return false;
    }
    jpeg_create_compress(&s.Info);

    // Allocated from the library's permanent pool, so jpeg_destroy_compress releases it on each
    // way out and no separate cleanup is needed.
    auto* dest = static_cast<SDestination*>(
        (*s.Info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&s.Info), JPOOL_PERMANENT, sizeof(SDestination)));
    dest->Pub.init_destination = jpeg_init_destination;
    dest->Pub.empty_output_buffer = jpeg_empty_output_buffer;
    dest->Pub.term_destination = jpeg_term_destination;
    dest->File = s.File;
    s.Info.dest = &dest->Pub;

    core::dimension2d<int> const size = s.Image->getDimension();
    s.Info.image_width = static_cast<JDIMENSION>(size.Width > 0 ? size.Width : 0);
    s.Info.image_height = static_cast<JDIMENSION>(size.Height > 0 ? size.Height : 0);
    s.Info.input_components = 3;
    s.Info.in_color_space = JCS_RGB;
    // Has to follow the colour space, from which it derives the defaults, and precede the quality,
    // which it would otherwise reset.
    jpeg_set_defaults(&s.Info);
    jpeg_set_quality(&s.Info, s.Quality, TRUE);
    jpeg_start_compress(&s.Info, TRUE);

    const auto* pixels = static_cast<const unsigned char*>(s.Image->getData());
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
    while (s.Info.next_scanline < s.Info.image_height) {
        const unsigned char* line = pixels + static_cast<std::size_t>(s.Info.next_scanline) * s.Image->getPitch();
        if (!pf::convert(s.Image->getColorFormat(), line, s.Image->getPitch(), EPF_R8G8B8, s.Row, 0,
                         s.Info.image_width, 1, false)) {
            jpeg_destroy_compress(&s.Info);
            return false;
        }
        JSAMPROW row = s.Row;
        jpeg_write_scanlines(&s.Info, &row, 1);
    }
    // Flushes the last bytes through jpeg_term_destination, so a write error can still turn the
    // result into false here.
    jpeg_finish_compress(&s.Info);
    jpeg_destroy_compress(&s.Info);
    return true;
}

} // namespace

bool CImageWriterJPG::isAWriteableFileExtension(const char* fileName) const
{
    if (fileName == nullptr)
        return false;
    // Compares from the last dot on, so "a.b.jpeg" is accepted by its final ".jpeg". Mixed case
    // such as ".Jpg" is not in the list.
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr)
        return false;
    for (const char* ext : {".jpg", ".jpeg", ".JPG", ".JPEG"})
        if (std::strcmp(dot, ext) == 0)
            return true;
    return false;
}

bool CImageWriterJPG::writeImage(io::IWriteFile* file, CImage* image, std::uint32_t quality) const
{
    if (file == nullptr || image == nullptr)
        return false;
    // Block-compressed data has no separate pixel lines, which encode needs in order to convert
    // one row at a time.
    if ((pf::detail::getDesc(image->getColorFormat()).Flags & pf::EPFF_COMPRESSED) != 0
        || image->getColorFormat() == EPF_UNKNOWN || image->getData() == nullptr)
        return false;

    auto state = std::make_unique<SEncodeState>();
    state->File = file;
    state->Image = image;
    // Zero selects 75 and larger values are cut to 100, so 250 becomes 100.
    state->Quality = quality == 0 ? 75 : static_cast<int>(quality > 100 ? 100 : quality);

    core::dimension2d<int> const size = image->getDimension();
    // 64-bit arithmetic keeps the product exact for the limit test below, which is there because
    // allocProcessBuffer takes an int. A width of 1920 needs 5760 bytes.
    std::int64_t const rowBytes = static_cast<std::int64_t>(size.Width > 0 ? size.Width : 0) * 3;
    // The previous setting is kept and put back at the end. The jumps on error stay inside encode,
    // so the release and the restore below are reached in either case.
    bool const excess = core::isProcessBufferHeapExcessEnabled();
    core::setProcessBufferHeapExcessEnabled(true);
    if (rowBytes > 0 && rowBytes <= 0x7FFFFFFF)
        state->Row = static_cast<unsigned char*>(core::allocProcessBuffer(static_cast<int>(rowBytes)));
    bool ok = false;
    if (state->Row != nullptr)
        ok = encode(*state);
    core::releaseProcessBuffer(state->Row);
    core::setProcessBufferHeapExcessEnabled(excess);
    return ok;
}

IImageWriter* createImageWriterJPG()
{
    return new CImageWriterJPG();
}

} // namespace lumora::video
