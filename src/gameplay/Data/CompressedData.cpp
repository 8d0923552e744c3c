/*
 * Unpacks one data file into a buffer the caller must release with CustomFree. Decode reads the
 * claimed size from the header, allocates that much, lets the LZMA SDK fill it, and keeps the
 * result only if size and end status both fit. The SDK's working memory comes from the same
 * allocator through gSdkAlloc.
 */
#include "Data/CompressedData.h"

#include "vnf/memory/CustomAllocator.h"

#include <LzmaDec.h>

namespace compressed {

namespace {

void* SdkAlloc(void*, size_t size)
{
    return CustomAlloc(size);
}

void SdkFree(void*, void* address)
{
    CustomFree(address);
}

ISzAlloc gSdkAlloc = {&SdkAlloc, &SdkFree};

} // namespace

unsigned char* Decode(unsigned char const* file, std::size_t size, int& decodedSize)
{
    // Set first so that each failure leaves a count of 0.
    decodedSize = 0;
    if (!file || size < kHeaderSize)
        return nullptr;
    std::uint32_t const claimed = std::uint32_t{file[0]} | std::uint32_t{file[1]} << 8 |
                                  std::uint32_t{file[2]} << 16 | std::uint32_t{file[3]} << 24;
    if (claimed > kMaxDecodedSize)
        return nullptr;
    // An empty file still gets one byte, so null remains the mark of failure.
    auto* out = static_cast<unsigned char*>(CustomAlloc(claimed > 0 ? claimed : 1));
    if (!out)
        return nullptr;
    // Both lengths go in as available bytes and come out as bytes used, hence the later check of
    // outLength.
    SizeT outLength = claimed;
    SizeT inLength = size - kHeaderSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes const result = LzmaDecode(out, &outLength, file + kHeaderSize, &inLength, kProperties,
                                   sizeof kProperties, LZMA_FINISH_END, &status, &gSdkAlloc);
    // A damaged or truncated stream must not pass for the file it claims to be.
    bool const complete = status == LZMA_STATUS_FINISHED_WITH_MARK ||
                          status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK;
    if (result != SZ_OK || outLength != claimed || !complete) {
        CustomFree(out);
        return nullptr;
    }
    decodedSize = static_cast<int>(claimed);
    return out;
}

} // namespace compressed
