#pragma once
// An engine texture handed to the player in place of a bitmap's pixels (a host's texture found
// by name, or a texture a movie draws into): the engine render handler draws the bitmap with it,
// and makes the texture's render target the first time something is drawn into it.
#include <boost/intrusive_ptr.hpp>

#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/texture/ITexture.h"
#include "vecta/core/HostInterface.h"

namespace vecta {

class EngineTexture : public HostTexture {
public:
    explicit EngineTexture(boost::intrusive_ptr<lumora::video::ITexture> texture) : mTexture(std::move(texture)) {}
    lumora::video::ITexture* getTexture() const { return mTexture.get(); }
    boost::intrusive_ptr<lumora::video::ITexture> const& getTexturePtr() const { return mTexture; }

    lumora::video::IRenderTarget* getRenderTarget() const { return mRenderTarget.get(); }
    void setRenderTarget(boost::intrusive_ptr<lumora::video::IRenderTarget> target) { mRenderTarget = std::move(target); }

private:
    boost::intrusive_ptr<lumora::video::ITexture> mTexture;
    boost::intrusive_ptr<lumora::video::IRenderTarget> mRenderTarget;
};

} // namespace vecta
