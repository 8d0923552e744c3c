// Feeds arbitrary bytes to both XML readers and walks every node and attribute, then reads
// them as an attribute block into an attribute set bound to a null driver (so texture elements
// look their texts up in its texture manager) and reads every attribute's text back.
#include <cstdint>
#include <cstring>

#include "lumora/io/CAttributes.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLReaderImpl.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

namespace {

class BytesCallBack : public lumora::io::IFileReadCallBack {
public:
    BytesCallBack(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    int read(void* buffer, int byteCount) override {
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
    volatile std::uint32_t sink = 0;
    for (int nodes = 0; nodes < 100000 && reader.read(); ++nodes) {
        for (const TChar* p = reader.getNodeName(); *p != 0; ++p) {
            sink = sink + static_cast<std::uint32_t>(*p);
        }
        for (int i = 0; i < reader.getAttributeCount(); ++i) {
            sink = sink + static_cast<std::uint32_t>(reader.getAttributeValueAsInt(i));
            sink = sink + static_cast<std::uint32_t>(reader.getAttributeValueAsFloat(reader.getAttributeName(i)) != 0.f);
        }
    }
}

// One driver for the whole run, with one registered texture that texts can name. Both stay
// reachable until exit and are never destroyed.
lumora::video::IVideoDriver* fuzzDriver() {
    static lumora::video::IVideoDriver* driver = [] {
        auto* d = new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        d->grab();
        boost::intrusive_ptr<lumora::video::ITexture> wood =
            d->getTextureManager()->addTexture("wood", lumora::video::STextureDesc(), false);
        if (wood) {
            d->getTextureManager()->setTextureFileName(wood->getId(), "tex/wood.png");
            wood->grab();
        }
        return d;
    }();
    return driver;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    walk<char>(data, size);
    walk<wchar_t>(data, size);

    boost::intrusive_ptr<lumora::io::IXMLReader> reader(
        new lumora::io::CXMLReaderImpl<wchar_t, lumora::IReferenceCounted>(new BytesCallBack(data, size), true));
    boost::intrusive_ptr<lumora::io::CAttributes> set(
        new lumora::io::CAttributes(boost::intrusive_ptr<lumora::video::IVideoDriver>(fuzzDriver()), false));
    lumora::io::CXMLAttributesReader attributes(reader, false, nullptr);
    attributes.read(set.get());
    volatile std::size_t sink = 0;
    for (int i = 0; i < set->getAttributeCount(); ++i) {
        sink = sink + set->getStringW(i).size();
    }
    return 0;
}
