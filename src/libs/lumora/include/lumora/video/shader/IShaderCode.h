#pragma once
// One compiled shader stage (a vertex or fragment shader object) that a back end shares
// between programs. Its name is the key of the shader code cache.
#include "lumora/core/IReferenceCounted.h"

#include <string>

namespace lumora::io {
class IAttributes;
}

namespace lumora::video {

class IShaderCode : public IReferenceCounted {
public:
    explicit IShaderCode(const char* name) : Name(name != nullptr ? name : "") {}
    IShaderCode(const IShaderCode&) = delete;
    IShaderCode& operator=(const IShaderCode&) = delete;

    virtual void serializeAttributes(io::IAttributes* attributes) const = 0;
    virtual void deserializeAttributes(io::IAttributes* attributes) = 0;

    const std::string& getName() const { return Name; }

protected:
    std::string Name;
};

} // namespace lumora::video
