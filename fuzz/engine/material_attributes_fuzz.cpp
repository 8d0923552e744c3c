// Feeds arbitrary bytes as a material's attribute file: the wide XML reader fills an attribute
// set bound to a null driver (one registered texture), a material of a renderer with a
// parameter of every value type reads itself from it, then its sort key is computed and it
// writes itself out again.
#include "materialseeds/MaterialSeeds.h"

#include "XmlFuzz.h"

#include "lumora/io/CAttributes.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLReaderImpl.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"

#include <cstdint>

namespace {

using namespace lumora;
using namespace lumora::video;

// One driver and renderer for the whole run; both stay reachable until exit.
struct Fixture {
    Fixture()
    {
        driver = new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        STextureDesc desc;
        desc.Type = ETT_2D;
        desc.Format = EPF_R8G8B8A8;
        desc.Size = {4, 4};
        wall = driver->getTextureManager()->addTexture("wall", desc, false);
        renderer = materialseeds::makeEveryTypeRenderer(driver.get());
    }
    boost::intrusive_ptr<CNullDriver> driver;
    boost::intrusive_ptr<ITexture> wall;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
};

Fixture& fixture()
{
    static Fixture* f = new Fixture();
    return *f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    boost::intrusive_ptr<io::IXMLReader> xml(
        new io::CXMLReaderImpl<wchar_t, IReferenceCounted>(new fuzzsupport::BytesCallBack(data, size), true));
    boost::intrusive_ptr<io::CAttributes> attributes(
        new io::CAttributes(boost::intrusive_ptr<IVideoDriver>(f.driver), false));
    io::CXMLAttributesReader reader(xml, false, nullptr);
    reader.read(attributes.get());

    boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(f.renderer, "fuzz");
    material->deserializeAttributes(attributes.get(), nullptr);
    volatile std::uint64_t sink = material->getHashCode() + material->getTechnique();
    const std::vector<std::uint8_t> bytes = materialseeds::writeMaterialFile(*material);
    sink = sink + bytes.size();
    return 0;
}
