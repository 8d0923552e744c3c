#pragma once
// Picks the streaming policy of each texture the texture manager loads from a file.
#include <boost/intrusive_ptr.hpp>

namespace lumora::video {

class ITexture;
class ITexturePolicy;

class ITexturePolicySelector {
public:
    virtual ~ITexturePolicySelector() = default;
    // The policy stays owned by the selector.
    virtual ITexturePolicy* selectPolicy(const boost::intrusive_ptr<ITexture>& texture) = 0;
};

} // namespace lumora::video
