#pragma once
// A render target into which the scene manager draws the shadow-receiver list through a
// mirrored camera, pass by pass. The engine has no implementation; the game may add one.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class ITexture;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::scene {

class ICameraSceneNode;

class IShadowReceiverTarget : public IReferenceCounted {
public:
    virtual int getPassCount() = 0;
    virtual void preparePass(int pass) = 0;
    virtual void begin(video::IVideoDriver* driver) = 0;
    virtual void beginPass(video::IVideoDriver* driver) = 0;
    virtual void endPass(video::IVideoDriver* driver) = 0;

    boost::intrusive_ptr<video::ITexture> Texture;
    boost::intrusive_ptr<ICameraSceneNode> Camera;
    video::SColor ClearColor;
};

} // namespace lumora::scene
