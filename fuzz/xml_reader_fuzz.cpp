// Feeds arbitrary bytes to both XML readers and walks every node and attribute, then reads
// them as an attribute block into an attribute set.
#include <cstdint>
#include <cstring>

#include "lumora/io/CAttributes.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLReaderImpl.h"

namespace {

// Keeps no read position: each call copies from the first byte again. The bytes are borrowed, so
// they must outlive the object.
class BytesCallBack : public lumora::io::IFileReadCallBack {
public:
    BytesCallBack(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    int read(void* buffer, int byteCount) override {
        // A negative count becomes 0 and a large one is cut to the size: with 10 bytes held, a
        // request for 64 copies 10 and returns 10.
        const std::size_t n = byteCount < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(byteCount), mSize);
        if (n > 0) {
            std::memcpy(buffer, mData, n);
        }
        return static_cast<int>(n);
    }
    long getSize() const override { return static_cast<long>(mSize); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
};

template <class TChar>
void walk(const std::uint8_t* data, std::size_t size) {
    BytesCallBack source(data, size);
    lumora::io::CXMLReaderImpl<TChar, lumora::IReferenceCounted> reader(&source, false);
    // Volatile, so the compiler cannot drop reads whose results nobody uses.
    volatile std::uint32_t sink = 0;
    for (int nodes = 0; nodes < 100000 && reader.read(); ++nodes) {
        for (const TChar* p = reader.getNodeName(); *p != 0; ++p) {
            sink = sink + static_cast<std::uint32_t>(*p);
        }
        for (int i = 0; i < reader.getAttributeCount(); ++i) {
            sink = sink + static_cast<std::uint32_t>(reader.getAttributeValueAsInt(i));
            // Looks the value up by name, unlike the index above. Comparing with zero yields 0 or
            // 1 and avoids casting a negative or huge float to unsigned, which is undefined.
            sink = sink + static_cast<std::uint32_t>(reader.getAttributeValueAsFloat(reader.getAttributeName(i)) != 0.f);
        }
    }
}

} // namespace

// Each parse builds its own reader and callback, so the attribute pass starts from the first byte
// however far the two walks got.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    walk<char>(data, size);
    walk<wchar_t>(data, size);

    boost::intrusive_ptr<lumora::io::IXMLReader> reader(
        new lumora::io::CXMLReaderImpl<wchar_t, lumora::IReferenceCounted>(new BytesCallBack(data, size), true));
    boost::intrusive_ptr<lumora::io::CAttributes> set(new lumora::io::CAttributes(false));
    lumora::io::CXMLAttributesReader attributes(reader, false, nullptr);
    attributes.read(set.get());
    return 0;
}
