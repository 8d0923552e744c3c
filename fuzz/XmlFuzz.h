#pragma once
// What the XML fuzz targets share: the fuzzer's bytes as the read callback of an XML reader.
#include "lumora/io/IXMLReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fuzzsupport {

class BytesCallBack : public lumora::io::IFileReadCallBack {
public:
    BytesCallBack(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    int read(void* buffer, int byteCount) override
    {
        const std::size_t n = byteCount < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(byteCount), mSize);
        if (n > 0)
            std::memcpy(buffer, mData, n);
        mData += n;
        mSize -= n;
        return static_cast<int>(n);
    }
    long getSize() const override { return static_cast<long>(mSize); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
};

} // namespace fuzzsupport
