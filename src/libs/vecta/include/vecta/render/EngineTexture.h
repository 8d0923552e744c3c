#pragma once
// An engine texture handed to the player in place of a bitmap's pixels (a host's texture found
// by name): the engine render handler draws the bitmap with it.
#include <boost/intrusive_ptr.hpp>

#include "lumora/video/texture/ITexture.h"
#include "vecta/core/HostInterface.h"

namespace vecta {

class EngineTexture : public HostTexture {
public:
    explicit EngineTexture(boost::intrusive_ptr<lumora::video::ITexture> texture) : mTexture(std::move(texture)) {}
    lumora::video::ITexture* getTexture() const { return mTexture.get(); }

private:
    boost::intrusive_ptr<lumora::video::ITexture> mTexture;
};

} // namespace vecta
