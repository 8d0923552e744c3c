#pragma once
// A render target drawn into attachments: up to the driver's limit of colour attachments and
// one depth and one stencil attachment, each a texture level (cube face and mipmap level) or a
// render buffer. The first attachment fixes the target's size; every later one must match it.
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {

class IRenderBuffer;

class IMultipleRenderTarget : public IRenderTarget {
public:
    using IRenderTarget::IRenderTarget;

    // Format shared by the colour attachments; EPF_UNKNOWN before the first.
    virtual E_PIXEL_FORMAT getColorFormat() const = 0;
    // Format of the last depth attachment; EPF_UNKNOWN before the first.
    virtual E_PIXEL_FORMAT getDepthFormat() const = 0;
    // Adding appends a colour attachment; for the other types it refuses to replace one.
    virtual bool addTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<IRenderBuffer>& buffer) = 0;
    virtual bool addTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<ITexture>& texture,
                           E_TEXTURE_CUBE_MAP_FACE face, unsigned mipLevel) = 0;
    // index 0xFFFFFFFF adds, any other index replaces.
    virtual bool setTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<IRenderBuffer>& buffer,
                           unsigned index) = 0;
    virtual bool setTarget(E_ATTACHMENT_TYPE type, const boost::intrusive_ptr<ITexture>& texture,
                           E_TEXTURE_CUBE_MAP_FACE face, unsigned mipLevel, unsigned index) = 0;
    virtual unsigned getTargetCount(E_ATTACHMENT_TYPE type) const = 0;
    virtual bool removeTarget(E_ATTACHMENT_TYPE type, unsigned index) = 0;
};

} // namespace lumora::video
