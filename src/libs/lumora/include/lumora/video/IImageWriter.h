#pragma once
// Writes image files. Writers keep no state; the parameter is format specific (the JPEG
// quality; unused by the others).
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/video/CImage.h"
#include "lumora/video/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {

class IImageWriter : public IReferenceCounted {
public:
    virtual bool isAWriteableFileExtension(const char* fileName) const = 0;
    virtual bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t parameter = 0) const = 0;
    virtual bool writeTexture(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                              std::uint32_t parameter = 0) const
    {
        return false;
    }
};

} // namespace lumora::video
