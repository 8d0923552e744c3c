#pragma once
// The video driver's look-up-table textures: one 1D float texture (512 texels, single-channel
// 32-bit float) per distinct generator name, made on first request and shared by every later
// request with that name.
//
// Entries are keyed by the generator's own name text, not copied: each entry keeps a
// reference to the generator that made it, which keeps the key alive. Users may remove
// entries through the public collection (the light drops its previous attenuation table by
// name). Used from one thread at a time: look-up and insertion are separate steps.
#include "lumora/core/SIDedCollection.h"
#include "lumora/video/texture/ILookupTableGenerator.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {

class ITexture;
class IVideoDriver;

namespace detail {

struct SLookupTableProperties {
    // The generator that made the table; null until getLookupTable stores it.
    boost::intrusive_ptr<ILookupTableGenerator> Generator;
};

} // namespace detail

class CLookupTableManager {
public:
    using SCollection = core::detail::SIDedCollection<boost::intrusive_ptr<ITexture>, unsigned short, false,
                                                      detail::SLookupTableProperties>;

    static constexpr unsigned TableSize = 512;

    explicit CLookupTableManager(IVideoDriver* driver);
    ~CLookupTableManager();
    CLookupTableManager(const CLookupTableManager&) = delete;
    CLookupTableManager& operator=(const CLookupTableManager&) = delete;

    // The shared table of the generator's name, made with the generator when it is the first
    // request. Null when the driver cannot make the texture; a table that cannot be filed is
    // still answered, uncached.
    boost::intrusive_ptr<ITexture> getLookupTable(const boost::intrusive_ptr<ILookupTableGenerator>& generator);

    IVideoDriver* getVideoDriver() const { return Driver; }

    SCollection Collection;

private:
    IVideoDriver* Driver;
};

} // namespace lumora::video
