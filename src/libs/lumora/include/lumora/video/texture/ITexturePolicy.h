#pragma once
// How a loaded texture is streamed: whether top levels are dropped, whether a small
// substitute is shown first and the full data loaded later, and the memory accounting of the
// textures that were streamed in.
#include <boost/intrusive_ptr.hpp>

namespace lumora::video {

class ITexture;

class ITexturePolicy {
public:
    virtual ~ITexturePolicy() = default;

    // Top levels to drop when the file has mipmaps.
    virtual unsigned getMipmapCountToSkip(const ITexture* texture) const = 0;
    // Show only the substitute, never stream the full data.
    virtual bool useOnlySmallSubstitute(const ITexture* texture) const = 0;
    // Start the full-data load when the texture is loaded.
    virtual bool addToStreamingQueueOnLoad(const ITexture* texture) const = 0;
    virtual bool useTextureStreaming(const ITexture* texture) const = 0;
    // Levels of the substitute.
    virtual unsigned getMipmapCountForSubstitute(const ITexture* texture) const = 0;
    virtual unsigned getMipmapNumberForSubstitute(const ITexture*) const { return 0; }
    // A ready-made substitute, or null.
    virtual boost::intrusive_ptr<ITexture> customSubstitute(const ITexture* texture) const = 0;

    // Memory accounting of resident textures.
    virtual bool add(ITexture* texture) = 0;
    virtual bool remove(ITexture* texture) = 0;
    virtual void touch(ITexture* texture) = 0;
    virtual bool clearSpace(unsigned bytes) = 0;
};

} // namespace lumora::video
